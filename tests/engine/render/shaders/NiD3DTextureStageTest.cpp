/*
 * Checks how recorded texture stage, sampler and render states reach the device, and how the
 * pooled objects that hold them are reused. A stage owns a state set; applying the stage sends the
 * set through the renderer's state cache, together with the texture, its transform and the
 * adjustments that the kind of texture needs. Each set or group keeps saved and unsaved entries
 * apart, and the saved ones can be restored later. The tests compare recorded values, cached
 * values and the device call log, which has to be emptied before the calls under test.
 */
#include "engine/render/shaders/NiD3DTextureStage.h"

#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Log = std::vector<std::string>;

// Stages over a renderer whose caps each test may change first; the full image converter
// turns pixel data into device textures.
class NiD3DTextureStageTest : public test_support::ShaderRendererTest {
protected:
    void SetUp() override {
        ShaderRendererTest::SetUp();
        // The converter is global, so the old one is kept here and put back in TearDown; otherwise
        // tests in other suites would run with this one.
        m_spPreviousConverter = NiBasicImageConverter::GetGlobal();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    }
    void TearDown() override {
        // The stages go first because they hold references to the texture. The texture is then let
        // go while the renderer still exists, and the old converter comes back after both.
        for (NiD3DTextureStage* pkStage : m_kStages) pkStage->DropReference();
        m_kStages.clear();
        m_spTexture = nullptr;
        m_spRenderer = nullptr;
        NiBasicImageConverter::SetGlobal(m_spPreviousConverter);
        m_spPreviousConverter = nullptr;
        ShaderRendererTest::TearDown();
    }
    NiD3DTextureStage* Stage(std::uint32_t uiStage) {
        // The list keeps the reference from CreateStage and TearDown drops it, so a test must not
        // drop a stage obtained here itself.
        m_kStages.push_back(NiD3DTextureStage::CreateStage());
        m_kStages.back()->SetStage(uiStage);
        return m_kStages.back();
    }
    // A 32-bit texture of the size, with or without its mipmaps.
    NiTexture* Texture(std::uint32_t uiWidth, std::uint32_t uiHeight, bool bMipmapped) {
        NiTexturePrefs kPrefs;
        kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
        kPrefs.m_iMipMapped = bMipmapped ? NiTexturePrefs::YES : NiTexturePrefs::NO;
        NiPointer<NiPixelData> spPixels = new NiPixelData(uiWidth, uiHeight, NiTexelFormat::R8G8B8A8, bMipmapped ? 0 : 1);
        // The fixture holds just the latest texture. A second call lets go of the one before,
        // which then lives on only if a stage or another owner holds it.
        m_spTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
        return m_spTexture;
    }
    std::uint32_t StageState(std::uint32_t uiStage, std::uint32_t uiState) const {
        std::uint32_t uiValue = 0;
        // Asks the device itself, so the value shows what was really sent. SamplerState below
        // reads the renderer's cache instead.
        Device()->GetTextureStageState(uiStage, uiState, uiValue);
        return uiValue;
    }
    std::uint32_t SamplerState(std::uint32_t uiStage, std::uint32_t uiState) const {
        return m_spRenderer->GetRenderState()->GetSamplerState(uiStage, uiState);
    }

    std::vector<NiD3DTextureStage*> m_kStages;
    NiPointer<NiTexture> m_spTexture;
    NiPointer<NiBasicImageConverter> m_spPreviousConverter;
};

}  // namespace

