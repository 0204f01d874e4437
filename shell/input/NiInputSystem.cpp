/*
 * Owns the open devices, updates them in a fixed order and spreads the action map over them. A
 * mapped update hands this system to each device, and AddAction queues records taken from the
 * pool, which the application pops or walks with a cursor. The pool is created once there is an
 * action map, through Setup or SetActionMap, and without it nothing is queued. Device descriptions
 * form a separate list with a cursor of its own. Most operations leave their outcome in one shared
 * last error, so the order in which it is cleared and read matters.
 */
#include "shell/input/NiInputSystem.h"

#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_ROOT_TYPE(NiInputSystem);
NI_IMPLEMENT_ROOT_TYPE(NiInputSystem::CreateParams);

namespace {

// Whether a device of the kind should map the action: its control is one of the kind's and
// mappable. A control of the kind that no device can map marks the action unmappable.
bool IsActionForKind(NiAction& rkAction, std::uint32_t uiKind) {
    if ((rkAction.m_uiControlCode & uiKind) == 0) return false;
    if (NiAction::IsMappable(uiKind, rkAction.m_uiControlCode)) return true;
    // Reached only for a control of this kind that is not mappable; actions of other kinds keep
    // their state.
    if (NiAction::IsUnmappablePattern(uiKind, rkAction.m_uiControlCode)) {
        rkAction.m_uiState = NiAction::STATE_UNMAPPABLE;
    }
    return false;
}

}  // namespace

NiInputSystem::CreateParams::CreateParams() = default;
NiInputSystem::CreateParams::~CreateParams() = default;

NiInputSystem::NiInputSystem() = default;

NiInputSystem::~NiInputSystem() {
    // Queued records go back while the pool still exists, as members are destroyed only after this
    // body has run.
    ClearActions();
    NiInputSystem::Teardown();
}

NiInputDevice* NiInputSystem::OpenDevice(std::uint32_t uiKind, std::uint32_t uiPort, std::uint32_t uiFlags) {
    switch (uiKind) {
        case NiInputDeviceDescription::KEYBOARD: return OpenKeyboard();
        case NiInputDeviceDescription::MOUSE: return OpenMouse();
        case NiInputDeviceDescription::GAMEPAD: return OpenGamePad(uiPort, uiFlags);
        default:
            m_uiLastError = NIIERR_BAD_DEVICE;
            return nullptr;
    }
}

std::uint32_t NiInputSystem::CloseDevice(NiInputDevice* pkDevice) {
    // Closing null, or a device this system does not hold, also answers NIIERR_OK and changes
    // nothing.
    if (pkDevice == nullptr) return NIIERR_OK;
    if (m_spKeyboard.Get() == pkDevice) m_spKeyboard.Release();
    if (m_spMouse.Get() == pkDevice) m_spMouse.Release();
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) {
        if (spGamePad.Get() == pkDevice) spGamePad.Release();
    }
    return NIIERR_OK;
}

NiInputDevice* NiInputSystem::OpenDeviceByDescription(NiInputDeviceDescription* pkDescription) {
    if (pkDescription == nullptr) {
        m_uiLastError = NIIERR_INVALID_ARGUMENT;
        return nullptr;
    }
    return OpenGamePad(pkDescription->GetIndex(), pkDescription->GetPort());
}

NiInputGamePad* NiInputSystem::OpenGamePad(std::uint32_t, std::uint32_t) {
    m_uiLastError = NIIERR_NOT_OFFERED;
    return nullptr;
}

NiInputMouse* NiInputSystem::OpenMouse() {
    m_uiLastError = NIIERR_NOT_OFFERED;
    return nullptr;
}

NiInputKeyboard* NiInputSystem::OpenKeyboard() {
    m_uiLastError = NIIERR_NOT_OFFERED;
    return nullptr;
}

std::uint32_t NiInputSystem::UpdateDevices() { return RunUpdate(false); }

std::uint32_t NiInputSystem::UpdateMappedDevices() { return RunUpdate(true); }

