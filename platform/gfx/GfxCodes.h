/*
 * Gives the graphics layer one vocabulary of plain 32-bit numbers: results, formats, state names
 * and the values those states take. Nothing here holds state or runs at run time beyond small
 * constexpr helpers that compose or split packed numbers. A caller picks a state number from one
 * enum and a value from another, for example kRsZFunc with kCmpLessEqual, and reads the answer
 * back through Succeeded or Failed. Some enums are lists of exclusive values, others are bits to
 * combine, and a few mix both in one number. The number ranges of different enums overlap, so a
 * number means something only together with the parameter it is passed as.
 */
#pragma once
// The numbers of the graphics layer. They keep the values the renderer was written
// against (Direct3D 9), so that state tables, file data and callers can pass them
// through unchanged; the layer's interfaces take plain 32-bit numbers, and a number
// that is not listed here is answered with kResultInvalidCall.

#include <cstdint>

namespace gfx {

using GfxResult = std::uint32_t;

// Results. Only kResultOk is success; every failure has the high bit set.
enum : GfxResult {
    kResultOk = 0,
    kResultFail = 0x80004005,
    kResultOutOfMemory = 0x8007000E,
    kResultInvalidArg = 0x80070057,
    // From here on the codes share the upper half 0x8876 and differ only in the low 16 bits, so a
    // diagnostic has to compare the full 32 bits.
    kResultOutOfVideoMemory = 0x8876017C,
    kResultWrongTextureFormat = 0x88760818,
    kResultUnsupportedColorOperation = 0x88760819,
    kResultUnsupportedColorArg = 0x8876081A,
    kResultUnsupportedAlphaOperation = 0x8876081B,
    kResultUnsupportedAlphaArg = 0x8876081C,
    kResultTooManyOperations = 0x8876081D,
    kResultConflictingTextureFilter = 0x8876081E,
    kResultUnsupportedFactorValue = 0x8876081F,
    kResultConflictingRenderState = 0x88760821,
    kResultUnsupportedTextureFilter = 0x88760822,
    kResultConflictingTexturePalette = 0x88760826,
    kResultDriverInternalError = 0x88760827,
    kResultNotFound = 0x88760866,
    kResultMoreData = 0x88760867,
    kResultDeviceLost = 0x88760868,
    kResultDeviceNotReset = 0x88760869,
    kResultNotAvailable = 0x8876086A,
    kResultInvalidDevice = 0x8876086B,
    kResultInvalidCall = 0x8876086C,
    // An image file the image loader cannot read (damaged, cut short, of an unread kind).
    kResultInvalidData = 0x88760B59,
};

// Compares with zero instead of testing the high bit as the usual HRESULT macro does. A positive
// code such as 1 therefore counts as a failure here.
inline constexpr bool Succeeded(GfxResult result) { return result == kResultOk; }
inline constexpr bool Failed(GfxResult result) { return result != kResultOk; }

// Pixel, depth and index formats.
enum GfxFormat : std::uint32_t {
    // Zero doubles as the default of GfxFormatInfo::m_uiFormat, so a default-built description
    // names no real format.
    kFormatUnknown = 0,
    kFormatR8G8B8 = 20,
    // Channel names run from the highest bits to the lowest. Opaque red is 0xFFFF0000 here but
    // 0xFF0000FF in kFormatA8B8G8R8, and on a little-endian machine the bytes of this format lie
    // in memory as B, G, R, A. Mixing up the two swaps red and blue.
    kFormatA8R8G8B8 = 21,
    // X marks bits that are present but carry no channel, so a pixel still takes 32 bits and its
    // top byte must not be read as alpha.
    kFormatX8R8G8B8 = 22,
    kFormatR5G6B5 = 23,
    kFormatX1R5G5B5 = 24,
    kFormatA1R5G5B5 = 25,
    kFormatA4R4G4B4 = 26,
    kFormatR3G3B2 = 27,
    kFormatA8 = 28,
    kFormatA8R3G3B2 = 29,
    kFormatX4R4G4B4 = 30,
    kFormatA2B10G10R10 = 31,
    kFormatA8B8G8R8 = 32,
    kFormatX8B8G8R8 = 33,
    kFormatG16R16 = 34,
    kFormatA2R10G10B10 = 35,
    kFormatA16B16G16R16 = 36,
    // P is an index into a palette, so these bits are not a colour until they have been looked up.
    kFormatA8P8 = 40,
    kFormatP8 = 41,
    kFormatL8 = 50,
    kFormatA8L8 = 51,
    kFormatA4L4 = 52,
    kFormatV8U8 = 60,
    kFormatL6V5U5 = 61,
    kFormatX8L8V8U8 = 62,
    kFormatQ8W8V8U8 = 63,
    kFormatV16U16 = 64,
    kFormatA2W10V10U10 = 67,
    // The depth and stencil numbers are not one unbroken run: kFormatL16 sits between kFormatD16
    // and kFormatD32FLockable. A range test would take a luminance format for a depth format;
    // m_bDepthStencil in the format's description tells them apart.
    kFormatD16Lockable = 70,
    kFormatD32 = 71,
    kFormatD15S1 = 73,
    kFormatD24S8 = 75,
    kFormatD24X8 = 77,
    kFormatD24X4S4 = 79,
    kFormatD16 = 80,
    kFormatL16 = 81,
    kFormatD32FLockable = 82,
    kFormatD24FS8 = 83,
    kFormatVertexData = 100,
    // An index takes 2 bytes in this format and 4 in kFormatIndex32, which decides how many
    // indices fit in a buffer.
    kFormatIndex16 = 101,
    kFormatIndex32 = 102,
    kFormatQ16W16V16U16 = 110,
    kFormatR16F = 111,
    kFormatG16R16F = 112,
    kFormatA16B16G16R16F = 113,
    kFormatR32F = 114,
    kFormatG32R32F = 115,
    kFormatA32B32G32R32F = 116,
    kFormatCxV8U8 = 117,
    // Four-character codes, first character in the lowest byte.
    kFormatMulti2Argb8 = 0x3154454D,  // "MET1"
    // 'D' 0x44, 'X' 0x58, 'T' 0x54 and '1' 0x31 give 0x31545844. Blocks cover 4x4 pixels in 8
    // bytes, so a row 10 pixels wide needs (10 + 3) / 4 = 3 blocks, or 24 bytes.
    kFormatDxt1 = 0x31545844,         // "DXT1"
    // DXT2 to DXT5 take 16 bytes per 4x4 block, twice as much as DXT1. DXT2 and DXT4 share the
    // layouts of DXT3 and DXT5 but declare colour already multiplied by alpha.
    kFormatDxt2 = 0x32545844,
    kFormatDxt3 = 0x33545844,
    kFormatDxt4 = 0x34545844,
    kFormatDxt5 = 0x35545844,
    kFormatYuy2 = 0x32595559,         // "YUY2"
    kFormatUyvy = 0x59565955,         // "UYVY"
    kFormatG8R8G8B8 = 0x42475247,     // "GRGB"
    kFormatR8G8B8G8 = 0x47424752,     // "RGBG"
};

// In Direct3D 9, resources in the default pool must be released before a device reset and created
// again afterwards, while managed and system-memory ones survive it.
enum GfxPool : std::uint32_t {
    kPoolDefault = 0,
    kPoolManaged = 1,
    kPoolSystemMem = 2,
};

// Usage bits of resources; format checks take 0, render target or depth/stencil.
enum GfxUsage : std::uint32_t {
    kUsageNone = 0,
    kUsageRenderTarget = 0x1,
    kUsageDepthStencil = 0x2,
    kUsageWriteOnly = 0x8,
    kUsageSoftwareProcessing = 0x10,
    kUsageDoNotClip = 0x20,
    kUsagePoints = 0x40,
    kUsageDynamic = 0x200,
};

enum GfxResourceType : std::uint32_t {
    kResourceNone = 0,
    kResourceSurface = 1,
    kResourceVolume = 2,
    kResourceTexture = 3,
    kResourceVolumeTexture = 4,
    kResourceCubeTexture = 5,
    kResourceVertexBuffer = 6,
    kResourceIndexBuffer = 7,
};

// These are bits to combine; 0 is an ordinary lock. In Direct3D 9, discard gives up the old
// contents of a dynamic buffer, while no-overwrite promises to leave data already in use by
// earlier draws untouched.
enum GfxLockFlag : std::uint32_t {
    kLockReadOnly = 0x10,
    kLockNoSysLock = 0x800,
    kLockNoOverwrite = 0x1000,
    kLockDiscard = 0x2000,
    kLockDoNotWait = 0x4000,
    kLockNoDirtyUpdate = 0x8000,
};

enum GfxDeviceType : std::uint32_t {
    kDeviceTypeHal = 1,
    kDeviceTypeRef = 2,
    kDeviceTypeSoftware = 3,
};

// Bits to combine, but Direct3D 9 wants exactly one of the software, hardware and mixed vertex
// processing bits, and accepts the pure-device bit only with hardware processing.
enum GfxBehaviourFlag : std::uint32_t {
    kCreateFpuPreserve = 0x02,
    kCreateMultithreaded = 0x04,
    kCreatePureDevice = 0x10,
    kCreateSoftwareVertexProcessing = 0x20,
    kCreateHardwareVertexProcessing = 0x40,
    kCreateMixedVertexProcessing = 0x80,
};

// 2 to 16 are that many samples.
enum GfxMultisample : std::uint32_t {
    kMultisampleNone = 0,
    kMultisampleNonMaskable = 1,
    kMultisampleMax = 16,
};

enum GfxSwapEffect : std::uint32_t {
    kSwapDiscard = 1,
    kSwapFlip = 2,
    kSwapCopy = 3,
};

// The values are bits, not counts of refreshes: three is 0x4 and four is 0x8. Passing a plain 3
// would combine the bits of one and two.
enum GfxPresentInterval : std::uint32_t {
    kPresentIntervalDefault = 0,
    kPresentIntervalOne = 0x1,
    kPresentIntervalTwo = 0x2,
    kPresentIntervalThree = 0x4,
    kPresentIntervalFour = 0x8,
    kPresentIntervalImmediate = 0x80000000,
};

enum GfxPresentFlag : std::uint32_t {
    kPresentFlagLockableBackBuffer = 0x1,
    kPresentFlagDiscardDepthStencil = 0x2,
};

// Bits to combine, so clearing colour, depth and stencil together is 0x7. The stencil bit only
// makes sense with a depth format that has stencil bits.
enum GfxClearFlag : std::uint32_t {
    kClearTarget = 0x1,
    kClearZBuffer = 0x2,
    kClearStencil = 0x4,
};

// Faces come in pairs along X, Y and Z: face / 2 is the axis and the lowest bit is set for the
// negative side. Face 5 gives axis 2, negative, which is -Z.
enum GfxCubeFace : std::uint32_t {
    kCubeFacePositiveX = 0,
    kCubeFaceNegativeX = 1,
    kCubeFacePositiveY = 2,
    kCubeFaceNegativeY = 3,
    kCubeFacePositiveZ = 4,
    kCubeFaceNegativeZ = 5,
};

// The type sets how many vertices a primitive count uses. Two triangles take 6 vertices as a list
// but 4 as a strip or a fan, and three lines take 6 as a list but 4 as a strip.
enum GfxPrimitiveType : std::uint32_t {
    kPrimitivePointList = 1,
    kPrimitiveLineList = 2,
    kPrimitiveLineStrip = 3,
    kPrimitiveTriangleList = 4,
    kPrimitiveTriangleStrip = 5,
    kPrimitiveTriangleFan = 6,
};

// Transform slots; the world matrices of skinning follow kTransformWorld.
enum GfxTransform : std::uint32_t {
    kTransformView = 2,
    kTransformProjection = 3,
    // Texture transform n is 16 + n for n from 0 to 7; the slots between have no enumerators of
    // their own but are valid numbers.
    kTransformTexture0 = 16,
    kTransformTexture7 = 23,
    kTransformWorld = 256,
    kTransformWorldLast = 511,
};
// Does not check its argument. Index 0 gives 256 and index 255 gives 511, the last slot; a larger
// index yields a number outside the world matrices.
inline constexpr std::uint32_t TransformWorldMatrix(std::uint32_t index) { return kTransformWorld + index; }

// The numbering has holes, such as 10 to 13 and 17 to 18, so being between the first and last
// state does not make a number valid. IsKnownRenderState is the check to use.
enum GfxRenderState : std::uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColor = 34,
    kRsFogTableMode = 35,
    // Direct3D 9 takes every state value as 32 bits, so a float state such as this one carries the
    // bit pattern of the float: 1.0f is passed as 0x3F800000, not as 1.
    kRsFogStart = 36,
    kRsFogEnd = 37,
    kRsFogDensity = 38,
    kRsRangeFogEnable = 48,
    kRsStencilEnable = 52,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsStencilPass = 55,
    kRsStencilFunc = 56,
    kRsStencilRef = 57,
    kRsStencilMask = 58,
    kRsStencilWriteMask = 59,
    kRsTextureFactor = 60,
    // Wrap states 0 to 7 are 128 to 135, but 8 to 15 start again at 198. Adding the coordinate set
    // to kRsWrap0 works only up to 7, since 128 + 8 is kRsClipping.
    kRsWrap0 = 128,
    kRsWrap7 = 135,
    kRsClipping = 136,
    kRsLighting = 137,
    kRsAmbient = 139,
    kRsFogVertexMode = 140,
    kRsColorVertex = 141,
    kRsLocalViewer = 142,
    kRsNormalizeNormals = 143,
    kRsDiffuseMaterialSource = 145,
    kRsSpecularMaterialSource = 146,
    kRsAmbientMaterialSource = 147,
    kRsEmissiveMaterialSource = 148,
    kRsVertexBlend = 151,
    kRsClipPlaneEnable = 152,
    kRsPointSize = 154,
    kRsPointSizeMin = 155,
    kRsPointSpriteEnable = 156,
    kRsPointScaleEnable = 157,
    kRsPointScaleA = 158,
    kRsPointScaleB = 159,
    kRsPointScaleC = 160,
    kRsMultisampleAntialias = 161,
    kRsMultisampleMask = 162,
    kRsPatchEdgeStyle = 163,
    kRsDebugMonitorToken = 165,
    kRsPointSizeMax = 166,
    kRsIndexedVertexBlendEnable = 167,
    // Write mask of render target 0. Targets 1 to 3 use 190 to 192, so the state for a target
    // cannot be computed from this number.
    kRsColorWriteEnable = 168,
    kRsTweenFactor = 170,
    kRsBlendOp = 171,
    kRsPositionDegree = 172,
    kRsNormalDegree = 173,
    kRsScissorTestEnable = 174,
    kRsSlopeScaleDepthBias = 175,
    kRsAntialiasedLineEnable = 176,
    kRsMinTessellationLevel = 178,
    kRsMaxTessellationLevel = 179,
    kRsAdaptiveTessX = 180,
    kRsAdaptiveTessY = 181,
    kRsAdaptiveTessZ = 182,
    kRsAdaptiveTessW = 183,
    kRsEnableAdaptiveTessellation = 184,
    // When on, the stencil states from 53 to 56 serve clockwise triangles and the Ccw states serve
    // counter-clockwise ones; reference and masks are shared by both.
    kRsTwoSidedStencilMode = 185,
    kRsCcwStencilFail = 186,
    kRsCcwStencilZFail = 187,
    kRsCcwStencilPass = 188,
    kRsCcwStencilFunc = 189,
    kRsColorWriteEnable1 = 190,
    kRsColorWriteEnable2 = 191,
    kRsColorWriteEnable3 = 192,
    kRsBlendFactor = 193,
    kRsSrgbWriteEnable = 194,
    kRsDepthBias = 195,
    kRsWrap8 = 198,
    kRsWrap15 = 205,
    // When off, the colour blend factors and operation apply to alpha too, and the three alpha
    // states below have no effect.
    kRsSeparateAlphaBlendEnable = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
    kRsBlendOpAlpha = 209,
};

