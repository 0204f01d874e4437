// Applying the passes of a two-pass shader of four textured stages each (stage and sampler
// states, render states, texture binding and the switched-off stages after them), then putting
// the saved render states back, through the state cache of a device that does nothing. The
// baseline replays the very same state values straight into the state cache from a flat list,
// which is what the passes cost without their own bookkeeping. Both report time per pass; the
// pass run also reports how many pooled objects were made after its warm-up (expected 0).
//
// The default shader's refresh (ClearPasses and BuildPasses) cycles through eight property and
// effect combinations; its baseline applies the same passes, built once per combination, on the
// same null device. Both report the time per draw and the heap allocations made through the
// global new after warm-up (expected 0).

#include "core/memory/BrAllocator.h"
#include "core/memory/BrMemoryManager.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9TextureManager.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTexture.h"
#include "tests/support/gfx/NullDevice.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kPasses = 2;
constexpr std::uint32_t kStagesPerPass = 4;
// Each pass fills stages 0 to 3. That leaves stages 4 to 7 to be switched off and samplers 8 to 15
// to be emptied of textures.
constexpr std::uint32_t kBlendStages = 8;
constexpr std::uint32_t kSamplers = 16;

// Hands every engine texture the same device texture, mipmapped and a power of two.
class FixedTextureManager final : public NiDX9TextureManager {
public:
    // The texture is borrowed: Scene owns it and releases it after the passes are gone. The base
    // class is given nullptr because the override below answers from the stored pointer alone.
    explicit FixedTextureManager(gfx::GfxBaseTexture* pkTexture) : NiDX9TextureManager(nullptr), m_pkTexture(pkTexture) {}
    // Ignores which engine texture is asked for. Reporting it as not newly created describes a
    // texture that is already in place, so the timed passes include a lookup but no texture
    // creation.
    gfx::GfxBaseTexture* PrepareTexture(NiTexture*, bool& rbCreated, bool& rbMipmapped, bool& rbNonPow2) override {
        rbCreated = false;
        rbMipmapped = true;
        rbNonPow2 = false;
        return m_pkTexture;
    }

private:
    gfx::GfxBaseTexture* m_pkTexture;
};

// One state change as the passes send it.
struct Call {
    // The kind decides which fields count. SOFTWARE reads only the value and RESTORE only the
    // state. For TEXTURE the value is a flag, 1 for the shared texture and 0 for none.
    // RENDER_SAVED differs from RENDER in asking the cache to save the old value, which RESTORE
    // then brings back.
    enum Kind : std::uint8_t { SOFTWARE, RENDER, RENDER_SAVED, STAGE, SAMPLER, TEXTURE, RESTORE } m_eKind;
    std::uint32_t m_uiStage;
    std::uint32_t m_uiState;
    std::uint32_t m_uiValue;
};

// Holds what the pass benchmarks share: the null device with its state cache, the passes built on
// them and the flat replay list. The raw pointers are owned here and given up in the destructor,
// while the smart pointers look after themselves.
struct Scene {
    test_support::RecordingSystem* m_pkRecorder = nullptr;
    test_support::RecordingDevice* m_pkTextureDevice = nullptr;
    gfx::GfxTexture* m_pkTextures[kStagesPerPass] = {};
    test_support::NullDevice* m_pkDevice = nullptr;
    NiPointer<NiD3DStateCache> m_spCache;
    NiPointer<FixedTextureManager> m_spManager;
    NiPointer<NiTexture> m_spTexture;
    NiD3DShaderPass* m_apkPasses[kPasses] = {};
    std::vector<Call> m_kReplay;

