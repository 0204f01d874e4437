/*
 * Checks how the asset manager loads what was requested with defer: at most one file in each step
 * of the frame clock, preload entries first, then waiting animations, then waiting models. An
 * entry goes from WAITING to LOADED, by way of LOADING when a background load is used. The tests
 * see the order through g_kOpened, which a replaced file factory fills, and drive the manager with
 * Step after SetIncrementalUpdate(true). Animations to play and geometry visits wait in queues
 * until the assets they need are loaded, whether by a step, a request or a finished background
 * load.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "core/debug/BrDebugLines.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiSystem.h"
#include "shell/assets/BrAnimation.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrModelInstance.h"
#include "shell/assets/BrModelLoadedSource.h"
#include "shell/assets/BrModelNiNode.h"
#include "shell/assets/BrModelResource.h"
#include "shell/assets/BrTextureEntry.h"
#include "tests/support/NffFileWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using asset_test::AssetFixture;
using Kind = BrAssetManager::PreloadKind;

// The model and animation files the engine opens from disk, in order.
std::vector<std::string> g_kOpened;

// Takes the place of the engine's file factory, notes the path and passes the call on, so the
// files are really read. Paths with other endings are opened as well but leave no trace in the
// list.
NiByteStream* RecordOpen(const char* pcPath, NiFileMode eMode, unsigned int uiBufferSize) {
    const std::string kPath(pcPath ? pcPath : "");
    if (kPath.ends_with(".nif") || kPath.ends_with(".kf")) g_kOpened.push_back(kPath);
    return NiFileObject::Create(pcPath, eMode, uiBufferSize);
}

// Does nothing, because the tests look only at how many visits are queued.
void CountVisit(NiGeometry*, const BrVariant&) {}

class AssetLoadingStepTest : public AssetFixture {
protected:
    void SetUp() override {
        // The sources have to exist before AssetFixture builds the manager, which is driven by the
        // frame clock and announces loaded models through them.
        ASSERT_TRUE(BrCreateEventSources());
        AssetFixture::SetUp();
        g_kOpened.clear();
        NiSetFileObjectFactory(&RecordOpen);
    }
    void TearDown() override {
        NiSetFileObjectFactory(nullptr);
        // This destroys the manager, which first finishes and announces a background load that is
        // still running. The event sources must therefore outlive it and are destroyed last.
        AssetFixture::TearDown();
        DestroyDebugLines();
        BrDestroyEventSources();
    }

    // One frame of the frame clock.
    static void Step() { g_pkClock->Advance(0.05f); }

    void WriteNamedModel(const char* pcName, const char* pcTexture = nullptr) {
        NiPointer<NiNode> spRoot = new NiNode();
        // The root is named after the file, "BedRoot" for Bed, so finding that node under an
        // instance proves that the file's content has arrived.
        spRoot->SetName((std::string(pcName) + "Root").c_str());
        if (pcTexture) {
            auto* pkTexturing = new NiTexturingProperty();
            pkTexturing->SetBaseTexture(NiSourceTexture::CreateFromFile(pcTexture));
            spRoot->AttachProperty(pkTexturing);
        }
        WriteModel(std::string("Gamedata/Models/") + pcName + ".nif", spRoot);
    }
    void WriteNamedAnimation(const char* pcName) {
        WriteAnimation(std::string("Gamedata/Animations/") + pcName + ".kf", pcName);
    }
    void ReadPreload(const std::string& kBody) {
        m_kTemp.WriteFile("Gamedata/Preload.xml", "<Preload>" + kBody + "</Preload>");
        m_pkManager->ReadPreloadDocument("Gamedata/Preload.xml");
    }
    std::vector<std::string> TakeOpened() {
        // Empties the list as it answers, so each call reports only what was opened since the one
        // before.
        std::vector<std::string> kOpened;
        kOpened.swap(g_kOpened);
        return kOpened;
    }
    std::uint32_t LoadedCount() const {
        std::uint32_t uiTotal = 0;
        std::uint32_t uiLoaded = 0;
        m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
        return uiLoaded;
    }
    std::vector<std::string> ModelNames() const {
        std::vector<std::string> kNames;
        for (std::uint32_t i = 0; i < m_pkManager->GetModelCount(); ++i) {
            kNames.emplace_back(m_pkManager->GetModelEntryAt(i)->m_pkResource->GetName());
        }
        return kNames;
    }
    std::vector<std::string> PreloadList() const {
        std::vector<std::string> kList;
        // Indexed by the value of the kind, so the order here must follow the PreloadKind
        // enumeration.
        const char* apcKinds[] = {"MODEL", "ANIMATION", "TEXTURE"};
        const char* pcName = nullptr;
        Kind eKind = Kind::PRELOAD_MODEL;
        for (std::uint32_t i = 0; m_pkManager->GetPreloadEntryAt(i, pcName, eKind); ++i) {
            kList.push_back(std::string(apcKinds[eKind]) + " " + pcName);
        }
        return kList;
    }
};

// --- The step
// ------------------------------------------------------------------------------------

TEST_F(AssetLoadingStepTest, WithoutIncrementalUpdateOnlyARequestWithoutDeferLoadsADeferredModel) {
    WriteNamedModel("Bed");
    WriteNamedModel("Chair");
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    BrModelResource* pkChair = m_pkManager->GetModelResource("Chair", true, false);
    // Incremental update was never switched on, so these frames pass without loading anything and
    // the deferred requests just stay waiting.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_FALSE(pkBed->IsLoaded());
    EXPECT_TRUE(TakeOpened().empty());

    // Names are matched without regard to case: "bed" finds the entry made for "Bed", and the file
    // is opened under the spelling of the first request.
    EXPECT_EQ(m_pkManager->GetModelResource("bed", false, false), pkBed);
    EXPECT_TRUE(pkBed->IsLoaded());
    BrModelInstance* pkInstance = m_pkManager->CreateInstanceOfResource(pkChair, false);
    EXPECT_TRUE(pkChair->IsLoaded());
    EXPECT_EQ(TakeOpened(), (std::vector<std::string>{"Gamedata/Models/Bed.nif", "Gamedata/Models/Chair.nif"}));
    m_pkManager->ReleaseModel(pkInstance);
}

TEST_F(AssetLoadingStepTest, DeferredAnimationsLoadBeforeDeferredModelsOneFilePerStepInRequestOrder) {
    for (const char* pcName : {"Bed", "Chair"}) WriteNamedModel(pcName);
    for (const char* pcName : {"Walk", "Sit", "Wave"}) WriteNamedAnimation(pcName);
    m_pkManager->GetModelResource("Bed", true, false);
    m_pkManager->GetAnimationResource("Walk", true);
    m_pkManager->GetModelResource("Chair", true, false);
    m_pkManager->GetAnimationResource("Sit", true);
    m_pkManager->GetAnimationResource("Wave", true);
    m_pkManager->SetIncrementalUpdate(true);

    // Bed was requested first, yet all three animations go before it. Within each kind the order
    // of the requests is kept.
    const char* apcExpected[] = {"Gamedata/Animations/Walk.kf", "Gamedata/Animations/Sit.kf",
                                 "Gamedata/Animations/Wave.kf", "Gamedata/Models/Bed.nif", "Gamedata/Models/Chair.nif"};
    std::uint32_t uiStep = 0;
    for (const char* pcPath : apcExpected) {
        Step();
        ++uiStep;
        EXPECT_EQ(TakeOpened(), std::vector<std::string>{pcPath}) << "step " << uiStep;
        EXPECT_EQ(LoadedCount(), uiStep);
    }
    Step();
    EXPECT_TRUE(TakeOpened().empty());
    std::uint32_t uiTotal = 0;
    std::uint32_t uiLoaded = 0;
    m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
    EXPECT_EQ(uiTotal, 5u);
    EXPECT_EQ(uiLoaded, 5u);
}

TEST_F(AssetLoadingStepTest, AModelLoadedByTheStepRunsTheWaitingAnimationsAndVisits) {
    WriteNamedModel("Bed");
    WriteNamedAnimation("Walk");
    BrModelInstance* pkInstance = m_pkManager->GetModelInstance("Bed", true, false);
    BrAnimation* pkWalk = m_pkManager->GetAnimation("Walk", true);
    pkInstance->PlayAnimation(pkWalk);
    // Both assets are still waiting, so the play request and the visit can only be queued. Playing
    // needs the model and the animation, while the visit needs the model alone.
    pkInstance->VisitGeometry(&CountVisit, BrVariant());
    ASSERT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);
    ASSERT_EQ(m_pkManager->GetDeferredVisitCount(), 1u);
    m_pkManager->SetIncrementalUpdate(true);

    Step();   // the animation: its model still waits
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);
    Step();   // the model
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 0u);
    EXPECT_NE(pkInstance->GetNode()->FindByName("BedRoot"), nullptr);
    m_pkManager->ReleaseModel(pkInstance);
    m_pkManager->ReleaseAnimation(pkWalk);
}

TEST_F(AssetLoadingStepTest, PreloadEntriesComeFirstAndAPreloadedAssetThatIsNotWaitingHoldsTheCursor) {
    for (const char* pcName : {"Bed", "Chair", "Lamp"}) WriteNamedModel(pcName);
    for (const char* pcName : {"Walk", "Sit"}) WriteNamedAnimation(pcName);
    // The entries are chair at 0, Wood at 1, Sit at 2 and Bed at 3. The list only sets an order:
    // the step looks for a waiting request that matches the entry at the cursor, and "chair"
    // matches the request for "Chair".
    ReadPreload(R"(<MODEL filename="chair"/><TEXTURE filename="Wood"/><ANIMATION filename="Sit"/>)"
                R"(<MODEL filename="Bed"/>)");
    m_pkManager->GetAnimationResource("Walk", true);
    m_pkManager->GetAnimationResource("Sit", true);
    m_pkManager->GetModelResource("Chair", true, false);
    m_pkManager->GetModelResource("Bed", false, false);
    m_pkManager->GetModelResource("Lamp", true, false);
    TakeOpened();
    m_pkManager->SetIncrementalUpdate(true);

    // A null name means that the step opens nothing. At step 4 the cursor points at Bed, which is
    // not waiting, so the step goes on to the waiting animations and, one step later, to the
    // models, with the cursor still at 3.
    struct {
        const char* m_pcOpened;
        std::uint32_t m_uiCursor;
    } akSteps[] = {
        {"Gamedata/Models/Chair.nif", 1},   // the preloaded model before the waiting animations
        {nullptr, 2},                       // a texture entry only moves the cursor
        {"Gamedata/Animations/Sit.kf", 3},
        {"Gamedata/Animations/Walk.kf", 3},   // Bed is loaded already: the cursor stays
        {"Gamedata/Models/Lamp.nif", 3},
        {nullptr, 3},
    };
    std::uint32_t uiStep = 0;
    for (const auto& kStep : akSteps) {
        Step();
        ++uiStep;
        const std::vector<std::string> kOpened = TakeOpened();
        EXPECT_EQ(kOpened, kStep.m_pcOpened ? std::vector<std::string>{kStep.m_pcOpened} : std::vector<std::string>{})
            << "step " << uiStep;
        EXPECT_EQ(m_pkManager->GetPreloadCursor(), kStep.m_uiCursor) << "step " << uiStep;
    }
}

// The cursor's asset is looked for among the waiting entries only: a loaded one listed
// behind a waiting one is not read again, and holds the cursor all the same.
TEST_F(AssetLoadingStepTest, APreloadedAssetLoadedAlreadyIsNotReadAgainWhereverItsEntryLies) {
    for (const char* pcName : {"Lamp", "Bed"}) WriteNamedModel(pcName);
    for (const char* pcName : {"Walk", "Sit"}) WriteNamedAnimation(pcName);
    for (const char* pcPreload : {R"(<MODEL filename="Bed"/>)", R"(<ANIMATION filename="Sit"/>)"}) {
        SCOPED_TRACE(pcPreload);
        // The old manager has to go first: with the assignment alone, the new one would be built
        // while the old one still lives.
        m_pkManager.reset();
        m_pkManager = std::make_unique<BrAssetManager>();
        m_pkManager->SetModelFolder("Gamedata/Models");
        m_pkManager->SetAnimationFolder("Gamedata/Animations");
        ReadPreload(pcPreload);
        // In both tables the waiting asset comes before the loaded one: Lamp before Bed, Walk
        // before Sit. Whichever loaded asset is on the list, the steps must pass it over and take
        // Walk, then Lamp.
        m_pkManager->GetModelResource("Lamp", true, false);
        m_pkManager->GetModelResource("Bed", false, false);
        m_pkManager->GetAnimationResource("Walk", true);
        m_pkManager->GetAnimationResource("Sit", false);
        TakeOpened();
        m_pkManager->SetIncrementalUpdate(true);
        for (const char* pcOpened : {"Gamedata/Animations/Walk.kf", "Gamedata/Models/Lamp.nif"}) {
            Step();
            EXPECT_EQ(TakeOpened(), std::vector<std::string>{pcOpened});
            EXPECT_EQ(m_pkManager->GetPreloadCursor(), 0u);
        }
    }
}

// --- The preload list and document
// ---------------------------------------------------------------

TEST_F(AssetLoadingStepTest, ThePreloadDocumentListsEachNamedAssetOnceByKindIgnoringTagCase) {
    ReadPreload(R"(<model filename="Bed"/><Animation filename="Walk"/><TEXTURE filename="Wood"/>)"
                R"(<MODEL filename="BED"/><TEXTURE filename="Bed"/><MODEL/><Sound filename="Bell"/>)");
    // "BED" is dropped without a message as a second Bed, while the texture Bed stays, because
    // names are compared only within their kind. A tag without a filename is listed under an empty
    // name. Sound is not a known kind, so it makes the single message and no entry.
    EXPECT_EQ(PreloadList(),
              (std::vector<std::string>{"MODEL Bed", "ANIMATION Walk", "TEXTURE Wood", "TEXTURE Bed", "MODEL "}));
    EXPECT_TRUE(m_pkManager->IsOnPreloadList("bed", Kind::PRELOAD_MODEL));
    EXPECT_TRUE(m_pkManager->IsOnPreloadList("WALK", Kind::PRELOAD_ANIMATION));
    EXPECT_FALSE(m_pkManager->IsOnPreloadList("Walk", Kind::PRELOAD_MODEL));
    EXPECT_FALSE(m_pkManager->IsOnPreloadList("Chair", Kind::PRELOAD_MODEL));
    ASSERT_EQ(m_kMessages.size(), 1u);
    EXPECT_NE(m_kMessages[0].find("\"Sound\""), std::string::npos);
}

TEST_F(AssetLoadingStepTest, TexturesAreListedOnlyWhilePreloading) {
    // No document has been read yet, so this request adds nothing to the list. The same name
    // requested again after ReadPreload is listed.
    m_pkManager->GetTexture("Wood");
    EXPECT_EQ(m_pkManager->GetPreloadCount(), 0u);

    WriteNamedModel("Bed", "Gamedata/Textures/Linen.dds");
    WriteTexture("Gamedata/Textures/Linen.dds");
    ReadPreload(R"(<MODEL filename="Bed"/>)");
    m_pkManager->GetTexture("Wood");
    // "wood" is the same texture as "Wood" and is not listed a second time.
    m_pkManager->GetTexture("wood");
    m_pkManager->GetTexture("Steel");
    m_pkManager->GetModelResource("Bed", true, false);
    m_pkManager->SetIncrementalUpdate(true);
    Step();   // loads Bed, whose texture is listed with it
    // The list is now Bed, Wood, Steel and Linen, which joined when the model that uses it was
    // read. It goes by the file's name without folder and extension. The cursor has passed Bed and
    // stands at 1.
    ASSERT_EQ(m_pkManager->GetPreloadCount(), 4u);
    // Each listed texture then takes a step of its own.
    for (std::uint32_t uiCursor = 2; uiCursor <= 4; ++uiCursor) {
        Step();
        EXPECT_EQ(m_pkManager->GetPreloadCursor(), uiCursor);
    }
    // The cursor stands at 4, the end of the list, so preloading is over and Brick is not added.
    m_pkManager->GetTexture("Brick");
    EXPECT_EQ(PreloadList(), (std::vector<std::string>{"MODEL Bed", "TEXTURE Wood", "TEXTURE Steel", "TEXTURE Linen"}));
}

TEST_F(AssetLoadingStepTest, AFullPreloadListRefusesDocumentEntriesAndTextureAppendsWithAMessage) {
    std::string kBody;
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxPreloadEntries; ++i) {
        // Each name is different, since a repeated one would be dropped and leave a place free.
        // The list is exactly full when Extra comes.
        kBody += "<MODEL filename=\"M" + std::to_string(i) + "\"/>";
    }
    kBody += "<ANIMATION filename=\"Extra\"/>";
    ReadPreload(kBody);
    EXPECT_EQ(m_pkManager->GetPreloadCount(), BrAssetManager::kMaxPreloadEntries);
    EXPECT_FALSE(m_pkManager->IsOnPreloadList("Extra", Kind::PRELOAD_ANIMATION));
    m_pkManager->GetTexture("Wood");
    EXPECT_EQ(m_pkManager->GetPreloadCount(), BrAssetManager::kMaxPreloadEntries);
    ASSERT_GE(m_kMessages.size(), 2u);
    EXPECT_NE(m_kMessages[0].find("\"Extra\""), std::string::npos);
    EXPECT_NE(m_kMessages[1].find("\"Wood\""), std::string::npos);
}

TEST_F(AssetLoadingStepTest, PurgeKeepingPreloadedFreesTheRestMovingTheLastEntryIntoEachFreedPlace) {
    // Asked for before the list is read: while preloading every new texture is listed.
    for (const char* pcName : {"Armchair", "Bed", "Chair", "Desk"}) m_pkManager->GetModelResource(pcName, true, false);
    for (const char* pcName : {"Walk", "Sit"}) m_pkManager->GetAnimationResource(pcName, true);
    for (const char* pcName : {"Wood", "Steel"}) m_pkManager->GetTexture(pcName);
    ReadPreload(R"(<MODEL filename="Bed"/><MODEL filename="Desk"/><ANIMATION filename="Sit"/>)"
                R"(<TEXTURE filename="Wood"/>)");

    m_pkManager->PurgeCaches(true);
    // Armchair is freed and Desk, the last entry, ends up in its place, while Chair goes as well.
    // What remains is Desk, Bed and not the order of the requests, so an index into the table must
    // not be carried across a purge.
    EXPECT_EQ(ModelNames(), (std::vector<std::string>{"Desk", "Bed"}));
    ASSERT_EQ(m_pkManager->GetAnimationCount(), 1u);
    EXPECT_STREQ(m_pkManager->GetAnimationEntryAt(0)->m_pkResource->GetName(), "Sit");
    ASSERT_EQ(m_pkManager->GetTextureCount(), 1u);
    EXPECT_STREQ(m_pkManager->GetTextureAt(0)->GetName(), "Wood");

    m_pkManager->PurgeCaches(false);
    EXPECT_EQ(m_pkManager->GetModelCount() + m_pkManager->GetAnimationCount() + m_pkManager->GetTextureCount(), 0u);
}

// --- Completions and the loading text
// -------------------------------------------------------------

TEST_F(AssetLoadingStepTest, ABackgroundModelHoldsTheStepUntilARequestCompletesItAndRunsTheQueues) {
    WriteNamedModel("Bed");
    WriteNamedAnimation("Walk");
    BrModelInstance* pkInstance = m_pkManager->GetModelInstance("Bed", true, false);
    BrAnimation* pkWalk = m_pkManager->GetAnimation("Walk", false);
    pkInstance->PlayAnimation(pkWalk);
    // No file is written for Sit. It still reaches LOADED further down, since a missing animation
    // is replaced by a built-in one.
    m_pkManager->GetAnimationResource("Sit", true);
    ASSERT_TRUE(m_pkManager->StartBackgroundModelLoad(0));
    // Only one background load runs at a time, be it of a model or an animation, and Bed has taken
    // the place.
    EXPECT_FALSE(m_pkManager->StartBackgroundAnimationLoad(1));
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiState, BrAssetManager::LOADING);
    EXPECT_EQ(m_pkManager->GetBackgroundModelIndex(), 0);

    m_pkManager->SetIncrementalUpdate(true);
    Step();
    // A running background load keeps the step from loading anything else. The one loaded asset is
    // Walk, which was read at once by the request without defer.
    EXPECT_EQ(m_pkManager->GetAnimationEntryAt(1)->m_uiState, BrAssetManager::WAITING);
    EXPECT_EQ(LoadedCount(), 1u);

    // A request without defer finishes the background load within the call and then runs what
    // waited for it, so the play request leaves the queue without a further step.
    m_pkManager->GetModelResource("Bed", false, false);
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiState, BrAssetManager::LOADED);
    EXPECT_EQ(m_pkManager->GetBackgroundModelIndex(), -1);
    EXPECT_TRUE(pkInstance->GetResource()->IsLoaded());
    EXPECT_NE(pkInstance->GetNode()->FindByName("BedRoot"), nullptr);
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    Step();
    EXPECT_EQ(m_pkManager->GetAnimationEntryAt(1)->m_uiState, BrAssetManager::LOADED);
    m_pkManager->ReleaseModel(pkInstance);
    m_pkManager->ReleaseAnimation(pkWalk);
}

// A waiting model or animation that a request without defer loads runs the requests that
// waited for it, as the loading step and a finished background load do; without
// incremental update nothing else ever would.
TEST_F(AssetLoadingStepTest, ARequestThatLoadsAWaitingAssetRunsTheRequestsWaitingForIt) {
    WriteNamedModel("Bed");
    WriteNamedAnimation("Walk");
    enum Request { MODEL_RESOURCE, MODEL_INSTANCE, INSTANCE_OF_RESOURCE, ANIMATION_RESOURCE, ANIMATION_HANDLE };
    for (Request eRequest : {MODEL_RESOURCE, MODEL_INSTANCE, INSTANCE_OF_RESOURCE, ANIMATION_RESOURCE, ANIMATION_HANDLE}) {
        SCOPED_TRACE(eRequest);
        // Depends on the order of Request: the first three load the model, the last two the
        // animation. The other asset is loaded from the start, so exactly one is missing when the
        // animation is to be played.
        const bool bModelWaits = eRequest <= INSTANCE_OF_RESOURCE;
        BrModelInstance* pkInstance = m_pkManager->GetModelInstance("Bed", bModelWaits, false);
        BrAnimation* pkWalk = m_pkManager->GetAnimation("Walk", !bModelWaits);
        pkInstance->PlayAnimation(pkWalk);
        if (bModelWaits) pkInstance->VisitGeometry(&CountVisit, BrVariant());
        ASSERT_EQ(m_pkManager->GetPendingAnimationCount(), 1u);

        BrModelInstance* pkOther = nullptr;
        BrAnimation* pkOtherWalk = nullptr;
        switch (eRequest) {
        case MODEL_RESOURCE: m_pkManager->GetModelResource("Bed", false, false); break;
        case MODEL_INSTANCE: pkOther = m_pkManager->GetModelInstance("Bed", false, false); break;
        case INSTANCE_OF_RESOURCE:
            pkOther = m_pkManager->CreateInstanceOfResource(pkInstance->GetResource(), false);
            break;
        case ANIMATION_RESOURCE: m_pkManager->GetAnimationResource("Walk", false); break;
        case ANIMATION_HANDLE: pkOtherWalk = m_pkManager->GetAnimation("Walk", false); break;
        }
        EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
        EXPECT_EQ(m_pkManager->GetDeferredVisitCount(), 0u);
        // An empty queue alone could also mean that the request was dropped; this shows that the
        // animation is playing on the first instance.
        EXPECT_EQ(pkInstance->GetCurrentSequence(), pkWalk->GetSequence());

        // These two stay null in the rounds that create no second handle, so both releases have to
        // accept null.
        m_pkManager->ReleaseModel(pkOther);
        m_pkManager->ReleaseAnimation(pkOtherWalk);
        m_pkManager->ReleaseModel(pkInstance);
        m_pkManager->ReleaseAnimation(pkWalk);
        // Throws out Bed and Walk. Otherwise the next round would find them loaded, and its
        // deferred request would have nothing to wait for.
        m_pkManager->PurgeCaches(false);
    }
}

TEST_F(AssetLoadingStepTest, ABackgroundAnimationHoldsTheStepAndAnyOtherBackgroundLoad) {
    WriteNamedModel("Bed");
    WriteNamedAnimation("Walk");
    WriteNamedAnimation("Sit");
    m_pkManager->GetModelResource("Bed", true, false);
    m_pkManager->GetAnimationResource("Walk", true);
    m_pkManager->GetAnimationResource("Sit", false);
    // Only a waiting entry goes to the background.
    EXPECT_FALSE(m_pkManager->StartBackgroundAnimationLoad(1));
    // Sit at 1 is loaded already and 2 lies past the last entry, so both calls are refused.
    EXPECT_FALSE(m_pkManager->StartBackgroundAnimationLoad(2));
    ASSERT_TRUE(m_pkManager->StartBackgroundAnimationLoad(0));
    EXPECT_FALSE(m_pkManager->StartBackgroundModelLoad(0));
    EXPECT_EQ(m_pkManager->GetBackgroundModelIndex(), -1);
    TakeOpened();

    m_pkManager->SetIncrementalUpdate(true);
    Step();
    EXPECT_EQ(TakeOpened(), std::vector<std::string>{});
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiState, BrAssetManager::WAITING);
    m_pkManager->GetAnimationResource("Walk", false);
    Step();
    EXPECT_EQ(TakeOpened(), std::vector<std::string>{"Gamedata/Models/Bed.nif"});
}

TEST_F(AssetLoadingStepTest, ABackgroundAnimationIsCompletedOnlyFromTheLoadingState) {
    WriteNamedAnimation("Walk");
    BrAnimationResource* pkWalk = m_pkManager->GetAnimationResource("Walk", true);
    // The table gives its entries out as const, while finishing a load changes them. The cast
    // reaches the entry the manager itself holds, so the checks below see its state change.
    BrAssetManager::AnimationEntry& kEntry =
        const_cast<BrAssetManager::AnimationEntry&>(*m_pkManager->GetAnimationEntryAt(0));
    // The entry is still WAITING, so this call leaves it alone. The same call takes effect further
    // down, once the entry is LOADING.
    m_pkManager->FinishPendingAnimation(kEntry);
    EXPECT_EQ(kEntry.m_uiState, BrAssetManager::WAITING);
    ASSERT_TRUE(m_pkManager->StartBackgroundAnimationLoad(0));
    EXPECT_FALSE(m_pkManager->StartBackgroundAnimationLoad(0));
    EXPECT_FALSE(pkWalk->IsLoaded());
    m_pkManager->FinishPendingAnimation(kEntry);
    EXPECT_EQ(kEntry.m_uiState, BrAssetManager::LOADED);
    EXPECT_EQ(m_pkManager->GetBackgroundAnimationIndex(), -1);
    ASSERT_TRUE(pkWalk->IsLoaded());
    // The file stores LOOP, but a loaded animation is set to CLAMP, and one loaded in the
    // background must be as well.
    EXPECT_EQ(pkWalk->GetSequence()->GetCycleType(), NiControllerSequence::CLAMP);
}

TEST_F(AssetLoadingStepTest, ABackgroundLoadWithoutTheFallbackFileEndsWithTheBuiltInStandInAsAForegroundLoadDoes) {
    // This test writes no files at all, so neither the named assets nor a fallback file can be
    // found.
    BrModelResource* pkChair = m_pkManager->GetModelResource("Chair", true, false);
    BrAnimationResource* pkJump = m_pkManager->GetAnimationResource("Jump", true);
    BrModelInstance* pkInstance = m_pkManager->CreateInstanceOfResource(pkChair, true);
    BrAnimation* pkAnimation = m_pkManager->CreateAnimationHandle(pkJump, true);
    // Needs both assets, so it stays queued when Chair is done and can run only once Jump is
    // loaded too.
    pkInstance->PlayAnimation(pkAnimation);
    ASSERT_TRUE(m_pkManager->StartBackgroundModelLoad(0));
    m_pkManager->GetModelResource("Chair", false, false);
    ASSERT_TRUE(m_pkManager->StartBackgroundAnimationLoad(0));
    m_pkManager->GetAnimationResource("Jump", false);

    ASSERT_TRUE(pkChair->IsLoaded());
    EXPECT_STREQ(pkChair->GetNode()->GetName(), "MissingModel");
    ASSERT_TRUE(pkJump->IsLoaded());
    EXPECT_STREQ(pkJump->GetSequence()->GetName(), "MissingAnimation");
    // The request that waited for both has been played.
    EXPECT_EQ(m_pkManager->GetPendingAnimationCount(), 0u);
    EXPECT_NE(pkInstance->GetCurrentSequence(), nullptr);
    m_pkManager->ReleaseModel(pkInstance);
    m_pkManager->ReleaseAnimation(pkAnimation);
}

TEST_F(AssetLoadingStepTest, DestroyingTheManagerFinishesARunningBackgroundLoadFirst) {
    struct LoadedNames : BrListener {
        // Called while the manager is being destroyed. The source must still name the loaded
        // resource at that moment, so the name is copied here.
        void OnEvent(BrEventSource*) override {
            m_kNames.emplace_back(g_pkModelLoadedSource->GetResource()->GetName());
        }
        std::vector<std::string> m_kNames;
    } kListener;
    WriteNamedModel("Bed");
    m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_TRUE(m_pkManager->StartBackgroundModelLoad(0));
    g_pkModelLoadedSource->AddListener(&kListener);
    // Nothing asked for Bed again after the start, so only the destruction can finish the load.
    // The announcement shows that it was completed and not dropped.
    m_pkManager.reset();
    EXPECT_EQ(kListener.m_kNames, std::vector<std::string>{"Bed"});
}

TEST_F(AssetLoadingStepTest, TheLoadingTextNamesTheAssetInTheBackgroundAndIsDrawnWhileShown) {
    WriteNamedModel("Bed");
    WriteNamedAnimation("Walk");
    m_pkManager->GetModelResource("Bed", true, false);
    m_pkManager->GetAnimationResource("Walk", true);
    char acText[BrAssetManager::kLoadingTextSize];
    // Both assets are waiting, but the text names only a background load, so it is empty here.
    m_pkManager->BuildLoadingText(acText);
    EXPECT_STREQ(acText, "");
    ASSERT_TRUE(m_pkManager->StartBackgroundModelLoad(0));
    m_pkManager->BuildLoadingText(acText);
    EXPECT_STREQ(acText, "Loading model: Bed");
    m_pkManager->GetModelResource("Bed", false, false);
    ASSERT_TRUE(m_pkManager->StartBackgroundAnimationLoad(0));
    m_pkManager->BuildLoadingText(acText);
    EXPECT_STREQ(acText, "Loading animation: Walk");

    // A font with a glyph for every printable character, each 8 by 16 pixels.
    test_support::NffSpec kFont;
    // A glyph covers 8 of 256 columns and a quarter of the 64 rows. Codes 32 to 126 include the
    // space, so a space takes a rectangle too and the count below equals the text's length, 23.
    kFont.textureWidth = 256;
    kFont.textureHeight = 64;
    for (std::uint16_t c = 32; c < 127; ++c) {
        kFont.codes.push_back(c);
        kFont.rects.push_back({0.0f, 0.0f, 8.0f / 256.0f, 0.25f});
    }
    m_kTemp.WriteFile("Font.NFF", test_support::NffFile(kFont));
    // The loading text is drawn through the global debug lines, so these and their font must be
    // ready before the overlay event.
    ASSERT_NE(CreateDebugLines(m_pkRenderer), nullptr);
    ASSERT_TRUE(g_pkDebugLines->SetFont("Font.NFF"));
    const auto* pkText = static_cast<const NiScreenElementsData*>(g_pkDebugLines->GetScreenText()->GetModelData());

    // Walk is still loading in the background, yet nothing is drawn until the text is switched on.
    g_pkOverlaySource->Notify();
    EXPECT_EQ(pkText->GetNumPolygons(), 0);
    m_pkManager->SetShowLoadingText(true);
    g_pkOverlaySource->Notify();
    ASSERT_EQ(pkText->GetNumPolygons(), static_cast<int>(std::strlen("Loading animation: Walk")));
    EXPECT_EQ(pkText->GetPolygonVertices(0)[0].x, 0.0f);
    EXPECT_EQ(pkText->GetPolygonVertices(0)[0].y, 0.0f);
    EXPECT_EQ(pkText->GetPolygonVertices(0)[0].z, 0.0f);
    const NiRgba& kColour = pkText->GetPolygonColors(0)[0];
    EXPECT_EQ(kColour.r, 1.0f);
    EXPECT_EQ(kColour.g, 1.0f);
    EXPECT_EQ(kColour.b, 1.0f);
    EXPECT_EQ(kColour.a, 1.0f);
}

}   // namespace