enum GfxTextureStageState : std::uint32_t {
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssBumpEnvMat00 = 7,
    kTssBumpEnvMat01 = 8,
    kTssBumpEnvMat10 = 9,
    kTssBumpEnvMat11 = 10,
    // Holds two things in one value: the coordinate set in the low 16 bits and a
    // GfxTexCoordIndexFlags source in the high ones.
    kTssTexCoordIndex = 11,
    kTssBumpEnvLScale = 22,
    kTssBumpEnvLOffset = 23,
    kTssTextureTransformFlags = 24,
    // The third argument, read only by the operations that take three, kTopMultiplyAdd and
    // kTopLerp.
    kTssColorArg0 = 26,
    kTssAlphaArg0 = 27,
    kTssResultArg = 28,
    kTssConstant = 32,
};

enum GfxSamplerState : std::uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampAddressW = 3,
    kSampBorderColor = 4,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMipMapLodBias = 8,
    // Index of the most detailed mip level that may be used, where 0 is the full-size one, so a
    // larger value means a blurrier limit.
    kSampMaxMipLevel = 9,
    kSampMaxAnisotropy = 10,
    kSampSrgbTexture = 11,
    kSampElementIndex = 12,
    kSampDMapOffset = 13,
};

inline constexpr std::uint32_t kMaxTextureStages = 16;
inline constexpr std::uint32_t kMaxSamplers = 16;
// Vertex programs 3.0 sample through samplers of their own, numbered from 257 (after the
// displacement-map sampler 256, which this layer does not have).
inline constexpr std::uint32_t kVertexSampler0 = 257;
// Gives samplers 257 to 260. They do not follow on from the kMaxSamplers range of 0 to 15, so a
// sampler number cannot index one array directly.
inline constexpr std::uint32_t kMaxVertexSamplers = 4;
inline constexpr std::uint32_t kMaxRenderTargets = 4;
inline constexpr std::uint32_t kMaxStreams = 16;