TEST_F(NiD3DTextureStageTest, AStateMovedBetweenUnsavedAndSavedIsCountedOnce) {
    NiD3DTextureStageStates* pkStates = NiD3DTextureStageStates::Create();
    pkStates->SetStageState(kTssTextureTransformFlags, 2, false);
    // Recording the same state with the other save flag moves its entry: unsaved goes from 1 to 0
    // and saved from 0 to 1. An entry left in both lists would be counted twice.
    pkStates->SetStageState(kTssTextureTransformFlags, 3, true);
    EXPECT_EQ(pkStates->GetStageUnsavedCount(), 0u);
    EXPECT_EQ(pkStates->GetStageSavedCount(), 1u);
    std::uint32_t uiValue = 0;
    bool bSaved = false;
    ASSERT_TRUE(pkStates->GetStageState(kTssTextureTransformFlags, uiValue, bSaved));
    EXPECT_EQ(uiValue, 3u);
    EXPECT_TRUE(bSaved);
    // A new value under the same flag replaces the old one, so the saved count stays at 1.
    pkStates->SetStageState(kTssTextureTransformFlags, 4, true);
    // Sampler state 0 goes unsaved, saved, unsaved, and ends as a single unsaved entry.
    pkStates->SetSamplerState(0, 3, false);
    pkStates->SetSamplerState(0, 1, true);
    pkStates->SetSamplerState(0, 1, false);
    EXPECT_EQ(pkStates->GetStageSavedCount(), 1u);
    EXPECT_EQ(pkStates->GetSamplerUnsavedCount(), 1u);
    EXPECT_EQ(pkStates->GetSamplerSavedCount(), 0u);
    // Beyond the tables: ignored.
    pkStates->SetStageState(33, 1, false);
    pkStates->SetSamplerState(14, 1, false);
    EXPECT_FALSE(pkStates->GetStageState(33, uiValue, bSaved));
    EXPECT_EQ(pkStates->GetStageUnsavedCount(), 0u);
    EXPECT_EQ(pkStates->GetSamplerUnsavedCount(), 1u);
    // Releasing empties the set and returns it to its pool. The old pointer can still be read here
    // because the pool keeps the object, but it no longer belongs to this test.
    pkStates->Release();
    EXPECT_EQ(pkStates->GetStageSavedCount(), 0u);
    EXPECT_EQ(pkStates->GetSamplerUnsavedCount(), 0u);
}

TEST_F(NiD3DTextureStageTest, ASetSendsItsStatesToItsStageWithSamplerStatesOneHigher) {
    // The device gets four blend stages, numbered 0 to 3, which makes 4 the first number that
    // Apply must ignore.
    ASSERT_TRUE(MakeRenderer(4, 4));
    NiD3DTextureStageStates* pkStates = NiD3DTextureStageStates::Create();
    pkStates->SetStageState(kTssColorOp, 7, false);
    // A saved entry is sent as well; 3 is not the stage's own starting value.
    pkStates->SetStageState(kTssAlphaArg1, 3, true);
    // Sampler states are recorded one below their Direct3D number and Apply adds the 1 back: the
    // magnification filter, 5 on the device, sits at 4 in the set.
    pkStates->SetSamplerState(kSampMagFilter - 1, 2, false);
    pkStates->Apply(2);
    EXPECT_EQ(StageState(2, kTssColorOp), 7u);
    EXPECT_EQ(StageState(2, kTssAlphaArg1), 3u);
    EXPECT_EQ(SamplerState(2, kSampMagFilter), 2u);
    // Sent without saving in the cache: a restore brings back the value saved before it.
    m_spRenderer->GetRenderState()->RestoreTextureStageState(2, kTssAlphaArg1);
    EXPECT_EQ(StageState(2, kTssAlphaArg1), 2u);
    TakeLog();
    // Stages beyond the device's blend stages are left alone.
    pkStates->Apply(4);
    EXPECT_EQ(TakeLog(), Log{});
    pkStates->Release();
}

