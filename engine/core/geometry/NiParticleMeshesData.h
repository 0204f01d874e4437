#pragma once
// Particle data whose particles are whole meshes: child i of the mesh node is the mesh of
// particle i, placed at the particle's position, turned by its rotation and scaled by its
// size times its radius.

#include "engine/core/geometry/NiParticleMeshSet.h"
#include "engine/core/geometry/NiParticlesData.h"

class NiNode;

class NiParticleMeshesData : public NiParticlesData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // An empty mesh node; rotations are stored the rotating way.
    NiParticleMeshesData();
    ~NiParticleMeshesData() override;

    // The meshes of the particles from n up to the active count leave the node first.
    void SetActiveVertexCount(std::uint16_t usActive) override;
    // The last active particle's mesh takes the removed one's place.
    void RemoveParticle(std::uint16_t usIndex) override;

    NiNode* GetContainerNode() const { return m_kMeshes.GetNode(); }
    void SetContainerNode(NiNode* pkNode) { m_kMeshes.SetNode(pkNode); }
    NiParticleMeshSet& GetMeshSet() { return m_kMeshes; }
    // Set by whoever changes the meshes: the leaf then refreshes their properties and
    // effects at its next transform update.
    bool GetRefreshNeeded() const { return m_ucRefreshNeeded != 0; }
    void SetRefreshNeeded(bool bNeeded) { m_ucRefreshNeeded = bNeeded ? 1 : 0; }

    // Each particle's mesh at its position, with its rotation and |size x radius| scale.
    void PlaceMeshes();

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    bool KeepsOldRotations() const override { return true; }

private:
    NiParticleMeshSet m_kMeshes;
    std::uint8_t m_ucRefreshNeeded = 0;
};
