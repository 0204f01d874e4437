// The constant table of compiled code: variables, elements and structure members by name with
// their registers, the matrix-array setter on both kinds of program, and tables that lie.

#include "platform/gfx/GfxCodeConstantTable.h"
#include "platform/gfx/GfxTypes.h"
#include "tests/support/gfx/ConstantTableBytes.h"
#include "tests/support/gfx/RecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace gfx;
using test_support::TableConstant;

// The first token of a program: the upper half tells vertex from pixel code, the lower half holds
// the version.
constexpr std::uint32_t kVertex20 = 0xFFFE0200;
constexpr std::uint32_t kPixel20 = 0xFFFF0200;

// The table that the tests build their programs from. Each entry gives name, register set, first
// register, register count, class, rows, columns, elements and members. The expected registers in
// the tests follow from these numbers, so a change here must be carried over to them.
std::vector<TableConstant> Constants() {
    TableConstant world{"gWorldViewProj", kConstantSetFloat, 0, 4, kConstantMatrixColumns, 4, 4, 1, {}};
    // Two 4x4 elements would need eight registers, but only seven are given, 4 to 10. The second
    // element is therefore cut to three, which the tests rely on.
    TableConstant bones{"gBones", kConstantSetFloat, 4, 7, kConstantMatrixRows, 4, 4, 2, {}};
    TableConstant tint{"gTint", kConstantSetFloat, 12, 1, kConstantVector, 1, 4, 1, {}};
    // Members carry no registers of their own; they follow from the order. Position takes 20, the
    // three colours 21 to 23 and range 24, which makes up the five.
    TableConstant light{"gLight", kConstantSetFloat, 20, 5, kConstantStruct, 1, 1, 1,
                        {{"position", kConstantVector, 1, 4, 1}, {"colours", kConstantVector, 1, 4, 3},
                         {"range", kConstantScalar, 1, 1, 1}}};
    // Register 3 is also covered by the first matrix, but this one belongs to the boolean set,
    // which is numbered separately.
    TableConstant enabled{"gEnabled", kConstantSetBool, 3, 1, kConstantScalar, 1, 1, 1, {}};
    return {world, bones, tint, light, enabled};
}

// Each entry is distinct, so a swap of rows and columns shows up. With base 100, row 1 is 104 to
// 107 and column 1 is 101, 105, 109, 113.
GfxMatrix4 Numbered(float base) {
    GfxMatrix4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m.m_aafM[r][c] = base + static_cast<float>(r * 4 + c);
    }
    return m;
}

// Asks for one description. A failure is recorded but does not stop the test, and the default
// description is then returned.
GfxConstantDesc Desc(GfxCodeConstantTable& table, GfxConstantHandle handle) {
    GfxConstantDesc desc;
    std::uint32_t count = 1;
    EXPECT_EQ(table.GetConstantDesc(handle, &desc, count), kResultOk);
    return desc;
}

class GfxCodeConstantTableTest : public test_support::RecordingDeviceTest {
protected:
    // Reads one whole register back from the recording device. Vertex and pixel constants are read
    // by separate calls, so a write to the wrong kind of program is noticed.
    std::array<float, 4> Vertex(std::uint32_t reg) const {
        return {m_pkDevice->GetVertexShaderConstantF(reg, 0), m_pkDevice->GetVertexShaderConstantF(reg, 1),
                m_pkDevice->GetVertexShaderConstantF(reg, 2), m_pkDevice->GetVertexShaderConstantF(reg, 3)};
    }
    std::array<float, 4> Pixel(std::uint32_t reg) const {
        return {m_pkDevice->GetPixelShaderConstantF(reg, 0), m_pkDevice->GetPixelShaderConstantF(reg, 1),
                m_pkDevice->GetPixelShaderConstantF(reg, 2), m_pkDevice->GetPixelShaderConstantF(reg, 3)};
    }
};

