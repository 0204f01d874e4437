#pragma once
// Watches for gamepads coming and going: the four controller ports and the input system's
// eight gamepad slots. Each poll compares what answers now with the lists of the last
// enumeration; on any difference it enumerates again and tells its listeners.

#include <cstdint>

#include "core/containers/BrList.h"
#include "core/containers/BrListWalks.h"
#include "core/input/BrPadChangeListener.h"
#include "platform/input/PlatformGamepads.h"

class BrInputDevices;

class BrGamepadWatcher {
public:
    // Opens the controller ports for the process's controller pads, installs their update as the
    // input system's after-update hook and enumerates once. One watcher at a time.
    explicit BrGamepadWatcher(BrInputDevices* pkDevices);
    ~BrGamepadWatcher();
    BrGamepadWatcher(const BrGamepadWatcher&) = delete;
    BrGamepadWatcher& operator=(const BrGamepadWatcher&) = delete;

    void AddListener(BrPadChangeListener* pkListener) { m_kListeners.PushBack(pkListener); }
    // Safe while the watcher tells its listeners, also from inside a listener's own call.
    void RemoveListener(BrPadChangeListener* pkListener) { m_kNotifications.Remove(m_kListeners, pkListener); }

    // Once per frame.
    void Poll();
    void Enumerate();

    // The lists of the last enumeration, as bit masks (bit n: port or slot n), ascending order
    // being bit order; -1 from the first-of getters when the list is empty.
    std::uint32_t GetControllerPorts() const { return m_uiControllerPorts; }
    std::uint32_t GetGamePadSlots() const { return m_uiGamePadSlots; }
    std::int32_t GetFirstControllerPort() const { return FirstOf(m_uiControllerPorts); }
    std::int32_t GetFirstGamePadSlot() const { return FirstOf(m_uiGamePadSlots); }

private:
    std::uint32_t AnsweringPorts() const;
    std::uint32_t OccupiedSlots() const;
    static std::int32_t FirstOf(std::uint32_t uiMask);

    BrInputDevices* m_pkDevices;
    BrList<BrPadChangeListener> m_kListeners;
    BrListWalks<BrPadChangeListener> m_kNotifications;
    std::uint32_t m_uiControllerPorts = 0;
    std::uint32_t m_uiGamePadSlots = 0;
    platform::GamepadPorts m_kPorts;
};