    Scene() {
        // Device textures to bind come from a recording device; the null device only hears of them.
        m_pkRecorder = test_support::RecordingSystem::Create();
        m_pkRecorder->CreateSmallDevice(gfx::kCreateHardwareVertexProcessing, &m_pkTextureDevice);
        for (gfx::GfxTexture*& rpkTexture : m_pkTextures) {
            m_pkTextureDevice->CreateTexture(64, 64, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &rpkTexture);
        }
        m_pkDevice = new test_support::NullDevice();
        // The cache sits in front of the null device and starts from the device defaults for 8
        // stages, so its first comparisons have known values to work with.
        m_spCache = new NiD3DStateCache(m_pkDevice, false);
        m_spCache->InitDeviceDefaults(kBlendStages);
        m_spManager = new FixedTextureManager(m_pkTextures[0]);
        // The passes need an engine texture to ask the manager about. Its content does not matter,
        // as FixedTextureManager does not look at it.
        m_spTexture = static_cast<NiTexture*>(NiSourceTexture::CreateForStream());

        // The order matters. The limits say how many stages and samplers there are, the pools
        // supply the passes and stages, and the bindings name the device, cache and manager.
        // BuildPasses relies on all three.
        NiDX9Renderer::SetStageLimits({kBlendStages, kBlendStages, kSamplers});
        NiD3DShaderSystem::CreatePools();
        Bind();
        BuildPasses();
    }
    // The pass modules draw on the null device, even after a renderer has bound them to its own.
    void Bind() {
        // The four module classes each keep a static binding of their own. All get the same
        // device, cache and manager, since a module left on another cache would send its states
        // elsewhere and the cache would no longer know what the device holds.
        NiD3DModuleBinding kBinding;
        // The binding gets a share of the device, and the scene's own reference stays in place for
        // the destructor to release.
        kBinding.m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(m_pkDevice);
        kBinding.m_pkStateCache = m_spCache;
        kBinding.m_pkTextureManager = m_spManager;
        for (NiD3DModuleBinding* pkBinding : {&NiD3DShaderPass::GetBinding(), &NiD3DTextureStage::GetBinding(),
                                              &NiD3DTextureStageStates::GetBinding(),
                                              &NiD3DRenderStateGroup::GetBinding()}) {
            *pkBinding = kBinding;
        }
    }
    // Takes things down from user to used. The passes drop their references first, then the static
    // bindings are cleared so that they do not outlive the device and the cache, then the cache
    // goes before its device. The textures are released before the device that made them, and the
    // recorder comes last.
    ~Scene() {
        for (NiD3DShaderPass* pkPass : m_apkPasses) pkPass->DropReference();
        for (NiD3DModuleBinding* pkBinding : {&NiD3DShaderPass::GetBinding(), &NiD3DTextureStage::GetBinding(),
                                              &NiD3DTextureStageStates::GetBinding(),
                                              &NiD3DRenderStateGroup::GetBinding()}) {
            pkBinding->Clear();
        }
        m_spCache = nullptr;
        m_pkDevice->Release();
        for (gfx::GfxTexture* pkTexture : m_pkTextures) pkTexture->Release();
        m_pkTextureDevice->Release();
        m_pkRecorder->Release();
    }

