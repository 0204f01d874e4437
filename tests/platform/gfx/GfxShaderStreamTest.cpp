// Checking shader token streams: hand-written streams of every kind of fault are refused whole,
// good ones are read into their instructions, and a stream given by its start alone is measured
// by its structure.

#include "platform/gfx/GfxShaderStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gfx;

// Parameter tokens: register type in bits 28..30 (and 11..12), number in 0..10.
constexpr std::uint32_t kR0 = 0x80000000;            // r0 (temporary)
// Bit 31 marks a parameter token, and the type sits in the three bits below it: 0x90000000 is that
// bit plus type 1, 0xA0000000 plus type 2, 0xC0000000 plus type 4. The register number is or-ed
// into the low bits, so kR0 | 12 names r12.
constexpr std::uint32_t kV0 = 0x90000000;            // v0 (input)
constexpr std::uint32_t kC0 = 0xA0000000;            // c0 (constant)
constexpr std::uint32_t kOPos = 0xC0000000;          // oPos
// Bits 16..19 hold one bit per component, x lowest. Leaving them at zero is itself a fault, which
// the "empty write mask" case relies on.
constexpr std::uint32_t kAll = 0x000F0000;           // write mask xyzw
// Two bits per component from bit 16 up: 0xE4 is 11 10 01 00, so x reads component 0, y reads 1, z
// reads 2 and w reads 3, the identity.
constexpr std::uint32_t kXyzw = 0x00E40000;          // swizzle xyzw
constexpr std::uint32_t kEnd = 0x0000FFFF;
// The upper half tells the kind, 0xFFFE for vertex and 0xFFFF for pixel programs; the two low
// bytes are major and minor, so 0x0101 is 1.1 and 0x0200 is 2.0.
constexpr std::uint32_t kVs11 = 0xFFFE0101;
constexpr std::uint32_t kVs20 = 0xFFFE0200;
constexpr std::uint32_t kPs11 = 0xFFFF0101;
constexpr std::uint32_t kPs20 = 0xFFFF0200;
// Opcode 0x1F, then a token that carries usage 0 under its own bit 31, then the register declared.
// Without it a stream that reads v0 is refused, so most vertex cases below start with a
// declaration.
constexpr std::uint32_t kDclPosition[] = {0x0000001F, 0x80000000, kV0 | kAll};  // dcl_position v0 (1.1)

// Joins the parts in the order given and adds nothing: version and end token have to be among the
// parts, which is how a case leaves one out or puts a fault between them.
std::vector<std::uint32_t> Stream(std::initializer_list<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> tokens;
    for (const auto& part : parts) tokens.insert(tokens.end(), part.begin(), part.end());
    return tokens;
}

// The array as a vector, since Stream takes its parts as vectors.
const std::vector<std::uint32_t> kDcl(std::begin(kDclPosition), std::end(kDclPosition));
// mov oPos, v0 in version 1.1 (no length) and in 2.0 (length 2).
const std::vector<std::uint32_t> kMov11 = {0x00000001, kOPos | kAll, kV0 | kXyzw};
// The same declaration for 2.0, where bits 24..27 of the instruction token count the operand
// tokens that follow: the 2 in 0x0200001F stands for the usage token and the register.
const std::vector<std::uint32_t> kDcl20 = {0x0200001F, 0x80000000, kV0 | kAll};
const std::vector<std::uint32_t> kMov20 = {0x02000001, kOPos | kAll, kV0 | kXyzw};

