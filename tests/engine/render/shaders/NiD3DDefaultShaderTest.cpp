/*
 * Tests how the default shader turns a texturing property, alpha and fog properties, projected
 * effects and device limits into passes of texture stages. The fixture holds one set of inputs,
 * and each test fills them, has the shader build or refresh, and compares the result as text, so a
 * mismatch shows up as readable lines. Textures carry labels for that text, kept in a map by
 * address. The order matters: Make must have created a renderer before anything asks for the
 * shader, and Reset comes before a new Make so that passes built from old inputs are cleared
 * first.
 */
#include "engine/render/shaders/NiD3DDefaultShader.h"

#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Map = NiTexturingProperty::Map;
using Dump = std::vector<std::string>;

// Gives the short name that the expected pass lines use. An operation outside this list prints as
// "?", and so does the 0xFFFFFFFF that DumpPasses passes for a state the stage never recorded.
const char* OpName(std::uint32_t uiOp) {
    switch (uiOp) {
        case kTopDisable: return "DISABLE";
        case kTopSelectArg1: return "SELECTARG1";
        case kTopSelectArg2: return "SELECTARG2";
        case kTopModulate: return "MODULATE";
        case kTopModulate2x: return "MODULATE2X";
        case kTopAdd: return "ADD";
        case kTopBlendTextureAlpha: return "BLENDTEXTUREALPHA";
        case kTopBumpEnvMap: return "BUMPENVMAP";
        case kTopBumpEnvMapLuminance: return "BUMPENVMAPLUMINANCE";
        default: return "?";
    }
}

// The argument is compared as a whole value, modifier bits included, so the texture with alpha
// replicate has its own label and another modified argument prints as "?".
const char* ArgName(std::uint32_t uiArg) {
    switch (uiArg) {
        case kTaDiffuse: return "DIFFUSE";
        case kTaCurrent: return "CURRENT";
        case kTaTexture: return "TEXTURE";
        case kTaTFactor: return "TFACTOR";
        case kTaTexture | kTaAlphaReplicate: return "TEXTUREALPHA";
        default: return "?";
    }
}

// Covers the blend factors these tests expect or may meet; a factor without a label prints as "?",
// which makes a comparison with a named factor fail instead of passing unnoticed.
const char* BlendName(std::uint32_t uiBlend) {
    switch (uiBlend) {
        case kBlendZero: return "ZERO";
        case kBlendOne: return "ONE";
        case kBlendSrcColor: return "SRCCOLOR";
        case kBlendInvSrcColor: return "INVSRCCOLOR";
        case kBlendSrcAlpha: return "SRCALPHA";
        case kBlendInvSrcAlpha: return "INVSRCALPHA";
        case kBlendDestColor: return "DESTCOLOR";
        default: return "?";
    }
}

// A texture the renderer has no data and no format for.
class BareTexture : public NiTexture {
public:
    std::uint32_t GetWidth() const override { return 4; }
    std::uint32_t GetHeight() const override { return 4; }
};

// Holds the inputs of a build and the helpers that fill, run and print it. The inputs are replaced
// as a group by Reset, while labels and textures last until TearDown, so one test can run many
// cases on the same fixture.
class NiD3DDefaultShaderTest : public test_support::ShaderRendererTest {
protected:
    // The core library is started before Reset because Reset creates engine objects. Reset checks
    // for a renderer, so it can run here before a test has called Make.
    void SetUp() override {
        ShaderRendererTest::SetUp();
        NiCoreLibrary::Startup();
        Reset();
    }
    // Fresh properties, effects and geometry (two texture sets).
    void Reset() {
        // Passes made from the old properties and effects are dropped before those objects are
        // replaced below.
        if (m_spRenderer) Shader()->ClearPasses();
        // Must be emptied together with the property state: Alpha() creates and attaches a
        // property only when this is null, so a leftover one would be returned without being part
        // of the new state.
        m_spAlpha = nullptr;
        m_kEffects.clear();
        m_spProperties = new NiActiveProperties();
        m_spTexturing = new NiTexturingProperty();
        m_spProperties->SetProperty(m_spTexturing);
        m_spEffects = new NiEffectState();
        // Three vertices and one triangle, without normals or colours; maps may therefore use
        // texture set 0 or 1.
        m_spShape = new NiTriShape(render_test::MakeShape(3, false, false, 2));
        m_spBufferData = std::make_unique<NiDX9GeometryBufferData>();
    }
    // The shader's passes go first, while the renderer and the objects they were built from still
    // exist. The library is shut down after the base class's TearDown, so it is still running
    // during that step.
    void TearDown() override {
        if (m_spRenderer) m_spRenderer->GetDefaultShader()->ClearPasses();
        m_spShape = nullptr;
        m_spEffects = nullptr;
        m_kEffects.clear();
        m_spTexturing = nullptr;
        m_spProperties = nullptr;
        m_kLabels.clear();
        m_kTextures.clear();
        m_spBufferData.reset();
        ShaderRendererTest::TearDown();
        NiCoreLibrary::Shutdown();
    }

    // Creates the renderer with the given stage and texture limits. The capability bits are
    // written first because the shader takes its texture-alpha and bump abilities from the
    // renderer it is bound to. The bump flag reports the luminance variant alone. Returns false
    // when no renderer could be made, so callers wrap it in ASSERT_TRUE.
    bool Make(std::uint32_t uiStages, std::uint32_t uiTextures, bool bTextureAlpha = true, bool bBump = false) {
        Caps().m_uiTextureOpCaps = (bTextureAlpha ? TextureOpCapsBit(kTopBlendTextureAlpha) : 0u) |
                                   (bBump ? TextureOpCapsBit(kTopBumpEnvMapLuminance) : 0u);
        if (!MakeRenderer(uiStages, uiTextures)) return false;
        // The two-by-one texture belongs to the renderer, so its label has to be entered again for
        // each new one. The clip stage is recognised in the dumps by this label.
        m_kLabels[m_spRenderer->GetTwoByOneTexture()] = "clip";
        return true;
    }
    // Needs a renderer: it is dereferenced without a check, so call it after a successful Make.
    NiD3DDefaultShader* Shader() const { return m_spRenderer->GetDefaultShader(); }

