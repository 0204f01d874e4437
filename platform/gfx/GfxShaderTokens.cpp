/*
 * Describes the operations of shader programs in one constant table and answers lookups on it by
 * opcode or by assembly name. Each row gives an operation's operand counts and the version ranges,
 * vertex and pixel apart, that have it. A caller first finds the row, then passes it to
 * ShaderOpSources, which corrects the source count for the version at hand. The lookups don't look
 * at versions, so a row that is found may still lie outside the program's range. Nothing here
 * changes after compilation, and the returned pointers stay valid for the whole run.
 */
#include "platform/gfx/GfxShaderTokens.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace gfx {

namespace {

// Versions as major << 8 | minor.
constexpr std::uint16_t V11 = 0x0101, V20 = 0x0200, V21 = 0x0201, V30 = 0x0300;
// The same number can mean a vertex or a pixel version, so a range must be read from the pair of
// its own kind. With the major in the high byte, plain integer order is version order: lrp starts
// at V20, and 0x0101 falls below 0x0200, so vertex 1.1 lacks it. A 0, 0 pair holds no real
// version, as the lowest is 0x0101.
constexpr std::uint16_t P11 = 0x0101, P12 = 0x0102, P13 = 0x0103, P14 = 0x0104, P20 = 0x0200, P21 = 0x0201;

// Source counts are those of the latest version that has the operation; the reader adjusts
// the few that changed (tex, texcoord, sincos).
constexpr GfxShaderOpInfo kOps[] = {
    {kOpNop, "nop", 0, 0, V11, V30, P11, P21},
    {kOpMov, "mov", 1, 1, V11, V30, P11, P21},
    {kOpAdd, "add", 1, 2, V11, V30, P11, P21},
    {kOpSub, "sub", 1, 2, V11, V30, P11, P21},
    {kOpMad, "mad", 1, 3, V11, V30, P11, P21},
    {kOpMul, "mul", 1, 2, V11, V30, P11, P21},
    {kOpRcp, "rcp", 1, 1, V11, V30, P20, P21},
    {kOpRsq, "rsq", 1, 1, V11, V30, P20, P21},
    {kOpDp3, "dp3", 1, 2, V11, V30, P11, P21},
    {kOpDp4, "dp4", 1, 2, V11, V30, P12, P21},
    {kOpMin, "min", 1, 2, V11, V30, P20, P21},
    {kOpMax, "max", 1, 2, V11, V30, P20, P21},
    {kOpSlt, "slt", 1, 2, V11, V30, 0, 0},
    {kOpSge, "sge", 1, 2, V11, V30, 0, 0},
    {kOpExp, "exp", 1, 1, V11, V30, P20, P21},
    {kOpLog, "log", 1, 1, V11, V30, P20, P21},
    {kOpLit, "lit", 1, 1, V11, V30, 0, 0},
    {kOpDst, "dst", 1, 2, V11, V30, 0, 0},
    {kOpLrp, "lrp", 1, 3, V20, V30, P11, P21},
    {kOpFrc, "frc", 1, 1, V11, V30, P20, P21},
    {kOpM4x4, "m4x4", 1, 2, V11, V30, P20, P21},
    {kOpM4x3, "m4x3", 1, 2, V11, V30, P20, P21},
    {kOpM3x4, "m3x4", 1, 2, V11, V30, P20, P21},
    {kOpM3x3, "m3x3", 1, 2, V11, V30, P20, P21},
    {kOpM3x2, "m3x2", 1, 2, V11, V30, P20, P21},
    {kOpCall, "call", 0, 1, V20, V30, 0, 0},
    {kOpCallNz, "callnz", 0, 2, V20, V30, 0, 0},
    {kOpLoop, "loop", 0, 2, V20, V30, 0, 0},
    {kOpRet, "ret", 0, 0, V20, V30, 0, 0},
    {kOpEndLoop, "endloop", 0, 0, V20, V30, 0, 0},
    {kOpLabel, "label", 0, 1, V20, V30, 0, 0},
    {kOpDcl, "dcl", 0, 0, V11, V30, P20, P21},
    {kOpPow, "pow", 1, 2, V20, V30, P20, P21},
    {kOpCrs, "crs", 1, 2, V20, V30, P20, P21},
    {kOpSgn, "sgn", 1, 3, V20, V30, 0, 0},
    {kOpAbs, "abs", 1, 1, V20, V30, P20, P21},
    {kOpNrm, "nrm", 1, 1, V20, V30, P20, P21},
    {kOpSinCos, "sincos", 1, 3, V20, V30, P20, P21},
    {kOpRep, "rep", 0, 1, V20, V30, 0, 0},
    {kOpEndRep, "endrep", 0, 0, V20, V30, 0, 0},
    {kOpIf, "if", 0, 1, V20, V30, 0, 0},
    {kOpIfc, "ifc", 0, 2, V21, V30, 0, 0},
    {kOpElse, "else", 0, 0, V20, V30, 0, 0},
    {kOpEndIf, "endif", 0, 0, V20, V30, 0, 0},
    {kOpBreak, "break", 0, 0, V21, V30, 0, 0},
    {kOpBreakc, "breakc", 0, 2, V21, V30, 0, 0},
    {kOpMova, "mova", 1, 1, V20, V30, 0, 0},
    {kOpDefB, "defb", 0, 0, V20, V30, 0, 0},
    {kOpDefI, "defi", 0, 0, V20, V30, 0, 0},
    {kOpTexCoord, "texcoord", 1, 0, 0, 0, P11, P14},
    {kOpTexKill, "texkill", 1, 0, 0, 0, P11, P21},
    {kOpTex, "texld", 1, 2, 0, 0, P11, P21},
    {kOpTexBem, "texbem", 1, 1, 0, 0, P11, P13},
    {kOpTexBemL, "texbeml", 1, 1, 0, 0, P11, P13},
    {kOpTexReg2Ar, "texreg2ar", 1, 1, 0, 0, P11, P13},
    {kOpTexReg2Gb, "texreg2gb", 1, 1, 0, 0, P11, P13},
    {kOpTexM3x2Pad, "texm3x2pad", 1, 1, 0, 0, P11, P13},
    {kOpTexM3x2Tex, "texm3x2tex", 1, 1, 0, 0, P11, P13},
    {kOpTexM3x3Pad, "texm3x3pad", 1, 1, 0, 0, P11, P13},
    {kOpTexM3x3Tex, "texm3x3tex", 1, 1, 0, 0, P11, P13},
    {kOpTexM3x3Spec, "texm3x3spec", 1, 2, 0, 0, P11, P13},
    {kOpTexM3x3VSpec, "texm3x3vspec", 1, 1, 0, 0, P11, P13},
    {kOpExpP, "expp", 1, 1, V11, V30, P20, P21},
    {kOpLogP, "logp", 1, 1, V11, V30, P20, P21},
    {kOpCnd, "cnd", 1, 3, 0, 0, P11, P14},
    {kOpDef, "def", 0, 0, V11, V30, P11, P21},
    {kOpTexReg2Rgb, "texreg2rgb", 1, 1, 0, 0, P12, P13},
    {kOpTexDp3Tex, "texdp3tex", 1, 1, 0, 0, P12, P13},
    {kOpTexM3x2Depth, "texm3x2depth", 1, 1, 0, 0, P13, P13},
    {kOpTexDp3, "texdp3", 1, 1, 0, 0, P12, P13},
    {kOpTexM3x3, "texm3x3", 1, 1, 0, 0, P12, P13},
    {kOpTexDepth, "texdepth", 1, 0, 0, 0, P14, P14},
    {kOpCmp, "cmp", 1, 3, 0, 0, P12, P21},
    {kOpBem, "bem", 1, 2, 0, 0, P14, P14},
    {kOpDp2Add, "dp2add", 1, 3, 0, 0, P20, P21},
    {kOpDsx, "dsx", 1, 1, 0, 0, P21, P21},
    {kOpDsy, "dsy", 1, 1, 0, 0, P21, P21},
    {kOpTexLdd, "texldd", 1, 4, 0, 0, P21, P21},
    {kOpSetP, "setp", 1, 2, V21, V30, P21, P21},
    {kOpTexLdl, "texldl", 1, 2, V30, V30, 0, 0},
    {kOpBreakP, "breakp", 0, 1, V21, V30, 0, 0},
    {kShaderPhaseOpcode, "phase", 0, 0, 0, 0, P14, P14},
};

}  // namespace