enum GfxBlend : std::uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
    kBlendSrcAlphaSat = 11,
    kBlendBothSrcAlpha = 12,
    kBlendBothInvSrcAlpha = 13,
    kBlendBlendFactor = 14,
    kBlendInvBlendFactor = 15,
};

// Subtract is source minus destination and reverse subtract is destination minus source. Min and
// max ignore the blend factors.
enum GfxBlendOp : std::uint32_t {
    kBlendOpAdd = 1,
    kBlendOpSubtract = 2,
    kBlendOpRevSubtract = 3,
    kBlendOpMin = 4,
    kBlendOpMax = 5,
};

// Each value is one more than a mask of less 1, equal 2 and greater 4. Less-or-equal is 1 + 2 + 1
// = 4, and always is 7 + 1 = 8. The incoming value stands on the left, so less passes when it is
// below the stored one.
enum GfxCompare : std::uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};

// The Sat forms stop at the limits and the plain ones wrap: with 8 stencil bits, incrementing 255
// leaves 255 with kStencilOpIncrSat and gives 0 with kStencilOpIncr.
enum GfxStencilOp : std::uint32_t {
    kStencilOpKeep = 1,
    kStencilOpZero = 2,
    kStencilOpReplace = 3,
    kStencilOpIncrSat = 4,
    kStencilOpDecrSat = 5,
    kStencilOpInvert = 6,
    kStencilOpIncr = 7,
    kStencilOpDecr = 8,
};