    // Makes a 4 by 4 texture with real pixel data and enters its label for the dumps. The result
    // is a raw pointer taken from a local smart pointer; it stays valid because m_kTextures keeps
    // a reference until TearDown. The same label may be given to several textures, since the
    // address is the key.
    NiTexture* Texture(const std::string& kLabel) {
        NiTexturePrefs kPrefs;
        kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
        NiPointer<NiSourceTexture> spTexture =
            NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kPrefs);
        m_kLabels[spTexture] = kLabel;
        m_kTextures.push_back(spTexture.Get());
        return spTexture;
    }
    // The second argument is the texture coordinate set, here set 0, which the fixture's geometry
    // has. The tests hand the raw map to the texturing property and do not delete it themselves.
    Map* MakeMap(const std::string& kLabel) { return new Map(Texture(kLabel), 0); }
    // Creates an effect with its own labelled texture and adds it to the current effect state. The
    // returned pointer stays usable until the next Reset because m_kEffects holds a reference, so
    // a test can still change the effect after it was added, such as switching it off.
    NiTextureEffect* Effect(const std::string& kLabel, NiTextureEffect::TextureType eType, bool bPlane = false) {
        NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
        spEffect->SetTextureType(eType);
        spEffect->SetClippingPlaneEnable(bPlane);
        spEffect->SetEffectTexture(Texture(kLabel));
        m_spEffects->AddEffect(spEffect);
        m_kEffects.push_back(spEffect);
        return spEffect;
    }
    // Creates the alpha property on first use, so a case that never calls this runs with no alpha
    // property in its state at all. Later calls in the same case return the same property.
    NiAlphaProperty* Alpha() {
        if (!m_spAlpha) {
            m_spAlpha = new NiAlphaProperty();
            m_spProperties->SetProperty(m_spAlpha);
        }
        return m_spAlpha;
    }

    // A build from nothing: clearing first makes sure that no kept pass can influence the result,
    // which is what lets it serve as the reference for Refresh. The tests expect 0 on success and
    // -1 when an input is missing.
    std::int32_t Build() {
        NiD3DDefaultShader* pkShader = Shader();
        pkShader->ClearPasses();
        return pkShader->BuildPasses(m_spShape, nullptr, m_spBufferData.get(), m_spProperties, m_spEffects);
    }

    // One line per pass: its blend and fog states, then each stage's texture and colour
    // and alpha combination.
    Dump DumpPasses() {
        Dump kDump;
        NiD3DDefaultShader* pkShader = Shader();
        for (std::uint32_t p = 0; p < pkShader->GetPassCount(); ++p) {
            NiD3DShaderPass* pkPass = pkShader->GetPass(p);
            std::string kLine = "pass";
            std::uint32_t uiValue = 0;
            std::uint32_t uiDest = 0;
            // Receives the saved flag that the getter reports; this dump ignores it, while
            // DumpEverything prints it.
            bool bSaved = false;
            // Both factors must be recorded in the pass for the blend to be printed. An absent
            // "blend=" in an expected line therefore means that the pass does not record the pair,
            // as in the first pass of a build that has nothing to blend with yet.
            if (pkPass->GetRenderState(kRsSrcBlend, uiValue, bSaved) &&
                pkPass->GetRenderState(kRsDestBlend, uiDest, bSaved)) {
                kLine += std::string(" blend=") + BlendName(uiValue) + "," + BlendName(uiDest);
            }
            // Prints just an explicit switch-off. A pass that enables blending and one that leaves
            // the state alone both print nothing here.
            if (pkPass->GetRenderState(kRsAlphaBlendEnable, uiValue, bSaved) && uiValue == 0) kLine += " noblend";
            char acText[64];
            // States the pass does not record are left out, so "fog=0" differs from no fog entry:
            // the first turns fog off for the pass, the second leaves it as it is. Fog enable
            // prints as a plain number and the two colours as eight hex digits, for example "
            // fog=1 fogcolor=0xff000000".
            for (auto [uiState, pcName] : {std::pair{kRsFogEnable, "fog"}, std::pair{kRsFogColor, "fogcolor"},
                                           std::pair{kRsTextureFactor, "tfactor"}}) {
                if (pkPass->GetRenderState(uiState, uiValue, bSaved)) {
                    std::snprintf(acText, sizeof(acText), uiState == kRsFogEnable ? " %s=%u" : " %s=0x%08x", pcName,
                                  uiValue);
                    kLine += acText;
                }
            }
            for (std::uint32_t s = 0; s < pkPass->GetStageCount(); ++s) {
                NiD3DTextureStage* pkStage = pkPass->GetStage(s);
                const auto kFound = m_kLabels.find(pkStage->GetTexture());
                // A stage without a texture prints as "diffuse", and a texture that no helper
                // labelled prints as "?".
                kLine += " | " + (pkStage->GetTexture() ? (kFound != m_kLabels.end() ? kFound->second : "?")
                                                        : std::string("diffuse"));
                const NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
                // Reads one stage state, giving 0xFFFFFFFF when the stage has not recorded it. The
                // naming functions turn that into "?", so a missing operation or argument cannot
                // look like a real one.
                auto State = [&](std::uint32_t uiState) {
                    std::uint32_t uiState_ = 0;
                    bool bSave = false;
                    return pkStates->GetStageState(uiState, uiState_, bSave) ? uiState_ : 0xFFFFFFFFu;
                };
                kLine += std::string(" c=") + OpName(State(kTssColorOp)) + "(" + ArgName(State(kTssColorArg1)) + "," +
                         ArgName(State(kTssColorArg2)) + ")";
                kLine += std::string(" a=") + OpName(State(kTssAlphaOp)) + "(" + ArgName(State(kTssAlphaArg1)) + "," +
                         ArgName(State(kTssAlphaArg2)) + ")";
            }
            kDump.push_back(kLine);
        }
        return kDump;
    }

    // Runs the refresh with the fixture's inputs and a default transform and bound. Unlike Build
    // it does not clear the passes first, so the shader may keep what it has; that difference is
    // what the refresh test compares. Returns 0 on success.
    std::uint32_t Refresh() {
        const NiXform kWorld;
        const NiSphereBound kBound;
        return Shader()->RefreshPipeline(m_spShape, nullptr, m_spBufferData.get(), m_spProperties, m_spEffects,
                                         kWorld, kBound);
    }

    // Everything a pass holds: counts, render states, and per stage its number, texture,
    // transform and every recorded stage and sampler state with its saved flag.
    Dump DumpEverything() {
        Dump kDump;
        NiD3DDefaultShader* pkShader = Shader();
        char acText[96];
        for (std::uint32_t p = 0; p < pkShader->GetPassCount(); ++p) {
            const NiD3DShaderPass* pkPass = pkShader->GetPass(p);
            std::snprintf(acText, sizeof(acText), "pass %u: stages %u stored %u textured %u", p,
                          pkPass->GetStageCount(), pkPass->GetStoredStageCount(), pkPass->GetTexturedStageCount());
            kDump.push_back(acText);
            // Walks the state numbers 0 to 255 and skips what the pass has not recorded. A state
            // recorded in one dump but absent in another therefore gives a different number of
            // lines, even if its value would have had no effect.
            for (std::uint32_t uiState = 0; uiState < 256; ++uiState) {
                std::uint32_t uiValue = 0;
                bool bSaved = false;
                if (!pkPass->GetRenderState(uiState, uiValue, bSaved)) continue;
                std::snprintf(acText, sizeof(acText), " render %u = 0x%08x%s", uiState, uiValue, bSaved ? " saved" : "");
                kDump.push_back(acText);
            }
            for (std::uint32_t s = 0; s < pkPass->GetStageCount(); ++s) {
                const NiD3DTextureStage* pkStage = pkPass->GetStage(s);
                if (!pkStage) {
                    kDump.push_back(" no stage");
                    continue;
                }
                const auto kFound = m_kLabels.find(pkStage->GetTexture());
                // Prints the number the stage itself holds, not its position in the loop, so a
                // stage kept from an earlier build with a wrong number would show up in the
                // comparison.
                kDump.push_back(" stage " + std::to_string(pkStage->GetStage()) + " texture " +
                                (pkStage->GetTexture() ? (kFound != m_kLabels.end() ? kFound->second : "?") : "none") +
                                (pkStage->IsTransformEnabled() ? " transform" : ""));
                // The matrix counts only while the transform is enabled. Its values print with the
                // six decimals of std::to_string, so 0.25 appears as 0.250000 and smaller
                // differences than that do not show.
                if (pkStage->IsTransformEnabled()) {
                    std::string kMatrix = "  matrix";
                    for (const auto& afRow : pkStage->GetTextureTransform().m_aafM) {
                        for (float fValue : afRow) kMatrix += " " + std::to_string(fValue);
                    }
                    kDump.push_back(kMatrix);
                }
                const NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
                // Stage states and sampler states are numbered separately, both from 0, so the two
                // loops print different words before the number to keep the lines apart.
                for (std::uint32_t uiState = 0; uiState < NiD3DTextureStageStates::kStageStates; ++uiState) {
                    std::uint32_t uiValue = 0;
                    bool bSaved = false;
                    if (!pkStates->GetStageState(uiState, uiValue, bSaved)) continue;
                    std::snprintf(acText, sizeof(acText), "  stage state %u = 0x%08x%s", uiState, uiValue,
                                  bSaved ? " saved" : "");
                    kDump.push_back(acText);
                }
                for (std::uint32_t uiState = 0; uiState < NiD3DTextureStageStates::kSamplerStates; ++uiState) {
                    std::uint32_t uiValue = 0;
                    bool bSaved = false;
                    if (!pkStates->GetSamplerState(uiState, uiValue, bSaved)) continue;
                    std::snprintf(acText, sizeof(acText), "  sampler state %u = 0x%08x%s", uiState, uiValue,
                                  bSaved ? " saved" : "");
                    kDump.push_back(acText);
                }
            }
        }
        return kDump;
    }

    NiPointer<NiActiveProperties> m_spProperties;
    NiPointer<NiTexturingProperty> m_spTexturing;
    // Null until Alpha() is called, and null again after Reset.
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiEffectState> m_spEffects;
    // Second reference to the effects added through Effect(), in order of creation, so back() is
    // the latest one even after m_spEffects has been replaced.
    std::vector<NiPointer<NiTextureEffect>> m_kEffects;
    NiPointer<NiTriShape> m_spShape;
    // Owned here and lent to the shader as a raw pointer; left as constructed, since these tests
    // draw nothing from it.
    std::unique_ptr<NiDX9GeometryBufferData> m_spBufferData;
    // Keyed by address without owning the texture. The entries made by Texture() stay meaningful
    // because m_kTextures keeps those textures alive, so their addresses are not used again for
    // others.
    std::map<const NiTexture*, std::string> m_kLabels;
    std::vector<NiPointer<NiTexture>> m_kTextures;
};

}  // namespace

