/*
 * Translates a decoded Direct3D vertex or pixel shader into GLSL 3.30 text. A Writer first walks
 * the whole instruction list, since the declarations at the top of the text depend on code further
 * down. Vertex or Fragment then writes the interface, the register files as globals and the
 * translated code as a function, Program, which main calls between loading the inputs and storing
 * the outputs. Arithmetic instructions become expressions built by Source and stored by Assign,
 * which applies shift, saturation, mask and predicate. Varyings writes the interface for both
 * stages, which keeps their names and types in agreement.
 */
#include "platform/gfx/GfxBytecodeTranslator.h"

#include "platform/gfx/FfKey.h"
#include "platform/gfx/FfShaderGen.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxShaderStream.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace gfx {

namespace {

// Register files the text declares in full.
constexpr std::uint32_t kVertexInputs = 16;
constexpr std::uint32_t kVertexOutputs = 12;  // o# of vertex 3.0
constexpr std::uint32_t kTextureSets = 8;
constexpr std::uint32_t kVertexSamplers = 4;
constexpr std::uint32_t kPixelSamplers = 16;
constexpr std::uint32_t kColorOutputs = 4;
constexpr std::uint32_t kIntegerConstants = 16;  // and boolean ones
constexpr std::uint32_t kPixelInputs = 2;
constexpr std::uint32_t kTextureStages = 8;
// loop and rep run at most this many times, whatever their integer constant says.
constexpr std::uint32_t kMaxIterations = 255;

// Attribute locations: the fixed-function programs' (FfShaderGen.h), then those of the usages
// they have no use for.
constexpr int kLocationPosition = static_cast<int>(kFfAttribPosition);
constexpr int kLocationColor0 = static_cast<int>(kFfAttribDiffuse);
constexpr int kLocationColor1 = static_cast<int>(kFfAttribSpecular);
constexpr int kLocationTexCoord0 = static_cast<int>(kFfAttribTexCoord0);
constexpr int kLocationNormal = static_cast<int>(kFfAttribNormal);
constexpr int kLocationBlendWeights = static_cast<int>(kFfAttribBlendWeights);
// 13 is the first number the fixed-function programs leave free (kFfAttribCount), and 15 is the
// last of the 16 attributes OpenGL 3.3 guarantees, so a further usage would have to share a
// location.
constexpr int kLocationBlendIndices = 13;
constexpr int kLocationTangent = 14;
constexpr int kLocationBinormal = 15;
constexpr std::uint32_t kLocationCount = 16;
constexpr int kNoLocation = -1;

// A declared usage and its index, packed as usage << 8 | index; kUndeclared for none.
constexpr std::int32_t kUndeclared = -1;
constexpr std::uint32_t kUsageShift = 8;
constexpr std::uint32_t kUsageIndexMask = 0xFF;
// Usage 5 with index 2 packs to 0x502; the shift gives back 5 and the mask 2. Callers test for
// kUndeclared before unpacking, because -1 would come apart into a meaningless usage.
std::int32_t PackUsage(std::uint32_t usage, std::uint32_t index) {
    return static_cast<std::int32_t>(usage << kUsageShift | index);
}
std::uint32_t UsageOf(std::int32_t packed) { return static_cast<std::uint32_t>(packed) >> kUsageShift; }
std::uint32_t UsageIndexOf(std::int32_t packed) { return static_cast<std::uint32_t>(packed) & kUsageIndexMask; }

std::string N(std::uint32_t value) { return std::to_string(value); }

std::string FloatText(float value) {
    // GLSL 3.30 has no literal for NaN or infinity, so they are written as divisions by zero.
    if (std::isnan(value)) return "(0.0/0.0)";
    if (std::isinf(value)) return value > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
    char text[40];
    // Nine significant digits are enough to bring back exactly the same 32-bit float.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    std::string s = text;
    // "%.9g" writes 1 as "1", which GLSL reads as an integer, so it becomes "1.0". Text such as
    // "1e+10" is a float already and stays as it is.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string FloatText(std::uint32_t bits) { return FloatText(std::bit_cast<float>(bits)); }

// The bits are read as a signed number: 0xFFFFFFFF becomes "-1".
std::string IntText(std::uint32_t bits) { return std::to_string(static_cast<std::int32_t>(bits)); }

// Four raw values as a vector of `type`, each written by `text`.
std::string VectorText(const char* type, const std::array<std::uint32_t, 4>& values, std::string (*text)(std::uint32_t)) {
    return std::string(type) + "(" + text(values[0]) + ", " + text(values[1]) + ", " + text(values[2]) + ", " +
           text(values[3]) + ")";
}

constexpr const char* kComponents = "xyzw";

// Bit 0 is x and bit 3 is w, so a mask of 11 gives ".xyw". At least one bit must be set, since a
// lone "." is not valid GLSL.
std::string MaskText(std::uint32_t mask) {
    std::string s = ".";
    for (std::uint32_t c = 0; c < 4; ++c) {
        if (mask & (1u << c)) s += kComponents[c];
    }
    return s;
}

// Two bits per component, x lowest: 0x1B holds 3, 2, 1, 0 and gives ".wzyx". The identity order
// adds no text, which keeps the shader readable.
std::string SwizzleText(std::uint32_t swizzle) {
    if (swizzle == kShaderNoSwizzle) return "";
    std::string s = ".";
    for (std::uint32_t c = 0; c < 4; ++c) s += kComponents[(swizzle >> (2 * c)) & 3];
    return s;
}

// The attribute location of a vertex input's usage, or kNoLocation when none carries it.
int InputLocation(std::uint32_t usage, std::uint32_t index) {
    // Position and transformed position share location 0, so two declared inputs may end up on one
    // attribute; Attributes allows for that.
    switch (usage) {
    case kDeclUsagePosition:
    case kDeclUsagePositionT: return index == 0 ? kLocationPosition : kNoLocation;
    case kDeclUsageColor: return index == 0 ? kLocationColor0 : index == 1 ? kLocationColor1 : kNoLocation;
    // Set 3 goes to location 5. Sets from 8 on have no location, and an input declared with one
    // reads the default (0, 0, 0, 1).
    case kDeclUsageTexCoord: return index < kTextureSets ? kLocationTexCoord0 + static_cast<int>(index) : kNoLocation;
    case kDeclUsageNormal: return index == 0 ? kLocationNormal : kNoLocation;
    case kDeclUsageBlendWeight: return index == 0 ? kLocationBlendWeights : kNoLocation;
    case kDeclUsageBlendIndices: return index == 0 ? kLocationBlendIndices : kNoLocation;
    case kDeclUsageTangent: return index == 0 ? kLocationTangent : kNoLocation;
    case kDeclUsageBinormal: return index == 0 ? kLocationBinormal : kNoLocation;
    default: return kNoLocation;
    }
}

// The operator between two scalars, for ifc and breakc. A code without a case of its own comes out
// as "<=".
const char* CompareText(std::uint32_t comparison) {
    switch (comparison) {
    case kShaderCmpGreater: return ">";
    case kShaderCmpEqual: return "==";
    case kShaderCmpGreaterEqual: return ">=";
    case kShaderCmpLess: return "<";
    case kShaderCmpNotEqual: return "!=";
    default: return "<=";
    }
}

// The same mapping as CompareText, to be kept in step with it, but as functions: setp needs a
// result for each component, and GLSL's relational operators give a single bool.
const char* CompareFunction(std::uint32_t comparison) {
    switch (comparison) {
    case kShaderCmpGreater: return "greaterThan";
    case kShaderCmpEqual: return "equal";
    case kShaderCmpGreaterEqual: return "greaterThanEqual";
    case kShaderCmpLess: return "lessThan";
    case kShaderCmpNotEqual: return "notEqual";
    default: return "lessThanEqual";
    }
}

const char* SamplerType(std::uint32_t kind) {
    switch (kind) {
    case kFfTextureCube: return "samplerCube";
    case kFfTextureVolume: return "sampler3D";
    default: return "sampler2D";
    }
}

// A type that is neither cube nor volume counts as 2D, so a declared sampler does not get kind 0,
// which marks an unused one.
std::uint32_t KindOfTextureType(std::uint32_t type) {
    return type == kShaderTextureCube ? kFfTextureCube : type == kShaderTextureVolume ? kFfTextureVolume : kFfTexture2D;
}

// The pixel 1.x operations that sample the texture of their destination register's stage.
bool SamplesItsStage(std::uint32_t op) {
    switch (op) {
    case kOpTex:
    case kOpTexM3x2Tex:
    case kOpTexM3x3Tex:
    case kOpTexM3x3Spec:
    case kOpTexM3x3VSpec:
    case kOpTexReg2Ar:
    case kOpTexReg2Gb:
    case kOpTexReg2Rgb:
    case kOpTexDp3Tex:
    case kOpTexBem:
    case kOpTexBemL: return true;
    default: return false;
    }
}

// Builds the text of one shader. It keeps references to the code and the variant, so both must
// outlive it. Make a new one for each text: the block numbers and the matrix row are not reset
// between calls.
class Writer {
public:
    Writer(const GfxShaderStream& code, const GfxShaderVariant& variant)
        : m_rkCode(code), m_rkVariant(variant), m_bPixel(code.IsPixel()), m_uiVersion(code.Version()) {
        // Filled before Collect runs, because 0 is a valid packed value (usage 0, index 0) and a
        // zeroed table would read as declared.
        m_aiInputUsage.fill(kUndeclared);
        m_aiOutputUsage.fill(kUndeclared);
        for (const GfxShaderInstruction& in : code.Instructions()) Collect(in);
    }

    std::string Vertex();
    std::string Fragment();

private:
    void Collect(const GfxShaderInstruction& in);
    std::string Register(const GfxShaderSource& source, std::uint32_t offset) const;
    std::string Source(const GfxShaderInstruction& in, std::uint32_t i, std::uint32_t offset = 0) const;
    // Scalar operations read one component, w by default. A replicated swizzle makes that the
    // chosen one: r0.x is written "r[0].xxxx", whose w is x. Without a swizzle the register's own
    // w is read.
    std::string Scalar(const GfxShaderInstruction& in, std::uint32_t i, char component = 'w') const {
        return "(" + Source(in, i) + ")." + component;
    }
    std::string DestinationName(const GfxShaderDestination& destination) const;
    // Writes `value` to the destination of `in`, as its modifiers, mask and predicate say.
    void Assign(const GfxShaderInstruction& in, const std::string& value);
    // `value` after the destination's shift and saturation.
    static std::string Modified(const GfxShaderDestination& destination, const std::string& value);
    // The predicate of `in` at one component, negated when the predicate is.
    std::string PredicateComponent(const GfxShaderInstruction& in, std::uint32_t component) const;
    // `value` copied into a0 on the destination's mask, each component under its predicate
    // when `in` is predicated.
    std::string AddressCopy(const GfxShaderInstruction& in, const std::string& value) const;
    void Instruction(const GfxShaderInstruction& in);
    std::string MatrixProduct(const GfxShaderInstruction& in, std::uint32_t rows, std::uint32_t width) const;
    void PixelOneTexture(const GfxShaderInstruction& in);
    void Sample(const GfxShaderInstruction& in);
    void FlowControl(const GfxShaderInstruction& in);
    std::string Condition(const GfxShaderSource& source) const;
    // The comparison of ifc and breakc between their sources' x.
    std::string Comparison(const GfxShaderInstruction& in) const {
        return Scalar(in, 0, 'x') + " " + CompareText(in.m_uiControl) + " " + Scalar(in, 1, 'x');
    }
    // The two parts of the offset stage `stage`'s bump matrix makes of `value`'s red and green.
    static std::string BumpOffsetX(std::uint32_t stage, const std::string& value) {
        // The matrix sits in one vec4 as 00, 01, 10, 11, so this takes the first column and
        // BumpOffsetY the second. With (0.5, 0, 0, 0.25) and a value of (0.2, 0.4) the offset is
        // (0.1, 0.1).
        const std::string m = "uBumpMatrix[" + N(stage) + "]";
        return m + ".x * " + value + ".x + " + m + ".z * " + value + ".y";
    }
    static std::string BumpOffsetY(std::uint32_t stage, const std::string& value) {
        const std::string m = "uBumpMatrix[" + N(stage) + "]";
        return m + ".y * " + value + ".x + " + m + ".w * " + value + ".y";
    }
    std::string Body();
    std::string Registers() const;
    // The values passed between the stages, declared `direction` ("in" or "out").
    std::string Varyings(const char* direction) const;
    std::string Attributes() const;
    std::string OutputsByUsage() const;
    std::string AlphaTestAndFog() const;
    std::string Sampler(std::uint32_t index) const { return (m_bPixel ? "uSampler" : "uVertexSampler") + N(index); }
    std::string SamplerUniforms(std::uint32_t count) const;
    // The prefix of the stage's constant-file uniforms ("uVsF", "uPsI", ...).
    std::string ConstantFile() const { return m_bPixel ? "uPs" : "uVs"; }
    int InputLocationOf(std::uint32_t input) const {
        const std::int32_t usage = m_aiInputUsage[input];
        return usage == kUndeclared ? kNoLocation : InputLocation(UsageOf(usage), UsageIndexOf(usage));
    }
    static std::string Pad(int depth) { return std::string(static_cast<std::size_t>(depth) * 4, ' '); }
    // `coords` must be text that a swizzle can follow directly, so compound expressions have to
    // arrive in parentheses or inside a constructor.
    std::string SampleCoords(std::uint32_t kind, const std::string& coords) const {
        return kind == kFfTexture2D ? coords + ".xy" : coords + ".xyz";
    }
    // Stage `stage` sampled at three coordinates (2D textures take the first two).
    std::string SampleStage(std::uint32_t stage, const std::string& coords) const {
        return "texture(" + Sampler(stage) + ", " + SampleCoords(m_auiSamplerKinds[stage], "vec3(" + coords + ")") + ")";
    }
    // The pixel 1.x texture-matrix rows: the dot of the register's coordinates with a colour.
    std::string MatrixRow(const GfxShaderInstruction& in) const {
        return "dot(vTex" + N(in.m_kDestination.m_uiIndex) + ".xyz, (" + Source(in, 0) + ").xyz)";
    }

    const GfxShaderStream& m_rkCode;
    const GfxShaderVariant& m_rkVariant;
    bool m_bPixel;
    std::uint32_t m_uiVersion;
    std::string m_kBody;
    // Starts at 1 because statements sit inside a function. Whatever opens a block raises it and
    // the matching end lowers it.
    int m_iIndent = 1;
    // Numbers the loop and rep blocks, so that the variables of a nested block do not hide those
    // of the block around it.
    std::uint32_t m_uiBlocks = 0;
    std::uint32_t m_uiMatrixRow = 0;  // texm3x* rows written so far
    // The open loops, innermost last, so that endloop can name the variables its own loop
    // declared. A rep has no entry here.
    std::vector<std::uint32_t> m_kLoopIds;

    // Keyed by register number. Ordered maps write the declarations in the same order each time,
    // so equal code gives equal text.
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> m_kFloatDefs;
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> m_kIntDefs;
    std::map<std::uint32_t, std::uint32_t> m_kBoolDefs;
    std::array<std::int32_t, kVertexInputs> m_aiInputUsage;  // PackUsage, or kUndeclared
    std::array<std::int32_t, kVertexOutputs> m_aiOutputUsage;
    std::array<std::uint32_t, kPixelSamplers> m_auiSamplerKinds = {};  // FfTextureKind, 0 unused
    // Subroutine numbers, gathered early so that Registers can declare the functions before
    // Program calls them.
    std::vector<std::uint32_t> m_kLabels;
    // Set by writes to outputs in the code. Fragment declares output 0 whatever this says, and the
    // others only when they are marked.
    std::array<bool, kColorOutputs> m_abColorOut = {};
    bool m_bDepthOut = false;
    // Sources read the copies made before a co-issued pair (rPair, tPair).
    bool m_bPairSources = false;
};

// Runs over the whole program before any text exists, because Register must know whether a
// constant has a def, and the headers must list samplers, labels and outputs that may first appear
// late in the code.
void Writer::Collect(const GfxShaderInstruction& in) {
    const GfxShaderDestination& d = in.m_kDestination;
    switch (in.m_uiOpcode) {
    // The map holds one value per register, so a later def of the same register replaces the
    // earlier one.
    case kOpDef: m_kFloatDefs[d.m_uiIndex] = in.m_auiValues; break;
    case kOpDefI: m_kIntDefs[d.m_uiIndex] = in.m_auiValues; break;
    case kOpDefB: m_kBoolDefs[d.m_uiIndex] = in.m_auiValues[0]; break;
    case kOpDcl:
        if (d.m_uiType == kShaderRegSampler) {
            m_auiSamplerKinds[d.m_uiIndex] = KindOfTextureType(in.m_uiTextureType);
        } else if (!m_bPixel && d.m_uiType == kShaderRegInput) {
            m_aiInputUsage[d.m_uiIndex] = PackUsage(in.m_uiUsage, in.m_uiUsageIndex);
        } else if (!m_bPixel && d.m_uiType == kShaderRegOutput) {
            m_aiOutputUsage[d.m_uiIndex] = PackUsage(in.m_uiUsage, in.m_uiUsageIndex);
        }
        break;
    case kOpLabel: m_kLabels.push_back(in.m_akSources[0].m_uiIndex); break;
    default: break;
    }
    if (in.m_bHasDestination && d.m_uiType == kShaderRegColorOut) m_abColorOut[d.m_uiIndex] = true;
    if (in.m_bHasDestination && d.m_uiType == kShaderRegDepthOut) m_bDepthOut = true;
    // Both of these set the depth without naming the depth register, so the test above does not
    // see them.
    if (in.m_uiOpcode == kOpTexM3x2Depth || in.m_uiOpcode == kOpTexDepth) m_bDepthOut = true;
    // Pixel 1.x samples the kind of texture bound on the stage.
    if (m_bPixel && m_uiVersion < kShaderModel2_0 && SamplesItsStage(in.m_uiOpcode)) {
        // These versions declare no samplers, so the kind comes from the variant, and a texture of
        // another kind on the stage needs a text of its own. With nothing bound the stage counts
        // as 2D, so that its uniform is still declared for the code that samples it.
        const std::uint32_t stage = d.m_uiIndex % kTextureStages;
        const std::uint8_t bound = m_rkVariant.m_aucStageKinds[stage];
        m_auiSamplerKinds[stage] = bound != 0 ? bound : std::uint8_t{kFfTexture2D};
    }
}

// Gives the name of a register that is read, before swizzle and modifier, which Source adds.
// `offset` is nonzero just for the later rows of a matrix operation.
std::string Writer::Register(const GfxShaderSource& s, std::uint32_t offset) const {
    // The rows of a matrix operation (`offset`) may run past the end of the register file: a
    // register that is not there reads zero.
    const std::string missing = "vec4(0.0)";
    const std::uint32_t index = s.m_uiIndex + offset;
    const std::string prefix = ConstantFile();
    std::string relative;
    // Indexing past the end of an array is undefined in GLSL, so relative reads below are clamped
    // to the file. With 256 constants, c[a0.x + 5] becomes "uVsF[clamp(a0.x + 5, 0, 255)]".
    if (s.m_bRelative) {
        const char component = kComponents[s.m_uiRelativeComponent];
        relative = s.m_uiRelativeType == kShaderRegLoop ? std::string("aL") : std::string("a0.") + component;
    }
    switch (s.m_uiType) {
    case kShaderRegTemp:
        // Inside a co-issued group, reads go to the copy taken before it, while DestinationName
        // still gives the real register.
        return index < m_rkCode.TempRegisters() ? (m_bPairSources ? "rPair[" : "r[") + N(index) + "]" : missing;
    case kShaderRegInput:
        if (s.m_bRelative) return "v[clamp(" + relative + " + " + N(index) + ", 0, " + N(kVertexInputs - 1) + ")]";
        return index < (m_bPixel ? kPixelInputs : kVertexInputs) ? "v[" + N(index) + "]" : missing;
    case kShaderRegConst: {
        const std::uint32_t count = m_rkCode.FloatConstants();
        if (s.m_bRelative) {
            return prefix + "F[clamp(" + relative + " + " + N(index) + ", 0, " + N(count - 1) + ")]";
        }
        if (index >= count) return missing;
        // A def becomes a GLSL constant and so wins over a value uploaded to the same register.
        // This holds for direct reads; a relative read is resolved at run time and takes the
        // uniform array.
        if (m_kFloatDefs.count(index)) return "cF" + N(index);
        return prefix + "F[" + N(index) + "]";
    }
    case kShaderRegAddress:
        // One register type serves two purposes: the address register in a vertex program, a
        // texture register in a pixel program. a0 holds integers and is converted so that it can
        // stand in a float expression.
        if (!m_bPixel) return "vec4(a0)";
        return index < kTextureSets ? (m_bPairSources ? "tPair[" : "t[") + N(index) + "]" : missing;
    case kShaderRegConstInt: return m_kIntDefs.count(index) ? "cI" + N(index) : prefix + "I[" + N(index) + "]";
    case kShaderRegConstBool:
        // The boolean file is uploaded as ints, hence the comparison with 0. The parentheses let a
        // "!" in front apply to the whole comparison.
        return m_kBoolDefs.count(index) ? "cB" + N(index) : "(" + prefix + "B[" + N(index) + "] != 0)";
    // aL is a single int, spread over four components so that swizzles and masks work on it as on
    // other registers.
    case kShaderRegLoop: return "vec4(float(aL))";
    case kShaderRegPredicate: return "p0";
    default: return "vec4(0.0)";
    }
}

// The swizzle is applied first and the modifier to its result. Modified values come back in
// parentheses or as a call, so that a caller can put them next to an operator: a negated r1.x is
// "(-r[1].xxxx)", and subtracting it does not run two minus signs together.
std::string Writer::Source(const GfxShaderInstruction& in, std::uint32_t i, std::uint32_t offset) const {
    const GfxShaderSource& s = in.m_akSources[i];
    std::string value = Register(s, offset) + SwizzleText(s.m_uiSwizzle);
    switch (s.m_uiModifier) {
    case kShaderSrcNegate: return "(-" + value + ")";
    case kShaderSrcBias: return "(" + value + " - 0.5)";
    case kShaderSrcBiasNegate: return "(0.5 - " + value + ")";
    case kShaderSrcSign: return "(2.0 * (" + value + " - 0.5))";
    case kShaderSrcSignNegate: return "(-2.0 * (" + value + " - 0.5))";
    case kShaderSrcComplement: return "(1.0 - " + value + ")";
    case kShaderSrcX2: return "(2.0 * " + value + ")";
    case kShaderSrcX2Negate: return "(-2.0 * " + value + ")";
    // A divisor of 0 counts as 1, which keeps the coordinates finite. (4, 2, 2) gives (2, 1, 1,
    // 1).
    case kShaderSrcDivideZ: return "vec4(" + value + ".xy / (" + value + ".z != 0.0 ? " + value + ".z : 1.0), 1.0, 1.0)";
    case kShaderSrcDivideW: return "vec4(" + value + ".xy / (" + value + ".w != 0.0 ? " + value + ".w : 1.0), 1.0, 1.0)";
    case kShaderSrcAbs: return "abs(" + value + ")";
    case kShaderSrcAbsNegate: return "(-abs(" + value + "))";
    case kShaderSrcNot: return "(!" + value + ")";
    default: return value;
    }
}

// Names the real register even inside a co-issued group, where sources read the copies; that is
// what keeps one instruction's result out of the other's input.
std::string Writer::DestinationName(const GfxShaderDestination& d) const {
    switch (d.m_uiType) {
    case kShaderRegTemp: return "r[" + N(d.m_uiIndex) + "]";
    case kShaderRegAddress: return m_bPixel ? "t[" + N(d.m_uiIndex) + "]" : "a0";
    case kShaderRegRastOut: return d.m_uiIndex == 0 ? "oPos" : d.m_uiIndex == 1 ? "oFog" : "oPts";
    case kShaderRegAttrOut: return "oD[" + N(d.m_uiIndex) + "]";
    case kShaderRegOutput:
        // From version 3.0 this type is the general output file, whose registers get their meaning
        // from their declarations in OutputsByUsage. Before that the same type is a texture
        // coordinate output.
        if (m_uiVersion >= kShaderModel3_0) {
            if (d.m_bRelative) return "o[clamp(aL + " + N(d.m_uiIndex) + ", 0, " + N(kVertexOutputs - 1) + ")]";
            return "o[" + N(d.m_uiIndex) + "]";
        }
        return "oT[" + N(d.m_uiIndex) + "]";
    case kShaderRegColorOut: return "oC[" + N(d.m_uiIndex) + "]";
    case kShaderRegDepthOut: return "oDepth";
    case kShaderRegPredicate: return "p0";
    default: return "r[0]";
    }
}

// `value` must be text for a four-component vector, because the mask picks the same letters on
// both sides: a mask of x and w gives "r[0].xw = (...).xw". Operations with a scalar result
// therefore wrap it in vec4 before they call this.
void Writer::Assign(const GfxShaderInstruction& in, const std::string& value) {
    const GfxShaderDestination& d = in.m_kDestination;
    const std::string pad = Pad(m_iIndent);
    const std::string result = Modified(d, value);
    const std::string name = DestinationName(d);
    // Scalar files take the x component, under the predicate's x.
    const bool scalarFile = d.m_uiType == kShaderRegDepthOut || (d.m_uiType == kShaderRegRastOut && d.m_uiIndex > 0);
    if (scalarFile) {
        const std::string condition = in.m_bPredicated ? "if (" + PredicateComponent(in, 0) + ") " : "";
        m_kBody += pad + condition + name + " = " + result + ".x;\n";
        return;
    }
    // The rounded vector goes into a local first, so a source that reads a0 is evaluated in full
    // before a0 changes. A value of 1.6 gives 1 with mov and 2 with mova, while -1.5 gives -2 with
    // mov and -1 with mova.
    if (d.m_uiType == kShaderRegAddress && !m_bPixel) {
        // vs 1.1 mov floors into a0; mova rounds to the nearest.
        const std::string rounded = in.m_uiOpcode == kOpMova ? "floor(" + result + " + 0.5)" : "floor(" + result + ")";
        m_kBody += pad + "{ ivec4 n = ivec4(" + rounded + "); " + AddressCopy(in, "n") + "}\n";
        return;
    }
    if (!in.m_bPredicated) {
        m_kBody += pad + name + MaskText(d.m_uiMask) + " = " + result + MaskText(d.m_uiMask) + ";\n";
        return;
    }
    // The value is computed once, before any component is stored. Written straight into the
    // register, a swap such as r0.xy from r0.yx would read the new x when it stores y.
    m_kBody += pad + "{\n" + pad + "    vec4 value = vec4(" + result + ");\n";
    for (std::uint32_t c = 0; c < 4; ++c) {
        if (!(d.m_uiMask & (1u << c))) continue;
        m_kBody += pad + "    if (" + PredicateComponent(in, c) + ") " + name + "." + kComponents[c] + " = value." +
                   kComponents[c] + ";\n";
    }
    m_kBody += pad + "}\n";
}

// The shift is a power of two: 1 doubles, 2 multiplies by 4 and -1 halves. The parentheses keep it
// from binding to just the last term of a sum.
std::string Writer::Modified(const GfxShaderDestination& d, const std::string& value) {
    std::string result = "(" + value + ")";
    if (d.m_iShift > 0) result = "(" + result + " * " + N(1u << d.m_iShift) + ".0)";
    if (d.m_iShift < 0) result = "(" + result + " / " + N(1u << -d.m_iShift) + ".0)";
    // Saturation comes after the shift: 0.8 doubled is 1.6 and ends as 1.0, while clamping first
    // would let 1.6 through.
    if (d.m_uiResultMod & kShaderResultSaturate) result = "clamp(" + result + ", 0.0, 1.0)";
    return result;
}

// The swizzle stays in the text and the component is taken from its result: with a swizzle of
// xxxx, component 1 reads "p0.xxxx.y", which is p0.x. Selection binds tighter than "!", so the
// negation applies to that one bool.
std::string Writer::PredicateComponent(const GfxShaderInstruction& in, std::uint32_t component) const {
    const GfxShaderSource& p = in.m_kPredicate;
    const std::string negation = p.m_uiModifier == kShaderSrcNot ? "!" : "";
    return negation + Register(p, 0) + SwizzleText(p.m_uiSwizzle) + "." + kComponents[component];
}

std::string Writer::AddressCopy(const GfxShaderInstruction& in, const std::string& value) const {
    const std::uint32_t mask = in.m_kDestination.m_uiMask;
    if (!in.m_bPredicated) return "a0" + MaskText(mask) + " = " + value + MaskText(mask) + "; ";
    std::string copy;
    for (std::uint32_t c = 0; c < 4; ++c) {
        if (!(mask & (1u << c))) continue;
        copy += "if (" + PredicateComponent(in, c) + ") a0." + kComponents[c] + " = " + value + "." + kComponents[c] + "; ";
    }
    return copy;
}

// Flow control needs a single bool. A boolean constant is one already; of the predicate's four,
// the first entry of the swizzle, its lowest two bits, picks one.
std::string Writer::Condition(const GfxShaderSource& s) const {
    std::string value = Register(s, 0);
    if (s.m_uiType == kShaderRegPredicate) value += std::string(".") + kComponents[s.m_uiSwizzle & 3];
    return s.m_uiModifier == kShaderSrcNot ? "!" + value : value;
}

// Writes the statements for one instruction. Anything that is neither arithmetic nor a texture
// operation falls through to FlowControl.
void Writer::Instruction(const GfxShaderInstruction& in) {
    const std::string pad = Pad(m_iIndent);
    auto src = [&](std::uint32_t i) { return Source(in, i); };
    const GfxShaderDestination& d = in.m_kDestination;
    switch (in.m_uiOpcode) {
    // These leave no statement in the program: Collect has already taken the definitions and
    // declarations, and they appear at the top of the text.
    case kOpNop:
    case kOpDcl:
    case kOpDef:
    case kOpDefI:
    case kOpDefB:
    case kShaderPhaseOpcode: return;
    case kOpMov:
    case kOpMova: Assign(in, src(0)); return;
    case kOpAdd: Assign(in, src(0) + " + " + src(1)); return;
    case kOpSub: Assign(in, src(0) + " - " + src(1)); return;
    case kOpMul: Assign(in, src(0) + " * " + src(1)); return;
    case kOpMad: Assign(in, src(0) + " * " + src(1) + " + " + src(2)); return;
    case kOpRcp: Assign(in, "vec4(1.0 / " + Scalar(in, 0) + ")"); return;
    // inversesqrt is undefined for negative input in GLSL, so the absolute value is taken first;
    // log below does the same for log2.
    case kOpRsq: Assign(in, "vec4(inversesqrt(abs(" + Scalar(in, 0) + ")))"); return;
    case kOpDp3: Assign(in, "vec4(dot((" + src(0) + ").xyz, (" + src(1) + ").xyz))"); return;
    case kOpDp4: Assign(in, "vec4(dot(" + src(0) + ", " + src(1) + "))"); return;
    case kOpMin: Assign(in, "min(" + src(0) + ", " + src(1) + ")"); return;
    case kOpMax: Assign(in, "max(" + src(0) + ", " + src(1) + ")"); return;
    // Converting the bools to vec4 gives 1.0 for true and 0.0 for false, the numbers slt and sge
    // store.
    case kOpSlt: Assign(in, "vec4(lessThan(" + src(0) + ", " + src(1) + "))"); return;
    case kOpSge: Assign(in, "vec4(greaterThanEqual(" + src(0) + ", " + src(1) + "))"); return;
    case kOpExp: Assign(in, "vec4(exp2(" + Scalar(in, 0) + "))"); return;
    case kOpLog:
    case kOpLogP: Assign(in, "vec4(log2(abs(" + Scalar(in, 0) + ")))"); return;
    case kOpExpP:
        // Vertex 1.1 gives the partial results too: 2^floor(w), fract(w), 2^w.
        if (!m_bPixel && m_uiVersion < kShaderModel2_0) {
            // For w = 2.5 the four components are 4, 0.5, about 5.657 and 1; the destination's
            // mask picks among them.
            const std::string w = Scalar(in, 0);
            Assign(in, "vec4(exp2(floor(" + w + ")), fract(" + w + "), exp2(" + w + "), 1.0)");
        } else {
            Assign(in, "vec4(exp2(" + Scalar(in, 0) + "))");
        }
        return;
    // The specular term needs both x and y above 0, which also keeps pow away from bases where it
    // is undefined. The source (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1).
    case kOpLit: {
        const std::string s = "(" + src(0) + ")";
        Assign(in, "vec4(1.0, max(" + s + ".x, 0.0), (" + s + ".x > 0.0 && " + s + ".y > 0.0) ? pow(" + s +
                       ".y, clamp(" + s + ".w, -128.0, 128.0)) : 0.0, 1.0)");
        return;
    }
    // Builds the terms of distance attenuation: from (-, d*d, d*d, -) and (-, 1/d, -, 1/d) it
    // makes (1, d, d*d, 1/d).
    case kOpDst:
        Assign(in, "vec4(1.0, (" + src(0) + ").y * (" + src(1) + ").y, (" + src(0) + ").z, (" + src(1) + ").w)");
        return;
    // mix takes its weight last and returns its first argument at weight 0, so the sources appear
    // in reverse. Weight 0.25 between 8 (second source) and 4 (third) gives 4 * 0.75 + 8 * 0.25 =
    // 5.
    case kOpLrp: Assign(in, "mix(" + src(2) + ", " + src(1) + ", " + src(0) + ")"); return;
    case kOpFrc: Assign(in, "fract(" + src(0) + ")"); return;
    // In these names the first digit is the width of the dot product and the second the number of
    // rows, the opposite order of MatrixProduct's arguments: m4x3 is 3 rows of 4.
    case kOpM4x4: Assign(in, MatrixProduct(in, 4, 4)); return;
    case kOpM4x3: Assign(in, MatrixProduct(in, 3, 4)); return;
    case kOpM3x4: Assign(in, MatrixProduct(in, 4, 3)); return;
    case kOpM3x3: Assign(in, MatrixProduct(in, 3, 3)); return;
    case kOpM3x2: Assign(in, MatrixProduct(in, 2, 3)); return;
    // pow is undefined for a negative base in GLSL, so the base's absolute value is used and the
    // sign is lost.
    case kOpPow: Assign(in, "vec4(pow(abs(" + Scalar(in, 0) + "), " + Scalar(in, 1) + "))"); return;
    case kOpCrs: Assign(in, "vec4(cross((" + src(0) + ").xyz, (" + src(1) + ").xyz), 0.0)"); return;
    case kOpSgn: Assign(in, "sign(" + src(0) + ")"); return;
    case kOpAbs: Assign(in, "abs(" + src(0) + ")"); return;
    // The length comes from x, y and z, but all four components are scaled: (3, 0, 4, 10) becomes
    // (0.6, 0, 0.8, 2).
    case kOpNrm: {
        const std::string s = "(" + src(0) + ")";
        Assign(in, s + " * inversesqrt(dot(" + s + ".xyz, " + s + ".xyz))");
        return;
    }
    // The cosine goes to x and the sine to y; the mask decides which of them are stored.
    case kOpSinCos: {
        const std::string a = Scalar(in, 0);
        Assign(in, "vec4(cos(" + a + "), sin(" + a + "), 0.0, 0.0)");
        return;
    }
    // With a bool vector mix selects instead of blending, so an infinity or NaN in the component
    // not chosen does not leak into the result. A first source of 0 takes the second source.
    case kOpCmp: Assign(in, "mix(" + src(2) + ", " + src(1) + ", greaterThanEqual(" + src(0) + ", vec4(0.0)))"); return;
    // Compares strictly, so exactly 0.5 takes the third source, whereas cmp's threshold of 0
    // belongs to the second.
    case kOpCnd: Assign(in, "mix(" + src(2) + ", " + src(1) + ", greaterThan(" + src(0) + ", vec4(0.5)))"); return;
    case kOpDp2Add: Assign(in, "vec4(dot((" + src(0) + ").xy, (" + src(1) + ").xy) + " + Scalar(in, 2, 'x') + ")"); return;
    case kOpDsx: Assign(in, "dFdx(" + src(0) + ")"); return;
    // Surfaces keep their top row first, so the window's y already runs down the target.
    case kOpDsy: Assign(in, "dFdy(" + src(0) + ")"); return;
    // The compare functions return a bvec4, the type of p0, so the result is stored here directly
    // instead of passing through Assign's float arithmetic.
    case kOpSetP: {
        std::string compare = std::string(CompareFunction(in.m_uiControl)) + "(" + src(0) + ", " + src(1) + ")";
        m_kBody += pad + "{ bvec4 n = " + compare + "; p0" + MaskText(d.m_uiMask) + " = n" + MaskText(d.m_uiMask) + "; }\n";
        return;
    }
    case kOpBem: {
        // The destination's stage's bump matrix turns the second source's red and green into
        // an offset added to the first source's.
        const std::string a = "(" + src(0) + ")";
        const std::string b = "(" + src(1) + ")";
        Assign(in, "vec4(" + a + ".x + " + BumpOffsetX(d.m_uiIndex, b) + ", " + a + ".y + " + BumpOffsetY(d.m_uiIndex, b) +
                       ", 0.0, 0.0)");
        return;
    }
    case kOpTexCoord:
    case kOpTexKill:
    case kOpTexM3x2Pad:
    case kOpTexM3x3Pad:
    case kOpTexM3x2Tex:
    case kOpTexM3x3Tex:
    case kOpTexM3x3:
    case kOpTexM3x3Spec:
    case kOpTexM3x3VSpec:
    case kOpTexM3x2Depth:
    case kOpTexDepth:
    case kOpTexReg2Ar:
    case kOpTexReg2Gb:
    case kOpTexReg2Rgb:
    case kOpTexDp3:
    case kOpTexDp3Tex:
    case kOpTexBem:
    case kOpTexBemL: PixelOneTexture(in); return;
    case kOpTex:
    case kOpTexLdd:
    case kOpTexLdl: Sample(in); return;
    default: FlowControl(in); return;
    }
}

std::string Writer::MatrixProduct(const GfxShaderInstruction& in, std::uint32_t rows, std::uint32_t width) const {
    // Row r dots the first source with the register r past the second source's; rows past
    // `rows` are 0.
    std::string value = "vec4(";
    for (std::uint32_t row = 0; row < 4; ++row) {
        if (row > 0) value += ", ";
        if (row >= rows) {
            value += "0.0";
            continue;
        }
        const std::string a = Source(in, 0);
        // The row number is added to the register index, so m3x2 with c4 as its second source dots
        // with c4 and then c5. Swizzle and modifier apply alike to the rows.
        const std::string b = Source(in, 1, row);
        value += width == 4 ? "dot(" + a + ", " + b + ")" : "dot((" + a + ").xyz, (" + b + ").xyz)";
    }
    return value + ")";
}

// The texture operations of pixel 1.x, which read the texture coordinates (vTex#) and the
// texture of the stage their destination register names.
void Writer::PixelOneTexture(const GfxShaderInstruction& in) {
    const std::string pad = Pad(m_iIndent);
    auto src = [&](std::uint32_t i) { return Source(in, i); };
    const GfxShaderDestination& d = in.m_kDestination;
    switch (in.m_uiOpcode) {
    case kOpTexCoord:
        // Before 1.4 the instruction has no source and loads its own stage's coordinates clamped
        // to 0 to 1, with w set to 1. In 1.4 it copies a source register unclamped, keeping that
        // register's modifier.
        if (m_uiVersion < kShaderModel1_4) {
            Assign(in, "vec4(clamp(vTex" + N(d.m_uiIndex) + ".xyz, 0.0, 1.0), 1.0)");
        } else {
            Assign(in, src(0));
        }
        return;
    case kOpTexKill: {
        // The register to test is encoded as the destination although it is only read. Before 2.0
        // three components count, from 2.0 on all four; one negative component is enough to drop
        // the pixel.
        const std::string reg = DestinationName(d);
        const char* which = m_uiVersion < kShaderModel2_0 ? ".xyz" : "";
        m_kBody += pad + "if (any(lessThan(" + reg + which + ", vec" + (m_uiVersion < kShaderModel2_0 ? "3" : "4") +
                   "(0.0)))) discard;\n";
        return;
    }
    case kOpTexM3x2Pad:
    case kOpTexM3x3Pad:
        // Each pad stores one row and moves on, so a 3x3 sequence fills texm[0] and texm[1] here
        // and leaves texm[2] to the instruction that ends it. texm is a global of the shader, so
        // the rows last from statement to statement.
        m_kBody += pad + "texm[" + N(m_uiMatrixRow++ % 3) + "] = " + MatrixRow(in) + ";\n";
        return;
    case kOpTexM3x2Tex:
    case kOpTexM3x3Tex:
    case kOpTexM3x3:
    case kOpTexM3x3Spec:
    case kOpTexM3x3VSpec: {
        const std::uint32_t stage = d.m_uiIndex;
        // The last row goes where the pads stopped: index 1 after one pad, index 2 after two. The
        // counter then returns to 0 so that the next matrix in the program starts at its first
        // row.
        m_kBody += pad + "texm[" + N(m_uiMatrixRow % 3) + "] = " + MatrixRow(in) + ";\n";
        m_uiMatrixRow = 0;
        if (in.m_uiOpcode == kOpTexM3x2Tex) {
            // SampleStage wraps its text in vec3, so two coordinates need a third; a 2D sampler
            // ignores it.
            Assign(in, SampleStage(stage, "texm.xy, 0.0"));
        } else if (in.m_uiOpcode == kOpTexM3x3Tex) {
            Assign(in, SampleStage(stage, "texm"));
        } else if (in.m_uiOpcode == kOpTexM3x3) {
            Assign(in, "vec4(texm, 1.0)");
        } else {
            // The eye vector from a constant, or from the three rows' w coordinates.
            const std::string eye = in.m_uiOpcode == kOpTexM3x3Spec
                                        ? "(" + Source(in, 1) + ").xyz"
                                        : "vec3(vTex" + N(stage - 2) + ".w, vTex" + N(stage - 1) + ".w, vTex" + N(stage) + ".w)";
            // Reflects the eye vector about the normal in texm, which need not be of unit length
            // because of the division by its squared length. For normal (0, 0, 2) and eye (1, 0,
            // 1) the result is (0, 0, 2) - (1, 0, 1) = (-1, 0, 1). The max avoids dividing by 0
            // when the normal is zero.
            Assign(in, SampleStage(stage, "2.0 * texm * dot(texm, " + eye + ") / max(dot(texm, texm), 1e-20) - " + eye));
        }
        return;
    }
    case kOpTexM3x2Depth:
        // The pad row gave z and this row gives w: the depth test sees z / w, or 1 where w is 0.
        m_kBody += pad + "texm[1] = " + MatrixRow(in) + ";\n";
        // The row is used up here as in the other closing operations, so a later matrix starts
        // again at row 0.
        m_uiMatrixRow = 0;
        m_kBody += pad + "oDepth = texm[1] == 0.0 ? 1.0 : texm[0] / texm[1];\n";
        return;
    case kOpTexDepth:
        // r5's red over its green, or 1 where green is 0.
        m_kBody += pad + "oDepth = r[5].y == 0.0 ? 1.0 : r[5].x / r[5].y;\n";
        return;
    // Takes alpha as the first coordinate and red as the second; texreg2gb below takes green and
    // blue.
    case kOpTexReg2Ar: Assign(in, SampleStage(d.m_uiIndex, "(" + src(0) + ").wx, 0.0")); return;
    case kOpTexReg2Gb: Assign(in, SampleStage(d.m_uiIndex, "(" + src(0) + ").yz, 0.0")); return;
    case kOpTexReg2Rgb: Assign(in, SampleStage(d.m_uiIndex, "(" + src(0) + ").xyz")); return;
    case kOpTexDp3: Assign(in, "vec4(" + MatrixRow(in) + ")"); return;
    // The dot product is the first coordinate and the others are 0, so a 2D texture is read along
    // its first row as a lookup table.
    case kOpTexDp3Tex: Assign(in, SampleStage(d.m_uiIndex, MatrixRow(in) + ", 0.0, 0.0")); return;
    case kOpTexBem:
    case kOpTexBemL: {
        // The stage's bump matrix turns the source's red and green into an offset; texbeml
        // then scales by the luminance the source's blue gives.
        const std::string n = N(d.m_uiIndex);
        const std::string s = "(" + src(0) + ")";
        std::string sample = SampleStage(d.m_uiIndex, "vTex" + n + ".xy + vec2(" + BumpOffsetX(d.m_uiIndex, s) + ", " +
                                                          BumpOffsetY(d.m_uiIndex, s) + "), 0.0");
        // The luminance scales red, green and blue; the 1.0 in the fourth place leaves alpha
        // alone. With scale 0.5 and offset 0.25, a blue of 1 gives a factor of 0.75.
        if (in.m_uiOpcode == kOpTexBemL) {
            sample = "(" + sample + " * vec4(vec3(clamp(" + s + ".z * uBumpLuminance[" + n + "].x + uBumpLuminance[" + n +
                     "].y, 0.0, 1.0)), 1.0))";
        }
        Assign(in, sample);
        return;
    }
    default: return;
    }
}

// texld (tex of pixel 1.x), texldd and texldl.
void Writer::Sample(const GfxShaderInstruction& in) {
    auto src = [&](std::uint32_t i) { return Source(in, i); };
    // Pixel 1.x samples its stage's texture: at the stage's coordinates before 1.4, at the
    // source's in 1.4.
    if (in.m_uiOpcode == kOpTex && m_uiVersion < kShaderModel2_0) {
        const std::uint32_t stage = in.m_kDestination.m_uiIndex;
        // In 1.4 a projected lookup comes from the source's divide modifier, so there is no
        // separate form for it here.
        const std::string coords = m_uiVersion < kShaderModel1_4 ? "vTex" + N(stage) : src(0);
        Assign(in, "texture(" + Sampler(stage) + ", " + SampleCoords(m_auiSamplerKinds[stage], coords) + ")");
        return;
    }
    // From version 2.0 on the second source names the sampler, and its swizzle picks
    // components of the texel.
    const std::uint32_t index = in.m_akSources[1].m_uiIndex;
    // The kind recorded by Collect decides how many coordinates are passed, and it must match the
    // type SamplerUniforms declares for this sampler, or the GLSL will not compile.
    const std::uint32_t kind = m_auiSamplerKinds[index];
    const std::string sampler = Sampler(index);
    const std::string texel = SwizzleText(in.m_akSources[1].m_uiSwizzle);
    const std::string coords = "(" + src(0) + ")";
    const std::string at = SampleCoords(kind, coords);
    switch (in.m_uiOpcode) {
    case kOpTex:
        // Divides by hand because textureProj has no form for cube maps, while this one works for
        // all three kinds. (2, 4, 0, 2) samples at (1, 2); a w of 0 counts as 1.
        if (in.m_uiControl == kShaderTexldProject) {
            const std::string w = coords + ".w";
            Assign(in, "texture(" + sampler + ", " + at + " / (" + w + " != 0.0 ? " + w + " : 1.0))" + texel);
        } else if (in.m_uiControl == kShaderTexldBias) {
            // The third argument is added to the level of detail the hardware chose. GLSL accepts
            // it in fragment shaders only.
            Assign(in, "texture(" + sampler + ", " + at + ", " + coords + ".w)" + texel);
        } else {
            Assign(in, "texture(" + sampler + ", " + at + ")" + texel);
        }
        return;
    case kOpTexLdd:
        // With the given gradients in place of the pixel's own.
        Assign(in, "textureGrad(" + sampler + ", " + at + ", " + SampleCoords(kind, "(" + src(2) + ")") + ", " +
                       SampleCoords(kind, "(" + src(3) + ")") + ")" + texel);
        return;
    case kOpTexLdl:
        // At the level of detail the coordinates' w names.
        Assign(in, "textureLod(" + sampler + ", " + at + ", " + coords + ".w)" + texel);
        return;
    default: return;
    }
}

// Blocks of the shader code become GLSL blocks. The indentation depth moves with them, so openers
// and ends must come in matching pairs.
void Writer::FlowControl(const GfxShaderInstruction& in) {
    const std::string pad = Pad(m_iIndent);
    switch (in.m_uiOpcode) {
    case kOpIf:
        m_kBody += pad + "if (" + Condition(in.m_akSources[0]) + ") {\n";
        ++m_iIndent;
        return;
    case kOpIfc:
        m_kBody += pad + "if (" + Comparison(in) + ") {\n";
        ++m_iIndent;
        return;
    // Printed one level out, in line with its "if", while the depth itself stays the same for the
    // lines that follow.
    case kOpElse: m_kBody += Pad(m_iIndent - 1) + "} else {\n"; return;
    case kOpEndIf:
    case kOpEndRep:
        --m_iIndent;
        m_kBody += Pad(m_iIndent) + "}\n";
        return;
    case kOpLoop: {
        // aL starts at the constant's y and steps by its z, x times; the outer loop's aL
        // comes back after.
        const std::string n = N(m_uiBlocks++);
        // The first source of loop is aL itself, so the integer constant is the second; rep has no
        // aL and keeps its constant in the first.
        const std::string counts = Register(in.m_akSources[1], 0);
        m_kBody += pad + "{ int savedL" + n + " = aL; ivec4 loop" + n + " = " + counts + "; aL = loop" + n + ".y;\n" + pad +
                   "for (int k" + n + " = 0; k" + n + " < clamp(loop" + n + ".x, 0, " + N(kMaxIterations) + "); ++k" + n + ") {\n";
        // Remembers the number just used: m_uiBlocks has already moved on, and nested blocks will
        // move it further before this loop's endloop arrives.
        m_kLoopIds.push_back(m_uiBlocks - 1);
        ++m_iIndent;
        return;
    }
    case kOpEndLoop: {
        const std::string n = N(m_kLoopIds.back());
        m_kLoopIds.pop_back();
        // The step is the last statement of the body. With a constant of (3, 2, 5) the passes see
        // aL as 2, 7 and 12. A break skips the step, which does no harm, since the saved aL is put
        // back after the loop.
        m_kBody += pad + "aL += loop" + n + ".z;\n";
        --m_iIndent;
        m_kBody += Pad(m_iIndent) + "} aL = savedL" + n + "; }\n";
        return;
    }
    case kOpRep: {
        // Takes a number as loops do, to keep its counter's name distinct, but saves nothing: rep
        // leaves aL unchanged, so its end is a plain closing brace shared with endif.
        const std::string n = N(m_uiBlocks++);
        m_kBody += pad + "for (int k" + n + " = 0; k" + n + " < clamp(" + Register(in.m_akSources[0], 0) + ".x, 0, " +
                   N(kMaxIterations) + "); ++k" + n + ") {\n";
        ++m_iIndent;
        return;
    }
    case kOpBreak: m_kBody += pad + "break;\n"; return;
    case kOpBreakc: m_kBody += pad + "if (" + Comparison(in) + ") break;\n"; return;
    case kOpBreakP: m_kBody += pad + "if (" + Condition(in.m_akSources[0]) + ") break;\n"; return;
    // Subroutines take no arguments because the register files are globals, which both the caller
    // and the function read and write.
    case kOpCall: m_kBody += pad + "L" + N(in.m_akSources[0].m_uiIndex) + "();\n"; return;
    case kOpCallNz:
        m_kBody += pad + "if (" + Condition(in.m_akSources[1]) + ") L" + N(in.m_akSources[0].m_uiIndex) + "();\n";
        return;
    // Returns from Program or from the current subroutine, not from main, so the code that stores
    // the outputs still runs after an early return.
    case kOpRet: m_kBody += pad + "return;\n"; return;
    // Each label closes the function before it and opens its own.
    case kOpLabel: m_kBody += "}\nvoid L" + N(in.m_akSources[0].m_uiIndex) + "() {\n"; return;
    default: return;  // the reader refuses every other opcode
    }
}

// `count` is the size of the stage's sampler file. Kind 0 marks a sampler the code neither
// declared nor used through its stage, and it gets no uniform.
std::string Writer::SamplerUniforms(std::uint32_t count) const {
    std::string s;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (m_auiSamplerKinds[i] == 0) continue;
        s += "uniform " + std::string(SamplerType(m_auiSamplerKinds[i])) + " " + Sampler(i) + ";\n";
    }
    return s;
}

// Writes Program and, after it, a function for each label. It is called after the declarations are
// in the text, because the statements use the globals and prototypes that those contain.
std::string Writer::Body() {
    m_kBody = "void Program() {\n";
    const auto& instructions = m_rkCode.Instructions();
    for (std::size_t i = 0; i < instructions.size();) {
        std::size_t end = i + 1;
        while (end < instructions.size() && instructions[end].m_bCoissue) ++end;
        // A group is an instruction and the co-issued ones directly after it: in mul, +mov, add
        // the first group runs from index 0 to 2, and add stands alone.
        if (end - i == 1) {
            Instruction(instructions[i++]);
            continue;
        }
        // Co-issued instructions run side by side: each reads the registers as they were
        // before the pair, whatever the other writes.
        const std::string pad = Pad(m_iIndent);
        // The braces limit the copies to this group, so the next group can use the same names. The
        // t array exists in the fragment text alone, so co-issue is for pixel programs.
        m_kBody += pad + "{\n" + pad + "    vec4 rPair[" + N(m_rkCode.TempRegisters()) + "] = r;\n" + pad +
                   "    vec4 tPair[" + N(kTextureSets) + "] = t;\n";
        ++m_iIndent;
        m_bPairSources = true;
        for (; i < end; ++i) Instruction(instructions[i]);
        m_bPairSources = false;
        --m_iIndent;
        m_kBody += pad + "}\n";
    }
    // Closes the function that is open at the end: the last label's, or Program itself when there
    // are no labels.
    m_kBody += "}\n";
    return m_kBody;
}

// Writes the globals shared by both stages. FloatConstants and TempRegisters give array sizes, so
// both must be at least 1, as GLSL has no empty arrays.
std::string Writer::Registers() const {
    const std::string prefix = ConstantFile();
    std::string s;
    s += "uniform vec4 " + prefix + "F[" + N(m_rkCode.FloatConstants()) + "];\n";
    s += "uniform ivec4 " + prefix + "I[" + N(kIntegerConstants) + "];\n";
    s += "uniform int " + prefix + "B[" + N(kIntegerConstants) + "];\n";
    for (const auto& [index, values] : m_kFloatDefs) {
        s += "const vec4 cF" + N(index) + " = " + VectorText("vec4", values, FloatText) + ";\n";
    }
    for (const auto& [index, values] : m_kIntDefs) {
        s += "const ivec4 cI" + N(index) + " = " + VectorText("ivec4", values, IntText) + ";\n";
    }
    for (const auto& [index, value] : m_kBoolDefs) {
        s += "const bool cB" + N(index) + " = " + (value ? "true" : "false") + ";\n";
    }
    s += "vec4 r[" + N(m_rkCode.TempRegisters()) + "];\n";
    s += "ivec4 a0 = ivec4(0);\nint aL = 0;\nbvec4 p0 = bvec4(false);\n";
    // GLSL needs a function declared before it is called, and the subroutines are defined after
    // Program, which calls them.
    for (std::uint32_t label : m_kLabels) s += "void L" + N(label) + "();\n";
    return s;
}

// Both stages must use the same m_bFlat, since GLSL 3.30 requires interpolation qualifiers to
// agree when the program is linked. Flat shading touches the two colours; texture coordinates, fog
// and depth are still interpolated.
std::string Writer::Varyings(const char* direction) const {
    const std::string flat = m_rkVariant.m_bFlat ? "flat " : "";
    const std::string qualifier = std::string(direction) + " ";
    std::string s = flat + qualifier + "vec4 vColor0;\n" + flat + qualifier + "vec4 vColor1;\n";
    for (std::uint32_t t = 0; t < kTextureSets; ++t) s += qualifier + "vec4 vTex" + N(t) + ";\n";
    return s + qualifier + "float vFog;\n" + qualifier + "float vEyeDepth;\n";
}

// Assembles the vertex shader. Declarations come first, then Program, then main, which loads the
// inputs, resets the registers, runs Program and converts its outputs to OpenGL's conventions.
std::string Writer::Vertex() {
    std::string s = "#version 330 core\n";
    s += Attributes();
    s += "uniform vec4 uHalfPixel;\n";
    s += SamplerUniforms(kVertexSamplers);
    s += Varyings("out");
    s += Registers();
    // The defaults stand for outputs the program does not write: opaque white diffuse, zero
    // specular and a fog factor of 1, which means no fog.
    s += "vec4 v[" + N(kVertexInputs) + "];\n"
         "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\nfloat oFog = 1.0;\nfloat oPts = 1.0;\n"
         "vec4 oD[2] = vec4[2](vec4(1.0), vec4(0.0));\n"
         "vec4 oT[" + N(kTextureSets) + "];\nvec4 o[" + N(kVertexOutputs) + "];\n";
    s += Body();
    s += "void main() {\n";
    // Inputs no attribute carries read (0, 0, 0, 1).
    for (std::uint32_t i = 0; i < kVertexInputs; ++i) {
        const int location = InputLocationOf(i);
        s += "    v[" + N(i) + "] = " +
             (location != kNoLocation ? "aIn" + N(static_cast<std::uint32_t>(location)) : "vec4(0.0, 0.0, 0.0, 1.0)") + ";\n";
    }
    // Globals without an initializer are undefined in GLSL, so the arrays are set before Program
    // runs, and a register read before it is written gives the same value in each run.
    s += "    for (int i = 0; i < " + N(m_rkCode.TempRegisters()) + "; ++i) r[i] = vec4(0.0);\n"
         "    for (int i = 0; i < " + N(kTextureSets) + "; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "    for (int i = 0; i < " + N(kVertexOutputs) + "; ++i) o[i] = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "    Program();\n";
    // Must come after Program has filled o# and before the lines below, which read oPos, oD, oT
    // and oFog.
    if (m_uiVersion >= kShaderModel3_0) s += OutputsByUsage();
    // Converts Direct3D's clip space to OpenGL's. Depth runs from 0 to w there and from -w to w
    // here: z = 0 gives -w and z = w gives w. y is negated because surfaces keep their top row
    // first. The half-pixel shift makes up for Direct3D 9 placing pixel centres at whole numbers,
    // and it is multiplied by w so that the perspective division leaves it at half a pixel.
    s += "    gl_Position = vec4(oPos.x + uHalfPixel.x * oPos.w, -oPos.y + uHalfPixel.y * oPos.w, 2.0 * oPos.z - oPos.w, oPos.w);\n"
         "    vColor0 = clamp(oD[0], 0.0, 1.0);\n"
         "    vColor1 = clamp(oD[1], 0.0, 1.0);\n";
    for (std::uint32_t t = 0; t < kTextureSets; ++t) s += "    vTex" + N(t) + " = oT[" + N(t) + "];\n";
    // Clip-space w is the depth in front of the camera under a perspective projection; the
    // fragment side uses it as the distance for table fog.
    s += "    vFog = oFog;\n    vEyeDepth = oPos.w;\n}\n";
    return s;
}

// One attribute for each location a declared input reads, however many inputs read it.
std::string Writer::Attributes() const {
    // A flag per location instead of a line per input, because two inputs with the same usage
    // would otherwise declare the same attribute name twice.
    std::array<bool, kLocationCount> locations = {};
    for (std::uint32_t i = 0; i < kVertexInputs; ++i) {
        const int location = InputLocationOf(i);
        if (location != kNoLocation) locations[static_cast<std::size_t>(location)] = true;
    }
    std::string s;
    for (std::uint32_t l = 0; l < kLocationCount; ++l) {
        if (locations[l]) s += "layout(location = " + N(l) + ") in vec4 aIn" + N(l) + ";\n";
    }
    return s;
}

// Vertex 3.0 outputs reach the places of the earlier versions' by their declared usage.
std::string Writer::OutputsByUsage() const {
    std::string s;
    for (std::uint32_t i = 0; i < kVertexOutputs; ++i) {
        const std::int32_t usage = m_aiOutputUsage[i];
        // An output without a declaration has no place to go, so whatever the program wrote to it
        // is dropped.
        if (usage == kUndeclared) continue;
        const std::uint32_t kind = UsageOf(usage);
        const std::uint32_t index = UsageIndexOf(usage);
        const std::string o = "o[" + N(i) + "]";
        if ((kind == kDeclUsagePosition || kind == kDeclUsagePositionT) && index == 0) s += "    oPos = " + o + ";\n";
        // Just the two colours and eight texture sets of the earlier versions have a varying; an
        // output with a higher index is left out here because no array slot exists for it.
        if (kind == kDeclUsageColor && index < 2) s += "    oD[" + N(index) + "] = " + o + ";\n";
        if (kind == kDeclUsageTexCoord && index < kTextureSets) s += "    oT[" + N(index) + "] = " + o + ";\n";
        if (kind == kDeclUsageFog) s += "    oFog = " + o + ".x;\n";
        if (kind == kDeclUsagePSize) s += "    oPts = " + o + ".x;\n";
    }
    return s;
}

// Assembles the fragment shader. After Program, main takes the colour, applies alpha test and fog
// to it, and then writes the outputs; the test and fog touch output 0 alone.
std::string Writer::Fragment() {
    std::string s = "#version 330 core\n";
    s += Varyings("in");
    s += "uniform vec4 uFog;\nuniform vec4 uFogColor;\nuniform int uAlphaRef;\n"
         "uniform vec4 uBumpMatrix[" + N(kTextureStages) + "];\nuniform vec4 uBumpLuminance[" + N(kTextureStages) + "];\n";
    s += SamplerUniforms(kPixelSamplers);
    const bool v1 = m_uiVersion < kShaderModel2_0;
    for (std::uint32_t i = 0; i < kColorOutputs; ++i) {
        // Output 0 is always declared because main always writes it. The others are declared under
        // the same condition as the assignments near the end, and the two must stay in step.
        if (i == 0 || m_abColorOut[i]) s += "layout(location = " + N(i) + ") out vec4 oColor" + N(i) + ";\n";
    }
    s += Registers();
    s += "vec4 v[" + N(kPixelInputs) + "];\nvec4 t[" + N(kTextureSets) + "];\nvec4 oC[" + N(kColorOutputs) +
         "];\nfloat oDepth;\nvec3 texm = vec3(0.0);\n";
    s += Body();
    s += "void main() {\n";
    // Pixel 1.x colours arrive clamped; its texture registers start as their coordinates.
    s += v1 ? "    v[0] = clamp(vColor0, 0.0, 1.0);\n    v[1] = clamp(vColor1, 0.0, 1.0);\n"
            : "    v[0] = vColor0;\n    v[1] = vColor1;\n";
    // Lets texkill test t# as plain coordinates, and lets later instructions read coordinates that
    // no texture operation has replaced.
    for (std::uint32_t i = 0; i < kTextureSets; ++i) s += "    t[" + N(i) + "] = vTex" + N(i) + ";\n";
    // Sets the registers to known values, as the vertex side does. The depth starts as the pixel's
    // own, so a path through the program that never writes it leaves the depth unchanged.
    s += "    for (int i = 0; i < " + N(m_rkCode.TempRegisters()) + "; ++i) r[i] = vec4(0.0);\n"
         "    for (int i = 0; i < " + N(kColorOutputs) + "; ++i) oC[i] = vec4(0.0);\n"
         "    oDepth = gl_FragCoord.z;\n"
         "    Program();\n";
    // Pixel 1.x leaves its colour in r0.
    s += v1 ? "    vec4 current = clamp(r[0], 0.0, 1.0);\n" : "    vec4 current = oC[0];\n";
    s += AlphaTestAndFog();
    s += "    oColor0 = current;\n";
    // Starts at 1, since output 0 has just been written from `current`. These are stored as the
    // program left them.
    for (std::uint32_t i = 1; i < kColorOutputs; ++i) {
        if (m_abColorOut[i]) s += "    oColor" + N(i) + " = oC[" + N(i) + "];\n";
    }
    // Written only when the code sets a depth, because a shader that assigns gl_FragDepth
    // generally loses the early depth test.
    if (m_bDepthOut) s += "    gl_FragDepth = clamp(oDepth, 0.0, 1.0);\n";
    s += "}\n";
    return s;
}

// The alpha test and fog the fixed-function stages would apply after the program, on `current`.
std::string Writer::AlphaTestAndFog() const {
    std::string s;
    // A function of 0 means the test is off. The state is built into the text, so changing the
    // function needs another variant, while the reference is a uniform and can change freely.
    if (m_rkVariant.m_ucAlphaFunc != 0) {
        // Alpha is rounded to 0 to 255, the scale of uAlphaRef: 0.5 gives floor(127.5 + 0.5) =
        // 128. The local must be called "alpha", because the condition from AlphaCompare uses that
        // name.
        s += "    int alpha = int(floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5));\n"
             "    if (!(" + std::string(FfShaderGen::AlphaCompare(m_rkVariant.m_ucAlphaFunc)) + ")) discard;\n";
    }
    // Table fog, worked out per pixel from the depth, takes precedence; the vertex program's own
    // factor is used when there is none. In both cases a factor of 1 keeps the colour and 0 gives
    // the pure fog colour, and alpha is left alone.
    if (m_rkVariant.m_ucTableFog != kFfFogNone) {
        s += "    current.rgb = mix(uFogColor.rgb, current.rgb, " + FfShaderGen::FogFactor(m_rkVariant.m_ucTableFog, "vEyeDepth") +
             ");\n";
    } else if (m_rkVariant.m_ucVertexFog != kFfFogNone) {
        s += "    current.rgb = mix(uFogColor.rgb, current.rgb, clamp(vFog, 0.0, 1.0));\n";
    }
    return s;
}

}  // namespace

// `code` must hold a vertex program: the Writer takes register names and uniform prefixes from the
// code's own kind, not from the function called. The Writer lives for this call alone, so its
// references stay valid.
std::string GfxBytecodeTranslator::VertexSource(const GfxShaderStream& code, const GfxShaderVariant& variant) {
    return Writer(code, variant).Vertex();
}

// `code` must hold a pixel program, and `variant` must agree with the vertex shader's on flat
// shading for the two to link.
std::string GfxBytecodeTranslator::FragmentSource(const GfxShaderStream& code, const GfxShaderVariant& variant) {
    return Writer(code, variant).Fragment();
}

}  // namespace gfx
