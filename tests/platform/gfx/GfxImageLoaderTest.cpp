// The image loader on the recording device: the information and the textures it makes from
// BMP, TGA and DDS files the tests write, and its refusal of damaged and cut-short files.

#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxImageLoader.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVolumeTexture.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/gfx/RecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace gfx;
using test_support::BmpFile;
using test_support::BmpSpec;
using test_support::DdsFile;
using test_support::DdsSpec;
using test_support::FourCC;
using test_support::TgaFile;
using test_support::TgaSpec;

constexpr std::uint32_t kCapsMipmapped = 0x401008;   // complex, texture, mipmap
// The cube bit 0x200 plus six face bits from 0x400 to 0x8000, which add up to 0xFC00. The damaged
// header with one face uses 0x200 | 0x400.
constexpr std::uint32_t kCapsCube = 0xFE00;          // cube map with all six faces
constexpr std::uint32_t kCapsVolume = 0x200000;
// The low part 0x1007 includes the caps flag, bit 0x1, which the damaged header test drops by
// writing 0x1006.
constexpr std::uint32_t kFlagsDepth = 0x1007 | 0x800000;
// This and the next three are pixel format flags for Masked. Images with equal bit counts are told
// apart by these flags together with the masks.
constexpr std::uint32_t kRgb = 0x40;
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kBumpDuDv = 0x80000;
constexpr std::uint32_t kBumpLuminance = 0x40000;

// Makes test bytes that go up in steps of 7, so a row, level or face read from the wrong offset
// does not match. Because 7 is odd, the values go through all 256 before they repeat. Another
// start gives a different run of bytes.
std::string Counting(std::size_t size, int start = 1) {
    std::string bytes(size, '\0');
    // Values past 255 wrap in the conversion to char: with a start of 1, index 36 gives 253 and
    // index 37 gives 260, stored as 4.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(start + static_cast<int>(i) * 7);
    return bytes;
}

// Describes a DDS image whose format is given by bit masks. For bump formats the slots named r, g
// and b carry the other components, for example 0xFF and 0xFF00 for V8U8. The data is one level,
// tightly packed, so callers that need more levels, slices or faces replace it.
DdsSpec Masked(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
               std::uint32_t a, std::uint32_t width, std::uint32_t height) {
    DdsSpec spec;
    spec.formatFlags = flags;
    spec.bitCount = bits;
    spec.masks[0] = r;
    spec.masks[1] = g;
    spec.masks[2] = b;
    spec.masks[3] = a;
    spec.width = width;
    spec.height = height;
    // The first factor is widened so that the product is computed as size_t. Dividing by 8 last
    // keeps it exact: 2 * 2 * 24 / 8 = 12 bytes.
    spec.data = Counting(static_cast<std::size_t>(width) * height * bits / 8);
    return spec;
}

// Describes a DDS image whose format number stands in the four-character code field, as for
// kFormatCxV8U8, which is 117. The bytes per pixel only set the amount of data: 2 x 2 pixels of 8
// bytes give 32.
DdsSpec Numbered(std::uint32_t code, std::uint32_t bytesPerPixel, std::uint32_t width, std::uint32_t height) {
    DdsSpec spec;
    spec.fourCC = code;
    spec.width = width;
    spec.height = height;
    spec.data = Counting(static_cast<std::size_t>(width) * height * bytesPerPixel);
    return spec;
}

// An 8 x 8 DXT1 image with its full chain: 4 blocks, then 1 block for each of 4x4, 2x2, 1x1.
DdsSpec Dxt1Chain() {
    DdsSpec spec;
    spec.fourCC = FourCC("DXT1");
    spec.width = 8;
    spec.height = 8;
    // mipCount is not set here; the tests expect four levels from this image.
    spec.caps1 = kCapsMipmapped;
    // The sum is 56 bytes. The 2 x 2 and 1 x 1 levels still take a whole block of 8. The test of a
    // shortened file expects this 56 in the failure message.
    spec.data = Counting(32 + 8 + 8 + 8);
    return spec;
}

