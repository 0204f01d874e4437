/*
 * Checks the conversion between texel formats and Direct3D 9 format codes, and the table that
 * picks a texture format for a set of preferences. A converted texel format carries the device
 * code it came from in m_iRendererFormat, so the conversion tests clear that hint when they want
 * the component layout alone to decide. The table is filled through a callback that says which
 * device codes are supported; each entry then keeps its own index in m_iRendererExtra, and the
 * preference tests read the choice from there. No device is needed, and the tests share no state.
 */
#include "engine/render/NiDX9PixelFormats.h"

#include "engine/core/texture/NiTexture.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "platform/gfx/GfxCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace NiDX9PixelFormats;
using F = NiTexelFormat;

namespace {

// These stand in the middle of each component's three arguments in the rows below: component,
// representation, bits.
constexpr std::int32_t N = F::REP_NORM_INT;
constexpr std::int32_t H = F::REP_HALF;
constexpr std::int32_t R = F::REP_FLOAT;

// One expected conversion. The name only serves to identify the row in a failure message.
struct Row {
    const char* m_pcName;
    F m_kFormat;
    std::uint32_t m_uiD3D;
};

}  // namespace

// One row per row of the texel-format table: the format converts to the device format, and
// the device format's texel format (hint cleared) converts back to it.
TEST(NiDX9PixelFormats, TexelFormatsAndDeviceFormatsConvertBothWays) {
    // Components are listed from the lowest bit up, and the hex number in a name is the mask that
    // tells the row from its neighbours. Blue 2, green 3 and red 3 put red at bit 5, so its mask
    // is 7 << 5 = 0xE0; in 5-6-5 red starts at bit 11, giving 0xF800. Several rows share a device
    // code, such as the two that give A8, so the way back cannot restore the original texel format
    // and only the device code is compared.
    const Row rows[] = {
        {"rgb 8 red 0xE0", F(F::FORMAT_RGB, F::COMP_BLUE, N, 2, F::COMP_GREEN, N, 3, F::COMP_RED, N, 3), gfx::kFormatR3G3B2},
        {"rgb 8 no red", F(F::FORMAT_RGB, F::COMP_LUMINANCE, N, 8), gfx::kFormatL8},
        {"rgb 16 0xF800", F::B5G6R5, gfx::kFormatR5G6B5},
        {"rgb 16 0x7C00", F::B5G5R5X1, gfx::kFormatX1R5G5B5},
        {"rgb 16 0x0F00", F::B4G4R4X4, gfx::kFormatX4R4G4B4},
        {"rgb 16 no red", F(F::FORMAT_RGB, F::COMP_LUMINANCE, N, 16), gfx::kFormatL16},
        {"rgb 24", F::B8G8R8, gfx::kFormatR8G8B8},
        {"rgb 32 0xFF0000", F::B8G8R8X8, gfx::kFormatX8R8G8B8},
        {"rgb 32 0xFF", F(F::FORMAT_RGB, F::COMP_RED, N, 8, F::COMP_GREEN, N, 8, F::COMP_BLUE, N, 8, F::COMP_FILLER,
                          F::REP_UNKNOWN, 8),
         gfx::kFormatX8B8G8R8},
        {"rgb 32 0xFFFF0000", F(F::FORMAT_RGB, F::COMP_GREEN, N, 16, F::COMP_RED, N, 16), gfx::kFormatG16R16},
        {"rgba 8 no luminance", F(F::FORMAT_RGBA, F::COMP_ALPHA, N, 8), gfx::kFormatA8},
        {"rgba 8 luminance 0x0F", F(F::FORMAT_RGBA, F::COMP_LUMINANCE, N, 4, F::COMP_ALPHA, N, 4), gfx::kFormatA4L4},
        {"rgba 16 0x7C00", F::B5G5R5A1, gfx::kFormatA1R5G5B5},
        {"rgba 16 0x0F00", F::B4G4R4A4, gfx::kFormatA4R4G4B4},
        {"rgba 16 0xE0", F::B2G3R3A8, gfx::kFormatA8R3G3B2},
        {"rgba 16 no red", F(F::FORMAT_RGBA, F::COMP_LUMINANCE, N, 8, F::COMP_ALPHA, N, 8), gfx::kFormatA8L8},
        {"rgba 32 0xFF0000", F::B8G8R8A8, gfx::kFormatA8R8G8B8},
        {"rgba 32 0x3FF", F(F::FORMAT_RGBA, F::COMP_RED, N, 10, F::COMP_GREEN, N, 10, F::COMP_BLUE, N, 10,
                            F::COMP_ALPHA, N, 2),
         gfx::kFormatA2B10G10R10},
        {"rgba 32 0xFF", F::R8G8B8A8, gfx::kFormatA8B8G8R8},
        {"rgba 32 0x3FF00000", F(F::FORMAT_RGBA, F::COMP_BLUE, N, 10, F::COMP_GREEN, N, 10, F::COMP_RED, N, 10,
                                 F::COMP_ALPHA, N, 2),
         gfx::kFormatA2R10G10B10},
        {"rgba 64", F::R16G16B16A16Half, gfx::kFormatA16B16G16R16F},
        {"rgba 128", F::R32G32B32A32Float, gfx::kFormatA32B32G32R32F},
        {"palettized", F::Pal8, gfx::kFormatP8},
        {"dxt1", F::Dxt1, gfx::kFormatDxt1},
        {"dxt3", F::Dxt3, gfx::kFormatDxt3},
        {"dxt5", F::Dxt5, gfx::kFormatDxt5},
        {"bump", F::U8V8, gfx::kFormatV8U8},
        {"bump luminance 16", F(F::FORMAT_BUMPLUMA, F::COMP_BUMP_U, N, 5, F::COMP_BUMP_V, N, 5, F::COMP_LUMINANCE, N, 6),
         gfx::kFormatL6V5U5},
        {"bump luminance 32", F::U8V8L8X8, gfx::kFormatX8L8V8U8},
        {"one channel 8 alpha", F::A8, gfx::kFormatA8},
        {"one channel 8", F::Mono8, gfx::kFormatL8},
        {"one channel 16", F::R16Half, gfx::kFormatR16F},
        {"one channel 32", F::R32Float, gfx::kFormatR32F},
        {"two channels 16", F(F::FORMAT_TWO_CHANNEL, F::COMP_LUMINANCE, N, 8, F::COMP_ALPHA, N, 8), gfx::kFormatA8L8},
        {"two channels 32", F::R16G16Half, gfx::kFormatG16R16F},
        {"two channels 64", F::R32G32Float, gfx::kFormatG32R32F},
        {"wide 32", F(F::FORMAT_WIDE_COLOR, F::COMP_RED, N, 32), gfx::kFormatA8R8G8B8},
        {"wide 64", F(F::FORMAT_WIDE_COLOR, F::COMP_RED, H, 64), gfx::kFormatA16B16G16R16F},
        {"wide 128", F(F::FORMAT_WIDE_COLOR, F::COMP_RED, R, 128), gfx::kFormatA32B32G32R32F},
        {"depth 16 stencil 1", F(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 1, F::COMP_DEPTH, N, 15), gfx::kFormatD15S1},
        {"depth 16", F(F::FORMAT_DEPTH_STENCIL, F::COMP_DEPTH, N, 16), gfx::kFormatD16},
        {"depth 32 stencil 4", F(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 4, F::COMP_FILLER, F::REP_UNKNOWN, 4,
                                 F::COMP_DEPTH, N, 24),
         gfx::kFormatD24X4S4},
        {"depth 32 stencil 8", F(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 8, F::COMP_DEPTH, N, 24), gfx::kFormatD24S8},
        {"depth 24 of 32", F(F::FORMAT_DEPTH_STENCIL, F::COMP_FILLER, F::REP_UNKNOWN, 8, F::COMP_DEPTH, N, 24),
         gfx::kFormatD24X8},
        {"depth 32", F(F::FORMAT_DEPTH_STENCIL, F::COMP_DEPTH, N, 32), gfx::kFormatD32},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PixelFormatToD3DFormat(row.m_kFormat), row.m_uiD3D) << row.m_pcName;
        NiTexelFormat back;
        D3DFormatToPixelFormat(row.m_uiD3D, back);
        // The way back records the device code as the hint and leaves the extra field at 0, which
        // in the format table would be an entry's index.
        EXPECT_EQ(back.m_iRendererFormat, static_cast<std::int32_t>(row.m_uiD3D)) << row.m_pcName;
        EXPECT_EQ(back.m_iRendererExtra, 0) << row.m_pcName;
        EXPECT_EQ(PixelFormatToD3DFormat(back), row.m_uiD3D) << row.m_pcName;
        // While the hint is set, the conversion could succeed just by returning it. Cleared, the
        // code has to be found from the components again.
        back.m_iRendererFormat = F::NO_RENDERER_FORMAT;
        EXPECT_EQ(PixelFormatToD3DFormat(back), row.m_uiD3D) << row.m_pcName << " without its hint";
    }
}