TEST_F(GfxCodeConstantTableTest, FindsVariablesElementsAndMembersWithTheirRegisters) {
    const std::vector<std::uint32_t> code = test_support::ProgramWithConstantTable(kVertex20, Constants());
    GfxPtr<GfxCodeConstantTable> table = GfxPtr<GfxCodeConstantTable>::Adopt(GfxCodeConstantTable::Create(code));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetConstantCount(), 5u);
    const GfxConstantHandle world = table->GetConstantByName(0, "gWorldViewProj");
    ASSERT_NE(world, 0u);
    // A leading dollar sign is accepted and leads to the same handle.
    EXPECT_EQ(table->GetConstantByName(0, "$gWorldViewProj"), world);
    EXPECT_EQ(table->GetConstantByName(0, "gworldviewproj"), 0u) << "names are exact";
    EXPECT_EQ(table->GetConstantByName(0, "gMissing"), 0u);
    EXPECT_EQ(table->GetConstantByName(0, nullptr), 0u);

    // Expected place of one handle. The name only labels a failure.
    struct Case {
        const char* m_pcName;
        GfxConstantHandle m_hHandle;
        std::uint32_t m_uiRegister, m_uiCount, m_uiElements;
    };
    // These handles serve as parents below: elements are looked up from the array, members from
    // the structure. Element 1 of the array starts at 4 + 4 = 8 and has 7 - 4 = 3 registers left,
    // and member colours[2] lies at 21 + 2 = 23.
    const GfxConstantHandle bones = table->GetConstantByName(0, "gBones");
    const GfxConstantHandle light = table->GetConstantByName(0, "gLight");
    const Case cases[] = {
        {"matrix", world, 0, 4, 1},
        {"array", bones, 4, 7, 2},
        {"first element", table->GetConstantElement(bones, 0), 4, 4, 1},
        // The array's registers end early: its last element has only what is left.
        {"last element", table->GetConstantByName(0, "gBones[1]"), 8, 3, 1},
        {"vector", table->GetConstantByName(0, "gTint"), 12, 1, 1},
        {"boolean", table->GetConstantByName(0, "gEnabled"), 3, 1, 1},
        {"structure", light, 20, 5, 1},
        {"first member", table->GetConstantByName(light, "position"), 20, 1, 1},
        {"array member", table->GetConstantByName(light, "colours"), 21, 3, 3},
        {"member element", table->GetConstantByName(light, "colours[2]"), 23, 1, 1},
        {"last member", table->GetConstantByName(light, "range"), 24, 1, 1},
    };
    for (const Case& test : cases) {
        // Stops at a missing handle, since a description of handle 0 would only add misleading
        // failures.
        ASSERT_NE(test.m_hHandle, 0u) << test.m_pcName;
        const GfxConstantDesc desc = Desc(*table, test.m_hHandle);
        EXPECT_EQ(desc.m_uiRegisterIndex, test.m_uiRegister) << test.m_pcName;
        EXPECT_EQ(desc.m_uiRegisterCount, test.m_uiCount) << test.m_pcName;
        EXPECT_EQ(desc.m_uiElements, test.m_uiElements) << test.m_pcName;
    }
    EXPECT_EQ(table->GetConstantElement(bones, 2), 0u) << "past the elements";
    // An index that is not a number finds nothing, and does not fall back to the array itself.
    EXPECT_EQ(table->GetConstantByName(0, "gBones[x]"), 0u);
    EXPECT_EQ(table->GetConstantByName(world, "position"), 0u) << "a matrix has no members";
    EXPECT_EQ(table->GetConstantElement(bones, 1), table->GetConstantByName(0, "gBones[1]")) << "one handle per element";
    GfxConstantDesc desc;
    std::uint32_t count = 1;
    // Handle 0 is what failed lookups return, and 999 was not handed out by this small table; both
    // are refused.
    EXPECT_EQ(table->GetConstantDesc(0, &desc, count), kResultInvalidCall);
    EXPECT_EQ(table->GetConstantDesc(999, &desc, count), kResultInvalidCall);
}

