/*
 * Detects arriving and leaving pads by comparing bit masks. AnsweringPorts and OccupiedSlots build
 * the present masks, Enumerate stores them, and Poll compares the two and notifies on a
 * difference. The constructor enumerates at once, so pads present from the start cause no
 * notification by themselves.
 */
#include "core/input/BrGamepadWatcher.h"

#include <bit>

#include "core/input/BrInputDevices.h"
#include "core/input/BrXInputGamepad.h"

BrGamepadWatcher::BrGamepadWatcher(BrInputDevices* pkDevices) : m_pkDevices(pkDevices), m_kListeners(1, 6) {
    BrXInputGamepad::SetPorts(&m_kPorts);
    if (m_pkDevices != nullptr) {
        m_pkDevices->SetAfterUpdateHook(&BrXInputGamepad::UpdateAll);
    }
    Enumerate();
}

BrGamepadWatcher::~BrGamepadWatcher() {
    // The hook and the pads must not reach ports that are gone.
    if (m_pkDevices != nullptr && m_pkDevices->GetAfterUpdateHook() == &BrXInputGamepad::UpdateAll) {
        // A hook that something else has installed since is left in place.
        m_pkDevices->SetAfterUpdateHook(nullptr);
    }
    if (BrXInputGamepad::GetPorts() == &m_kPorts) {
        BrXInputGamepad::SetPorts(nullptr);
    }
}

std::uint32_t BrGamepadWatcher::AnsweringPorts() const {
    std::uint32_t uiMask = 0;
    for (std::uint32_t uiPort = 0; uiPort < BrXInputGamepad::kPortCount; ++uiPort) {
        platform::GamepadState kState;
        if (BrXInputGamepad::ReadState(uiPort, &kState)) {
            // Ports 0 and 2 answering give the mask 5.
            uiMask |= 1u << uiPort;
        }
    }
    return uiMask;
}

std::uint32_t BrGamepadWatcher::OccupiedSlots() const {
    std::uint32_t uiMask = 0;
    if (m_pkDevices == nullptr) {
        return uiMask;
    }
    for (std::uint32_t uiSlot = 0; uiSlot < BrInputDevices::kGamePadSlotCount; ++uiSlot) {
        if (m_pkDevices->GetGamePad(uiSlot) != nullptr) {
            uiMask |= 1u << uiSlot;
        }
    }
    return uiMask;
}

void BrGamepadWatcher::Poll() {
    bool bChanged = AnsweringPorts() != m_uiControllerPorts;
    if (m_pkDevices != nullptr) {
        m_pkDevices->HandleLostDevices();
    }
    // The slots are read after HandleLostDevices, so that what it changes in them counts in this
    // poll.
    bChanged = OccupiedSlots() != m_uiGamePadSlots || bChanged;
    if (!bChanged) {
        return;
    }
    // The new masks are stored before the listeners run, so the getters are up to date inside
    // OnPadsChanged.
    Enumerate();
    m_kNotifications.ForEach(m_kListeners, [](BrPadChangeListener* pkListener) { pkListener->OnPadsChanged(0); });
}

void BrGamepadWatcher::Enumerate() {
    m_uiControllerPorts = AnsweringPorts();
    m_uiGamePadSlots = OccupiedSlots();
}

std::int32_t BrGamepadWatcher::FirstOf(std::uint32_t uiMask) {
    // The lowest set bit is the first entry: mask 6 gives 1. Zero is handled apart because
    // countr_zero would return 32 for it.
    return uiMask == 0 ? -1 : std::countr_zero(uiMask);
}
