/*
 * Follows source textures from creation through loading, saving, comparing and sharing. Textures
 * made directly go to the current renderer, if there is one, which may refuse them; the stream
 * tests instead write the bytes of a small NIF file, load it with LoadTexture and look at the
 * first top-level object. Sharing runs through the stream's texture catalog and depends on which
 * files exist, so the fixture replaces the engine's file-exists test with a lookup in a static
 * set. The library, the file-exists test, the image converter and the mipmap default are
 * process-wide, so tests that change them must put them back.
 */
#include "engine/core/texture/NiSourceTexture.h"

#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiTextureCatalog.h"
#include "engine/core/system/NiSystem.h"

#include "tests/engine/core/texture/TextureTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;
using texture_test::TextureRenderer;

// Starts the core library (creators, converter, fallbacks) for the test and stops it
// after, leaving the library as it found it.
class NiSourceTextureTest : public ::testing::Test {
protected:
    // Remembers whether the library was already running, because TearDown may stop only what this
    // fixture started; other tests in the same process could still depend on it.
    void SetUp() override {
        m_bWasStarted = NiCoreLibrary::IsStarted();
        if (!m_bWasStarted) NiCoreLibrary::Startup();
    }
    void TearDown() override {
        // The lookup goes first and the set it reads second, so a later test does not resolve its
        // files against the paths of this one.
        NiSetFileExistsTest(nullptr);
        s_kExisting.clear();
        if (!m_bWasStarted) NiCoreLibrary::Shutdown();
    }

    // Files "exist" when their path is in the set.
    static void UseExistingFiles(std::set<std::string> kPaths) {
        // The lambda captures nothing, so it can reach the paths only through a static member. The
        // match is exact: with "stone.tga" in the set, "Stone.tga" or "maps/stone.tga" counts as
        // missing.
        s_kExisting = std::move(kPaths);
        NiSetFileExistsTest([](const char* pcPath, NiFileMode) { return s_kExisting.count(pcPath) > 0; });
    }

    static inline std::set<std::string> s_kExisting;
    bool m_bWasStarted = false;
};

// A file of source textures; BeginNamed starts an object with its named-object part.
struct File : test_support::NifFile {
    using NifFile::NifFile;
    // Hands back the byte writer, so a test can chain the texture's own fields straight after the
    // named-object part.
    NifBytes& BeginNamed(std::uint32_t uiIndex, const char* pcName = "") {
        Begin(uiIndex);
        return Named(pcName);
    }
};

// Null means either that the load failed or that the first top-level object is no source texture;
// the stream's error text helps to tell which. The result is a bare pointer that adds no
// reference, so callers keep the stream alive while they use it or store it in an NiPointer at
// once.
NiSourceTexture* LoadTexture(NiObjectStream& kStream, const NifBytes& kBytes) {
    if (!kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) return nullptr;
    return NiDynamicCast<NiSourceTexture>(kStream.GetTopLevelObjectAt(0));
}

// --- Making textures ---------------------------------------------------------------------------

