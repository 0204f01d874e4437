/*
 * Drives the screenshot writer with overlay events and compares the TGA files it leaves on disk.
 * Each test runs inside its own temporary folder, because the writer uses paths relative to the
 * current directory, and the pixels come from a recording renderer whose m_spTargetPixels the test
 * fills in. The number in the file name follows a static count that is reset before each test.
 */
#include "core/debug/BrScreenshot.h"
#include "core/events/BrEventSources.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/pixels/NiPixelData.h"

#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Pixels whose bytes tell row, column and channel apart: row r, column c, channel k holds
// 16 * r + 4 * c + k.
NiPixelData* NumberedPixels(std::uint32_t uiWidth, std::uint32_t uiHeight) {
    auto* pkPixels = new NiPixelData(uiWidth, uiHeight, NiTexelFormat::R8G8B8A8);
    std::uint8_t* pucPixels = pkPixels->GetPixels();
    for (std::uint32_t uiRow = 0; uiRow < uiHeight; ++uiRow) {
        for (std::uint32_t uiByte = 0; uiByte < uiWidth * 4; ++uiByte) {
            // uiByte already equals 4 * c + k. The 3 by 2 image the tests use ends at 16 + 11 =
            // 27; a row wider than four pixels would run into the next row's values.
            pucPixels[uiRow * uiWidth * 4 + uiByte] = static_cast<std::uint8_t>(16 * uiRow + uiByte);
        }
    }
    return pkPixels;
}

class BrScreenshotTest : public ::testing::Test {
protected:
    BrScreenshotTest() : m_kPrevious(std::filesystem::current_path()) {
        // m_kPrevious was taken in the initialiser list, before this changes the directory.
        std::filesystem::current_path(m_kDir.Path());
    }
    // Leaves the temporary folder before m_kDir, a member, is destroyed after this body.
    ~BrScreenshotTest() override { std::filesystem::current_path(m_kPrevious); }
    void SetUp() override {
        NiStaticData::Startup();
        // The count outlives a test; without the reset the first file would not be
        // screenshot00001.tga.
        BrScreenshot::ResetTakenCount();
        m_pkRenderer = new test_support::RecordingRenderer(3, 2);
    }
    void TearDown() override {
        // The renderer goes while the engine's static data is still up, the reverse of SetUp.
        delete m_pkRenderer;
        NiStaticData::Shutdown();
    }
    std::string Read(const char* pcName) {
        // The marker tells a file that is absent from one that is empty.
        return std::filesystem::exists(m_kDir.Path() / pcName) ? m_kDir.ReadFile(pcName) : std::string("<missing>");
    }

    test_support::TempDirectory m_kDir;
    std::filesystem::path m_kPrevious;
    test_support::RecordingRenderer* m_pkRenderer = nullptr;
    BrOverlaySource m_kOverlay;
    BrScreenshot m_kWriter;
};

TEST_F(BrScreenshotTest, WritesTheHeaderAndTheRowsBottomUpFourBytesAPixel) {
    m_pkRenderer->m_spTargetPixels = NumberedPixels(3, 2);
    m_kWriter.OnEvent(&m_kOverlay);

    // Eighteen header bytes: type 2, width 3, height 2 and 32 bits a pixel. Row 1 follows first
    // with bytes 16 to 27, then row 0 with 0 to 11.
    std::string kExpected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0};
    for (int iRow : {1, 0}) {
        for (int iByte = 0; iByte < 12; ++iByte) kExpected.push_back(static_cast<char>(16 * iRow + iByte));
    }
    EXPECT_EQ(Read("screenshots/screenshot00001.tga"), kExpected);
    EXPECT_FALSE(m_pkRenderer->m_bLastReadHadRect);
}

