#include "tests/shell/assets/AssetFixture.h"

#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "shell/assets/BrModelResource.h"
#include "shell/assets/BrTextureEntry.h"

#include <string>

namespace {

using asset_test::AssetFixture;

class AssetManagerModelTest : public AssetFixture {
protected:
    // A node named after the model whose texturing property names one texture file.
    static NiPointer<NiNode> TexturedModel(const char* pcRootName, const char* pcTextureFile) {
        NiPointer<NiNode> spRoot = new NiNode();
        spRoot->SetName(pcRootName);
        auto* pkTexturing = new NiTexturingProperty();
        // The file name goes into the scene exactly as given, with or without a folder part, so a
        // test can see where the loader goes to look for it.
        pkTexturing->SetBaseTexture(NiSourceTexture::CreateFromFile(pcTextureFile));
        spRoot->AttachProperty(pkTexturing);
        return spRoot;
    }
    void WriteNamedModel(const std::string& kPath, const char* pcRootName) {
        NiPointer<NiNode> spRoot = new NiNode();
        spRoot->SetName(pcRootName);
        WriteModel(kPath, spRoot);
    }
};

TEST_F(AssetManagerModelTest, ANameAndTheSameNameInCapitalsGiveOneResourceLoadedOnce) {
    WriteNamedModel("Gamedata/Models/Bed.nif", "BedRoot");
    BrModelResource* pkFirst = m_pkManager->GetModelResource("Bed", false, false);
    ASSERT_TRUE(pkFirst->IsLoaded());
    // With the file gone a second read could not produce BedRoot, so the same pointer and the
    // object found below can only come from the cache.
    std::filesystem::remove(m_kTemp.Path() / "Gamedata/Models/Bed.nif");
    EXPECT_EQ(m_pkManager->GetModelResource("BED", false, false), pkFirst);
    EXPECT_EQ(m_pkManager->GetModelCount(), 1u);
    EXPECT_TRUE(pkFirst->HasObject("BedRoot"));
    // The entry keeps the spelling of the first request; asking for BED does not rename it.
    EXPECT_STREQ(pkFirst->GetName(), "Bed");
}

TEST_F(AssetManagerModelTest, AModelMissingFromThePackLoadsTheMissingModelUnderTheAskedName) {
    WriteNamedModel("Gamedata/Models/Bed.nif", "BedRoot");
    WriteNamedModel("Gamedata/EngineData/MissingModel.nif", "MissingRoot");
    // Chair is left out of the pack, and that is what sends its request on to the missing model.
    WritePack("Models.pak", {"Gamedata/Models/Bed.nif", "Gamedata/EngineData/MissingModel.nif"});
    ASSERT_NE(BrAssetManager::OpenModelPack("Models.pak"), nullptr);
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", false, false);
    BrModelResource* pkChair = m_pkManager->GetModelResource("Chair", false, false);
    EXPECT_TRUE(pkBed->HasObject("BedRoot"));
    EXPECT_TRUE(pkChair->HasObject("MissingRoot"));
    EXPECT_STREQ(pkChair->GetName(), "Chair");
    EXPECT_EQ(m_pkManager->GetModelResource("chair", false, false), pkChair);
}

TEST_F(AssetManagerModelTest, WithoutTheMissingModelFileAnEmptyNamedNodeStandsInReportedOnce) {
    // Neither the models nor the missing model file exist here, so both requests end at the node
    // the manager makes itself.
    BrModelResource* pkChair = m_pkManager->GetModelResource("Chair", false, false);
    m_pkManager->GetModelResource("Table", false, false);
    ASSERT_TRUE(pkChair->IsLoaded());
    EXPECT_STREQ(pkChair->GetNode()->GetName(), "MissingModel");
    ASSERT_EQ(m_kMessages.size(), 1u);
    // The search is exact about letter case: this path is spelled GameData, while the asset
    // folders are spelled Gamedata.
    EXPECT_NE(m_kMessages[0].find("GameData/EngineData/MissingModel.nif"), std::string::npos);
}

TEST_F(AssetManagerModelTest, ADeferredModelWaitsUntilARequestWithoutDefer) {
    WriteNamedModel("Gamedata/Models/Bed.nif", "BedRoot");
    // The second argument defers the load. The entry is made and counted at once, which is why the
    // total below is 1 while the loaded count is 0.
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    EXPECT_FALSE(pkBed->IsLoaded());
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiState, BrAssetManager::WAITING);
    std::uint32_t uiTotal = 0;
    std::uint32_t uiLoaded = 0;
    m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
    EXPECT_EQ(uiTotal, 1u);
    EXPECT_EQ(uiLoaded, 0u);
    // Asking again with defer returns the waiting resource and must not start the load.
    EXPECT_EQ(m_pkManager->GetModelResource("Bed", true, false), pkBed);
    EXPECT_FALSE(pkBed->IsLoaded());
    // The result can be dropped because this is the same entry: the load shows up in pkBed, the
    // pointer handed out while it was waiting.
    m_pkManager->GetModelResource("Bed", false, false);
    EXPECT_TRUE(pkBed->IsLoaded());
    m_pkManager->GetLoadCounts(uiTotal, uiLoaded);
    EXPECT_EQ(uiLoaded, 1u);
}

