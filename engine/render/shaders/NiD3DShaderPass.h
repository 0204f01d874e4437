#pragma once
// One pass of a shader: its texture stages, its vertex and pixel programs with their constant
// maps, the render states it changes and its software-vertex-processing choice. For each draw
// the pass sets up its programs, then applies its states and stages through the state cache.
//
// Passes are counted: the last reference gives a pooled pass back to its pool (emptied) and
// deletes any other. The stage count is one past the highest stage stored by appending;
// clearing the last stage lowers it, clearing one below leaves it.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/shaders/NiD3DObjectPool.h"
#include "engine/render/shaders/NiD3DOwnedText.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DShaderConstantMap.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

#include <cstdint>

class NiActiveProperties;
class NiD3DRenderStateGroup;
class NiDX9GeometryBufferData;
class NiDX9Renderer;
class NiEffectState;
class NiGeometry;
class NiSkinInstance;
class NiSphereBound;
class NiXform;
struct NiD3DModuleBinding;

class NiD3DShaderPass {
public:
    static constexpr std::uint32_t kBlockSize = 8;
    // Texture-transform flags that project the coordinates.
    static constexpr std::uint32_t kProjected = 256;

    static void CreatePool();
    // Frees the pool unless some of its passes are still taken.
    static void DestroyPool();
    static NiD3DObjectPool<NiD3DShaderPass>* GetPool();
    // A pooled pass holding one reference, which the caller owns (storing the pass in an
    // array or pointer adds the holder's own). The pool is made when missing.
    static NiD3DShaderPass* CreatePass();

    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();

    NiD3DShaderPass();
    NiD3DShaderPass(const NiD3DShaderPass&) = delete;
    NiD3DShaderPass& operator=(const NiD3DShaderPass&) = delete;
    virtual ~NiD3DShaderPass();

    void AddReference() { ++m_uiRefCount; }
    // Releases the pass when the count reaches 0; returns the new count. Inline: passes
    // and stages are taken and given back at every draw.
    std::uint32_t DropReference() {
        const std::uint32_t uiCount = --m_uiRefCount;
        if (uiCount == 0) Release();
        return uiCount;
    }
    std::uint32_t GetReferenceCount() const { return m_uiRefCount; }
    void Release();

    // Whether the stages and textures still fit the device's blend-stage and texture limits.
    bool CanAddStages(std::uint32_t uiStages, std::uint32_t uiTextures) const;
    // 0, or 1 for an index the pass cannot hold (at or beyond the sampler count, or beyond
    // the blend stages its array holds); null clears the index.
    std::uint32_t SetStage(std::uint32_t uiIndex, NiD3DTextureStage* pkStage);
    NiD3DTextureStage* GetStage(std::uint32_t uiIndex) const { return m_kStages.GetAt(uiIndex); }
    std::uint32_t GetStageCount() const { return m_uiStageCount; }
    // The stage array as ApplyTextures walks it: its size, and a slot without a count change.
    std::uint32_t GetStageSlotCount() const { return m_kStages.GetSize(); }
    NiD3DTextureStage* GetStageSlot(std::uint32_t uiIndex) const { return m_kStages.ElementAt(uiIndex); }
    std::uint32_t GetStoredStageCount() const { return m_uiStoredStages; }
    // Stored stages holding a texture now, however late it was given.
    std::uint32_t GetTexturedStageCount() const;