std::uint32_t NiInputSystem::RunUpdate(bool bMapped) {
    m_uiLastError = NIIERR_OK;
    bool bLost = false;
    auto UpdateOne = [&](NiInputDevice* pkDevice) {
        if (pkDevice == nullptr) return;
        if (bMapped) {
            pkDevice->UpdateMapped(this);
        } else {
            pkDevice->Update();
        }
        // The loss is only noted here, so one lost device does not stop the others from being
        // updated.
        bLost |= pkDevice->GetLastError() == NIIERR_DEVICE_LOST;
    };
    UpdateOne(m_spKeyboard);
    // Runs between keyboard and mouse so that the mouse's mapped actions are tested against this
    // update's modifiers. After a lost keyboard the mouse keeps the bits it was last given.
    if (m_spKeyboard && m_spKeyboard->GetLastError() != NIIERR_DEVICE_LOST) HandOverModifiers();
    UpdateOne(m_spMouse);
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) UpdateOne(spGamePad);
    // The hook sees every device already updated. The lost error is written after it, so it
    // replaces any error the hook leaves.
    if (m_pfnAfterUpdate != nullptr) m_pfnAfterUpdate();
    if (bLost) m_uiLastError = NIIERR_DEVICE_LOST;
    return m_uiLastError;
}

void NiInputSystem::HandOverModifiers() {
    const std::uint32_t uiModifiers = m_spKeyboard->GetModifiers() & NiInputKeyboard::KMOD_ALL;
    if (uiModifiers == m_uiLastModifiers) return;
    // Only differing bits are passed on: going from 0x040 (left Shift) to 0x041 (left Control as
    // well) gives 0x001, one call to the mouse.
    const std::uint32_t uiChanged = uiModifiers ^ m_uiLastModifiers;
    if (m_spMouse) {
        for (std::uint32_t uiBit = 1; uiBit <= NiInputKeyboard::KMOD_CAPS_LOCK; uiBit <<= 1) {
            if (uiChanged & uiBit) m_spMouse->SetKeyboardModifier(uiBit, (uiModifiers & uiBit) != 0);
        }
    }
    m_uiLastModifiers = uiModifiers;
}

std::uint32_t NiInputSystem::SetActionMap(NiActionMap* pkActionMap) {
    // Setting the current map again does not reapply it, so actions added to it since then do not
    // reach the devices this way. Null without a map also ends here.
    if (pkActionMap == m_spActionMap.Get()) return NIIERR_OK;
    if (pkActionMap == nullptr) {
        DropActionMap();
        return NIIERR_OK;
    }
    // Replacing one map by another keeps the pool and the actions already queued; only a null map
    // clears the queue.
    m_spActionMap = pkActionMap;
    m_eMode = MAPPED;
    if (!m_spActionPool) m_spActionPool = std::make_unique<NiActionDataPool>();
    return ApplyActionMapToEveryDevice();
}

void NiInputSystem::DropActionMap() {
    // Has to come before the pool is reset, because it hands the queued records back to that pool.
    ClearActions();
    if (m_spKeyboard) m_spKeyboard->RemoveActionMappings();
    if (m_spMouse) m_spMouse->RemoveActionMappings();
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) {
        if (spGamePad) spGamePad->RemoveActionMappings();
    }
    m_spActionPool.reset();
    m_eMode = UNMAPPED;
    m_spActionMap = nullptr;
}

std::uint32_t NiInputSystem::ApplyActionMapToEveryDevice() {
    // Each kind is applied from a clean error, so the answer names the first kind that refused.
    std::uint32_t uiResult = NIIERR_OK;
    m_uiLastError = NIIERR_OK;
    if (m_spKeyboard && ApplyActionMapTo(m_spKeyboard, NiAction::KEYBOARD) != NIIERR_OK) {
        uiResult = NIIERR_KEYBOARD_REFUSED_MAP;
    }
    m_uiLastError = NIIERR_OK;
    // The test of uiResult stands last so that the mouse still gets its mappings when the keyboard
    // has refused one; the keyboard's code is then kept.
    if (m_spMouse && ApplyActionMapTo(m_spMouse, NiAction::MOUSE) != NIIERR_OK && uiResult == NIIERR_OK) {
        uiResult = NIIERR_MOUSE_REFUSED_MAP;
    }
    m_uiLastError = NIIERR_OK;
    // The gamepads share one error, so a single refusal by any of them marks the whole group.
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) {
        if (spGamePad) ApplyActionMapToGamePad(spGamePad);
    }
    if (m_uiLastError != NIIERR_OK && uiResult == NIIERR_OK) uiResult = NIIERR_GAMEPADS_REFUSED_MAP;
    m_uiLastError = uiResult;
    return uiResult;
}