TEST_F(AssetManagerModelTest, TextureReductionLoadsAReducedModelsTexturesWithTheConfiguredSkippedLevels) {
    WriteModel("Gamedata/Models/Bed.nif", TexturedModel("BedRoot", "textures\\Linen.dds"));
    WriteModel("Gamedata/Models/Lamp.nif", TexturedModel("LampRoot", "Shade.dds"));
    WriteTexture("Gamedata/Textures/Linen.dds");
    WriteTexture("Gamedata/Textures/Shade.dds");
    WriteModel("Gamedata/Models/Sofa.nif", TexturedModel("SofaRoot", "Velvet.dds"));
    WriteTexture("Gamedata/Textures/Velvet.dds");
    // Clearing the list after the setup makes the indices below count just the textures that the
    // model requests build.
    m_pkRenderer->m_kBuilt.clear();
    BrAssetManager::SetTextureReduction(true);
    // The switch and the level count are separate static settings, and the third argument of a
    // request marks the model as reduced. Bed passes true and skips 2 levels; Lamp passes false
    // and skips 0 under the same settings.
    BrAssetManager::SetTextureReductionLevels(2);
    m_pkManager->GetModelResource("Bed", false, true);
    m_pkManager->GetModelResource("Lamp", false, false);
    ASSERT_EQ(m_pkRenderer->m_kBuilt.size(), 2u);
    // The folder in "textures\\Linen.dds" is dropped and the file is looked up in the texture
    // folder, just like the bare "Shade.dds".
    EXPECT_EQ(m_pkRenderer->m_kBuilt[0].m_kFileName, "Gamedata/Textures/Linen.dds");
    EXPECT_EQ(m_pkRenderer->m_kBuilt[0].m_uiSkippedMipLevels, 2u);
    EXPECT_EQ(m_pkRenderer->m_kBuilt[1].m_kFileName, "Gamedata/Textures/Shade.dds");
    EXPECT_EQ(m_pkRenderer->m_kBuilt[1].m_uiSkippedMipLevels, 0u);
    // The renderer's skip count is set for the length of a load. If it were left at 2, textures
    // loaded afterwards would lose levels as well.
    EXPECT_EQ(m_pkRenderer->GetSkippedMipLevels(), 0u);
    // Textures named inside models are cached by their bare names.
    EXPECT_EQ(m_pkManager->GetTextureCount(), 2u);
    EXPECT_STREQ(m_pkManager->GetTextureAt(0)->GetName(), "Linen");

    // A model read in the background skips the same levels.
    m_pkManager->GetModelResource("Sofa", true, true);
    ASSERT_TRUE(m_pkManager->StartBackgroundModelLoad(2));
    // The request without defer makes sure Sofa is loaded before the list is read, however far the
    // background load has got.
    m_pkManager->GetModelResource("Sofa", false, true);
    ASSERT_EQ(m_pkRenderer->m_kBuilt.size(), 3u);
    EXPECT_EQ(m_pkRenderer->m_kBuilt[2].m_kFileName, "Gamedata/Textures/Velvet.dds");
    EXPECT_EQ(m_pkRenderer->m_kBuilt[2].m_uiSkippedMipLevels, 2u);
    EXPECT_EQ(m_pkRenderer->GetSkippedMipLevels(), 0u);

    // With the switch off the configured levels are not used.
    BrAssetManager::SetTextureReduction(false);
    m_pkManager->GetModelResource("Rug", true, true);
    // Bed, Lamp and Sofa hold entries 0 to 2, so Rug is entry 3. It was asked for as reduced, yet
    // the level count of 2 counts for nothing while the switch is off.
    EXPECT_EQ(m_pkManager->GetModelEntryAt(3)->m_uiSkippedMipLevels, 0u);
}

