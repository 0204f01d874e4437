#pragma once
// Small numeric helpers shared by unrelated parts.

// High first, then low: with low > high the result is low.
inline void ClampFloat(float& rfValue, float fLow, float fHigh) {
    if (rfValue > fHigh) {
        rfValue = fHigh;
    }
    if (fLow > rfValue) {
        rfValue = fLow;
    }
}
