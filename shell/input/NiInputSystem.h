#pragma once
// The application's input system: one keyboard, one mouse and up to eight gamepads, the
// descriptions of the devices found at start, an optional action map that turns controls into
// queued actions, and the last error (NiInputErrors.h). NiDI8InputSystem is the one concrete
// system; the application makes it once (CreateNiInputSystem) and updates it every frame.
//
// It is also the input mapping's view of the devices (BrInputDevices): the after-update hook
// runs at the end of every device update, mapped or not, when one is set.

#include "core/input/BrInputDevices.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"
#include "platform/window/WindowTypes.h"
#include "shell/input/NiActionData.h"
#include "shell/input/NiActionDataPool.h"
#include "shell/input/NiActionMap.h"
#include "shell/input/NiInputDeviceDescription.h"
#include "shell/input/NiInputErrors.h"
#include "shell/input/NiInputGamePad.h"
#include "shell/input/NiInputKeyboard.h"
#include "shell/input/NiInputMouse.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class NiRenderer;

class NiInputSystem : public NiRefObject, public BrInputDevices {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t MAX_GAMEPADS = kGamePadSlotCount;

    enum Mode : std::uint32_t { UNMAPPED = 0, MAPPED = 1 };

    // What a system is made with. Only NiDI8InputSystem::DI8CreateParams make a system.
    class CreateParams {
    public:
        static const NiTypeObject ms_kTypeObject;

        CreateParams();
        virtual ~CreateParams();
        CreateParams(const CreateParams&) = delete;
        CreateParams& operator=(const CreateParams&) = delete;
        virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }

        NiPointer<NiActionMap> m_spActionMap;
        std::uint32_t m_uiKeyboardFlags = 0;
        std::uint32_t m_uiMouseFlags = 8;
        std::uint32_t m_uiGamePadSetting = 8;  // kept, not used
        std::int32_t m_iAxisLow = -100;
        std::int32_t m_iAxisHigh = 100;
        NiPointer<NiRenderer> m_spRenderer;
        std::uintptr_t m_uiInstance = 0;
        platform::WindowHandle m_hWindow;
    };

    NiInputSystem();
    ~NiInputSystem() override;
    NiInputSystem(const NiInputSystem&) = delete;
    NiInputSystem& operator=(const NiInputSystem&) = delete;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    // Kind 1 keyboard, 2 mouse, 3 gamepad (port and flags); other kinds NIIERR_BAD_DEVICE and null.
    virtual NiInputDevice* OpenDevice(std::uint32_t uiKind, std::uint32_t uiPort, std::uint32_t uiFlags);
    virtual std::uint32_t CloseDevice(NiInputDevice* pkDevice);
    virtual NiInputDevice* OpenDeviceByDescription(NiInputDeviceDescription* pkDescription);
    // The base class opens nothing: NIIERR_NOT_OFFERED and null.
    virtual NiInputGamePad* OpenGamePad(std::uint32_t uiPort, std::uint32_t uiFlags);
    virtual NiInputMouse* OpenMouse();
    virtual NiInputKeyboard* OpenKeyboard();
    virtual std::uint32_t UpdateDevices();
    virtual std::uint32_t UpdateMappedDevices();
    virtual NiActionMap* GetActionMap() const { return m_spActionMap; }
    // 0, or the code of the first kind of device that refused a mapping of a new map.
    virtual std::uint32_t SetActionMap(NiActionMap* pkActionMap);
    virtual std::uint32_t GetActionCount() const { return static_cast<std::uint32_t>(m_kActions.size()); }
    // The oldest queued action, valid until the next PopAction; null when none is queued.
    virtual const NiActionData* PopAction();
    virtual const NiActionData* FirstAction();
    virtual const NiActionData* NextAction();
    virtual void ClearActions();
    // Re-acquires every device; a lost one leaves NIIERR_DEVICE_LOST as the system's last error.
    void HandleLostDevices() override;
    virtual std::uint32_t CheckDeviceChanges() { return 0; }
    virtual std::uint32_t CheckDeviceConfiguration() { return 0; }
    virtual std::uint32_t CheckEnumerationPending() { return 0; }
    // No configuration dialog exists on this platform.
    virtual std::uint32_t RunDeviceConfigDialog() { return NIIERR_NOT_OFFERED; }
    virtual std::uint32_t Setup(CreateParams* pkParams);
    virtual std::uint32_t Teardown();
    // Appends the description; the new count.
    virtual std::uint32_t AddDeviceDescription(NiInputDeviceDescription* pkDescription);
    virtual std::uint32_t RemoveDeviceDescription(std::uint32_t uiIndex, std::uint32_t uiPort);
    virtual std::uint32_t GetDeviceDescriptionCount() const {
        return static_cast<std::uint32_t>(m_kDescriptions.size());
    }
    virtual NiInputDeviceDescription* FirstDeviceDescription();
    virtual NiInputDeviceDescription* NextDeviceDescription();
    virtual NiInputDeviceDescription* FindDeviceDescription(std::uint32_t uiKind, std::uint32_t uiIndex) const;

    // Queues an action (sequence from the system's counter, or the caller's). Null while the
    // system runs without an action map.
    NiActionData* AddAction(std::uint32_t uiAppValue, std::uint32_t uiDeviceId, std::int32_t iValue,
                            std::uint32_t uiContext);
    NiActionData* AddAction(std::uint32_t uiAppValue, std::uint32_t uiDeviceId, std::int32_t iValue,
                            std::uint32_t uiContext, std::uint32_t uiSequence);

    std::uint32_t GetLastError() const { return m_uiLastError; }
    void SetLastError(std::uint32_t uiError) { m_uiLastError = uiError; }
    Mode GetMode() const { return m_eMode; }
    const NiActionDataPool* GetActionPool() const { return m_spActionPool.get(); }
    std::int32_t GetAxisLow() const { return m_iAxisLow; }
    std::int32_t GetAxisHigh() const { return m_iAxisHigh; }

    // BrInputDevices, and the devices themselves.
    NiInputKeyboard* GetKeyboard() const override { return m_spKeyboard; }
    NiInputMouse* GetMouse() const override { return m_spMouse; }
    NiInputGamePad* GetGamePad(std::uint32_t uiSlot) const override {
        return uiSlot < MAX_GAMEPADS ? m_aspGamePads[uiSlot].Get() : nullptr;
    }
    void SetAfterUpdateHook(AfterUpdateHook pfnHook) override { m_pfnAfterUpdate = pfnHook; }
    AfterUpdateHook GetAfterUpdateHook() const override { return m_pfnAfterUpdate; }

