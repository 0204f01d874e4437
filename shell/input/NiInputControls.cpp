#include "shell/input/NiInputControls.h"

#include <algorithm>

namespace {

// The centre of an axis, as a share of its whole range.
constexpr float kMiddle = 0.5f;

}  // namespace

void NiInputAxis::Update(std::int32_t iRaw, bool bInverted, float fDeadZone) {
    KeepPrevious();
    m_iRaw = iRaw;

    std::int64_t iReading = iRaw;
    if (bInverted) iReading = static_cast<std::int64_t>(m_iRawHigh) + m_iRawLow - iRaw;
    const std::int64_t iRawSpan = static_cast<std::int64_t>(m_iRawHigh) - m_iRawLow;
    float fT = iRawSpan != 0 ? static_cast<float>(iReading - m_iRawLow) / static_cast<float>(iRawSpan) : kMiddle;
    // A reading outside the raw range counts as its end rather than running past the value range.
    if (fT < 0.0f) fT = 0.0f;
    if (fT > 1.0f) fT = 1.0f;

    const float fUpper = kMiddle + fDeadZone / 2.0f;
    const float fLower = kMiddle - fDeadZone / 2.0f;
    float fShare = kMiddle;
    if (fT > fUpper) {
        fShare = (fT - fUpper) * kMiddle / (1.0f - fUpper) + kMiddle;
    } else if (fT < fLower) {
        fShare = fT / fLower * kMiddle;
    }
    const float fSpan = static_cast<float>(static_cast<std::int64_t>(m_iHigh) - m_iLow);
    // A span float cannot hold exactly may round past the range, and one past 31 bits does not
    // fit a value: the value is taken wide and kept to the range.
    const std::int64_t iValue = m_iLow + static_cast<std::int64_t>(fSpan * fShare);
    const auto [iLowest, iHighest] = std::minmax(m_iLow, m_iHigh);
    m_iValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(iValue, iLowest, iHighest));
}

bool NiInputButton::WasPressed(std::uint32_t* puiSnapshot) const {
    if (puiSnapshot != nullptr) *puiSnapshot = m_uiSnapshot;
    return IsDown() && !WasDown();
}

bool NiInputButton::WasReleased(std::uint32_t* puiSnapshot) const {
    if (puiSnapshot != nullptr) *puiSnapshot = m_uiSnapshot;
    return !IsDown() && WasDown();
}
