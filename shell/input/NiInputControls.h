#pragma once
// The state records devices keep per control: this update's reading and the one before.

#include <cstdint>

// One axis: the raw reading, the value it stands for, and both ranges.
struct NiInputAxis {
    std::int32_t m_iRaw = 0;
    std::int32_t m_iValue = 0;
    std::int32_t m_iLastRaw = 0;
    std::int32_t m_iLastValue = 0;
    std::int32_t m_iRawLow = 0;
    std::int32_t m_iRawHigh = 255;
    std::int32_t m_iLow = -1;
    std::int32_t m_iHigh = 1;

    void KeepPrevious() {
        m_iLastRaw = m_iRaw;
        m_iLastValue = m_iValue;
    }
    // A new raw reading: readings within fDeadZone (a share of the whole range, centred) of the
    // middle give the middle value; the rest of each half is stretched to reach its end.
    void Update(std::int32_t iRaw, bool bInverted, float fDeadZone);
};

// One button: its value (0 to 255) and whether it is down, with the device's button-down bits
// as they were when it last changed.
struct NiInputButton {
    std::uint8_t m_ucValue = 0;
    std::uint8_t m_ucDown = 0;
    std::uint8_t m_ucLastValue = 0;
    std::uint8_t m_ucLastDown = 0;
    std::uint32_t m_uiSnapshot = 0;
    std::uint32_t m_uiLastSnapshot = 0;

    void KeepPrevious() {
        m_ucLastValue = m_ucValue;
        m_ucLastDown = m_ucDown;
        m_uiLastSnapshot = m_uiSnapshot;
    }
    bool IsDown() const { return m_ucDown != 0; }
    bool WasDown() const { return m_ucLastDown != 0; }
    // Went down (or up) in the last update; *puiSnapshot gets the snapshot when given.
    bool WasPressed(std::uint32_t* puiSnapshot = nullptr) const;
    bool WasReleased(std::uint32_t* puiSnapshot = nullptr) const;
};