// Names the winding that is thrown away, not the one that is kept.
enum GfxCull : std::uint32_t { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
enum GfxFill : std::uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum GfxShade : std::uint32_t { kShadeFlat = 1, kShadeGouraud = 2, kShadePhong = 3 };
// Linear fog uses (end - distance) / (end - start) as the share of the object's own colour: with
// start 10 and end 50, distance 20 keeps 0.75. The exponential modes use the density instead of
// start and end.
enum GfxFogMode : std::uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };
enum GfxZBufferType : std::uint32_t { kZbFalse = 0, kZbTrue = 1, kZbUseW = 2 };
enum GfxMaterialSource : std::uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };
// N weights blend N + 1 matrices, the last weight being 1 minus the sum of the others.
// kVbf0Weights is not the same as disabled: it uses a single matrix with weight 1.
enum GfxVertexBlendFlags : std::uint32_t {
    kVbfDisable = 0,
    kVbf1Weights = 1,
    kVbf2Weights = 2,
    kVbf3Weights = 3,
    kVbfTweening = 255,
    kVbf0Weights = 256,
};

// An exclusive list, although the caps report it as bits: kTopLerp, 26, maps to bit 25, or
// 0x02000000.
enum GfxTextureOp : std::uint32_t {
    kTopDisable = 1,
    kTopSelectArg1 = 2,
    kTopSelectArg2 = 3,
    kTopModulate = 4,
    kTopModulate2x = 5,
    kTopModulate4x = 6,
    kTopAdd = 7,
    kTopAddSigned = 8,
    kTopAddSigned2x = 9,
    kTopSubtract = 10,
    kTopAddSmooth = 11,
    kTopBlendDiffuseAlpha = 12,
    kTopBlendTextureAlpha = 13,
    kTopBlendFactorAlpha = 14,
    kTopBlendTextureAlphaPm = 15,
    kTopBlendCurrentAlpha = 16,
    kTopPremodulate = 17,
    kTopModulateAlphaAddColor = 18,
    kTopModulateColorAddAlpha = 19,
    kTopModulateInvAlphaAddColor = 20,
    kTopModulateInvColorAddAlpha = 21,
    kTopBumpEnvMap = 22,
    kTopBumpEnvMapLuminance = 23,
    kTopDotProduct3 = 24,
    kTopMultiplyAdd = 25,
    kTopLerp = 26,
};
// The texture-operation caps hold one bit per operation.
inline constexpr std::uint32_t TextureOpCapsBit(std::uint32_t op) { return op >= 1 && op <= 32 ? 1u << (op - 1) : 0u; }

