// Shader assembly: programs of each version assemble into the very tokens written out by hand,
// and faulty text gives an error naming its line.

#include "platform/gfx/GfxShaderAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gfx;

TEST(GfxShaderAssemblerTest, ProgramsAssembleIntoTheHandWrittenTokens) {
    struct Case {
        // Streamed into both checks, because the cases share one loop and the failing source line
        // alone would not tell which program went wrong.
        const char* m_pcName;
        // The texts also hold the looser spellings that must be accepted: vs.1.1 with dots, PS_2_0
        // in capitals, 1 - v0 with spaces, and a usage with or without its zero, as dcl_position0
        // and dcl_position both give 0x80000000.
        const char* m_pcText;
        // Runs from the version token to the closing 0x0000FFFF, both included. In a register
        // token the index takes the low 11 bits and the type is split, its low three bits in 28 to
        // 30 and its high two in 11 and 12. That is why c0, s0 and l0 all start with 0xA and
        // differ only further down: nothing added for c0, 0x0800 for s0 and 0x1000 for l0.
        std::vector<std::uint32_t> m_kTokens;
    };
    // A source swizzle has two bits for each component, the first one lowest: .yzwx is 1 + 2*4 +
    // 3*16 + 0*64 = 0x39, seen in 0x80390000, and no swizzle gives 0xE4. A relative constant sets
    // 0x2000 beside its index, so c[a0.x + 8] ends in 2008. In 1.1 the address register is
    // implied, but in 2.0 it follows as a token of its own, which makes mov r0, c[a0.x + 2] count
    // three tokens instead of two.
    const std::vector<Case> cases = {
        {"vertex 1.1 transform and colour",
         "vs.1.1\n"
         "dcl_position0 v0   // with an index\n"
         "dcl_color v1\n"
         "m4x4 oPos, v0, c0\n"
         "mov oD0, v1\n"
         "mov a0.x, v1.x\n"
         "add oT0.xy, v1, c[a0.x + 8]\n",
         {0xFFFE0101,
          0x0000001F, 0x80000000, 0x900F0000,              // dcl_position0 v0
          0x0000001F, 0x8000000A, 0x900F0001,              // dcl_color v1
          0x00000014, 0xC00F0000, 0x90E40000, 0xA0E40000,  // m4x4 oPos, v0, c0
          0x00000001, 0xD00F0000, 0x90E40001,              // mov oD0, v1
          0x00000001, 0xB0010000, 0x90000001,              // mov a0.x, v1.x
          0x00000002, 0xE0030000, 0x90E40001, 0xA0E42008,  // add oT0.xy, v1, c8 relative (a0.x implied)
          0x0000FFFF}},
        {"vertex 2.0 with definitions, flow control and a subroutine",
         "vs_2_0\n"
         "dcl_position v0\n"
         "dcl_texcoord1 v1\n"
         "def c10, 1.0, 0.5, -2.0, 0\n"
         "defi i0, 3, 0, 1, 0\n"
         "mova a0.x, v1.x\n"
         "mov r0, c[a0.x + 2]\n"
         "loop aL, i0\n"
         "    add r0, r0, c[aL + 4]\n"
         "endloop\n"
         "if b0\n"
         "    mul_sat r0.xyz, -r0, c10.x\n"
         "else\n"
         "    call l0\n"
         "endif\n"
         "m4x4 oPos, v0, c0\n"
         "ret\n"
         "label l0\n"
         "mov oD0, r0.yzwx\n"
         "ret\n",
         {0xFFFE0200,
          0x0200001F, 0x80000000, 0x900F0000,
          0x0200001F, 0x80010005, 0x900F0001,
          0x05000051, 0xA00F000A, 0x3F800000, 0x3F000000, 0xC0000000, 0x00000000,
          0x05000030, 0xF00F0000, 3, 0, 1, 0,
          0x0200002E, 0xB0010000, 0x90000001,
          0x03000001, 0x800F0000, 0xA0E42002, 0xB0000000,
          0x0200001B, 0xF0E40800, 0xF0E40000,
          0x04000002, 0x800F0000, 0x80E40000, 0xA0E42004, 0xF0000800,
          0x0000001D,
          0x01000028, 0xE0E40800,
          0x03000005, 0x80170000, 0x81E40000, 0xA000000A,
          0x0000002A,
          0x01000019, 0xA0E41000,
          0x0000002B,
          0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000,
          0x0000001C,
          0x0100001E, 0xA0E41000,
          0x02000001, 0xD00F0000, 0x80390000,
          0x0000001C,
          0x0000FFFF}},
        {"pixel 1.4 with phases, modifiers and co-issue",
         "ps_1_4\n"
         "def c0, 0.25, 0.5, 0.75, 1.0\n"
         "texcrd r1.rgb, t0_dz\n"
         "texld r0, t1\n"
         "phase\n"
         "texld r2, r1\n"
         "mad_x2 r0.rgb, r0_bx2, 1-r2, c0_bias\n"
         "+mov r0.a, -v0_bias\n",
         {0xFFFF0104,
          0x00000051, 0xA00F0000, 0x3E800000, 0x3F000000, 0x3F400000, 0x3F800000,
          0x00000040, 0x80070001, 0xB9E40000,
          0x00000042, 0x800F0000, 0xB0E40001,
          0x0000FFFD,
          0x00000042, 0x800F0002, 0x80E40001,
          0x00000004, 0x81070000, 0x84E40000, 0x86E40002, 0xA2E40000,
          0x40000001, 0x80080000, 0x93E40000,
          0x0000FFFF}},
        {"pixel 2.0 with samplers, projection and texkill",
         "PS_2_0\n"
         "dcl t0.xy\n"
         "dcl v0\n"
         "dcl_2d s0\n"
         "dcl_cube s1\n"
         "texld r0, t0, s0\n"
         "texldp r1, t0, s1\n"
         "cmp r2, -r0.x, r1, c1\n"
         "dp2add_sat r3, r0, c2, c2.w\n"
         "mov oC0, r2\n"
         "texkill t0\n",
         {0xFFFF0200,
          0x0200001F, 0x80000000, 0xB0030000,
          0x0200001F, 0x80000000, 0x900F0000,
          0x0200001F, 0x90000000, 0xA00F0800,
          0x0200001F, 0x98000000, 0xA00F0801,
          0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,
          0x03010042, 0x800F0001, 0xB0E40000, 0xA0E40801,
          0x04000058, 0x800F0002, 0x81000000, 0x80E40001, 0xA0E40001,
          0x0400005A, 0x801F0003, 0x80E40000, 0xA0E40002, 0xA0FF0002,
          0x02000001, 0x800F0800, 0x80E40002,
          0x01000041, 0xB00F0000,
          0x0000FFFF}},
        {"pixel 2.0 with centroid, partial precision and a volume sampler",
         "ps_2_0\n"
         "dcl_centroid t0\n"
         "dcl_volume s2\n"
         "mov_pp r0, t0\n"
         "mov oC0, r0\n",
         {0xFFFF0200,
          0x0200001F, 0x80000000, 0xB04F0000,
          0x0200001F, 0xA0000000, 0xA00F0802,
          0x02000001, 0x802F0000, 0xB0E40000,
          0x02000001, 0x800F0800, 0x80E40000,
          0x0000FFFF}},
        {"pixel 1.1 complement written with a space", "ps_1_1\nmov r0, 1 - v0\n",
         {0xFFFF0101, 0x00000001, 0x800F0000, 0x96E40000, 0x0000FFFF}},
        {"vertex 3.0 declarations of each usage",
         "vs_3_0\n"
         "dcl_blendweight v1\n"
         "dcl_blendindices v2\n"
         "dcl_tessfactor v3\n"
         "dcl_positiont v4\n"
         "dcl_position o0\n"
         "dcl_fog o5\n"
         "dcl_depth o6\n"
         "mov o0, v4\n",
         {0xFFFE0300,
          0x0200001F, 0x80000001, 0x900F0001,
          0x0200001F, 0x80000002, 0x900F0002,
          0x0200001F, 0x80000008, 0x900F0003,
          0x0200001F, 0x80000009, 0x900F0004,
          0x0200001F, 0x80000000, 0xE00F0000,
          0x0200001F, 0x8000000B, 0xE00F0005,
          0x0200001F, 0x8000000C, 0xE00F0006,
          0x02000001, 0xE00F0000, 0x90E40004,
          0x0000FFFF}},
    };
    for (const Case& test : cases) {
        std::vector<std::uint32_t> tokens;
        std::string errors;
        // A failed expectation does not stop the loop, so the remaining programs are still tried.
        // The assembler's own message is printed to show why a program was refused.
        EXPECT_TRUE(GfxShaderAssembler::Assemble(test.m_pcText, tokens, errors)) << test.m_pcName << ": " << errors;
        EXPECT_EQ(tokens, test.m_kTokens) << test.m_pcName;
    }
}