// The simplest case: the apply mode is left as the property was created, and one map needs one
// pass. The missing render state group shows that the pass records no render states whatsoever,
// which the text dump alone would not prove.
TEST_F(NiD3DDefaultShaderTest, BaseMapInModulateModeIsOnePassModulatedWithDiffuseAndNoBlendStates) {
    ASSERT_TRUE(Make(4, 4));
    m_spTexturing->SetBaseMap(MakeMap("base"));
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(DumpPasses(), Dump({"pass | base c=MODULATE(TEXTURE,DIFFUSE) a=MODULATE(TEXTURE,DIFFUSE)"}));
    EXPECT_EQ(Shader()->GetPass(0)->GetRenderStateGroup(), nullptr);
}

// One row of the table test below: the limits and capability to create the renderer with, the
// inputs to set, and the lines DumpPasses must give.
struct PassCase {
    const char* m_pcName;
    std::uint32_t m_uiStages;
    std::uint32_t m_uiTextures;
    bool m_bTextureAlpha;
    // The parameter names the class that TEST_F generates for the test, declared here ahead of the
    // macro. The lambdas are written inside that class's body, so they can reach the fixture's
    // protected members through this reference; a renamed test must be renamed here too.
    std::function<void(class NiD3DDefaultShaderTest_BuildsThePassesOfEachCase_Test&)> m_kSetUp;
    Dump m_kExpected;
};