// The low four bits choose the source and the other two are modifiers. 0x32 is the texture's alpha
// copied to all channels and inverted; masking with kTaSelectMask gives back 2. Zero is a real
// source, diffuse, not "no argument".
enum GfxTextureArg : std::uint32_t {
    kTaDiffuse = 0,
    kTaCurrent = 1,
    kTaTexture = 2,
    kTaTFactor = 3,
    kTaSpecular = 4,
    kTaTemp = 5,
    kTaConstant = 6,
    kTaSelectMask = 0x0F,
    kTaComplement = 0x10,
    kTaAlphaReplicate = 0x20,
};

enum GfxTextureFilter : std::uint32_t {
    kFilterNone = 0,
    kFilterPoint = 1,
    kFilterLinear = 2,
    kFilterAnisotropic = 3,
};

enum GfxTextureAddress : std::uint32_t {
    kAddressWrap = 1,
    kAddressMirror = 2,
    kAddressClamp = 3,
    kAddressBorder = 4,
    kAddressMirrorOnce = 5,
};

enum GfxTextureTransformFlags : std::uint32_t {
    kTtfDisable = 0,
    kTtfCount1 = 1,
    kTtfCount2 = 2,
    kTtfCount3 = 3,
    kTtfCount4 = 4,
    // Combined with a count: 0x103 passes three coordinates and divides the first two by the
    // third.
    kTtfProjected = 0x100,
};