// Messages are compared in full, including the final newline, so each text must yield exactly one
// error even where more statements follow. Lines are counted from 1.
TEST(GfxShaderAssemblerTest, FaultyTextGivesAnErrorNamingItsLine) {
    struct Case {
        const char* m_pcText;
        const char* m_pcError;
    };
    const Case cases[] = {
        {"mov r0, r1\n", "line 1: the program must begin with its version (such as vs_1_1 or ps_2_0)\n"},
        {"// only a comment\n", "line 2: the program has no version\n"},
        {"vs_1_1\n\nfoo r0, r1\n", "line 3: unknown instruction \"foo\"\n"},
        {"vs_1_1\nmov r0\n", "line 2: mov takes 2 operands, not 1\n"},
        {"ps_2_0\nmov oC0, q3\n", "line 2: unknown register \"q3\"\n"},
        {"ps_1_1\nmov_x9 r0, v0\n", "line 2: unknown modifier \"_x9\"\n"},
        {"vs_1_1\ndef c0, 1, 2, three, 4\n", "line 2: bad number \"three\"\n"},
        {"vs_1_1\ndcl_position v0\n/* a comment\nover lines */ mov r12, v0\n", "line 4: register index 12 is beyond its file of 12\n"},
        {"vs_1_1\nmov oPos, v0\n", "line 2: input v0 is read without a declaration\n"},
        {"vs_1_1\n#define X 1\n", "line 2: preprocessor directives are not supported\n"},
        {"ps_2_0\nmov r0.yx, v0\n", "line 2: bad write mask \"yx\"\n"},
        {"ps_2_0\nmov r0.xx, v0\n", "line 2: bad write mask \"xx\"\n"},
        {"ps_1_4\ntexcrd r0.rgb, -t0_dz\n", "line 2: \"_dz\" cannot be negated\n"},
    };
    for (const Case& test : cases) {
        // Filled beforehand, so that the check for an empty list proves a failed call clears its
        // output and does not merely leave it alone.
        std::vector<std::uint32_t> tokens = {1, 2, 3};
        std::string errors;
        EXPECT_FALSE(GfxShaderAssembler::Assemble(test.m_pcText, tokens, errors)) << test.m_pcText;
        EXPECT_EQ(errors, test.m_pcError) << test.m_pcText;
        EXPECT_TRUE(tokens.empty()) << test.m_pcText;
    }
}