    // The render states the pass changes; the group is taken from its pool at the first state.
    void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave);
    bool GetRenderState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const;
    NiD3DRenderStateGroup* GetRenderStateGroup() const { return m_pkRenderStates; }

    NiD3DVertexProgram* GetVertexProgram() const { return m_spVertexProgram; }
    void SetVertexProgram(NiD3DVertexProgram* pkProgram) { m_spVertexProgram = pkProgram; }
    NiD3DPixelProgram* GetPixelProgram() const { return m_spPixelProgram; }
    void SetPixelProgram(NiD3DPixelProgram* pkProgram) { m_spPixelProgram = pkProgram; }
    NiD3DShaderConstantMap* GetVertexConstantMap() const { return m_spVertexConstants; }
    void SetVertexConstantMap(NiD3DShaderConstantMap* pkMap) { m_spVertexConstants = pkMap; }
    NiD3DShaderConstantMap* GetPixelConstantMap() const { return m_spPixelConstants; }
    void SetPixelConstantMap(NiD3DShaderConstantMap* pkMap) { m_spPixelConstants = pkMap; }
    // What a shader file says of each program: file name, entry point and profile.
    const char* GetVertexProgramFileName() const { return m_kVertexFile.Get(); }
    void SetVertexProgramFileName(const char* pcText) { m_kVertexFile.Set(pcText); }
    const char* GetVertexProgramEntryPoint() const { return m_kVertexEntry.Get(); }
    void SetVertexProgramEntryPoint(const char* pcText) { m_kVertexEntry.Set(pcText); }
    const char* GetVertexProgramTarget() const { return m_kVertexTarget.Get(); }
    void SetVertexProgramTarget(const char* pcText) { m_kVertexTarget.Set(pcText); }
    const char* GetPixelProgramFileName() const { return m_kPixelFile.Get(); }
    void SetPixelProgramFileName(const char* pcText) { m_kPixelFile.Set(pcText); }
    const char* GetPixelProgramEntryPoint() const { return m_kPixelEntry.Get(); }
    void SetPixelProgramEntryPoint(const char* pcText) { m_kPixelEntry.Set(pcText); }
    const char* GetPixelProgramTarget() const { return m_kPixelTarget.Get(); }
    void SetPixelProgramTarget(const char* pcText) { m_kPixelTarget.Set(pcText); }
    // Used only when the pass has no vertex program.
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }
    void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVertexProcessing = bSoftware; }
    bool IsPooled() const { return m_bPooled; }

    // Binds the programs and their constants; without a vertex program, the vertex format or
    // declaration of the buffer data drawn (given, else the partition's, else the geometry's).
    virtual std::uint32_t SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                              NiSkinPartition::Partition* pkPartition,
                                              NiDX9GeometryBufferData* pkBufferData,
                                              const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                              const NiXform& kWorld, const NiSphereBound& kBound,
                                              std::uint32_t uiPass);
    // Vertex processing, render states, then the stages up to the first empty one; the
    // stages after it are disabled. Whether the last stage applied succeeded.
    virtual bool ApplyTextures();
    // Saved render states back to their values from before the pass. 0.
    virtual std::uint32_t RestoreStates();
    // Blend stages from `uiFirst` lose their texture and are switched off; sampler-only
    // stages up to the sampler count lose their texture.
    void DisableStagesFrom(std::uint32_t uiFirst) const;

private:
    std::uint32_t m_uiRefCount = 0;
    bool m_bPooled = false;
    std::uint32_t m_uiStageCount = 0;
    std::uint32_t m_uiStoredStages = 0;
    NiTArray<NiPointer<NiD3DTextureStage>> m_kStages;
    NiD3DRenderStateGroup* m_pkRenderStates = nullptr;
    NiPointer<NiD3DPixelProgram> m_spPixelProgram;
    NiPointer<NiD3DShaderConstantMap> m_spPixelConstants;
    NiD3DOwnedText m_kPixelFile;
    NiD3DOwnedText m_kPixelEntry;
    NiD3DOwnedText m_kPixelTarget;
    NiPointer<NiD3DVertexProgram> m_spVertexProgram;
    NiPointer<NiD3DShaderConstantMap> m_spVertexConstants;
    NiD3DOwnedText m_kVertexFile;
    NiD3DOwnedText m_kVertexEntry;
    NiD3DOwnedText m_kVertexTarget;
    bool m_bSoftwareVertexProcessing = false;
};