// The count leaves out the predicate source and the address tokens behind relative sources, so it
// is not an instruction's length in tokens. The version is not checked against the row's range;
// that is up to the caller.
std::uint32_t ShaderOpSources(const GfxShaderOpInfo& op, std::uint32_t version, bool pixel) {
    // Pixel tex reads its stage's own coordinates before 1.4, a coordinate source in 1.4 and
    // a sampler as well from 2.0; texcoord names its source only in 1.4 (texcrd); sincos of
    // 3.0 drops the two constant sources of its series.
    constexpr std::uint32_t kPixel1_4 = ShaderModel(1, 4);
    // For pixel programs, 0x0103 gives 0, 0x0104 gives 1 and 0x0200 gives 2.
    if (op.m_uiOpcode == kOpTex && pixel) return version < kPixel1_4 ? 0 : version == kPixel1_4 ? 1 : 2;
    // Must override the row, whose stored count of 0 is wrong for 1.4.
    if (op.m_uiOpcode == kOpTexCoord) return version == kPixel1_4 ? 1 : 0;
    // Versions 2.0 and 2.x fall through to the row's 3.
    if (op.m_uiOpcode == kOpSinCos && version >= ShaderModel(3, 0)) return 1;
    // A 0 here doesn't mean that no tokens follow: def, defi, defb and dcl have 0 for both counts,
    // yet carry a register and raw values or a usage token.
    return op.m_ucSources;
}

// Searches by value because opcodes can't index the table: they jump from 48 (defi) to 64
// (texcoord), and phase is 0xFFFD.
const GfxShaderOpInfo* FindShaderOp(std::uint32_t opcode) {
    const auto found = std::find_if(std::begin(kOps), std::end(kOps),
                                    [opcode](const GfxShaderOpInfo& op) { return op.m_uiOpcode == opcode; });
    // Null covers the gaps too, such as kOpReserved0, which is in the enum but has no row.
    return found != std::end(kOps) ? found : nullptr;
}

// The name needs no terminating zero, so a caller can pass a slice of a longer source line.
const GfxShaderOpInfo* FindShaderOpByName(const char* name, std::size_t length) {
    const std::string_view wanted(name, length);
    // Compares whole names and respects case: "def" doesn't stop at the defb row, and "texldp"
    // finds nothing until its modifier is cut off.
    const auto found = std::find_if(std::begin(kOps), std::end(kOps),
                                    [wanted](const GfxShaderOpInfo& op) { return op.m_pcName == wanted; });
    return found != std::end(kOps) ? found : nullptr;
}

}  // namespace gfx