TEST_F(NiD3DTextureStageTest, ApplyingASetAgainSendsWhatChangedSince) {
    ASSERT_TRUE(MakeRenderer(4, 4));
    struct Case {
        const char* m_pcName;
        // The set pointer is passed by reference because one case releases the set and puts
        // another in its place; the loop must then apply and release the new one.
        std::function<void(NiD3DStateCache&, NiD3DTextureStageStates*&)> m_kChange;
        Log m_kExpected;
    };
    // Each case sets up stage 1, makes one change and applies the set again. The expected log is
    // what that second Apply sends: only entries whose value differs from what the stage now
    // holds. If the cache was moved to colour operation 2 while the set still says 4, for
    // instance, the 4 is sent again and the filter is not.
    const std::vector<Case> kCases = {
        {"nothing", [](NiD3DStateCache&, NiD3DTextureStageStates*&) {}, {}},
        {"the set's colour operation",
         [](NiD3DStateCache&, NiD3DTextureStageStates*& rpkSet) { rpkSet->SetStageState(kTssColorOp, 7, false); },
         {"SetTextureStageState(1, 1, 7)"}},
        {"the set's filter",
         [](NiD3DStateCache&, NiD3DTextureStageStates*& rpkSet) { rpkSet->SetSamplerState(kSampMagFilter - 1, 1, true); },
         {"SetSamplerState(1, 5, 1)"}},
        {"the set emptied and filled again alike",
         [](NiD3DStateCache&, NiD3DTextureStageStates*& rpkSet) {
             // The contents end up the same as before, so nothing may be sent even though every
             // entry was removed and recorded anew.
             rpkSet->ClearStageStates();
             rpkSet->ClearSamplerStates();
             rpkSet->SetStageState(kTssColorOp, 4, false);
             rpkSet->SetSamplerState(kSampMagFilter - 1, 2, false);
         },
         {}},
        {"a state of the stage in the cache",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) { kCache.SetTextureStageState(1, kTssColorOp, 2); },
         {"SetTextureStageState(1, 1, 4)"}},
        {"a sampler state of the stage in the cache",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) { kCache.SetSamplerState(1, kSampMagFilter, 1); },
         {"SetSamplerState(1, 5, 2)"}},
        {"a state of another stage",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) {
             // Changes to stages 0 and 2 must not make stage 1 send its states again.
             kCache.SetTextureStageState(0, kTssColorOp, 2);
             kCache.SetSamplerState(2, kSampMagFilter, 1);
         },
         {}},
        {"a restored state of the stage",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) { kCache.RestoreTextureStageState(1, kTssColorOp); },
         {"SetTextureStageState(1, 1, 4)"}},
        {"another set applied to the stage",
         [](NiD3DStateCache&, NiD3DTextureStageStates*&) {
             // The other set leaves colour operation 5 on the stage, so the first set has to send
             // its 4 again. It has no sampler states, so the filter is still right and is not
             // sent.
             NiD3DTextureStageStates* pkOther = NiD3DTextureStageStates::Create();
             pkOther->SetStageState(kTssColorOp, 5, false);
             pkOther->Apply(1);
             pkOther->Release();
         },
         {"SetTextureStageState(1, 1, 4)"}},
        {"the stages switched off from the stage",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) { kCache.DisableStages(1, 4, 4); },
         {"SetTextureStageState(1, 1, 4)"}},
        {"the device defaults",
         [](NiD3DStateCache& kCache, NiD3DTextureStageStates*&) { kCache.InitTextureStageStates(4); },
         {"SetTextureStageState(1, 1, 4)", "SetSamplerState(1, 5, 2)"}},
        {"the set given back and taken again with other states",
         [](NiD3DStateCache&, NiD3DTextureStageStates*& rpkSet) {
             // The pool may hand back the same object, so the address of a set says nothing about
             // its contents. Colour operation 4 is already on the stage; only the new argument,
             // state 2 with value 3, has to go out.
             rpkSet->Release();
             rpkSet = NiD3DTextureStageStates::Create();
             rpkSet->SetStageState(kTssColorOp, 4, false);
             rpkSet->SetStageState(kTssColorArg1, 3, false);
         },
         {"SetTextureStageState(1, 2, 3)"}},
    };
    NiD3DStateCache& kCache = *m_spRenderer->GetRenderState();
    for (const Case& kCase : kCases) {
        // The colour operation's saved value is 1 from here on.
        kCache.SetTextureStageState(1, kTssColorOp, 1);
        kCache.SetTextureStageState(1, kTssColorOp, 2, true);
        // Starting the filter at 1 makes the first Apply a real change to 2.
        kCache.SetSamplerState(1, kSampMagFilter, 1);
        NiD3DTextureStageStates* pkSet = NiD3DTextureStageStates::Create();
        pkSet->SetStageState(kTssColorOp, 4, false);
        pkSet->SetSamplerState(kSampMagFilter - 1, 2, false);
        pkSet->Apply(1);
        kCase.m_kChange(kCache, pkSet);
        // Throws away the calls of the setup, the first Apply and the change itself, so that the
        // comparison covers the second Apply alone.
        TakeLog();
        pkSet->Apply(1);
        EXPECT_EQ(TakeLog(), kCase.m_kExpected) << kCase.m_pcName;
        pkSet->Release();
    }
}