    // Builds the two passes and then writes the same values out as a flat list. The two halves
    // must be changed together: a state added to only one of them would make the benchmarks
    // measure different work.
    void BuildPasses() {
        for (std::uint32_t uiPass = 0; uiPass < kPasses; ++uiPass) {
            // The reference returned here is held in m_apkPasses until the destructor drops it.
            NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
            m_apkPasses[uiPass] = pkPass;
            // Pass 1 blends onto pass 0.
            const std::uint32_t uiBlend = uiPass == 0 ? 0u : 1u;
            // The last argument marks the state as one to save, so RestoreStates puts it back
            // after the pass. The depth write state on the next line is not marked and stays as
            // the pass left it. The replay list mirrors this with RENDER_SAVED and RENDER.
            pkPass->SetRenderState(gfx::kRsAlphaBlendEnable, uiBlend, true);
            // Pass 0 has blending off and depth writes on (1 - 0 = 1). Pass 1 has blending on and
            // depth writes off (1 - 1 = 0).
            pkPass->SetRenderState(gfx::kRsZWriteEnable, 1 - uiBlend, false);
            for (std::uint32_t uiStage = 0; uiStage < kStagesPerPass; ++uiStage) {
                NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
                pkStage->SetTexture(m_spTexture);
                NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
                // The values depend on the stage and the pass, so that the cache sees changes and
                // cannot filter everything out. Stage 0 gets 4 in both passes, while the later
                // stages get 7 in pass 0 and 8 in pass 1.
                pkStates->SetStageState(gfx::kTssColorOp, uiStage == 0 ? 4u : 7u + uiPass, false);
                pkStates->SetStageState(gfx::kTssColorArg1, 2, false);
                pkStates->SetStageState(gfx::kTssColorArg2, uiStage == 0 ? 0u : 1u, false);
                pkStates->SetStageState(gfx::kTssAlphaOp, 2 + uiPass, false);
                // Pass 0 uses clamp entry 0 and filter entry 2, pass 1 uses clamp entry 3 and
                // filter entry 3. The replay list below reads the same entries.
                pkStage->SetClampMode(uiPass * 3);
                pkStage->SetFilterMode(2 + uiPass);
                pkPass->SetStage(uiStage, pkStage);
                // The pass keeps the stage from here on, so the reference from CreateStage is
                // given back.
                pkStage->DropReference();
            }
        }
        // The same values, in the order the passes send them.
        for (std::uint32_t uiPass = 0; uiPass < kPasses; ++uiPass) {
            const std::uint32_t uiBlend = uiPass == 0 ? 0u : 1u;
            // A pass comes to 76 calls: 3 here, 12 for each of 4 stages, 4 for each of 4
            // switched-off stages, 8 emptied samplers and 1 restore. The whole list holds 152.
            m_kReplay.push_back({Call::SOFTWARE, 0, 0, 0});
            m_kReplay.push_back({Call::RENDER, 0, gfx::kRsZWriteEnable, 1 - uiBlend});
            m_kReplay.push_back({Call::RENDER_SAVED, 0, gfx::kRsAlphaBlendEnable, uiBlend});
            // Reading the renderer's own tables keeps the replay equal to the passes even if a
            // table entry changes.
            const auto& kClamp = NiDX9Renderer::GetClampTable()[uiPass * 3];
            const auto& kFilter = NiDX9Renderer::GetFilterTable()[2 + uiPass];
            for (std::uint32_t uiStage = 0; uiStage < kStagesPerPass; ++uiStage) {
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssColorOp, uiStage == 0 ? 4u : 7u + uiPass});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssColorArg1, 2});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssColorArg2, uiStage == 0 ? 0u : 1u});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssAlphaOp, 2 + uiPass});
                m_kReplay.push_back({Call::SAMPLER, uiStage, gfx::kSampAddressU, kClamp.m_uiU});
                m_kReplay.push_back({Call::SAMPLER, uiStage, gfx::kSampAddressV, kClamp.m_uiV});
                m_kReplay.push_back({Call::SAMPLER, uiStage, gfx::kSampMagFilter, kFilter.m_uiMag});
                m_kReplay.push_back({Call::SAMPLER, uiStage, gfx::kSampMinFilter, kFilter.m_uiMin});
                m_kReplay.push_back({Call::SAMPLER, uiStage, gfx::kSampMipFilter, kFilter.m_uiMip});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssTexCoordIndex, uiStage});
                // The 1 means the shared texture. ReplayIntoStateCache turns it into the pointer,
                // which is the one the fixed manager returns to the passes.
                m_kReplay.push_back({Call::TEXTURE, uiStage, 0, 1});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssTextureTransformFlags, 0});
            }
            // Stages 4 to 7 carry nothing in these passes, so both operations are set to 1 and the
            // texture and its transform are cleared.
            for (std::uint32_t uiStage = kStagesPerPass; uiStage < kBlendStages; ++uiStage) {
                m_kReplay.push_back({Call::TEXTURE, uiStage, 0, 0});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssColorOp, 1});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssAlphaOp, 1});
                m_kReplay.push_back({Call::STAGE, uiStage, gfx::kTssTextureTransformFlags, 0});
            }
            // Samplers from 8 up have no blend stage belonging to them, so only their texture is
            // cleared.
            for (std::uint32_t uiStage = kBlendStages; uiStage < kSamplers; ++uiStage) {
                m_kReplay.push_back({Call::TEXTURE, uiStage, 0, 0});
            }
            // Only the blend state was saved, so it is the only one restored. The 0 at the end is
            // not read.
            m_kReplay.push_back({Call::RESTORE, 0, gfx::kRsAlphaBlendEnable, 0});
        }
    }
};

