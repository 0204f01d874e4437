#pragma once
// The input system on the platform's input backend (platform/input/InputBackend.h). The
// keyboard and mouse are the system's own; gamepads are found at enumeration, each read
// through the fixed gamepad action format of 21 actions below.

#include "platform/input/InputBackend.h"
#include "shell/input/NiInputSystem.h"

#include <cstdint>
#include <memory>
#include <string>

class NiDI8InputSystem : public NiInputSystem {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t ACTION_COUNT = 21;
    static constexpr std::uint32_t ACTION_BUFFER_SIZE = 21;
    static constexpr const char* ACTION_MAP_NAME = "NiInput Default";

    struct DefaultAction {
        std::uint32_t m_uiSemantic;
        const char* m_pcName;
    };
    // The gamepad actions by index; each action's application value is its index.
    static const DefaultAction DEFAULT_ACTIONS[ACTION_COUNT];

    class DI8CreateParams : public CreateParams {
    public:
        static const NiTypeObject ms_kTypeObject;

        DI8CreateParams() = default;
        const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

        // Replaces the default name of action uiIndex; null keeps the default.
        void SetActionName(std::uint32_t uiIndex, const char* pcName) {
            if (uiIndex < ACTION_COUNT) m_apcActionNames[uiIndex] = pcName;
        }
        const char* GetActionName(std::uint32_t uiIndex) const {
            return uiIndex < ACTION_COUNT ? m_apcActionNames[uiIndex] : nullptr;
        }

    private:
        const char* m_apcActionNames[ACTION_COUNT] = {};
    };

    NiDI8InputSystem();
    ~NiDI8InputSystem() override;

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    NiInputGamePad* OpenGamePad(std::uint32_t uiPort, std::uint32_t uiFlags) override;
    NiInputMouse* OpenMouse() override;
    NiInputKeyboard* OpenKeyboard() override;
    // NIIERR_NOT_ENUMERATED until an enumeration ran, and again after answering 0 once.
    std::uint32_t CheckEnumerationPending() override;
    std::uint32_t Setup(CreateParams* pkParams) override;
    std::uint32_t Teardown() override;
    // Fills the description's controls from the device's.
    virtual std::uint32_t EnumerateDeviceObjects(NiInputDeviceDescription* pkDescription, platform::InputDevice* pkDevice);

    // Finds the devices: gamepads first, each into the first free slot, then the system
    // keyboard and mouse as descriptions. Once only: NIIERR_ALREADY_ENUMERATED afterwards.
    std::uint32_t EnumerateDevices();

    // The name of each action in the format the gamepads read.
    void SetActionName(std::uint32_t uiIndex, const char* pcName);
    const platform::GamepadActionFormat& GetActionFormat() const { return m_kActionFormat; }

    // The handles devices are made with, as the last CreateNiInputSystem stored them.
    static std::uintptr_t GetInstanceHandle() { return ms_uiInstance; }
    static platform::WindowHandle GetWindowHandle() { return ms_hWindow; }
    static void SetHandles(std::uintptr_t uiInstance, platform::WindowHandle hWindow) {
        ms_uiInstance = uiInstance;
        ms_hWindow = hWindow;
    }

private:
    void BuildActionFormat();
    // False (and NIIERR_INVALID_ARGUMENT as last error) before set-up made the backend.
    bool RequireBackend();
    // The backend device of a gamepad, set to the action format and acquired; null (and the
    // last error) when it cannot be made or refuses the format.
    std::unique_ptr<platform::InputDevice> CreateGamePadDevice(const platform::InputDeviceInfo& kInfo);
    // One device offered for the gamepad slots, and one for the keyboard and mouse descriptions.
    void AddDefaultActionMappedDevice(const platform::InputDeviceInfo& kInfo, std::uint32_t uiRemaining);
    void AddKeyboardOrMouse(const platform::InputDeviceInfo& kInfo);
    NiInputDeviceDescription* FirstDescriptionOfKind(NiInputDeviceDescription::Kind eKind);
    std::unique_ptr<platform::InputDevice> CreateBackendDevice(NiInputDeviceDescription* pkDescription);
    // The system keyboard or mouse made on its first description; null (and the last error) when
    // there is none or the device could not be set up.
    NiPointer<NiInputDevice> OpenSystemDevice(NiInputDeviceDescription::Kind eKind);

    std::unique_ptr<platform::InputBackend> m_spBackend;
    platform::GamepadActionFormat m_kActionFormat;
    std::string m_akActionNames[ACTION_COUNT];

    // The check answers once per enumeration; the enumeration itself never runs twice, so no
    // device is ever found (and opened) a second time.
    bool m_bEnumerationUnchecked = false;

    static std::uintptr_t ms_uiInstance;
    static platform::WindowHandle ms_hWindow;
};

// Makes the system from DI8CreateParams (anything else gives null), sets it up and enumerates
// its devices; null when set-up fails. The system is also held by a static reference until
// ReleaseNiInputSystem.
NiInputSystem* CreateNiInputSystem(NiInputSystem::CreateParams* pkParams);
void ReleaseNiInputSystem();