// Blue has the lowest mask, so on a little-endian machine the bytes of a pixel lie in memory as
// blue, green, red, alpha.
DdsSpec Argb(std::uint32_t width, std::uint32_t height) {
    return Masked(kRgb | kAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, width, height);
}

DdsSpec CubeOfArgb() {
    DdsSpec spec = Argb(2, 2);
    // Unlike kCapsMipmapped this lacks the bit 0x400000, so the file has one level for each face.
    spec.caps1 = 0x1008;
    spec.caps2 = kCapsCube;
    // Argb has already filled in one image, which must go before the six faces are appended.
    spec.data.clear();
    // A face is 2 * 2 * 4 = 16 bytes, and the faces start with 0, 40, 80, 120, 160 and 200, so
    // exchanged faces cannot compare equal.
    for (int face = 0; face < 6; ++face) spec.data += Counting(16, face * 40);
    return spec;
}

// 4 x 2 x 2 X8R8G8B8 with its second level, 2 x 1 x 1.
DdsSpec VolumeOfXrgb() {
    DdsSpec spec = Masked(kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 4, 2);
    spec.flags = kFlagsDepth;
    spec.depth = 2;
    spec.mipCount = 2;
    spec.caps1 = kCapsMipmapped;
    spec.caps2 = kCapsVolume;
    // Replaces the single slice that Masked made. The first level takes 64 bytes and the second 8,
    // since halving 4 x 2 x 2 gives 2 x 1 x 1, 72 in all.
    spec.data = Counting(4 * 2 * 2 * 4 + 2 * 4);
    return spec;
}

// 2 x 2, bottom row first in the file: blue, white over red, green.
TgaSpec Tga32() {
    TgaSpec spec;
    spec.depth = 32;
    spec.width = 2;
    spec.height = 2;
    // The explicit length is needed because the pixels contain zero bytes, at which the
    // constructor for plain C strings would stop. The bytes go blue, green, red, alpha, so the
    // first pixel, 00 00 FF 80, is red with alpha 0x80.
    spec.pixels = std::string("\x00\x00\xFF\x80\x00\xFF\x00\xFF\xFF\x00\x00\xFF\xFF\xFF\xFF\x40", 16);
    return spec;
}

TgaSpec TgaMapped() {
    TgaSpec spec;
    spec.imageType = 1;
    spec.depth = 8;
    spec.width = 2;
    spec.height = 1;
    spec.colourMapType = 1;
    spec.mapEntryBits = 24;
    spec.colourMap = std::string("\x10\x20\x30\x40\x50\x60", 6);
    // The indices are 1 and then 0, so the pixels come out in the reverse order of the map. A
    // loader that ignored the indices would give the colours in map order.
    spec.pixels = std::string("\x01\x00", 2);
    return spec;
}

// 3 x 1 24-bit, one padding byte.
BmpSpec Bmp24() {
    BmpSpec spec;
    spec.width = 3;
    spec.height = 1;
    // Three pixels of 3 bytes make 9, and a BMP row is padded to a multiple of four, here 12.
    spec.pixels = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\x00\x00", 12);
    return spec;
}

// Pairs a complete file in memory with the information the loader must report for it. The rows
// fill m_kInfo by position: width, height, depth, levels, format, resource type, file format.
// Reordering the fields of GfxImageInfo would silently change the meaning of the rows.
struct InfoCase {
    const char* m_pcName;
    std::string m_kFile;
    GfxImageInfo m_kInfo;
};

