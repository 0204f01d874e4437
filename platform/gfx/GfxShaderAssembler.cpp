/*
 * Turns shader assembly text into a token stream, line by line. Run blanks the block comments,
 * takes the first statement as the version and hands later ones to Statement, which gathers
 * operand tokens in a local list and appends them only when the whole line has parsed. The version
 * and the kind of program must be known first, because register names, operand counts and token
 * layout depend on them. Errors are collected with their lines, and the recorded start of each
 * statement lets a problem that GfxShaderStream finds afterwards be traced to its line. On failure
 * the caller gets no tokens.
 */
#include "platform/gfx/GfxShaderAssembler.h"

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxShaderStream.h"
#include "platform/gfx/GfxShaderTokens.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace gfx {

namespace {

// Errors past this number are still counted, so the run still fails, but their text is dropped.
constexpr std::uint32_t kMaxErrorLines = 20;
// Longer numbers are refused: no register index comes near.
constexpr std::size_t kMaxNumberDigits = 6;
// The field's mask moved down to bit 0 is also the largest index that fits in it.
constexpr std::uint32_t kMaxUsageIndex = kShaderUsageIndexMask >> kShaderUsageIndexShift;
// From version 2.0 on, an instruction token counts the tokens after it in a 4-bit field.
constexpr std::size_t kMaxOperandTokens = kShaderLengthMask >> kShaderLengthShift;
// defi values lie within plus or minus 2^31 - 1.
constexpr long kMaxIntegerValue = 2147483647L;
// Both strings list the components in the same order, so a letter's position is its component
// number: y and g are both 1.
constexpr std::string_view kXyzw = "xyzw";
constexpr std::string_view kRgba = "rgba";

std::string Lower(std::string_view text) {
    std::string s(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can give.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The result is a view into the caller's text and is valid only as long as that text is. Text made
// of nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A text shorter than the prefix yields a shorter piece, which compares unequal, so no length
// check is needed.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The pieces of `text` between `separator`s, empty ones included.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        // A separator at the end leaves one last empty piece: "a0.x+" gives "a0.x" and "", and the
        // empty one is then refused as an address term. Empty text gives one empty piece, so
        // callers can rely on a first entry.
        pieces.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return pieces;
        at = next + 1;
    }
}

// A whole unsigned decimal number.
bool Number(std::string_view text, std::uint32_t& value) {
    if (text.empty() || text.size() > kMaxNumberDigits) return false;
    // from_chars stops at the first character that is not a digit, so the end has to be compared
    // too: "12x" reads as 12 but is refused. The value may therefore have been overwritten even
    // when the result is false.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The component a letter names (x y z w, or r g b a), or npos.
std::size_t ComponentIndex(char c) {
    const std::size_t at = kXyzw.find(c);
    return at != std::string_view::npos ? at : kRgba.find(c);
}

// The parameter bit and a register type: type bits 0..2 go to token bits 28..30, 3..4 to 11..12.
std::uint32_t ParamType(std::uint32_t type) {
    // For example, type 17 is 10001 in binary: its low three bits, 1, go to bits 28..30, and its
    // upper two, 2, go to bits 11..12.
    return kShaderParamBit | ((type << kShaderRegisterTypeShift) & kShaderRegisterTypeMask) |
           ((type << kShaderRegisterTypeShift2) & kShaderRegisterTypeMask2);
}

// A swizzle that selects `component` in all four places (two bits each).
std::uint32_t ReplicatedSwizzle(std::uint32_t component) { return component * 0x55u; }

// A parsed register name. The two fields for the address register count only when m_bRelative is
// set; their defaults stand for a0.x.
struct Register {
    std::uint32_t m_uiType = 0;
    std::uint32_t m_uiIndex = 0;
    bool m_bRelative = false;
    std::uint32_t m_uiRelativeType = kShaderRegAddress;
    std::uint32_t m_uiRelativeComponent = 0;
};

// Indexed by usage value.
constexpr std::string_view kUsageNames[] = {"position", "blendweight", "blendindices", "normal",   "psize",
                                            "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                            "color",    "fog",         "depth",        "sample"};

struct Comparison {
    const char* m_pcName;
    std::uint32_t m_uiValue;
};
constexpr Comparison kComparisons[] = {{"gt", kShaderCmpGreater},      {"eq", kShaderCmpEqual},
                                       {"ge", kShaderCmpGreaterEqual}, {"lt", kShaderCmpLess},
                                       {"ne", kShaderCmpNotEqual},     {"le", kShaderCmpLessEqual}};

// Source modifiers written after the register, and what a leading "-" makes of them. "_db" and
// "_da" are other names of "_dz" and "_dw"; those two have no negated form.
struct SourceSuffix {
    const char* m_pcName;
    std::uint32_t m_uiPlain;
    // Equal to m_uiPlain when there is no negated form; Source tests for that equality to refuse
    // the minus sign.
    std::uint32_t m_uiNegated;
};
constexpr SourceSuffix kSourceSuffixes[] = {{"bias", kShaderSrcBias, kShaderSrcBiasNegate},
                                            {"bx2", kShaderSrcSign, kShaderSrcSignNegate},
                                            {"x2", kShaderSrcX2, kShaderSrcX2Negate},
                                            {"dz", kShaderSrcDivideZ, kShaderSrcDivideZ},
                                            {"db", kShaderSrcDivideZ, kShaderSrcDivideZ},
                                            {"dw", kShaderSrcDivideW, kShaderSrcDivideW},
                                            {"da", kShaderSrcDivideW, kShaderSrcDivideW},
                                            {"abs", kShaderSrcAbs, kShaderSrcAbsNegate}};

// The entry of `table` named `name`, or null.
template <typename Entry, std::size_t N>
const Entry* FindNamed(const Entry (&table)[N], std::string_view name) {
    // m_pcName is compared with a string_view, so the characters are compared and not the
    // pointers.
    const auto found =
        std::find_if(std::begin(table), std::end(table), [name](const Entry& entry) { return entry.m_pcName == name; });
    return found != std::end(table) ? found : nullptr;
}

// An operation's name and what its modifiers ask for.
struct Operation {
    const GfxShaderOpInfo* m_pkInfo = nullptr;
    // Goes into the instruction token's control field: a comparison, or the projecting or biased
    // form of texld.
    std::uint32_t m_uiControl = 0;
    std::uint32_t m_uiResultMods = 0;
    // The power of two that scales the result: 1 for _x2, 3 for _x8, -1 for _d2.
    std::int32_t m_iShift = 0;
    // For dcl, the finished usage or texture type token with its parameter bit, not a bare usage
    // number.
    std::uint32_t m_uiUsage = 0;
    bool m_bSawUsage = false;
};

// State of one assembly. It refers to the caller's token and error objects, so it must not outlive
// them. The parsing methods record an error before they return false, except Version, whose
// refusal Run reports.
class Assembler {
public:
    Assembler(std::vector<std::uint32_t>& tokens, std::string& errors) : m_rkTokens(tokens), m_rkErrors(errors) {}

    void Run(std::string_view text);
    bool Failed() const { return m_uiErrors > 0; }
    bool IsPixel() const { return m_bPixel; }
    // The line of the statement that `token` belongs to: the last to start at or before it.
    std::uint32_t LineOfToken(std::uint32_t token) const {
        std::uint32_t line = 0;
        // Starts are recorded in rising order, so the last match wins. A token inside an
        // instruction, such as its second operand, gives the line of that instruction.
        for (const auto& [start, at] : m_kStatementLines) {
            if (start <= token) line = at;
        }
        return line;
    }
    void Error(std::uint32_t line, const std::string& text) {
        if (++m_uiErrors <= kMaxErrorLines) m_rkErrors += "line " + std::to_string(line) + ": " + text + "\n";
    }

private:
    void BlankBlockComments(std::string& text);
    bool Statement(std::string_view text);
    bool TakePredicate(std::string_view& line, std::uint32_t& predicate);
    bool Version(const std::string& word);
    bool ParseOperation(const std::string& word, Operation& operation);
    bool ParseModifier(const std::string& part, Operation& operation);
    bool ParseUsage(const std::string& part, Operation& operation);
    bool DeclarationOperands(const std::vector<std::string_view>& args, const Operation& operation,
                             std::vector<std::uint32_t>& out);
    bool DefinitionOperands(const std::vector<std::string_view>& args, const Operation& operation,
                            std::vector<std::uint32_t>& out);
    bool InstructionOperands(const std::vector<std::string_view>& args, const Operation& operation,
                             std::vector<std::uint32_t>& out);
    bool ParseRegister(std::string_view text, Register& reg);
    bool ParseRelativeConstant(std::string_view inside, Register& reg);
    bool Destination(std::string_view text, std::uint32_t modifiers, std::int32_t shift, std::vector<std::uint32_t>& out);
    bool Source(std::string_view text, std::vector<std::uint32_t>& out);
    bool WriteMask(const std::string& components, std::uint32_t& mask);
    bool Swizzle(const std::string& components, std::uint32_t& swizzle);
    bool Fail(const std::string& text) {
        Error(m_uiLine, text);
        return false;
    }
    // A wider index would spill out of the token's register field into other fields.
    bool CheckIndex(std::uint64_t index) {
        if (index > kShaderRegisterNumberMask) return Fail("register index " + std::to_string(index) + " is out of range");
        return true;
    }
    std::vector<std::string_view> Operands(std::string_view text) const;

    std::vector<std::uint32_t>& m_rkTokens;
    std::string& m_rkErrors;
    std::uint32_t m_uiErrors = 0;
    // The line being parsed, counted from 1; Fail puts it in its messages.
    std::uint32_t m_uiLine = 0;
    bool m_bPixel = false;
    // Zero until the version statement has been read, which is how Run tells the first statement
    // from the rest.
    std::uint32_t m_uiVersion = 0;
    // Token offset of each statement and its line, for errors the reader finds afterwards.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_kStatementLines;
};

// The comma-separated operands; commas inside brackets do not split.
std::vector<std::string_view> Assembler::Operands(std::string_view text) const {
    // The views point into the statement's text and must not be kept beyond it. "r0, c[a0.x + 1]"
    // gives "r0" and "c[a0.x + 1]".
    std::vector<std::string_view> operands;
    int depth = 0;
    std::size_t start = 0;
    // The loop runs one step past the last character, so that the end of the text closes the last
    // operand just as a comma would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '[') ++depth;
        if (i < text.size() && text[i] == ']') --depth;
        if (i == text.size() || (text[i] == ',' && depth == 0)) {
            operands.push_back(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    // Empty text yields one empty operand, which here means no operands at all. An empty operand
    // between two commas is kept, so that it still counts and fails when it is parsed.
    if (operands.size() == 1 && operands[0].empty()) operands.clear();
    return operands;
}

// Takes the whole lower-cased line, so anything after the version word makes the length wrong and
// the line is refused. State and tokens change only once the word is accepted: "ps_2_0" sets
// m_bPixel, stores model 2.0 and pushes the first token of the stream.
bool Assembler::Version(const std::string& word) {
    const bool pixel = StartsWith(word, "ps");
    if (!pixel && !StartsWith(word, "vs")) return false;
    // "vs_1_1": kind, separator, major, the same separator, minor.
    constexpr std::size_t kVersionWordLength = 6;
    if (word.size() != kVersionWordLength || (word[2] != '_' && word[2] != '.') || word[4] != word[2]) return false;
    const char major = word[3];
    const char minor = word[5];
    std::uint32_t version = 0;
    // A minor number from 0 to 4 passes here with each of the three majors; whether the pair is a
    // real version is left to the reader, which runs once the text has no errors of its own.
    if (major >= '1' && major <= '3' && minor >= '0' && minor <= '4') {
        version = ShaderModel(static_cast<std::uint32_t>(major - '0'), static_cast<std::uint32_t>(minor - '0'));
    } else if (major == '2' && minor == 'x') {
        version = kShaderModel2x;
    } else {
        return false;
    }
    m_bPixel = pixel;
    m_uiVersion = version;
    // The version is a statement too: a version the reader refuses is told on its line.
    m_kStatementLines.emplace_back(static_cast<std::uint32_t>(m_rkTokens.size()), m_uiLine);
    m_rkTokens.push_back((pixel ? kShaderPixelVersion : kShaderVertexVersion) | version);
    return true;
}

// The bracket of "c[a0.x + n]", "c[n + aL]" or "c[aL]", its spaces removed.
bool Assembler::ParseRelativeConstant(std::string_view inside, Register& reg) {
    reg.m_uiType = kShaderRegConst;
    reg.m_bRelative = true;
    // 64 bits wide, so that a sum of many terms cannot wrap round into the valid range before
    // CheckIndex sees it.
    std::uint64_t offset = 0;
    bool addressed = false;
    for (const std::string& term : Split(inside, '+')) {
        std::uint32_t value = 0;
        // Numbers add up wherever they stand, but only one address term is allowed: "a0.x+2+3"
        // gives index 5 and component 0, while "a0.x+al" fails at its second term.
        if (Number(term, value)) {
            offset += value;
        } else if (!addressed && term == "al") {
            reg.m_uiRelativeType = kShaderRegLoop;
            addressed = true;
        } else if (!addressed && StartsWith(term, "a0")) {
            reg.m_uiRelativeType = kShaderRegAddress;
            if (term.size() == 4 && term[2] == '.' && kXyzw.find(term[3]) != std::string_view::npos) {
                reg.m_uiRelativeComponent = static_cast<std::uint32_t>(kXyzw.find(term[3]));
            } else if (term != "a0") {
                return Fail("unknown address register \"" + term + "\"");
            }
            addressed = true;
        } else {
            return Fail("unknown relative address term \"" + term + "\"");
        }
    }
    // Without this test c[5] would pass as a relative access through the default a0.x.
    if (!addressed) return Fail("a relative address names no address register");
    if (!CheckIndex(offset)) return false;
    reg.m_uiIndex = static_cast<std::uint32_t>(offset);
    return true;
}

// Resolves a name in any letter case, trying the fixed names first and then a prefix followed by a
// decimal number. Sign, suffix, swizzle and write mask must have been taken off before. With "oT3"
// the "ot" entry matches and leaves "3", which gives kShaderRegOutput with index 3.
bool Assembler::ParseRegister(std::string_view text, Register& reg) {
    const std::string name = Lower(text);
    struct Fixed {
        const char* m_pcName;
        std::uint32_t m_uiType;
        std::uint32_t m_uiIndex;
    };
    static constexpr Fixed kFixed[] = {{"opos", kShaderRegRastOut, 0}, {"ofog", kShaderRegRastOut, 1},
                                       {"opts", kShaderRegRastOut, 2}, {"odepth", kShaderRegDepthOut, 0},
                                       {"al", kShaderRegLoop, 0},      {"vpos", kShaderRegMisc, 0},
                                       {"vface", kShaderRegMisc, 1}};
    for (const Fixed& fixed : kFixed) {
        if (name == fixed.m_pcName) {
            reg.m_uiType = fixed.m_uiType;
            reg.m_uiIndex = fixed.m_uiIndex;
            return true;
        }
    }
    // oT# before vertex 3.0 and o# in it share a type, as do vertex a0 and pixel t#.
    struct Prefix {
        const char* m_pcName;
        std::uint32_t m_uiType;
    };
    static constexpr Prefix kPrefixes[] = {{"od", kShaderRegAttrOut},
                                           {"ot", kShaderRegOutput},
                                           {"oc", kShaderRegColorOut},
                                           {"o", kShaderRegOutput},
                                           {"r", kShaderRegTemp},
                                           {"v", kShaderRegInput},
                                           {"c", kShaderRegConst},
                                           {"a", kShaderRegAddress},
                                           {"i", kShaderRegConstInt},
                                           {"b", kShaderRegConstBool},
                                           {"s", kShaderRegSampler},
                                           {"t", kShaderRegAddress},
                                           {"p", kShaderRegPredicate},
                                           {"l", kShaderRegLabel}};
    for (const Prefix& prefix : kPrefixes) {
        const std::string_view p = prefix.m_pcName;
        if (!StartsWith(name, p)) continue;
        std::string_view rest = std::string_view(name).substr(p.size());
        if (prefix.m_uiType == kShaderRegConst && !rest.empty() && rest.front() == '[') {
            if (rest.back() != ']') return Fail("relative address without its closing bracket");
            // A lone "[" fails the test above, so there are at least two characters here and
            // size() - 2 cannot wrap below zero.
            std::string inside(rest.substr(1, rest.size() - 2));
            // The address terms are compared whole, so blanks left around the plus sign would make
            // them unknown.
            std::erase_if(inside, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            return ParseRelativeConstant(inside, reg);
        }
        std::uint32_t index = 0;
        // A rest that is not a number only rules out this prefix; when no prefix fits, the name is
        // reported as unknown after the loop.
        if (!Number(rest, index)) continue;
        if (!CheckIndex(index)) return false;
        reg.m_uiType = prefix.m_uiType;
        reg.m_uiIndex = index;
        // The tokens of t0 and a0 would be the same, so the written letter has to be checked
        // against the kind of program here, before it is lost.
        if (prefix.m_uiType == kShaderRegAddress && p == "t" && !m_bPixel) return Fail("t registers exist only in pixel programs");
        if (prefix.m_uiType == kShaderRegAddress && p == "a" && m_bPixel) return Fail("a0 exists only in vertex programs");
        return true;
    }
    return Fail("unknown register \"" + std::string(text) + "\"");
}

// Components named in order, each at most once.
bool Assembler::WriteMask(const std::string& components, std::uint32_t& mask) {
    mask = 0;
    int last = -1;
    for (char c : components) {
        const std::size_t at = ComponentIndex(c);
        // A component must come after the one before it, which refuses both repeats and wrong
        // order: "xz" gives 1 | 4 = 5, while "zx" and "xx" fail.
        if (at == std::string_view::npos || static_cast<int>(at) <= last) return Fail("bad write mask \"" + components + "\"");
        last = static_cast<int>(at);
        mask |= 1u << at;
    }
    // Reached when nothing follows the dot, as in "r0.".
    if (mask == 0) return Fail("empty write mask");
    return true;
}

// One to four components; a shorter swizzle repeats its last.
bool Assembler::Swizzle(const std::string& components, std::uint32_t& swizzle) {
    if (components.empty() || components.size() > 4) return Fail("bad swizzle \"" + components + "\"");
    swizzle = 0;
    std::uint32_t selector = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        if (c < components.size()) {
            const std::size_t at = ComponentIndex(components[c]);
            if (at == std::string_view::npos) return Fail("bad swizzle \"" + components + "\"");
            selector = static_cast<std::uint32_t>(at);
        }
        // The selector keeps its value past the end of the text, which repeats the last component:
        // "xy" gives 0 | 1 << 2 | 1 << 4 | 1 << 6 = 0x54.
        swizzle |= selector << (2 * c);
    }
    return true;
}

// Pushes one token that holds the register, write mask, result modifiers and shift, or nothing on
// failure. Without a written mask the four components are all written.
bool Assembler::Destination(std::string_view text, std::uint32_t modifiers, std::int32_t shift,
                            std::vector<std::uint32_t>& out) {
    std::uint32_t mask = 0xF;
    std::string_view name = text;
    // A dot with a closing bracket after it belongs to an address such as c[a0.x], not to a write
    // mask. Leaving it in the name lets the test for relative addressing below give its own
    // message.
    if (const std::size_t dot = text.rfind('.'); dot != std::string_view::npos && text.find(']', dot) == std::string_view::npos) {
        name = text.substr(0, dot);
        if (!WriteMask(Lower(text.substr(dot + 1)), mask)) return false;
    }
    Register reg;
    if (!ParseRegister(Trim(name), reg)) return false;
    if (reg.m_bRelative) return Fail("a destination cannot be addressed relatively");
    // The shift is a signed 4-bit field: its two's complement, cut to the field.
    const std::uint32_t shiftField = static_cast<std::uint32_t>(shift) << kShaderShiftShift & kShaderShiftMask;
    out.push_back(ParamType(reg.m_uiType) | reg.m_uiIndex | mask << kShaderWriteMaskShift |
                  modifiers << kShaderResultModShift | shiftField);
    return true;
}

// The modifier written before a source ("-", "1-" or "!") taken off `text`: a negation is kept
// apart, since a suffix after the register may fold it into its own negated form.
std::string_view TakeSourcePrefix(std::string_view text, std::uint32_t& modifier, bool& negate) {
    // Only one prefix is taken: "-1-r0" leaves "1-r0", which then fails as a register name.
    if (StartsWith(text, "-")) {
        negate = true;
        return Trim(text.substr(1));
    }
    if (StartsWith(text, "1-") || StartsWith(text, "1 -")) {
        modifier = kShaderSrcComplement;
        return Trim(text.substr(text.find('-') + 1));
    }
    if (StartsWith(text, "!")) {
        modifier = kShaderSrcNot;
        return Trim(text.substr(1));
    }
    return text;
}

// Works from the outside in: prefix, suffix, swizzle and last the register. Pushes one token, or
// two for a relative constant from version 2.0 on. In a vs_2_0 program c[a0.y + 3] gives the token
// of c3 with the relative bit set, then an a0 token whose swizzle is 0x55, y in all four places.
bool Assembler::Source(std::string_view text, std::vector<std::uint32_t>& out) {
    std::uint32_t modifier = kShaderSrcNone;
    bool negate = false;
    text = TakeSourcePrefix(Trim(text), modifier, negate);
    // A modifier suffix after the last underscore, then a swizzle after the last dot, both
    // outside brackets.
    std::string_view body = text;
    std::string suffix;
    const std::size_t underscore = text.rfind('_');
    if (underscore != std::string_view::npos && text.find(']', underscore) == std::string_view::npos) {
        suffix = Lower(text.substr(underscore + 1));
        body = text.substr(0, underscore);
    }
    std::uint32_t swizzle = kShaderNoSwizzle;
    std::string_view name = body;
    const std::size_t closing = body.rfind(']');
    const std::size_t dot = body.rfind('.');
    // In c[a0.x] the last dot lies before the bracket and is part of the address; in c[a0.x].y it
    // lies after the bracket and starts a swizzle.
    if (dot != std::string_view::npos && (closing == std::string_view::npos || dot > closing)) {
        name = body.substr(0, dot);
        if (!Swizzle(Lower(body.substr(dot + 1)), swizzle)) return false;
    }
    if (!suffix.empty()) {
        const SourceSuffix* found = FindNamed(kSourceSuffixes, suffix);
        // The token has one modifier field, which "1-" or "!" has already filled, so a suffix
        // cannot be joined to either.
        if (!found || modifier != kShaderSrcNone) return Fail("unknown source modifier \"_" + suffix + "\"");
        if (negate && found->m_uiPlain == found->m_uiNegated) return Fail("\"_" + suffix + "\" cannot be negated");
        // The suffix and a minus sign become one value: "-r0_bx2" gives kShaderSrcSignNegate. The
        // flag must then be cleared, or the line after this block would replace that value with a
        // plain negation.
        modifier = negate ? found->m_uiNegated : found->m_uiPlain;
        negate = false;
    }
    if (negate) modifier = kShaderSrcNegate;
    Register reg;
    if (!ParseRegister(Trim(name), reg)) return false;
    std::uint32_t token = ParamType(reg.m_uiType) | reg.m_uiIndex | swizzle << kShaderSwizzleShift |
                          modifier << kShaderSourceModShift;
    if (reg.m_bRelative) token |= kShaderRelativeBit;
    out.push_back(token);
    // From version 2.0 on, the address register follows; before, a0.x is implied.
    if (reg.m_bRelative && m_uiVersion >= kShaderModel2_0) {
        out.push_back(ParamType(reg.m_uiRelativeType) | ReplicatedSwizzle(reg.m_uiRelativeComponent) << kShaderSwizzleShift);
    }
    return true;
}

// One "_" part after an operation's name.
bool Assembler::ParseModifier(const std::string& part, Operation& operation) {
    const std::uint32_t opcode = operation.m_pkInfo->m_uiOpcode;
    // Result modifiers gather as bits, while a later shift replaces an earlier one.
    // InstructionOperands refuses both for an operation that has no destination.
    if (part == "sat") {
        operation.m_uiResultMods |= kShaderResultSaturate;
    } else if (part == "pp") {
        operation.m_uiResultMods |= kShaderResultPartialPrecision;
    } else if (part == "centroid") {
        operation.m_uiResultMods |= kShaderResultCentroid;
    } else if (part == "x2" || part == "x4" || part == "x8") {
        operation.m_iShift = part == "x2" ? 1 : part == "x4" ? 2 : 3;
    } else if (part == "d2" || part == "d4" || part == "d8") {
        operation.m_iShift = part == "d2" ? -1 : part == "d4" ? -2 : -3;
    } else if (opcode == kOpDcl && (part == "2d" || part == "cube" || part == "volume")) {
        const std::uint32_t type = part == "2d" ? kShaderTexture2D : part == "cube" ? kShaderTextureCube : kShaderTextureVolume;
        operation.m_uiUsage = kShaderParamBit | type << kShaderTextureTypeShift;
        operation.m_bSawUsage = true;
    } else if (opcode == kOpDcl) {
        if (!ParseUsage(part, operation)) return false;
    } else if (opcode == kOpIfc || opcode == kOpBreakc || opcode == kOpSetP) {
        const Comparison* found = FindNamed(kComparisons, part);
        if (!found) return Fail("unknown comparison \"" + part + "\"");
        operation.m_uiControl = found->m_uiValue;
    } else {
        return Fail("unknown modifier \"_" + part + "\"");
    }
    return true;
}

// A usage name with an optional index: "texcoord3".
bool Assembler::ParseUsage(const std::string& part, Operation& operation) {
    // Counting back from the end splits name and index: "texcoord3" gives "texcoord" and 3, while
    // "color" has no digits and keeps index 0.
    std::size_t digits = part.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(part[digits - 1]))) --digits;
    const std::string_view usageName = std::string_view(part).substr(0, digits);
    std::uint32_t index = 0;
    if (digits < part.size() && !Number(std::string_view(part).substr(digits), index)) return Fail("bad usage index");
    const auto found = std::find(std::begin(kUsageNames), std::end(kUsageNames), usageName);
    if (found == std::end(kUsageNames) || index > kMaxUsageIndex) return Fail("unknown usage \"" + part + "\"");
    // The position in kUsageNames is the usage value, so the order of that table matters:
    // "texcoord3" gives usage 5, with 3 in the index field.
    const auto usage = static_cast<std::uint32_t>(found - std::begin(kUsageNames));
    operation.m_uiUsage = kShaderParamBit | usage | index << kShaderUsageIndexShift;
    operation.m_bSawUsage = true;
    return true;
}

// `word` is lower case: the name, then its modifiers, each after a "_".
bool Assembler::ParseOperation(const std::string& word, Operation& operation) {
    const std::vector<std::string> parts = Split(word, '_');
    std::string name = parts[0];
    // Other names of texld, and its projecting and biased forms.
    if (name == "tex") name = "texld";
    if (name == "texcrd") name = "texcoord";
    // Both forms end up with the opcode of texld and differ from it only in the control field.
    if (name == "texldp") {
        name = "texld";
        operation.m_uiControl = kShaderTexldProject;
    } else if (name == "texldb") {
        name = "texld";
        operation.m_uiControl = kShaderTexldBias;
    }
    // The operation must be found before its modifiers are read, because ParseModifier looks at
    // the opcode to decide what a part means.
    operation.m_pkInfo = FindShaderOpByName(name.data(), name.size());
    if (!operation.m_pkInfo) return Fail("unknown instruction \"" + word + "\"");
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!ParseModifier(parts[i], operation)) return false;
    }
    return true;
}

// The usage token, then the register.
bool Assembler::DeclarationOperands(const std::vector<std::string_view>& args, const Operation& operation,
                                    std::vector<std::uint32_t>& out) {
    if (args.size() != 1) return Fail("dcl takes one register");
    // Without a usage, as in "dcl v0", the token holds just the parameter bit, so the register is
    // still the second token.
    out.push_back(operation.m_bSawUsage ? operation.m_uiUsage : kShaderParamBit);
    return Destination(args[0], operation.m_uiResultMods, 0, out);
}

// The register, then four raw values (one for defb).
bool Assembler::DefinitionOperands(const std::vector<std::string_view>& args, const Operation& operation,
                                   std::vector<std::uint32_t>& out) {
    const std::uint32_t opcode = operation.m_pkInfo->m_uiOpcode;
    const std::size_t values = opcode == kOpDefB ? 1 : 4;
    // "def c0, 1, 0, 0, 1" has five operands and makes five tokens: the register and four values.
    if (args.size() != values + 1) {
        return Fail(std::string(operation.m_pkInfo->m_pcName) + " takes a register and " + std::to_string(values) + " values");
    }
    if (!Destination(args[0], 0, 0, out)) return false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string value = Lower(args[i]);
        if (opcode == kOpDefB) {
            if (value != "true" && value != "false") return Fail("defb takes true or false");
            out.push_back(value == "true" ? 1u : 0u);
            continue;
        }
        char* end = nullptr;
        if (opcode == kOpDefI) {
            // strtol stops at the first character it cannot use, so a full match leaves end at the
            // terminator. Empty text does the same, which is why it is tested separately.
            const long number = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || number < -kMaxIntegerValue || number > kMaxIntegerValue) {
                return Fail("bad integer \"" + value + "\"");
            }
            // Negative values are kept as their two's complement bits: -1 becomes 0xFFFFFFFF.
            out.push_back(static_cast<std::uint32_t>(static_cast<std::int32_t>(number)));
        } else {
            // The float's bits go into the stream unchanged: 1.0 becomes 0x3F800000. Text left
            // over after the number, such as the letter in "1.0f", is refused.
            const float number = std::strtof(value.c_str(), &end);
            if (value.empty() || *end != '\0') return Fail("bad number \"" + value + "\"");
            out.push_back(std::bit_cast<std::uint32_t>(number));
        }
    }
    return true;
}