TEST_F(NiD3DTextureStageTest, ARecordedCoordinateIndexWinsOverTheStageNumber) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DTextureStage* pkStage = Stage(0);
    // Without a recorded index a stage uses its own number, as stage 3 does below. Stage 0 records
    // 1, and Apply must not overwrite that with 0.
    pkStage->GetStageStates()->SetStageState(kTssTexCoordIndex, 1, false);
    EXPECT_TRUE(pkStage->Apply());
    EXPECT_EQ(StageState(0, kTssTexCoordIndex), 1u);
    NiD3DTextureStage* pkPlain = Stage(3);
    pkPlain->Apply();
    EXPECT_EQ(StageState(3, kTssTexCoordIndex), 3u);
}

TEST_F(NiD3DTextureStageTest, AnEnabledTransformIsSentOnEveryApplyAndADisabledOneClearsTheFlags) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DTextureStage* pkStage = Stage(2);
    // The texture is needed because a stage without one sends no transform at all.
    pkStage->SetTexture(Texture(16, 16, true));
    GfxMatrix4 kMatrix;
    kMatrix.m_aafM[3][0] = 0.5f;
    pkStage->SetTextureTransform(kMatrix);
    pkStage->SetTransformEnabled(true);
    pkStage->GetStageStates()->SetStageState(kTssTextureTransformFlags, 2, false);
    TakeLog();
    pkStage->Apply();
    // The matrix has not changed between the two calls, yet it is expected twice: transforms are
    // not held back the way unchanged states are.
    pkStage->Apply();
    const Log kTransforms = TakeLog("SetTransform(");
    ASSERT_EQ(kTransforms.size(), 2u);
    // Direct3D numbers the texture transforms from 16, so stage 2 uses 16 + 2 = 18. Searching
    // backwards from position 0 matches only at the start of the string.
    EXPECT_EQ(kTransforms[0].rfind("SetTransform(18, [", 0), 0u) << kTransforms[0];
    EXPECT_EQ(kTransforms[0], kTransforms[1]);
    EXPECT_EQ(StageState(2, kTssTextureTransformFlags), 2u);

    // The set still records 2 for the flags, but a disabled transform has to leave 0 on the
    // device, or the stage would go on using the old matrix.
    pkStage->SetTransformEnabled(false);
    pkStage->Apply();
    EXPECT_EQ(TakeLog("SetTransform("), Log{});
    EXPECT_EQ(StageState(2, kTssTextureTransformFlags), 0u);
}

// A stage without a texture binds none and does no sampler or transform work: its recorded
// mip filter stays and its enabled transform is not sent.
TEST_F(NiD3DTextureStageTest, AStageWithoutATextureLeavesItsSamplerAndTransformAlone) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DTextureStage* pkStage = Stage(1);
    // Filter mode 2 records a mip filter of 2. A texture without mipmaps would force it to 0, so
    // the 2 found after Apply shows that no texture adjustment ran.
    pkStage->SetFilterMode(2);
    pkStage->SetTransformEnabled(true);
    TakeLog();
    EXPECT_TRUE(pkStage->Apply());
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetTexture(1), nullptr);
    EXPECT_EQ(SamplerState(1, kSampMipFilter), 2u);
    EXPECT_EQ(TakeLog("SetTransform("), Log{});
}