// Adds a loader and read-back helpers to the recording device fixture, which supplies the device
// and system used below.
class GfxImageLoaderTest : public test_support::RecordingDeviceTest {
protected:
    // The bytes of a level as a read-only lock hands them out, rows of `rowBytes` each.
    template <class Lock, class Unlock>
    static std::string LockedBytes(std::uint32_t rowBytes, std::uint32_t rows, Lock&& lock, Unlock&& unlock) {
        // Locking and unlocking are passed in as callables, so texture levels and cube faces share
        // the same copying code.
        GfxLockedRect locked;
        EXPECT_EQ(lock(locked), kResultOk);
        std::string bytes;
        // A null pointer ends the loop at once and the result is an empty string, so a lock that
        // gave no memory shows up as a failed comparison and not as a crash.
        for (std::uint32_t r = 0; r < rows && locked.m_pvBits; ++r) {
            // Rows are found by the pitch, which may be larger than the row, and only rowBytes are
            // taken from each, so padding stays out of the result. The cast makes the
            // multiplication signed and pointer-sized.
            bytes.append(static_cast<const char*>(locked.m_pvBits) + static_cast<std::ptrdiff_t>(r) * locked.m_iPitch, rowBytes);
        }
        EXPECT_EQ(unlock(), kResultOk);
        return bytes;
    }
    // For compressed formats the rows are rows of blocks: an 8 x 8 DXT1 level is read as 2 rows of
    // 16 bytes.
    static std::string Level(GfxTexture& texture, std::uint32_t level, std::uint32_t rowBytes, std::uint32_t rows) {
        return LockedBytes(
            rowBytes, rows, [&](GfxLockedRect& locked) { return texture.LockRect(level, locked, nullptr, kLockReadOnly); },
            [&] { return texture.UnlockRect(level); });
    }
    static std::uint32_t Format(GfxTexture& texture) {
        GfxSurfaceDesc desc;
        EXPECT_EQ(texture.GetLevelDesc(0, desc), kResultOk);
        return desc.m_uiFormat;
    }

    // Keeps the reason for a refusal, which Failure returns. The tests read it straight after the
    // call, before another use of the loader.
    GfxImageLoader m_kLoader;
};

// The information describes the file and not the texture made from it: the 24-bit BMP reports
// kFormatR8G8B8 and the mapped TGA kFormatP8, while a later test gets kFormatX8R8G8B8 textures
// from both. Q8W8V8U8 and V16U16 share their flag and bit count, so the masks decide between them,
// and A2W10V10U10 carries the alpha flag as well.
TEST_F(GfxImageLoaderTest, InformationAnswersTheFilesOwnFormatKindAndLevels) {
    const InfoCase cases[] = {
        {"DDS DXT1 with its full chain", DdsFile(Dxt1Chain()), {8, 8, 1, 4, kFormatDxt1, kResourceTexture, kImageFileDds}},
        {"DDS cube", DdsFile(CubeOfArgb()), {2, 2, 1, 1, kFormatA8R8G8B8, kResourceCubeTexture, kImageFileDds}},
        {"DDS volume", DdsFile(VolumeOfXrgb()), {4, 2, 2, 2, kFormatX8R8G8B8, kResourceVolumeTexture, kImageFileDds}},
        {"DDS R8G8B8", DdsFile(Masked(kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 2, 2)),
         {2, 2, 1, 1, kFormatR8G8B8, kResourceTexture, kImageFileDds}},
        {"V8U8", DdsFile(Masked(kBumpDuDv, 16, 0xFF, 0xFF00, 0, 0, 2, 2)), {2, 2, 1, 1, kFormatV8U8, kResourceTexture, kImageFileDds}},
        {"L6V5U5", DdsFile(Masked(kBumpLuminance, 16, 0x1F, 0x3E0, 0xFC00, 0, 2, 2)), {2, 2, 1, 1, kFormatL6V5U5, kResourceTexture, kImageFileDds}},
        {"X8L8V8U8", DdsFile(Masked(kBumpLuminance, 32, 0xFF, 0xFF00, 0xFF0000, 0, 2, 2)), {2, 2, 1, 1, kFormatX8L8V8U8, kResourceTexture, kImageFileDds}},
        {"Q8W8V8U8", DdsFile(Masked(kBumpDuDv, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 2, 2)),
         {2, 2, 1, 1, kFormatQ8W8V8U8, kResourceTexture, kImageFileDds}},
        {"V16U16", DdsFile(Masked(kBumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0, 2, 2)), {2, 2, 1, 1, kFormatV16U16, kResourceTexture, kImageFileDds}},
        {"A2W10V10U10", DdsFile(Masked(kBumpDuDv | kAlphaPixels, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 2, 2)),
         {2, 2, 1, 1, kFormatA2W10V10U10, kResourceTexture, kImageFileDds}},
        {"Q16W16V16U16", DdsFile(Numbered(kFormatQ16W16V16U16, 8, 2, 2)), {2, 2, 1, 1, kFormatQ16W16V16U16, kResourceTexture, kImageFileDds}},
        {"CxV8U8", DdsFile(Numbered(kFormatCxV8U8, 2, 2, 2)), {2, 2, 1, 1, kFormatCxV8U8, kResourceTexture, kImageFileDds}},
        {"TGA 32-bit", TgaFile(Tga32()), {2, 2, 1, 1, kFormatA8R8G8B8, kResourceTexture, kImageFileTga}},
        {"TGA colour-mapped", TgaFile(TgaMapped()), {2, 1, 1, 1, kFormatP8, kResourceTexture, kImageFileTga}},
        {"BMP 24-bit", BmpFile(Bmp24()), {3, 1, 1, 1, kFormatR8G8B8, kResourceTexture, kImageFileBmp}},
    };
    for (const InfoCase& test : cases) {
        SCOPED_TRACE(test.m_pcName);
        GfxImageInfo info;
        // Fatal on purpose: after a refusal there is no information worth comparing.
        ASSERT_EQ(m_kLoader.GetImageInfo(test.m_kFile.data(), static_cast<std::uint32_t>(test.m_kFile.size()), info),
                  kResultOk)
            << m_kLoader.Failure();
        EXPECT_EQ(info.m_uiWidth, test.m_kInfo.m_uiWidth);
        EXPECT_EQ(info.m_uiHeight, test.m_kInfo.m_uiHeight);
        EXPECT_EQ(info.m_uiDepth, test.m_kInfo.m_uiDepth);
        EXPECT_EQ(info.m_uiMipLevels, test.m_kInfo.m_uiMipLevels);
        EXPECT_EQ(info.m_uiFormat, test.m_kInfo.m_uiFormat);
        EXPECT_EQ(info.m_uiResourceType, test.m_kInfo.m_uiResourceType);
        EXPECT_EQ(info.m_uiImageFileFormat, test.m_kInfo.m_uiImageFileFormat);
    }
}