TEST_F(NiSourceTextureTest, TexturesFromFilesOrPixelDataNeedTheRendererToBuildThem) {
    // One preference is set away from a plain NiTexturePrefs, so the comparison below shows that
    // the caller's preferences reach the texture.
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::COMPRESSED;
    // Without a renderer nothing can refuse.
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromFile("wood.tga", kPrefs, true);
    ASSERT_NE(spTexture, nullptr);
    EXPECT_STREQ(spTexture->GetFileName(), "wood.tga");
    EXPECT_STREQ(spTexture->GetPlatformFileName(), "wood.tga");
    EXPECT_EQ(spTexture->GetPrefs(), kPrefs);
    EXPECT_TRUE(spTexture->GetDirectLoad());
    EXPECT_TRUE(spTexture->GetStatic());

    // Constructing the renderer is enough for later textures to be sent to it; nothing hands it to
    // CreateFromFile. It has to stay referenced for as long as the test wants textures built or
    // refused.
    NiPointer<TextureRenderer> spRenderer = new TextureRenderer();
    spTexture = NiSourceTexture::CreateFromFile("wood.tga");
    ASSERT_NE(spTexture, nullptr);
    EXPECT_EQ(spRenderer->m_kBuilt, (std::vector<NiTexture*>{spTexture}));
    // From here the renderer still records each request but answers false, which makes both
    // creation calls return null.
    spRenderer->m_bBuild = false;
    // Counted while spTexture is alive and before the refused attempts. The one extra object
    // allowed at the end is spPixels, which the test still holds; a leaked texture would push the
    // count higher.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    EXPECT_EQ(NiSourceTexture::CreateFromFile("wood.tga"), nullptr);
    NiPointer<NiPixelData> spPixels = new NiPixelData(8, 4, NiTexelFormat::R8G8B8A8);
    EXPECT_EQ(NiSourceTexture::CreateFromPixelData(spPixels), nullptr);
    // The refused textures are gone again.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 1);
}

// Takes away one source of the size after the other: 8 x 4 from the pixel data while no renderer
// exists, 64 x 32 from the renderer's copy once the pixels are gone, and 0 when neither is left.
TEST_F(NiSourceTextureTest, SizesComeFromTheRenderersCopyThenThePixelData) {
    NiPointer<NiPixelData> spPixels = new NiPixelData(8, 4, NiTexelFormat::R8G8B8A8);
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels);
    ASSERT_NE(spTexture, nullptr);
    EXPECT_EQ(spTexture->GetPixelData(), spPixels);
    EXPECT_EQ(spTexture->GetFileName(), nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 8u);
    EXPECT_EQ(spTexture->GetHeight(), 4u);

    NiPointer<TextureRenderer> spRenderer = new TextureRenderer();
    // Makes the renderer attach its 64 x 32 data. This has to come before the pixels are
    // discarded, or there would be no size left to report.
    ASSERT_TRUE(spTexture->PrepareForRenderer());
    spTexture->DiscardPixelData();
    EXPECT_EQ(spTexture->GetPixelData(), nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 64u);
    EXPECT_EQ(spTexture->GetHeight(), 32u);
    // Dropping the renderer's copy must not leave an old size behind: with no pixels either, the
    // width falls to 0 and no longer reads 64.
    spTexture->SetRendererData(nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 0u);
}

TEST_F(NiSourceTextureTest, PixelDataLoadsThroughTheGlobalConverter) {
    test_support::TempDirectory kFolder;
    test_support::TgaSpec kSpec;
    // Type 3 at 8 bits is an uncompressed greyscale TGA, so the 2 x 2 image needs exactly 4 bytes
    // of pixels.
    kSpec.imageType = 3;
    kSpec.depth = 8;
    kSpec.width = 2;
    kSpec.height = 2;
    kSpec.pixels = std::string(4, '\5');
    kFolder.WriteFile("grey.tga", test_support::TgaFile(kSpec));
    // Holds a reference to the converter in place, so that it is still there to be put back after
    // SetGlobal replaces it.
    NiPointer<NiBasicImageConverter> spPrevious = NiBasicImageConverter::GetGlobal();

    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromFile((kFolder / "grey.tga").c_str());
    // The engine's own converter reads NIF pixel data only.
    spTexture->LoadPixelData();
    EXPECT_EQ(spTexture->GetPixelData(), nullptr);

    // The same texture object is tried again with a converter that reads TGA. The earlier failure
    // must not stick to the texture, or this second LoadPixelData would leave it without pixels.
    NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    spTexture->LoadPixelData();
    ASSERT_NE(spTexture->GetPixelData(), nullptr);
    EXPECT_EQ(spTexture->GetWidth(), 2u);
    // Creating a texture does not need its file to exist. The missing file shows only in
    // LoadPixelData, which leaves the pixel data null.
    NiPointer<NiSourceTexture> spMissing = NiSourceTexture::CreateFromFile((kFolder / "missing.tga").c_str());
    spMissing->LoadPixelData();
    EXPECT_EQ(spMissing->GetPixelData(), nullptr);
    // The converter is global and TearDown does not reset it, so the test restores it itself.
    NiBasicImageConverter::SetGlobal(spPrevious);
}

