#pragma once
// The token stream of a compiled shader program, as ".vso" and ".pso" files hold it: 32-bit
// little-endian tokens, no header.
//
//   version   0xFFFE0000 (vertex) or 0xFFFF0000 (pixel), or-ed with major << 8 | minor
//   comment   0xFFFE in bits 0..15, the count of data tokens that follow in bits 16..30
//   end       0x0000FFFF
//   instruction
//             bits 0..15 opcode, 16..23 controls (comparison, texld project/bias), 24..27 the
//             count of tokens after this one (written from version 2.0 on; 0 before), 28
//             predicated, 30 co-issued (pixel 1.x); bit 31 clear. Then the destination (when
//             the operation has one), the sources, and the predicate source last when
//             predicated. dcl carries a usage token before its register; def/defi/defb carry
//             the register and then four (one for defb) raw values.
//   parameter bit 31 set; register number bits 0..10; register type bits 28..30 with its high
//             bits in 11..12; bit 13 relative addressing.
//             destination: write mask bits 16..19 (x y z w), result modifier bits 20..23
//             (saturate 1, partial precision 2, centroid 4), shift bits 24..27 (a signed
//             4-bit count: 1..3 multiply by 2^n, 13..15 divide by 2^(16-n)).
//             source: swizzle bits 16..23, two bits per component, x lowest; modifier bits
//             24..27.
//             From version 2.0 on, a relatively addressed vertex source is followed by one
//             more source token naming the address register (a0 or aL) and its component
//             (the swizzle's x selector); version 1.1 always means a0.x and has no such token.
//   dcl usage bit 31 set. Vertex inputs and outputs (and pixel 3.0 inputs): usage bits 0..4,
//             usage index bits 16..19. Samplers: texture type bits 27..30 (2 = 2D, 3 = cube,
//             4 = volume). Pixel 2.0 t# and v# declarations carry 0 here but bit 31.

#include <cstddef>
#include <cstdint>