TEST_F(GfxImageLoaderTest, ATextureKeepsEveryLevelOfADdsFileInItsFormat) {
    const DdsSpec spec = Dxt1Chain();
    const std::string file = DdsFile(spec);
    GfxPtr<GfxTexture> texture;
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, file.data(), static_cast<std::uint32_t>(file.size()), texture.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    // Fatal because the loop below locks levels 1 to 3, which must exist.
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatDxt1));
    EXPECT_EQ(texture->GetPool(), static_cast<std::uint32_t>(kPoolManaged));
    // The compressed bytes must arrive unchanged, so the level is compared directly with the data
    // in the file.
    EXPECT_EQ(Level(*texture, 0, 16, 2), spec.data.substr(0, 32));
    for (std::uint32_t level = 1; level < 4; ++level) {
        // Each small level is one block, and they follow the 32 bytes of level 0: level 1 starts
        // at 32, level 2 at 40 and level 3 at 48, which ends at 56.
        EXPECT_EQ(Level(*texture, level, 8, 1), spec.data.substr(32 + 8 * (level - 1), 8)) << level;
    }
}

TEST_F(GfxImageLoaderTest, ACubeTextureTakesEachFaceInTheFilesOrder) {
    const DdsSpec spec = CubeOfArgb();
    const std::string file = DdsFile(spec);
    GfxPtr<GfxCubeTexture> cube;
    ASSERT_EQ(m_kLoader.CreateCubeTexture(*m_pkDevice, file.data(), static_cast<std::uint32_t>(file.size()), cube.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    for (std::uint32_t face = 0; face < 6; ++face) {
        // A face is read as 2 rows of 8 bytes, and face n must hold the 16 bytes at n * 16, so the
        // face numbers of the device follow the order in the file.
        const std::string bytes = LockedBytes(
            8, 2, [&](GfxLockedRect& locked) { return cube->LockRect(face, 0, locked, nullptr, kLockReadOnly); },
            [&] { return cube->UnlockRect(face, 0); });
        EXPECT_EQ(bytes, spec.data.substr(face * 16, 16)) << face;
    }
}

TEST_F(GfxImageLoaderTest, AVolumeTextureTakesEachSliceOfEachLevel) {
    const DdsSpec spec = VolumeOfXrgb();
    const std::string file = DdsFile(spec);
    GfxPtr<GfxVolumeTexture> volume;
    ASSERT_EQ(m_kLoader.CreateVolumeTexture(*m_pkDevice, file.data(), static_cast<std::uint32_t>(file.size()),
                                            volume.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    // The loops below lock both levels and use a table with two rows, so the count has to be right
    // before they start.
    ASSERT_EQ(volume->GetLevelCount(), 2u);
    GfxVolumeDesc desc;
    ASSERT_EQ(volume->GetLevelDesc(0, desc), kResultOk);
    EXPECT_EQ(desc.m_uiDepth, 2u);
    // Width, height and depth of each level.
    const std::uint32_t sizes[2][3] = {{4, 2, 2}, {2, 1, 1}};
    // Runs on through rows, slices and levels without being reset, because the file packs them
    // with no gaps: level 1 starts at 64, right after the two slices of 32 bytes.
    std::size_t offset = 0;
    for (std::uint32_t level = 0; level < 2; ++level) {
        GfxLockedBox locked;
        ASSERT_EQ(volume->LockBox(level, locked, nullptr, kLockReadOnly), kResultOk);
        for (std::uint32_t z = 0; z < sizes[level][2]; ++z) {
            for (std::uint32_t y = 0; y < sizes[level][1]; ++y, offset += sizes[level][0] * 4) {
                // The slice and row pitches come from the lock and may include padding, whereas
                // the offset in the file advances by the bare row size of width * 4.
                const char* row = static_cast<const char*>(locked.m_pvBits) + z * locked.m_iSlicePitch + y * locked.m_iRowPitch;
                EXPECT_EQ(std::string(row, sizes[level][0] * 4), spec.data.substr(offset, sizes[level][0] * 4))
                    << level << " " << z << " " << y;
            }
        }
        // The checks on the rows are not fatal, so the loop reaches this unlock even when one of
        // them fails.
        ASSERT_EQ(volume->UnlockBox(level), kResultOk);
    }
}

// These files hold a single image, so the loader itself has to make the smaller levels. The tests
// cover the flip from bottom-up storage, the palette lookup and the filling of an unused fourth
// byte with 0xFF.
TEST_F(GfxImageLoaderTest, TgaAndBmpImagesBecomeThirtyTwoBitTexturesWithABoxFilteredChain) {
    const std::string tga = TgaFile(Tga32());
    GfxPtr<GfxTexture> texture;
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, tga.data(), static_cast<std::uint32_t>(tga.size()), texture.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatA8R8G8B8));
    // Level 1 is a single pixel. Its alpha is the mean of 255, 64, 128 and 255: 702 / 4 = 175.5,
    // rounded to 176, which is 0xB0.
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    // Top row first: blue (alpha 0xFF), white (0x40) over red (0x80), green.
    EXPECT_EQ(Level(*texture, 0, 8, 2), std::string("\xFF\x00\x00\xFF\xFF\xFF\xFF\x40\x00\x00\xFF\x80\x00\xFF\x00\xFF", 16));
    // Each channel the rounded mean of the four: (255+255+0+0)/4 = 127.5 -> 128 and so on.
    EXPECT_EQ(Level(*texture, 1, 4, 1), std::string("\x80\x80\x80\xB0", 4));

    const std::string mapped = TgaFile(TgaMapped());
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, mapped.data(), static_cast<std::uint32_t>(mapped.size()),
                                      texture.Receive()),
              kResultOk);
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatX8R8G8B8));
    // The pixels use map entries 1 and 0 in that order, so 40 50 60 comes first.
    EXPECT_EQ(Level(*texture, 0, 8, 1), std::string("\x40\x50\x60\xFF\x10\x20\x30\xFF", 8));

    const std::string bmp = BmpFile(Bmp24());
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, bmp.data(), static_cast<std::uint32_t>(bmp.size()), texture.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatX8R8G8B8));
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(Level(*texture, 0, 12, 1), std::string("\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF", 12));
    // Width 3 halves to 1, and the result is made from the first two pixels: (1 + 4) / 2 = 2.5
    // rounds to 3, then 3.5 to 4 and 4.5 to 5. The third pixel has no part in it; with it the
    // first channel would be 4.
    EXPECT_EQ(Level(*texture, 1, 4, 1), std::string("\x03\x04\x05\xFF", 4));
}

