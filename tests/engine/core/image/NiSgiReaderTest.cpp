/*
 * These tests check how NiSgiReader turns SGI image bytes into pixel data and when it refuses a
 * file by returning null. Most files start as a small spec from TwoByTwo that SgiFile turns into
 * bytes, while OneRunLengthRow writes its bytes by hand so that a test can choose the row table
 * and packets itself. Decode or ReadHeader then runs the reader, and the results are compared with
 * pixels worked out by hand. Stored rows run bottom to top and the expected images top to bottom,
 * so the row order is flipped between input and expectation.
 */
#include "engine/core/image/NiSgiReader.h"

#include "tests/engine/core/image/ImageReaderTestSupport.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/NifBytes.h"

#include <gtest/gtest.h>

namespace {

using image_test::Bytes;
using image_test::Decode;
using image_test::Level;
using test_support::SgiFile;
using test_support::SgiSpec;
using Pixels = std::vector<std::uint8_t>;

// A 2 x 2 image with `uiChannels` channels: channel c of stored row y holds the values
// 10 * (c + 1) + 2 * y and that plus one.
SgiSpec TwoByTwo(std::uint16_t usChannels, std::uint8_t ucStorage, std::uint8_t ucBytesPerChannel = 1) {
    SgiSpec kSpec;
    kSpec.storage = ucStorage;
    kSpec.bytesPerChannel = ucBytesPerChannel;
    kSpec.width = 2;
    kSpec.height = 2;
    kSpec.channels = usChannels;
    for (int c = 0; c < usChannels; ++c) {
        for (int y = 0; y < 2; ++y) {
            std::string kRow;
            for (int x = 0; x < 2; ++x) {
                // Two-byte values: the first, most significant byte is the one kept.
                kRow.push_back(static_cast<char>(10 * (c + 1) + 2 * y + x));
                if (ucBytesPerChannel == 2) kRow.push_back('\x7F');
            }
            // Rows are grouped by channel, not interleaved: two channels give {10, 11}, {12, 13},
            // then {20, 21}, {22, 23}.
            kSpec.rows.push_back(kRow);
        }
    }
    return kSpec;
}

TEST(NiSgiReaderTest, ChannelsBecomeRgbOrRgbaWithRowsBottomUp) {
    struct Row {
        std::uint16_t usChannels;
        const NiTexelFormat* pkFormat;
        Pixels kImage;   // top row first: stored row 1 first
    };
    // One channel is repeated into red, green and blue, and a second channel becomes alpha. With
    // two channels, the first pixel of stored row 1 has 10 + 2 = 12 and 20 + 2 = 22, giving 12,
    // 12, 12, 22.
    const Row kRows[] = {
        {1, &NiTexelFormat::R8G8B8, {12, 12, 12, 13, 13, 13, 10, 10, 10, 11, 11, 11}},
        {2, &NiTexelFormat::R8G8B8A8, {12, 12, 12, 22, 13, 13, 13, 23, 10, 10, 10, 20, 11, 11, 11, 21}},
        {3, &NiTexelFormat::R8G8B8, {12, 22, 32, 13, 23, 33, 10, 20, 30, 11, 21, 31}},
        {4, &NiTexelFormat::R8G8B8A8, {12, 22, 32, 42, 13, 23, 33, 43, 10, 20, 30, 40, 11, 21, 31, 41}},
    };
    NiSgiReader kReader;
    for (const Row& kRow : kRows) {
        // Storage 0 is verbatim and 1 is run-length. Both, at either byte width, must give the
        // same pixels, so a kept 0x7F low byte would show as a mismatch.
        for (std::uint8_t ucStorage : {0, 1}) {
            for (std::uint8_t ucBytes : {1, 2}) {
                NiPointer<NiPixelData> spImage = Decode(kReader, SgiFile(TwoByTwo(kRow.usChannels, ucStorage, ucBytes)));
                ASSERT_NE(spImage, nullptr) << kRow.usChannels << " " << int(ucStorage) << " " << int(ucBytes);
                EXPECT_TRUE(spImage->GetPixelFormat().Equals(*kRow.pkFormat));
                EXPECT_EQ(Level(*spImage), kRow.kImage)
                    << kRow.usChannels << " channels, storage " << int(ucStorage) << ", bytes " << int(ucBytes);
            }
        }
    }
}

TEST(NiSgiReaderTest, TheMagicNumberIsReadBigEndian) {
    NiSgiReader kReader;
    const std::string kFile = SgiFile(TwoByTwo(3, 0));
    // 474 is 0x01DA. Checking the fixture first ensures that the swap below really produces the
    // wrong byte order.
    ASSERT_EQ(kFile.substr(0, 2), Bytes({0x01, 0xDA}));
    EXPECT_NE(Decode(kReader, kFile), nullptr);
    std::string kSwapped = kFile;
    std::swap(kSwapped[0], kSwapped[1]);
    EXPECT_EQ(Decode(kReader, kSwapped), nullptr);
}

TEST(NiSgiReaderTest, RefusesStorageChannelsAndSizesOutsideWhatItReads) {
    NiSgiReader kReader;
    struct Row {
        const char* pcCase;
        SgiSpec kSpec;
    };
    // Each case starts from a valid spec and spoils only the fields it names, so a refusal points
    // to those fields.
    std::vector<Row> kRows;
    SgiSpec kStorage = TwoByTwo(3, 0);
    kStorage.storage = 2;
    kRows.push_back({"storage 2", kStorage});
    SgiSpec kBytes = TwoByTwo(3, 0);
    kBytes.bytesPerChannel = 3;
    kRows.push_back({"3 bytes per channel", kBytes});
    SgiSpec kChannels = TwoByTwo(4, 0);
    kChannels.channels = 5;
    kRows.push_back({"5 channels", kChannels});
    SgiSpec kNoChannels = TwoByTwo(1, 0);
    kNoChannels.channels = 0;
    kRows.push_back({"no channels", kNoChannels});
    SgiSpec kNoHeight = TwoByTwo(1, 0);
    kNoHeight.height = 0;
    kRows.push_back({"no height", kNoHeight});
    SgiSpec kHuge = TwoByTwo(4, 0);
    // This claims 65535 * 65535 * 4 = 17179344900 bytes of pixels, more than 32 bits can count.
    kHuge.width = kHuge.height = 0xFFFF;
    kRows.push_back({"verbatim rows the file cannot hold", kHuge});
    SgiSpec kHugeTables = TwoByTwo(4, 1);
    kHugeTables.height = 0xFFFF;
    kRows.push_back({"row tables the file cannot hold", kHugeTables});
    for (const Row& kRow : kRows) EXPECT_EQ(Decode(kReader, SgiFile(kRow.kSpec)), nullptr) << kRow.pcCase;
}

// A run-length file of one 4 x 1 grey row whose table and data are written by hand.
std::string OneRunLengthRow(std::uint32_t uiOffset, std::uint32_t uiLength, const std::string& kData) {
    test_support::NifBytes kBytes;
    kBytes.BigEndian();
    // The fields here take 20 bytes; 84, 4 and 404 more complete the 512-byte header.
    kBytes.U16(474).U8(1).U8(1).U16(2).U16(4).U16(1).U16(1).U32(0).U32(255);
    kBytes.Text(std::string(84, '\0')).U32(0).Text(std::string(404, '\0'));
    kBytes.U32(uiOffset).U32(uiLength).Text(kData);
    return kBytes.Bytes();
}

TEST(NiSgiReaderTest, RunLengthRowsStopAtTheirWidthTheirDataOrAZeroCount) {
    NiSgiReader kReader;
    // The single row's table takes one 4-byte offset and one 4-byte length, so its data begins at
    // byte 520.
    constexpr std::uint32_t uiStart = 512 + 8;
    struct Row {
        const char* pcCase;
        std::string kData;
        std::uint32_t uiLength;
        Pixels kImage;
    };
    // A count byte with the high bit set copies that many literal values; otherwise the next byte
    // is repeated. Thus 0x86 announces six literals, of which four fit. Pixels never reached stay
    // zero. In the last case the table length of 3 covers the count and two values, so 3 and 4 are
    // ignored although the file holds them.
    const Row kRows[] = {
        {"repeat past the width is cut", Bytes({6, 9, 0}), 3, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"literal past the width is cut", Bytes({0x86, 1, 2, 3, 4, 5, 6, 0}), 8, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
        {"zero count ends the row", Bytes({2, 9, 0, 5, 7}), 5, {9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0}},
        {"row data ending early", Bytes({0x84, 1, 2, 3, 4}), 3, {1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& kRow : kRows) {
        NiPointer<NiPixelData> spImage = Decode(kReader, OneRunLengthRow(uiStart, kRow.uiLength, kRow.kData));
        ASSERT_NE(spImage, nullptr) << kRow.pcCase;
        EXPECT_EQ(Level(*spImage), kRow.kImage) << kRow.pcCase;
    }
    // Offsets into the header or past the data, and lengths past the data, are damage.
    EXPECT_EQ(Decode(kReader, OneRunLengthRow(uiStart - 1, 2, Bytes({1, 9}))), nullptr);
    // With two data bytes the file ends at 522, so offset 523 lies beyond it.
    EXPECT_EQ(Decode(kReader, OneRunLengthRow(uiStart + 3, 1, Bytes({1, 9}))), nullptr);
    EXPECT_EQ(Decode(kReader, OneRunLengthRow(uiStart, 3, Bytes({1, 9}))), nullptr);
    // In 32 bits this offset plus its length wraps to 1, which a check of the sum alone would
    // accept.
    EXPECT_EQ(Decode(kReader, OneRunLengthRow(0xFFFFFFFF, 2, Bytes({1, 9}))), nullptr);
}

TEST(NiSgiReaderTest, HeaderAndExtensions) {
    NiSgiReader kReader;
    for (const char* pcExtension : {".sgi", ".RGB", ".rgba", ".int", ".inta"}) {
        EXPECT_TRUE(kReader.AcceptsExtension(pcExtension)) << pcExtension;
    }
    EXPECT_FALSE(kReader.AcceptsExtension(".tga"));
    // Two channels must be reported as RGBA from the header alone, matching the format a full
    // decode gives.
    const image_test::HeaderResult kHeader = image_test::ReadHeader(kReader, SgiFile(TwoByTwo(2, 1)));
    ASSERT_TRUE(kHeader.bRead);
    EXPECT_EQ(kHeader.uiWidth, 2u);
    EXPECT_TRUE(kHeader.kFormat.Equals(NiTexelFormat::R8G8B8A8));
    EXPECT_FALSE(kHeader.bMipmaps);
    EXPECT_EQ(kHeader.uiFaces, 1u);
}

TEST(NiSgiReaderTest, CutShortFilesAreRefused) {
    NiSgiReader kReader;
    // Verbatim rows need all 3 * 2 * 2 * 2 = 24 pixel bytes, unlike run-length rows, where data
    // ending early leaves zeros.
    image_test::ExpectEveryCutShortCopyRefused(kReader, SgiFile(TwoByTwo(3, 0, 2)));
}

}  // namespace