// A texture kind that renames itself, as kinds built on the source texture may.
class RenamingTexture : public NiSourceTexture {
public:
    using NiSourceTexture::SetFileName;
};

// Covers a name passed in from the texture's own storage. SetFileName must finish with the
// incoming text before it gives up the old string, or it would read freed memory.
TEST_F(NiSourceTextureTest, ATextureRenamedFromItsOwnNameKeepsTheName) {
    NiPointer<RenamingTexture> spTexture = new RenamingTexture();
    spTexture->SetFileName("maps/wall.dds");
    spTexture->SetFileName(spTexture->GetFileName());
    EXPECT_STREQ(spTexture->GetFileName(), "maps/wall.dds");
    EXPECT_STREQ(spTexture->GetPlatformFileName(), "maps/wall.dds");
    // Skips the 5 characters of "maps/", so the argument points into the middle of the stored name
    // and "wall.dds" must survive the replacement. The platform name has to follow the new name as
    // well.
    spTexture->SetFileName(spTexture->GetFileName() + 5);
    EXPECT_STREQ(spTexture->GetFileName(), "wall.dds");
    EXPECT_STREQ(spTexture->GetPlatformFileName(), "wall.dds");
}

TEST_F(NiSourceTextureTest, DescribesItselfWithBothTextureHeaders) {
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromFile("a.dds");
    NiDescription kLines;
    spTexture->DescribeFields(kLines);
    // Guards the two lookups below: with fewer than two lines, GetSize() - 2 would not be a valid
    // index. Counting from the end leaves lines written by earlier base classes out of the check,
    // while the base header must still precede the derived one.
    ASSERT_GE(kLines.GetSize(), 2u);
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 2), "--- NiTexture ---");
    EXPECT_STREQ(kLines.GetAt(kLines.GetSize() - 1), "--- NiSourceTexture ---");
    // The description lines are the caller's to free.
    NiFreeDescription(kLines);
}

// --- Stream forms -------------------------------------------------------------------------------

TEST_F(NiSourceTextureTest, ReadsTheCurrentFormAndWritesItBackUnchanged) {
    // Written out by hand, unlike the tests that use File, because the last check compares the
    // saved texture with these very bytes.
    NifBytes kBytes;
    kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(V20_0_0_4).U8(1).U32(0).U32(1);
    kBytes.U16(1).Name("NiSourceTexture").U16(0).U32(0);
    kBytes.Name("tex").U32(0).U32(NONE);
    // After the external flag and the name come the pixel-data link, the pixel layout, the mipmap
    // and alpha preferences, then the static and direct-load flags. NONE as the link leaves the
    // texture without pixel data.
    kBytes.U8(1).Name("wood.tga").U32(NONE).U32(3).U32(1).U32(2).U8(0).U8(1);
    // The trailer lists one top-level object, index 0, which is the one LoadTexture asks for.
    kBytes.U32(1).U32(0);
    NiObjectStream kStream;
    NiSourceTexture* pkTexture = LoadTexture(kStream, kBytes);
    ASSERT_NE(pkTexture, nullptr) << kStream.GetErrorText();
    EXPECT_STREQ(pkTexture->GetName(), "tex");
    EXPECT_STREQ(pkTexture->GetFileName(), "wood.tga");
    // The three preferences are stored as 3, 1 and 2, all different, so a reader that swaps two of
    // them fails here. The two flags differ for the same reason.
    EXPECT_EQ(pkTexture->GetPrefs().m_iPixelLayout, 3);
    EXPECT_EQ(pkTexture->GetPrefs().m_iMipMapped, 1);
    EXPECT_EQ(pkTexture->GetPrefs().m_iAlphaFormat, 2);
    EXPECT_FALSE(pkTexture->GetStatic());
    EXPECT_TRUE(pkTexture->GetDirectLoad());
    EXPECT_EQ(pkTexture->GetPixelData(), nullptr);
    // A byte-for-byte comparison: a writer that reorders, widens or drops a field fails even if
    // its own reader would accept the result.
    EXPECT_EQ(test_support::SaveToBytes(pkTexture), kBytes.Bytes());
}