TEST_F(GfxCodeConstantTableTest, MatrixArraysReachTheFloatRegistersOfTheCodesKindAsStored) {
    // The bases lie 100 apart, so a value read from a register tells which matrix it came from.
    const GfxMatrix4 matrices[3] = {Numbered(0), Numbered(100), Numbered(200)};
    // A column-stored matrix gives its columns to the registers.
    const std::vector<std::uint32_t> vertexCode = test_support::ProgramWithConstantTable(kVertex20, Constants());
    GfxPtr<GfxCodeConstantTable> vertex = GfxPtr<GfxCodeConstantTable>::Adopt(GfxCodeConstantTable::Create(vertexCode));
    ASSERT_TRUE(vertex);
    ASSERT_EQ(vertex->SetMatrixArray(m_pkDevice, vertex->GetConstantByName(0, "gWorldViewProj"), matrices, 1), kResultOk);
    // Register c holds column c of the first matrix: register 1 must read 1, 5, 9, 13, where a row
    // would read 4, 5, 6, 7.
    for (std::uint32_t c = 0; c < 4; ++c) {
        const float b = static_cast<float>(c);
        EXPECT_EQ(Vertex(c), (std::array<float, 4>{b, b + 4, b + 8, b + 12})) << c;
    }
    // A row-stored array gives rows, as many elements as it has and no register past its count.
    ASSERT_EQ(vertex->SetMatrixArray(m_pkDevice, vertex->GetConstantByName(0, "gBones"), matrices, 3), kResultOk);
    // Three matrices were passed for an array of two, so the third must be ignored. The first
    // fills registers 4 to 7 and the second starts at 8.
    EXPECT_EQ(Vertex(4), (std::array<float, 4>{0, 1, 2, 3}));
    EXPECT_EQ(Vertex(7), (std::array<float, 4>{12, 13, 14, 15}));
    EXPECT_EQ(Vertex(8), (std::array<float, 4>{100, 101, 102, 103}));
    // The last register the array owns holds row 2 of the second matrix: 100 + 2 * 4 = 108
    // onwards.
    EXPECT_EQ(Vertex(10), (std::array<float, 4>{108, 109, 110, 111}));
    EXPECT_EQ(Vertex(11), (std::array<float, 4>{0, 0, 0, 0})) << "the array's seven registers end at 10";
    // Only float matrices.
    EXPECT_EQ(vertex->SetMatrixArray(m_pkDevice, vertex->GetConstantByName(0, "gTint"), matrices, 1), kResultInvalidCall);
    EXPECT_EQ(vertex->SetMatrixArray(m_pkDevice, vertex->GetConstantByName(0, "gEnabled"), matrices, 1), kResultInvalidCall);
    // The constant is a valid one here, so the missing device alone causes the refusal.
    EXPECT_EQ(vertex->SetMatrixArray(nullptr, vertex->GetConstantByName(0, "gBones"), matrices, 1), kResultInvalidCall);

    // The same table in pixel code has to reach the pixel registers instead.
    const std::vector<std::uint32_t> pixelCode = test_support::ProgramWithConstantTable(kPixel20, Constants());
    GfxPtr<GfxCodeConstantTable> pixel = GfxPtr<GfxCodeConstantTable>::Adopt(GfxCodeConstantTable::Create(pixelCode));
    ASSERT_TRUE(pixel);
    ASSERT_EQ(pixel->SetMatrixArray(m_pkDevice, pixel->GetConstantByName(0, "gWorldViewProj"), matrices + 2, 1), kResultOk);
    // The third matrix was passed, so column 1 starts at 201. The vertex write left 1, 5, 9, 13 in
    // its own register 1, so the two cannot be confused.
    EXPECT_EQ(Pixel(1), (std::array<float, 4>{201, 205, 209, 213}));
}

TEST_F(GfxCodeConstantTableTest, CodeWithoutATableOrWithALyingOneGivesNone) {
    const std::vector<std::uint32_t> good = test_support::ProgramWithConstantTable(kVertex20, Constants());
    // Byte offsets into the table: the header starts after the comment token, the tag and
    // counts from the table's start (token 3).
    auto patched = [&](std::uint32_t byteOffset, std::uint32_t value) {
        // Each case works on a fresh copy of the valid program, so it contains one damaged field
        // and nothing else that could explain the refusal.
        std::vector<std::uint32_t> tokens = good;
        // Overwrites four bytes in place and keeps the program's length, so the comment block
        // still ends where its token says.
        std::memcpy(reinterpret_cast<std::uint8_t*>(tokens.data() + 3) + byteOffset, &value, 4);
        return tokens;
    };
    struct Case {
        const char* m_pcName;
        std::vector<std::uint32_t> m_kCode;
    };
    // The first two programs are complete but hold no table, and the third stops without an end
    // token. The other six damage one field each: offsets below 28 are in the table's header, and
    // 28 is where the first constant's description starts. The oversized offsets and the count of
    // 1000 point far outside the block, so following them would read foreign memory.
    const std::vector<Case> cases = {
        {"no comment", {kVertex20, 0x0000FFFF}},
        {"another comment", {kVertex20, 0x0001FFFE, 0x12345678, 0x0000FFFF}},
        {"code that fails its checks", {kVertex20, 0x0001FFFE, 0x42415443}},
        {"header of another size", patched(0, 32)},
        {"descriptions past the block", patched(16, 0x7FFFFFF0)},
        {"count past the block", patched(12, 1000)},
        {"name past the block", patched(28, 0x00FFFFFF)},
        {"type past the block", patched(28 + 12, 0x00FFFFFF)},
        {"unknown register set", patched(28 + 4, 7)},
    };
    for (const Case& test : cases) {
        // Creation has to refuse the whole table and return null, not a table that lacks the
        // damaged entry.
        EXPECT_EQ(GfxCodeConstantTable::Create(test.m_kCode), nullptr) << test.m_pcName;
    }
}

}  // namespace
