#pragma once
// The contract between the renderer's draw paths and every shader. A draw runs, in order:
// BeginPipeline (non-zero: the geometry is not drawn and nothing else runs); RefreshPipeline;
// StartPasses, the pass count; for each pass PreparePass, ApplyTransforms,
// BindGeometryBuffers (the buffer data to draw from), ApplyPrograms, the state cache's flush,
// the draw calls and AfterDraw, then AdvancePass (non-zero while another pass follows);
// EndPipeline once after the last pass (also after no pass at all).
//
// This base draws nothing: it begins, refreshes, has no passes and ends. It is ready once
// bound to a renderer, or to none.

#include "engine/core/shader/NiShader.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

class NiActiveProperties;
class NiD3DShaderVertexLayout;
class NiD3DStateCache;
class NiDX9GeometryBufferData;
class NiDX9Renderer;
class NiEffectState;
class NiGeometry;
class NiSkinInstance;
class NiSphereBound;
class NiXform;

class NiD3DShaderInterface : public NiShader {
public:
    static const NiTypeObject ms_kTypeObject;

    NiD3DShaderInterface() = default;
    // Leaves the registry's cache and the shader list of a renderer that still lists it.
    ~NiD3DShaderInterface() override;

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    virtual bool AttachToGeometry(NiGeometry* pkGeometry);
    virtual bool IsReady() const { return m_bReady; }
    // Renderer, device (reference swapped) and state cache; none drops the device and clears
    // the others. Either way the shader is ready. True.
    virtual bool BindRenderer(NiDX9Renderer* pkRenderer);

    virtual std::uint32_t BeginPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                        NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                        const NiEffectState* pkEffects, const NiXform& kWorld,
                                        const NiSphereBound& kBound);
    virtual std::uint32_t RefreshPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                          NiDX9GeometryBufferData* pkBufferData,
                                          const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                          const NiXform& kWorld, const NiSphereBound& kBound);
    virtual std::uint32_t PreparePass(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                      NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                      const NiEffectState* pkEffects, const NiXform& kWorld,
                                      const NiSphereBound& kBound);
    virtual std::uint32_t ApplyTransforms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                          NiSkinPartition::Partition* pkPartition,
                                          NiDX9GeometryBufferData* pkBufferData,
                                          const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                          const NiXform& kWorld, const NiSphereBound& kBound);
    virtual std::uint32_t ApplyPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                        NiSkinPartition::Partition* pkPartition, NiDX9GeometryBufferData* pkBufferData,
                                        const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                        const NiXform& kWorld, const NiSphereBound& kBound);
    // The buffer data to draw from.
    virtual NiDX9GeometryBufferData* BindGeometryBuffers(NiGeometry* pkGeometry,
                                                         NiSkinPartition::Partition* pkPartition,
                                                         NiDX9GeometryBufferData* pkBufferData,
                                                         const NiActiveProperties* pkProperties);
    virtual std::uint32_t AfterDraw(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                    NiSkinPartition::Partition* pkPartition, NiDX9GeometryBufferData* pkBufferData,
                                    const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                    const NiXform& kWorld, const NiSphereBound& kBound);
    virtual std::uint32_t EndPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                      NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                      const NiEffectState* pkEffects, const NiXform& kWorld,
                                      const NiSphereBound& kBound);
    // The number of passes.
    virtual std::uint32_t StartPasses();
    // Non-zero while another pass follows.
    virtual std::uint32_t AdvancePass();
    virtual NiD3DShaderVertexLayout* GetVertexLayout() const;
    virtual void SetVertexLayout(NiD3DShaderVertexLayout* pkLayout);
    virtual void BeforeDeviceReset();
    virtual void AfterDeviceReset();
    virtual void ReleaseDeviceObjects();
    virtual void RestoreDeviceObjects();
    virtual bool AllPassesHaveVertexProgram() const;
    virtual bool AnyPassHasVertexProgram() const;
    virtual bool AllPassesHavePixelProgram() const;
    virtual bool AnyPassHasPixelProgram() const;
    virtual bool IsDefaultChoice() const { return m_bDefaultChoice; }
    virtual void SetDefaultChoice(bool bDefault) { m_bDefaultChoice = bDefault; }

    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    gfx::GfxDevice* GetD3DDevice() const { return m_spDevice.Get(); }
    NiD3DStateCache* GetStateCache() const { return m_pkStateCache; }

    // Kept by the renderer's shader list: the renderer that lists the shader, or null.
    NiDX9Renderer* GetListingRenderer() const { return m_pkListingRenderer; }
    void SetListingRenderer(NiDX9Renderer* pkRenderer) { m_pkListingRenderer = pkRenderer; }

protected:
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    NiDX9Renderer* m_pkRenderer = nullptr;
    NiD3DStateCache* m_pkStateCache = nullptr;
    bool m_bReady = false;
    bool m_bDefaultChoice = false;

private:
    NiDX9Renderer* m_pkListingRenderer = nullptr;
};