// The sources are values in the upper half, not separate bits: 0x30000 is the reflection vector
// although it contains the bits of both normal and position. Compare the whole upper half.
enum GfxTexCoordIndexFlags : std::uint32_t {
    kTciPassThru = 0,
    kTciCameraSpaceNormal = 0x10000,
    kTciCameraSpacePosition = 0x20000,
    kTciCameraSpaceReflectionVector = 0x30000,
    kTciSphereMap = 0x40000,
};

enum GfxLightType : std::uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

// Flexible vertex format bits.
enum GfxFvf : std::uint32_t {
    // Position kinds are codes under this mask, not flags. kFvfXyzB1, 0x006, contains the bits of
    // both kFvfXyz and kFvfXyzRhw, so a test must mask first and then compare for equality.
    kFvfPositionMask = 0x400E,
    kFvfXyz = 0x002,
    kFvfXyzRhw = 0x004,
    kFvfXyzB1 = 0x006,
    kFvfXyzB2 = 0x008,
    kFvfXyzB3 = 0x00A,
    kFvfXyzB4 = 0x00C,
    kFvfXyzB5 = 0x00E,
    kFvfXyzW = 0x4002,
    kFvfNormal = 0x010,
    kFvfPSize = 0x020,
    kFvfDiffuse = 0x040,
    kFvfSpecular = 0x080,
    // Holds a number, not bits: 0x300 masked and shifted right by 8 means three coordinate sets.
    kFvfTexCountMask = 0xF00,
    kFvfTexCountShift = 8,
    kFvfTex0 = 0x000,
    kFvfTex1 = 0x100,
    kFvfTex2 = 0x200,
    kFvfTex3 = 0x300,
    kFvfTex4 = 0x400,
    kFvfTex5 = 0x500,
    kFvfTex6 = 0x600,
    kFvfTex7 = 0x700,
    kFvfTex8 = 0x800,
    // Says that the last blend weight of the position is really four packed bytes, used as matrix
    // indices. The vertex size does not change, since both take 4 bytes.
    kFvfLastBetaUByte4 = 0x1000,
    kFvfLastBetaColor = 0x8000,
};
// Coordinate-set sizes: two bits per set from bit 16 (0 two floats, 1 three, 2 four, 3 one).
inline constexpr std::uint32_t FvfTexCoordSize1(std::uint32_t set) { return 3u << (set * 2 + 16); }
// Two floats are coded as 0, so there is nothing to set whatever the coordinate set is. The
// argument is there so that all four helpers are called alike.
inline constexpr std::uint32_t FvfTexCoordSize2(std::uint32_t) { return 0u; }
// Valid for sets 0 to 7, which fill bits 16 to 31. Set 1 gives 1 << 18, or 0x40000; set 8 would
// shift by the full 32 bits, which C++ leaves undefined.
inline constexpr std::uint32_t FvfTexCoordSize3(std::uint32_t set) { return 1u << (set * 2 + 16); }
inline constexpr std::uint32_t FvfTexCoordSize4(std::uint32_t set) { return 2u << (set * 2 + 16); }

