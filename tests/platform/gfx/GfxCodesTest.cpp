/*
 * Pins the numbers and small lookups of the gfx layer without creating a device. Constants are
 * compared with literal values, and the lookup functions for result names, formats, states,
 * transforms, vertex sizes and lock rectangles are called directly with inputs on both sides of
 * their limits. Most tests walk a local table of cases and name the case in the failure message.
 * The tests share nothing but the constant tables, so they can run in any order.
 */
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace gfx;

// One row pairs a constant of the layer with the literal it must equal. Brace initialisation
// refuses a narrowing conversion, so a constant that does not fit in 32 unsigned bits fails to
// compile instead of being cut.
struct NumberCase {
    const char* m_pcName;
    std::uint32_t m_uiValue;
    // Written as a literal in the rows, not through another constant of the layer, so that
    // changing a constant cannot move both sides of the comparison together.
    std::uint32_t m_uiExpected;
};

// Every number the renderer's design states, against the layer's names for it.
const NumberCase kNumbers[] = {
    {"ok", kResultOk, 0},
    {"device lost", kResultDeviceLost, 0x88760868},
    {"device not reset", kResultDeviceNotReset, 0x88760869},
    {"invalid call", kResultInvalidCall, 0x8876086C},
    {"R8G8B8", kFormatR8G8B8, 20},
    {"A8R8G8B8", kFormatA8R8G8B8, 21},
    {"X8R8G8B8", kFormatX8R8G8B8, 22},
    {"R5G6B5", kFormatR5G6B5, 23},
    {"X1R5G5B5", kFormatX1R5G5B5, 24},
    {"A1R5G5B5", kFormatA1R5G5B5, 25},
    {"A4R4G4B4", kFormatA4R4G4B4, 26},
    {"R3G3B2", kFormatR3G3B2, 27},
    {"A8", kFormatA8, 28},
    {"A8R3G3B2", kFormatA8R3G3B2, 29},
    {"X4R4G4B4", kFormatX4R4G4B4, 30},
    {"R16F", kFormatR16F, 111},
    {"G16R16F", kFormatG16R16F, 112},
    {"A16B16G16R16F", kFormatA16B16G16R16F, 113},
    {"R32F", kFormatR32F, 114},
    {"G32R32F", kFormatG32R32F, 115},
    {"A32B32G32R32F", kFormatA32B32G32R32F, 116},
    {"CxV8U8", kFormatCxV8U8, 117},
    {"D16_LOCKABLE", kFormatD16Lockable, 70},
    {"D32", kFormatD32, 71},
    {"D15S1", kFormatD15S1, 73},
    {"D24S8", kFormatD24S8, 75},
    {"D24X8", kFormatD24X8, 77},
    {"D24X4S4", kFormatD24X4S4, 79},
    {"D16", kFormatD16, 80},
    {"D32F_LOCKABLE", kFormatD32FLockable, 82},
    {"D24FS8", kFormatD24FS8, 83},
    {"pool default", kPoolDefault, 0},
    {"pool managed", kPoolManaged, 1},
    {"pool system memory", kPoolSystemMem, 2},
    {"usage render target", kUsageRenderTarget, 1},
    {"usage depth/stencil", kUsageDepthStencil, 2},
    {"usage software processing", kUsageSoftwareProcessing, 0x10},
    {"usage dynamic write-only software", kUsageDynamic | kUsageWriteOnly | kUsageSoftwareProcessing, 0x218},
    {"usage dynamic write-only", kUsageDynamic | kUsageWriteOnly, 0x208},
    {"resource surface", kResourceSurface, 1},
    {"resource texture", kResourceTexture, 3},
    {"resource volume texture", kResourceVolumeTexture, 4},
    {"resource cube texture", kResourceCubeTexture, 5},
    {"resource index buffer", kResourceIndexBuffer, 7},
    {"lock no-overwrite", kLockNoOverwrite, 0x1000},
    {"lock discard", kLockDiscard, 0x2000},
    {"device HAL", kDeviceTypeHal, 1},
    {"device REF", kDeviceTypeRef, 2},
    {"behaviour FPU preserve", kCreateFpuPreserve, 0x02},
    {"behaviour multithreaded", kCreateMultithreaded, 0x04},
    {"behaviour pure", kCreatePureDevice, 0x10},
    {"behaviour software VP", kCreateSoftwareVertexProcessing, 0x20},
    {"behaviour hardware VP", kCreateHardwareVertexProcessing, 0x40},
    {"behaviour mixed VP", kCreateMixedVertexProcessing, 0x80},
    {"multisample non-maskable", kMultisampleNonMaskable, 1},
    {"swap discard", kSwapDiscard, 1},
    {"swap flip", kSwapFlip, 2},
    {"swap copy", kSwapCopy, 3},
    {"present lockable back buffer", kPresentFlagLockableBackBuffer, 1},
    {"interval default", kPresentIntervalDefault, 0},
    {"interval one", kPresentIntervalOne, 1},
    {"interval two", kPresentIntervalTwo, 2},
    {"interval three", kPresentIntervalThree, 4},
    {"interval four", kPresentIntervalFour, 8},
    {"interval immediate", kPresentIntervalImmediate, 0x80000000},
    {"line list", kPrimitiveLineList, 2},
    {"SRCBLEND", kRsSrcBlend, 19},
    {"DESTBLEND", kRsDestBlend, 20},
    {"ALPHABLENDENABLE", kRsAlphaBlendEnable, 27},
    {"FOGENABLE", kRsFogEnable, 28},
    {"FOGCOLOR", kRsFogColor, 34},
    {"TEXTUREFACTOR", kRsTextureFactor, 60},
    {"LIGHTING", kRsLighting, 137},
    {"COLOROP", kTssColorOp, 1},
    {"ALPHAOP", kTssAlphaOp, 4},
    {"TEXCOORDINDEX", kTssTexCoordIndex, 11},
    {"BUMPENVLSCALE", kTssBumpEnvLScale, 22},
    {"BUMPENVLOFFSET", kTssBumpEnvLOffset, 23},
    {"TEXTURETRANSFORMFLAGS", kTssTextureTransformFlags, 24},
    {"RESULTARG", kTssResultArg, 28},
    {"stage states per stage", kTssConstant + 1, 33},
    {"sampler states per sampler", kSampDMapOffset, 13},
    {"SELECTARG1", kTopSelectArg1, 2},
    {"SELECTARG2", kTopSelectArg2, 3},
    {"MODULATE", kTopModulate, 4},
    {"MODULATE2X", kTopModulate2x, 5},
    {"ADD", kTopAdd, 7},
    {"BLENDTEXTUREALPHA", kTopBlendTextureAlpha, 13},
    {"BUMPENVMAP", kTopBumpEnvMap, 22},
    {"BUMPENVMAPLUMINANCE", kTopBumpEnvMapLuminance, 23},
    {"bump caps bit", TextureOpCapsBit(kTopBumpEnvMap), 0x200000},
    {"DIFFUSE", kTaDiffuse, 0},
    {"CURRENT", kTaCurrent, 1},
    {"TEXTURE", kTaTexture, 2},
    {"TFACTOR", kTaTFactor, 3},
    {"TEXTURE alpha replicate", kTaTexture | kTaAlphaReplicate, 0x22},
    {"ZERO", kBlendZero, 1},
    {"ONE", kBlendOne, 2},
    {"SRCCOLOR", kBlendSrcColor, 3},
    {"INVSRCCOLOR", kBlendInvSrcColor, 4},
    {"SRCALPHA", kBlendSrcAlpha, 5},
    {"INVSRCALPHA", kBlendInvSrcAlpha, 6},
    {"DESTALPHA", kBlendDestAlpha, 7},
    {"INVDESTALPHA", kBlendInvDestAlpha, 8},
    {"DESTCOLOR", kBlendDestColor, 9},
    {"INVDESTCOLOR", kBlendInvDestColor, 10},
    {"SRCALPHASAT", kBlendSrcAlphaSat, 11},
    {"compare never", kCmpNever, 1},
    {"compare less", kCmpLess, 2},
    {"compare equal", kCmpEqual, 3},
    {"compare less-equal", kCmpLessEqual, 4},
    {"compare greater", kCmpGreater, 5},
    {"compare not-equal", kCmpNotEqual, 6},
    {"compare greater-equal", kCmpGreaterEqual, 7},
    {"compare always", kCmpAlways, 8},
    {"stencil keep", kStencilOpKeep, 1},
    {"stencil zero", kStencilOpZero, 2},
    {"stencil replace", kStencilOpReplace, 3},
    {"stencil increment-saturate", kStencilOpIncrSat, 4},
    {"stencil decrement-saturate", kStencilOpDecrSat, 5},
    {"stencil invert", kStencilOpInvert, 6},
    {"fill wireframe", kFillWireframe, 2},
    {"fill solid", kFillSolid, 3},
    {"shade flat", kShadeFlat, 1},
    {"shade Gouraud", kShadeGouraud, 2},
    {"filter none", kFilterNone, 0},
    {"filter point", kFilterPoint, 1},
    {"filter linear", kFilterLinear, 2},
    {"address wrap", kAddressWrap, 1},
    {"address clamp", kAddressClamp, 3},
    {"texture transform projected three", kTtfProjected | kTtfCount3, 0x103},
    {"texture transform two", kTtfCount2, 2},
    {"camera-space normal", kTciCameraSpaceNormal, 0x10000},
    {"camera-space position", kTciCameraSpacePosition, 0x20000},
    {"camera-space reflection", kTciCameraSpaceReflectionVector, 0x30000},
    {"FVF position only", kFvfXyz, 0x002},
    {"FVF pre-transformed", kFvfXyzRhw, 0x004},
    {"FVF xyz diffuse", kFvfXyz | kFvfDiffuse, 0x042},
    {"FVF screen vertex", kFvfXyzRhw | kFvfDiffuse | kFvfTex1, 0x144},
    {"FVF xyz diffuse one set", kFvfXyz | kFvfDiffuse | kFvfTex1, 0x142},
    {"FVF xyz, no sets", kFvfXyz | kFvfTex1, 0x102},
    {"FVF two blend weights", kFvfXyzB2, 0x008},
    {"FVF three blend weights", kFvfXyzB3, 0x00A},
    {"decl float3", kDeclFloat3, 2},
    {"decl colour", kDeclColor, 4},
    {"decl unused", kDeclUnused, 17},
    {"caps mipmapped cube maps", kTextureCapsMipCubeMap, 0x10000},
    {"caps projected", kTextureCapsProjected, 0x400},
    {"caps dynamic textures", kCaps2DynamicTextures, 0x20000000},
    {"caps MRT independent bit depths", kPrimitiveMiscMrtIndependentBitDepths, 0x40000},
    {"caps MRT post-pixel-shader blending", kPrimitiveMiscMrtPostPixelShaderBlending, 0x80000},
    {"caps table fog", kRasterCapsFogTable, 0x100},
    {"caps w fog", kRasterCapsWFog, 0x100000},
    {"caps border addressing", kTextureAddressCapsBorder, 0x10},
    {"vertex shader 0.0", VertexShaderVersion(0, 0), 0xFFFE0000},
    {"pixel shader 0.0", PixelShaderVersion(0, 0), 0xFFFF0000},
    {"pixel shader 2.0", PixelShaderVersion(2, 0), 0xFFFF0200},
    {"world matrix 0", TransformWorldMatrix(0), 256},
};