// A file name whose stored text ends before its first character names no file: the
// writer stores it as no name, so the loaded texture must equal its saved self.
TEST_F(NiSourceTextureTest, AFileNameStoredWithoutCharactersLoadsAsNoName) {
    // The lengths are given explicitly because a string view made from the literal alone would
    // stop at the leading zero and be empty. Both names thus have a stored length above zero, 1
    // and 3, but no text before the terminator.
    const std::string_view kStoredNames[] = {{"\0", 1}, {"\0ab", 3}};
    for (const std::uint8_t ucExternal : {1, 0}) {
        for (const std::string_view kStored : kStoredNames) {
            SCOPED_TRACE(std::to_string(ucExternal) + " / " + std::to_string(kStored.size()));
            File kFile(V20_0_0_4, {"NiSourceTexture"});
            // In this version the name and the pixel-data link follow either value of the external
            // flag, so one layout serves both rounds of the outer loop.
            kFile.BeginNamed(0).U8(ucExternal).U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored)
                .U32(NONE).U32(3).U32(1).U32(2).U8(0).U8(1);
            NiObjectStream kStream;
            NiSourceTexture* pkTexture = LoadTexture(kStream, kFile.End());
            ASSERT_NE(pkTexture, nullptr) << kStream.GetErrorText();
            EXPECT_EQ(pkTexture->GetFileName(), nullptr);
            // Saving writes no name, so the reloaded texture has a null one. If the first load had
            // kept an empty string instead, the two would not compare equal.
            const NiPointer<NiSourceTexture> spReloaded = test_support::RoundTrip(pkTexture);
            ASSERT_NE(spReloaded, nullptr);
            EXPECT_TRUE(spReloaded->EqualsObject(pkTexture));
        }
    }
}

TEST_F(NiSourceTextureTest, OldLayoutCodesMeanTheDefaultInTheVersionsThatUsedThem) {
    struct Row {
        std::uint32_t uiVersion;
        std::uint32_t uiLayout;
        std::int32_t iRead;
    };
    const Row kRows[] = {
        // (Files before 3.3.0.12, whose bump-map code 4 meant the default, are older than
        // the stream reads.)
        {V4_2_1_0, 5, 6}, {V4_2_1_0, 4, 4}, {V10_0_1_3, 5, 5},
    };
    for (const Row& kRow : kRows) {
        File kFile(kRow.uiVersion, {"NiSourceTexture"});
        kFile.BeginNamed(0).U8(1).Name("a.tga").U32(kRow.uiLayout).U32(2).U32(3).U8(1);
        NiObjectStream kStream;
        NiSourceTexture* pkTexture = LoadTexture(kStream, kFile.End());
        ASSERT_NE(pkTexture, nullptr) << std::hex << kRow.uiVersion << " " << kStream.GetErrorText();
        EXPECT_EQ(pkTexture->GetPrefs().m_iPixelLayout, kRow.iRead) << std::hex << kRow.uiVersion;
        EXPECT_STREQ(pkTexture->GetFileName(), "a.tga");
    }
}