// The stream has twelve tokens: version at 0, comment token at 1 with its two words at 2 and 3,
// declaration at 4..6, mov at 7..9, end at 10 and a stray word at 11. Reading has to step over the
// comment by its count, 2 in the upper half of 0x0002FFFE.
TEST(GfxShaderStreamTest, ReadsAGoodStreamIntoItsInstructionsUpToTheEndToken) {
    const std::vector<std::uint32_t> tokens =
        Stream({{kVs11}, {0x0002FFFE, 0x11111111, kEnd}, kDcl, kMov11, {kEnd, 0xDEADBEEF}});
    GfxShaderStream code;
    std::string error;
    ASSERT_TRUE(code.Read(tokens, false, error)) << error;
    EXPECT_EQ(code.Version(), 0x0101u);
    // The declaration counts as an instruction and the comment does not, so the mov is number 1.
    ASSERT_EQ(code.Instructions().size(), 2u);
    EXPECT_EQ(code.Instructions()[1].m_uiOpcode, kOpMov);
    EXPECT_EQ(code.Instructions()[1].m_kDestination.m_uiType, kShaderRegRastOut);
    ASSERT_EQ(code.Comments().size(), 1u);
    // The offset counts tokens from the start of the stream and points at the comment's first
    // word, past the version and the comment token itself.
    EXPECT_EQ(code.Comments()[0].m_uiOffset, 2u);
    EXPECT_EQ(code.Comments()[0].m_uiCount, 2u);
    // The end token inside the comment does not end the stream; the token after the real end
    // is not part of it.
    EXPECT_EQ(code.Tokens().size(), tokens.size() - 1);
}

