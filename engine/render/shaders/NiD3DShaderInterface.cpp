/*
 * Supplies the neutral behaviour that concrete shaders override, and the link between a shader and
 * its renderer. BindRenderer fills the device, renderer and state cache that subclasses read while
 * drawing; the destructor undoes the registrations other objects hold. The pipeline steps ignore
 * their arguments and return 0, which lets a draw proceed, and StartPasses gives 0 passes, so a
 * subclass overrides only the steps it needs.
 */
#include "engine/render/shaders/NiD3DShaderInterface.h"

#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DShaderRegistry.h"

// Built at compile time, so the type chain up to NiShader can be used by other static
// initialisers, whatever order they run in.
constinit const NiTypeObject NiD3DShaderInterface::ms_kTypeObject("NiD3DShaderInterface", &NiShader::ms_kTypeObject);

NiD3DShaderInterface::~NiD3DShaderInterface() {
    if (NiD3DShaderRegistry* pkRegistry = NiD3DShaderRegistry::Get()) pkRegistry->ForgetShader(this);
    // The listing renderer is tracked apart from the bound one, so the shader leaves the list that
    // really holds it even after BindRenderer has moved it to another renderer.
    if (m_pkListingRenderer) m_pkListingRenderer->RemoveFromShaderList(this);
    m_spDevice.Reset();
}

bool NiD3DShaderInterface::AttachToGeometry(NiGeometry*) { return true; }

bool NiD3DShaderInterface::BindRenderer(NiDX9Renderer* pkRenderer) {
    m_pkRenderer = pkRenderer;
    // Assigning here lets go of the reference to the previous device, so rebinding does not keep
    // an old device alive.
    m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkRenderer ? pkRenderer->GetD3DDevice() : nullptr);
    m_pkStateCache = pkRenderer ? pkRenderer->GetRenderState() : nullptr;
    // Set for a null renderer too: readiness alone does not prove that there is a device or a
    // state cache to use.
    m_bReady = true;
    return true;
}

std::uint32_t NiD3DShaderInterface::BeginPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                                  const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                                  const NiSphereBound&) {
    return 0;
}
std::uint32_t NiD3DShaderInterface::RefreshPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                                    const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                                    const NiSphereBound&) {
    return 0;
}
std::uint32_t NiD3DShaderInterface::PreparePass(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                                const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                                const NiSphereBound&) {
    return 0;
}
std::uint32_t NiD3DShaderInterface::ApplyTransforms(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*,
                                                    NiDX9GeometryBufferData*, const NiActiveProperties*,
                                                    const NiEffectState*, const NiXform&, const NiSphereBound&) {
    return 0;
}
std::uint32_t NiD3DShaderInterface::ApplyPrograms(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*,
                                                  NiDX9GeometryBufferData*, const NiActiveProperties*,
                                                  const NiEffectState*, const NiXform&, const NiSphereBound&) {
    return 0;
}
NiDX9GeometryBufferData* NiD3DShaderInterface::BindGeometryBuffers(NiGeometry*, NiSkinPartition::Partition*,
                                                                   NiDX9GeometryBufferData*,
                                                                   const NiActiveProperties*) {
    // Not reached while StartPasses gives 0. A subclass that reports passes has to override this
    // as well, or its draws have no buffer data.
    return nullptr;
}
std::uint32_t NiD3DShaderInterface::AfterDraw(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*,
                                              NiDX9GeometryBufferData*, const NiActiveProperties*,
                                              const NiEffectState*, const NiXform&, const NiSphereBound&) {
    return 0;
}
std::uint32_t NiD3DShaderInterface::EndPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                                const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                                const NiSphereBound&) {
    return 0;
}
// A subclass returning 2 gets the per-pass steps twice, and its AdvancePass should give non-zero
// after the first pass and 0 after the second.
std::uint32_t NiD3DShaderInterface::StartPasses() { return 0; }
std::uint32_t NiD3DShaderInterface::AdvancePass() { return 0; }
NiD3DShaderVertexLayout* NiD3DShaderInterface::GetVertexLayout() const { return nullptr; }
// The layout is dropped, so GetVertexLayout stays null after this call unless a subclass overrides
// both.
void NiD3DShaderInterface::SetVertexLayout(NiD3DShaderVertexLayout*) {}
// The four device hooks are empty because the base creates no device objects; the device reference
// itself is kept through them. A subclass that owns such objects does its work here.
void NiD3DShaderInterface::BeforeDeviceReset() {}
void NiD3DShaderInterface::AfterDeviceReset() {}
void NiD3DShaderInterface::ReleaseDeviceObjects() {}
void NiD3DShaderInterface::RestoreDeviceObjects() {}
// With no passes, "all" could be read as true; the base answers false, so a caller does not take
// it for a shader with programs.
bool NiD3DShaderInterface::AllPassesHaveVertexProgram() const { return false; }
bool NiD3DShaderInterface::AnyPassHasVertexProgram() const { return false; }
bool NiD3DShaderInterface::AllPassesHavePixelProgram() const { return false; }
bool NiD3DShaderInterface::AnyPassHasPixelProgram() const { return false; }
