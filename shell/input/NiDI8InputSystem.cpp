/*
 * Finds input devices through the platform backend and opens them for the engine.
 * CreateNiInputSystem stores the names and handles, runs Setup to make the backend, then
 * EnumerateDevices, and keeps the system in a static reference. Enumeration builds the shared
 * action format, opens gamepads straight into their slots, and records keyboards and mice only as
 * descriptions. OpenKeyboard and OpenMouse later make a device from the first matching
 * description, while OpenGamePad hands back a pad that enumeration already made. Teardown drops
 * the backend and clears the enumeration flags, so Setup and EnumerateDevices can run again.
 */
#include "shell/input/NiDI8InputSystem.h"

#include "platform/input/InputBackendFactory.h"
#include "shell/input/NiInputDI8GamePad.h"
#include "shell/input/NiInputDI8Keyboard.h"
#include "shell/input/NiInputDI8Mouse.h"
#include "shell/input/NiInputErrors.h"

#include <optional>

NI_IMPLEMENT_TYPE(NiDI8InputSystem, NiInputSystem);
NI_IMPLEMENT_TYPE(NiDI8InputSystem::DI8CreateParams, NiInputSystem::CreateParams);

// Shared by all systems in the process: OpenSystemDevice reads the window when it makes a keyboard
// or mouse, so SetHandles must run before either is opened.
std::uintptr_t NiDI8InputSystem::ms_uiInstance = 0;
platform::WindowHandle NiDI8InputSystem::ms_hWindow;

// The order is a contract with NiInputDI8GamePad, which decodes records by index: 0-7 are stick
// axes, 8 the D-pad, 9-20 buttons. Moving a row would send its readings to another control; "L1",
// for instance, must stay at index 13.
const NiDI8InputSystem::DefaultAction NiDI8InputSystem::DEFAULT_ACTIONS[ACTION_COUNT] = {
    {0x09024204, "Stick 1 Horz"},
    {0x09010202, "Stick 1 Vert"},
    {0x09008201, "Stick 2 Horz"},
    {0x09018203, "Stick 2 Vert"},
    {0xFF004201, "Stick 3 Horz"},
    {0xFF004202, "Stick 3 Vert"},
    {0xFF004203, "Stick 4 Horz"},
    {0xFF004204, "Stick 4 Vert"},
    {0x09004601, "D-Pad (LUP/DOWN/LEFT/RIGHT)"},
    {0xFF004400, "R UP"},
    {0xFF004401, "R DOWN"},
    {0xFF004402, "R LEFT"},
    {0xFF004403, "R RIGHT"},
    {0xFF004404, "L1"},
    {0xFF004405, "R1"},
    {0xFF004406, "START"},
    {0xFF004407, "SELECT"},
    {0xFF004408, "L2"},
    {0xFF004409, "R2"},
    {0xFF00440A, "A"},
    {0xFF00440B, "B"},
};

namespace {

// A function-local static is built on first use, so it does not depend on the order in which other
// files' statics are initialised.
NiPointer<NiInputSystem>& StaticSystem() {
    static NiPointer<NiInputSystem> s_spSystem;
    return s_spSystem;
}

std::optional<NiInputDeviceDescription::ControlKind> DescriptionControlKind(platform::InputControlKind eKind) {
    switch (eKind) {
        case platform::InputControlKind::Axis: return NiInputDeviceDescription::AXIS;
        case platform::InputControlKind::Button: return NiInputDeviceDescription::BUTTON;
        case platform::InputControlKind::Pov: return NiInputDeviceDescription::POV;
    }
    // Reached only by a value outside the three cases; EnumerateDeviceObjects then leaves that
    // control out of the description.
    return std::nullopt;
}

}  // namespace

NiDI8InputSystem::NiDI8InputSystem() {
    for (std::uint32_t i = 0; i < ACTION_COUNT; ++i) m_akActionNames[i] = DEFAULT_ACTIONS[i].m_pcName;
}

// A virtual call made in a destructor runs this class's own version, so an override in a derived
// class would not be reached from here.
NiDI8InputSystem::~NiDI8InputSystem() { Teardown(); }

void NiDI8InputSystem::SetActionName(std::uint32_t uiIndex, const char* pcName) {
    // CreateNiInputSystem passes null for each name its caller left unset, and assigning null to a
    // std::string is undefined; the check keeps the default instead. A new name reaches the
    // gamepads only if it is set before EnumerateDevices copies the names into the format.
    if (uiIndex < ACTION_COUNT && pcName != nullptr) m_akActionNames[uiIndex] = pcName;
}

