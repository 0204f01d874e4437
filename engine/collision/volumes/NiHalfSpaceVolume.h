#pragma once
// Kind 5: the solid side of a plane, the points x with normal . x >= constant. Record:
// normal x y z, constant, point x y z.
//
// The point is carried along (stream, copy) for whoever set it; it takes no part in the
// tests or in equality and is never moved to world space.

#include "engine/collision/volumes/NiCollisionVolume.h"
#include "engine/core/math/NiPlaneEq.h"

class NiHalfSpaceVolume : public NiCollisionVolume {
public:
    // Point (0, 0, 0), normal (0, 1, 0), constant 0.
    NiHalfSpaceVolume() = default;
    // The plane through the point with that normal (normalised), carrying the point.
    NiHalfSpaceVolume(const NiVec3& kPoint, const NiVec3& kNormal);

    const NiPlaneEq& GetPlane() const { return m_kPlane; }
    const NiVec3& GetPoint() const { return m_kPoint; }
    void SetPoint(const NiVec3& kPoint) { m_kPoint = kPoint; }
    // Stores normal / |normal| and constant / |normal|. A normal 1e-6 long or shorter has
    // no direction: the stored normal is zero and the constant is kept as given, so the
    // plane never holds an infinity or a NaN.
    void SetPlane(const NiVec3& kNormal, float fConstant);

    bool ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) const override;
    int GetKind() const override { return HALFSPACE_BV; }
    // Normal R n, constant (R n) . T + s c; the point stays.
    void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) override;
    NiCollisionVolume* CreateDefault() const override;
    NiCollisionVolume* Clone() const override;
    // Takes the plane (normalised again) and keeps this volume's point.
    void CopyFrom(const NiCollisionVolume& kOther) override;
    // Normal and constant; the point is not compared.
    bool Equals(const NiCollisionVolume& kOther) const override;
    // "<label> = HALFSPACE_BV".
    void Describe(const char* pcLabel, NiDescription& kLines) const override;

private:
    NiPlaneEq m_kPlane{NiVec3(0.0f, 1.0f, 0.0f), 0.0f};
    NiVec3 m_kPoint;
};
