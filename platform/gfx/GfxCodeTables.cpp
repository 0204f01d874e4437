/*
 * Answers questions about the graphics layer's numbers: which format, state or result a number
 * stands for, whether it is known, and how many bytes or vertices it implies. The tables are
 * compile-time constants and the functions keep no state, so they can be called in any order.
 * Formats, render states and texture stage states are found by binary search, which static
 * assertions protect by checking the order of the tables. The remaining checks compare against
 * ranges or single values, and the size functions work through switches.
 */
#include "platform/gfx/GfxCodeTables.h"

#include "platform/gfx/GfxTypes.h"

#include <algorithm>
#include <array>

namespace gfx {

namespace {

// A one-by-one block, so the byte count is that of a single pixel. A count of 0 is used for
// formats without a fixed pixel size.
constexpr GfxFormatInfo Plain(std::uint32_t format, const char* name, std::uint8_t bytes) {
    return {format, name, bytes, 1, 1, 0, 0, false};
}
// The depth and stencil arguments are bits, while `bytes` covers the whole pixel: D24X8 has 24
// depth bits and no stencil in 4 bytes.
constexpr GfxFormatInfo Depth(std::uint32_t format, const char* name, std::uint8_t bytes, std::uint8_t depth,
                              std::uint8_t stencil) {
    return {format, name, bytes, 1, 1, depth, stencil, true};
}
// Here the byte count is for a whole block, not a pixel: DXT1 stores 4 by 4 pixels in 8 bytes, and
// YUY2 stores 2 by 1 pixels in 4.
constexpr GfxFormatInfo Block(std::uint32_t format, const char* name, std::uint8_t bytes, std::uint8_t width,
                              std::uint8_t height) {
    return {format, name, bytes, width, height, 0, 0, false};
}

// Sorted by number so that lookups can search.
constexpr std::array kFormats = {
    Plain(kFormatUnknown, "UNKNOWN", 0),
    Plain(kFormatR8G8B8, "R8G8B8", 3),
    Plain(kFormatA8R8G8B8, "A8R8G8B8", 4),
    Plain(kFormatX8R8G8B8, "X8R8G8B8", 4),
    Plain(kFormatR5G6B5, "R5G6B5", 2),
    Plain(kFormatX1R5G5B5, "X1R5G5B5", 2),
    Plain(kFormatA1R5G5B5, "A1R5G5B5", 2),
    Plain(kFormatA4R4G4B4, "A4R4G4B4", 2),
    Plain(kFormatR3G3B2, "R3G3B2", 1),
    Plain(kFormatA8, "A8", 1),
    Plain(kFormatA8R3G3B2, "A8R3G3B2", 2),
    Plain(kFormatX4R4G4B4, "X4R4G4B4", 2),
    Plain(kFormatA2B10G10R10, "A2B10G10R10", 4),
    Plain(kFormatA8B8G8R8, "A8B8G8R8", 4),
    Plain(kFormatX8B8G8R8, "X8B8G8R8", 4),
    Plain(kFormatG16R16, "G16R16", 4),
    Plain(kFormatA2R10G10B10, "A2R10G10B10", 4),
    Plain(kFormatA16B16G16R16, "A16B16G16R16", 8),
    Plain(kFormatA8P8, "A8P8", 2),
    Plain(kFormatP8, "P8", 1),
    Plain(kFormatL8, "L8", 1),
    Plain(kFormatA8L8, "A8L8", 2),
    Plain(kFormatA4L4, "A4L4", 1),
    Plain(kFormatV8U8, "V8U8", 2),
    Plain(kFormatL6V5U5, "L6V5U5", 2),
    Plain(kFormatX8L8V8U8, "X8L8V8U8", 4),
    Plain(kFormatQ8W8V8U8, "Q8W8V8U8", 4),
    Plain(kFormatV16U16, "V16U16", 4),
    Plain(kFormatA2W10V10U10, "A2W10V10U10", 4),
    Depth(kFormatD16Lockable, "D16_LOCKABLE", 2, 16, 0),
    Depth(kFormatD32, "D32", 4, 32, 0),
    Depth(kFormatD15S1, "D15S1", 2, 15, 1),
    Depth(kFormatD24S8, "D24S8", 4, 24, 8),
    Depth(kFormatD24X8, "D24X8", 4, 24, 0),
    Depth(kFormatD24X4S4, "D24X4S4", 4, 24, 4),
    Depth(kFormatD16, "D16", 2, 16, 0),
    Plain(kFormatL16, "L16", 2),
    Depth(kFormatD32FLockable, "D32F_LOCKABLE", 4, 32, 0),
    Depth(kFormatD24FS8, "D24FS8", 4, 24, 8),
    Plain(kFormatVertexData, "VERTEXDATA", 0),
    Plain(kFormatIndex16, "INDEX16", 2),
    Plain(kFormatIndex32, "INDEX32", 4),
    Plain(kFormatQ16W16V16U16, "Q16W16V16U16", 8),
    Plain(kFormatR16F, "R16F", 2),
    Plain(kFormatG16R16F, "G16R16F", 4),
    Plain(kFormatA16B16G16R16F, "A16B16G16R16F", 8),
    Plain(kFormatR32F, "R32F", 4),
    Plain(kFormatG32R32F, "G32R32F", 8),
    Plain(kFormatA32B32G32R32F, "A32B32G32R32F", 16),
    Plain(kFormatCxV8U8, "CxV8U8", 2),
    Plain(kFormatMulti2Argb8, "MULTI2_ARGB8", 0),
    Block(kFormatDxt1, "DXT1", 8, 4, 4),
    Block(kFormatDxt2, "DXT2", 16, 4, 4),
    Block(kFormatYuy2, "YUY2", 4, 2, 1),
    Block(kFormatDxt3, "DXT3", 16, 4, 4),
    Block(kFormatDxt4, "DXT4", 16, 4, 4),
    Block(kFormatDxt5, "DXT5", 16, 4, 4),
    Block(kFormatG8R8G8B8, "G8R8_G8B8", 4, 2, 1),
    Block(kFormatR8G8B8G8, "R8G8_B8G8", 4, 2, 1),
    Block(kFormatUyvy, "UYVY", 4, 2, 1),
};

// The tables below are searched by number, so each must stay strictly ascending.
template <class Table, class Number>
constexpr bool IsAscending(const Table& table, Number&& number) {
    // Compares neighbours, so a table with fewer than two entries passes.
    for (std::size_t i = 1; i < table.size(); ++i) {
        // Equal numbers fail too, since a search would reach only one of two entries with the same
        // number.
        if (number(table[i - 1]) >= number(table[i])) return false;
    }
    return true;
}
// An entry added in the wrong place stops the build here instead of making lookups miss it at run
// time.
static_assert(IsAscending(kFormats, [](const GfxFormatInfo& info) { return info.m_uiFormat; }));

struct ResultName {
    GfxResult m_uiResult;
    const char* m_pcName;
};

// Scanned from the front by GetResultName, so the entries need no particular order; if two shared
// a number, the first would win.
constexpr std::array kResultNames = {
    ResultName{kResultFail, "E_FAIL"},
    ResultName{kResultOutOfMemory, "E_OUTOFMEMORY"},
    ResultName{kResultInvalidArg, "E_INVALIDARG"},
    ResultName{kResultOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
    ResultName{kResultWrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT"},
    ResultName{kResultUnsupportedColorOperation, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    ResultName{kResultUnsupportedColorArg, "D3DERR_UNSUPPORTEDCOLORARG"},
    ResultName{kResultUnsupportedAlphaOperation, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    ResultName{kResultUnsupportedAlphaArg, "D3DERR_UNSUPPORTEDALPHAARG"},
    ResultName{kResultTooManyOperations, "D3DERR_TOOMANYOPERATIONS"},
    ResultName{kResultConflictingTextureFilter, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    ResultName{kResultUnsupportedFactorValue, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    ResultName{kResultConflictingRenderState, "D3DERR_CONFLICTINGRENDERSTATE"},
    ResultName{kResultUnsupportedTextureFilter, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    ResultName{kResultConflictingTexturePalette, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    ResultName{kResultDriverInternalError, "D3DERR_DRIVERINTERNALERROR"},
    ResultName{kResultNotFound, "D3DERR_NOTFOUND"},
    ResultName{kResultMoreData, "D3DERR_MOREDATA"},
    ResultName{kResultDeviceLost, "D3DERR_DEVICELOST"},
    ResultName{kResultDeviceNotReset, "D3DERR_DEVICENOTRESET"},
    ResultName{kResultNotAvailable, "D3DERR_NOTAVAILABLE"},
    ResultName{kResultInvalidDevice, "D3DERR_INVALIDDEVICE"},
    ResultName{kResultInvalidCall, "D3DERR_INVALIDCALL"},
};

// Wrap1 to Wrap6 and Wrap9 to Wrap14 have no names of their own.
constexpr auto kRenderStates = std::to_array<std::uint32_t>({
    kRsZEnable, kRsFillMode, kRsShadeMode, kRsZWriteEnable, kRsAlphaTestEnable, kRsLastPixel, kRsSrcBlend,
    kRsDestBlend, kRsCullMode, kRsZFunc, kRsAlphaRef, kRsAlphaFunc, kRsDitherEnable, kRsAlphaBlendEnable,
    kRsFogEnable, kRsSpecularEnable, kRsFogColor, kRsFogTableMode, kRsFogStart, kRsFogEnd, kRsFogDensity,
    kRsRangeFogEnable, kRsStencilEnable, kRsStencilFail, kRsStencilZFail, kRsStencilPass, kRsStencilFunc,
    kRsStencilRef, kRsStencilMask, kRsStencilWriteMask, kRsTextureFactor, kRsWrap0, 129, 130, 131, 132, 133,
    134, kRsWrap7, kRsClipping, kRsLighting, kRsAmbient, kRsFogVertexMode, kRsColorVertex, kRsLocalViewer,
    kRsNormalizeNormals, kRsDiffuseMaterialSource, kRsSpecularMaterialSource, kRsAmbientMaterialSource,
    kRsEmissiveMaterialSource, kRsVertexBlend, kRsClipPlaneEnable, kRsPointSize, kRsPointSizeMin,
    kRsPointSpriteEnable, kRsPointScaleEnable, kRsPointScaleA, kRsPointScaleB, kRsPointScaleC,
    kRsMultisampleAntialias, kRsMultisampleMask, kRsPatchEdgeStyle, kRsDebugMonitorToken, kRsPointSizeMax,
    kRsIndexedVertexBlendEnable, kRsColorWriteEnable, kRsTweenFactor, kRsBlendOp, kRsPositionDegree,
    kRsNormalDegree, kRsScissorTestEnable, kRsSlopeScaleDepthBias, kRsAntialiasedLineEnable,
    kRsMinTessellationLevel, kRsMaxTessellationLevel, kRsAdaptiveTessX, kRsAdaptiveTessY, kRsAdaptiveTessZ,
    kRsAdaptiveTessW, kRsEnableAdaptiveTessellation, kRsTwoSidedStencilMode, kRsCcwStencilFail,
    kRsCcwStencilZFail, kRsCcwStencilPass, kRsCcwStencilFunc, kRsColorWriteEnable1, kRsColorWriteEnable2,
    kRsColorWriteEnable3, kRsBlendFactor, kRsSrgbWriteEnable, kRsDepthBias, kRsWrap8, 199, 200, 201, 202, 203,
    204, kRsWrap15, kRsSeparateAlphaBlendEnable, kRsSrcBlendAlpha, kRsDestBlendAlpha, kRsBlendOpAlpha,
});

constexpr auto kTextureStageStates = std::to_array<std::uint32_t>({
    kTssColorOp,         kTssColorArg1,       kTssColorArg2,     kTssAlphaOp,       kTssAlphaArg1,
    kTssAlphaArg2,       kTssBumpEnvMat00,    kTssBumpEnvMat01,  kTssBumpEnvMat10,  kTssBumpEnvMat11,
    kTssTexCoordIndex,   kTssBumpEnvLScale,   kTssBumpEnvLOffset, kTssTextureTransformFlags, kTssColorArg0,
    kTssAlphaArg0,       kTssResultArg,       kTssConstant,
});

// Lets IsAscending take tables of bare numbers, where the format table needs a field picked out of
// each entry.
constexpr auto kSameNumber = [](std::uint32_t number) { return number; };
static_assert(IsAscending(kRenderStates, kSameNumber));
static_assert(IsAscending(kTextureStageStates, kSameNumber));

// Gives right answers only for ascending input; both tables passed to it are covered by the
// assertions above.
template <std::size_t N>
bool Contains(const std::array<std::uint32_t, N>& sorted, std::uint32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

}  // namespace

// Returns a pointer into the static table, valid for the whole run and not to be freed, or null
// for a number that is not listed.
const GfxFormatInfo* FindFormatInfo(std::uint32_t format) {
    const auto found = std::lower_bound(kFormats.begin(), kFormats.end(), format,
                                        [](const GfxFormatInfo& info, std::uint32_t value) { return info.m_uiFormat < value; });
    // The search yields the first entry not below the number, so an unlisted one lands on its
    // larger neighbour or on the end. Both cases have to be told apart from a real match.
    return found != kFormats.end() && found->m_uiFormat == format ? &*found : nullptr;
}

std::span<const GfxFormatInfo> AllFormats() { return kFormats; }

const char* GetResultName(GfxResult result) {
    for (const ResultName& entry : kResultNames) {
        if (entry.m_uiResult == result) {
            return entry.m_pcName;
        }
    }
    // The result is never null, so it can go straight into a message. Success codes are not in the
    // table and get this text too.
    return "UNKNOWN!";
}

bool IsKnownRenderState(std::uint32_t state) { return Contains(kRenderStates, state); }
bool IsKnownTextureStageState(std::uint32_t state) { return Contains(kTextureStageStates, state); }
// Takes every number between the two ends as known, so it depends on the sampler states being
// numbered without gaps.
bool IsKnownSamplerState(std::uint32_t state) { return state >= kSampAddressU && state <= kSampDMapOffset; }

bool IsKnownTransform(std::uint32_t transform) {
    // Two single values and two separate ranges; numbers between them are refused.
    return transform == kTransformView || transform == kTransformProjection ||
           (transform >= kTransformTexture0 && transform <= kTransformTexture7) ||
           (transform >= kTransformWorld && transform <= kTransformWorldLast);
}

bool IsKnownPrimitiveType(std::uint32_t type) { return type >= kPrimitivePointList && type <= kPrimitiveTriangleFan; }
// The number is unsigned, so an upper bound is enough. Pools numbered above system memory are
// refused.
bool IsKnownPool(std::uint32_t pool) { return pool <= kPoolSystemMem; }

std::span<const std::uint32_t> AllRenderStates() { return kRenderStates; }

// The rectangle's right and bottom edges are exclusive. The format's block width and height must
// not be zero, as they are used as divisors; every entry of kFormats has at least 1.
bool IsRectInsideSurface(const GfxRect& rect, std::uint32_t width, std::uint32_t height, const GfxFormatInfo& format) {
    // Refuses empty and inverted rectangles as well as negative corners. With left and top at
    // least 0 and right and bottom beyond them, the conversions to unsigned below keep every
    // value.
    if (rect.m_iLeft < 0 || rect.m_iTop < 0 || rect.m_iLeft >= rect.m_iRight || rect.m_iTop >= rect.m_iBottom) {
        return false;
    }
    const auto right = static_cast<std::uint32_t>(rect.m_iRight);
    const auto bottom = static_cast<std::uint32_t>(rect.m_iBottom);
    if (right > width || bottom > height) {
        return false;
    }
    const std::uint32_t blockWidth = format.m_ucBlockWidth;
    const std::uint32_t blockHeight = format.m_ucBlockHeight;
    // Left and top must lie on a block boundary, while right and bottom may also end at the
    // surface's edge, where the last block is cut off. With blocks 4 wide on a surface 10 wide, 4
    // to 10 passes, 4 to 6 fails on its right edge and 2 to 8 on its left.
    return static_cast<std::uint32_t>(rect.m_iLeft) % blockWidth == 0 &&
           static_cast<std::uint32_t>(rect.m_iTop) % blockHeight == 0 && (right % blockWidth == 0 || right == width) &&
           (bottom % blockHeight == 0 || bottom == height);
}

std::uint64_t VertexCountOfPrimitives(std::uint32_t type, std::uint32_t count) {
    // Widened before the arithmetic, because three vertices for each of up to 4294967295 triangles
    // do not fit in 32 bits.
    const std::uint64_t primitives = count;
    switch (type) {
    case kPrimitivePointList: return primitives;
    case kPrimitiveLineList: return primitives * 2;
    // Each line after the first shares a vertex with the one before, so 4 lines need 5. Zero lines
    // need none, which the formula alone would give as 1.
    case kPrimitiveLineStrip: return primitives == 0 ? 0 : primitives + 1;
    case kPrimitiveTriangleList: return primitives * 3;
    case kPrimitiveTriangleStrip:
    // The first triangle takes three vertices and each further one adds a single vertex, so 4
    // triangles need 6. Zero is again a case of its own.
    case kPrimitiveTriangleFan: return primitives == 0 ? 0 : primitives + 2;
    // An unknown type gives the same 0 as an empty draw; IsKnownPrimitiveType tells the two apart.
    default: return 0;
    }
}

// Sizes are in bytes.
std::uint32_t DeclTypeSize(std::uint32_t type) {
    switch (type) {
    case kDeclFloat1: return 4;
    case kDeclFloat2: return 8;
    case kDeclFloat3: return 12;
    case kDeclFloat4: return 16;
    case kDeclColor:
    case kDeclUByte4:
    case kDeclShort2:
    case kDeclUByte4N:
    case kDeclShort2N:
    case kDeclUShort2N:
    case kDeclUDec3:
    case kDeclDec3N:
    // These all pack into 32 bits, as four bytes, two 16-bit values or three 10-bit ones.
    case kDeclFloat16x2: return 4;
    case kDeclShort4:
    case kDeclShort4N:
    case kDeclUShort4N:
    case kDeclFloat16x4: return 8;
    // No type listed above has size 0, so this value always means an unlisted type.
    default: return 0;
    }
}

// Adds up the bytes of the parts that the flags name. A position of three floats, a normal, a
// diffuse colour and one texture coordinate set with size code 0 make 12 + 12 + 4 + 8 = 36.
std::uint32_t FvfVertexSize(std::uint32_t fvf) {
    std::uint32_t size = 0;
    // The position kinds are values of one masked field, not independent flags, so exactly one
    // case applies.
    switch (fvf & kFvfPositionMask) {
    case kFvfXyz: size = 12; break;
    case kFvfXyzRhw:
    case kFvfXyzW:
    // Each blend value adds four bytes to the 12 of the position, from 16 for one up to 32 for
    // five.
    case kFvfXyzB1: size = 16; break;
    case kFvfXyzB2: size = 20; break;
    case kFvfXyzB3: size = 24; break;
    case kFvfXyzB4: size = 28; break;
    case kFvfXyzB5: size = 32; break;
    // Without a known position the whole layout counts as invalid, whatever other flags are set.
    default: return 0;
    }
    if (fvf & kFvfNormal) size += 12;
    if (fvf & kFvfPSize) size += 4;
    // A colour is packed into four bytes, unlike the normal's three floats.
    if (fvf & kFvfDiffuse) size += 4;
    if (fvf & kFvfSpecular) size += 4;
    // Each coordinate set's size is a two-bit code from bit 16 up (see FvfTexCoordSize1).
    constexpr std::uint32_t kMaxSets = 8;
    constexpr std::uint32_t kSizeCodeShift = 16;
    // Indexed by the size code, which does not run in order of size: code 0 means two floats, so a
    // set with no size bits has the common two coordinates, and code 3 means one.
    constexpr std::array<std::uint32_t, 4> kFloatsOfSizeCode = {2, 3, 4, 1};  // of four bytes each
    // Eight sets of two bits fill bits 16 to 31 exactly. Without the clamp, a larger count in the
    // field would shift by 32 or more, which is undefined.
    const std::uint32_t sets = std::min<std::uint32_t>((fvf & kFvfTexCountMask) >> kFvfTexCountShift, kMaxSets);
    for (std::uint32_t set = 0; set < sets; ++set) {
        // Set 1 has its code in bits 18 and 19; a code of 1 there adds 3 * 4 = 12 bytes.
        size += kFloatsOfSizeCode[(fvf >> (kSizeCodeShift + set * 2)) & 3] * 4;
    }
    return size;
}

}  // namespace gfx
