#pragma once
// A sphere round the collider object's position (the system's origin without an object),
// its radius scaled with the object. Particles bounce off it from outside and from inside
// (leaving it). A sphere of radius 0 collides with nothing, and so does a particle at
// rest inside it.
//
// File form after the collider's fields: link to the collider object; radius f32 from
// 10.0.1.19 on (older files keep 1.0).

#include "engine/core/math/NiXform.h"
#include "engine/particles/colliders/NiPSysCollider.h"

class NiAVObject;

class NiPSysSphericalCollider : public NiPSysCollider {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files from this one store the radius.
    static constexpr std::uint32_t RADIUS_VERSION = 0x0A000113;  // 10.0.1.19

    NiPSysSphericalCollider();

    NiPSysCollider* FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                  std::uint16_t usIndex) override;
    void ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex) override;
    void RefreshWorldShape() override;
    bool SearchesBlocks() const override { return true; }
    void FindCollisions(Search& rkSearch, NiPSysData* pkData) override;

    NiAVObject* GetColliderObj() const { return m_pkColliderObj; }
    void SetColliderObj(NiAVObject* pkObject);
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fValue);
    // The shape as last refreshed, in the system's space.
    const NiVec3& GetWorldCentre() const { return m_kWorldCentre; }
    float GetWorldRadius() const { return m_fWorldRadius; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysSphericalCollider* pkClone, NiCloneContext& kContext);
    // The next refresh recomputes the shape.
    void ForgetShape();
    // This sphere's own search for one particle, the sphere having a radius: a collision
    // lowers rfEndTime, is recorded in the collider, and gives true.
    bool FindOwnCollision(float fStartTime, float& rfEndTime, const NiVec3& kPosition, const NiVec3& kVelocity);

    NiAVObject* m_pkColliderObj = nullptr;
    float m_fRadius = 1.0f;
    float m_fWorldRadius = 1.0f;
    float m_fWorldRadiusSqr = 1.0f;
    NiVec3 m_kWorldCentre;
    NiXform m_kLastObjectWorld;
    NiXform m_kLastSystemWorld;
};