TEST_F(NiSourceTextureTest, OldInternalTexturesLinkTheirPixelDataWhenTheFileSaysSo) {
    NiPointer<NiPixelData> spPixels = new NiPixelData(2, 2, NiTexelFormat::R8G8B8);
    for (bool bHasPixels : {true, false}) {
        File kFile(V10_0_1_3, {"NiSourceTexture", "NiPixelData"});
        // For an internal texture of this version the external flag 0 is followed by a second
        // flag, and the link is present only when that flag is 1. A reader that always took a link
        // would read the preferences four bytes too late.
        kFile.BeginNamed(0).U8(0).U8(bHasPixels ? 1 : 0);
        if (bHasPixels) kFile.Bytes().U32(1);
        kFile.Bytes().U32(6).U32(2).U32(3).U8(1);
        // The pixel data's own form at 10.0.1.3: old masks, no face count.
        kFile.Begin(1).U32(0).U32(0xFF).U32(0xFF00).U32(0xFF0000).U32(0).U32(24).U32(0).U32(0);
        // The last number is the size of the pixel bytes: 2 x 2 pixels of 3 bytes make 12, the
        // count the loop below writes. The object is in the file in both rounds, so a null result
        // comes from the flag and not from an absent object.
        kFile.Bytes().U32(NONE).U32(1).U32(3).U32(2).U32(2).U32(0).U32(12);
        for (int i = 0; i < 12; ++i) kFile.Bytes().U8(static_cast<std::uint8_t>(i));
        NiObjectStream kStream;
        NiSourceTexture* pkTexture = LoadTexture(kStream, kFile.End());
        ASSERT_NE(pkTexture, nullptr) << kStream.GetErrorText();
        EXPECT_EQ(pkTexture->GetFileName(), nullptr);
        EXPECT_EQ(pkTexture->GetPixelData() != nullptr, bHasPixels);
        if (bHasPixels) {
            // Byte 11 is the last one written, so finding 11 there shows that the pixels were read
            // to their end.
            EXPECT_EQ(pkTexture->GetPixelData()->GetPixels()[11], 11);
        }
    }
}

TEST_F(NiSourceTextureTest, TexturesMadeFromPixelDataSaveAndLoadWithIt) {
    // Passing 0 as the last argument still gives an image with a level 1, which the next line
    // writes to.
    NiPointer<NiPixelData> spPixels = new NiPixelData(4, 2, NiTexelFormat::R8G8B8A8, 0);
    // Marks a byte in the second mipmap level, so the check after reloading fails if only the top
    // level was saved.
    spPixels->GetPixels(1)[3] = 99;
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels);
    const std::string kSaved = test_support::SaveToBytes(spTexture);
    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
    auto* pkLoaded = NiDynamicCast<NiSourceTexture>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkLoaded, nullptr);
    ASSERT_NE(pkLoaded->GetPixelData(), nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(spTexture));
    EXPECT_EQ(pkLoaded->GetPixelData()->GetPixels(1)[3], 99);

    // A texture with a file keeps only its name in the file.
    NiPointer<NiSourceTexture> spNamed = NiSourceTexture::CreateFromFile("wood.tga");
    // The texture now has both a file name and pixels, and the name wins when it is saved.
    spNamed->SetPixelData(spPixels);
    const std::string kNamed = test_support::SaveToBytes(spNamed);
    // A NIF file names the types of its objects in the header, so the absence of this text shows
    // that no pixel data object was written.
    EXPECT_EQ(kNamed.find("NiPixelData"), std::string::npos);
}

TEST_F(NiSourceTextureTest, EqualityComparesNamesPixelsPreferencesAndFlags) {
    NiPointer<NiSourceTexture> spA = NiSourceTexture::CreateFromFile("a.tga");
    NiPointer<NiSourceTexture> spB = NiSourceTexture::CreateFromFile("a.tga");
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetStatic(false);
    EXPECT_FALSE(spA->EqualsObject(spB));
    // Undoes the static flag first, so that the pixel data is the only difference left for the
    // next comparison.
    spB->SetStatic(true);
    spB->SetPixelData(new NiPixelData(1, 1, NiTexelFormat::R8G8B8));
    EXPECT_FALSE(spA->EqualsObject(spB));
    // Equality respects the case of file names, unlike the search-all lookup of the catalog, for
    // which "Stone.TGA" and "stone.tga" match.
    EXPECT_FALSE(spA->EqualsObject(NiSourceTexture::CreateFromFile("A.tga")));
    NiTexturePrefs kPrefs;
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    EXPECT_FALSE(spA->EqualsObject(NiSourceTexture::CreateFromFile("a.tga", kPrefs)));
}