// An index wider than the token's register field would spill into the type, relative and
// swizzle bits and name another register; the text is refused instead.
TEST(GfxShaderAssemblerTest, RegisterIndexesBeyondTheTokenFieldAreRefused) {
    struct Case {
        const char* m_pcText;
        const char* m_pcError;
    };
    // With 11 bits the highest index that fits is 2047. 2048 is 0x800, the type bit that turns r0
    // into oC0 in a destination token, and 65536 would become 0 if cut to 16 bits. In the last
    // text 65535 + 1 must be added up before the check, since the message names the sum. The
    // declarations and the a0.x load leave the index as the only fault.
    const Case cases[] = {
        {"ps_2_0\nmov r2048, c0\n", "line 2: register index 2048 is out of range\n"},
        {"vs_2_0\ndcl_position v0\nmov r65536, v0\nmov oPos, r0\n", "line 3: register index 65536 is out of range\n"},
        {"vs_2_0\ndcl_position v0\nmov oPos, c65536\n", "line 3: register index 65536 is out of range\n"},
        {"vs_1_1\ndcl_position v0\nmov a0.x, v0.x\nmov oPos, c[a0.x + 65536]\n",
         "line 4: register index 65536 is out of range\n"},
        {"vs_1_1\ndcl_position v0\nmov a0.x, v0.x\nmov oPos, c[a0.x + 65535 + 1]\n",
         "line 4: register index 65536 is out of range\n"},
    };
    // These indexes are refused as out of range for the token itself, a different message from the
    // one for r12 in vs_1_1, which fits the field but lies beyond that version's twelve registers.
    for (const Case& test : cases) {
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_FALSE(GfxShaderAssembler::Assemble(test.m_pcText, tokens, errors)) << test.m_pcText;
        EXPECT_EQ(errors, test.m_pcError) << test.m_pcText;
        EXPECT_TRUE(tokens.empty()) << test.m_pcText;
    }
}

// A version the devices refuse is told on the line that gives it, after any blank or comment
// lines before it.
TEST(GfxShaderAssemblerTest, AnUnsupportedVersionIsToldOnItsOwnLine) {
    struct Case {
        const char* m_pcText;
        const char* m_pcError;
    };
    const Case cases[] = {
        {"vs_1_0\n", "line 1: version 1.0 is not supported\n"},
        {"\n// a pixel program\nps_3_0\nmov oC0, c0\n", "line 3: version 3.0 is not supported\n"},
        {"/* over\ntwo lines */\nvs_2_4\n", "line 3: version 2.4 is not supported\n"},
    };
    for (const Case& test : cases) {
        std::vector<std::uint32_t> tokens;
        std::string errors;
        EXPECT_FALSE(GfxShaderAssembler::Assemble(test.m_pcText, tokens, errors)) << test.m_pcText;
        EXPECT_EQ(errors, test.m_pcError) << test.m_pcText;
    }
}

}  // namespace
