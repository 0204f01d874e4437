#pragma once
// A signed 16-bit fixed-point value with seven fraction bits (-256.0 to 255.9921875).

#include <cstdint>

class BrFixed16 {
public:
    void Clear() { m_sValue = 0; }
    // Truncated toward zero and saturated to the 16-bit range. NaN stores 0.
    void SetFloat(float fValue) {
        const float fScaled = fValue * 128.0f;
        if (!(fScaled == fScaled)) {
            m_sValue = 0;
        } else if (fScaled >= 32767.0f) {
            m_sValue = 32767;
        } else if (fScaled <= -32768.0f) {
            m_sValue = -32768;
        } else {
            m_sValue = static_cast<std::int16_t>(static_cast<std::int32_t>(fScaled));
        }
    }
    float GetFloat() const { return static_cast<float>(m_sValue) * 0.0078125f; }
    std::int16_t GetRaw() const { return m_sValue; }

private:
    std::int16_t m_sValue = 0;
};