// Answers with the system's last error rather than a result of its own, so the caller must clear
// that error first or an old one looks like a refusal.
std::uint32_t NiInputSystem::ApplyActionMapTo(NiInputDevice* pkDevice, std::uint32_t uiKind) {
    if (!m_spActionMap) return NIIERR_NO_ACTION_MAP;
    // Old mappings go first; otherwise applying a map again would find its own actions and report
    // them as already mapped.
    pkDevice->RemoveActionMappings();
    for (std::uint32_t i = 0; i < m_spActionMap->GetActionCount(); ++i) {
        NiAction* pkAction = m_spActionMap->GetAction(i);
        if (!IsActionForKind(*pkAction, uiKind)) continue;
        if (pkDevice->FindActionMapping(*pkAction)) {
            // The duplicate is skipped with its state unchanged and the loop goes on, but the
            // error remains and the caller counts the kind as having refused the map.
            m_uiLastError = NIIERR_ALREADY_MAPPED;
            continue;
        }
        const std::uint32_t uiResult = pkDevice->AddActionMapping(pkAction);
        if (uiResult != NIIERR_OK) {
            // A later success does not clear this, and a later failure overwrites it, so the last
            // failure is the one returned.
            m_uiLastError = uiResult;
            pkAction->m_uiState = NiAction::STATE_REFUSED;
        } else {
            pkAction->m_uiState = NiAction::STATE_MAPPED;
            // The keyboard and mouse use this index in MapActions to find the key, button or axis.
            pkAction->m_iControlIndex = NiAction::ControlIndex(uiKind, pkAction->m_uiControlCode);
        }
    }
    return m_uiLastError;
}

// Unlike ApplyActionMapTo, this neither looks for duplicates first nor marks actions as mapped or
// refused. It runs once per open pad over the same action objects; the index depends only on the
// control code, so each pad writes the same value.
void NiInputSystem::ApplyActionMapToGamePad(NiInputGamePad* pkGamePad) {
    if (!m_spActionMap) {
        m_uiLastError = NIIERR_NO_ACTION_MAP;
        return;
    }
    pkGamePad->RemoveActionMappings();
    for (std::uint32_t i = 0; i < m_spActionMap->GetActionCount(); ++i) {
        NiAction* pkAction = m_spActionMap->GetAction(i);
        if (!IsActionForKind(*pkAction, NiAction::GAMEPAD)) continue;
        // A gamepad's control index is set whether or not it takes the mapping.
        pkAction->m_iControlIndex = NiAction::ControlIndex(NiAction::GAMEPAD, pkAction->m_uiControlCode);
        const std::uint32_t uiResult = pkGamePad->AddActionMapping(pkAction);
        if (uiResult != NIIERR_OK) m_uiLastError = uiResult;
    }
}

NiActionData* NiInputSystem::AddAction(std::uint32_t uiAppValue, std::uint32_t uiDeviceId, std::int32_t iValue,
                                       std::uint32_t uiContext) {
    // The counter advances even when there is no pool and nothing is queued, so sequence numbers
    // can have gaps.
    return AddAction(uiAppValue, uiDeviceId, iValue, uiContext, m_uiSequence++);
}

NiActionData* NiInputSystem::AddAction(std::uint32_t uiAppValue, std::uint32_t uiDeviceId, std::int32_t iValue,
                                       std::uint32_t uiContext, std::uint32_t uiSequence) {
    if (!m_spActionPool) return nullptr;
    NiActionData* pkData = m_spActionPool->Take();
    pkData->m_uiAppValue = uiAppValue;
    pkData->m_uiDeviceId = uiDeviceId;
    pkData->m_iValue = iValue;
    pkData->m_uiContext = uiContext;
    pkData->m_uiSequence = uiSequence;
    m_kActions.push_back(pkData);
    // The caller gets the queued record itself, which goes back to the pool once it is popped or
    // cleared.
    return pkData;
}

const NiActionData* NiInputSystem::PopAction() {
    if (m_kActions.empty()) return nullptr;
    NiActionData* pkData = m_kActions.front();
    m_kActions.pop_front();
    // Taking the front moves the rest down one place. With three queued and two walked, the cursor
    // goes from 2 to 1 and NextAction still gives the third.
    if (m_uiActionCursor > 0) --m_uiActionCursor;
    // The record goes back to the pool at once; the caller reads a copy that lasts until the next pop.
    m_kPopped = *pkData;
    if (m_spActionPool) m_spActionPool->Return(pkData);
    return &m_kPopped;
}

const NiActionData* NiInputSystem::FirstAction() {
    m_uiActionCursor = 0;
    return NextAction();
}

const NiActionData* NiInputSystem::NextAction() {
    if (m_uiActionCursor >= m_kActions.size()) return nullptr;
    // Walking leaves the action in the queue; only PopAction and ClearActions take it out.
    return m_kActions[m_uiActionCursor++];
}

void NiInputSystem::ClearActions() {
    for (NiActionData* pkData : m_kActions) {
        if (m_spActionPool) m_spActionPool->Return(pkData);
    }
    m_kActions.clear();
    m_uiActionCursor = 0;
}