protected:
    // Applying the action map: to the keyboard or the mouse (the last error), to one gamepad.
    std::uint32_t ApplyActionMapTo(NiInputDevice* pkDevice, std::uint32_t uiKind);
    void ApplyActionMapToGamePad(NiInputGamePad* pkGamePad);
    // The keyboard's modifier bits, where they changed, into the mouse's state word.
    void HandOverModifiers();
    // The description at a place of the list, null past its end. Searches inside the system use
    // it so that a caller's First/NextDeviceDescription walk is never moved.
    NiInputDeviceDescription* DeviceDescriptionAt(std::uint32_t uiAt) const {
        return uiAt < m_kDescriptions.size() ? m_kDescriptions[uiAt].Get() : nullptr;
    }
    // The first free gamepad slot, or MAX_GAMEPADS.
    std::uint32_t FirstFreeGamePadSlot() const;
    void SetGamePad(std::uint32_t uiSlot, NiInputGamePad* pkGamePad) { m_aspGamePads[uiSlot] = pkGamePad; }
    void SetKeyboard(NiInputKeyboard* pkKeyboard) { m_spKeyboard = pkKeyboard; }
    void SetMouse(NiInputMouse* pkMouse) { m_spMouse = pkMouse; }

    std::uint32_t m_uiLastError = 0;
    NiPointer<NiRenderer> m_spRenderer;
    Mode m_eMode = UNMAPPED;
    std::uint32_t m_uiKeyboardFlags = 0;
    std::uint32_t m_uiMouseFlags = 0;
    std::uint32_t m_uiGamePadSetting = 0;
    std::int32_t m_iAxisLow = -100;
    std::int32_t m_iAxisHigh = 100;
    bool m_bEnumerated = false;

private:
    // Runs every device's update (mapped or not), the hook, and sets the last error.
    std::uint32_t RunUpdate(bool bMapped);
    // Takes every device's mappings and the queued actions away; the system runs unmapped.
    void DropActionMap();
    // The current map onto every open device; 0 or the first kind that refused it.
    std::uint32_t ApplyActionMapToEveryDevice();

    AfterUpdateHook m_pfnAfterUpdate = nullptr;
    std::vector<NiPointer<NiInputDeviceDescription>> m_kDescriptions;
    std::uint32_t m_uiDescriptionCursor = 0;
    NiPointer<NiInputKeyboard> m_spKeyboard;
    NiPointer<NiInputMouse> m_spMouse;
    NiPointer<NiInputGamePad> m_aspGamePads[MAX_GAMEPADS];
    NiPointer<NiActionMap> m_spActionMap;
    std::deque<NiActionData*> m_kActions;
    std::uint32_t m_uiActionCursor = 0;
    std::unique_ptr<NiActionDataPool> m_spActionPool;
    NiActionData m_kPopped;
    std::uint32_t m_uiSequence = 0;
    // The keyboard modifier bits last handed to the mouse.
    std::uint32_t m_uiLastModifiers = 0;
};