// Each case gets fresh inputs and its own renderer, then its passes are compared as text. The
// strings below are the stage combinations that several cases share.
TEST_F(NiD3DDefaultShaderTest, BuildsThePassesOfEachCase) {
    using T = NiD3DDefaultShaderTest_BuildsThePassesOfEachCase_Test;
    const std::string kModDiffuse = "c=MODULATE(TEXTURE,DIFFUSE) a=MODULATE(TEXTURE,DIFFUSE)";
    const std::string kProjected = "c=SELECTARG1(TEXTURE,CURRENT) a=SELECTARG2(TEXTURE,CURRENT)";
    const std::string kClip = "c=MODULATE(TEXTURE,CURRENT) a=SELECTARG2(TEXTURE,CURRENT)";
    const std::string kDecal = "c=BLENDTEXTUREALPHA(TEXTURE,CURRENT) a=SELECTARG2(TEXTURE,CURRENT)";
    const std::vector<PassCase> kCases = {
        {"replace with base and detail", 4, 4, true,
         [](T& t) {
             // In replace mode the base takes its texture alone, without the diffuse colour. The
             // detail map then multiplies the colour by two times its own and passes the alpha on
             // unchanged.
             t.m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.m_spTexturing->SetDetailMap(t.MakeMap("detail"));
         },
         {"pass | base c=SELECTARG1(TEXTURE,CURRENT) a=SELECTARG1(TEXTURE,CURRENT)"
          " | detail c=MODULATE2X(TEXTURE,CURRENT) a=SELECTARG2(TEXTURE,CURRENT)"}},
        {"two projected lights with clipping planes", 4, 4, true,
         [](T& t) {
             // Each light needs two stages, itself and its clip texture. The first pass writes
             // light1, the second adds light2 with (ONE, ONE), and the third multiplies the sum by
             // the base, since (ZERO, SRCCOLOR) keeps destination times source. The result is
             // (light1 + light2) * base.
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.Effect("light1", NiTextureEffect::PROJECTED_LIGHT, true);
             t.Effect("light2", NiTextureEffect::PROJECTED_LIGHT, true);
         },
         {"pass | light1 " + kProjected + " | clip " + kClip,
          "pass blend=ONE,ONE | light2 " + kProjected + " | clip " + kClip,
          "pass blend=ZERO,SRCCOLOR | base " + kModDiffuse}},
        {"five decals blended by texture alpha", 8, 8, true,
         [](T& t) {
             // One base and five decals make six stages, which fit in a single pass under the
             // limit of eight. Each decal blends over the colour so far by its texture alpha and
             // leaves the alpha as it was.
             t.m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             for (std::uint32_t i = 0; i < 5; ++i) t.m_spTexturing->SetDecalMap(i, t.MakeMap("decal" + std::to_string(i)));
         },
         {"pass | base c=SELECTARG1(TEXTURE,CURRENT) a=SELECTARG1(TEXTURE,CURRENT) | decal0 " + kDecal + " | decal1 " +
          kDecal + " | decal2 " + kDecal + " | decal3 " + kDecal + " | decal4 " + kDecal}},
        {"a fog map without texture-alpha blending", 4, 4, false,
         [](T& t) {
             // Without the texture-alpha operation the fog map's stage is expected to select its
             // texture for colour and alpha, in place of a blend by alpha.
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.Effect("fogmap", NiTextureEffect::FOG_MAP);
         },
         {"pass | base " + kModDiffuse + " | fogmap c=SELECTARG1(TEXTURE,CURRENT) a=SELECTARG1(TEXTURE,CURRENT)"}},
        {"fog with a single pass", 4, 4, true,
         [](T& t) {
             // With one pass the fog needs no special treatment, so the pass is expected to record
             // no fog state.
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             NiPointer<NiFogProperty> spFog = new NiFogProperty();
             spFog->SetFog(true);
             t.m_spProperties->SetProperty(spFog);
         },
         {"pass | base " + kModDiffuse}},
        {"fog over three passes", 4, 4, true,
         [](T& t) {
             // Fog is split so that the passes add up to the single-pass result. With fog factor
             // f, black fog gives f * (light1 + light2); the unfogged base scales that; the last
             // pass draws black, which fog turns into (1 - f) * fog colour, and adds it. For f =
             // 0.75 and diffuse alpha 1 that is 0.75 of the lit colour plus 0.25 of the fog
             // colour.
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.Effect("light1", NiTextureEffect::PROJECTED_LIGHT, true);
             t.Effect("light2", NiTextureEffect::PROJECTED_LIGHT, true);
             NiPointer<NiFogProperty> spFog = new NiFogProperty();
             spFog->SetFog(true);
             t.m_spProperties->SetProperty(spFog);
             // The colour is set in the renderer's state cache and not on the fog property; the
             // last pass must repeat this value.
             t.m_spRenderer->GetRenderState()->SetRenderState(kRsFogColor, 0xFF112233u);
         },
         // (ONE, ONE) adds to a fogged pass: black; (ZERO, SRCCOLOR) scales it: no fog.
         {"pass fog=1 fogcolor=0xff000000 | light1 " + kProjected + " | clip " + kClip,
          "pass blend=ONE,ONE fog=1 fogcolor=0xff000000 | light2 " + kProjected + " | clip " + kClip,
          "pass blend=ZERO,SRCCOLOR fog=0 | base " + kModDiffuse,
          "pass blend=SRCALPHA,ONE fog=1 fogcolor=0xff112233 tfactor=0xff000000"
          " | diffuse c=SELECTARG1(TFACTOR,CURRENT) a=SELECTARG1(DIFFUSE,CURRENT)"}},
        {"an effect whose texture has no usable format", 4, 4, true,
         [](T& t) {
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             // Replaces the labelled texture that Effect() has just given the light. The light
             // must then be left out, so the base keeps its pass and its diffuse modulation as if
             // there were no effect.
             t.Effect("light1", NiTextureEffect::PROJECTED_LIGHT)->SetEffectTexture(new BareTexture());
         },
         {"pass | base " + kModDiffuse}},
        {"one plain light and a base map", 4, 4, true,
         [](T& t) {
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.Effect("light1", NiTextureEffect::PROJECTED_LIGHT);
         },
         // The light is the only modulating stage and carries the diffuse colour.
         {"pass | light1 c=MODULATE(TEXTURE,DIFFUSE) a=SELECTARG2(TEXTURE,DIFFUSE)"
          " | base c=MODULATE(TEXTURE,CURRENT) a=SELECTARG1(TEXTURE,CURRENT)"}},
    };
    for (const PassCase& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcName);
        // Reset runs while the previous case's renderer still exists, so its passes are cleared
        // before Make replaces it. The set-up comes after Make because some cases write to the
        // renderer's state cache.
        Reset();
        ASSERT_TRUE(Make(kCase.m_uiStages, kCase.m_uiTextures, kCase.m_bTextureAlpha));
        kCase.m_kSetUp(*static_cast<T*>(this));
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(DumpPasses(), kCase.m_kExpected);
    }
}