// The destination when the operation has one, then its sources.
bool Assembler::InstructionOperands(const std::vector<std::string_view>& args, const Operation& operation,
                                    std::vector<std::uint32_t>& out) {
    const GfxShaderOpInfo& op = *operation.m_pkInfo;
    // The source count is looked up for this version and kind of program, so it cannot be known
    // before the version statement has been parsed.
    const std::size_t wanted = op.m_ucDestinations + ShaderOpSources(op, m_uiVersion, m_bPixel);
    if (args.size() != wanted) {
        return Fail(std::string(op.m_pcName) + " takes " + std::to_string(wanted) + " operands, not " + std::to_string(args.size()));
    }
    // Shared by both steps: a destination uses up args[0], and the source loop goes on from
    // wherever this stands.
    std::size_t next = 0;
    if (op.m_ucDestinations) {
        if (!Destination(args[next++], operation.m_uiResultMods, operation.m_iShift, out)) return false;
    } else if (operation.m_uiResultMods != 0 || operation.m_iShift != 0) {
        return Fail(std::string(op.m_pcName) + " takes no result modifiers");
    }
    for (; next < args.size(); ++next) {
        if (!Source(args[next], out)) return false;
    }
    return true;
}

// The "(p0.x)" before an operation, taken off `line` as its source token.
bool Assembler::TakePredicate(std::string_view& line, std::uint32_t& predicate) {
    // Statement has already seen the opening parenthesis at position 0, so the inside starts at 1.
    // A "!" there is handled by Source like the prefix of any other operand.
    const std::size_t close = line.find(')');
    if (close == std::string_view::npos) return Fail("predicate without its closing parenthesis");
    std::vector<std::uint32_t> tokens;
    if (!Source(line.substr(1, close - 1), tokens)) return false;
    // Source pushes at least one token whenever it returns true, so this entry exists.
    predicate = tokens[0];
    line = Trim(line.substr(close + 1));
    return true;
}