TEST_F(AssetManagerModelTest, ADamagedModelFileLeavesTheResourceUnloadedButItsEntryDone) {
    m_kTemp.WriteFile("Gamedata/Models/Broken.nif", "Tessivar File Format, Version 20.0.0.4\n garbage");
    BrModelResource* pkBroken = m_pkManager->GetModelResource("Broken", false, false);
    EXPECT_FALSE(pkBroken->IsLoaded());
    EXPECT_STREQ(pkBroken->GetLoadMessage(), "Model not valid: Broken");
    // LOADED says that the entry has been dealt with, not that the read succeeded. Code that needs
    // the scene has to ask IsLoaded, which is false here.
    EXPECT_EQ(m_pkManager->GetModelEntryAt(0)->m_uiState, BrAssetManager::LOADED);
}

TEST_F(AssetManagerModelTest, AFullModelCacheAnswersTheMissingModelAndSaysSo) {
    // Deferred requests take up entries without reading files, so the cache can be filled with
    // names that have no model behind them.
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxModels; ++i) {
        m_pkManager->GetModelResource(("M" + std::to_string(i)).c_str(), true, false);
    }
    // Anything reported while filling is dropped, so the first message below belongs to the
    // overflow.
    m_kMessages.clear();
    BrModelResource* pkOverflow = m_pkManager->GetModelResource("OneTooMany", false, false);
    EXPECT_EQ(m_pkManager->GetModelCount(), BrAssetManager::kMaxModels);
    EXPECT_TRUE(pkOverflow->IsLoaded());
    // A missing file keeps the asked name, as Chair does above, but here no entry is free to carry
    // "OneTooMany", so the missing model answers under its own name and the count stays at the
    // limit.
    EXPECT_STREQ(pkOverflow->GetName(), "MissingModel");
    ASSERT_FALSE(m_kMessages.empty());
    EXPECT_NE(m_kMessages[0].find("OneTooMany"), std::string::npos);
}

TEST_F(AssetManagerModelTest, LoadStreamReadsFromTheModelPackAndFailsCleanlyForAFileItLacks) {
    WriteNamedModel("Gamedata/UI/Frame.nif", "FrameRoot");
    NiObjectStream kFromDisk;
    // No pack is open yet, so this read comes from the file on disk.
    EXPECT_TRUE(BrAssetManager::LoadStream("Gamedata/UI/Frame.nif", kFromDisk));
    WritePack("Models.pak", {"Gamedata/UI/Frame.nif"});
    BrAssetManager::OpenModelPack("Models.pak");
    NiObjectStream kFromPack;
    ASSERT_TRUE(BrAssetManager::LoadStream("Gamedata/UI/Frame.nif", kFromPack));
    ASSERT_EQ(kFromPack.GetTopLevelObjectCount(), 1u);
    EXPECT_STREQ(static_cast<NiNode*>(kFromPack.GetTopLevelObjectAt(0))->GetName(), "FrameRoot");
    NiObjectStream kAbsent;
    EXPECT_FALSE(BrAssetManager::LoadStream("Gamedata/UI/Absent.nif", kAbsent));
    // A failed load has to leave the stream empty, so that a caller cannot take objects from it by
    // mistake.
    EXPECT_EQ(kAbsent.GetTopLevelObjectCount(), 0u);
}