TEST(NiDX9PixelFormats, MasksNoFormatHasGiveNoDeviceFormat) {
    // Near misses of real formats. The third row has the same four widths as the row for A4R4G4B4,
    // but with red lowest instead of blue, so widths alone must not be enough for a match.
    const F rows[] = {
        F(F::FORMAT_RGB, F::COMP_RED, N, 4, F::COMP_GREEN, N, 4),
        F(F::FORMAT_RGB, F::COMP_RED, N, 8, F::COMP_GREEN, N, 8),
        F(F::FORMAT_RGBA, F::COMP_RED, N, 4, F::COMP_GREEN, N, 4, F::COMP_BLUE, N, 4, F::COMP_ALPHA, N, 4),
        F(F::FORMAT_RGBA, F::COMP_LUMINANCE, N, 2, F::COMP_ALPHA, N, 6),
        F(F::FORMAT_ONE_CHANNEL, F::COMP_RED, N, 64),
        F::Pal8Alpha,
        F::Pal4,
    };
    for (const F& format : rows) {
        // The two palettized rows are the exception: they give P8 although one has an alpha
        // palette and the other four-bit indices. For the rest, 0 means that no device format
        // fits.
        EXPECT_EQ(PixelFormatToD3DFormat(format), format.m_iFormat == F::FORMAT_PAL ? gfx::kFormatP8 : 0u);
    }
}