// "[+][(predicate)] name[_modifiers] operands".
bool Assembler::Statement(std::string_view line) {
    bool coissue = false;
    // Zero stands for no predicate; a parsed one carries the parameter bit and so cannot be zero.
    std::uint32_t predicate = 0;
    // The plus sign must come before the predicate. In the other order it would stay in the
    // instruction's name.
    if (StartsWith(line, "+")) {
        coissue = true;
        line = Trim(line.substr(1));
    }
    if (StartsWith(line, "(") && !TakePredicate(line, predicate)) return false;
    std::size_t split = 0;
    while (split < line.size() && !std::isspace(static_cast<unsigned char>(line[split]))) ++split;
    const std::vector<std::string_view> args = Operands(Trim(line.substr(split)));
    Operation operation;
    if (!ParseOperation(Lower(line.substr(0, split)), operation)) return false;

    const std::uint32_t opcode = operation.m_pkInfo->m_uiOpcode;
    // Operands go to a list of their own first, because the instruction token that precedes them
    // needs their number and because a line that fails must leave m_rkTokens as it was.
    std::vector<std::uint32_t> operands;
    if (opcode == kOpDcl) {
        if (!DeclarationOperands(args, operation, operands)) return false;
    } else if (opcode == kOpDef || opcode == kOpDefI || opcode == kOpDefB) {
        if (!DefinitionOperands(args, operation, operands)) return false;
    } else if (opcode != kShaderPhaseOpcode) {
        if (!InstructionOperands(args, operation, operands)) return false;
    } else if (!args.empty()) {
        return Fail("phase takes no operands");
    }
    if (predicate != 0) operands.push_back(predicate);

    std::uint32_t token = opcode | operation.m_uiControl << kShaderControlShift;
    // The length counts tokens, not written operands: "add r0, r1, c[a0.x + 1]" has three operands
    // but four tokens, as the address register adds one. A count too large for the field would
    // spill into its neighbours, so it is refused first.
    if (m_uiVersion >= kShaderModel2_0) {
        if (operands.size() > kMaxOperandTokens) return Fail("too many operands");
        token |= static_cast<std::uint32_t>(operands.size()) << kShaderLengthShift;
    }
    if (coissue) token |= kShaderCoissueBit;
    if (predicate != 0) token |= kShaderPredicatedBit;
    // Noted before the push, so that the offset is that of the instruction token itself.
    m_kStatementLines.emplace_back(static_cast<std::uint32_t>(m_rkTokens.size()), m_uiLine);
    m_rkTokens.push_back(token);
    m_rkTokens.insert(m_rkTokens.end(), operands.begin(), operands.end());
    return true;
}

