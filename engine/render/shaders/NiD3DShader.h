#pragma once
// A shader made of an ordered list of passes. It runs the pipeline steps over its passes:
// the begin step applies the property state, the lights and the shader-wide render states
// as its flags say; each pass applies its textures, transforms, geometry buffers and
// programs; advancing restores what the pass saved. It also keeps the per-object constant
// records of a geometry ("__TVR_SCMData") up to date when attached.
//
// A shader is ready once bound to a renderer, and not ready again between releasing and
// restoring its device objects. A dying shader leaves the registry's cache (under its own
// implementation, and -1 when it is the default choice) and the renderer's shader list.

#include "engine/render/shaders/NiD3DPassArray.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"

#include <cstdint>

class NiD3DRenderStateGroup;
class NiD3DShaderConstantMap;
class NiExtraData;

class NiD3DShader : public NiD3DShaderInterface {
public:
    static const NiTypeObject ms_kTypeObject;
    // The per-object constant records a geometry carries.
    static constexpr const char* SCM_DATA_NAME = "__TVR_SCMData";
    // Upper half of a record word of a shader-wide map.
    static constexpr std::uint32_t SHADER_WIDE_RECORD = 0xFFu << 16;

    NiD3DShader();
    ~NiD3DShader() override;

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    // Rebuilds the geometry's constant records. True.
    bool AttachToGeometry(NiGeometry* pkGeometry) override;
    // None gives false and leaves the shader unbound and not ready.
    bool BindRenderer(NiDX9Renderer* pkRenderer) override;
    // -1 when not ready.
    std::uint32_t BeginPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                                const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                const NiXform& kWorld, const NiSphereBound& kBound) override;
    std::uint32_t PreparePass(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                              const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                              const NiXform& kWorld, const NiSphereBound& kBound) override;
    // Bone matrices in pass 0, blend state and partition matrices in every pass; without a
    // partition the world transform in pass 0 only.
    std::uint32_t ApplyTransforms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                  NiSkinPartition::Partition* pkPartition, NiDX9GeometryBufferData* pkBufferData,
                                  const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                  const NiXform& kWorld, const NiSphereBound& kBound) override;
    std::uint32_t ApplyPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                const NiEffectState* pkEffects, const NiXform& kWorld,
                                const NiSphereBound& kBound) override;
    // Packs in pass 0 (and later passes for a volatile partition), then binds the streams
    // and the index buffer.
    NiDX9GeometryBufferData* BindGeometryBuffers(NiGeometry* pkGeometry, NiSkinPartition::Partition* pkPartition,
                                                 NiDX9GeometryBufferData* pkBufferData,
                                                 const NiActiveProperties* pkProperties) override;
    std::uint32_t EndPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                              const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                              const NiXform& kWorld, const NiSphereBound& kBound) override;
    std::uint32_t StartPasses() override;
    std::uint32_t AdvancePass() override;
    NiD3DShaderVertexLayout* GetVertexLayout() const override { return m_spVertexLayout; }
    void SetVertexLayout(NiD3DShaderVertexLayout* pkLayout) override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    bool AllPassesHaveVertexProgram() const override;
    bool AnyPassHasVertexProgram() const override;
    bool AllPassesHavePixelProgram() const override;
    bool AnyPassHasPixelProgram() const override;
    // Every pass up to the count goes back, and the current pass with them.
    virtual void ClearPasses();

    // Builds "__TVR_SCMData" from the per-object entries of the maps whose keys name extra
    // data of the geometry; no per-object entry leaves the geometry without it.
    void BuildConstantMapData(NiGeometry* pkGeometry);

    // Appends a pass (the shader takes its own reference).
    void AppendPass(NiD3DShaderPass* pkPass);
    std::uint32_t GetPassCount() const { return m_uiPassCount; }
    NiD3DShaderPass* GetPass(std::uint32_t uiIndex) const { return uiIndex < m_uiPassCount ? m_kPasses.GetAt(uiIndex) : nullptr; }
    NiD3DShaderPass* GetCurrentPass() const { return m_spCurrentPass; }
    std::uint32_t GetCurrentPassIndex() const { return m_uiCurrentPass; }

    bool GetApplyPropertyStates() const { return m_bApplyPropertyStates; }
    void SetApplyPropertyStates(bool bApply) { m_bApplyPropertyStates = bApply; }
    bool GetUpdateLights() const { return m_bUpdateLights; }
    void SetUpdateLights(bool bUpdate) { m_bUpdateLights = bUpdate; }
    // The shader-wide render states, made on first use.
    void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave);
    NiD3DRenderStateGroup* GetRenderStateGroup() const { return m_pkRenderStates; }
    NiD3DShaderConstantMap* GetPixelConstantMap() const { return m_spPixelConstants; }
    void SetPixelConstantMap(NiD3DShaderConstantMap* pkMap);
    NiD3DShaderConstantMap* GetVertexConstantMap() const { return m_spVertexConstants; }
    void SetVertexConstantMap(NiD3DShaderConstantMap* pkMap);

protected:
    // The pass being drawn, or none.
    void MakeCurrent(NiD3DShaderPass* pkPass);

    bool m_bApplyPropertyStates = false;
    bool m_bUpdateLights = false;
    NiPointer<NiD3DShaderVertexLayout> m_spVertexLayout;
    NiD3DRenderStateGroup* m_pkRenderStates = nullptr;
    NiPointer<NiD3DShaderConstantMap> m_spPixelConstants;
    NiPointer<NiD3DShaderConstantMap> m_spVertexConstants;
    std::uint32_t m_uiCurrentPass = 0;
    std::uint32_t m_uiPassCount = 0;
    NiPointer<NiD3DShaderPass> m_spCurrentPass;
    NiD3DPassArray m_kPasses;
};
