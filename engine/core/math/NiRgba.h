#pragma once
// Colour with alpha.

class NiByteStream;

class NiRgba {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr NiRgba() = default;
    constexpr NiRgba(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    bool operator==(const NiRgba&) const = default;

    // r, g, b, a.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