// Block comments become blanks, keeping line breaks so that line numbers hold.
void Assembler::BlankBlockComments(std::string& text) {
    for (std::size_t at = text.find("/*"); at != std::string::npos; at = text.find("/*", at)) {
        // The closing mark is looked for after the two opening characters, so that their star
        // cannot serve for both marks.
        const std::size_t end = text.find("*/", at + 2);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
        for (std::size_t i = at; i < stop; ++i) {
            if (text[i] != '\n') text[i] = ' ';
        }
        // m_uiLine does not follow this pass, so the line is counted from the newlines before the
        // comment. The text from the opening mark on is already blank, so none of it will be
        // parsed.
        if (end == std::string::npos) {
            Error(static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1),
                  "a comment is not closed");
            return;
        }
    }
}

void Assembler::Run(std::string_view text) {
    // A copy is needed because blanking writes into the text. The views taken below point into
    // this copy, so it must live until the last line is parsed.
    std::string clean(text);
    BlankBlockComments(clean);
    std::size_t start = 0;
    m_uiLine = 0;
    // start may equal the size: for empty text, or after a final newline, one last empty line is
    // still counted.
    while (start <= clean.size()) {
        const std::size_t end = clean.find('\n', start);
        std::string_view line = std::string_view(clean).substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++m_uiLine;
        for (const char* marker : {"//", ";"}) {
            if (const std::size_t at = line.find(marker); at != std::string_view::npos) line = line.substr(0, at);
        }
        line = Trim(line);
        if (!line.empty()) {
            if (line.front() == '#') {
                Error(m_uiLine, "preprocessor directives are not supported");
            } else if (m_uiVersion == 0) {
                // A refused version ends the run, since the later lines cannot be parsed without
                // knowing the version and the kind of program.
                if (!Version(Lower(line))) {
                    Error(m_uiLine, "the program must begin with its version (such as vs_1_1 or ps_2_0)");
                    return;
                }
            } else {
                // The result is not needed: a failed line has recorded its error and added no
                // tokens, and going on lets one run report errors on several lines.
                Statement(line);
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Left out when an error is already recorded, since an unclosed comment, for instance, may
    // have blanked the version itself.
    if (m_uiVersion == 0 && m_uiErrors == 0) Error(m_uiLine, "the program has no version");
    m_rkTokens.push_back(kShaderEndToken);
}

}  // namespace

// Returns true with the finished stream, or false with `tokens` empty and the messages in
// `errors`, one to a line. Text that parses is read back once, and a refusal there counts as one
// more error.
bool GfxShaderAssembler::Assemble(std::string_view text, std::vector<std::uint32_t>& tokens, std::string& errors) {
    tokens.clear();
    errors.clear();
    Assembler assembler(tokens, errors);
    assembler.Run(text);
    if (!assembler.Failed()) {
        // What the device would refuse is an error of the text, told by its line rather than
        // by the token position the reader adds.
        GfxShaderStream code;
        std::string problem;
        std::uint32_t at = 0;
        if (!code.Read(tokens, assembler.IsPixel(), problem, &at)) {
            // If the mark is not found, cut is npos and substr keeps the whole message. The
            // position is lowered by one for the lookup, except at zero, where the unsigned value
            // would wrap.
            const std::size_t cut = problem.rfind(" (token ");
            assembler.Error(assembler.LineOfToken(at > 0 ? at - 1 : 0), problem.substr(0, cut));
        }
    }
    // Tested again because a refusal by the reader also goes through Error and raises the count.
    if (assembler.Failed()) {
        tokens.clear();
        return false;
    }
    return true;
}

}  // namespace gfx