TEST_F(AssetManagerModelTest, TheDebugPageListsEachCacheUnderItsHeading) {
    WriteTexture("Gamedata/Textures/Wall.dds");
    m_pkManager->GetModelResource("Bed", true, false);
    m_pkManager->GetTexture("Wall");
    // The requests come before OnOpen so that the caches already hold Bed and Wall when the page
    // is opened.
    m_pkManager->OnOpen();
    struct Expected {
        const char* m_pcName;
        std::uint32_t m_uiColumn;
        std::uint32_t m_uiRow;
    };
    // Headings stand in row 3, 35 columns apart. A cache's names begin one row lower and two
    // columns further in, so Wall sits at column 35 + 2 = 37, row 4. No animation was asked for,
    // so that column has its heading alone.
    const Expected akExpected[] = {{"Loaded models", 0, 3}, {"Loaded textures", 35, 3}, {"Loaded animations", 70, 3},
                                   {"Bed", 2, 4},           {"Wall", 37, 4}};
    for (const Expected& kExpected : akExpected) {
        const BrDebugPageItem* pkItem = m_pkManager->FindItem(kExpected.m_pcName);
        ASSERT_NE(pkItem, nullptr) << kExpected.m_pcName;
        EXPECT_EQ(pkItem->m_uiColumn, kExpected.m_uiColumn) << kExpected.m_pcName;
        EXPECT_EQ(pkItem->m_uiRow, kExpected.m_uiRow) << kExpected.m_pcName;
    }
    EXPECT_STREQ(m_pkManager->GetTitle(), "BrAssetManager");
}

TEST_F(AssetManagerModelTest, TheManagerLetsCopiesKeepTheirNames) {
    // The policy is a global default for cloning. Copies of a scene need their names so that nodes
    // can still be found in them with FindByName.
    EXPECT_EQ(NiCloneContext::GetDefaultNamePolicy(), static_cast<std::uint32_t>(NI_CLONE_NAME_COPY));
}

}  // namespace

namespace {

TEST(AssetManagerCreatorTest, TheCreatorMakesOneManagerWithTheGamesFolders) {
    BrAssetManager* pkManager = BrCreateAssetManager();
    ASSERT_NE(pkManager, nullptr);
    // A second call returns the existing manager instead of replacing it, so pointers to the first
    // stay good.
    EXPECT_EQ(BrCreateAssetManager(), pkManager);
    EXPECT_EQ(BrAssetManager::Get(), pkManager);
    EXPECT_STREQ(pkManager->GetTextureFolder(), "Gamedata/Textures/");
    EXPECT_STREQ(pkManager->GetModelFolder(), "Gamedata/Models/");
    EXPECT_STREQ(pkManager->GetAnimationFolder(), "Gamedata/Animations/");
    BrDestroyAssetManager();
    EXPECT_EQ(BrAssetManager::Get(), nullptr);
    // Destroying again with no manager left has to do nothing.
    BrDestroyAssetManager();
    // The default name policy is static and does not go away with the manager, so it is put back
    // by hand for the tests that follow.
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_NONE);
}

}  // namespace

namespace {

class AssetManagerPurgeTest : public asset_test::AssetFixture {};

TEST_F(AssetManagerPurgeTest, PurgingFreesEveryCachedAssetAndALaterRequestReadsTheFileAgain) {
    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->SetName("BedRoot");
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    WriteTexture("Gamedata/Textures/Wall.dds");
    m_pkManager->GetModelResource("Bed", false, false);
    // Lamp is deferred and never read, so the purge has a waiting entry to remove as well as a
    // loaded one.
    m_pkManager->GetModelResource("Lamp", true, false);
    m_pkManager->GetTexture("Wall");
    // Purging frees the entries, so the test keeps no pointer from the requests above and asks for
    // the assets anew.
    m_pkManager->PurgeCaches(false);
    EXPECT_EQ(m_pkManager->GetModelCount(), 0u);
    EXPECT_EQ(m_pkManager->GetTextureCount(), 0u);
    // This forgets the build made before the purge; the single one counted below then shows that
    // Wall was built a second time.
    m_pkRenderer->m_kBuilt.clear();
    EXPECT_TRUE(m_pkManager->GetModelResource("Bed", false, false)->HasObject("BedRoot"));
    m_pkManager->GetTexture("Wall");
    EXPECT_EQ(m_pkRenderer->m_kBuilt.size(), 1u);
}

}  // namespace