// Some device codes differ in ways a texel format does not express. Each of the three pairs comes
// out equal once the hint is gone, so only the hint can lead back to the exact code.
TEST(NiDX9PixelFormats, SharedAndUnknownDeviceFormats) {
    NiTexelFormat d16, lockable, d24fs8, d32f, a16, a16f;
    D3DFormatToPixelFormat(gfx::kFormatD16, d16);
    D3DFormatToPixelFormat(gfx::kFormatD16Lockable, lockable);
    D3DFormatToPixelFormat(gfx::kFormatD24FS8, d24fs8);
    D3DFormatToPixelFormat(gfx::kFormatD32FLockable, d32f);
    D3DFormatToPixelFormat(gfx::kFormatA16B16G16R16, a16);
    D3DFormatToPixelFormat(gfx::kFormatA16B16G16R16F, a16f);
    for (NiTexelFormat* format : {&d16, &lockable, &d24fs8, &d32f, &a16, &a16f}) {
        // The hint holds the device code itself and so differs within each pair; left in place, it
        // would get in the way of the comparison.
        format->m_iRendererFormat = F::NO_RENDERER_FORMAT;
    }
    EXPECT_TRUE(d16 == lockable);
    EXPECT_TRUE(d24fs8 == d32f);
    EXPECT_TRUE(a16 == a16f);
    // These signed and mixed codes are only checked for having some known kind and the right size,
    // not for a way back.
    for (const std::uint32_t code : {gfx::kFormatQ8W8V8U8, gfx::kFormatV16U16, gfx::kFormatA2W10V10U10,
                                     gfx::kFormatQ16W16V16U16, gfx::kFormatCxV8U8, gfx::kFormatA8P8}) {
        const std::unique_ptr<NiTexelFormat> format = NewPixelFormatFromD3DFormat(code);
        EXPECT_NE(format->m_iFormat, F::FORMAT_UNKNOWN) << code;
        EXPECT_EQ(format->m_ucBitsPerPixel, NiDX9Formats::D3DFormatBits(code)) << code;
    }
    // A code that is not recognised still gives an object, of unknown kind and with 0 bits, and
    // keeps the number as its hint so that it is not lost.
    const std::unique_ptr<NiTexelFormat> unknown = NewPixelFormatFromD3DFormat(12345);
    EXPECT_EQ(unknown->m_iFormat, F::FORMAT_UNKNOWN);
    EXPECT_EQ(unknown->m_ucBitsPerPixel, 0);
    EXPECT_EQ(unknown->m_iRendererFormat, 12345);
}