// --- Sharing through the catalog -----------------------------------------------------------------

// A file holding one texture named "stone.tga", with a string extra data of its own.
NifBytes TextureFile(const char* pcExtra, bool bExternal = true) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 2).U16(2).Name("NiSourceTexture").Name("NiStringExtraData").U16(0).U16(1).U32(0);
    // The extra-data list holds one link, to object 1, the string extra data written after the
    // texture.
    kBytes.Name("").U32(1).U32(1).U32(NONE);
    kBytes.U8(bExternal ? 1 : 0).Name("stone.tga").U32(NONE).U32(6).U32(2).U32(3).U8(1).U8(0);
    // The value of the extra data tells apart files that are otherwise identical, which lets a
    // test see whose texture it was given.
    kBytes.Name("note").Name(pcExtra);
    return kBytes.U32(1).U32(0);
}

TEST_F(NiSourceTextureTest, TwoFilesNamingOneTextureFileShareOneTexture) {
    UseExistingFiles({"stone.tga"});
    // One stream does both loads, because the catalog that connects them belongs to the stream.
    NiObjectStream kStream;
    NiPointer<NiSourceTexture> spFirst = LoadTexture(kStream, TextureFile("first"));
    ASSERT_NE(spFirst, nullptr) << kStream.GetErrorText();
    EXPECT_STREQ(spFirst->GetPlatformFileName(), "stone.tga");
    EXPECT_EQ(kStream.GetTextureCatalog()->GetCount(), 1u);

    // The file is read in full, but its texture gives way to the one already in the catalog.
    // Nothing from the second file is merged in, so the extra data still reads "first".
    NiPointer<NiSourceTexture> spSecond = LoadTexture(kStream, TextureFile("second"));
    ASSERT_NE(spSecond, nullptr) << kStream.GetErrorText();
    EXPECT_EQ(spSecond, spFirst);
    // The shared texture keeps what its own file gave it.
    ASSERT_EQ(spFirst->GetExtraDataCount(), 1u);
    EXPECT_STREQ(NiDynamicCast<NiStringExtraData>(spFirst->GetExtraDataAt(0))->GetValue(), "first");

    // A stream with its own catalog loads its own texture.
    NiObjectStream kOther;
    NiPointer<NiSourceTexture> spThird = LoadTexture(kOther, TextureFile("third"));
    ASSERT_NE(spThird, nullptr);
    EXPECT_NE(spThird, spFirst);
}

TEST_F(NiSourceTextureTest, TexturesWhoseFileIsNowhereKeepTheirNameAndAreNotShared) {
    // With no file existing, the name cannot be resolved. The platform name falls back to the
    // stored one, and the texture stays out of the catalog, so the second load makes its own.
    UseExistingFiles({});
    NiObjectStream kStream;
    NiPointer<NiSourceTexture> spFirst = LoadTexture(kStream, TextureFile("first"));
    ASSERT_NE(spFirst, nullptr);
    EXPECT_STREQ(spFirst->GetPlatformFileName(), "stone.tga");
    EXPECT_EQ(kStream.GetTextureCatalog()->GetCount(), 0u);
    NiPointer<NiSourceTexture> spSecond = LoadTexture(kStream, TextureFile("second"));
    EXPECT_NE(spSecond, spFirst);
}

