#pragma once
// Slows particles: each step removes magnitude x dt of the velocity (all of it once that
// reaches 1). With an attenuation the share falls as 1 / (attenuation x distance + 1);
// with use direction it is scaled by how far the particle moves along the direction
// turned with the field object, so motion against it is sped up. A zero direction counts
// as no direction.
//
// File form after the field's fields: use direction u8, direction (three f32).

#include "engine/core/math/NiVec3.h"
#include "engine/particles/fields/NiPSysFieldModifier.h"

class NiPSysDragFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysDragFieldModifier() = default;
    NiPSysDragFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    bool GetUseDirection() const { return m_bUseDirection; }
    void SetUseDirection(bool bValue) { m_bUseDirection = bValue; }
    const NiVec3& GetDirection() const { return m_kDirection; }
    void SetDirection(const NiVec3& kDirection) { m_kDirection = kDirection; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysDragFieldModifier* pkClone, NiCloneContext& kContext);

    bool m_bUseDirection = false;
    NiVec3 m_kDirection;

private:
    // Without direction or attenuation: each particle within reach keeps 1 - magnitude x dt
    // of its velocity.
    void AdvanceUniform(float fTime, const Particles& kParticles, const NiVec3& kCentre) const;
    // Scales each share of the block by the cosine between the particle's velocity and the
    // unit direction; a particle 1e-6 slow or slower gets none.
    static void ScaleByHeading(const Particles& kParticles, const Block& kBlock, const NiVec3& kDirection,
                               float* pfShares);
};