namespace gfx {

inline constexpr std::uint32_t kShaderVertexVersion = 0xFFFE0000u;
inline constexpr std::uint32_t kShaderPixelVersion = 0xFFFF0000u;
inline constexpr std::uint32_t kShaderEndToken = 0x0000FFFFu;
inline constexpr std::uint32_t kShaderCommentOpcode = 0xFFFEu;
inline constexpr std::uint32_t kShaderPhaseOpcode = 0xFFFDu;
// A stream longer than this is refused (far beyond any version's instruction slots).
inline constexpr std::uint32_t kShaderMaxTokens = 1u << 16;

inline constexpr std::uint32_t kShaderOpcodeMask = 0x0000FFFFu;
inline constexpr std::uint32_t kShaderControlShift = 16;
inline constexpr std::uint32_t kShaderControlMask = 0x00FF0000u;
inline constexpr std::uint32_t kShaderLengthShift = 24;
inline constexpr std::uint32_t kShaderLengthMask = 0x0F000000u;
inline constexpr std::uint32_t kShaderPredicatedBit = 0x10000000u;
inline constexpr std::uint32_t kShaderCoissueBit = 0x40000000u;
inline constexpr std::uint32_t kShaderCommentLengthShift = 16;
inline constexpr std::uint32_t kShaderCommentLengthMask = 0x7FFF0000u;

inline constexpr std::uint32_t kShaderParamBit = 0x80000000u;
inline constexpr std::uint32_t kShaderRegisterNumberMask = 0x000007FFu;
inline constexpr std::uint32_t kShaderRegisterTypeShift = 28;
inline constexpr std::uint32_t kShaderRegisterTypeMask = 0x70000000u;
inline constexpr std::uint32_t kShaderRegisterTypeShift2 = 8;  // bits 11..12 become type bits 3..4
inline constexpr std::uint32_t kShaderRegisterTypeMask2 = 0x00001800u;
inline constexpr std::uint32_t kShaderRelativeBit = 0x00002000u;
inline constexpr std::uint32_t kShaderWriteMaskShift = 16;
inline constexpr std::uint32_t kShaderWriteMaskMask = 0x000F0000u;
inline constexpr std::uint32_t kShaderResultModShift = 20;
inline constexpr std::uint32_t kShaderResultModMask = 0x00F00000u;
inline constexpr std::uint32_t kShaderShiftShift = 24;
inline constexpr std::uint32_t kShaderShiftMask = 0x0F000000u;
inline constexpr std::uint32_t kShaderSwizzleShift = 16;
inline constexpr std::uint32_t kShaderSwizzleMask = 0x00FF0000u;
inline constexpr std::uint32_t kShaderSourceModShift = 24;
inline constexpr std::uint32_t kShaderSourceModMask = 0x0F000000u;
inline constexpr std::uint32_t kShaderNoSwizzle = 0xE4;  // x y z w
// Bits of a parameter token that no field uses (the destination's bit 14..15, the source's 14..15).
inline constexpr std::uint32_t kShaderParamUnusedBits = 0x0000C000u;

inline constexpr std::uint32_t kShaderUsageMask = 0x0000001Fu;
inline constexpr std::uint32_t kShaderUsageIndexShift = 16;
inline constexpr std::uint32_t kShaderUsageIndexMask = 0x000F0000u;
inline constexpr std::uint32_t kShaderTextureTypeShift = 27;
inline constexpr std::uint32_t kShaderTextureTypeMask = 0x78000000u;

enum GfxShaderTextureType : std::uint32_t {
    kShaderTexture2D = 2,
    kShaderTextureCube = 3,
    kShaderTextureVolume = 4,
};

enum GfxShaderResultMod : std::uint32_t {
    kShaderResultSaturate = 1,
    kShaderResultPartialPrecision = 2,
    kShaderResultCentroid = 4,
};

enum GfxShaderRegisterType : std::uint32_t {
    kShaderRegTemp = 0,
    kShaderRegInput = 1,
    kShaderRegConst = 2,
    kShaderRegAddress = 3,  // vertex a0; pixel t# (texture coordinates)
    kShaderRegRastOut = 4,  // oPos 0, oFog 1, oPts 2
    kShaderRegAttrOut = 5,  // oD0, oD1
    kShaderRegOutput = 6,   // oT# before vertex 3.0; o# in 3.0
    kShaderRegConstInt = 7,
    kShaderRegColorOut = 8,
    kShaderRegDepthOut = 9,
    kShaderRegSampler = 10,
    kShaderRegConst2 = 11,
    kShaderRegConst3 = 12,
    kShaderRegConst4 = 13,
    kShaderRegConstBool = 14,
    kShaderRegLoop = 15,
    kShaderRegTempFloat16 = 16,
    kShaderRegMisc = 17,  // vPos 0, vFace 1
    kShaderRegLabel = 18,
    kShaderRegPredicate = 19,
    kShaderRegTypeCount = 20,
};

enum GfxShaderSourceMod : std::uint32_t {
    kShaderSrcNone = 0,
    kShaderSrcNegate = 1,
    kShaderSrcBias = 2,
    kShaderSrcBiasNegate = 3,
    kShaderSrcSign = 4,  // _bx2
    kShaderSrcSignNegate = 5,
    kShaderSrcComplement = 6,  // 1 - x
    kShaderSrcX2 = 7,
    kShaderSrcX2Negate = 8,
    kShaderSrcDivideZ = 9,
    kShaderSrcDivideW = 10,
    kShaderSrcAbs = 11,
    kShaderSrcAbsNegate = 12,
    kShaderSrcNot = 13,
    kShaderSrcModCount = 14,
};

// Comparisons of ifc, breakc and setp (control bits 16..18).
enum GfxShaderComparison : std::uint32_t {
    kShaderCmpGreater = 1,
    kShaderCmpEqual = 2,
    kShaderCmpGreaterEqual = 3,
    kShaderCmpLess = 4,
    kShaderCmpNotEqual = 5,
    kShaderCmpLessEqual = 6,
};

// texld controls.
inline constexpr std::uint32_t kShaderTexldProject = 1;
inline constexpr std::uint32_t kShaderTexldBias = 2;

enum GfxShaderOpcode : std::uint32_t {
    kOpNop = 0, kOpMov, kOpAdd, kOpSub, kOpMad, kOpMul, kOpRcp, kOpRsq, kOpDp3, kOpDp4, kOpMin, kOpMax, kOpSlt,
    kOpSge, kOpExp, kOpLog, kOpLit, kOpDst, kOpLrp, kOpFrc, kOpM4x4, kOpM4x3, kOpM3x4, kOpM3x3, kOpM3x2, kOpCall,
    kOpCallNz, kOpLoop, kOpRet, kOpEndLoop, kOpLabel, kOpDcl, kOpPow, kOpCrs, kOpSgn, kOpAbs, kOpNrm, kOpSinCos,
    kOpRep, kOpEndRep, kOpIf, kOpIfc, kOpElse, kOpEndIf, kOpBreak, kOpBreakc, kOpMova, kOpDefB, kOpDefI,
    kOpTexCoord = 64, kOpTexKill, kOpTex, kOpTexBem, kOpTexBemL, kOpTexReg2Ar, kOpTexReg2Gb, kOpTexM3x2Pad,
    kOpTexM3x2Tex, kOpTexM3x3Pad, kOpTexM3x3Tex, kOpReserved0, kOpTexM3x3Spec, kOpTexM3x3VSpec, kOpExpP, kOpLogP,
    kOpCnd, kOpDef, kOpTexReg2Rgb, kOpTexDp3Tex, kOpTexM3x2Depth, kOpTexDp3, kOpTexM3x3, kOpTexDepth, kOpCmp,
    kOpBem, kOpDp2Add, kOpDsx, kOpDsy, kOpTexLdd, kOpSetP, kOpTexLdl, kOpBreakP,
};

// Version numbers as major << 8 | minor.
inline constexpr std::uint32_t ShaderModel(std::uint32_t major, std::uint32_t minor) { return (major << 8) | minor; }

// What one operation takes, and the versions that have it (0 where a kind has none; maximum
// inclusive). Vertex 2.1 and pixel 2.1 stand for the extended 2.x profiles.
struct GfxShaderOpInfo {
    std::uint32_t m_uiOpcode;
    const char* m_pcName;
    std::uint8_t m_ucDestinations;
    std::uint8_t m_ucSources;
    std::uint16_t m_usVertexMin;
    std::uint16_t m_usVertexMax;
    std::uint16_t m_usPixelMin;
    std::uint16_t m_usPixelMax;
};

// Sources `op` takes in `version` (major << 8 | minor) of the kind: tex, texcoord and sincos
// changed between versions.
std::uint32_t ShaderOpSources(const GfxShaderOpInfo& op, std::uint32_t version, bool pixel);

// The operation of `opcode`, or null for one that does not exist.
const GfxShaderOpInfo* FindShaderOp(std::uint32_t opcode);
// By assembly name (lower case, without modifiers), or null.
const GfxShaderOpInfo* FindShaderOpByName(const char* name, std::size_t length);

}  // namespace gfx