TEST_F(NiD3DTextureStageTest, TextureKindsSetTheSamplerAndWrapStatesTheyNeed) {
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiSize;
        bool m_bMipmapped;
        bool m_bConditional;
        bool m_bClamped;
    };
    // The size 100 is not a power of two and 64 is. Under conditional support Direct3D accepts
    // other sizes only with clamped addressing, no wrapping and no mipmaps, so the first case
    // alone must be clamped.
    const Case akCases[] = {
        {"100x100, conditional support", 100, false, true, true},
        {"100x100, general support", 100, false, false, false},
        {"64x64 with mipmaps, conditional support", 64, true, true, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        // Every case needs a new renderer, because the caps have to be in place before it is
        // created. What the last round left is let go first, in the same order as in TearDown.
        for (NiD3DTextureStage* pkStage : m_kStages) pkStage->DropReference();
        m_kStages.clear();
        m_spTexture = nullptr;
        m_spRenderer = nullptr;
        // Conditional support is the two caps bits together; clearing both means that textures of
        // any size are supported in general.
        Caps().m_uiTextureCaps = kCase.m_bConditional
                                     ? (Caps().m_uiTextureCaps | kTextureCapsPow2 | kTextureCapsNonPow2Conditional)
                                     : (Caps().m_uiTextureCaps & ~(kTextureCapsPow2 | kTextureCapsNonPow2Conditional));
        ASSERT_TRUE(MakeRenderer());
        NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
        // The wrap states take two loops because Direct3D does not number 8 to 15 directly after 0
        // to 7. They all start at 15, so a cleared one can be told from one left alone.
        for (std::uint32_t uiState = kRsWrap0; uiState <= kRsWrap7; ++uiState) pkCache->SetRenderState(uiState, 15);
        for (std::uint32_t uiState = kRsWrap8; uiState <= kRsWrap15; ++uiState) pkCache->SetRenderState(uiState, 15);
        NiD3DTextureStage* pkStage = Stage(1);
        pkStage->SetTexture(Texture(kCase.m_uiSize, kCase.m_uiSize, kCase.m_bMipmapped));
        // Clamp mode 3 records wrapping, value 1, in both directions. A 3 in the sampler
        // afterwards can therefore come only from the adjustment for the texture.
        pkStage->SetClampMode(3);
        pkStage->SetFilterMode(2);
        pkStage->Apply();
        EXPECT_NE(pkCache->GetTexture(1), nullptr);
        // The recorded mip filter 2 survives only with mipmaps; without them it has to become 0,
        // whatever the caps say.
        EXPECT_EQ(SamplerState(1, kSampMipFilter), kCase.m_bMipmapped ? 2u : 0u);
        EXPECT_EQ(SamplerState(1, kSampAddressU), kCase.m_bClamped ? 3u : 1u);
        EXPECT_EQ(SamplerState(1, kSampAddressV), kCase.m_bClamped ? 3u : 1u);
        std::uint32_t uiWrapped = 0;
        for (std::uint32_t uiState = kRsWrap0; uiState <= kRsWrap7; ++uiState) uiWrapped += pkCache->GetRenderState(uiState) != 0;
        for (std::uint32_t uiState = kRsWrap8; uiState <= kRsWrap15; ++uiState) uiWrapped += pkCache->GetRenderState(uiState) != 0;
        // All 8 + 8 = 16 wrap states are cleared for the clamped texture, and otherwise none of
        // them is touched.
        EXPECT_EQ(uiWrapped, kCase.m_bClamped ? 0u : 16u);
    }
}

