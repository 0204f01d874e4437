#pragma once
// What the input system found of one device: its kind, its place in the system's list, its
// names, the backend id it is opened by, and its controls.

#include "engine/core/object/NiRefObject.h"
#include "platform/input/InputTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class NiInputDeviceDescription : public NiRefObject {
public:
    enum Kind : std::uint32_t { KEYBOARD = 1, MOUSE = 2, GAMEPAD = 3 };
    enum ControlKind : std::uint32_t { BUTTON = 0, AXIS = 1, POV = 2 };

    struct ControlDescription {
        std::uint32_t m_uiIndex = 0;
        std::string m_kName;
        ControlKind m_eKind = BUTTON;
        std::uint32_t m_uiFlags = 0;
    };

    NiInputDeviceDescription(Kind eKind, std::uint32_t uiIndex, std::uint32_t uiPort, const platform::InputDeviceInfo& kInfo);

    Kind GetKind() const { return m_eKind; }
    std::uint32_t GetIndex() const { return m_uiIndex; }
    // The second value a description carries; the identifier of its device holds it in its high 16 bits.
    std::uint32_t GetPort() const { return m_uiPort; }
    std::uint32_t GetDeviceId() const { return (m_uiPort << 16) | (m_uiIndex & 0xFFFF); }
    const std::string& GetProductName() const { return m_kProductName; }
    const std::string& GetInstanceName() const { return m_kInstanceName; }
    platform::InputInstanceId GetInstanceId() const { return m_uiInstanceId; }

    bool IsInUse() const { return m_bInUse; }
    void SetInUse(bool bInUse) { m_bInUse = bInUse; }

    // Adds a control unless one of the same name, kind and flags is listed.
    void AddControl(const std::string& kName, ControlKind eKind, std::uint32_t uiFlags);
    // Keys are counted as buttons without being listed.
    void CountKey() { ++m_uiButtonCount; }

    const std::vector<ControlDescription>& GetControls() const { return m_kControls; }
    std::uint32_t GetButtonCount() const { return m_uiButtonCount; }
    std::uint32_t GetAxisCount() const { return m_uiAxisCount; }
    std::uint32_t GetPovCount() const { return m_uiPovCount; }

    // Names longer than this are cut (at a character boundary) when copied from the backend.
    static constexpr std::size_t MAX_NAME_LENGTH = 259;

private:
    Kind m_eKind;
    std::uint32_t m_uiIndex;
    std::uint32_t m_uiPort;
    std::string m_kProductName;
    std::string m_kInstanceName;
    platform::InputInstanceId m_uiInstanceId;
    bool m_bInUse = false;
    std::vector<ControlDescription> m_kControls;
    std::uint32_t m_uiButtonCount = 0;
    std::uint32_t m_uiAxisCount = 0;
    std::uint32_t m_uiPovCount = 0;
};