void NiInputSystem::HandleLostDevices() {
    bool bLost = false;
    auto AcquireOne = [&](NiInputDevice* pkDevice) {
        if (pkDevice == nullptr) return;
        // The result of Acquire becomes the device's own error, so a successful one also clears an
        // earlier loss there. The system's error is only ever set below, not cleared.
        pkDevice->SetLastError(pkDevice->Acquire());
        bLost |= pkDevice->GetLastError() == NIIERR_DEVICE_LOST;
    };
    AcquireOne(m_spKeyboard);
    AcquireOne(m_spMouse);
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) AcquireOne(spGamePad);
    if (bLost) m_uiLastError = NIIERR_DEVICE_LOST;
}

std::uint32_t NiInputSystem::Setup(CreateParams* pkParams) {
    if (pkParams == nullptr) {
        m_uiLastError = NIIERR_INVALID_ARGUMENT;
        return m_uiLastError;
    }
    m_spRenderer = pkParams->m_spRenderer;
    m_uiKeyboardFlags = pkParams->m_uiKeyboardFlags;
    m_uiMouseFlags = pkParams->m_uiMouseFlags;
    m_uiGamePadSetting = pkParams->m_uiGamePadSetting;
    m_iAxisLow = pkParams->m_iAxisLow;
    m_iAxisHigh = pkParams->m_iAxisHigh;
    // The map is only stored here, with its mode and pool; no device receives mappings from this
    // call.
    m_spActionMap = pkParams->m_spActionMap;
    if (m_spActionMap) {
        m_eMode = MAPPED;
        if (!m_spActionPool) m_spActionPool = std::make_unique<NiActionDataPool>();
    }
    return m_uiLastError;
}

std::uint32_t NiInputSystem::Teardown() {
    // Action map, pool and queue are left alone. A second call finds nothing to release, so the
    // destructor can run this after an explicit teardown.
    m_spKeyboard.Release();
    m_spMouse.Release();
    for (NiPointer<NiInputGamePad>& spGamePad : m_aspGamePads) spGamePad.Release();
    m_kDescriptions.clear();
    m_uiDescriptionCursor = 0;
    return NIIERR_OK;
}

std::uint32_t NiInputSystem::AddDeviceDescription(NiInputDeviceDescription* pkDescription) {
    // Null adds nothing and the count comes back unchanged.
    if (pkDescription != nullptr) m_kDescriptions.emplace_back(pkDescription);
    return GetDeviceDescriptionCount();
}

std::uint32_t NiInputSystem::RemoveDeviceDescription(std::uint32_t uiIndex, std::uint32_t uiPort) {
    for (auto kIt = m_kDescriptions.begin(); kIt != m_kDescriptions.end(); ++kIt) {
        if ((*kIt)->GetIndex() == uiIndex && (*kIt)->GetPort() == uiPort) {
            const auto uiAt = static_cast<std::uint32_t>(kIt - m_kDescriptions.begin());
            m_kDescriptions.erase(kIt);
            // Keeps a walk in step: with entries 0 and 1 read the cursor is 2, and removing entry
            // 0 makes it 1, where the next unread entry now sits. Removing an unread entry needs
            // no change.
            if (m_uiDescriptionCursor > uiAt) --m_uiDescriptionCursor;
            return NIIERR_OK;
        }
    }
    return NIIERR_NO_DESCRIPTION;
}

NiInputDeviceDescription* NiInputSystem::FirstDeviceDescription() {
    m_uiDescriptionCursor = 0;
    return NextDeviceDescription();
}

NiInputDeviceDescription* NiInputSystem::NextDeviceDescription() {
    if (m_uiDescriptionCursor >= m_kDescriptions.size()) return nullptr;
    return m_kDescriptions[m_uiDescriptionCursor++];
}

NiInputDeviceDescription* NiInputSystem::FindDeviceDescription(std::uint32_t uiKind, std::uint32_t uiIndex) const {
    // The first match in list order wins, and the walk's cursor is not touched.
    for (const NiPointer<NiInputDeviceDescription>& spDescription : m_kDescriptions) {
        if (spDescription->GetKind() == uiKind && spDescription->GetIndex() == uiIndex) return spDescription;
    }
    return nullptr;
}

std::uint32_t NiInputSystem::FirstFreeGamePadSlot() const {
    for (std::uint32_t uiSlot = 0; uiSlot < MAX_GAMEPADS; ++uiSlot) {
        if (!m_aspGamePads[uiSlot]) return uiSlot;
    }
    // This is one past the last slot, and SetGamePad does not check its index, so callers must
    // test for it before storing a pad.
    return MAX_GAMEPADS;
}