std::uint32_t NiDI8InputSystem::Setup(CreateParams* pkParams) {
    if (NiInputSystem::Setup(pkParams) != NIIERR_OK) return m_uiLastError;
    // Both handles are checked before the backend is made, so a refused set-up creates nothing
    // here and RequireBackend goes on failing for a new system.
    if (pkParams->m_uiInstance == 0 || pkParams->m_hWindow.IsNull()) {
        m_uiLastError = NIIERR_INVALID_ARGUMENT;
        return m_uiLastError;
    }
    m_spBackend = platform::CreateInputBackend();
    if (!m_spBackend) m_uiLastError = NIIERR_BACKEND_FAILED;
    return m_uiLastError;
}

std::uint32_t NiDI8InputSystem::Teardown() {
    // The base goes first, so devices it lets go are released while the backend that made them
    // still exists.
    NiInputSystem::Teardown();
    m_spBackend.reset();
    // The descriptions are gone with the devices: a system set up again enumerates afresh.
    m_bEnumerated = false;
    m_bEnumerationUnchecked = false;
    return NIIERR_OK;
}

std::uint32_t NiDI8InputSystem::CheckEnumerationPending() {
    if (!m_bEnumerationUnchecked) return NIIERR_NOT_ENUMERATED;
    // Answering uses up the flag, so when two callers ask after one enumeration only the first
    // gets NIIERR_OK.
    m_bEnumerationUnchecked = false;
    return NIIERR_OK;
}

void NiDI8InputSystem::BuildActionFormat() {
    // Starting from a fresh format matters on a second enumeration after Teardown: push_back would
    // otherwise add 21 more actions to the old 21.
    m_kActionFormat = platform::GamepadActionFormat();
    m_kActionFormat.m_kMapName = ACTION_MAP_NAME;
    // The index goes in as the application value, which comes back in each record and tells the
    // gamepad which control moved.
    for (std::uint32_t i = 0; i < ACTION_COUNT; ++i) m_kActionFormat.m_kActions.push_back({i, m_akActionNames[i]});
    m_kActionFormat.m_uiBufferSize = ACTION_BUFFER_SIZE;
    m_kActionFormat.m_iAxisLow = m_iAxisLow;
    m_kActionFormat.m_iAxisHigh = m_iAxisHigh;
}

// There is no backend before Setup, after a Setup that could not make one, or after Teardown;
// public entry points call this before they use m_spBackend.
bool NiDI8InputSystem::RequireBackend() {
    if (!m_spBackend) m_uiLastError = NIIERR_INVALID_ARGUMENT;
    return m_spBackend != nullptr;
}

std::uint32_t NiDI8InputSystem::EnumerateDevices() {
    if (!RequireBackend()) return m_uiLastError;
    if (m_bEnumerated) {
        m_uiLastError = NIIERR_ALREADY_ENUMERATED;
        return m_uiLastError;
    }
    // The format has to be ready before the first device is offered, because CreateGamePadDevice
    // hands it to the backend device.
    BuildActionFormat();
    std::vector<platform::InputDeviceInfo> kDevices;
    if (m_spBackend->EnumerateDevices(&kDevices) != platform::InputResult::Ok) {
        // m_bEnumerated is still false here, so the caller may try again after a backend failure.
        m_uiLastError = NIIERR_BACKEND_FAILED;
        return m_uiLastError;
    }
    // Every device is offered for the gamepad slots first, as the action mapper offers them.
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        // The second argument counts the devices still to come and is only logged: three devices
        // give 2, 1, 0.
        AddDefaultActionMappedDevice(kDevices[i], static_cast<std::uint32_t>(kDevices.size() - i - 1));
    }
    // A second pass over the same list puts keyboard and mouse descriptions after those of the
    // gamepads, which therefore get the lower description numbers.
    for (const platform::InputDeviceInfo& kInfo : kDevices) AddKeyboardOrMouse(kInfo);
    m_bEnumerated = true;
    m_bEnumerationUnchecked = true;
    // A device that could not be opened does not change this result; a failed gamepad shows only
    // in m_uiLastError.
    return NIIERR_OK;
}