// Each case pairs a faulty stream with a piece of the message expected for it. A new rule in the
// reader can change which fault is met first, so a case should break nothing but the rule it
// names.
TEST(GfxShaderStreamTest, RefusesEveryKindOfFaultWhole) {
    struct Case {
        const char* m_pcName;
        // Searched for inside the message, so the text around it may change freely.
        const char* m_pcReason;
        // The kind of program the caller expects, passed to Read. It is separate from the version
        // token, and the second case makes the two disagree.
        bool m_bPixel;
        std::vector<std::uint32_t> m_kTokens;
    };
    // Faults sit in single fields. 0x03000001 claims three operand tokens where two follow;
    // 0x02070029 carries comparison 7 in bits 16..18; 0x0010FFFE announces sixteen comment words
    // where two are left. Register types above 7 need bits 11 and 12 as well: 0xA0000800 is 2 + 8,
    // type 10, a sampler.
    const std::vector<Case> cases = {
        {"empty", "ends inside an instruction or before its end token", false, {}},
        {"pixel version for a vertex program", "is not one of a vertex program", false, Stream({{kPs11}, {kEnd}})},
        {"vertex version 4.0", "version 4.0 is not supported", false, Stream({{0xFFFE0400}, {kEnd}})},
        {"pixel version 3.0", "version 3.0 is not supported", true, Stream({{0xFFFF0300}, {kEnd}})},
        {"no end token", "before its end token", false, Stream({{kVs11}, kDcl, kMov11})},
        {"truncated instruction", "ends inside an instruction", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll}})},
        {"comment past the end", "runs past the stream", false, Stream({{kVs11}, {0x0010FFFE, 1, 2}})},
        {"unknown opcode", "opcode 63 is unknown", false, Stream({{kVs11}, {0x0000003F, kR0 | kAll}, {kEnd}})},
        {"opcode of the other kind", "texld does not exist in this version", false, Stream({{kVs11}, {0x00000042, 0xB00F0000}, {kEnd}})},
        {"opcode too new for the version", "abs does not exist in this version", false, Stream({{kVs11}, kDcl, {0x00000023, kR0 | kAll, kV0 | kXyzw}, {kEnd}})},
        {"temporary beyond its file", "register index 12 is beyond its file of 12", false, Stream({{kVs11}, kDcl, {0x00000001, kR0 | 12 | kAll, kV0 | kXyzw}, {kEnd}})},
        {"constant beyond its file", "register index 256 is beyond its file of 256", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll, kC0 | 256 | kXyzw}, {kEnd}})},
        {"pixel 1.1 temporary r2", "register index 2 is beyond its file of 2", true, Stream({{kPs11}, {0x00000001, kR0 | 2 | kAll, kR0 | kXyzw}, {kEnd}})},
        {"pixel 1.1 constant c8", "register index 8 is beyond its file of 8", true, Stream({{kPs11}, {0x00000001, kR0 | kAll, kC0 | 8 | kXyzw}, {kEnd}})},
        {"source without its parameter bit", "lacks its parameter bit", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll, 0x10E40000}, {kEnd}})},
        {"parameter token in place of an instruction", "a parameter token stands where an instruction belongs", false, Stream({{kVs11}, {kR0}, {kEnd}})},
        {"reserved instruction bit", "reserved bit 29", false, Stream({{kVs11}, kDcl, {0x20000001, kOPos | kAll, kV0 | kXyzw}, {kEnd}})},
        {"empty write mask", "writes no component", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos, kV0 | kXyzw}, {kEnd}})},
        {"unknown source modifier", "source modifier 14 is unknown", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll, kV0 | kXyzw | 0x0E000000}, {kEnd}})},
        {"pixel-only modifier in a vertex program", "exists only in pixel programs 1.x", false,
         Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll, kV0 | kXyzw | 0x02000000}, {kEnd}})},
        {"shift in a vertex program", "result shift 1 is not allowed", false, Stream({{kVs11}, kDcl, {0x00000001, kOPos | kAll | 0x01000000, kV0 | kXyzw}, {kEnd}})},
        {"instruction length that differs", "length 3 differs from its 2 operand tokens", false, Stream({{kVs20}, kDcl20, {0x03000001, kOPos | kAll, kV0 | kXyzw}, {kEnd}})},
        {"predication before 2.x", "predication needs version 2.x", false, Stream({{kVs20}, kDcl20, {0x13000001, kOPos | kAll, kV0 | kXyzw, 0xB0001000}, {kEnd}})},
        {"input read without a declaration", "input v0 is read without a declaration", false, Stream({{kVs11}, kMov11, {kEnd}})},
        {"sampler used without a declaration", "sampler s0 is used without a declaration", true,
         Stream({{kPs20}, {0x03000042, kR0 | kAll, 0xB0E40000, 0xA0000800 | kXyzw}, {kEnd}})},
        {"endif without if", "endif without if", false, Stream({{kVs20}, {0x0000002B}, {kEnd}})},
        {"if not closed", "not closed", false, Stream({{kVs20}, {0x01000028, 0xE0E40800}, {kEnd}})},
        {"break outside a loop", "break outside a loop", false, Stream({{0xFFFE0201}, {0x0000002C}, {kEnd}})},
        {"call of a missing label", "label l0, which is not defined", false, Stream({{kVs20}, {0x01000019, 0xA0E41000}, {kEnd}})},
        {"relative address in a pixel program", "relative addressing is not allowed", true, Stream({{kPs20}, {0x02000001, kR0 | kAll, kC0 | 0x2000 | kXyzw}, {kEnd}})},
        {"texdepth before pixel 1.4", "texdepth does not exist in this version", true, Stream({{0xFFFF0103}, {0x00000057, kR0 | 1 | kAll}, {kEnd}})},
        {"texdepth of a register other than r5", "texdepth writes no r5", true, Stream({{0xFFFF0104}, {0x00000057, kR0 | 4 | kAll}, {kEnd}})},
        {"bem writing more than red and green", "bem writes no red and green", true,
         Stream({{0xFFFF0104}, {0x00000059, kR0 | 1 | kAll, kC0 | kXyzw, kC0 | 1 | kXyzw}, {kEnd}})},
        {"texm3x2depth in pixel 1.4", "texm3x2depth does not exist in this version", true,
         Stream({{0xFFFF0104}, {0x00000054, kR0 | 1 | kAll, kR0 | kXyzw}, {kEnd}})},
        {"texldd in pixel 2.0", "texldd does not exist in this version", true,
         Stream({{kPs20}, {0x0500005D, kR0 | kAll, kC0 | kXyzw, kC0 | kXyzw, kC0 | kXyzw, kC0 | kXyzw}, {kEnd}})},
        {"texldd sampling no sampler", "samples no sampler", true,
         Stream({{0xFFFF0201}, {0x0500005D, kR0 | kAll, kC0 | kXyzw, kC0 | kXyzw, kC0 | kXyzw, kC0 | kXyzw}, {kEnd}})},
        // The pixel position and face registers belong to pixel programs 3.0, which are refused
        // whole; a 2.x program naming them is refused and never reads them as zero.
        {"pixel position in a pixel program 2.x", "a miscellaneous register does not exist in this version", true,
         Stream({{0xFFFF0201}, {0x02000001, kR0 | kAll, 0x90001000 | kXyzw}, {kEnd}})},
        {"face in a pixel program 2.x", "a miscellaneous register does not exist in this version", true,
         Stream({{0xFFFF0201}, {0x02000001, kR0 | kAll, 0x90001001 | kXyzw}, {kEnd}})},
        {"sampler in a vertex program 2.0", "a sampler register does not exist in this version", false,
         Stream({{kVs20}, {0x0200001F, 0x90000000, 0xA00F0800}, {kEnd}})},
        {"texldl in a vertex program 2.0", "texldl does not exist in this version", false,
         Stream({{kVs20}, {0x0300005F, kR0 | kAll, kC0 | kXyzw, 0xA0E40800}, {kEnd}})},
        {"unknown comparison", "comparison 7 is unknown", false, Stream({{0xFFFE0201}, {0x02070029, kR0 | kXyzw, kR0 | kXyzw}, {0x0000002B}, {kEnd}})},
    };
    for (const Case& test : cases) {
        // A fresh reader and message per case, so neither an earlier message nor earlier tokens
        // can satisfy the checks.
        GfxShaderStream code;
        std::string error;
        EXPECT_FALSE(code.Read(test.m_kTokens, test.m_bPixel, error)) << test.m_pcName;
        // Refusal alone proves little, since another rule might have caught the stream; the reason
        // ties the case to its own rule.
        EXPECT_NE(error.find(test.m_pcReason), std::string::npos) << test.m_pcName << ": " << error;
        // A refused stream must leave nothing behind, even when instructions before the fault were
        // well formed, as with the declaration ahead of a bad mov.
        EXPECT_TRUE(code.Instructions().empty() && code.Tokens().empty()) << test.m_pcName;
    }
}