// Three formats are refused by the device. DXT1 is then decoded to A8R8G8B8 and R8G8B8 is widened
// to X8R8G8B8, while V16U16 has no replacement and its creation fails.
TEST_F(GfxImageLoaderTest, AFormatTheDeviceLacksTakesItsStandIn) {
    // The hook replaces the answer of the recording system to format checks, so it has to be set
    // before the first texture is made.
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t format) {
        return format == kFormatDxt1 || format == kFormatR8G8B8 || format == kFormatV16U16 ? kResultNotAvailable
                                                                                            : kResultOk;
    };
    // One DXT1 block: red and blue endpoints, indices 0, 1, 2, 3 along each row.
    DdsSpec dxt;
    dxt.fourCC = FourCC("DXT1");
    dxt.width = 4;
    dxt.height = 4;
    // The endpoints are little-endian 5-6-5 colours, 0xF800 and 0x001F. As the first is the
    // larger, the block uses four opaque colours. 0xE4 is 11 10 01 00 in binary and is read from
    // the low bits up, which gives the indices 0, 1, 2, 3.
    dxt.data = std::string("\x00\xF8\x1F\x00\xE4\xE4\xE4\xE4", 8);
    const std::string dxtFile = DdsFile(dxt);
    GfxPtr<GfxTexture> texture;
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, dxtFile.data(), static_cast<std::uint32_t>(dxtFile.size()),
                                      texture.Receive()),
              kResultOk)
        << m_kLoader.Failure();
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatA8R8G8B8));
    // Red widens to 255 and blue to 255; the thirds round down: (2 * 255 + 0) / 3 = 170.
    const std::string row("\x00\x00\xFF\xFF\xFF\x00\x00\xFF\x55\x00\xAA\xFF\xAA\x00\x55\xFF", 16);
    // The four index bytes are equal, so the decoded rows are too. The third pixel is two thirds
    // red and one third blue, 170 and 85, or 0xAA and 0x55; the fourth has them exchanged.
    std::string rows;
    for (int i = 0; i < 4; ++i) rows.append(row);
    EXPECT_EQ(Level(*texture, 0, 16, 4), rows);

    const std::string rgbFile = DdsFile(Masked(kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 2, 1));
    ASSERT_EQ(m_kLoader.CreateTexture(*m_pkDevice, rgbFile.data(), static_cast<std::uint32_t>(rgbFile.size()),
                                      texture.Receive()),
              kResultOk);
    EXPECT_EQ(Format(*texture), static_cast<std::uint32_t>(kFormatX8R8G8B8));
    // The file's bytes are 1, 8, 15, 22, 29, 36.
    EXPECT_EQ(Level(*texture, 0, 8, 1), std::string("\x01\x08\x0F\xFF\x16\x1D\x24\xFF", 8));

    // A format without a stand-in answers the device's refusal.
    const std::string bumpFile = DdsFile(Masked(kBumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0, 2, 2));
    // The expected result is kResultInvalidCall, not the kResultNotAvailable that the hook gives
    // for the format.
    EXPECT_EQ(m_kLoader.CreateTexture(*m_pkDevice, bumpFile.data(), static_cast<std::uint32_t>(bumpFile.size()),
                                      texture.Receive()),
              kResultInvalidCall);
    // The pointer still held the texture made before, so this also shows that a failed creation
    // leaves it empty.
    EXPECT_FALSE(texture);
    // The message must name the format, since the result code alone does not tell which one was
    // lacking.
    EXPECT_NE(m_kLoader.Failure().find("V16U16"), std::string::npos) << m_kLoader.Failure();
}

