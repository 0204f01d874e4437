/*
 * Reads a shader token stream into instructions and comments, and refuses it at the first rule it
 * breaks. GfxShaderStream::Read runs a Reader once over the tokens. The version token comes first,
 * because register counts and operation ranges are looked up by it; each instruction is then
 * decoded, has its operands checked, and last its flow control. Declarations, open blocks, labels
 * and calls are gathered on the way, and what depends on the whole program is tested after the end
 * token. A failure leaves an error text and an empty stream object.
 */
#include "platform/gfx/GfxShaderStream.h"

#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <cstdio>

namespace gfx {

namespace {

// The version token: kind in the high half, major << 8 | minor in the low half.
constexpr std::uint32_t kVersionKindMask = 0xFFFF0000u;
// The masked value is compared as a plain number: 2.0 is 0x0200 and 1.4 is 0x0104, so a later
// version is a larger number.
constexpr std::uint32_t kVersionNumberMask = 0x0000FFFFu;
// Bit 29 of an instruction token has no meaning and must stay clear.
constexpr std::uint32_t kInstructionReservedBit = 0x20000000u;
// A destination's shift is a signed 4-bit field; pixel 1.x allows up to times or divided by 8.
constexpr std::uint32_t kShiftSignBit = 8;
constexpr std::int32_t kShiftFieldRange = 16;
constexpr std::int32_t kMaxResultShift = 3;
// ReadDestination refuses values greater than this union, which works as long as the three flags
// fill the lowest bits without a gap.
constexpr std::uint32_t kAllResultMods = kShaderResultSaturate | kShaderResultPartialPrecision | kShaderResultCentroid;
constexpr std::uint32_t kSwizzleSelectorMask = 3;
constexpr std::uint32_t kLabelCount = 2048;
// Vertex inputs and outputs and samplers are declared in files of at most this many.
constexpr std::size_t kDeclaredFileSize = 16;
// texdepth takes its depth from this temporary.
constexpr std::uint32_t kTexDepthRegister = 5;
// bem writes exactly red and green.
constexpr std::uint32_t kRedGreenMask = 0x3;

// A version must match an entry of its list exactly; lying between two known versions is not
// enough.
constexpr std::uint32_t kVertexVersions[] = {kShaderModel1_1, kShaderModel2_0, kShaderModel2x, kShaderModel3_0};
constexpr std::uint32_t kPixelVersions[] = {kShaderModel1_1, kShaderModel1_2, kShaderModel1_3,
                                            kShaderModel1_4, kShaderModel2_0, kShaderModel2x};

// The register type is split over two bit fields of the token. The second shift leaves its bits
// above those of the first, so an OR joins them into one number.
std::uint32_t TypeOf(std::uint32_t token) {
    return ((token & kShaderRegisterTypeMask) >> kShaderRegisterTypeShift) |
           ((token & kShaderRegisterTypeMask2) >> kShaderRegisterTypeShift2);
}

// The token after a relatively addressed operand names its address register as a parameter of
// number 0; the component it reads is its swizzle's x selector.
bool IsAddressToken(std::uint32_t token) {
    return (token & kShaderParamBit) != 0 && (token & kShaderRegisterNumberMask) == 0;
}

std::uint32_t AddressComponent(std::uint32_t token) {
    // After the shift the lowest two bits are the first selector: a swizzle of 0x55 gives 1 (y),
    // and 0xFF gives 3 (w).
    return ((token & kShaderSwizzleMask) >> kShaderSwizzleShift) & kSwizzleSelectorMask;
}

// The source modifiers only pixel 1.x has: bias, sign, complement, x2 and the divides.
bool IsPixelOneModifier(std::uint32_t modifier) {
    // The range test relies on the modifiers from bias to negated x2 having consecutive values;
    // one added between them would count as pixel 1.x too.
    return (modifier >= kShaderSrcBias && modifier <= kShaderSrcX2Negate) || modifier == kShaderSrcDivideZ ||
           modifier == kShaderSrcDivideW;
}

// The flags build on each other: a 3.0 program is also extended. A count of 0 means that the
// version lacks the file, which CheckRegister reports differently from an index that is too high.
std::uint32_t VertexRegisterCount(std::uint32_t type, std::uint32_t version) {
    const bool v1 = version < kShaderModel2_0;
    const bool extended = version >= kShaderModel2x;
    const bool v3 = version >= kShaderModel3_0;
    switch (type) {
    case kShaderRegTemp: return extended ? 32 : 12;
    case kShaderRegInput: return 16;
    case kShaderRegConst: return 256;
    case kShaderRegAddress: return 1;
    // Version 3.0 drops the fixed rasteriser and attribute outputs for twelve general ones; before
    // it, the output type stands for eight registers that need no declaration.
    case kShaderRegRastOut: return v3 ? 0 : 3;
    case kShaderRegAttrOut: return v3 ? 0 : 2;
    case kShaderRegOutput: return v3 ? 12 : 8;
    case kShaderRegConstInt:
    case kShaderRegConstBool: return v1 ? 0 : 16;
    case kShaderRegLoop: return v1 ? 0 : 1;
    case kShaderRegLabel: return v1 ? 0 : kLabelCount;
    case kShaderRegPredicate: return extended ? 1 : 0;
    // Vertex programs can name samplers from 3.0 on only, so any earlier sampler operand or
    // declaration fails in CheckRegister.
    case kShaderRegSampler: return v3 ? 4 : 0;
    default: return 0;
    }
}

std::uint32_t PixelRegisterCount(std::uint32_t type, std::uint32_t version) {
    const bool v1 = version < kShaderModel2_0;
    const bool extended = version >= kShaderModel2x;
    switch (type) {
    // The count grows with the version: 2 up to 1.3, 6 in 1.4, 12 in 2.0 and 32 in 2.x.
    case kShaderRegTemp: return version < kShaderModel1_4 ? 2 : version == kShaderModel1_4 ? 6 : extended ? 32 : 12;
    case kShaderRegInput: return 2;
    case kShaderRegConst: return v1 ? 8 : 32;
    // The type that is a0 in a vertex program is the texture register file here, so code that
    // meets it must also look at the program kind.
    case kShaderRegAddress: return version < kShaderModel1_4 ? 4 : version == kShaderModel1_4 ? 6 : 8;  // t#
    case kShaderRegColorOut: return v1 ? 0 : 4;
    case kShaderRegDepthOut: return v1 ? 0 : 1;
    case kShaderRegSampler: return v1 ? 0 : 16;
    // Pixel programs get integer and boolean constants with 2.x, whereas vertex programs have them
    // from 2.0.
    case kShaderRegConstInt:
    case kShaderRegConstBool: return extended ? 16 : 0;
    case kShaderRegPredicate: return extended ? 1 : 0;
    default: return 0;
    }
}

// How many registers of `type` a version has (0: none).
std::uint32_t RegisterCount(std::uint32_t type, bool pixel, std::uint32_t version) {
    return pixel ? PixelRegisterCount(type, version) : VertexRegisterCount(type, version);
}

// The name of an opcode the reader has already found.
std::string OpName(std::uint32_t opcode) { return FindShaderOp(opcode)->m_pcName; }

const char* RegisterName(std::uint32_t type) {
    // Indexed by register type number, so the order must follow the type constants. A token can
    // carry a number beyond the table, which the bound below turns into "unknown".
    static const char* const kNames[kShaderRegTypeCount] = {
        "temporary", "input",   "constant", "address/texture", "rasteriser output", "attribute output",
        "output",    "integer constant", "colour output", "depth output", "sampler", "constant",
        "constant",  "constant", "boolean constant", "loop counter", "half temporary", "miscellaneous",
        "label",     "predicate"};
    return type < kShaderRegTypeCount ? kNames[type] : "unknown";
}

// Walks one stream once, with m_uiAt as its cursor. The Read methods consume tokens and the Check
// methods test what was decoded; each returns false after writing the error, and callers pass that
// straight up, so the first problem ends the run. The tokens and the error string are only
// referred to and must outlive the reader.
class Reader {
public:
    Reader(std::span<const std::uint32_t> tokens, bool pixel, std::string& error)
        : m_kTokens(tokens), m_bPixel(pixel), m_rkError(error) {}

