/*
 * Answers button, stick and trigger queries for controllers from two stored snapshots, the current
 * and the previous one, so that callers can tell a change from a steady state. Pads enter
 * themselves in a shared list when built and leave it when destroyed. UpdateAll polls the shared
 * ports and then refreshes the pads in that list; the queries never touch the ports themselves.
 */
#include "core/input/BrXInputGamepad.h"

#include "core/memory/BrAlloc.h"

BrList<BrXInputGamepad>* BrXInputGamepad::ms_pkPads = nullptr;
platform::GamepadPorts* BrXInputGamepad::ms_pkPorts = nullptr;

BrXInputGamepad::BrXInputGamepad(std::uint32_t uiPort) : m_uiPort(uiPort) {
    if (ms_pkPads == nullptr) {
        ms_pkPads = BrNew<BrList<BrXInputGamepad>>(1, 6, 1, 6);
    }
    // Without memory for the list the pad still exists, but UpdateAll can't reach it and its
    // states are not refreshed.
    if (ms_pkPads != nullptr) {
        ms_pkPads->PushBack(this);
    }
}

BrXInputGamepad::~BrXInputGamepad() {
    if (ms_pkPads == nullptr) {
        return;
    }
    ms_pkPads->RemoveValue(this);
    if (ms_pkPads->IsEmpty()) {
        BrDeleteTyped(1, 6, ms_pkPads);
    }
}

bool BrXInputGamepad::ReadState(std::uint32_t uiPort, platform::GamepadState* pkState) {
    if (ms_pkPorts == nullptr) {
        *pkState = platform::GamepadState{};
        return false;
    }
    return ms_pkPorts->Read(uiPort, pkState);
}

void BrXInputGamepad::UpdateAll() {
    if (ms_pkPorts != nullptr) {
        ms_pkPorts->Update();
    }
    if (ms_pkPads == nullptr) {
        return;
    }
    for (auto* pkNode = ms_pkPads->GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrXInputGamepad* pkPad = pkNode->m_pkValue;
        // The old state must be saved before ReadState overwrites it; the other way round both
        // snapshots would match and no press or release would show.
        pkPad->m_kPrevious = pkPad->m_kCurrent;
        ReadState(pkPad->m_uiPort, &pkPad->m_kCurrent);
    }
}

// Each side is divided by its own limit because the raw range is uneven: -32768 gives -1 and 32767
// gives 1. Values past the dead zone are not rescaled: with 0.2395, raw 7000 (0.214) reads 0,
// while raw 8000 reads 0.244.
float BrXInputGamepad::StickValue(std::int16_t sRaw, float fDeadZone) {
    const float fValue = sRaw < 0 ? static_cast<float>(sRaw) / 32768.0f : static_cast<float>(sRaw) / 32767.0f;
    return (fValue > -fDeadZone && fValue < fDeadZone) ? 0.0f : fValue;
}

// A value equal to the threshold counts. With 0.1176, raw 29 (0.1137) reads 0 and raw 30 (0.1176)
// passes unchanged.
float BrXInputGamepad::TriggerValue(std::uint8_t ucRaw, float fThreshold) {
    const float fValue = static_cast<float>(ucRaw) / 255.0f;
    return fValue < fThreshold ? 0.0f : fValue;
}

bool BrXInputGamepad::IsDown(const platform::GamepadState& kState, std::int32_t iButton) {
    // Numbers past the table name no button.
    if (iButton < 0 || iButton >= static_cast<std::int32_t>(kButtonCount)) {
        return false;
    }
    // The masks skip from 0x0200 to 0x1000, so button 10 can't be found by shifting and needs the
    // table.
    return (kState.buttons & kButtonBits[iButton]) != 0;
}

// The dead zone acts on each axis alone, so a stick pushed far sideways and slightly up reads 0
// vertically.
float BrXInputGamepad::Stick(const platform::GamepadState& kState, std::int32_t iAxis) const {
    switch (iAxis) {
        case 0:
            return StickValue(kState.leftStickX, m_fLeftDeadZone);
        case 1:
            return StickValue(kState.leftStickY, m_fLeftDeadZone);
        case 2:
            return StickValue(kState.rightStickX, m_fRightDeadZone);
        case 3:
            return StickValue(kState.rightStickY, m_fRightDeadZone);
        default:
            return 0.0f;
    }
}

float BrXInputGamepad::Trigger(const platform::GamepadState& kState, std::int32_t iTrigger) const {
    switch (iTrigger) {
        case 0:
            return TriggerValue(kState.leftTrigger, m_fTriggerThreshold);
        case 1:
            return TriggerValue(kState.rightTrigger, m_fTriggerThreshold);
        default:
            return 0.0f;
    }
}

// Both snapshots go through the same rules, so current and previous answers can be compared
// directly.
bool BrXInputGamepad::IsButtonDown(std::int32_t iButton) const { return IsDown(m_kCurrent, iButton); }
bool BrXInputGamepad::WasButtonDown(std::int32_t iButton) const { return IsDown(m_kPrevious, iButton); }
float BrXInputGamepad::GetAxis(std::int32_t iAxis) const { return Stick(m_kCurrent, iAxis); }
float BrXInputGamepad::GetPreviousAxis(std::int32_t iAxis) const { return Stick(m_kPrevious, iAxis); }
float BrXInputGamepad::GetTrigger(std::int32_t iTrigger) const { return Trigger(m_kCurrent, iTrigger); }
float BrXInputGamepad::GetPreviousTrigger(std::int32_t iTrigger) const { return Trigger(m_kPrevious, iTrigger); }
