// Name-addressed constant sets of the HLSL programs through the constant table that compiled
// code carries (GfxCodeConstantTable): matrices are transposed into the registers the table
// gives, arrays go whole through the table's matrix setter or element by element.

#include "engine/render/NiD3DStateCache.h"
#include "engine/render/shaders/NiD3DConstantMapEntry.h"
#include "engine/render/shaders/NiD3DHLSLPixelShader.h"
#include "engine/render/shaders/NiD3DHLSLVertexShader.h"
#include "platform/gfx/GfxCodeConstantTable.h"
#include "tests/engine/render/shaders/ShaderConstantTest.h"
#include "tests/support/gfx/ConstantTableBytes.h"

#include <array>
#include <vector>

using namespace gfx;
using test_support::TableConstant;

namespace {

class NiD3DCodeConstantTableTest : public test_support::ShaderConstantTest {
protected:
    // The compiler keeps only the registers a program reads: gWorld's fourth column is unused.
    static GfxPtr<GfxConstantTable> Table(std::uint32_t uiVersion) {
        const std::vector<TableConstant> kConstants = {
            {"gWorld", kConstantSetFloat, 10, 3, kConstantMatrixColumns, 4, 4, 1, {}},
            {"gBones", kConstantSetFloat, 20, 8, kConstantMatrixColumns, 4, 4, 2, {}}};
        const std::vector<std::uint32_t> kCode = test_support::ProgramWithConstantTable(uiVersion, kConstants);
        return GfxPtr<GfxConstantTable>::Adopt(GfxCodeConstantTable::Create(kCode));
    }
    static NiD3DConstantMapEntry Entry(const char* pcKey, std::uint32_t uiMapping = 0) {
        NiD3DConstantMapEntry kEntry;
        kEntry.SetKey(pcKey);
        kEntry.SetFlags(NiD3DConstantMapEntry::ATTRIB_MATRIX4);
        kEntry.SetStartRegister(60);
        kEntry.SetRegisterCount(4);
        kEntry.SetMappingCode(uiMapping);
        return kEntry;
    }
};

}  // namespace

TEST_F(NiD3DCodeConstantTableTest, NamedMatricesAreTransposedIntoTheRegistersOfTheCodesTable) {
    GfxPtr<GfxConstantTable> spTable = Table(0xFFFE0200);
    ASSERT_TRUE(spTable);
    NiPointer<NiD3DHLSLVertexShader> spProgram = new NiD3DHLSLVertexShader(m_spRenderer);
    spProgram->SetConstantTable(spTable.Get());
    const std::vector<float> kData = Matrices(2);

    // One matrix: its columns fill the table's three registers, not the entry's.
    NiD3DConstantMapEntry kWorld = Entry("gWorld");
    EXPECT_TRUE(spProgram->SetVertexShaderConstant(&kWorld, kData.data(), 0));
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(Vertex(10 + c), Column(0, c)) << c;
    EXPECT_EQ(Vertex(13), kUntouched);
    EXPECT_EQ(Vertex(60), kUntouched);

    // A whole array through the table's setter, then by an index list element by element.
    NiD3DConstantMapEntry kBones = Entry("gBones", 12);
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kBones, kData.data(), 2, 4, nullptr));
    for (std::uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(Vertex(20 + c), Column(0, c)) << c;
        EXPECT_EQ(Vertex(24 + c), Column(1, c)) << c;
    }
    const std::uint16_t ausIndices[] = {1, 0};
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kBones, kData.data(), 2, 4, ausIndices));
    EXPECT_EQ(Vertex(20), Column(1, 0));
    EXPECT_EQ(Vertex(27), Column(0, 3));

    // A variable the code does not have writes nothing.
    NiD3DConstantMapEntry kMissing = Entry("gView");
    EXPECT_FALSE(spProgram->SetVertexShaderConstant(&kMissing, kData.data(), 0));
}

TEST_F(NiD3DCodeConstantTableTest, PixelProgramsTransposeIntoThePixelFile) {
    GfxPtr<GfxConstantTable> spTable = Table(0xFFFF0200);
    ASSERT_TRUE(spTable);
    NiPointer<NiD3DHLSLPixelShader> spProgram = new NiD3DHLSLPixelShader(m_spRenderer);
    spProgram->SetConstantTable(spTable.Get());
    const std::vector<float> kData = Matrices(2);
    NiD3DConstantMapEntry kWorld = Entry("gWorld");
    EXPECT_TRUE(spProgram->SetPixelShaderConstant(&kWorld, kData.data() + 16, 0));
    EXPECT_EQ(Pixel(10), Column(1, 0));
    EXPECT_EQ(Pixel(12), Column(1, 2));
    NiD3DConstantMapEntry kBones = Entry("gBones");
    EXPECT_TRUE(spProgram->SetPixelShaderConstantArray(&kBones, kData.data(), 2, 4, nullptr));
    EXPECT_EQ(Pixel(27), Column(1, 3));
    EXPECT_EQ(Vertex(27), kUntouched);
}