TEST_F(BrScreenshotTest, WidthAndHeightAreLittleEndianSixteenBitValues) {
    // Width 258 has two different bytes, so their order shows: 02 01, then 01 00 for the height.
    m_pkRenderer->m_spTargetPixels = new NiPixelData(0x0102, 1, NiTexelFormat::R8G8B8A8);
    m_kWriter.OnEvent(&m_kOverlay);
    const std::string kFile = Read("screenshots/screenshot00001.tga");
    ASSERT_EQ(kFile.size(), BrScreenshot::HEADER_SIZE + 0x0102u * 4);
    EXPECT_EQ(kFile.substr(12, 4), std::string("\x02\x01\x01\x00", 4));
}

TEST_F(BrScreenshotTest, EachOverlayEventTakesTheNextNumberAndOtherSourcesTakeNone) {
    m_pkRenderer->m_spTargetPixels = NumberedPixels(3, 2);
    BrWorldDrawnSource kWorldDrawn;
    // World events are mixed in; were they counted too, the count would reach 8 instead of 4.
    for (int i = 0; i < 4; ++i) {
        m_kWriter.OnEvent(&m_kOverlay);
        m_kWriter.OnEvent(&kWorldDrawn);
    }
    EXPECT_EQ(BrScreenshot::GetTakenCount(), 4u);
    EXPECT_NE(Read("screenshots/screenshot00004.tga"), "<missing>");
    EXPECT_EQ(Read("screenshots/screenshot00005.tga"), "<missing>");
}

TEST_F(BrScreenshotTest, NothingIsWrittenWithoutPixelsOrForPixelsThatAreNotFourBytesEach) {
    m_kWriter.OnEvent(&m_kOverlay);
    // The number is used up even though no file came of it, so the next attempt is number 2.
    EXPECT_EQ(BrScreenshot::GetTakenCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "screenshots/screenshot00001.tga"));

    m_pkRenderer->m_spTargetPixels = new NiPixelData(3, 2, NiTexelFormat::R8G8B8);
    m_kWriter.OnEvent(&m_kOverlay);
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "screenshots/screenshot00002.tga"));

    // 65536 is one more than the header's 16-bit width can hold.
    EXPECT_FALSE(BrScreenshot::WriteTga("wide.tga", NiPixelData(0x10000, 1, NiTexelFormat::R8G8B8A8)));
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "wide.tga"));
}

TEST_F(BrScreenshotTest, AFileThatCannotBeOpenedIsSkippedAndTheNextOneIsWritten) {
    const NiPointer<NiPixelData> spPixels = NumberedPixels(3, 2);
    // A folder where the file should be: the open fails.
    std::filesystem::create_directories(m_kDir.Path() / "screenshots/screenshot00001.tga");
    m_pkRenderer->m_spTargetPixels = spPixels;
    m_kWriter.OnEvent(&m_kOverlay);
    EXPECT_TRUE(std::filesystem::is_directory(m_kDir.Path() / "screenshots/screenshot00001.tga"));
    // The failed shot kept number 1, so this one is number 2 and holds 18 + 24 = 42 bytes.
    m_kWriter.OnEvent(&m_kOverlay);
    EXPECT_EQ(std::filesystem::file_size(m_kDir.Path() / "screenshots/screenshot00002.tga"),
              BrScreenshot::HEADER_SIZE + 3u * 2u * 4u);
}

// A path that names a device that takes no bytes (a full disk's stand-in): the write fails
// and is reported, and the device stays, as a cut-off file would not.
TEST_F(BrScreenshotTest, AFailedWriteToADeviceLeavesTheDevice) {
    const std::string kDevice = m_kDir / "full";
    // Making a device node needs privileges that a test run may lack; the test is then skipped.
    if (mknod(kDevice.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "no device nodes here";
    const NiPointer<NiPixelData> spPixels = NumberedPixels(3, 2);
    EXPECT_FALSE(BrScreenshot::WriteTga(kDevice.c_str(), *spPixels));
    EXPECT_EQ(std::filesystem::status(kDevice).type(), std::filesystem::file_type::character);
}

}  // namespace