// Checks limits and not exact passes: whatever the mix, the build must succeed and no pass may use
// more stages or textures than the device allows.
TEST_F(NiD3DDefaultShaderTest, EveryMixOfMapsEffectsAndLimitsEndsWithinTheLimits) {
    // A bounded random walk over maps, alpha and fog, effects and device limits, on one
    // device with texture-alpha blending and bump mapping and one with neither.
    std::mt19937 kRandom(67);
    // Gives a value from 0 to uiCount - 1; uiCount must not be 0.
    auto Pick = [&](std::uint32_t uiCount) { return static_cast<std::uint32_t>(kRandom() % uiCount); };
    std::vector<NiPointer<NiTriShape>> kShapes;
    // Shapes with 0 to 3 texture sets. The maps below choose a set from 0 to 3 on their own, so
    // they often ask for one that the geometry lacks, for example set 3 on a shape with two.
    for (std::uint16_t usSets = 0; usSets < 4; ++usSets) {
        kShapes.push_back(new NiTriShape(render_test::MakeShape(3, false, false, usSets)));
    }
    for (const bool bCapable : {true, false}) {
        Reset();
        ASSERT_TRUE(Make(8, 8, bCapable, bCapable));
        for (int iStep = 0; iStep < 1000; ++iStep) {
            Reset();
            m_spShape = kShapes[Pick(4)];
            NiDX9Renderer::StageLimits kLimits;
            // Both limits run from 2 to 8 (2 + 0 up to 2 + 6) and are drawn apart, so there may be
            // more stages than textures or the reverse. They are set on the renderer class after
            // the renderer was made, so the build has to read the current values.
            kLimits.m_uiMaxTextureBlendStages = 2 + Pick(7);
            kLimits.m_uiMaxSimultaneousTextures = 2 + Pick(7);
            kLimits.m_uiMaxSamplers = 16;
            NiDX9Renderer::SetStageLimits(kLimits);

            m_spTexturing->SetApplyMode(static_cast<NiTexturingProperty::ApplyMode>(Pick(3)));
            // Three equally likely inputs: no map, a map without a texture, and a map with one.
            // The middle case matters because a map's presence does not mean that it can be drawn.
            auto SomeMap = [&](const char* pcLabel) -> Map* {
                switch (Pick(3)) {
                    case 0: return nullptr;
                    case 1: return new Map(nullptr, Pick(4));
                    default: return new Map(Texture(pcLabel), Pick(4));
                }
            };
            m_spTexturing->SetBaseMap(SomeMap("base"));
            m_spTexturing->SetDarkMap(SomeMap("dark"));
            m_spTexturing->SetDetailMap(SomeMap("detail"));
            m_spTexturing->SetGlossMap(SomeMap("gloss"));
            m_spTexturing->SetGlowMap(SomeMap("glow"));
            if (Pick(2)) m_spTexturing->SetBumpMap(new NiTexturingProperty::BumpMap(Texture("bump"), 0));
            // Between 0 and 8 decals. A null result skips its index, so the decal slots can have
            // gaps.
            const std::uint32_t uiDecals = Pick(9);
            for (std::uint32_t i = 0; i < uiDecals; ++i) {
                if (Map* pkDecal = SomeMap("decal")) m_spTexturing->SetDecalMap(i, pkDecal);
            }
            // Random low ten bits reach combinations of blending and testing that the named
            // setters would take many cases to cover.
            if (Pick(2)) Alpha()->SetFlags(static_cast<std::uint16_t>(kRandom() & 0x3FF));
            if (Pick(2)) {
                NiPointer<NiFogProperty> spFog = new NiFogProperty();
                spFog->SetFog(true);
                m_spProperties->SetProperty(spFog);
            }
            // The count is drawn once, in the loop's initialiser, giving 0 to 3 lights; the
            // shadows below run from 0 to 2 the same way. Each draws for itself whether it has a
            // clipping plane.
            for (std::uint32_t i = Pick(4); i > 0; --i) Effect("light", NiTextureEffect::PROJECTED_LIGHT, Pick(2));
            for (std::uint32_t i = Pick(3); i > 0; --i) Effect("shadow", NiTextureEffect::PROJECTED_SHADOW, Pick(2));
            if (Pick(2)) Effect("env", NiTextureEffect::ENVIRONMENT_MAP)->SetTextureCoordGen(
                static_cast<NiTextureEffect::CoordGenType>(Pick(5)));
            if (Pick(2)) Effect("fogmap", NiTextureEffect::FOG_MAP);

            // No frame is started between steps, and it is the start of a frame that empties these
            // lists, so the test empties them itself before each build.
            Shader()->ResetEffectLists();
            ASSERT_EQ(Build(), 0) << "step " << iStep;
            for (std::uint32_t p = 0; p < Shader()->GetPassCount(); ++p) {
                const NiD3DShaderPass* pkPass = Shader()->GetPass(p);
                ASSERT_NE(pkPass, nullptr);
                EXPECT_LE(pkPass->GetStageCount(), kLimits.m_uiMaxTextureBlendStages) << "step " << iStep;
                EXPECT_LE(pkPass->GetTexturedStageCount(), kLimits.m_uiMaxSimultaneousTextures) << "step " << iStep;
                // The stored stages must match the counted ones, so no stage is left behind beyond
                // the end of a pass.
                EXPECT_EQ(pkPass->GetStoredStageCount(), pkPass->GetStageCount()) << "step " << iStep;
            }
        }
    }
    Reset();
}