void NiDI8InputSystem::AddDefaultActionMappedDevice(const platform::InputDeviceInfo& kInfo, std::uint32_t uiRemaining) {
    NiInputDebugPrintf("EDBSCB> Devices Remaining: %2d\n", static_cast<int>(uiRemaining));
    // Made before the device is accepted so that its name can be logged. It joins the system only
    // after the backend device exists; on an earlier return the smart pointer drops it.
    NiPointer<NiInputDeviceDescription> spDescription =
        new NiInputDeviceDescription(NiInputDeviceDescription::GAMEPAD, GetDeviceDescriptionCount(), 0, kInfo);
    NiInputDebugPrintf("AddDefaultActionMappedDevice> %s\n", spDescription->GetInstanceName().c_str());
    switch (kInfo.m_eKind) {
        case platform::InputDeviceKind::Gamepad:
            break;
        case platform::InputDeviceKind::Keyboard:
        case platform::InputDeviceKind::Mouse:
            NiInputDebugPrintf("AddDefaultActionMappedDevice> Does not use Keyboard or Mouse - REJECTING DEVICE!\n");
            return;
        default:
            NiInputDebugPrintf("AddDefaultActionMappedDevice> Not a gampad - REJECTING DEVICE!\n");
            return;
    }

    const std::uint32_t uiSlot = FirstFreeGamePadSlot();
    // Slots are checked before the backend is asked for a device, so a pad without a slot is never
    // opened.
    if (uiSlot >= MAX_GAMEPADS) {
        m_uiLastError = NIIERR_NO_FREE_SLOT;
        return;
    }
    std::unique_ptr<platform::InputDevice> spDevice = CreateGamePadDevice(kInfo);
    if (!spDevice) return;

    // The controls must be read before spDevice is moved into the gamepad below, which leaves this
    // pointer null.
    EnumerateDeviceObjects(spDescription, spDevice.get());
    AddDeviceDescription(spDescription);
    NiPointer<NiInputDI8GamePad> spGamePad =
        new NiInputDI8GamePad(spDescription, std::move(spDevice), m_iAxisLow, m_iAxisHigh);
    spGamePad->SetPort(uiSlot);
    SetGamePad(uiSlot, spGamePad);
    // Covers a map that was set before this pad was found.
    if (GetActionMap() != nullptr) ApplyActionMapToGamePad(spGamePad);
}

std::unique_ptr<platform::InputDevice> NiDI8InputSystem::CreateGamePadDevice(const platform::InputDeviceInfo& kInfo) {
    std::unique_ptr<platform::InputDevice> spDevice;
    if (m_spBackend->CreateDevice(kInfo.m_uiInstanceId, &spDevice) != platform::InputResult::Ok || !spDevice) {
        m_uiLastError = NIIERR_DEVICE_CREATION_FAILED;
        return nullptr;
    }
    // The device is released while its format is changed and acquired again only once the format
    // has been accepted.
    spDevice->Unacquire();
    // An empty or reversed range is refused before the device sees it: low 0 with high 0 fails,
    // low -100 with high 100 passes.
    if (m_kActionFormat.m_iAxisLow >= m_kActionFormat.m_iAxisHigh) {
        NiInputDebugPrintf("BuildActionMap> Failed - 0x%08x!\n", static_cast<unsigned>(platform::InputResult::Failed));
        m_uiLastError = NIIERR_ACTION_FORMAT_FAILED;
        return nullptr;
    }
    const platform::InputResult eSet = spDevice->SetActionFormat(m_kActionFormat);
    if (eSet != platform::InputResult::Ok) {
        NiInputDebugPrintf("SetActionMap> Failed - 0x%08x!\n", static_cast<unsigned>(eSet));
        m_uiLastError = NIIERR_ACTION_FORMAT_FAILED;
        return nullptr;
    }
    // The result can be ignored because the NiInputDI8GamePad constructor acquires again and its
    // Update does so on each call.
    spDevice->Acquire();
    return spDevice;
}