    bool Run(std::uint32_t& version, std::vector<GfxShaderInstruction>& instructions,
             std::vector<GfxShaderComment>& comments, std::uint32_t& used);
    // One past the last token taken. A bad version token, at index 0, therefore gives 1, and a
    // stream that ends too early gives its full length.
    std::uint32_t At() const { return m_uiAt; }

private:
    // The open flow-control blocks, innermost last.
    enum class Block : char { If, Else, Loop, Rep };

    // Returns false so that a check can report and leave in one statement. All three numbers are
    // handed to snprintf; those the format does not use are ignored, and text longer than the
    // buffer is cut.
    bool Fail(const char* format, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0) {
        char text[200];
        std::snprintf(text, sizeof(text), format, a, b, c);
        char where[40];
        std::snprintf(where, sizeof(where), " (token %u)", m_uiAt);
        m_rkError = std::string(text) + where;
        return false;
    }
    // Takes text that is already put together, for messages with register or operation names in
    // them; nothing in it is read as a format.
    bool FailText(const std::string& text) {
        m_rkError = text + " (token " + std::to_string(m_uiAt) + ")";
        return false;
    }
    // The bounds check for all single-token reads. The cursor moves only when a token was there,
    // so it never passes the end of the stream.
    bool Next(std::uint32_t& token) {
        if (m_uiAt >= m_kTokens.size()) return Fail("the stream ends inside an instruction or before its end token");
        token = m_kTokens[m_uiAt++];
        return true;
    }
    // Later checks index the declaration arrays and the label flags without a test of their own
    // and depend on this one. Those arrays have 16 entries, and no declared file is larger: at
    // most 16 inputs, 12 outputs of vertex 3.0 and 16 samplers. Labels stop at kLabelCount, the
    // size of m_kLabels. Raising a count means raising the array as well.
    bool CheckRegister(std::uint32_t type, std::uint32_t index) {
        const std::uint32_t count = RegisterCount(type, m_bPixel, m_uiVersion);
        if (count == 0) return FailText("a " + std::string(RegisterName(type)) + " register does not exist in this version");
        if (index >= count) return Fail("register index %u is beyond its file of %u", index, count);
        return true;
    }
    bool IsPixel1() const { return m_bPixel && m_uiVersion < kShaderModel2_0; }
    bool ReadVersion();
    bool ReadDestination(GfxShaderDestination& destination);
    bool ReadSource(GfxShaderSource& source);
    bool ReadInstruction(std::uint32_t token, GfxShaderInstruction& instruction);
    bool CheckControl(std::uint32_t opcode, std::uint32_t control);
    bool ReadOperands(const GfxShaderOpInfo& info, GfxShaderInstruction& instruction);
    bool ReadDeclaration(GfxShaderInstruction& instruction);
    bool ReadDefinition(GfxShaderInstruction& instruction);
    bool ReadComment(std::uint32_t token, std::vector<GfxShaderComment>& comments);
    bool CheckEnd();
    bool CheckOperands(const GfxShaderInstruction& instruction);
    bool CheckDeclaration(const GfxShaderInstruction& instruction);
    bool CheckDestinationFile(const GfxShaderInstruction& instruction);
    bool CheckSourceFile(const GfxShaderInstruction& instruction, std::uint32_t i);
    bool CheckOperandKinds(const GfxShaderInstruction& instruction);
    bool CheckSampling(const GfxShaderInstruction& instruction);
    bool CheckPixelOneTexture(const GfxShaderInstruction& instruction);
    bool CheckFlow(const GfxShaderInstruction& instruction);

