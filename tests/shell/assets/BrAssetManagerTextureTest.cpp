/*
 * Checks how the asset manager finds, caches and hands out textures, and how its folder setters
 * and asset packs behave. A bare name is looked up in the texture folder as .dds, then as .tga;
 * failing both, the missing texture answers, or a built-in image when that file is absent too, and
 * the result is cached under the asked name. The tests judge the outcome by the texture's file
 * name, the renderer's build list and the captured messages. Packs are static state of the manager
 * class, so the tests here that open one close it again.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "engine/core/system/NiFileObject.h"
#include "shell/assets/BrTextureEntry.h"

#include <filesystem>
#include <iterator>
#include <string>

namespace {

using asset_test::AssetFixture;

class AssetManagerTextureTest : public AssetFixture {
protected:
    std::string TextureFileOf(const char* pcName) {
        const NiSourceTexture* pkTexture = m_pkManager->GetTexture(pcName)->GetTexture();
        return pkTexture && pkTexture->GetFileName() ? pkTexture->GetFileName() : "<none>";
    }
};

TEST_F(AssetManagerTextureTest, FoldersGetOneSlashUnlessTheyEndInASeparator) {
    struct Case {
        const char* m_pcGiven;
        const char* m_pcKept;
    };
    // A backslash counts as a separator and is kept as it is. An empty folder stays empty, since a
    // lone slash would turn a relative path into one from the root.
    for (const Case& kCase : {Case{"Gamedata/Models", "Gamedata/Models/"}, Case{"Gamedata/Models/", "Gamedata/Models/"},
                              Case{"Gamedata/Models\\", "Gamedata/Models\\"}, Case{"", ""}}) {
        m_pkManager->SetModelFolder(kCase.m_pcGiven);
        EXPECT_STREQ(m_pkManager->GetModelFolder(), kCase.m_pcKept) << kCase.m_pcGiven;
    }
    const std::string kLong(300, 'a');
    m_pkManager->SetTextureFolder(kLong.c_str());
    std::string kKept(255, 'a');
    // Of the 300 characters 255 are kept, and the last of those gives way to the slash: 254
    // letters and '/'. Even a cut folder must end in a separator, because file names are added
    // straight after it.
    kKept.back() = '/';
    EXPECT_EQ(std::string(m_pkManager->GetTextureFolder()), kKept);
}

// A folder set again from the manager's own text (whole, or a run of it) keeps that text.
TEST_F(AssetManagerTextureTest, AFolderSetFromItsOwnTextKeepsIt) {
    m_pkManager->SetModelFolder("Gamedata/Models");
    // Source and target are the same text here, so the setter must not clear or overwrite its
    // buffer before it has read the argument.
    m_pkManager->SetModelFolder(m_pkManager->GetModelFolder());
    EXPECT_STREQ(m_pkManager->GetModelFolder(), "Gamedata/Models/");
    // Nine characters skip "Gamedata/", so the argument is the tail "Models/" of the very text
    // being replaced, and the two overlap.
    m_pkManager->SetModelFolder(m_pkManager->GetModelFolder() + 9);
    EXPECT_STREQ(m_pkManager->GetModelFolder(), "Models/");
    m_pkManager->SetTextureFolder(m_pkManager->GetAnimationFolder());
    EXPECT_STREQ(m_pkManager->GetTextureFolder(), "Gamedata/Animations/");
}

TEST_F(AssetManagerTextureTest, ATextureIsTheDdsFileThenTheTgaFileThenTheMissingTexture) {
    WriteTexture("Gamedata/Textures/Wall.dds");
    // Wall exists in both formats, which makes the order of the search visible; Floor has a .tga
    // alone and Ceiling has neither.
    WriteTexture("Gamedata/Textures/Wall.tga");
    WriteTexture("Gamedata/Textures/Floor.tga");
    WriteTexture("Gamedata/EngineData/MissingTexture.dds");
    EXPECT_EQ(TextureFileOf("Wall"), "Gamedata/Textures/Wall.dds");
    EXPECT_EQ(TextureFileOf("Floor"), "Gamedata/Textures/Floor.tga");
    // The name reported is the manager's own spelling of the path, GameData, although the test
    // wrote the file under Gamedata.
    EXPECT_EQ(TextureFileOf("Ceiling"), "GameData/EngineData/MissingTexture.dds");
    // Three names were asked for and three entries exist: the missing texture takes no entry of
    // its own.
    EXPECT_EQ(m_pkManager->GetTextureCount(), 3u);
    EXPECT_STREQ(m_pkManager->GetTexture("Ceiling")->GetName(), "Ceiling");
}

// A path one character longer than the 511 the buffer holds is not cut to the file that
// happens to carry its first 511 characters: the texture counts as missing.
TEST_F(AssetManagerTextureTest, ANameWhosePathOverrunsTheBufferGetsTheMissingTexture) {
    WriteTexture("Gamedata/EngineData/MissingTexture.dds");
    // "Gamedata/Textures/" + name + ".dds" is 512 characters; the file is cut after ".dd".
    std::string kName(200, 'a');
    // The name is 200 + 1 + 200 + 1 + 88 = 490 characters; with 18 for the folder and 4 for the
    // extension that makes 512. The slashes keep every part of the path under the 255 characters
    // that common file systems allow for one name.
    kName.append("/").append(200, 'b').append("/").append(88, 'c');
    const std::string kCut = "Gamedata/Textures/" + kName + ".dd";
    // kPathSize includes the terminating zero, which leaves 511 characters: 18 + 490 + 3 for
    // ".dd".
    ASSERT_EQ(kCut.size(), BrAssetManager::kPathSize - 1);
    WriteTexture(kCut);
    // This is the .tga path cut in the same place. With both cut files on disk, a lookup that used
    // a shortened path would find one of them instead of the missing texture.
    WriteTexture("Gamedata/Textures/" + kName + ".tg");
    EXPECT_EQ(TextureFileOf(kName.c_str()), "GameData/EngineData/MissingTexture.dds");
}

TEST_F(AssetManagerTextureTest, ANameInOtherLetterCaseGivesTheSameEntryBuiltOnce) {
    WriteTexture("Gamedata/Textures/Wall.dds");
    BrTextureEntry* pkFirst = m_pkManager->GetTexture("Wall");
    EXPECT_EQ(m_pkManager->GetTexture("WALL"), pkFirst);
    // One build for two requests shows that the second was answered from the cache without going
    // to the renderer.
    EXPECT_EQ(m_pkRenderer->m_kBuilt.size(), 1u);
    EXPECT_STREQ(pkFirst->GetName(), "Wall");
}

TEST_F(AssetManagerTextureTest, WithoutTheMissingTextureFileTheBuiltInImageStandsInReportedOnce) {
    BrTextureEntry* pkEntry = m_pkManager->GetTexture("Ceiling");
    ASSERT_NE(pkEntry->GetTexture(), nullptr);
    // A null file name together with pixel data marks the built-in image, which comes from memory
    // and not from a file.
    EXPECT_EQ(pkEntry->GetTexture()->GetFileName(), nullptr);
    EXPECT_NE(pkEntry->GetTexture()->GetPixelData(), nullptr);
    m_pkManager->GetTexture("Roof");
    ASSERT_EQ(m_kMessages.size(), 1u);
    EXPECT_NE(m_kMessages[0].find("GameData/EngineData/MissingTexture.dds"), std::string::npos);
}

TEST_F(AssetManagerTextureTest, ATextureTheRendererRefusesStillGivesAnEntryWithATexture) {
    // The switch has to be set before the request, because the texture is built when its name is
    // first asked for.
    m_pkRenderer->m_bBuildTextures = false;
    WriteTexture("Gamedata/Textures/Wall.dds");
    BrTextureEntry* pkEntry = m_pkManager->GetTexture("Wall");
    ASSERT_NE(pkEntry, nullptr);
    BrTextureHandle* pkHandle = m_pkManager->CreateTextureHandle("Wall");
    EXPECT_EQ(pkHandle->GetEntry(), pkEntry);
    BrAssetManager::DeleteTextureHandle(pkHandle);
}

TEST_F(AssetManagerTextureTest, GradientTexturesLoadWithoutAutomaticMipmaps) {
    WriteTexture("Gamedata/Textures/Grad.Skin.dds");
    WriteTexture("Gamedata/Textures/Wall.dds");
    // The request is in lower case while the file is Grad.Skin.dds, and the path that is built
    // keeps the spelling of the request.
    m_pkManager->GetTexture("grad.skin");
    EXPECT_EQ(m_pkRenderer->m_kBuilt.back().m_kFileName, "Gamedata/Textures/grad.skin.dds");
    // The mipmap default is a global setting that stays changed after the gradient is loaded. The
    // next ordinary texture turns it on again, so the value has to be set for each load and not
    // taken as found.
    EXPECT_FALSE(NiTexture::GetMipmapByDefault());
    m_pkManager->GetTexture("Wall");
    EXPECT_TRUE(NiTexture::GetMipmapByDefault());
}

TEST_F(AssetManagerTextureTest, AFullTextureCacheAnswersTheMissingTextureAndSaysSo) {
    WriteTexture("Gamedata/EngineData/MissingTexture.dds");
    // None of these names has a file, yet each takes an entry of its own that shows the missing
    // texture.
    for (std::uint32_t i = 0; i < BrAssetManager::kMaxTextures; ++i) {
        m_pkManager->GetTexture(("T" + std::to_string(i)).c_str());
    }
    m_kMessages.clear();
    BrTextureEntry* pkOverflow = m_pkManager->GetTexture("OneTooMany");
    EXPECT_EQ(m_pkManager->GetTextureCount(), BrAssetManager::kMaxTextures);
    ASSERT_NE(pkOverflow->GetTexture(), nullptr);
    EXPECT_STREQ(pkOverflow->GetTexture()->GetFileName(), "GameData/EngineData/MissingTexture.dds");
    ASSERT_EQ(m_kMessages.size(), 1u);
    EXPECT_NE(m_kMessages[0].find("OneTooMany"), std::string::npos);
    // Entries keep the order of first request, so T7 is still at index 7: the refused name has
    // pushed nothing out.
    EXPECT_EQ(m_pkManager->GetTexture("T7"), m_pkManager->GetTextureAt(7));
}

TEST_F(AssetManagerTextureTest, TheTexturePackAnswersForItsFilesAndServesEngineFileOpens) {
    WriteTexture("Gamedata/Textures/Wall.tga");
    WritePack("Textures.pak", {"Gamedata/Textures/Wall.tga"});
    BrPackArchive* pkPack = BrAssetManager::OpenTexturePack("Textures.pak");
    ASSERT_NE(pkPack, nullptr);
    // Opening the texture pack also makes it the engine's file hook, so files that the engine
    // opens by itself are looked for in the pack too.
    EXPECT_EQ(NiFileObject::GetHook(), pkPack);
    EXPECT_EQ(TextureFileOf("Wall"), "Gamedata/Textures/Wall.tga");
    BrAssetManager::CloseAssetPacks();
    // The hook has to go together with the pack, or the engine would go on opening files through a
    // closed archive.
    EXPECT_EQ(NiFileObject::GetHook(), nullptr);
    EXPECT_EQ(BrAssetManager::GetTexturePack(), nullptr);
}

// Opening a pack of a kind that is open already closes the one before: its file is not left open.
TEST_F(AssetManagerTextureTest, OpeningAPackAgainClosesTheOneOpenBefore) {
    WriteTexture("Gamedata/Textures/Wall.tga");
    WritePack("Assets.pak", {"Gamedata/Textures/Wall.tga"});
    const auto fnOpenFiles = [] {
        using std::filesystem::directory_iterator;
        // This counts the process's open files through Linux's /proc. The directory iterator holds
        // a descriptor of its own while counting, but it does so in both counts that are compared.
        return std::distance(directory_iterator("/proc/self/fd"), directory_iterator());
    };
    using Open = BrPackArchive* (*)(const char*);
    struct Kind {
        Open m_pfnOpen;
        BrPackArchive* (*m_pfnGet)();
    };
    for (const Kind& kKind : {Kind{&BrAssetManager::OpenModelPack, &BrAssetManager::GetModelPack},
                              Kind{&BrAssetManager::OpenTexturePack, &BrAssetManager::GetTexturePack},
                              Kind{&BrAssetManager::OpenAnimationPack, &BrAssetManager::GetAnimationPack}}) {
        ASSERT_NE(kKind.m_pfnOpen("Assets.pak"), nullptr);
        // The base count is taken inside the loop with one pack of this kind open, because the
        // packs of the kinds before it stay open until CloseAssetPacks.
        const auto iOpenWithOne = fnOpenFiles();
        BrPackArchive* pkAgain = kKind.m_pfnOpen("Assets.pak");
        ASSERT_NE(pkAgain, nullptr);
        EXPECT_EQ(kKind.m_pfnGet(), pkAgain);
        EXPECT_TRUE(pkAgain->Exists("Gamedata/Textures/Wall.tga"));
        EXPECT_EQ(fnOpenFiles(), iOpenWithOne);
    }
    // All three packs are open by now, and the animation pack was opened last, yet the hook is
    // still the texture pack.
    EXPECT_EQ(NiFileObject::GetHook(), BrAssetManager::GetTexturePack());
    BrAssetManager::CloseAssetPacks();
    EXPECT_EQ(NiFileObject::GetHook(), nullptr);
}

TEST_F(AssetManagerTextureTest, AHandleHoldsTheEnginesDuplicateOfItsEntrysTexture) {
    WriteTexture("Gamedata/Textures/Wall.dds");
    BrTextureHandle* pkHandle = m_pkManager->CreateTextureHandle("Wall");
    BrTextureEntry* pkEntry = m_pkManager->GetTexture("Wall");
    // The handle was made first, so creating it must already have made the cache entry that
    // GetTexture then returns.
    ASSERT_EQ(pkHandle->GetEntry(), pkEntry);
    ASSERT_NE(pkHandle->GetTexture(), nullptr);
    EXPECT_STREQ(pkHandle->GetTexture()->GetFileName(), "Gamedata/Textures/Wall.dds");
    BrAssetManager::DeleteTextureHandle(pkHandle);
    BrAssetManager::DeleteTextureHandle(nullptr);
    // The handle was the caller's to delete, but the entry belongs to the manager and outlives it.
    // Deleting a null handle changes nothing.
    EXPECT_EQ(m_pkManager->GetTextureCount(), 1u);
}

}  // namespace
