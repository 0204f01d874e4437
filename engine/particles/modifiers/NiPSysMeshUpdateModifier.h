#pragma once
// Gives the particles of a mesh particle system their meshes and places them every step.
// A new particle takes a spare mesh from its generation's pool, or a deep copy of the
// generation's template (generations past the last template use the last one); the mesh
// enters the data's mesh node at the particle's slot app-culled, with its animations
// started at 0, until its batch joins the live particles. Each step puts every mesh at its
// particle's position, rotation and |size x radius| scale and updates it at the particle's
// age, so that an animated mesh plays from its particle's birth.
//
// The modifier always runs at order 6500, after the motion modifiers and before the bound
// update: files may store another order, which reading replaces.
//
// File form after the modifier's fields: template count u32 and one link per template
// (-1 for none).

#include "engine/core/containers/NiTArray.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <cstdint>

class NiMeshPSysData;

class NiPSysMeshUpdateModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint32_t MESH_UPDATE_ORDER = 6500;

    NiPSysMeshUpdateModifier() = default;
    NiPSysMeshUpdateModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}
    ~NiPSysMeshUpdateModifier() override;

    void Advance(float fTime, NiPSysData* pkData) override;
    void PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex) override;
    void ReleaseRendererData(NiRenderer* pkRenderer) override;

    // Template slots, empty ones included.
    std::uint32_t GetMeshCount() const { return m_kMeshes.GetSize(); }
    NiAVObject* GetMeshAt(std::uint32_t uiGeneration) const { return m_kMeshes.GetAt(uiGeneration); }
    // The array grows to take the index.
    void SetMeshAt(std::uint32_t uiGeneration, NiAVObject* pkMesh);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    // Older files: as many pools as templates. Later ones: pools filled with template
    // copies when the data asks for it.
    void CompleteLoad(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysMeshUpdateModifier* pkClone, NiCloneContext& kContext);

private:
    NiMeshPSysData* GetMeshData(NiPSysData* pkData) const;
    // Each pool that has a template filled to its capacity with copies of it.
    void FillPools(NiMeshPSysData& kData) const;

    NiTCountedArray<NiAVObject> m_kMeshes;
};
