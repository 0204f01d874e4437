#pragma once
// The modifier that runs a chain of colliders once per step. For each live particle the
// chain is searched over the window from the system's previous step to this one; the
// collider with the earliest collision resolves it, and the particle's last update time
// becomes the collision time, so that the position modifier moves it from the collision
// point for the rest of the step. Particles that hit nothing get the previous step's time.
//
// A particle that a collision removes is replaced in its slot by another, which is not
// tested until the next step.
//
// File form after the modifier's fields: link to the first collider.

#include "engine/core/object/NiPointer.h"
#include "engine/particles/colliders/NiPSysCollider.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <utility>
#include <vector>

class NiPSysColliderManager : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysColliderManager() = default;
    NiPSysColliderManager(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    NiPSysCollider* GetColliders() const { return m_spColliders; }
    // Replaces the whole chain; its colliders' manager is not changed.
    void SetColliders(NiPSysCollider* pkFirst) { m_spColliders = pkFirst; }
    // Appends the collider at the end of the chain and makes this its manager; false when
    // it is already in the chain.
    bool AddCollider(NiPSysCollider* pkCollider);

    // A copy of the whole chain.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysColliderManager* pkClone, NiCloneContext& kContext);
    // Whether the chain can be searched a block of particles at a time: every collider
    // takes part and none spawns or removes particles (which would change the particles
    // still to be searched).
    bool SearchesBlocks() const;
    // The step's search and resolution, a block of particles at a time.
    void AdvanceInBlocks(float fTime, float fStart, NiPSysData* pkData);
    // The same, one particle at a time, for a chain that cannot be searched in blocks.
    void AdvanceOneByOne(float fTime, float fStart, NiPSysData* pkData);

    NiPointer<NiPSysCollider> m_spColliders;
    // Each collider's last recorded collision, kept over a block's resolutions.
    std::vector<std::pair<NiVec3, float>> m_kLastCollisions;
};
