#pragma once
// Three-component vector: points, directions, scales.

#include <cstdint>

class NiByteStream;

class NiVec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const NiVec3 ZERO;

    constexpr NiVec3() = default;
    constexpr NiVec3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    float Dot(const NiVec3& kOther) const { return x * kOther.x + y * kOther.y + z * kOther.z; }
    // this x other.
    NiVec3 Cross(const NiVec3& kOther) const {
        return NiVec3(y * kOther.z - z * kOther.y, z * kOther.x - x * kOther.z,
                      x * kOther.y - y * kOther.x);
    }
    // this - other.
    NiVec3 Vec3Subtract(const NiVec3& kOther) const {
        return NiVec3(x - kOther.x, y - kOther.y, z - kOther.z);
    }
    NiVec3 Scale(float fScale) const { return NiVec3(x * fScale, y * fScale, z * fScale); }
    void ScaleInPlace(float fScale) {
        x *= fScale;
        y *= fScale;
        z *= fScale;
    }
    // Multiplies by 1/a.
    NiVec3 DivideBy(float fDivisor) const { return Scale(1.0f / fDivisor); }
    void MakeZero() { *this = ZERO; }
    // Exact comparisons.
    bool Equals(const NiVec3& kOther) const {
        return x == kOther.x && y == kOther.y && z == kOther.z;
    }
    bool Differs(const NiVec3& kOther) const { return !Equals(kOther); }

    float SqrLength() const { return x * x + y * y + z * z; }
    float Length() const;

    // unit(this x other), or zero when the cross product is 1e-6 long or shorter.
    NiVec3 UnitCross(const NiVec3& kOther) const;
    // Approximate unitising through the square-root table; a zero vector stays as it is.
    void UnitizeFast();

    NiVec3 operator+(const NiVec3& kOther) const {
        return NiVec3(x + kOther.x, y + kOther.y, z + kOther.z);
    }
    NiVec3 operator-(const NiVec3& kOther) const { return Vec3Subtract(kOther); }
    NiVec3 operator-() const { return NiVec3(-x, -y, -z); }
    NiVec3 operator*(float fScale) const { return Scale(fScale); }
    NiVec3& operator+=(const NiVec3& kOther) {
        x += kOther.x;
        y += kOther.y;
        z += kOther.z;
        return *this;
    }
    bool operator==(const NiVec3& kOther) const { return Equals(kOther); }

    // Text "%s = (%5.3f,%5.3f,%5.3f)"; the caller frees it with delete[].
    char* Describe(const char* pcLabel) const;

    // x, y, z.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream) const;
};

inline constexpr NiVec3 NiVec3::ZERO(0.0f, 0.0f, 0.0f);

// The longest vector Vector3Normalise makes zero.
inline constexpr float NI_NORMALISE_EPSILON = 1e-6f;

// Divides the vector by its length and returns the old length; a vector 1e-6 long or
// shorter becomes zero and 0 is returned.
float Vector3Normalise(NiVec3& kVector);

// Text "%s = (%g,%g,%g)"; the caller frees it with delete[].
char* NiDescribeVec3(const char* pcLabel, const NiVec3& kVector);
