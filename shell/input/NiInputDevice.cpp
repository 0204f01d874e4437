/*
 * Supplies what the concrete devices share: marking their description as in use and deciding which
 * mapped actions an update queues. UpdateMapped takes a reading through the subclass's Update and
 * then calls its MapActions, which can filter each mapping with ConditionsHold and pass the rest
 * to Report. HoldsMappingFor compares a new mapping with the held ones.
 */
#include "shell/input/NiInputDevice.h"

#include "shell/input/NiInputErrors.h"
#include "shell/input/NiInputSystem.h"

NI_IMPLEMENT_ROOT_TYPE(NiInputDevice);

NiInputDevice::NiInputDevice(NiInputDeviceDescription* pkDescription) : m_spDescription(pkDescription) {
    if (m_spDescription) m_spDescription->SetInUse(true);
}

NiInputDevice::~NiInputDevice() {
    if (m_spDescription) m_spDescription->SetInUse(false);
}

std::uint32_t NiInputDevice::UpdateMapped(NiInputSystem* pkSystem) {
    if (Update() != NIIERR_OK) return NIIERR_MAPPED_UPDATE_FAILED;
    if (m_kActionMappings.empty()) return NIIERR_OK;
    return MapActions(pkSystem) ? NIIERR_OK : NIIERR_MAPPED_UPDATE_FAILED;
}

bool NiInputDevice::FindActionMapping(const NiAction&) const { return false; }

std::uint32_t NiInputDevice::AddActionMapping(NiAction* pkAction) {
    if (pkAction == nullptr) return NIIERR_INVALID_ARGUMENT;
    m_kActionMappings.emplace_back(pkAction);
    return NIIERR_OK;
}

bool NiInputDevice::ConditionsHold(const NiAction& kAction, NiAction::ModifierWord eWord, std::uint32_t uiOwnBit) const {
    if (kAction.HasFlag(NiAction::DEVICE_SPECIFIC) && kAction.m_uiDeviceId != GetDeviceId()) return false;
    if (kAction.HasFlag(NiAction::USE_MODIFIERS)) {
        const std::uint32_t uiWanted = kAction.m_auiModifiers[eWord];
        // The state word must equal the wanted modifiers exactly, with or without the control's
        // own bit. Wanting 0x1 with own bit 0x4, a state of 0x5 passes because 0x5 & ~0x4 is 0x1,
        // while 0x3 fails both tests.
        if (m_uiStateWord != uiWanted && (m_uiStateWord & ~uiOwnBit) != uiWanted) return false;
    }
    return true;
}

bool NiInputDevice::Report(NiInputSystem* pkSystem, const NiAction& kAction, std::int32_t iValue,
                           std::int32_t iPrevious, bool bChanged) const {
    std::int32_t iReported = iValue;
    if (kAction.HasFlag(NiAction::RANGE)) {
        const bool bInside = kAction.InRange(iValue);
        // Without CONTINUOUS a range reports only when its edge is crossed, 1 on entering and 0 on
        // leaving; staying on one side is a success with nothing queued.
        if (!kAction.HasFlag(NiAction::CONTINUOUS) && bInside == kAction.InRange(iPrevious)) return true;
        iReported = bInside ? 1 : 0;
    } else if (!kAction.HasFlag(NiAction::CONTINUOUS) && !bChanged) {
        return true;
    }
    return pkSystem != nullptr &&
           pkSystem->AddAction(kAction.m_uiAppValue, GetDeviceId(), iReported, kAction.m_uiContext) != nullptr;
}

bool NiInputDevice::HoldsMappingFor(const NiAction& kAction, std::uint32_t uiKind, NiAction::ModifierWord eWord) const {
    const std::int32_t iIndex = NiAction::ControlIndex(uiKind, kAction.m_uiControlCode);
    const bool bModifiers = kAction.HasFlag(NiAction::USE_MODIFIERS);
    for (const NiPointer<NiAction>& spHeld : m_kActionMappings) {
        if (spHeld->m_iControlIndex != iIndex) continue;
        // Codes 0x10000100 and 0x10000105 agree here, both being 0x10000000 once masked; only the
        // index test above can tell such controls apart.
        if ((spHeld->m_uiControlCode & ~0xFFFu) != (kAction.m_uiControlCode & ~0xFFFu)) continue;
        if (spHeld->HasFlag(NiAction::USE_MODIFIERS) != bModifiers) continue;
        if (bModifiers && spHeld->m_auiModifiers[eWord] != kAction.m_auiModifiers[eWord]) continue;
        return true;
    }
    return false;
}