TEST_F(NiD3DTextureStageTest, ClampAndFilterModesComeFromTheRendererTables) {
    NiD3DTextureStage* pkStage = Stage(0);
    NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
    struct Case {
        std::uint32_t m_uiMode, m_uiU, m_uiV;
    };
    // In Direct3D 1 wraps and 3 clamps. The mode works per direction: mode 1 clamps U and wraps V,
    // mode 2 does the reverse.
    for (const Case& kCase : {Case{0, 3, 3}, Case{1, 3, 1}, Case{2, 1, 3}, Case{3, 1, 1}}) {
        pkStage->SetClampMode(kCase.m_uiMode);
        std::uint32_t uiU = 0, uiV = 0;
        // Starts as true so that the false expected below must have been written by the lookup.
        bool bSaved = true;
        ASSERT_TRUE(pkStates->GetSamplerState(kSampAddressU - 1, uiU, bSaved));
        EXPECT_FALSE(bSaved);
        ASSERT_TRUE(pkStates->GetSamplerState(kSampAddressV - 1, uiV, bSaved));
        EXPECT_EQ(uiU, kCase.m_uiU) << kCase.m_uiMode;
        EXPECT_EQ(uiV, kCase.m_uiV) << kCase.m_uiMode;
    }
    struct Filter {
        std::uint32_t m_uiMode, m_uiMin, m_uiMag, m_uiMip;
    };
    // The values are Direct3D filter types: 0 is none, 1 is point and 2 is linear. Mode 5, for
    // example, is linear within a level and point between levels. No renderer is made, as the
    // modes only change the recorded set.
    for (const Filter& kCase : {Filter{0, 1, 1, 0}, Filter{1, 2, 2, 0}, Filter{2, 2, 2, 2}, Filter{3, 1, 1, 1},
                                Filter{4, 1, 1, 2}, Filter{5, 2, 2, 1}}) {
        pkStage->SetFilterMode(kCase.m_uiMode);
        std::uint32_t uiMin = 0, uiMag = 0, uiMip = 0;
        bool bSaved = false;
        pkStates->GetSamplerState(kSampMinFilter - 1, uiMin, bSaved);
        pkStates->GetSamplerState(kSampMagFilter - 1, uiMag, bSaved);
        pkStates->GetSamplerState(kSampMipFilter - 1, uiMip, bSaved);
        EXPECT_EQ(uiMin, kCase.m_uiMin) << kCase.m_uiMode;
        EXPECT_EQ(uiMag, kCase.m_uiMag) << kCase.m_uiMode;
        EXPECT_EQ(uiMip, kCase.m_uiMip) << kCase.m_uiMode;
    }
}

TEST_F(NiD3DTextureStageTest, APooledStageGoesBackEmptiedWithItsSet) {
    NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
    NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
    pkStates->SetStageState(kTssColorOp, 4, false);
    pkStates->SetSamplerState(0, 3, true);
    pkStage->SetStage(3);
    pkStage->SetTransformEnabled(true);
    NiPointer<NiTexture> spTexture = static_cast<NiTexture*>(NiSourceTexture::CreateForStream());
    pkStage->SetTexture(spTexture);
    // Read just before the drop, because the pool is shared and its free count depends on what ran
    // earlier.
    const std::uint32_t uiFree = NiD3DTextureStage::GetPool()->GetFreeCount();
    EXPECT_EQ(pkStage->DropReference(), 0u);
    EXPECT_EQ(NiD3DTextureStage::GetPool()->GetFreeCount(), uiFree + 1);
    // The stage is read after its last reference went, which works because a pooled object is kept
    // and not deleted. It keeps its state set for the next user, but that set must be empty.
    EXPECT_EQ(pkStage->GetStageStates(), pkStates);
    EXPECT_EQ(pkStates->GetStageUnsavedCount() + pkStates->GetSamplerSavedCount(), 0u);
    EXPECT_EQ(pkStage->GetStage(), 0u);
    EXPECT_FALSE(pkStage->IsTransformEnabled());
    // Going back to the pool also lets go of the texture, so only spTexture is left holding it.
    EXPECT_EQ(spTexture->GetReferenceCount(), 1u);

    // A stage made outside the pool gives its set back and is deleted.
    auto* pkOwn = new NiD3DTextureStage();
    // Counted after the stage was made, when it already holds a set, so the set it gives back adds
    // exactly one.
    const std::uint32_t uiFreeSets = NiD3DTextureStageStates::GetPool()->GetFreeCount();
    pkOwn->AddReference();
    pkOwn->DropReference();
    EXPECT_EQ(NiD3DTextureStageStates::GetPool()->GetFreeCount(), uiFreeSets + 1);
}