// Takes every length from 0, an empty file, to one byte less than the whole, for all three file
// types. A cut inside the header and one inside the pixels must give the same result.
TEST_F(GfxImageLoaderTest, EveryCutOfAFileIsRefusedAsInvalidData) {
    const std::string files[] = {DdsFile(Dxt1Chain()), DdsFile(VolumeOfXrgb()), TgaFile(Tga32()),
                                 TgaFile(TgaMapped()), BmpFile(Bmp24())};
    for (const std::string& file : files) {
        for (std::size_t cut = 0; cut < file.size(); ++cut) {
            SCOPED_TRACE(cut);
            GfxImageInfo info;
            // The buffer still holds the whole file, and the size argument alone says where it
            // ends, so the loader has to go by that size.
            EXPECT_EQ(m_kLoader.GetImageInfo(file.data(), static_cast<std::uint32_t>(cut), info), kResultInvalidData);
            EXPECT_FALSE(m_kLoader.Failure().empty());
            GfxPtr<GfxTexture> texture;
            GfxPtr<GfxVolumeTexture> volume;
            // The choice depends on what the failed read left in info. Either function must refuse
            // the cut file, and neither may leave a texture behind.
            const GfxResult made =
                info.m_uiResourceType == kResourceVolumeTexture
                    ? m_kLoader.CreateVolumeTexture(*m_pkDevice, file.data(), static_cast<std::uint32_t>(cut), volume.Receive())
                    : m_kLoader.CreateTexture(*m_pkDevice, file.data(), static_cast<std::uint32_t>(cut), texture.Receive());
            EXPECT_EQ(made, kResultInvalidData);
            EXPECT_FALSE(texture);
            EXPECT_FALSE(volume);
        }
    }
    GfxImageInfo info;
    // A DDS file begins with 4 bytes of signature and 124 of header, so this keeps 40 bytes of the
    // level data. The chain needs 56, and both numbers appear in the message.
    const std::string cut = DdsFile(Dxt1Chain()).substr(0, 128 + 40);
    ASSERT_EQ(m_kLoader.GetImageInfo(cut.data(), static_cast<std::uint32_t>(cut.size()), info), kResultInvalidData);
    EXPECT_EQ(m_kLoader.Failure(), "the DDS file is cut short: its levels need 56 bytes, 40 follow the header");
}

