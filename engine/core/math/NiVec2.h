/*
 * Holds a pair of floats, zero by default, compared exactly and streamed x first.
 */
#pragma once
// Two-component vector: texture coordinates.

class NiByteStream;

class NiVec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr NiVec2() = default;
    constexpr NiVec2(float fX, float fY) : x(fX), y(fY) {}

    bool operator==(const NiVec2&) const = default;

    // x, y.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};