// Calls BuildPasses directly because Build always passes complete inputs. A failed build must also
// leave no partial passes, which the last check covers.
TEST_F(NiD3DDefaultShaderTest, BuildWithoutItsInputsGivesMinusOneAndNoPasses) {
    ASSERT_TRUE(Make(4, 4));
    m_spTexturing->SetBaseMap(MakeMap("base"));
    EXPECT_EQ(Shader()->BuildPasses(m_spShape, nullptr, nullptr, m_spProperties, m_spEffects), -1);
    // Without geometry the buffer data needs every stream buffer and a property state.
    EXPECT_EQ(Shader()->BuildPasses(nullptr, nullptr, m_spBufferData.get(), nullptr, m_spEffects), -1);
    EXPECT_EQ(Shader()->GetPassCount(), 0u);
}

TEST_F(NiD3DDefaultShaderTest, EffectListsAreFiledPerStateAndEmptiedAtFrameStart) {
    ASSERT_TRUE(Make(4, 4));
    Effect("light1", NiTextureEffect::PROJECTED_LIGHT, true);
    Effect("light2", NiTextureEffect::PROJECTED_LIGHT);
    Effect("shadow", NiTextureEffect::PROJECTED_SHADOW, true);
    Effect("env", NiTextureEffect::ENVIRONMENT_MAP);
    // Switched off after it was added but before the lists are filled, so it must appear in none
    // of them.
    Effect("off", NiTextureEffect::PROJECTED_SHADOW)->SetSwitch(false);
    Shader()->SetEffectState(m_spEffects);
    using D = NiD3DDefaultShader;
    // Four effects are switched on and no list holds more than one, so each lies in a list of its
    // own: light1 and light2 are kept apart although they differ only in the clipping plane.
    const std::uint32_t auiExpected[D::EFFECT_LIST_COUNT] = {1, 1, 1, 0, 1, 0};
    for (std::uint32_t i = 0; i < D::EFFECT_LIST_COUNT; ++i) {
        EXPECT_EQ(Shader()->GetEffectCount(static_cast<D::EffectList>(i)), auiExpected[i]) << i;
    }
    // Starting a frame must empty the lists. The frame is finished at the end so that the renderer
    // is not left inside one.
    ASSERT_TRUE(m_spRenderer->StartFrame());
    for (std::uint32_t i = 0; i < D::EFFECT_LIST_COUNT; ++i) {
        EXPECT_EQ(Shader()->GetEffectCount(static_cast<D::EffectList>(i)), 0u) << i;
    }
    m_spRenderer->FinishFrame();
}

TEST_F(NiD3DDefaultShaderTest, PipelineRestoresLightingAndReadsTheTextureOperationCaps) {
    ASSERT_TRUE(Make(4, 4, true, true));
    EXPECT_TRUE(Shader()->CanBlendTextureAlpha());
    // The luminance bump operation, the one bump operation that Make reports as supported here.
    EXPECT_EQ(Shader()->GetBumpOperation(), 23u);
    EXPECT_TRUE(Shader()->BindRenderer(m_spRenderer));  // already bound: nothing to do

    // A textured base map in replace mode switches lighting off for the draw only.
    m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    m_spTexturing->SetBaseMap(MakeMap("base"));
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    pkCache->SetRenderState(kRsLighting, 1);
    const NiXform kWorld;
    const NiSphereBound kBound;
    NiD3DDefaultShader* pkShader = Shader();
    ASSERT_EQ(pkShader->BeginPipeline(m_spShape, nullptr, m_spBufferData.get(), m_spProperties, m_spEffects, kWorld,
                                      kBound),
              0u);
    const std::uint32_t uiDuring = pkCache->GetRenderState(kRsLighting);
    EXPECT_EQ(pkShader->RefreshPipeline(m_spShape, nullptr, m_spBufferData.get(), m_spProperties, m_spEffects, kWorld,
                                        kBound),
              0u);
    EXPECT_EQ(pkShader->StartPasses(), 1u);
    // Writes the opposite of the value read after BeginPipeline, so the final check can pass only
    // if EndPipeline sets the lighting state itself.
    pkCache->SetRenderState(kRsLighting, uiDuring == 0 ? 1u : 0u);
    pkShader->EndPipeline(m_spShape, nullptr, m_spBufferData.get(), m_spProperties, m_spEffects, kWorld, kBound);
    EXPECT_EQ(pkCache->GetRenderState(kRsLighting), uiDuring);
}

// Uses a shader of its own instead of the renderer's default one, so the same object is bound to
// three renderers in turn. The bump operation must follow the renderer: luminance, plain, or
// DISABLE when neither is reported.
TEST_F(NiD3DDefaultShaderTest, BoundToAnotherRendererTheShaderTakesThatRenderersBumpOperation) {
    struct Case {
        std::uint32_t m_uiTextureOpCaps;
        std::uint32_t m_uiBumpOperation;
    };
    NiPointer<NiD3DDefaultShader> spShader = new NiD3DDefaultShader;
    for (const Case& kCase : {Case{TextureOpCapsBit(kTopBumpEnvMapLuminance), kTopBumpEnvMapLuminance},
                              Case{TextureOpCapsBit(kTopBumpEnvMap), kTopBumpEnvMap}, Case{0u, kTopDisable}}) {
        // Unbound first: a new renderer may take the address of the one let go.
        spShader->BindRenderer(nullptr);
        // Set before the renderer is made, as in Make, so that binding sees this case's
        // capabilities.
        Caps().m_uiTextureOpCaps = kCase.m_uiTextureOpCaps;
        ASSERT_TRUE(MakeRenderer());
        ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
        EXPECT_EQ(spShader->GetBumpOperation(), kCase.m_uiBumpOperation) << OpName(kCase.m_uiBumpOperation);
    }
    // Lets go of the last renderer before TearDown takes it away.
    spShader->BindRenderer(nullptr);
}

