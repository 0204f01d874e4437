#pragma once
// A particle leaf whose particles are whole meshes hung under the data's mesh node; the
// meshes are culled and drawn as ordinary geometry.

#include "engine/core/geometry/NiParticleMeshesData.h"
#include "engine/core/geometry/NiParticles.h"

class NiParticleMeshes : public NiParticles {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiParticleMeshes() = default;
    explicit NiParticleMeshes(NiParticleMeshesData* pkData) : NiParticles(pkData) {}

    NiParticleMeshesData* GetMeshData() const { return NiDynamicCast<NiParticleMeshesData>(GetModelData()); }

    // Each stores the time for the meshes' update, then runs the leaf's own.
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    // Places the meshes, carries the mesh node to the leaf's world transform and updates
    // it; refreshes the meshes' properties and effects when the data asks for it.
    void ComputeWorldTransform() override;
    // Transforms always count as moving, and the leaf is never rigid.
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) override;
    void PropagateProperties(NiActiveProperties* pkState) override;
    void PropagateEffects(NiEffectState* pkState) override;
    // The meshes are visible, not the leaf.
    void AcceptVisible(NiCuller& kCuller) override;
    void ReleaseRendererData(NiRenderer* pkRenderer) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    float m_fLastTime = 0.0f;
};
