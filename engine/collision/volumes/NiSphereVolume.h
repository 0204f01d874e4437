#pragma once
// Kind 0: a sphere. Record: centre x y z, radius.

#include "engine/collision/volumes/NiCollisionVolume.h"
#include "engine/core/math/NiSphereBound.h"

class NiSphereVolume : public NiCollisionVolume {
public:
    // Centre (0, 0, 0), radius 1.
    NiSphereVolume() = default;
    NiSphereVolume(const NiVec3& kCenter, float fRadius) : m_kSphere(kCenter, fRadius) {}

    const NiSphereBound& GetSphere() const { return m_kSphere; }
    const NiVec3& GetCenter() const { return m_kSphere.m_kCenter; }
    float GetRadius() const { return m_kSphere.m_fRadius; }
    void SetSphere(const NiVec3& kCenter, float fRadius) { m_kSphere.Set(kCenter, fRadius); }

    bool ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) const override;
    int GetKind() const override { return SPHERE_BV; }
    // Centre s (R c) + T, radius s r.
    void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) override;
    NiCollisionVolume* CreateDefault() const override;
    NiCollisionVolume* Clone() const override;
    void CopyFrom(const NiCollisionVolume& kOther) override;
    bool Equals(const NiCollisionVolume& kOther) const override;
    // "<label> = SPHERE_BV", "     center = (x,y,z)", "     radius = r".
    void Describe(const char* pcLabel, NiDescription& kLines) const override;

private:
    NiSphereBound m_kSphere{NiVec3::ZERO, 1.0f};
};