TEST_F(GfxImageLoaderTest, DamagedDdsHeadersAreRefusedAsInvalidData) {
    // Every entry starts as a valid 2 x 2 image and is then damaged in one respect, so the refusal
    // can be traced to that change. The index printed by the trace identifies the entry. A new
    // case needs a larger count here, as the entries are set by index.
    std::vector<DdsSpec> damaged(9, Argb(2, 2));
    damaged[0].headerSize = 120;
    damaged[1].flags = 0x1006;                    // no caps flag
    damaged[2].caps1 = kCapsMipmapped;            // 3 levels claimed by a 2 x 2 image...
    damaged[2].mipCount = 3;                      // ...that has only 2
    damaged[3].caps2 = 0x200 | 0x400;             // a cube map with one face
    damaged[4].formatFlags = 0x4;                 // an unknown FourCC
    damaged[4].fourCC = FourCC("ATI2");
    damaged[5].swapped = true;                    // byte-reversed
    damaged[6].caps2 = kCapsCube | kCapsVolume;   // both kinds
    damaged[7].formatFlags = 0x20;                // a palette
    damaged[8].width = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string file = DdsFile(damaged[i]);
        GfxImageInfo info;
        EXPECT_EQ(m_kLoader.GetImageInfo(file.data(), static_cast<std::uint32_t>(file.size()), info), kResultInvalidData);
        EXPECT_FALSE(m_kLoader.Failure().empty());
    }
}