TEST_F(NiD3DTextureStageTest, ASavedGroupStateIsPutBackByRestore) {
    ASSERT_TRUE(MakeRenderer());
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    pkCache->SetRenderState(kRsZWriteEnable, 1);
    NiD3DRenderStateGroup* pkGroup = NiD3DRenderStateGroup::Create();
    // Only the write state asks for its old value to be saved; lighting does not. That difference
    // decides what Restore brings back.
    pkGroup->SetRenderState(kRsZWriteEnable, 0, true);
    pkGroup->SetRenderState(kRsLighting, 0, false);
    pkGroup->Apply();
    // Starts at 1 so that the 0 expected next must have come from the device.
    std::uint32_t uiValue = 1;
    Device()->GetRenderState(kRsZWriteEnable, uiValue);
    EXPECT_EQ(uiValue, 0u);
    // The write state returns to 1, the value it had before Apply, while the unsaved lighting
    // state stays at the group's 0.
    pkGroup->Restore();
    Device()->GetRenderState(kRsZWriteEnable, uiValue);
    EXPECT_EQ(uiValue, 1u);
    Device()->GetRenderState(kRsLighting, uiValue);
    EXPECT_EQ(uiValue, 0u);
    pkGroup->Release();
}

TEST_F(NiD3DTextureStageTest, AGroupStateLivesInOneListAndItsNodesGoBackToTheirPool) {
    NiD3DRenderStateGroup* pkGroup = NiD3DRenderStateGroup::Create();
    pkGroup->SetRenderState(kRsCullMode, 1, false);
    pkGroup->SetRenderState(kRsFogEnable, 1, false);
    // Cull mode was recorded as unsaved and now moves to the saved list, leaving fog alone in the
    // unsaved one: one entry in each.
    pkGroup->SetRenderState(kRsCullMode, 2, true);
    EXPECT_EQ(pkGroup->GetUnsavedCount(), 1u);
    EXPECT_EQ(pkGroup->GetSavedCount(), 1u);
    std::uint32_t uiValue = 0;
    bool bSaved = false;
    ASSERT_TRUE(pkGroup->GetRenderState(kRsCullMode, uiValue, bSaved));
    EXPECT_EQ(uiValue, 2u);
    EXPECT_TRUE(bSaved);
    pkGroup->SetRenderState(kRsCullMode, 3, true);
    EXPECT_EQ(pkGroup->GetSavedCount(), 1u);
    ASSERT_TRUE(pkGroup->GetRenderState(kRsFogEnable, uiValue, bSaved));
    EXPECT_EQ(uiValue, 1u);
    EXPECT_FALSE(bSaved);
    // A state that was not recorded in either list is reported by a false result.
    EXPECT_FALSE(pkGroup->GetRenderState(kRsLighting, uiValue, bSaved));
    NiD3DObjectPool<NiD3DRenderStateGroup::Node>* pkNodes = NiD3DRenderStateGroup::GetNodePool();
    EXPECT_EQ(pkNodes->GetBlockSize(), 32u);
    // Two states take two nodes. A third would mean that moving or updating cull mode took a new
    // node without returning the old one. The pool is shared, so the exact count also needs all
    // other groups to be released.
    EXPECT_EQ(pkNodes->GetTakenCount(), 2u);
    // Releasing the group returns both nodes to their pool and then the group to its own, which is
    // why the two taken counts fall to 0.
    pkGroup->Release();
    EXPECT_EQ(pkNodes->GetTakenCount(), 0u);
    EXPECT_EQ(NiD3DRenderStateGroup::GetGroupPool()->GetTakenCount(), 0u);
}
