/*
 * Holds a four-float colour whose arithmetic treats alpha like the other channels and clamps
 * nothing, so sums may exceed 1.
 */
#pragma once
// Colour with alpha.

class NiByteStream;

class NiRgba {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Opaque black (0, 0, 0, 1).
    static const NiRgba BLACK;

    // Alpha starts at 0, so a default colour does not equal BLACK, whose alpha is 1.
    constexpr NiRgba() = default;
    constexpr NiRgba(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    bool operator==(const NiRgba&) const = default;

    // Channel by channel, alpha included.
    NiRgba operator+(const NiRgba& kOther) const {
        return NiRgba(r + kOther.r, g + kOther.g, b + kOther.b, a + kOther.a);
    }
    NiRgba operator*(float fScale) const { return NiRgba(r * fScale, g * fScale, b * fScale, a * fScale); }
    NiRgba& operator+=(const NiRgba& kOther) { return *this = *this + kOther; }
    NiRgba& operator*=(float fScale) { return *this = *this * fScale; }

    // r, g, b, a.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};

// Defined after the class because a constexpr object needs its complete type.
inline constexpr NiRgba NiRgba::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
