/*
 * Checks what BrModelResource does to a model as it loads and how it hands the result out. Most
 * tests build a small scene, write it as a .nif with WriteModel, fetch it by name through
 * m_pkManager and inspect the loaded tree. Stripping depends on two inputs, the static reduced
 * detail switch and the third argument of GetModelResource, while LOD distances also depend on the
 * global display detail source. The last tests cover load callbacks and copies of the node.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "engine/animation/controllers/NiTextureTransformController.h"
#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "shell/assets/BrModelResource.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using asset_test::AssetFixture;
using asset_test::FakeProfile;
using Ranges = std::vector<std::pair<float, float>>;

class ModelResourceTest : public AssetFixture {
protected:
    // The ranges follow the order of the children and join without gaps, so a shifted border shows
    // up in two neighbouring levels.
    static NiPointer<NiLODNode> ThreeLevelLOD() {
        NiPointer<NiLODNode> spLOD = new NiLODNode();
        spLOD->SetName("Levels");
        auto* pkRanges = new NiRangeLODData();
        pkRanges->SetRangeCount(3);
        pkRanges->SetRange(0, 0.0f, 10.0f);
        pkRanges->SetRange(1, 10.0f, 40.0f);
        pkRanges->SetRange(2, 40.0f, 100.0f);
        spLOD->SetLODData(pkRanges);
        for (const char* pcLevel : {"Fine", "Medium", "Coarse"}) {
            NiPointer<NiNode> spLevel = new NiNode();
            spLevel->SetName(pcLevel);
            spLOD->AddChild(spLevel);
        }
        return spLOD;
    }

    // Needs a loaded resource, since GetNode is used unchecked. When the LOD node or its range
    // data has another type the list stays empty, so the comparison fails instead of reading
    // through null.
    static Ranges RangesOf(BrModelResource* pkResource) {
        auto* pkLOD = NiDynamicCast<NiLODNode>(pkResource->GetNode()->FindByName("Levels"));
        auto* pkRanges = pkLOD ? NiDynamicCast<NiRangeLODData>(pkLOD->GetLODData()) : nullptr;
        Ranges kRanges;
        for (std::uint32_t i = 0; pkRanges && i < pkRanges->GetRangeCount(); ++i) {
            float fNear = 0.0f;
            float fFar = 0.0f;
            pkRanges->GetRange(i, fNear, fFar);
            kRanges.emplace_back(fNear, fFar);
        }
        return kRanges;
    }

    // Returns its argument so that a node can be made, named and passed on in one expression. The
    // smart pointer parameter keeps the new node alive meanwhile.
    static NiPointer<NiNode> Named(NiPointer<NiNode> spNode, const char* pcName) {
        spNode->SetName(pcName);
        return spNode;
    }
};

TEST_F(ModelResourceTest, OnlyLightsNamedWithTheEffectLightPrefixStay) {
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    NiPointer<NiPointLight> spKept = new NiPointLight();
    spKept->SetName("EffectLight_Glow");
    NiPointer<NiPointLight> spStray = new NiPointLight();
    spStray->SetName("Lamp");
    NiPointer<NiTextureEffect> spProjector = new NiTextureEffect();
    spProjector->SetName("Projector");
    // Lights to be dropped stand both before and after the two children that stay, so removing one
    // must not make the strip skip another.
    spRoot->AddChild(spStray);
    spRoot->AddChild(spKept);
    spRoot->AddChild(spProjector);
    // Every other kind of light goes as well.
    NiPointer<NiAmbientLight> spAmbient = new NiAmbientLight();
    spAmbient->SetName("Ambient");
    NiPointer<NiDirectionalLight> spSun = new NiDirectionalLight();
    spSun->SetName("Sun");
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    spSpot->SetName("Spot");
    spRoot->AddChild(spAmbient);
    spRoot->AddChild(spSun);
    spRoot->AddChild(spSpot);
    WriteModel("Gamedata/Models/Lamp.nif", spRoot);

    BrModelResource* pkLamp = m_pkManager->GetModelResource("Lamp", false, false);
    EXPECT_TRUE(pkLamp->HasObject("EffectLight_Glow"));
    EXPECT_FALSE(pkLamp->HasObject("Lamp"));
    // A texture effect is no light, so it stays without the prefix. It goes only under reduced
    // detail, as the next test shows.
    EXPECT_TRUE(pkLamp->HasObject("Projector"));
    for (const char* pcLight : {"Ambient", "Sun", "Spot"}) EXPECT_FALSE(pkLamp->HasObject(pcLight)) << pcLight;
}

TEST_F(ModelResourceTest, ReducedDetailKeepsEffectLightsDropsOtherEffectsMapsAndTheFinestLevel) {
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    NiPointer<NiPointLight> spKept = new NiPointLight();
    // Written in capitals and without the underscore: the prefix is matched regardless of case.
    spKept->SetName("EFFECTLIGHT01");
    spRoot->AddChild(new NiTextureEffect());
    spRoot->AddChild(spKept);
    spRoot->AddChild(ThreeLevelLOD());
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseTexture(NiSourceTexture::CreateFromFile("Base.dds"));
    pkTexturing->SetBumpMap(new NiTexturingProperty::BumpMap());
    pkTexturing->SetDetailMap(new NiTexturingProperty::Map());
    spRoot->AttachProperty(pkTexturing);
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    // Must be set before the model is fetched, because the strip is part of loading. The switch
    // alone is not enough for the detail map: the third argument of GetModelResource must be true
    // as well.
    BrAssetManager::SetReducedModelDetail(true);

    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", false, true);
    auto* pkLoaded = NiDynamicCast<NiNode>(pkBed->GetNode());
    ASSERT_NE(pkLoaded, nullptr);
    // Three children went in. The texture effect is gone, which leaves the light and the LOD node.
    EXPECT_EQ(pkLoaded->GetChildCount(), 2u);
    EXPECT_TRUE(pkBed->HasObject("EFFECTLIGHT01"));
    EXPECT_TRUE(pkBed->HasObject("Fine"));
    // The finest level keeps its node but gets the empty range 0 to 0, and the next level starts
    // at 0 in its place. The border at 40 shrinks to 10, a quarter, as with display detail 0 in
    // the test further down, while the last far distance stays at 100.
    EXPECT_EQ(RangesOf(pkBed), (Ranges{{0.0f, 0.0f}, {0.0f, 10.0f}, {10.0f, 100.0f}}));
    auto* pkLoadedTexturing =
        static_cast<NiTexturingProperty*>(pkLoaded->FindProperty(NiTexturingProperty::TEXTURING));
    ASSERT_NE(pkLoadedTexturing, nullptr);
    EXPECT_EQ(pkLoadedTexturing->GetBumpMap(), nullptr);
    EXPECT_EQ(pkLoadedTexturing->GetDetailMap(), nullptr);
    EXPECT_NE(pkLoadedTexturing->GetBaseMap(), nullptr);
}

// The coordinate set of a map decides, which is why glow and gloss maps serve here instead of bump
// and detail maps. The switch alone drops the scroller on set 5. The one on set 2 goes only when
// the model is also fetched with reduction, and set 0 keeps its scroller in both cases.
TEST_F(ModelResourceTest, ReducedDetailDropsScrollersOfBumpCoordinatesAndOfDetailOnesWhenStrong) {
    // Glow, gloss and base maps on coordinate sets 5, 2 and 0, each scrolled by a controller.
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetGlowMap(new NiTexturingProperty::Map(nullptr, 5));
    pkTexturing->SetGlossMap(new NiTexturingProperty::Map(nullptr, 2));
    pkTexturing->SetBaseMap(new NiTexturingProperty::Map(nullptr, 0));
    for (NiTexturingProperty::Map* pkMap :
         {pkTexturing->GetGlowMap(), pkTexturing->GetGlossMap(), pkTexturing->GetBaseMap()}) {
        // The constructor links the controller to the property, so the pointer needs no keeping.
        // The loop below finds it again through GetControllers.
        new NiTextureTransformController(pkTexturing, pkMap, NiTextureTransformController::TT_TRANSLATE_U);
    }
    spRoot->AttachProperty(pkTexturing);
    WriteModel("Gamedata/Models/Sign.nif", spRoot);
    BrAssetManager::SetReducedModelDetail(true);
    const struct {
        const char* m_pcName;
        bool m_bReduce;
        std::vector<std::uint32_t> m_kScrolledSlots;
    } akCases[] = {
        {"Sign", false, {NiTexturingProperty::GLOSS_INDEX, NiTexturingProperty::BASE_INDEX}},
        {"SIGN2", true, {NiTexturingProperty::BASE_INDEX}},
    };
    // The manager returns the same resource for the same name, so loading the model a second time
    // with the other flag takes a second name.
    std::filesystem::copy_file(m_kTemp.Path() / "Gamedata/Models/Sign.nif",
                               m_kTemp.Path() / "Gamedata/Models/SIGN2.nif");
    for (const auto& kCase : akCases) {
        BrModelResource* pkSign = m_pkManager->GetModelResource(kCase.m_pcName, false, kCase.m_bReduce);
        ASSERT_TRUE(pkSign->IsLoaded());
        auto* pkLoaded =
            static_cast<NiTexturingProperty*>(pkSign->GetNode()->FindProperty(NiTexturingProperty::TEXTURING));
        ASSERT_NE(pkLoaded, nullptr);
        std::vector<std::uint32_t> kScrolled;
        for (NiTimeController* pkController = pkLoaded->GetControllers(); pkController;
             pkController = pkController->GetNextController()) {
            auto* pkScroller = NiDynamicCast<NiTextureTransformController>(pkController);
            if (pkScroller) kScrolled.push_back(pkScroller->GetMapIndex());
        }
        // Both lists are sorted because only the set of scrolled slots matters, not the order of
        // the controller chain.
        std::sort(kScrolled.begin(), kScrolled.end());
        std::vector<std::uint32_t> kExpected = kCase.m_kScrolledSlots;
        std::sort(kExpected.begin(), kExpected.end());
        EXPECT_EQ(kScrolled, kExpected) << kCase.m_pcName;
    }
}

TEST_F(ModelResourceTest, AFullDetailModelKeepsItsDetailMapUnderReducedDetail) {
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetDetailMap(new NiTexturingProperty::Map());
    spRoot->AttachProperty(pkTexturing);
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    BrAssetManager::SetReducedModelDetail(true);
    // The switch is on, but the third argument is false, so the detail map survives.
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", false, false);
    auto* pkLoadedTexturing =
        static_cast<NiTexturingProperty*>(pkBed->GetNode()->FindProperty(NiTexturingProperty::TEXTURING));
    ASSERT_NE(pkLoadedTexturing, nullptr);
    EXPECT_NE(pkLoadedTexturing->GetDetailMap(), nullptr);
}

// Detail 0 scales the borders by a quarter, 10 to 2.5 and 40 to 10, and detail 1 leaves them as
// written. The last far distance stays at 100 in both, so the model does not vanish earlier at low
// detail.
TEST_F(ModelResourceTest, DisplayDetailScalesLODDistancesButNotTheLastFarOne) {
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    spRoot->AddChild(ThreeLevelLOD());
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    const struct {
        float m_fDetail;
        Ranges m_kExpected;
    } akCases[] = {
        {0.0f, {{0.0f, 2.5f}, {2.5f, 10.0f}, {10.0f, 100.0f}}},
        {1.0f, {{0.0f, 10.0f}, {10.0f, 40.0f}, {40.0f, 100.0f}}},
    };
    for (const auto& kCase : akCases) {
        FakeProfile kProfile(kCase.m_fDetail);
        BrDisplayDetailSource::SetGlobal(&kProfile);
        // Names such as "Bed0.000000" match no file. Each case thus gets a new waiting resource,
        // and the test feeds it the stream by hand through FinishLoad.
        BrModelResource* pkBed = m_pkManager->GetModelResource(("Bed" + std::to_string(kCase.m_fDetail)).c_str(),
                                                               true, false);
        NiObjectStream kStream;
        ASSERT_TRUE(kStream.LoadFromPath("Gamedata/Models/Bed.nif"));
        pkBed->FinishLoad(kStream);
        EXPECT_EQ(RangesOf(pkBed), kCase.m_kExpected) << kCase.m_fDetail;
        // The global points at kProfile, which dies at the end of this iteration, so it is cleared
        // first.
        BrDisplayDetailSource::SetGlobal(nullptr);
    }
}

TEST_F(ModelResourceTest, WhenLoadedRunsAtOnceForALoadedModelAndOnLoadForAWaitingOne) {
    WriteModel("Gamedata/Models/Bed.nif", Named(new NiNode(), "Root"));
    std::vector<BrModelResource*> kCalls;
    // Captures nothing, so it converts to a plain function pointer. The vector travels as the user
    // value.
    const auto Record = [](void* pvCalls, BrModelResource* pkResource) {
        static_cast<std::vector<BrModelResource*>*>(pvCalls)->push_back(pkResource);
    };
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    pkBed->WhenLoaded(Record, &kCalls);
    EXPECT_TRUE(kCalls.empty());
    // Fetching the same name with false loads the waiting resource, which runs the stored callback
    // once.
    m_pkManager->GetModelResource("Bed", false, false);
    ASSERT_EQ(kCalls.size(), 1u);
    EXPECT_EQ(kCalls[0], pkBed);
    pkBed->WhenLoaded(Record, &kCalls);
    // Two calls and not three: the second request runs at once and does not repeat the first.
    EXPECT_EQ(kCalls.size(), 2u);
}

// Kept outside the test so that the callback can record without its user value, which is null in
// half of the cases.
std::vector<std::pair<void*, BrModelResource*>> g_kLoadedCalls;

TEST_F(ModelResourceTest, WhenLoadedRunsItsCallbackWhateverTheUserValue) {
    WriteModel("Gamedata/Models/Bed.nif", Named(new NiNode(), "Root"));
    int iContext = 0;
    const struct {
        const char* m_pcName;
        bool m_bLoadFirst;
        void* m_pvUserValue;
    } akCases[] = {
        {"Bed", false, &iContext},
        {"BED2", false, nullptr},
        {"BED3", true, &iContext},
        {"BED4", true, nullptr},
    };
    // Each case needs a model that has not been loaded yet, hence one file per case.
    for (const char* pcCopy : {"BED2", "BED3", "BED4"}) {
        std::filesystem::copy_file(m_kTemp.Path() / "Gamedata/Models/Bed.nif",
                                   m_kTemp.Path() / (std::string("Gamedata/Models/") + pcCopy + ".nif"));
    }
    for (const auto& kCase : akCases) {
        g_kLoadedCalls.clear();
        // The second argument asks for a waiting resource, so it is the opposite of loading first.
        BrModelResource* pkBed = m_pkManager->GetModelResource(kCase.m_pcName, !kCase.m_bLoadFirst, false);
        pkBed->WhenLoaded([](void* pvUserValue, BrModelResource* pkResource) {
            g_kLoadedCalls.emplace_back(pvUserValue, pkResource);
        }, kCase.m_pvUserValue);
        // Completes a waiting model and changes nothing for a loaded one. The exact comparison
        // below then proves one call per case, with the user value passed through.
        m_pkManager->GetModelResource(kCase.m_pcName, false, false);
        ASSERT_TRUE(pkBed->IsLoaded()) << kCase.m_pcName;
        EXPECT_EQ(g_kLoadedCalls, (std::vector<std::pair<void*, BrModelResource*>>{{kCase.m_pvUserValue, pkBed}}))
            << kCase.m_pcName;
    }
}

TEST_F(ModelResourceTest, ACopyOfTheModelKeepsItsNamesAndIsItsOwn) {
    NiPointer<NiNode> spRoot = Named(new NiNode(), "Root");
    spRoot->AddChild(Named(new NiNode(), "Handle"));
    WriteModel("Gamedata/Models/Door.nif", spRoot);
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", false, false);
    NiPointer<NiAVObject> spCopy = pkDoor->GetNodeCopy();
    ASSERT_NE(spCopy, nullptr);
    EXPECT_NE(spCopy.Get(), pkDoor->GetNode());
    EXPECT_STREQ(spCopy->GetName(), "Root");
    EXPECT_NE(spCopy->FindByName("Handle"), nullptr);
    // A waiting resource has no node to copy yet, so the result is null and callers must check for
    // it.
    EXPECT_EQ(m_pkManager->GetModelResource("Waiting", true, false)->GetNodeCopy(), nullptr);
}

}  // namespace