// Stored in 8 bits, unlike the enums above. Types ending in N are scaled to the range of 0 to 1 or
// -1 to 1 when read, while their plain counterparts reach the shader as whole-number values.
enum GfxDeclType : std::uint8_t {
    kDeclFloat1 = 0,
    kDeclFloat2 = 1,
    kDeclFloat3 = 2,
    kDeclFloat4 = 3,
    kDeclColor = 4,
    kDeclUByte4 = 5,
    kDeclShort2 = 6,
    kDeclShort4 = 7,
    kDeclUByte4N = 8,
    kDeclShort2N = 9,
    kDeclShort4N = 10,
    kDeclUShort2N = 11,
    kDeclUShort4N = 12,
    kDeclUDec3 = 13,
    kDeclDec3N = 14,
    kDeclFloat16x2 = 15,
    kDeclFloat16x4 = 16,
    kDeclUnused = 17,
};

enum GfxDeclMethod : std::uint8_t { kDeclMethodDefault = 0 };

enum GfxDeclUsage : std::uint8_t {
    kDeclUsagePosition = 0,
    kDeclUsageBlendWeight = 1,
    kDeclUsageBlendIndices = 2,
    kDeclUsageNormal = 3,
    kDeclUsagePSize = 4,
    kDeclUsageTexCoord = 5,
    kDeclUsageTangent = 6,
    kDeclUsageBinormal = 7,
    kDeclUsageTessFactor = 8,
    // A position already in screen space, which skips the vertex transform.
    kDeclUsagePositionT = 9,
    kDeclUsageColor = 10,
    kDeclUsageFog = 11,
    kDeclUsageDepth = 12,
    kDeclUsageSample = 13,
};

