#pragma once
// A particle system whose particles are drawn as meshes: its data is a NiMeshPSysData, the
// mesh node hangs at the system's world transform, and culling, drawing, properties and
// effects go through that node instead of the system's quads. The system's bound is the
// node's, which the bound update modifier measures.
//
// A full update runs the property controllers and every other controller first, then the
// world transform, and the update controller last, so that the meshes placed by the step
// see this frame's transform.
//
// File form: the particle system's.

#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiParticleSystem.h"

class NiMeshParticleSystem : public NiParticleSystem {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiMeshParticleSystem() = default;
    explicit NiMeshParticleSystem(NiMeshPSysData* pkData, bool bWorldSpace = true)
        : NiParticleSystem(pkData, bWorldSpace) {}

    NiMeshPSysData* GetMeshPSysData() const;
    // The time and controller flag of the last update.
    float GetLastUpdate() const { return m_fLastUpdate; }
    bool GetUpdateControllers() const { return m_bUpdateControllers; }

    // --- NiAVObject ----------------------------------------------------------------------

    // The system's flags, then the mesh node's; never rigid.
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) override;
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    // The mesh node receives the system's states.
    void PropagateProperties(NiActiveProperties* pkState) override;
    void PropagateEffects(NiEffectState* pkState) override;
    // The mesh node's local transform becomes the system's world transform.
    void ComputeWorldTransform() override;
    // The mesh node's world bound.
    void ComputeWorldBound() override;
    // The meshes are visible, not the system.
    void AcceptVisible(NiCuller& kCuller) override;
    // The system's, the mesh node's, then what the modifiers keep (template and emitter meshes).
    void ReleaseRendererData(NiRenderer* pkRenderer) override;

    // --- NiObject ------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    // A mesh particle system whose data is not mesh particle data fails the load.
    void ResolveLinks(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    NiParticleMeshSet* GetMeshSet() const;

    float m_fLastUpdate = 0.0f;
    bool m_bUpdateControllers = true;
};
