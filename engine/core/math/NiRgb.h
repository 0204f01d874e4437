#pragma once
// Colour of three floats; laid out and streamed like a NiVec3.

class NiByteStream;

class NiRgb {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr NiRgb() = default;
    constexpr NiRgb(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}

    bool operator==(const NiRgb&) const = default;

    // r, g, b.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
