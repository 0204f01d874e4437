#pragma once
// Kind 2: a capsule given by centre, unit axis, extent (from the centre to either tip,
// caps included) and radius. Record: centre x y z, axis x y z, extent, radius.
//
// The capsule shape (segment and radius) that the tests use is derived: with
// h = extent - radius, the segment starts at centre - h axis and runs 2h axis. It is
// recomputed whenever the other values change; equality compares only the shape.

#include "engine/collision/shapes/NiCapsuleShape.h"
#include "engine/collision/volumes/NiCollisionVolume.h"

class NiCapsuleVolume : public NiCollisionVolume {
public:
    // Centre (0, 0, 0), axis (1, 0, 0), extent 1, radius 1: a unit sphere.
    NiCapsuleVolume();
    NiCapsuleVolume(const NiVec3& kCenter, const NiVec3& kAxis, float fExtent, float fRadius);

    const NiVec3& GetCenter() const { return m_kCenter; }
    const NiVec3& GetAxis() const { return m_kAxis; }
    float GetExtent() const { return m_fExtent; }
    float GetRadius() const { return m_kCapsule.m_fRadius; }
    const NiCapsuleShape& GetCapsule() const { return m_kCapsule; }
    const NiLineSegment& GetSegment() const { return m_kCapsule.m_kSegment; }
    void Set(const NiVec3& kCenter, const NiVec3& kAxis, float fExtent, float fRadius);

    bool ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) const override;
    int GetKind() const override { return CAPSULE_BV; }
    // Centre s (R c) + T, axis R a, extent s e, radius s r.
    void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) override;
    NiCollisionVolume* CreateDefault() const override;
    NiCollisionVolume* Clone() const override;
    void CopyFrom(const NiCollisionVolume& kOther) override;
    // Segment and radius; centre, axis and extent are not compared.
    bool Equals(const NiCollisionVolume& kOther) const override;
    // "<label> = CAPSULE_BV".
    void Describe(const char* pcLabel, NiDescription& kLines) const override;

private:
    void ComputeSegment();

    NiVec3 m_kCenter;
    NiVec3 m_kAxis;
    float m_fExtent = 0.0f;
    NiCapsuleShape m_kCapsule;
};