void NiDI8InputSystem::AddKeyboardOrMouse(const platform::InputDeviceInfo& kInfo) {
    // This device serves only to list the controls and is closed on return. OpenSystemDevice makes
    // another from the description's instance id when the keyboard or mouse is really wanted.
    std::unique_ptr<platform::InputDevice> spDevice;
    if (m_spBackend->CreateDevice(kInfo.m_uiInstanceId, &spDevice) != platform::InputResult::Ok || !spDevice) return;
    if (kInfo.m_uiInstanceId == platform::kSystemKeyboardId) NiInputDebugPrintf("SYSTEM KEYBOARD FOUND.\n");
    if (kInfo.m_uiInstanceId == platform::kSystemMouseId) NiInputDebugPrintf("SYSTEM MOUSE FOUND.\n");
    NiInputDeviceDescription::Kind eKind;
    switch (kInfo.m_eKind) {
        case platform::InputDeviceKind::Keyboard: eKind = NiInputDeviceDescription::KEYBOARD; break;
        case platform::InputDeviceKind::Mouse: eKind = NiInputDeviceDescription::MOUSE; break;
        // Gamepads leave here without a second description, having been handled in the first pass.
        default: return;
    }
    NiPointer<NiInputDeviceDescription> spDescription =
        new NiInputDeviceDescription(eKind, GetDeviceDescriptionCount(), 0, kInfo);
    EnumerateDeviceObjects(spDescription, spDevice.get());
    AddDeviceDescription(spDescription);
}

std::uint32_t NiDI8InputSystem::EnumerateDeviceObjects(NiInputDeviceDescription* pkDescription,
                                                       platform::InputDevice* pkDevice) {
    if (pkDescription == nullptr || pkDevice == nullptr) return NIIERR_INVALID_ARGUMENT;
    for (const platform::InputControlInfo& kControl : pkDevice->GetInfo().m_kControls) {
        // Keys are only counted, not stored as named controls, and the test comes first so that a
        // key is not also added as a button.
        if (kControl.m_uiFlags & platform::kInputControlKey) {
            pkDescription->CountKey();
            continue;
        }
        if (const auto oKind = DescriptionControlKind(kControl.m_eKind)) {
            pkDescription->AddControl(kControl.m_kName, *oKind, kControl.m_uiFlags);
        }
    }
    return NIIERR_OK;
}

// Searches in the order descriptions were added, so with two keyboards enumerated the first one is
// the one opened.
NiInputDeviceDescription* NiDI8InputSystem::FirstDescriptionOfKind(NiInputDeviceDescription::Kind eKind) {
    for (std::uint32_t uiAt = 0; uiAt < GetDeviceDescriptionCount(); ++uiAt) {
        NiInputDeviceDescription* pkDescription = DeviceDescriptionAt(uiAt);
        if (pkDescription->GetKind() == eKind) return pkDescription;
    }
    return nullptr;
}

std::unique_ptr<platform::InputDevice> NiDI8InputSystem::CreateBackendDevice(NiInputDeviceDescription* pkDescription) {
    std::unique_ptr<platform::InputDevice> spDevice;
    // Clearing the pointer makes null the single sign of failure, whatever the backend left in it.
    if (m_spBackend->CreateDevice(pkDescription->GetInstanceId(), &spDevice) != platform::InputResult::Ok) spDevice.reset();
    return spDevice;
}

// Any kind other than KEYBOARD is built as a mouse, so callers must pass KEYBOARD or MOUSE.
NiPointer<NiInputDevice> NiDI8InputSystem::OpenSystemDevice(NiInputDeviceDescription::Kind eKind) {
    NiInputDeviceDescription* pkDescription = FirstDescriptionOfKind(eKind);
    if (pkDescription == nullptr) {
        m_uiLastError = NIIERR_NO_DESCRIPTION;
        return nullptr;
    }
    std::unique_ptr<platform::InputDevice> spBackendDevice = CreateBackendDevice(pkDescription);
    if (!spBackendDevice) {
        m_uiLastError = NIIERR_DEVICE_CREATION_FAILED;
        return nullptr;
    }
    NiPointer<NiInputDevice> spDevice;
    if (eKind == NiInputDeviceDescription::KEYBOARD) {
        spDevice = new NiInputDI8Keyboard(pkDescription, std::move(spBackendDevice), ms_hWindow, m_uiKeyboardFlags);
    } else {
        spDevice = new NiInputDI8Mouse(pkDescription, std::move(spBackendDevice), ms_hWindow, m_uiMouseFlags);
    }
    // A device whose window lacks the focus is lost, not broken: it is re-acquired later.
    if (spDevice->GetLastError() != NIIERR_OK && spDevice->GetLastError() != NIIERR_DEVICE_LOST) {
        m_uiLastError = NIIERR_DEVICE_CREATION_FAILED;
        return nullptr;
    }
    // Wipes the tolerated NIIERR_DEVICE_LOST, so a device opened without focus does not start out
    // reporting an error.
    spDevice->ClearLastError();
    return spDevice;
}