TEST(NiDX9TextureFormatTable, EntriesHoldTheirDeviceFormatAndIndexAndSixAndSevenStayEmpty) {
    NiDX9TextureFormatTable table;
    // Everything is reported as supported, so the two empty entries cannot be blamed on the
    // callback. Code that walks the table has to expect null at 6 and 7.
    table.Fill([](std::uint32_t) { return true; });
    for (std::uint32_t index = 0; index < NiDX9TextureFormatTable::kEntryCount; ++index) {
        const NiTexelFormat* entry = table.GetEntry(index);
        if (index == 6 || index == 7) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr) << index;
        EXPECT_EQ(entry->m_iRendererFormat, static_cast<std::int32_t>(TextureLayoutD3DFormat(index)));
        // The index travels with the entry. The preference tests below rely on it to tell which
        // entry was chosen.
        EXPECT_EQ(entry->m_iRendererExtra, static_cast<std::int32_t>(index));
    }
    EXPECT_EQ(table.GetDefaultIndex(), 1u);
    ASSERT_NE(table.GetDefaultImage(), nullptr);
    EXPECT_EQ(table.GetDefaultImage()->GetWidth(), 4u);
    // Entry 1 is the 5-6-5 format with two bytes per pixel, so the 4 by 4 image takes 4 * 4 * 2 =
    // 32 bytes and byte 31 is its last.
    EXPECT_EQ(table.GetDefaultImage()->GetSizeInBytes(), 32u);
    EXPECT_EQ(table.GetDefaultImage()->GetPixels()[31], 0xFF);

    // Filling again replaces the earlier result. With only these two codes supported the default
    // moves to entry 4, the 4-4-4-4 format, ahead of entry 5 with 8-8-8-8.
    table.Fill([](std::uint32_t code) { return code == gfx::kFormatA8R8G8B8 || code == gfx::kFormatA4R4G4B4; });
    EXPECT_EQ(table.GetDefaultIndex(), 4u);
    // With nothing supported there is no default at all: the pointer and the image are null and
    // the index is kNoDefault, so callers have to check before using them.
    table.Fill([](std::uint32_t) { return false; });
    EXPECT_EQ(table.GetDefault(), nullptr);
    EXPECT_EQ(table.GetDefaultIndex(), NiDX9TextureFormatTable::kNoDefault);
    EXPECT_EQ(table.GetDefaultImage(), nullptr);
}

TEST(NiDX9TextureFormatTable, PreferencesFollowTheirLayoutOrderAndFallBack) {
    // Layout and alpha are plain numbers, so values outside the known range can be tried too.
    // m_kMissing lists table indices, not device codes, that count as unsupported.
    struct Case {
        const char* m_pcName;
        std::int32_t m_iLayout;
        std::int32_t m_iAlpha;
        std::set<std::uint32_t> m_kMissing;
        int m_iExpected;  // -1: none
    };
    const std::set<std::uint32_t> none;
    // Most rows remove the first choice and name the next one. Compressed with smooth alpha, for
    // example, takes 9; without 9 it takes 4, and without both it takes 5. An alpha value of 5 or
    // a layout of 14 is not known and gives nothing, even with the whole table available.
    const Case cases[] = {
        {"16-bit without 5-6-5", 1, 0, {1}, 0},
        {"16-bit", 1, 0, none, 1},
        {"16-bit binary alpha", 1, 1, none, 3},
        {"16-bit binary alpha without 1-5-5-5", 1, 1, {3}, 4},
        {"16-bit smooth alpha", 1, 2, none, 4},
        {"16-bit smooth alpha without 4-4-4-4", 1, 2, {4}, 5},
        {"16-bit unknown alpha", 1, 5, none, -1},
        {"default layout and alpha", 6, 3, none, 2},
        {"32-bit binary alpha", 2, 1, none, 5},
        {"32-bit smooth alpha without 8-8-8-8", 2, 2, {5}, 4},
        {"compressed", 3, 0, none, 8},
        {"compressed smooth alpha", 3, 2, none, 9},
        {"compressed smooth alpha without DXT3", 3, 2, {9}, 4},
        {"compressed smooth alpha without DXT3 and 4-4-4-4", 3, 2, {9, 4}, 5},
        {"palettized falls to DXT1", 0, 0, none, 8},
        {"palettized alpha without DXT", 5, 1, {8, 9, 10}, 3},
        {"bump", 4, 0, none, 13},
        {"bump without 8-8-8", 4, 0, {13}, 11},
        {"bump with alpha without 8-8-8", 4, 1, {13}, 12},
        {"bump with nothing bump", 4, 0, {11, 12, 13}, 2},
        {"single channel", 7, 0, none, 14},
        {"single channel alpha", 7, 2, none, 15},
        {"single channel alpha without A8", 7, 2, {15}, 3},
        {"half float", 8, 0, none, 16},
        {"half float without R16F", 8, 0, {16}, 19},
        {"float", 9, 0, none, 19},
        {"two half floats", 10, 0, {17}, 20},
        {"two floats", 11, 0, {20, 21}, 17},
        {"64-bit colour", 12, 0, {18}, 21},
        {"128-bit colour", 13, 0, {21}, 18},
        {"unknown layout", 14, 0, none, -1},
    };
    for (const Case& test : cases) {
        NiDX9TextureFormatTable table;
        // The callback is asked about device codes while the case lists indices, so each missing
        // index is translated before it is compared.
        table.Fill([&](std::uint32_t code) {
            for (const std::uint32_t missing : test.m_kMissing) {
                if (TextureLayoutD3DFormat(missing) == code) return false;
            }
            return true;
        });
        NiTexturePrefs prefs;
        prefs.m_iPixelLayout = test.m_iLayout;
        prefs.m_iAlphaFormat = test.m_iAlpha;
        const NiTexelFormat* chosen = table.ChooseFormatForPrefs(prefs);
        if (test.m_iExpected < 0) {
            EXPECT_EQ(chosen, nullptr) << test.m_pcName;
        } else {
            ASSERT_NE(chosen, nullptr) << test.m_pcName;
            EXPECT_EQ(chosen->m_iRendererExtra, test.m_iExpected) << test.m_pcName;
        }
    }
}