TEST_F(NiD3DDefaultShaderTest, ClipStageMakesUTheSignedDistanceToThePlanePlusAHalf) {
    ASSERT_TRUE(Make(4, 4));
    // The renderer's first camera: right (0, 0, 1), up (0, 1, 0), looking down x from the origin.
    for (const auto eType : {NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::PROJECTED_SHADOW}) {
        Reset();
        NiTextureEffect* pkEffect = Effect("effect", eType, true);
        // The plane x = 2, facing along positive x. The effect gets no transform of its own, so
        // the expected numbers use the plane as given.
        pkEffect->SetModelClippingPlane(NiPlaneEq(NiVec3(1.0f, 0.0f, 0.0f), 2.0f));
        pkEffect->UpdateProjection();
        ASSERT_EQ(Build(), 0);
        // The clip stage is found by the renderer's two-by-one texture, since its pass and
        // position are not what this test fixes.
        const NiD3DTextureStage* pkClip = nullptr;
        for (std::uint32_t p = 0; p < Shader()->GetPassCount(); ++p) {
            for (std::uint32_t s = 0; s < Shader()->GetPass(p)->GetStageCount(); ++s) {
                const NiD3DTextureStage* pkStage = Shader()->GetPass(p)->GetStage(s);
                if (pkStage->GetTexture() == m_spRenderer->GetTwoByOneTexture()) pkClip = pkStage;
            }
        }
        ASSERT_NE(pkClip, nullptr);
        EXPECT_TRUE(pkClip->IsTransformEnabled());
        // A shadow's plane faces the other way.
        const float fSign = eType == NiTextureEffect::PROJECTED_SHADOW ? -1.0f : 1.0f;
        // The camera looks down x, so depth in camera space equals world x. A light expects (0, 0,
        // 1, -1.5): u = x - 2 + 0.5, which is 0.5 on the plane and 1.5 at x = 3. A shadow expects
        // (0, 0, -1, 2.5): again 0.5 on the plane, but -0.5 at x = 3.
        const float afColumn[4] = {0.0f, 0.0f, fSign, 0.5f - 2.0f * fSign};
        // Only the first column is compared, because it alone produces u.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(pkClip->GetTextureTransform().m_aafM[i][0], afColumn[i]) << i;
    }
}

// One row of the refresh test: the first function sets the inputs of the first refresh, the second
// changes something before the next.
struct RefreshCase {
    const char* m_pcName;
    std::function<void(class NiD3DDefaultShaderTest_ARefreshAfterAnyInputChangedHasThePassesOfANewBuild_Test&)>
        m_kSetUp;
    std::function<void(class NiD3DDefaultShaderTest_ARefreshAfterAnyInputChangedHasThePassesOfANewBuild_Test&)>
        m_kChange;
};