// An internal texture that carries a name is catalogued under it although no file exists, since
// its name is a key and not a path to resolve. The second load therefore returns the first
// texture.
TEST_F(NiSourceTextureTest, NamedInternalTexturesAskTheCatalogByName) {
    UseExistingFiles({});
    NiObjectStream kStream;
    NiPointer<NiSourceTexture> spFirst = LoadTexture(kStream, TextureFile("first", false));
    ASSERT_NE(spFirst, nullptr);
    EXPECT_EQ(kStream.GetTextureCatalog()->Find("stone.tga", nullptr), spFirst.Get());
    EXPECT_EQ(LoadTexture(kStream, TextureFile("second", false)), spFirst);
}

TEST_F(NiSourceTextureTest, ADamagedLoadLeavesNothingInTheCatalog) {
    UseExistingFiles({"stone.tga"});
    NiObjectStream kStream;
    NifBytes kBytes = TextureFile("first");
    // The 12 bytes removed are the 8 of the trailer and the last 4 letters of "first". The texture
    // object itself is still complete in the buffer, so a reader that entered it in the catalog
    // too early would leave it there after the failure.
    const std::string kCut = kBytes.Bytes().substr(0, kBytes.Size() - 12);
    EXPECT_FALSE(kStream.LoadFromBuffer(kCut.data(), static_cast<std::uint32_t>(kCut.size())));
    EXPECT_EQ(kStream.GetTextureCatalog()->GetCount(), 0u);
}

TEST_F(NiSourceTextureTest, ASearchAllCatalogFindsAnyLiveTextureByFileNameIgnoringCase) {
    NiPointer<NiTextureCatalog> spCatalog = new NiTextureCatalog();
    NiPointer<NiSourceTexture> spStone = NiSourceTexture::CreateFromFile("Stone.TGA");
    // A texture made directly is not entered in a catalog, so an ordinary search misses it. Only
    // the search-all setting looks beyond the catalog's own entries.
    EXPECT_EQ(spCatalog->Find("stone.tga", nullptr), nullptr);
    spCatalog->SetSearchAll(true);
    EXPECT_EQ(spCatalog->Find("stone.tga", nullptr), spStone.Get());
    // The asking texture does not find itself.
    EXPECT_EQ(spCatalog->Find("stone.tga", spStone), nullptr);
    // Kept alive during the search so that the catalog meets a texture whose file name is null and
    // has to pass over it.
    NiPointer<NiSourceTexture> spNameless = NiSourceTexture::CreateFromPixelData(new NiPixelData(1, 1, NiTexelFormat::R8G8B8));
    EXPECT_EQ(spCatalog->Find("", nullptr), nullptr);
}

// --- Mipmaps by default -------------------------------------------------------------------------

TEST_F(NiSourceTextureTest, GradientRampsByFileNameGetNoMipmapsByDefault) {
    struct Row {
        const char* pcPath;
        bool bMipmap;
    };
    // The rule these rows fix: no mipmaps when the file name after the last slash or backslash
    // starts with "grad." in any case. "Gradient.dds" and "Grad" lack the dot at that place, and
    // in "Grad./wood.tga" only the folder matches. A null path counts as an ordinary texture.
    const Row kRows[] = {
        {"Grad.Sky.dds", false},       {"grad.sky.dds", false},     {"GRAD.x", false},
        {"Gradient.dds", true},        {"Grad", true},              {"Gra.d.dds", true},
        {"Textures/Grad.Sky.dds", false}, {"GameData\\Textures\\gRaD.x.tga", false},
        {"Textures/Gradient.tga", true}, {"Grad./wood.tga", true},  {"", true},
        {nullptr, true},
    };
    for (const Row& kRow : kRows) {
        EXPECT_EQ(NiTexture::MipmapByDefaultForFile(kRow.pcPath), kRow.bMipmap) << (kRow.pcPath ? kRow.pcPath : "null");
    }
    // The default is shared by the whole process, so it is saved here and restored after the
    // check.
    const bool bSaved = NiTexture::GetMipmapByDefault();
    NiTexture::SetMipmapByDefault(false);
    EXPECT_FALSE(NiTexture::GetMipmapByDefault());
    NiTexture::SetMipmapByDefault(bSaved);
}

}  // namespace