// These files are sound but do not fit the request, so the result is kResultInvalidCall;
// kResultInvalidData is kept for files that are themselves damaged.
TEST_F(GfxImageLoaderTest, AFileOfAnotherKindOrLargerThanTheDevicesTexturesIsRefused) {
    const std::string cube = DdsFile(CubeOfArgb());
    GfxPtr<GfxTexture> texture;
    EXPECT_EQ(m_kLoader.CreateTexture(*m_pkDevice, cube.data(), static_cast<std::uint32_t>(cube.size()), texture.Receive()),
              kResultInvalidCall);
    EXPECT_EQ(m_kLoader.Failure(), "the file holds a cube texture, not a texture");
    const std::string plain = DdsFile(Argb(2, 2));
    GfxPtr<GfxCubeTexture> cubeTexture;
    // The opposite mismatch: a plain image is not accepted as a cube texture either.
    EXPECT_EQ(m_kLoader.CreateCubeTexture(*m_pkDevice, plain.data(), static_cast<std::uint32_t>(plain.size()),
                                          cubeTexture.Receive()),
              kResultInvalidCall);
    GfxCaps caps;
    ASSERT_EQ(m_pkDevice->GetDeviceCaps(caps), kResultOk);
    // The width is taken from the device's own limit, so the file stays too wide if that limit
    // changes. Argb supplies all the pixels, so the size is the reason for the refusal and not a
    // lack of data.
    const std::string wide = DdsFile(Argb(caps.m_uiMaxTextureWidth * 2, 1));
    EXPECT_EQ(m_kLoader.CreateTexture(*m_pkDevice, wide.data(), static_cast<std::uint32_t>(wide.size()), texture.Receive()),
              kResultInvalidCall);
    EXPECT_FALSE(texture);
    EXPECT_FALSE(cubeTexture);
}

// Runs each file of a directory through the loader. The prefix of the file name decides what is
// expected, so a new case needs no change here, only a suitable name.
TEST_F(GfxImageLoaderTest, RegressionCorpusLoadsOrIsRefusedWithAReason) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CAREMONT_GFX_IMAGE_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream stream(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes. The stream is binary so that no line ending is
        // translated, and the braces keep the declaration from being parsed as a function.
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        const auto size = static_cast<std::uint32_t>(bytes.size());
        GfxImageInfo info;
        const GfxResult read = m_kLoader.GetImageInfo(bytes.data(), size, info);
        GfxPtr<GfxTexture> texture;
        GfxPtr<GfxCubeTexture> cube;
        GfxPtr<GfxVolumeTexture> volume;
        // Starts as the result of the information read, so a file refused at that stage is judged
        // by that result without any texture being tried.
        GfxResult made = read;
        if (Succeeded(read)) {
            // The creating function must match the kind in the file, because a sound cube or
            // volume passed to CreateTexture would be refused as an invalid call.
            switch (info.m_uiResourceType) {
                case kResourceCubeTexture: made = m_kLoader.CreateCubeTexture(*m_pkDevice, bytes.data(), size, cube.Receive()); break;
                case kResourceVolumeTexture:
                    made = m_kLoader.CreateVolumeTexture(*m_pkDevice, bytes.data(), size, volume.Receive());
                    break;
                default: made = m_kLoader.CreateTexture(*m_pkDevice, bytes.data(), size, texture.Receive()); break;
            }
        }
        // Files named "valid-..." are sound images; every other one is refused with a reason.
        if (name.rfind("valid-", 0) == 0) {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            EXPECT_EQ(made, kResultOk) << m_kLoader.Failure();
        } else {
            // The result must be exactly kResultInvalidData. A sound file that is merely too large
            // for the device does not belong in the directory, as it gives kResultInvalidCall.
            EXPECT_EQ(made, kResultInvalidData);
            EXPECT_FALSE(m_kLoader.Failure().empty());
        }
        ++files;
    }
    // Without this an empty directory would let the test pass with nothing checked.
    EXPECT_GT(files, 0u);
}

}  // namespace