    std::span<const std::uint32_t> m_kTokens;
    bool m_bPixel;
    std::string& m_rkError;
    std::uint32_t m_uiAt = 0;
    // Set by ReadVersion, which must run before any operand is read: the register counts and most
    // rules depend on it.
    std::uint32_t m_uiVersion = 0;
    // Used as a stack: an opening operation pushes, its end pops, and it must be empty at a label,
    // a ret and the end of the program.
    std::vector<Block> m_kNesting;
    // True from a label to the next ret. Together with m_bMainReturned it tells whether an
    // instruction belongs to any routine.
    bool m_bInSubroutine = false;
    bool m_bMainReturned = false;
    std::vector<bool> m_kLabels = std::vector<bool>(kLabelCount, false);
    // Labels named by calls, with repeats, kept until CheckEnd because a label may come later in
    // the stream than its call.
    std::vector<std::uint32_t> m_kCalled;
    // Declared vertex inputs and outputs (3.0) and samplers: the only ones that may be used.
    std::array<bool, kDeclaredFileSize> m_abInputs = {};
    std::array<bool, kDeclaredFileSize> m_abOutputs = {};
    std::array<bool, kDeclaredFileSize> m_abSamplers = {};
    std::uint32_t m_uiPhases = 0;
};

// Takes one token, or two when the register is addressed relatively. Declarations and definitions
// come through here as well, so the rules on unused bits, modifiers, shifts and masks hold for
// them too.
bool Reader::ReadDestination(GfxShaderDestination& destination) {
    std::uint32_t token = 0;
    if (!Next(token)) return false;
    if (!(token & kShaderParamBit)) return Fail("a destination token lacks its parameter bit");
    destination.m_uiType = TypeOf(token);
    destination.m_uiIndex = token & kShaderRegisterNumberMask;
    destination.m_uiMask = (token & kShaderWriteMaskMask) >> kShaderWriteMaskShift;
    destination.m_uiResultMod = (token & kShaderResultModMask) >> kShaderResultModShift;
    const std::uint32_t shift = (token & kShaderShiftMask) >> kShaderShiftShift;
    // Extends the sign of the 4-bit field: 1 to 7 stay as they are and 8 to 15 lose 16, so 15
    // becomes -1 and 13 becomes -3.
    destination.m_iShift = static_cast<std::int32_t>(shift) - (shift >= kShiftSignBit ? kShiftFieldRange : 0);
    if (token & kShaderParamUnusedBits) return Fail("a destination token sets unused bits");
    if (destination.m_uiResultMod > kAllResultMods) return Fail("result modifier %u is unknown", destination.m_uiResultMod);
    if (destination.m_iShift != 0 &&
        (!IsPixel1() || destination.m_iShift > kMaxResultShift || destination.m_iShift < -kMaxResultShift)) {
        // The message shows the raw field, so a refused shift of -4 appears as 12.
        return Fail("result shift %u is not allowed here", shift);
    }
    if (destination.m_uiMask == 0) return Fail("a destination writes no component");
    if (token & kShaderRelativeBit) {
        // Only the outputs of vertex 3.0, indexed by the loop counter.
        if (m_bPixel || m_uiVersion < kShaderModel3_0 || destination.m_uiType != kShaderRegOutput) {
            return Fail("relative addressing of a destination is not allowed here");
        }
        std::uint32_t address = 0;
        // The extra token moves the cursor, so it counts towards the instruction's length.
        if (!Next(address)) return false;
        if (!IsAddressToken(address) || TypeOf(address) != kShaderRegLoop) {
            return Fail("a relative destination names no loop counter");
        }
        destination.m_bRelative = true;
        destination.m_uiRelativeComponent = AddressComponent(address);
    }
    // For a relative destination this tests the base index alone; what the loop counter adds is
    // known only when the program runs.
    return CheckRegister(destination.m_uiType, destination.m_uiIndex);
}

// Takes one token, or two for a relative operand from version 2.0 on. The modifier is tested
// against the version here, while whether the operation may read this register is left to
// CheckSourceFile.
bool Reader::ReadSource(GfxShaderSource& source) {
    std::uint32_t token = 0;
    if (!Next(token)) return false;
    if (!(token & kShaderParamBit)) return Fail("a source token lacks its parameter bit");
    source.m_uiType = TypeOf(token);
    source.m_uiIndex = token & kShaderRegisterNumberMask;
    source.m_uiSwizzle = (token & kShaderSwizzleMask) >> kShaderSwizzleShift;
    source.m_uiModifier = (token & kShaderSourceModMask) >> kShaderSourceModShift;
    if (token & kShaderParamUnusedBits) return Fail("a source token sets unused bits");
    const std::uint32_t modifier = source.m_uiModifier;
    if (modifier >= kShaderSrcModCount) return Fail("source modifier %u is unknown", modifier);
    if (IsPixelOneModifier(modifier) && !IsPixel1()) {
        return Fail("source modifier %u exists only in pixel programs 1.x", modifier);
    }
    if ((modifier == kShaderSrcAbs || modifier == kShaderSrcAbsNegate) && m_uiVersion < kShaderModel2x) {
        return Fail("source modifier %u needs version 2.x or later", modifier);
    }
    // Logical negation has a meaning only for true or false values; the register type had to be
    // decoded before this test.
    if (modifier == kShaderSrcNot && source.m_uiType != kShaderRegConstBool && source.m_uiType != kShaderRegPredicate) {
        return Fail("only a boolean or predicate can be negated logically");
    }
    if (token & kShaderRelativeBit) {
        const bool constant = source.m_uiType == kShaderRegConst;
        const bool input = source.m_uiType == kShaderRegInput && m_uiVersion >= kShaderModel3_0;
        // Relative reads are for vertex programs: constants in every version, inputs from 3.0 on.
        if (m_bPixel || (!constant && !input)) return Fail("relative addressing is not allowed here");
        source.m_bRelative = true;
        // Version 1.1 has no address token: it always means a0.x.
        if (m_uiVersion >= kShaderModel2_0) {
            std::uint32_t address = 0;
            if (!Next(address)) return false;
            const std::uint32_t addressType = TypeOf(address);
            if (!IsAddressToken(address) || (addressType != kShaderRegAddress && addressType != kShaderRegLoop)) {
                return Fail("a relative source names no address register");
            }
            source.m_uiRelativeType = addressType;
            source.m_uiRelativeComponent = AddressComponent(address);
        }
    }
    // As with destinations, only the base is tested: for c[a0.x + 3] that is 3, whatever a0.x will
    // hold.
    return CheckRegister(source.m_uiType, source.m_uiIndex);
}

// Settles everything the instruction token says by itself before it reads operands, because the
// number and layout of the operands depend on the opcode and version being valid.
bool Reader::ReadInstruction(std::uint32_t token, GfxShaderInstruction& instruction) {
    const std::uint32_t opcode = token & kShaderOpcodeMask;
    const GfxShaderOpInfo* info = FindShaderOp(opcode);
    if (!info) return Fail("opcode %u is unknown", opcode);
    const std::uint32_t low = m_bPixel ? info->m_usPixelMin : info->m_usVertexMin;
    const std::uint32_t high = m_bPixel ? info->m_usPixelMax : info->m_usVertexMax;
    // A lowest version of 0 marks an operation that this kind of program lacks altogether;
    // otherwise the version must lie in the range, both ends included.
    if (low == 0 || m_uiVersion < low || m_uiVersion > high) {
        return FailText(std::string(info->m_pcName) + " does not exist in this version");
    }
    instruction.m_uiOpcode = opcode;
    instruction.m_uiControl = (token & kShaderControlMask) >> kShaderControlShift;
    instruction.m_bPredicated = (token & kShaderPredicatedBit) != 0;
    instruction.m_bCoissue = (token & kShaderCoissueBit) != 0;
    if (token & kInstructionReservedBit) return Fail("an instruction token sets reserved bit 29");
    if (instruction.m_bPredicated && m_uiVersion < kShaderModel2x) return Fail("predication needs version 2.x or later");
    if (instruction.m_bCoissue && !IsPixel1()) return Fail("co-issue exists only in pixel 1.x");
    if (!CheckControl(opcode, instruction.m_uiControl)) return false;

    const std::uint32_t length = (token & kShaderLengthMask) >> kShaderLengthShift;
    // The count of operand tokens is measured as the distance the cursor moves. In vertex 2.0,
    // "add r0, r1, c[a0.x]" takes 4: a destination, two sources and the address token. In 1.1 the
    // same line takes 3.
    const std::uint32_t start = m_uiAt;
    if (!ReadOperands(*info, instruction)) return false;
    // Before version 2.0 the length is optional (0), but must be right when given.
    const std::uint32_t read = m_uiAt - start;
    if ((m_uiVersion >= kShaderModel2_0 || length != 0) && length != read) {
        return Fail("the instruction's length %u differs from its %u operand tokens", length, read);
    }
    // The order matters: CheckFlow uses a source index as a label number, which holds only once
    // CheckOperands has found the operand to be a label.
    return CheckOperands(instruction) && CheckFlow(instruction);
}

// The control bits mean different things by opcode: a comparison for ifc, breakc and setp, and a
// kind of lookup for texld in pixel 2.0 and later. For everything else they must be clear, tex of
// pixel 1.x included.
bool Reader::CheckControl(std::uint32_t opcode, std::uint32_t control) {
    if (opcode == kOpIfc || opcode == kOpBreakc || opcode == kOpSetP) {
        if (control < kShaderCmpGreater || control > kShaderCmpLessEqual) return Fail("comparison %u is unknown", control);
    } else if (opcode == kOpTex && m_bPixel && m_uiVersion >= kShaderModel2_0) {
        if (control > kShaderTexldBias) return Fail("texld control %u is unknown", control);
    } else if (control != 0) {
        return Fail("opcode %u takes no controls", opcode);
    }
    return true;
}

bool Reader::ReadOperands(const GfxShaderOpInfo& info, GfxShaderInstruction& instruction) {
    const std::uint32_t opcode = instruction.m_uiOpcode;
    // Declarations and definitions carry a usage token or raw values, which must not be decoded as
    // source operands, so they have readers of their own.
    if (opcode == kOpDcl) return ReadDeclaration(instruction);
    if (opcode == kOpDef || opcode == kOpDefI || opcode == kOpDefB) return ReadDefinition(instruction);
    if (opcode == kShaderPhaseOpcode) return true;
    // One opcode can take a different number of sources in different versions, so the count is
    // asked for with the version and program kind.
    const std::uint32_t sources = ShaderOpSources(info, m_uiVersion, m_bPixel);
    instruction.m_bHasDestination = info.m_ucDestinations != 0;
    if (instruction.m_bHasDestination && !ReadDestination(instruction.m_kDestination)) return false;
    instruction.m_uiSourceCount = sources;
    for (std::uint32_t i = 0; i < sources; ++i) {
        if (!ReadSource(instruction.m_akSources[i])) return false;
    }
    if (instruction.m_bPredicated) {
        if (!ReadSource(instruction.m_kPredicate)) return false;
        if (instruction.m_kPredicate.m_uiType != kShaderRegPredicate) return Fail("a predicate source is no predicate");
    }
    return true;
}

// The usage token, then the register declared.
bool Reader::ReadDeclaration(GfxShaderInstruction& instruction) {
    std::uint32_t usage = 0;
    if (!Next(usage)) return false;
    if (!(usage & kShaderParamBit)) return Fail("a declaration's usage token lacks its parameter bit");
    // Usage and texture type are both taken from the one token, although only one applies: which
    // it is depends on the register, and that comes in the next token. CheckDeclaration chooses.
    instruction.m_uiUsage = usage & kShaderUsageMask;
    instruction.m_uiUsageIndex = (usage & kShaderUsageIndexMask) >> kShaderUsageIndexShift;
    instruction.m_uiTextureType = (usage & kShaderTextureTypeMask) >> kShaderTextureTypeShift;
    instruction.m_bHasDestination = true;
    return ReadDestination(instruction.m_kDestination);
}

// The register defined, then its raw values: four, or one for defb.
bool Reader::ReadDefinition(GfxShaderInstruction& instruction) {
    instruction.m_bHasDestination = true;
    if (!ReadDestination(instruction.m_kDestination)) return false;
    // The values are kept as bit patterns, whatever their type. With the register token, def and
    // defi take 5 operand tokens and defb takes 2, and the length check expects the same.
    const std::uint32_t values = instruction.m_uiOpcode == kOpDefB ? 1 : 4;
    for (std::uint32_t i = 0; i < values; ++i) {
        if (!Next(instruction.m_auiValues[i])) return false;
    }
    return true;
}

// Declarations and definitions are settled in the switch and must not go further:
// CheckDestinationFile refuses constants and samplers, which ordinary operations cannot write.
bool Reader::CheckOperands(const GfxShaderInstruction& in) {
    const std::uint32_t destinationType = in.m_kDestination.m_uiType;
    switch (in.m_uiOpcode) {
    case kOpDcl: return CheckDeclaration(in);
    case kOpDef: return destinationType == kShaderRegConst ? true : Fail("def writes no float constant");
    case kOpDefI: return destinationType == kShaderRegConstInt ? true : Fail("defi writes no integer constant");
    case kOpDefB: return destinationType == kShaderRegConstBool ? true : Fail("defb writes no boolean constant");
    default: break;
    }
    if (in.m_bHasDestination && !CheckDestinationFile(in)) return false;
    for (std::uint32_t i = 0; i < in.m_uiSourceCount; ++i) {
        if (!CheckSourceFile(in, i)) return false;
    }
    return CheckOperandKinds(in);
}

bool Reader::CheckDeclaration(const GfxShaderInstruction& in) {
    const GfxShaderDestination& d = in.m_kDestination;
    // Samplers come first because they are judged by texture type; the vertex registers below are
    // judged by usage.
    if (d.m_uiType == kShaderRegSampler) {
        if (in.m_uiTextureType < kShaderTexture2D || in.m_uiTextureType > kShaderTextureVolume) {
            return Fail("sampler texture type %u is unknown", in.m_uiTextureType);
        }
        // The index was bounded when the destination was read. Declaring the same register again
        // just sets the flag once more.
        m_abSamplers[d.m_uiIndex] = true;
        return true;
    }
    const bool vertexInput = !m_bPixel && d.m_uiType == kShaderRegInput;
    // Outputs are declared from 3.0 on; in an earlier vertex program such a declaration falls
    // through to the failure at the end.
    const bool vertexOutput = !m_bPixel && d.m_uiType == kShaderRegOutput && m_uiVersion >= kShaderModel3_0;
    if (vertexInput || vertexOutput) {
        if (in.m_uiUsage > kDeclUsageSample) return Fail("usage %u is unknown", in.m_uiUsage);
        (vertexInput ? m_abInputs : m_abOutputs)[d.m_uiIndex] = true;
        return true;
    }
    // Accepted but not recorded, since CheckSourceFile asks for declarations of vertex inputs and
    // of samplers, not of these.
    if (m_bPixel && (d.m_uiType == kShaderRegInput || d.m_uiType == kShaderRegAddress)) return true;
    return FailText("a declaration names a " + std::string(RegisterName(d.m_uiType)) + " register");
}

// Whether the operation may write the destination's register file at all.
bool Reader::CheckDestinationFile(const GfxShaderInstruction& in) {
    const std::uint32_t op = in.m_uiOpcode;
    const GfxShaderDestination& d = in.m_kDestination;
    // Files that the switch does not list stay refused, constants, samplers and labels among them.
    bool allowed = false;
    switch (d.m_uiType) {
    case kShaderRegTemp: allowed = true; break;
    case kShaderRegAddress:
        // Vertex a0 through mov (1.1) or mova; pixel 1.x texture registers, and the
        // coordinates texkill tests.
        allowed = m_bPixel ? m_uiVersion < kShaderModel1_4 || op == kOpTexKill
                           : ((op == kOpMov && m_uiVersion < kShaderModel2_0) || op == kOpMova);
        break;
    case kShaderRegRastOut:
    case kShaderRegAttrOut:
    case kShaderRegOutput:
        allowed = !m_bPixel;
        // A relative write skips the declaration test, because the register it reaches is not
        // known until the program runs.
        if (allowed && d.m_uiType == kShaderRegOutput && m_uiVersion >= kShaderModel3_0 && !d.m_bRelative &&
            !m_abOutputs[d.m_uiIndex]) {
            return Fail("output o%u is written without a declaration", d.m_uiIndex);
        }
        break;
    case kShaderRegColorOut:
    case kShaderRegDepthOut: allowed = m_bPixel; break;
    case kShaderRegPredicate: allowed = op == kOpSetP; break;
    default: break;
    }
    if (!allowed) return FailText(OpName(op) + " cannot write a " + RegisterName(d.m_uiType) + " register");
    // The switch lets any operation write a temporary, so "mova r0, c0" gets this far. These two
    // tests ask the reverse question: whether the operation got the one file it must write.
    if (op == kOpMova && d.m_uiType != kShaderRegAddress) return Fail("mova writes no address register");
    if (op == kOpSetP && d.m_uiType != kShaderRegPredicate) return Fail("setp writes no predicate");
    return true;
}

// Whether the operation may read source `i`'s register file at all.
bool Reader::CheckSourceFile(const GfxShaderInstruction& in, std::uint32_t i) {
    const std::uint32_t op = in.m_uiOpcode;
    const GfxShaderSource& s = in.m_akSources[i];
    bool allowed = false;
    switch (s.m_uiType) {
    case kShaderRegTemp:
    case kShaderRegConst: allowed = true; break;
    case kShaderRegInput:
        allowed = true;
        // Applies to every vertex version, 1.1 included. Relative reads are exempt because their
        // register is unknown here, and pixel inputs may be read undeclared.
        if (!m_bPixel && !s.m_bRelative && !m_abInputs[s.m_uiIndex]) {
            return Fail("input v%u is read without a declaration", s.m_uiIndex);
        }
        break;
    case kShaderRegAddress: allowed = m_bPixel; break;  // t#
    case kShaderRegSampler:
        allowed = (op == kOpTex || op == kOpTexLdl || op == kOpTexLdd) && i == 1;
        if (allowed && !m_abSamplers[s.m_uiIndex]) return Fail("sampler s%u is used without a declaration", s.m_uiIndex);
        break;
    // In loop the counter is source 0 and the integer constant source 1; rep has no counter, so
    // its constant is source 0.
    case kShaderRegConstInt: allowed = (op == kOpLoop && i == 1) || (op == kOpRep && i == 0); break;
    case kShaderRegConstBool: allowed = op == kOpIf || (op == kOpCallNz && i == 1); break;
    case kShaderRegLoop: allowed = op == kOpLoop && i == 0; break;
    case kShaderRegLabel: allowed = (op == kOpCall || op == kOpCallNz || op == kOpLabel) && i == 0; break;
    case kShaderRegPredicate: allowed = op == kOpIf || op == kOpBreakP || (op == kOpCallNz && i == 1); break;
    default: break;
    }
    if (!allowed) return FailText(OpName(op) + " cannot read a " + RegisterName(s.m_uiType) + " register");
    return true;
}

// The operand registers particular operations need.
bool Reader::CheckOperandKinds(const GfxShaderInstruction& in) {
    const GfxShaderDestination& d = in.m_kDestination;
    auto sourceType = [&](std::uint32_t i) { return in.m_akSources[i].m_uiType; };
    // A predicate counts as a boolean for if and callnz, while breakp accepts a predicate alone.
    auto isBoolean = [](std::uint32_t type) { return type == kShaderRegConstBool || type == kShaderRegPredicate; };
    switch (in.m_uiOpcode) {
    case kOpLoop:
        if (sourceType(0) != kShaderRegLoop || sourceType(1) != kShaderRegConstInt) {
            return Fail("loop needs aL and an integer constant");
        }
        return true;
    case kOpRep: return sourceType(0) == kShaderRegConstInt ? true : Fail("rep needs an integer constant");
    case kOpIf: return isBoolean(sourceType(0)) ? true : Fail("if needs a boolean");
    case kOpBreakP: return sourceType(0) == kShaderRegPredicate ? true : Fail("breakp needs a predicate");
    case kOpCall:
    case kOpLabel: return sourceType(0) == kShaderRegLabel ? true : Fail("a label operation names no label");
    case kOpCallNz:
        if (sourceType(0) != kShaderRegLabel || !isBoolean(sourceType(1))) return Fail("callnz needs a label and a boolean");
        return true;
    case kOpTex:
    case kOpTexLdl:
    case kOpTexLdd: return CheckSampling(in);
    case kOpTexDepth:
        if (d.m_uiType != kShaderRegTemp || d.m_uiIndex != kTexDepthRegister) return Fail("texdepth writes no r5");
        return true;
    case kOpBem:
        // The register number picks the stage whose bump matrix applies.
        if (d.m_uiType != kShaderRegTemp || d.m_uiMask != kRedGreenMask) return Fail("bem writes no red and green of a temporary");
        return true;
    case kOpTexCoord:
    case kOpTexKill:
    case kOpTexBem:
    case kOpTexBemL:
    case kOpTexReg2Ar:
    case kOpTexReg2Gb:
    case kOpTexReg2Rgb:
    case kOpTexM3x2Pad:
    case kOpTexM3x2Tex:
    case kOpTexM3x3Pad:
    case kOpTexM3x3Tex:
    case kOpTexM3x3Spec:
    case kOpTexM3x3VSpec:
    case kOpTexDp3Tex:
    case kOpTexDp3:
    case kOpTexM3x3:
    case kOpTexM3x2Depth: return CheckPixelOneTexture(in);
    default: return true;
    }
}

// texld (tex of pixel 1.x), texldl and texldd.
bool Reader::CheckSampling(const GfxShaderInstruction& in) {
    const std::uint32_t destinationType = in.m_kDestination.m_uiType;
    // When the operation has no sources this is the default of an operand that was never read, so
    // it is used only under the 1.4 test.
    const std::uint32_t coordinatesType = in.m_akSources[0].m_uiType;
    // The count is tested first because tex of pixel 1.x can have fewer than two sources and then
    // names no sampler.
    if (in.m_uiSourceCount >= 2 && in.m_akSources[1].m_uiType != kShaderRegSampler) return Fail("texld samples no sampler");
    if (m_bPixel && m_uiVersion < kShaderModel1_4 && destinationType != kShaderRegAddress) {
        return Fail("tex writes no texture register");
    }
    // A constant or colour input is an allowed source in general and would pass CheckSourceFile,
    // so 1.4 coordinates are narrowed to t# and r# here.
    if (m_bPixel && m_uiVersion == kShaderModel1_4 && coordinatesType != kShaderRegAddress && coordinatesType != kShaderRegTemp) {
        return Fail("texld reads no coordinates");
    }
    return true;
}

// The texture operations of pixel 1.x: before 1.4 they read and write texture registers only
// (texm3x3spec reads its eye vector from a constant).
bool Reader::CheckPixelOneTexture(const GfxShaderInstruction& in) {
    const std::uint32_t op = in.m_uiOpcode;
    const GfxShaderDestination& d = in.m_kDestination;
    // From 1.4 on the register file rules no longer apply, so a texkill of pixel 2.0 passes
    // through here without further demands.
    const bool textureRegistersOnly = m_uiVersion < kShaderModel1_4;
    if (textureRegistersOnly && d.m_uiType != kShaderRegAddress) return Fail("opcode %u writes no texture register", op);
    // A matrix's last row follows its other rows on the registers before it.
    if ((op == kOpTexM3x2Tex || op == kOpTexM3x2Depth) && d.m_uiIndex < 1) return Fail("texm3x2 ends on t0");
    // Three rows need two registers before the last one: a matrix that ends on t2 has its first
    // rows on t0 and t1, and one that ends on t1 has no room.
    if ((op == kOpTexM3x3Tex || op == kOpTexM3x3 || op == kOpTexM3x3Spec || op == kOpTexM3x3VSpec) && d.m_uiIndex < 2) {
        return Fail("texm3x3 ends before t2");
    }
    if (!textureRegistersOnly || op == kOpTexM3x3Spec) return true;
    for (std::uint32_t i = 0; i < in.m_uiSourceCount; ++i) {
        if (in.m_akSources[i].m_uiType != kShaderRegAddress) return Fail("opcode %u reads no texture register", op);
    }
    return true;
}

// Both checks and updates the block, subroutine and label state, so it must see each instruction
// exactly once and in stream order.
bool Reader::CheckFlow(const GfxShaderInstruction& in) {
    const std::uint32_t op = in.m_uiOpcode;
    // Looks at the innermost block alone, so blocks must close in the reverse order of opening: an
    // endif cannot close an if while a loop opened inside it is still open.
    auto open = [&](Block kind) { return !m_kNesting.empty() && m_kNesting.back() == kind; };
    auto inLoop = [&]() {
        // Searches all open blocks, since a break commonly stands in an if within the loop it
        // leaves.
        return std::any_of(m_kNesting.begin(), m_kNesting.end(),
                           [](Block kind) { return kind == Block::Loop || kind == Block::Rep; });
    };
    // After a ret nothing can be reached except through a label. In "ret, label l0, mov, ret" the
    // label puts the reader into a subroutine, so the mov passes; another mov after the second ret
    // fails.
    if (m_bMainReturned && !m_bInSubroutine && op != kOpLabel) {
        return Fail("an instruction lies between a return and the next label");
    }
    switch (op) {
    case kShaderPhaseOpcode:
        if (++m_uiPhases > 1) return Fail("a second phase marker");
        break;
    case kOpIf:
    case kOpIfc: m_kNesting.push_back(Block::If); break;
    case kOpElse:
        if (!open(Block::If)) return Fail("else without if");
        // Replacing the entry keeps the depth the same and makes a second else fail, because the
        // top is no longer If; endif accepts either.
        m_kNesting.back() = Block::Else;
        break;
    case kOpEndIf:
        if (!open(Block::If) && !open(Block::Else)) return Fail("endif without if");
        m_kNesting.pop_back();
        break;
    case kOpLoop: m_kNesting.push_back(Block::Loop); break;
    case kOpRep: m_kNesting.push_back(Block::Rep); break;
    case kOpEndLoop:
        // Loop and rep are separate kinds, so an endrep cannot close a loop nor an endloop a rep.
        if (!open(Block::Loop)) return Fail("endloop without loop");
        m_kNesting.pop_back();
        break;
    case kOpEndRep:
        if (!open(Block::Rep)) return Fail("endrep without rep");
        m_kNesting.pop_back();
        break;
    case kOpBreak:
    case kOpBreakc:
    case kOpBreakP:
        if (!inLoop()) return Fail("break outside a loop");
        break;
    case kOpLabel: {
        if (!m_kNesting.empty()) return Fail("a label inside a flow-control block");
        // In range for m_kLabels because ReadSource has checked it against the label count.
        const std::uint32_t label = in.m_akSources[0].m_uiIndex;
        if (m_kLabels[label]) return Fail("label l%u is defined twice", label);
        m_kLabels[label] = true;
        m_bInSubroutine = true;
        break;
    }
    case kOpRet:
        // A ret ends the subroutine it is in, or else the main program: only labels follow.
        if (!m_kNesting.empty()) return Fail("ret inside a flow-control block");
        m_bInSubroutine = false;
        m_bMainReturned = true;
        break;
    case kOpCall:
    // Only noted here; whether the label exists is decided in CheckEnd.
    case kOpCallNz: m_kCalled.push_back(in.m_akSources[0].m_uiIndex); break;
    default: break;
    }
    return true;
}

bool Reader::ReadVersion() {
    std::uint32_t token = 0;
    if (!Next(token)) return false;
    // The high half must fit the kind the caller asked for, so a vertex stream read as a pixel
    // program stops at its first token.
    if ((token & kVersionKindMask) != (m_bPixel ? kShaderPixelVersion : kShaderVertexVersion)) {
        return Fail(m_bPixel ? "version token 0x%08X is not one of a pixel program"
                             : "version token 0x%08X is not one of a vertex program",
                    token);
    }
    // Stored before the lookup so that the message can name it: a low half of 0x0105 is reported
    // as version 1.5.
    m_uiVersion = token & kVersionNumberMask;
    // The two lists differ in length and so in type; spans give the conditional one common type.
    const std::span<const std::uint32_t> known = m_bPixel ? std::span<const std::uint32_t>(kPixelVersions)
                                                          : std::span<const std::uint32_t>(kVertexVersions);
    if (std::find(known.begin(), known.end(), m_uiVersion) == known.end()) {
        return Fail("version %u.%u is not supported", ShaderVersionMajor(m_uiVersion), ShaderVersionMinor(m_uiVersion));
    }
    return true;
}

// Writes to the caller's objects as it goes, so after a failure they hold the part read so far and
// the caller has to discard it. `used` is set on success alone.
bool Reader::Run(std::uint32_t& version, std::vector<GfxShaderInstruction>& instructions,
                 std::vector<GfxShaderComment>& comments, std::uint32_t& used) {
    if (!ReadVersion()) return false;
    version = m_uiVersion;
    for (;;) {
        std::uint32_t token = 0;
        if (!Next(token)) return false;
        // The end token is compared whole, before any of its bits are looked at as an opcode or
        // parameter.
        if (token == kShaderEndToken) break;
        if ((token & kShaderOpcodeMask) == kShaderCommentOpcode && !(token & kShaderParamBit)) {
            if (!ReadComment(token, comments)) return false;
            continue;
        }
        // ReadInstruction takes all operands of its operation, so a parameter token here means
        // that there were more of them than the operation has.
        if (token & kShaderParamBit) return Fail("a parameter token stands where an instruction belongs");
        GfxShaderInstruction instruction;
        if (!ReadInstruction(token, instruction)) return false;
        instructions.push_back(instruction);
        if (instructions.size() > kShaderMaxTokens) return Fail("too many instructions");
    }
    if (!CheckEnd()) return false;
    // Counts everything from the version token through the end token, comments included.
    used = m_uiAt;
    return true;
}

// A comment's data is kept in place and skipped.
bool Reader::ReadComment(std::uint32_t token, std::vector<GfxShaderComment>& comments) {
    const std::uint32_t count = (token & kShaderCommentLengthMask) >> kShaderCommentLengthShift;
    // Compared with what is left rather than by adding to the cursor, so a large count cannot
    // wrap. With the cursor at 5 of 8 tokens a count of 3 fits and 4 fails.
    if (count > m_kTokens.size() - m_uiAt) return Fail("a comment of %u tokens runs past the stream", count);
    // The cursor is at the first data token here. Positions count from the start of the stream and
    // stay valid in the copy Read keeps, which starts at the same token.
    comments.push_back({m_uiAt, count});
    m_uiAt += count;
    return true;
}

// What only the whole program shows: every block closed, every subroutine returned from, and
// every call's label defined (a call may name a label defined after it).
bool Reader::CheckEnd() {
    if (!m_kNesting.empty()) return Fail("a flow-control block is not closed");
    if (m_bInSubroutine) return Fail("a subroutine does not end with ret");
    for (std::uint32_t label : m_kCalled) {
        if (!m_kLabels[label]) return Fail("a call to label l%u, which is not defined", label);
    }
    return true;
}

}  // namespace

// Drops the previous contents before reading, so they are lost even when the new stream is
// refused, and `tokens` must not point into this object's own copy.
bool GfxShaderStream::Read(std::span<const std::uint32_t> tokens, bool pixel, std::string& error, std::uint32_t* failedAt) {
    *this = GfxShaderStream();
    error.clear();
    // A longer buffer is not an error by itself: it is read if its end token lies within the first
    // kShaderMaxTokens.
    if (tokens.size() > kShaderMaxTokens) tokens = tokens.first(kShaderMaxTokens);
    Reader reader(tokens, pixel, error);
    std::uint32_t used = 0;
    // The reader fills the members directly, which is why a failure has to clear the object a
    // second time.
    if (!reader.Run(m_uiVersion, m_kInstructions, m_kComments, used)) {
        *this = GfxShaderStream();
        // Written on failure only; a caller's value stays untouched on success.
        if (failedAt) *failedAt = reader.At();
        if (error.empty()) error = "the stream is malformed";
        return false;
    }
    m_bPixel = pixel;
    // Keeps the program through its end token and drops whatever followed it in the caller's
    // buffer.
    m_kTokens.assign(tokens.begin(), tokens.begin() + used);
    return true;
}

// The result includes the end token: if it stands at index 6, the answer is 7. A result of 0 means
// a null pointer or no end token within `limit`, and no token at or past `limit` is read.
std::uint32_t GfxShaderStream::MeasureStream(const std::uint32_t* tokens, std::uint32_t limit) {
    if (!tokens) return 0;
    for (std::uint32_t at = 0; at < limit; ++at) {
        if (tokens[at] == kShaderEndToken) return at + 1;
    }
    return 0;
}

// Depends on the program kind and version of the last successful Read: 256 for vertex programs, 8
// for pixel 1.x and 32 for later pixel versions.
std::uint32_t GfxShaderStream::FloatConstants() const {
    return RegisterCount(kShaderRegConst, m_bPixel, m_uiVersion);
}

std::uint32_t GfxShaderStream::TempRegisters() const { return RegisterCount(kShaderRegTemp, m_bPixel, m_uiVersion); }

}  // namespace gfx