// Built on first use and shared by the benchmarks, so passes, pools and cache carry over from one
// to the next.
Scene& TheScene() {
    static Scene s_kScene;
    return s_kScene;
}

// Applies both passes and restores after each one, as the replay list does. One untimed round
// first lets the pools and the cache settle.
void ApplyPasses(benchmark::State& state) {
    Scene& kScene = TheScene();
    for (NiD3DShaderPass* pkPass : kScene.m_apkPasses) {
        pkPass->ApplyTextures();
        pkPass->RestoreStates();
    }
    // Warmed up: the pools have grown, so taking nothing more, no pass allocates.
    const std::uint32_t uiPoolObjects = NiD3DShaderPass::GetPool()->GetItemCount() +
                                        NiD3DTextureStage::GetPool()->GetItemCount() +
                                        NiD3DRenderStateGroup::GetNodePool()->GetItemCount();
    for (auto _ : state) {
        for (NiD3DShaderPass* pkPass : kScene.m_apkPasses) {
            // Keeps the compiler from discarding the result, and with it the work that leads to
            // it.
            benchmark::DoNotOptimize(pkPass->ApplyTextures());
            pkPass->RestoreStates();
        }
    }
    state.counters["pool_growth"] = static_cast<double>(NiD3DShaderPass::GetPool()->GetItemCount() +
                                                        NiD3DTextureStage::GetPool()->GetItemCount() +
                                                        NiD3DRenderStateGroup::GetNodePool()->GetItemCount() -
                                                        uiPoolObjects);
    // An iteration applies both passes, so 500000 iterations count as 1000000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPasses);
    // Measured time divided by the number of passes, as a value in seconds: 0.2 s for 1000000
    // passes is 2e-7, or 200 ns.
    state.counters["ns_per_pass"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPasses,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sends the list through the same cache object the passes use, so the filtering of repeated values
// costs the same in both. What ApplyPasses takes beyond this is the price of walking passes,
// stages and state groups.
void ReplayIntoStateCache(benchmark::State& state) {
    Scene& kScene = TheScene();
    NiD3DStateCache* pkCache = kScene.m_spCache;
    gfx::GfxBaseTexture* pkTexture = kScene.m_pkTextures[0];
    for (auto _ : state) {
        for (const Call& kCall : kScene.m_kReplay) {
            switch (kCall.m_eKind) {
                case Call::SOFTWARE: pkCache->SetSoftwareVertexProcessing(kCall.m_uiValue != 0); break;
                case Call::RENDER: pkCache->SetRenderState(kCall.m_uiState, kCall.m_uiValue); break;
                case Call::RENDER_SAVED: pkCache->SetRenderState(kCall.m_uiState, kCall.m_uiValue, true); break;
                case Call::STAGE: pkCache->SetTextureStageState(kCall.m_uiStage, kCall.m_uiState, kCall.m_uiValue); break;
                case Call::SAMPLER: pkCache->SetSamplerState(kCall.m_uiStage, kCall.m_uiState, kCall.m_uiValue); break;
                // The flag is turned into a pointer here, so the list can stay a plain array of
                // numbers.
                case Call::TEXTURE: pkCache->SetTexture(kCall.m_uiStage, kCall.m_uiValue ? pkTexture : nullptr); break;
                case Call::RESTORE: pkCache->RestoreRenderState(kCall.m_uiState); break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPasses);
    state.counters["ns_per_pass"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPasses,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counts what the global new hands out while bound to its slot; blocks come from malloc.
class CountingAllocator final : public BrAllocator {
public:
    CountingAllocator() : BrAllocator(nullptr, 0, "bench counting") {}
    // Counts each request before serving it. A size of 0 is raised to 1 because malloc(0) may
    // return null, while new must give a usable, distinct pointer.
    void* Allocate(std::size_t uiSize) override {
        ++m_uiCount;
        return std::malloc(uiSize == 0 ? 1 : uiSize);
    }
    void Free(void* pvMemory) override { std::free(pvMemory); }
    // Goes through Allocate, so these blocks are counted as well.
    void* AllocateCopy(std::size_t uiSize, const void*) override { return Allocate(uiSize); }
    void FreeCopy(void* pvMemory) override { std::free(pvMemory); }
    std::uint32_t Reset() override { return 0; }
    std::uint64_t m_uiCount = 0;
};

// A renderer made on a recording device for its texture formats and effect data; its default
// shader refreshes, and eight further default shaders keep one combination's passes each.
struct DefaultShaderScene {
    // Must stay a power of two, because the benchmarks wrap their index with a mask of
    // kCombinations - 1.
    static constexpr std::uint32_t kCombinations = 8;
    test_support::RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiTriShape> m_spShape;
    std::unique_ptr<NiDX9GeometryBufferData> m_spBufferData;
    std::vector<NiPointer<NiTexture>> m_kTextures;
    std::vector<NiPointer<NiTextureEffect>> m_kEffects;
    // Entry i of the properties, the effects and the prebuilt shaders belongs to combination i.
    // Combine fills the first two, and Refresh reads them by the same index.
    NiPointer<NiActiveProperties> m_aspProperties[kCombinations];
    NiPointer<NiEffectState> m_aspEffects[kCombinations];
    NiPointer<NiD3DDefaultShader> m_aspPrebuilt[kCombinations];

    // Sets up in order of need: libraries, the recording system with its caps, the factory, the
    // renderer, and then the combinations. The shaders come last because refreshing them takes all
    // of these.
    DefaultShaderScene() {
        NiCoreLibrary::Startup();
        NiDX9RendererLibrary::Startup();
        m_pkSystem = test_support::RecordingSystem::Create();
        gfx::GfxCaps& kCaps = m_pkSystem->m_kCaps[gfx::kDeviceTypeHal];
        // The caps are set before the renderer is created on this system, so it is made for 8
        // stages and 8 textures. Assigning the operation caps replaces the whole mask, leaving
        // just the two operations named.
        kCaps.m_uiMaxTextureBlendStages = 8;
        kCaps.m_uiMaxSimultaneousTextures = 8;
        kCaps.m_uiTextureOpCaps =
            gfx::TextureOpCapsBit(gfx::kTopBlendTextureAlpha) | gfx::TextureOpCapsBit(gfx::kTopBumpEnvMapLuminance);
        gfx::SetSystemFactory([this]() -> gfx::GfxSystem* {
            // The caller gets a reference of its own to release, and the scene keeps the one from
            // Create. Capturing this is sound because the scene is never destroyed.
            m_pkSystem->AddRef();
            return m_pkSystem;
        });
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        if (!m_spRenderer) std::abort();

        auto* pkVertex = new NiVec3[3];
        // Two texture sets for 3 vertices need 6 entries. The shape is not drawn and only serves
        // as input to the refresh.
        auto* pkUV = new NiVec2[6];
        auto* pusTriangle = new std::uint16_t[3]{0, 1, 2};
        m_spShape = new NiTriShape(new NiTriShapeData(3, pkVertex, nullptr, nullptr, pkUV, 2, 0, 1, pusTriangle));
        m_spBufferData = std::make_unique<NiDX9GeometryBufferData>();
        for (std::uint32_t i = 0; i < kCombinations; ++i) Combine(i);

        // Creating the renderer may have tied the pass modules to its own device. This brings them
        // back to the null device before a shader is refreshed, so both default shader benchmarks
        // run there.
        TheScene().Bind();
        for (std::uint32_t i = 0; i < kCombinations; ++i) {
            m_aspPrebuilt[i] = new NiD3DDefaultShader();
            m_aspPrebuilt[i]->BindRenderer(m_spRenderer);
            // Refreshed once, after which the shader keeps the passes of combination i for Apply
            // to run again and again.
            Refresh(*m_aspPrebuilt[i], i);
        }
    }

    // Makes a new 4 x 4 texture on each call, so no two maps share one. The local smart pointer
    // ends with the function. The entry in m_kTextures is what keeps the returned raw pointer
    // valid.
    NiTexture* Texture() {
        NiTexturePrefs kPrefs;
        kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
        NiPointer<NiSourceTexture> spTexture =
            NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kPrefs);
        m_kTextures.push_back(spTexture.Get());
        return spTexture;
    }
    NiTexturingProperty::Map* Map() { return new NiTexturingProperty::Map(Texture(), 0); }
    // bPlane turns on the effect's clipping plane, which is one more thing the shader has to allow
    // for. The effect goes into the given state and is also kept in m_kEffects for the life of the
    // scene.
    void Effect(NiEffectState& kState, NiTextureEffect::TextureType eType, bool bPlane) {
        NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
        spEffect->SetTextureType(eType);
        spEffect->SetClippingPlaneEnable(bPlane);
        spEffect->SetEffectTexture(Texture());
        kState.AddEffect(spEffect);
        m_kEffects.push_back(spEffect);
    }

    // Fills slot uiIndex with a base map plus what the case adds. The cases differ in maps, apply
    // mode, effects, blending and fog, so that refreshing them in turn keeps changing the passes
    // the shader has to build.
    void Combine(std::uint32_t uiIndex) {
        NiPointer<NiActiveProperties> spProperties = new NiActiveProperties();
        NiPointer<NiEffectState> spEffects = new NiEffectState();
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
        spTexturing->SetBaseMap(Map());
        using T = NiTextureEffect;
        switch (uiIndex) {
            case 0: break;  // base map, modulated
            case 1:
                spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
                spTexturing->SetDetailMap(Map());
                break;
            case 2:
                spTexturing->SetDarkMap(Map());
                Effect(*spEffects, T::PROJECTED_LIGHT, false);
                break;
            case 3:
                // Two effects of the same type, each with its clipping plane on, where case 2 has
                // one without a plane.
                Effect(*spEffects, T::PROJECTED_LIGHT, true);
                Effect(*spEffects, T::PROJECTED_LIGHT, true);
                break;
            case 4:
                spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
                // Five decals on top of the base map make six textures in one property, the most
                // of any case here.
                for (std::uint32_t d = 0; d < 5; ++d) spTexturing->SetDecalMap(d, Map());
                break;
            case 5:
                spTexturing->SetGlowMap(Map());
                Effect(*spEffects, T::FOG_MAP, false);
                break;
            case 6: {
                spTexturing->SetGlossMap(Map());
                // The bump map is a type of its own and not a plain Map. With base, gloss and
                // environment map this case has four textures, and it is the only one with an
                // alpha property.
                spTexturing->SetBumpMap(new NiTexturingProperty::BumpMap(Texture(), 0));
                Effect(*spEffects, T::ENVIRONMENT_MAP, false);
                NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
                spAlpha->SetAlphaBlending(true);
                spProperties->SetProperty(spAlpha);
                break;
            }
            // Reached with index 7 only, since the constructor counts from 0 to 7. It is the only
            // case with fog.
            default: {
                Effect(*spEffects, T::PROJECTED_SHADOW, true);
                NiPointer<NiFogProperty> spFog = new NiFogProperty();
                spFog->SetFog(true);
                spProperties->SetProperty(spFog);
                break;
            }
        }
        // Set after the switch, so every case gets its texturing property whatever else it added.
        spProperties->SetProperty(spTexturing);
        m_aspProperties[uiIndex] = spProperties;
        m_aspEffects[uiIndex] = spEffects;
    }

    // Rebuilds the shader's passes for one combination. Shape, buffer data, transform and bound
    // are the same each time, so the properties and effects alone make the difference.
    void Refresh(NiD3DDefaultShader& kShader, std::uint32_t uiIndex) {
        kShader.RefreshPipeline(m_spShape, nullptr, m_spBufferData.get(), m_aspProperties[uiIndex],
                                m_aspEffects[uiIndex], NiXform(), NiSphereBound());
    }
    // What a draw does with passes it already has, without the draw calls.
    void Apply(NiD3DDefaultShader& kShader) {
        const NiXform kWorld;
        const NiSphereBound kBound;
        // With no passes there is nothing to prepare. The loop below tests at its end and would
        // otherwise prepare a pass that does not exist.
        if (kShader.StartPasses() == 0) return;
        do {
            // The first pass is current after StartPasses, so prepare comes before advance.
            // AdvancePass returns 0 when no pass is left.
            kShader.PreparePass(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound);
        } while (kShader.AdvancePass() != 0);
    }
};

DefaultShaderScene& TheDefaultShaderScene() {
    // Kept to the end of the process: the renderer outlives every benchmark.
    static DefaultShaderScene* s_pkScene = new DefaultShaderScene();
    return *s_pkScene;
}

void ReportDraws(benchmark::State& state, const CountingAllocator& kCounter) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["s_per_draw"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The allocator was bound only after the warm-up, so the count covers the timed loop and not
    // the growth before it.
    state.counters["heap_allocs"] = static_cast<double>(kCounter.m_uiCount);
}

// Each iteration stands for a draw whose properties differ from those of the draw before, so the
// shader cannot keep its old passes.
void RefreshDefaultShader(benchmark::State& state) {
    DefaultShaderScene& kScene = TheDefaultShaderScene();
    NiD3DDefaultShader& kShader = *kScene.m_spRenderer->GetDefaultShader();
    // Warm-up: every combination once, so that the pools and the lists have grown.
    for (std::uint32_t i = 0; i < DefaultShaderScene::kCombinations; ++i) kScene.Refresh(kShader, i);
    CountingAllocator kCounter;
    // From here the slot points at an object on the stack. It has to be reset before this function
    // returns, which happens right after the loop.
    BrMemoryManager::Get()->SetAllocator(0, 0, &kCounter);
    std::uint32_t uiIndex = 0;
    std::uint64_t uiPasses = 0;
    for (auto _ : state) {
        kScene.Refresh(kShader, uiIndex);
        // Masking with 7 takes the index from 7 back to 0.
        uiIndex = (uiIndex + 1) & (DefaultShaderScene::kCombinations - 1);
        uiPasses += kShader.GetPassCount();
    }
    BrMemoryManager::Get()->SetAllocator(0, 0, nullptr);
    ReportDraws(state, kCounter);
    // The average over the combinations. 1000000 iterations are exactly 125000 rounds of 8, so
    // each combination weighs the same.
    state.counters["passes_per_draw"] = static_cast<double>(uiPasses) / static_cast<double>(state.iterations());
}

// Goes through the combinations in the same order as RefreshDefaultShader, but with passes built
// beforehand. It shows what applying passes costs, to set beside the cost of building them.
void ApplyPrebuiltDefaultPasses(benchmark::State& state) {
    DefaultShaderScene& kScene = TheDefaultShaderScene();
    // One untimed round, so that anything set up on first use is done before the counting starts.
    for (NiPointer<NiD3DDefaultShader>& spShader : kScene.m_aspPrebuilt) kScene.Apply(*spShader);
    CountingAllocator kCounter;
    BrMemoryManager::Get()->SetAllocator(0, 0, &kCounter);
    std::uint32_t uiIndex = 0;
    for (auto _ : state) {
        kScene.Apply(*kScene.m_aspPrebuilt[uiIndex]);
        uiIndex = (uiIndex + 1) & (DefaultShaderScene::kCombinations - 1);
    }
    // Unbinds kCounter while it still exists. The count is read from the object itself afterwards.
    BrMemoryManager::Get()->SetAllocator(0, 0, nullptr);
    ReportDraws(state, kCounter);
}

}  // namespace

// Benchmarks run in the order they are registered, so this one normally builds the default shader
// scene. Its constructor leaves the pass modules bound to the null device, where ApplyPasses needs
// them later. Fixed counts give each pair the same number of iterations.
BENCHMARK(RefreshDefaultShader)->Iterations(1000000);
BENCHMARK(ApplyPrebuiltDefaultPasses)->Iterations(1000000);
BENCHMARK(ApplyPasses)->Iterations(500000);
BENCHMARK(ReplayIntoStateCache)->Iterations(500000);