// The element that ends a declaration: stream 0xFF, type unused.
inline constexpr std::uint16_t kDeclEndStream = 0xFF;

// Capability bits the renderer reads.
enum GfxCapsBits : std::uint32_t {
    // These bits belong to different capability words and repeat between them: 0x10000 is hardware
    // transform, range fog and mip-mapped cube maps. Each must be tested only against the word its
    // prefix names.
    kDevCapsHwTransformAndLight = 0x10000,
    kDevCapsPureDevice = 0x100000,
    kCaps2DynamicTextures = 0x20000000,
    kPrimitiveMiscMrtIndependentBitDepths = 0x40000,
    kPrimitiveMiscMrtPostPixelShaderBlending = 0x80000,
    kRasterCapsFogVertex = 0x80,
    kRasterCapsFogTable = 0x100,
    kRasterCapsFogRange = 0x10000,
    kRasterCapsWFog = 0x100000,
    // A restriction rather than an ability: when set, texture sizes must be powers of two, unless
    // the conditional bit below relaxes it under limits.
    kTextureCapsPow2 = 0x2,
    kTextureCapsAlpha = 0x4,
    kTextureCapsNonPow2Conditional = 0x100,
    kTextureCapsProjected = 0x400,
    kTextureCapsCubeMap = 0x800,
    kTextureCapsVolumeMap = 0x2000,
    kTextureCapsMipMap = 0x4000,
    kTextureCapsMipCubeMap = 0x10000,
    kTextureAddressCapsWrap = 0x1,
    kTextureAddressCapsMirror = 0x2,
    kTextureAddressCapsClamp = 0x4,
    kTextureAddressCapsBorder = 0x10,
};
// The blend caps hold one bit per blend value.
inline constexpr std::uint32_t BlendCapsBit(std::uint32_t blend) { return blend >= 1 && blend <= 32 ? 1u << (blend - 1) : 0u; }

// Shader versions: major in bits 8..15, minor in bits 0..7.
inline constexpr std::uint32_t VertexShaderVersion(std::uint32_t major, std::uint32_t minor) {
    // Version 3.0 becomes 0xFFFE0300. Both parts must stay below 256 or they spill into the
    // neighbouring bits.
    return 0xFFFE0000u | (major << 8) | minor;
}
// The upper half differs from that of vertex versions, so versions order correctly with < only
// within one kind: 2.0 is 0xFFFF0200 and lies below 3.0, 0xFFFF0300.
inline constexpr std::uint32_t PixelShaderVersion(std::uint32_t major, std::uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}
// Masking drops the upper half, so this works for both vertex and pixel versions: 0xFFFF0104 gives
// 1, and ShaderVersionMinor gives 4.
inline constexpr std::uint32_t ShaderVersionMajor(std::uint32_t version) { return (version >> 8) & 0xFF; }
inline constexpr std::uint32_t ShaderVersionMinor(std::uint32_t version) { return version & 0xFF; }

}  // namespace gfx
