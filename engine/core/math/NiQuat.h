#pragma once
// Quaternion, w first.

class NiByteStream;
class NiMat33;
class NiVec3;

class NiQuat {
public:
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // All four components the most negative float: animation's mark of a missing rotation.
    static const NiQuat UNSET;
    // No rotation.
    static const NiQuat IDENTITY;

    constexpr NiQuat() = default;
    constexpr NiQuat(float fW, float fX, float fY, float fZ) : w(fW), x(fX), y(fY), z(fZ) {}

    NiQuat Add(const NiQuat& q) const { return NiQuat(w + q.w, x + q.x, y + q.y, z + q.z); }
    NiQuat Subtract(const NiQuat& q) const { return NiQuat(w - q.w, x - q.x, y - q.y, z - q.z); }
    NiQuat Negated() const { return NiQuat(-w, -x, -y, -z); }
    NiQuat Conjugate() const { return NiQuat(w, -x, -y, -z); }
    // Hamilton product this * q.
    NiQuat Multiply(const NiQuat& q) const {
        return NiQuat(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                      w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
    }
    NiQuat Times(float s) const { return NiQuat(w * s, x * s, y * s, z * s); }
    static NiQuat Scaled(float s, const NiQuat& q) { return q.Times(s); }
    // Four-component dot product.
    static float Dot(const NiQuat& p, const NiQuat& q) {
        return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    }
    bool operator==(const NiQuat&) const = default;

    // Divides by the exact length.
    void Normalize();
    // Approximate unit length from a polynomial of the squared length, refined once or
    // twice for short quaternions; interpolation results depend on its constants.
    void NormalizeFast();

    // For a unit quaternion (cos a, sin a * v): (0, a * v).
    NiQuat Log() const;
    // (w ignored) (0, a * v) -> (cos a, sin a * v).
    NiQuat Exp() const;
    // Angle 0 and a zero axis for a rotation too small to have an axis.
    void ToAngleAxis(float& fAngle, NiVec3& kAxis) const;
    void FromMat33(const NiMat33& kRotation);

    // The engine's fast interpolation: a polynomial weight instead of the trigonometric
    // slerp, with no flip toward the shorter arc.
    static NiQuat Slerp(float t, const NiQuat& p, const NiQuat& q);
    static NiQuat Squad(float t, const NiQuat& p, const NiQuat& a, const NiQuat& b,
                        const NiQuat& q);
    // The inner control point of the current key for Squad.
    static NiQuat SquadControlPoint(const NiQuat& kPrevious, const NiQuat& kCurrent,
                                    const NiQuat& kNext);

    // Components with 0 < |x| <= 1e-8 become 0.
    void Sanitize();

    // Texts "%s = (%5.3f,%5.3f,%5.3f,%5.3f)" and "%s: (w=%g,x=%g,y=%g,z=%g)"; the caller
    // frees them with delete[].
    char* Describe(const char* pcLabel) const;
    char* DescribeLong(const char* pcLabel) const;

    // w, x, y, z. Writing first sanitises in place.
    bool ReadFromStream(NiByteStream& kStream);
    bool WriteToStream(NiByteStream& kStream);
};

inline constexpr NiQuat NiQuat::UNSET(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
inline constexpr NiQuat NiQuat::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);