// Measuring differs from reading: Read steps over a comment's words, while here an end token among
// the words a comment claims does end the stream.
TEST(GfxShaderStreamTest, MeasuresAStreamToItsFirstEndTokenAndNoFurtherThanItsLimit) {
    // A copy of a file with an end token put behind it: the lengths inside are not followed,
    // so the comment claiming 16 tokens does not carry the walk past the buffer.
    const std::vector<std::uint32_t> copy = {kVs20, 0x0010FFFE, 1, kEnd};
    // The limit is a count of tokens and far exceeds the four in the buffer, so stopping at the
    // end token is what keeps the walk inside. The result counts that token: found at index 3, it
    // gives 4.
    EXPECT_EQ(GfxShaderStream::MeasureStream(copy.data(), 1u << 16), 4u);
    const std::vector<std::uint32_t> endOnly = {kEnd};
    EXPECT_EQ(GfxShaderStream::MeasureStream(endOnly.data(), 1u << 16), 1u);
    // A limit of 3 allows indices 0 to 2 and the end token is at 3. Zero can stand for "not found"
    // because a stream that is found has at least its end token.
    EXPECT_EQ(GfxShaderStream::MeasureStream(copy.data(), 3), 0u) << "no end token within the limit";
    EXPECT_EQ(GfxShaderStream::MeasureStream(nullptr, 8), 0u);
}

}  // namespace