NiInputKeyboard* NiDI8InputSystem::OpenKeyboard() {
    if (!RequireBackend()) return nullptr;
    // The device is made once and kept; later calls return the same keyboard, and a failed attempt
    // stores nothing, so the next call tries again.
    if (GetKeyboard() == nullptr) {
        NiPointer<NiInputDevice> spDevice = OpenSystemDevice(NiInputDeviceDescription::KEYBOARD);
        if (!spDevice) return nullptr;
        SetKeyboard(static_cast<NiInputKeyboard*>(spDevice.Get()));
        // A map set before the keyboard was opened is applied now, limited to keyboard actions.
        if (GetActionMap() != nullptr) ApplyActionMapTo(spDevice, NiAction::KEYBOARD);
    }
    return GetKeyboard();
}

NiInputMouse* NiDI8InputSystem::OpenMouse() {
    if (!RequireBackend()) return nullptr;
    if (GetMouse() == nullptr) {
        NiPointer<NiInputDevice> spDevice = OpenSystemDevice(NiInputDeviceDescription::MOUSE);
        if (!spDevice) return nullptr;
        SetMouse(static_cast<NiInputMouse*>(spDevice.Get()));
        if (GetActionMap() != nullptr) ApplyActionMapTo(spDevice, NiAction::MOUSE);
    }
    return GetMouse();
}

// Opens nothing: enumeration has already made the pads, so this only looks one up, and the second
// parameter has no effect.
NiInputGamePad* NiDI8InputSystem::OpenGamePad(std::uint32_t uiPort, std::uint32_t) {
    if (!RequireBackend()) return nullptr;
    // A port past the slots asks for any pad: the first open one.
    if (uiPort >= MAX_GAMEPADS) {
        for (std::uint32_t uiSlot = 0; uiSlot < MAX_GAMEPADS; ++uiSlot) {
            if (GetGamePad(uiSlot) != nullptr) return GetGamePad(uiSlot);
        }
        return nullptr;
    }
    // A port inside the range must match exactly: if only port 0 has a pad, asking for 1 gives
    // null, with no fallback to another pad.
    for (std::uint32_t uiAt = 0; uiAt < GetDeviceDescriptionCount(); ++uiAt) {
        const NiInputDeviceDescription* pkDescription = DeviceDescriptionAt(uiAt);
        if (pkDescription->GetKind() == NiInputDeviceDescription::GAMEPAD && pkDescription->GetPort() == uiPort) {
            return GetGamePad(uiPort);
        }
    }
    return nullptr;
}

NiInputSystem* CreateNiInputSystem(NiInputSystem::CreateParams* pkParams) {
    // The static_cast below does no checking of its own, so the run-time type is tested first.
    if (pkParams == nullptr || !pkParams->GetTypeObject()->IsKindOf(NiDI8InputSystem::DI8CreateParams::ms_kTypeObject)) {
        return nullptr;
    }
    auto* pkDI8Params = static_cast<NiDI8InputSystem::DI8CreateParams*>(pkParams);
    NiPointer<NiDI8InputSystem> spSystem = new NiDI8InputSystem;
    // Names go in before EnumerateDevices, which copies them into the action format.
    for (std::uint32_t i = 0; i < NiDI8InputSystem::ACTION_COUNT; ++i) {
        spSystem->SetActionName(i, pkDI8Params->GetActionName(i));
    }
    NiDI8InputSystem::SetHandles(pkParams->m_uiInstance, pkParams->m_hWindow);
    if (spSystem->Setup(pkParams) != NIIERR_OK) return nullptr;
    // The result is not checked: a system whose enumeration failed is still returned, with the
    // error left in it.
    spSystem->EnumerateDevices();
    // This reference keeps the system alive once spSystem goes out of scope and a raw pointer is
    // returned. A later successful call replaces it, so a caller needing the earlier system must
    // hold its own reference.
    StaticSystem() = spSystem.Get();
    return spSystem;
}

// Drops only the static reference; a system that others still hold lives on.
void ReleaseNiInputSystem() { StaticSystem().Release(); }