// Some rows check combinations, which also proves that the flags do not overlap. Position 0x002
// with diffuse gives 0x042, so diffuse adds 0x40; one texture set raises that to 0x142, so it adds
// 0x100; the screen vertex is then 0x004 + 0x40 + 0x100 = 0x144. Other rows pin a derived value:
// operation 22 has capability bit 21, which is 0x200000, and the stage state count 33 is the
// highest number, 32, plus the slot for number 0.
TEST(GfxCodes, KeepTheNumbersTheRendererUses) {
    for (const NumberCase& number : kNumbers) {
        // A failed EXPECT lets the loop go on, so one run reports each wrong constant by its name.
        EXPECT_EQ(number.m_uiValue, number.m_uiExpected) << number.m_pcName;
    }
}

// The last three rows pin the fallback. 0x88760820 lies in a gap between two named codes, and 0,
// the value of kResultOk, has no name either, so the returned text cannot be used to tell success
// from an unknown failure.
TEST(GfxCodes, NameEveryResultOfTheDiagnosticTable) {
    const struct {
        GfxResult m_uiResult;
        const char* m_pcName;
    } kNames[] = {
        {0x80004005, "E_FAIL"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "E_INVALIDARG"},
        {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x88760819, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {0x8876081A, "D3DERR_UNSUPPORTEDCOLORARG"},
        {0x8876081B, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {0x8876081C, "D3DERR_UNSUPPORTEDALPHAARG"},
        {0x8876081D, "D3DERR_TOOMANYOPERATIONS"},
        {0x8876081E, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {0x88760821, "D3DERR_CONFLICTINGRENDERSTATE"},
        {0x88760822, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
        {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
        {0x88760866, "D3DERR_NOTFOUND"},
        {0x88760867, "D3DERR_MOREDATA"},
        {0x88760868, "D3DERR_DEVICELOST"},
        {0x88760869, "D3DERR_DEVICENOTRESET"},
        {0x8876086A, "D3DERR_NOTAVAILABLE"},
        {0x8876086B, "D3DERR_INVALIDDEVICE"},
        {0x8876086C, "D3DERR_INVALIDCALL"},
        {0, "UNKNOWN!"},
        {0x88760820, "UNKNOWN!"},
        {0xFFFFFFFF, "UNKNOWN!"},
    };
    for (const auto& entry : kNames) {
        // EXPECT_STREQ compares the characters, not the pointers, and reports a null pointer as a
        // mismatch. The hex manipulator prints the code in the notation the table uses.
        EXPECT_STREQ(GetResultName(entry.m_uiResult), entry.m_pcName) << std::hex << entry.m_uiResult;
    }
}

// Unused bits must not be counted as stencil: kFormatD24X8 has 24 depth bits and 0 stencil bits,
// while kFormatD24X4S4 has 4 stencil bits although its name also lists four others.
TEST(GfxCodes, DescribeTheDepthFormatsWithTheirBits) {
    const struct {
        std::uint32_t m_uiFormat;
        std::uint32_t m_uiDepth;
        std::uint32_t m_uiStencil;
    } kDepths[] = {
        {kFormatD16Lockable, 16, 0}, {kFormatD32, 32, 0}, {kFormatD15S1, 15, 1}, {kFormatD24S8, 24, 8},
        {kFormatD24X8, 24, 0},       {kFormatD24X4S4, 24, 4}, {kFormatD16, 16, 0},
    };
    for (const auto& depth : kDepths) {
        const GfxFormatInfo* info = FindFormatInfo(depth.m_uiFormat);
        // FindFormatInfo answers null for a number it does not know, so the check has to be fatal
        // before the entry is read.
        ASSERT_NE(info, nullptr) << depth.m_uiFormat;
        EXPECT_TRUE(info->m_bDepthStencil);
        EXPECT_EQ(info->m_ucDepthBits, depth.m_uiDepth) << info->m_pcName;
        EXPECT_EQ(info->m_ucStencilBits, depth.m_uiStencil) << info->m_pcName;
    }
    // The counter-example: a colour format must not carry the depth flag. The pointer is used
    // without a check, so this line relies on the format having an entry.
    EXPECT_FALSE(FindFormatInfo(kFormatX8R8G8B8)->m_bDepthStencil);
}

// Zero bits does not mean an unknown format. The compressed formats, kFormatYuy2, kFormatUnknown,
// kFormatVertexData and kFormatMulti2Argb8 all have an entry, and BitsPerPixel answers 0 for them,
// so a caller that multiplies by the result must handle them separately.
TEST(GfxCodes, GiveBitsPerPixelOfPlainFormatsAndNoneOfBlockFormats) {
    const struct {
        std::uint32_t m_uiFormat;
        std::uint32_t m_uiBits;
    } kBits[] = {
        {kFormatR8G8B8, 24}, {kFormatA8R8G8B8, 32}, {kFormatR5G6B5, 16}, {kFormatP8, 8},
        {kFormatL8, 8},      {kFormatA4L4, 8},      {kFormatA8, 8},      {kFormatA16B16G16R16, 64},
        {kFormatQ16W16V16U16, 64}, {kFormatA32B32G32R32F, 128}, {kFormatD32, 32}, {kFormatDxt1, 0},
        {kFormatDxt5, 0},    {kFormatYuy2, 0},      {kFormatUnknown, 0}, {kFormatVertexData, 0},
        {kFormatMulti2Argb8, 0},
    };
    for (const auto& entry : kBits) {
        const GfxFormatInfo* info = FindFormatInfo(entry.m_uiFormat);
        ASSERT_NE(info, nullptr) << entry.m_uiFormat;
        EXPECT_EQ(info->BitsPerPixel(), entry.m_uiBits) << info->m_pcName;
    }
    // A width that is not a multiple of four rounds up to whole blocks: 10 pixels need blocks for
    // 4, 4 and 2 pixels. Working from bits per pixel would give 0 here.
    EXPECT_EQ(FindFormatInfo(kFormatDxt1)->RowBytes(10), 24u);  // three blocks of 8 bytes
    // Height is counted in rows of blocks, also rounded up, so a copy of a level 10 pixels high
    // steps over 3 rows of memory and not 10.
    EXPECT_EQ(FindFormatInfo(kFormatDxt3)->BlockRows(10), 3u);
}

// A null answer is the sign of an unknown number, unlike kFormatUnknown, which has an entry. The
// values include 19, just below kFormatR8G8B8 at 20, and 118, just above kFormatCxV8U8 at 117. The
// last one is the code of DXT1 plus one, so a near miss on a four-character code is refused too.
TEST(GfxCodes, AnswerNothingForNumbersThatNameNoFormat) {
    for (const std::uint32_t unknown : {1u, 19u, 37u, 118u, 0x7FFFFFFFu, 0x31545845u}) {
        EXPECT_EQ(FindFormatInfo(unknown), nullptr) << unknown;
    }
    // The four-character codes read as text in memory order.
    char text[5] = {};
    // The variable fixes the width of the code at 32 bits, the four bytes copied below. The fifth
    // byte of the zeroed array stays as the terminator that the string comparison needs. The
    // result holds on a little-endian machine, where the lowest byte of the code comes first.
    const std::uint32_t dxt1 = kFormatDxt1;
    std::memcpy(text, &dxt1, 4);
    EXPECT_STREQ(text, "DXT1");
}

// The list and the predicate are counted separately, so a state added to one and not the other, or
// listed twice, shows up as a wrong count. A new render state means changing 103 in both places.
TEST(GfxCodes, KnowExactlyTheHundredAndThreeRenderStates) {
    EXPECT_EQ(AllRenderStates().size(), 103u);
    std::uint32_t known = 0;
    // The scan covers 0 to 1023; a state numbered above that would not be counted.
    for (std::uint32_t state = 0; state < 1024; ++state) {
        known += IsKnownRenderState(state) ? 1 : 0;
    }
    EXPECT_EQ(known, 103u);
    // A correct count could still hide one wrong member balanced by one left out, so these numbers
    // are checked by themselves.
    for (const std::uint32_t unknown : {0u, 6u, 10u, 61u, 127u, 138u, 144u, 210u, 255u, 256u}) {
        EXPECT_FALSE(IsKnownRenderState(unknown)) << unknown;
    }
}

// The checks sit at the edges of each range. Stage state 33 follows the last one, kTssConstant at
// 32, and 12 and 21 fall in a gap inside the range. Sampler states run from 1 to 13, with 0 and 14
// refused.
TEST(GfxCodes, KnowTheStageSamplerAndTransformNumbers) {
    EXPECT_TRUE(IsKnownTextureStageState(kTssColorOp));
    EXPECT_TRUE(IsKnownTextureStageState(kTssConstant));
    for (const std::uint32_t unknown : {0u, 12u, 21u, 25u, 29u, 33u}) {
        EXPECT_FALSE(IsKnownTextureStageState(unknown)) << unknown;
    }
    EXPECT_FALSE(IsKnownSamplerState(0));
    EXPECT_TRUE(IsKnownSamplerState(kSampAddressU));
    EXPECT_TRUE(IsKnownSamplerState(kSampDMapOffset));
    EXPECT_FALSE(IsKnownSamplerState(14));
    // Transforms come in three separate runs, and both ends of each are tested: 2 to 3, 16 to 23,
    // and the world matrices 256 to 511. The refused numbers below are the neighbours of those
    // ends.
    for (const std::uint32_t known : {2u, 3u, 16u, 23u, 256u, 511u}) {
        EXPECT_TRUE(IsKnownTransform(known)) << known;
    }
    for (const std::uint32_t unknown : {0u, 1u, 4u, 15u, 24u, 255u, 512u}) {
        EXPECT_FALSE(IsKnownTransform(unknown)) << unknown;
    }
}

// Vertex sizes are sums of the parts named by the flags. A transformed position takes 16 bytes, a
// colour 4 and a default texture set of two floats 8, which makes 28.
TEST(GfxCodes, MeasureVerticesOfFlexibleFormatsAndPrimitives) {
    EXPECT_EQ(FvfVertexSize(kFvfXyz), 12u);
    EXPECT_EQ(FvfVertexSize(kFvfXyzRhw | kFvfDiffuse | kFvfTex1), 28u);
    // Three blend weights add 12 bytes to the 12 of the position. The argument 1 widens the second
    // texture set to three floats, so the sets take 8 and 12 bytes and the vertex 56.
    EXPECT_EQ(FvfVertexSize(kFvfXyzB3 | kFvfNormal | kFvfTex2 | FvfTexCoordSize3(1)), 24u + 12u + 8u + 12u);
    // A format without a position has no size at all: the answer is 0, not the 12 bytes of the
    // normal.
    EXPECT_EQ(FvfVertexSize(kFvfNormal), 0u);
    // A list spends three vertices on each triangle, 2 * 3 = 6, while a strip needs two to start
    // and one for each triangle, 2 + 2 = 4. A line list takes two for each line. An unknown
    // primitive type such as 9 yields 0.
    EXPECT_EQ(VertexCountOfPrimitives(kPrimitiveTriangleList, 2), 6u);
    EXPECT_EQ(VertexCountOfPrimitives(kPrimitiveTriangleStrip, 2), 4u);
    EXPECT_EQ(VertexCountOfPrimitives(kPrimitiveLineList, 3), 6u);
    EXPECT_EQ(VertexCountOfPrimitives(9, 3), 0u);
}

// Right and bottom are exclusive, so {0, 0, 64, 32} covers the whole surface and {63, 31, 64, 32}
// is its last pixel. Empty and inverted rectangles are refused as well as those that reach
// outside. For a block format the edges must also fall on multiples of four: a left edge of 2 or a
// right edge of 6 is refused.
TEST(GfxCodes, AcceptLockRectanglesOnlyInsideTheSurface) {
    const GfxFormatInfo& argb = *FindFormatInfo(kFormatA8R8G8B8);
    const GfxFormatInfo& dxt1 = *FindFormatInfo(kFormatDxt1);
    const struct {
        GfxRect m_kRect;
        const GfxFormatInfo* m_pkFormat;
        bool m_bInside;
    } kRects[] = {
        {{0, 0, 64, 32}, &argb, true},   {{63, 31, 64, 32}, &argb, true}, {{0, 0, 65, 32}, &argb, false},
        {{0, 0, 64, 33}, &argb, false},  {{-1, 0, 4, 4}, &argb, false},   {{4, 4, 4, 8}, &argb, false},
        {{8, 4, 4, 8}, &argb, false},    {{4, 4, 8, 8}, &dxt1, true},     {{2, 0, 8, 4}, &dxt1, false},
        {{0, 0, 6, 4}, &dxt1, false},    {{60, 28, 64, 32}, &dxt1, true},
    };
    for (const auto& entry : kRects) {
        // Width and height differ, so exchanging the two arguments would make the full-surface row
        // fail.
        EXPECT_EQ(IsRectInsideSurface(entry.m_kRect, 64, 32, *entry.m_pkFormat), entry.m_bInside)
            << entry.m_kRect.m_iLeft << "," << entry.m_kRect.m_iTop << "," << entry.m_kRect.m_iRight << ","
            << entry.m_kRect.m_iBottom << " " << entry.m_pkFormat->m_pcName;
    }
    // The right edge 10 is no multiple of four but equals the surface width, which makes it
    // acceptable; the edge 6 in the table lies inside the surface and does not.
    EXPECT_TRUE(IsRectInsideSurface({0, 0, 10, 10}, 10, 10, dxt1));  // edge blocks may be cut
}

}  // namespace
