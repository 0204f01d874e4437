/*
 * Checks the lookup functions that translate between framebuffer codes, device formats, depth
 * slots, names and bit counts. They take plain numbers and the tests share no state, so each table
 * below can be read by itself.
 */
#include "engine/render/NiDX9Formats.h"

#include <gtest/gtest.h>

#include <string>

using namespace NiDX9Formats;

TEST(NiDX9Formats, FramebufferCodesMapToDeviceFormatsBothWays) {
    // The position in this array is the framebuffer code: 1 to 11 give 20 to 30, and 12 to 17 jump
    // to 111 to 116. Code 0 maps to 0 both ways, and so do values outside the table.
    const std::uint32_t expected[] = {0,  20,  21,  22,  23,  24,  25,  26,  27,
                                      28, 29,  30,  111, 112, 113, 114, 115, 116};
    for (std::uint32_t code = 0; code <= kFramebufferFormatCount; ++code) {
        EXPECT_EQ(FramebufferFormatToD3D(code), expected[code]) << code;
        EXPECT_EQ(D3DToFramebufferFormat(expected[code]), code) << code;
    }
    EXPECT_EQ(FramebufferFormatToD3D(18), 0u);
    EXPECT_EQ(FramebufferFormatToD3D(0xFFFFFFFFu), 0u);
    EXPECT_EQ(D3DToFramebufferFormat(gfx::kFormatD24S8), 0u);
    EXPECT_EQ(D3DToFramebufferFormat(gfx::kFormatA2B10G10R10), 0u);
}

TEST(NiDX9Formats, DepthTableGivesSlotIndexAndBits) {
    struct Row {
        std::uint32_t m_uiFormat, m_uiIndex, m_uiDepth, m_uiStencil;
    };
    // Slots do not follow the numeric order of the formats: 83 has slot 7 and 80 has slot 8. A
    // format that is no depth format, such as 21, gets 9, one past the last slot.
    const Row rows[] = {{70, 0, 16, 0}, {71, 1, 32, 0}, {73, 2, 15, 1}, {75, 3, 24, 8}, {77, 4, 24, 0},
                        {79, 5, 24, 4}, {82, 6, 0, 0},  {83, 7, 0, 0},  {80, 8, 16, 0}, {21, 9, 0, 0}};
    for (const Row& row : rows) {
        // 99 is no valid answer, so a call that left an output unwritten would show, also where 0
        // is expected.
        std::uint32_t depth = 99, stencil = 99;
        D3DFormatDepthStencilBits(row.m_uiFormat, depth, stencil);
        EXPECT_EQ(D3DDepthFormatIndex(row.m_uiFormat), row.m_uiIndex) << row.m_uiFormat;
        EXPECT_EQ(depth, row.m_uiDepth) << row.m_uiFormat;
        EXPECT_EQ(stencil, row.m_uiStencil) << row.m_uiFormat;
    }
}

TEST(NiDX9Formats, NamesAndBitsFollowTheDeviceFormatEnumeration) {
    struct Row {
        std::uint32_t m_uiFormat;
        const char* m_pcName;
        std::int32_t m_iBits;
    };
    // The bits tell two cases apart that the name cannot: format 0 is known and has 0 bits, while
    // 19 or 118 has no entry and gives -1. Listed formats without a bit count, such as DXT1, also
    // give 0.
    const Row rows[] = {
        {0, "UNKNOWN", 0},
        {20, "D3DFMT_R8G8B8", 24},
        {21, "D3DFMT_A8R8G8B8", 32},
        {23, "D3DFMT_R5G6B5", 16},
        {41, "D3DFMT_P8", 8},
        {50, "D3DFMT_L8", 8},
        {52, "D3DFMT_A4L4", 8},
        {28, "D3DFMT_A8", 8},
        {36, "D3DFMT_A16B16G16R16", 64},
        {110, "D3DFMT_Q16W16V16U16", 64},
        {116, "D3DFMT_A32B32G32R32F", 128},
        {71, "D3DFMT_D32", 32},
        {75, "D3DFMT_D24S8", 32},
        {82, "D3DFMT_D32F_LOCKABLE", 32},
        {117, "D3DFMT_CxV8U8", 16},
        {100, "D3DFMT_VERTEXDATA", 0},
        {gfx::kFormatMulti2Argb8, "D3DFMT_MULTI2_ARGB8", 0},
        {gfx::kFormatDxt1, "D3DFMT_DXT1", 0},
        {gfx::kFormatDxt2, "D3DFMT_DXT2", 0},
        {gfx::kFormatDxt3, "D3DFMT_DXT3", 0},
        {gfx::kFormatDxt4, "D3DFMT_DXT4", 0},
        {gfx::kFormatDxt5, "D3DFMT_DXT5", 0},
        {gfx::kFormatYuy2, "D3DFMT_YUY2", 0},
        {gfx::kFormatUyvy, "D3DFMT_UYVY", 0},
        {gfx::kFormatG8R8G8B8, "D3DFMT_G8R8_G8B8", 0},
        {gfx::kFormatR8G8B8G8, "D3DFMT_R8G8_B8G8", 0},
        {19, "UNKNOWN", -1},
        {118, "UNKNOWN", -1},
        {0xFFFFFFFFu, "UNKNOWN", -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(std::string(D3DFormatName(row.m_uiFormat)), row.m_pcName) << row.m_uiFormat;
        EXPECT_EQ(D3DFormatBits(row.m_uiFormat), row.m_iBits) << row.m_uiFormat;
    }
}

TEST(NiDX9Formats, BitsTableHoldsTheBitsOfEveryCodeBelow118) {
    FormatBitsTable table;
    // The filler makes an entry that was skipped visible, even one that should become 0.
    table.fill(0xAB);
    FillFormatBitsTable(table);
    for (std::uint32_t code = 0; code < kFormatBitsTableSize; ++code) {
        const std::int32_t bits = D3DFormatBits(code);
        // The table stores -1 as 0, so it cannot tell an unknown code from a known one without
        // bits.
        EXPECT_EQ(table[code], bits > 0 ? bits : 0) << code;
    }
    EXPECT_EQ(table[gfx::kFormatA8R8G8B8], 32);
    EXPECT_EQ(table[gfx::kFormatD15S1], 16);
    EXPECT_EQ(table[1], 0);
}

TEST(NiDX9Formats, ErrorNamesComeFromTheResultTable) {
    EXPECT_STREQ(GetD3DErrorName(0), "UNKNOWN!");
    EXPECT_STREQ(GetD3DErrorName(gfx::kResultInvalidCall), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(GetD3DErrorName(gfx::kResultFail), "E_FAIL");
}