// Each wish walks its whole order: taking away every entry chosen so far must give the next
// entry of the order, until nothing is left.
TEST(NiDX9TextureFormatTable, EachWishWalksItsWholeOrderBeforeGivingUp) {
    struct Case {
        std::int32_t m_iLayout;
        std::int32_t m_iAlpha;
        std::vector<std::uint32_t> m_kOrder;
    };
    const std::vector<std::uint32_t> k16 = {1, 0, 2, 5, 3, 4};
    const std::vector<std::uint32_t> k32 = {2, 5, 1, 0, 3, 4};
    // Puts a wish's own entries in front of a shared order: {8} followed by k16 gives 8, 1, 0, 2,
    // 5, 3, 4. The first list is taken by value, so the shared one is not changed.
    const auto Then = [](std::vector<std::uint32_t> kFirst, const std::vector<std::uint32_t>& kRest) {
        kFirst.insert(kFirst.end(), kRest.begin(), kRest.end());
        return kFirst;
    };
    // Traced for layout 2 with alpha 2: the full table gives 5, without 5 it gives 4, and without
    // both it gives null, so the walk is {5, 4}. The order stops there instead of falling back to
    // a format without alpha. An empty order means that the very first request already finds
    // nothing.
    const Case cases[] = {
        {1, 0, k16},
        {1, 1, {3, 4, 5}},
        {1, 2, {4, 5}},
        {2, 0, k32},
        {2, 1, {5, 3, 4}},
        {2, 2, {5, 4}},
        {6, 3, k32},
        {2, 3, k32},
        {3, 0, Then({8}, k16)},
        {3, 1, {8, 3, 4, 5}},
        {3, 2, {9, 4, 5}},
        {3, 5, {}},
        {0, 0, Then({8}, k16)},
        {5, 1, {8, 3, 4, 5}},
        {0, 2, {9, 4, 5}},
        {4, 0, Then({13, 11, 12}, k32)},
        {4, 1, {13, 12, 11, 5, 3, 4}},
        {4, 2, {13, 12, 11, 5, 4}},
        {7, 0, Then({14}, k16)},
        {7, 1, {15, 3, 4, 5}},
        {7, 2, {15, 3, 4, 5}},
        {8, 0, {16, 19, 17, 20, 18, 21}},
        {9, 0, {19, 20, 21, 16, 17, 18}},
        {10, 0, {17, 20, 18, 21}},
        {11, 0, {20, 21, 17, 18}},
        {12, 0, {18, 21}},
        {13, 0, {21, 18}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("layout " + std::to_string(test.m_iLayout) + ", alpha " + std::to_string(test.m_iAlpha));
        NiTexturePrefs prefs;
        prefs.m_iPixelLayout = test.m_iLayout;
        prefs.m_iAlphaFormat = test.m_iAlpha;
        std::set<std::uint32_t> taken;
        std::vector<std::uint32_t> walked;
        for (;;) {
            // Built anew on each round, since the callback must see the entries taken so far while
            // the table is being filled.
            NiDX9TextureFormatTable table;
            table.Fill([&](std::uint32_t code) {
                for (const std::uint32_t index : taken) {
                    if (TextureLayoutD3DFormat(index) == code) return false;
                }
                return true;
            });
            const NiTexelFormat* chosen = table.ChooseFormatForPrefs(prefs);
            if (!chosen) break;
            const auto index = static_cast<std::uint32_t>(chosen->m_iRendererExtra);
            walked.push_back(index);
            // An entry that comes back although it was reported as unsupported would keep this
            // loop going for good. The insert notices the repeat and ends the walk, and since the
            // index has already been added to walked, the comparison below then fails.
            if (!taken.insert(index).second) break;
        }
        EXPECT_EQ(walked, test.m_kOrder);
    }
}