// The shader may keep passes between refreshes, so each case changes one kind of input and
// requires the refreshed passes to equal a full build in every recorded state. An input the shader
// starts to depend on needs a case here, or stale passes can go unseen.
TEST_F(NiD3DDefaultShaderTest, ARefreshAfterAnyInputChangedHasThePassesOfANewBuild) {
    using T = NiD3DDefaultShaderTest_ARefreshAfterAnyInputChangedHasThePassesOfANewBuild_Test;
    auto Fog = [](T& t) {
        NiPointer<NiFogProperty> spFog = new NiFogProperty();
        spFog->SetFog(true);
        t.m_spProperties->SetProperty(spFog);
        return spFog;
    };
    // The limits belong to the renderer class, not to one renderer. Make sets them anew for each
    // case, which is why set-ups that call this must run after Make.
    auto Limits = [](std::uint32_t uiStages, std::uint32_t uiTextures, std::uint32_t uiSamplers = 16) {
        NiDX9Renderer::StageLimits kLimits;
        kLimits.m_uiMaxTextureBlendStages = uiStages;
        kLimits.m_uiMaxSimultaneousTextures = uiTextures;
        kLimits.m_uiMaxSamplers = uiSamplers;
        NiDX9Renderer::SetStageLimits(kLimits);
    };
    // Several passes: a dark map and a detail map beside the base on two stages.
    auto ThreeMapsOnTwoStages = [&](T& t) {
        t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
        t.m_spTexturing->SetDarkMap(t.MakeMap("dark"));
        t.m_spTexturing->SetDetailMap(t.MakeMap("detail"));
        Limits(2, 2);
    };
    auto Base = [](T& t) { t.m_spTexturing->SetBaseMap(t.MakeMap("base")); };
    const std::vector<RefreshCase> kCases = {
        {"nothing", Base, [](T&) {}},
        {"the base map's texture", Base, [](T& t) { t.m_spTexturing->GetBaseMap()->SetTexture(t.Texture("other")); }},
        {"a new base map", Base, [](T& t) { t.m_spTexturing->SetBaseMap(t.MakeMap("other")); }},
        {"a new property with the same maps", Base,
         [](T& t) {
             // The texture stays the same while both the property and the map are new objects. The
             // fixture's own pointer is moved along so that it still names the property in the
             // state.
             NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
             spTexturing->SetBaseMap(new Map(t.m_spTexturing->GetBaseTexture(), 0));
             t.m_spTexturing = spTexturing;
             t.m_spProperties->SetProperty(spTexturing);
         }},
        {"the base map's clamp mode", Base,
         [](T& t) { t.m_spTexturing->GetBaseMap()->SetClampMode(NiTexturingProperty::CLAMP_S_WRAP_T); }},
        {"the base map's filter mode", Base,
         [](T& t) { t.m_spTexturing->GetBaseMap()->SetFilterMode(NiTexturingProperty::FILTER_TRILERP); }},
        {"the base map's texture coordinates", Base, [](T& t) { t.m_spTexturing->GetBaseMap()->SetTextureIndex(1); }},
        {"geometry with fewer texture sets", [](T& t) { t.m_spTexturing->SetBaseMap(new Map(t.Texture("base"), 1)); },
         [](T& t) { t.m_spShape = new NiTriShape(render_test::MakeShape(3, false, false, 1)); }},
        {"geometry without texture sets", Base,
         [](T& t) { t.m_spShape = new NiTriShape(render_test::MakeShape(3, false, false, 0)); }},
        {"the apply mode to replace", Base,
         [](T& t) { t.m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE); }},
        {"the apply mode to decal", Base, [](T& t) { t.m_spTexturing->SetApplyMode(NiTexturingProperty::APPLY_DECAL); }},
        {"the base map taken away", Base, [](T& t) { t.m_spTexturing->SetBaseMap(nullptr); }},
        {"the base map's texture taken away", Base, [](T& t) { t.m_spTexturing->GetBaseMap()->SetTexture(nullptr); }},
        {"a base map given", [](T&) {}, Base},
        {"a dark map", Base, [](T& t) { t.m_spTexturing->SetDarkMap(t.MakeMap("dark")); }},
        {"a detail map", Base, [](T& t) { t.m_spTexturing->SetDetailMap(t.MakeMap("detail")); }},
        {"a glow map", Base, [](T& t) { t.m_spTexturing->SetGlowMap(t.MakeMap("glow")); }},
        {"a gloss map", Base, [](T& t) { t.m_spTexturing->SetGlossMap(t.MakeMap("gloss")); }},
        {"a decal", Base, [](T& t) { t.m_spTexturing->SetDecalMap(0, t.MakeMap("decal")); }},
        {"a map transform", Base,
         [](T& t) {
             // A scale, rotation and offset on the map; the comparison covers it through the
             // matrix lines of DumpEverything.
             t.m_spTexturing->GetBaseMap()->SetTextureTransform(
                 new NiUVTransform(NiVec2(0.25f, 0.5f), 0.5f, NiVec2(2.0f, 3.0f), NiVec2(0.5f, 0.5f)));
         }},
        {"blending with alpha", Base,
         [](T& t) {
             t.Alpha()->SetAlphaBlending(true);
             t.Alpha()->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
         }},
        {"alpha testing over several passes", ThreeMapsOnTwoStages, [](T& t) { t.Alpha()->SetAlphaTesting(true); }},
        {"the textures of several passes reserving alpha",
         [&](T& t) {
             ThreeMapsOnTwoStages(t);
             t.Alpha()->SetAlphaTesting(true);
         },
         [](T& t) {
             // Changes all three textures but no other setting, with alpha testing left on, so
             // only the textures can tell the shader that its passes are out of date.
             t.m_spTexturing->GetBaseMap()->SetTexture(t.Texture("base2"));
             t.m_spTexturing->GetDarkMap()->SetTexture(t.Texture("dark2"));
             t.m_spTexturing->GetDetailMap()->SetTexture(t.Texture("detail2"));
         }},
        {"the alpha source function", [&](T& t) {
             ThreeMapsOnTwoStages(t);
             t.Alpha()->SetAlphaBlending(true);
             t.Alpha()->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
         },
         [](T& t) { t.Alpha()->SetSrcBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA); }},
        {"fog over one pass", Base, [&](T& t) { Fog(t); }},
        {"fog over several passes", ThreeMapsOnTwoStages, [&](T& t) { Fog(t); }},
        {"the fog colour of a fog pass",
         [&](T& t) {
             // The colour of the fog pass comes from the state cache and not from an object handed
             // to the refresh, so comparing the properties alone would miss this change.
             ThreeMapsOnTwoStages(t);
             Fog(t);
         },
         [&](T& t) { t.m_spRenderer->GetRenderState()->SetRenderState(kRsFogColor, 0xFF102030u); }},
        {"fewer stages", ThreeMapsOnTwoStages, [&](T&) { Limits(2, 3); }},
        {"more stages", ThreeMapsOnTwoStages, [&](T&) { Limits(4, 4); }},
        {"fewer samplers", ThreeMapsOnTwoStages, [&](T&) { Limits(2, 2, 1); }},
        {"a projected light", Base, [](T& t) { t.Effect("light", NiTextureEffect::PROJECTED_LIGHT); }},
        {"an environment map", Base, [](T& t) { t.Effect("env", NiTextureEffect::ENVIRONMENT_MAP); }},
        {"a projected light switched off", [](T& t) {
             t.m_spTexturing->SetBaseMap(t.MakeMap("base"));
             t.Effect("light", NiTextureEffect::PROJECTED_LIGHT);
         },
         [](T& t) {
             // Switches the light off and also supplies an empty effect state; m_kEffects still
             // holds the light, so it outlives the state it was added to.
             t.m_kEffects.back()->SetSwitch(false);
             t.m_spEffects = new NiEffectState();
         }},
    };
    for (const RefreshCase& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcName);
        Reset();
        ASSERT_TRUE(Make(4, 4));
        kCase.m_kSetUp(*static_cast<T*>(this));
        // The first refresh creates the passes that the second one, after the change, may keep or
        // must replace.
        ASSERT_EQ(Refresh(), 0u);
        kCase.m_kChange(*static_cast<T*>(this));
        ASSERT_EQ(Refresh(), 0u);
        // A refresh prepares passes without starting one, so none may be current afterwards.
        EXPECT_EQ(Shader()->GetCurrentPass(), nullptr);
        // Taken before Build, which clears the passes this text describes.
        const Dump kRefreshed = DumpEverything();
        ASSERT_EQ(Build(), 0);
        EXPECT_EQ(kRefreshed, DumpEverything());
        // And once more with nothing changed since the new build.
        ASSERT_EQ(Refresh(), 0u);
        EXPECT_EQ(kRefreshed, DumpEverything());
    }
    // Without its inputs a refresh leaves no passes, kept ones included.
    Reset();
    ASSERT_TRUE(Make(4, 4));
    Base(*static_cast<T*>(this));
    ASSERT_EQ(Refresh(), 0u);
    const NiXform kWorld;
    const NiSphereBound kBound;
    // Valid passes exist from the refresh just before, so this shows that a missing buffer data
    // both reports -1, seen here as an unsigned value, and drops the kept passes.
    EXPECT_EQ(Shader()->RefreshPipeline(m_spShape, nullptr, nullptr, m_spProperties, m_spEffects, kWorld, kBound),
              static_cast<std::uint32_t>(-1));
    EXPECT_EQ(Shader()->GetPassCount(), 0u);
}
