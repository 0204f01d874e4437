/*
 * Exercises how shader programs write constants into the device's vertex and pixel registers.
 * Named sets look a variable up in a constant table and take their registers from it, while
 * register sets take the start and count from the map entry itself. Most tests make an entry, pass
 * it to one program with some matrices, and compare registers against rows (copied as they are) or
 * columns (transposed), with registers still at kUntouched marking where a write must stop.
 * Refusals show in the return value and, for a missing variable, in text caught from the debug
 * channel. The last tests turn to releasing, copied texts and a constant map driving a program.
 */
#include "engine/render/shaders/NiD3DProgram.h"

#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/shaders/NiD3DConstantMapEntry.h"
#include "engine/render/shaders/NiD3DHLSLPixelShader.h"
#include "engine/render/shaders/NiD3DHLSLVertexShader.h"
#include "engine/render/shaders/NiD3DShaderConstantMap.h"
#include "tests/engine/render/shaders/ShaderConstantTest.h"
#include "tests/support/gfx/ScriptedConstantTable.h"

#include <array>
#include <string>
#include <vector>

using namespace gfx;
using test_support::ScriptedConstantTable;

namespace {

// The debug hook is a plain function without state of its own, so the lines are kept at namespace
// scope and emptied in SetUp for each test.
std::vector<std::string> s_kDebugLines;
void KeepDebugLine(const char* pcText) { s_kDebugLines.emplace_back(pcText); }

class NiD3DProgramTest : public test_support::ShaderConstantTest {
protected:
    void SetUp() override {
        ShaderConstantTest::SetUp();
        m_pkTable = ScriptedConstantTable::Create();
        s_kDebugLines.clear();
        // Installed last, so text sent while the base sets itself up is not among the lines a test
        // compares.
        NiDX9DebugChannel::SetHook(&KeepDebugLine);
    }
    void TearDown() override {
        // Unhooked first, so anything said while the table and the base go away is not recorded.
        NiDX9DebugChannel::SetHook(nullptr);
        // Gives back the fixture's own reference. Programs made in a test body are locals there
        // and are gone before this runs.
        m_pkTable->Release();
        ShaderConstantTest::TearDown();
    }
    // The zero defaults suit named sets, whose registers come from the constant table. Tests that
    // write by register pass a start explicitly.
    static NiD3DConstantMapEntry Entry(const char* pcKey, std::uint32_t uiType, std::uint32_t uiStart = 0,
                                       std::uint32_t uiCount = 0, std::uint32_t uiMapping = 0) {
        NiD3DConstantMapEntry kEntry;
        kEntry.SetKey(pcKey);
        kEntry.SetFlags(uiType);
        kEntry.SetStartRegister(uiStart);
        kEntry.SetRegisterCount(uiCount);
        kEntry.SetMappingCode(uiMapping);
        return kEntry;
    }
    // The name "lit" turns up in the expected messages. Each program made here shares the
    // fixture's table.
    template <class T>
    NiPointer<T> Hlsl() {
        NiPointer<T> spProgram = new T(m_spRenderer);
        spProgram->SetName("lit");
        spProgram->SetConstantTable(m_pkTable);
        return spProgram;
    }

    // Raw pointer, created in SetUp and released in TearDown. AddVariable takes a name, a start
    // register, a register count and, for arrays, an element count: 20, 8, 2 means two elements of
    // four registers, at 20 to 23 and 24 to 27.
    ScriptedConstantTable* m_pkTable = nullptr;
};

}  // namespace

TEST_F(NiD3DProgramTest, AMissingVariableWritesNothingAndSaysWhichOne) {
    // Gives the table some content, so the failures below are failures to find the name and not
    // the effect of an empty table.
    m_pkTable->AddVariable("gOther", 0, 1);
    NiPointer<NiD3DHLSLVertexShader> spVertex = Hlsl<NiD3DHLSLVertexShader>();
    NiPointer<NiD3DHLSLPixelShader> spPixel = Hlsl<NiD3DHLSLPixelShader>();
    const std::vector<float> kData = Matrices(2);
    NiD3DConstantMapEntry kEntry = Entry("gLight", NiD3DConstantMapEntry::ATTRIB_MATRIX4);
    // The value sits on the entry, so the calls can pass null for the data and a missing value is
    // not what makes them fail.
    kEntry.SetData(kData.data());
    const std::uint16_t ausIndices[] = {0, 1};
    EXPECT_FALSE(spVertex->SetVertexShaderConstant(&kEntry, nullptr, 0));
    EXPECT_FALSE(spVertex->SetVertexShaderConstantArray(&kEntry, nullptr, 2, 4, ausIndices));
    EXPECT_FALSE(spPixel->SetPixelShaderConstant(&kEntry, nullptr, 0));
    // A variable name, once set, replaces the key in the lookup: the first three messages name
    // gLight, the fourth gSun.
    kEntry.SetVariableName("gSun");
    EXPECT_FALSE(spPixel->SetPixelShaderConstantArray(&kEntry, nullptr, 2, 4, ausIndices));
    // Comparing the whole list fixes the order and also the number: one line for each refused
    // call.
    EXPECT_EQ(s_kDebugLines,
              (std::vector<std::string>{
                  "NiD3DHLSLVertexShader::SetVertexShaderConstant - lit - variable gLight not found\n",
                  "NiD3DHLSLVertexShader::SetVertexShaderConstantArray - lit - variable gLight not found\n",
                  "NiD3DHLSLPixelShader::SetPixelShaderConstant - lit - variable gLight not found\n",
                  "NiD3DHLSLPixelShader::SetPixelShaderConstantArray - lit - variable gSun not found\n"}));
    // Register 0 is the entry's default start, so a named set that fell back to the entry's own
    // registers would show up here.
    EXPECT_EQ(Vertex(0), kUntouched);
    EXPECT_EQ(Pixel(0), kUntouched);
    // The other kind's operations and a program without a table refuse too.
    EXPECT_FALSE(spVertex->SetPixelShaderConstant(&kEntry, nullptr, 0));
    spPixel->SetConstantTable(nullptr);
    EXPECT_FALSE(spPixel->SetPixelShaderConstant(&kEntry, nullptr, 0));
}

// The table's count of 3 decides how much is written: columns 0 to 2 of the matrix go to registers
// 10 to 12 and the fourth column is left out.
TEST_F(NiD3DProgramTest, ANamedMatrixIsTransposedIntoTheTablesRegisterCount) {
    m_pkTable->AddVariable("gWorld", 10, 3);
    NiPointer<NiD3DHLSLVertexShader> spProgram = Hlsl<NiD3DHLSLVertexShader>();
    const std::vector<float> kData = Matrices(1);
    // The entry's own registers do not matter for a named set.
    NiD3DConstantMapEntry kEntry = Entry("gWorld", NiD3DConstantMapEntry::ATTRIB_MATRIX3, 40, 4);
    EXPECT_TRUE(spProgram->SetVertexShaderConstant(&kEntry, kData.data(), 0));
    EXPECT_EQ(Vertex(10), Column(0, 0));
    EXPECT_EQ(Vertex(11), Column(0, 1));
    EXPECT_EQ(Vertex(12), Column(0, 2));
    EXPECT_EQ(Vertex(13), kUntouched);
    EXPECT_EQ(Vertex(40), kUntouched);

    // Plain values go as they are; other types are refused.
    m_pkTable->AddVariable("gTint", 3, 1);
    const float afTint[] = {0.25f, 0.5f, 0.75f, 1.0f};
    NiD3DConstantMapEntry kTint = Entry("gTint", NiD3DConstantMapEntry::ATTRIB_COLOR);
    EXPECT_TRUE(spProgram->SetVertexShaderConstant(&kTint, afTint, 0));
    EXPECT_EQ(Vertex(3), (Register{0.25f, 0.5f, 0.75f, 1.0f}));
    // The name was found a moment ago with another type, so this refusal comes from the type code
    // alone.
    NiD3DConstantMapEntry kUnknown = Entry("gTint", 2);
    EXPECT_FALSE(spProgram->SetVertexShaderConstant(&kUnknown, afTint, 0));
}

// These programs have no constant table. The entry's start register and count place the write, and
// the matrix goes out row by row without being transposed.
TEST_F(NiD3DProgramTest, ARegisterSetOfOneElementWritesItOnceAtTheStartRegister) {
    NiPointer<NiD3DVertexProgram> spProgram = new NiD3DVertexProgram(m_spRenderer);
    const std::vector<float> kData = Matrices(1);
    NiD3DConstantMapEntry kEntry = Entry("gBone", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 5, 4);
    kEntry.SetData(kData.data());
    // With 0 as the last argument the write covers the entry's own count of four registers, 5 to
    // 8. The neighbours 4 and 9 are checked for overrun on either side.
    EXPECT_TRUE(spProgram->SetVertexShaderConstant(&kEntry, nullptr, 0));
    EXPECT_EQ(Vertex(4), kUntouched);
    for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(Vertex(5 + r), Row(0, r)) << r;
    EXPECT_EQ(Vertex(9), kUntouched);
    // A count of 8 writes two elements in turn; a range past the file is refused.
    EXPECT_TRUE(spProgram->SetVertexShaderConstant(&kEntry, Matrices(2).data(), 8));
    EXPECT_EQ(Vertex(12), Row(1, 3));
    // Four registers from 254 would end at 257, and the refusal of that write comes back as the
    // return value.
    NiD3DConstantMapEntry kLate = Entry("gLate", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 254, 4);
    EXPECT_FALSE(spProgram->SetVertexShaderConstant(&kLate, kData.data(), 0));
    // A pixel program writes its own file.
    NiPointer<NiD3DPixelProgram> spPixel = new NiD3DPixelProgram(m_spRenderer);
    // A point takes one register, so it reads the first four floats of the data, which are row 0
    // of matrix 0.
    NiD3DConstantMapEntry kPixel = Entry("gFog", NiD3DConstantMapEntry::ATTRIB_POINT4, 2, 1);
    EXPECT_TRUE(spPixel->SetPixelShaderConstant(&kPixel, kData.data(), 0));
    EXPECT_EQ(Pixel(2), Row(0, 0));
}

// The list picks the source element, and the position in the list picks the destination. With {2,
// 0}, matrix 2 goes to registers 0 to 3 and matrix 0 to registers 4 to 7, while matrix 1 is not
// written.
TEST_F(NiD3DProgramTest, AnArraySetTakesTheElementsTheIndexListNames) {
    NiPointer<NiD3DVertexProgram> spProgram = new NiD3DVertexProgram(m_spRenderer);
    const std::vector<float> kData = Matrices(3);
    NiD3DConstantMapEntry kEntry = Entry("gBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 0);
    const std::uint16_t ausIndices[] = {2, 0};
    // The entry has no register count, so the size comes from the arguments: 2 elements of 4
    // registers each.
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kEntry, kData.data(), 2, 4, ausIndices));
    for (std::uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(Vertex(r), Row(2, r)) << r;
        EXPECT_EQ(Vertex(4 + r), Row(0, r)) << r;
    }
    // Only matrices; a write the cache refuses is reported.
    NiD3DConstantMapEntry kPoint = Entry("gPoint", NiD3DConstantMapEntry::ATTRIB_POINT4, 0);
    EXPECT_FALSE(spProgram->SetVertexShaderConstantArray(&kPoint, kData.data(), 2, 4, ausIndices));
    // The first element would fit at 250 to 253, but the second needs 254 to 257, so the call as a
    // whole reports failure.
    NiD3DConstantMapEntry kLate = Entry("gLate", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 250);
    EXPECT_FALSE(spProgram->SetVertexShaderConstantArray(&kLate, kData.data(), 2, 4, ausIndices));
}

// The entry's mapping code decides the layout for the vertex kind: the same data goes out as rows
// with code 34 and as columns with code 12.
TEST_F(NiD3DProgramTest, MatricesStoredTransposedAlreadyAreWrittenAsTheyAre) {
    m_pkTable->AddVariable("gBones", 20, 8, 2);
    NiPointer<NiD3DHLSLVertexShader> spProgram = Hlsl<NiD3DHLSLVertexShader>();
    const std::vector<float> kData = Matrices(2);
    const std::uint16_t ausIndices[] = {1, 0};
    NiD3DConstantMapEntry kStored = Entry("gBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 0, 0, 34);
    // The list {1, 0} puts matrix 1 at 20 to 23 and matrix 0 at 24 to 27, both as rows.
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kStored, kData.data(), 2, 4, ausIndices));
    EXPECT_EQ(Vertex(20), Row(1, 0));
    EXPECT_EQ(Vertex(24), Row(0, 0));
    NiD3DConstantMapEntry kPlain = Entry("gBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 0, 0, 12);
    // Overwrites the registers just written, so the change from rows to columns is due to the
    // mapping code. Register 27 is 20 + 4 + 3, the last column of the second element.
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kPlain, kData.data(), 2, 4, ausIndices));
    EXPECT_EQ(Vertex(20), Column(1, 0));
    EXPECT_EQ(Vertex(27), Column(0, 3));

    // Without a list: stored-transposed entries go through the cache, others to the table.
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kStored, Matrices(3).data() + 16, 2, 4, nullptr));
    EXPECT_EQ(Vertex(20), Row(1, 0));
    // Still empty after the sets with a list as well, so those did not go through the table's
    // matrix call either.
    EXPECT_TRUE(m_pkTable->m_kMatrixSets.empty());
    // This set is judged by the call the scripted table recorded, not by registers: one set
    // holding both matrices.
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kPlain, kData.data(), 2, 4, nullptr));
    ASSERT_EQ(m_pkTable->m_kMatrixSets.size(), 1u);
    EXPECT_EQ(m_pkTable->m_kMatrixSets[0].m_kName, "gBones");
    EXPECT_EQ(m_pkTable->m_kMatrixSets[0].m_kMatrices.size(), 2u);

    // The pixel kind transposes whatever the mapping.
    NiPointer<NiD3DHLSLPixelShader> spPixel = Hlsl<NiD3DHLSLPixelShader>();
    m_pkTable->AddVariable("gPixelBones", 4, 8, 2);
    NiD3DConstantMapEntry kPixel = Entry("gPixelBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 0, 0, 34);
    EXPECT_TRUE(spPixel->SetPixelShaderConstantArray(&kPixel, kData.data(), 2, 4, ausIndices));
    EXPECT_EQ(Pixel(4), Column(1, 0));
}

// Elements lie 16 floats apart in the source but take only three registers each in the shader.
// With the list {1, 0}, matrix 1 fills 10 to 12 and matrix 0 fills 13 to 15.
TEST_F(NiD3DProgramTest, PlainThreeRegisterMatricesAreWholeMatricesWithOrWithoutAList) {
    // Transposed element by element, as a single set and a set without a list read them.
    m_pkTable->AddVariable("gFrames", 10, 6, 2);
    NiPointer<NiD3DHLSLPixelShader> spProgram = Hlsl<NiD3DHLSLPixelShader>();
    const std::vector<float> kData = Matrices(2);
    NiD3DConstantMapEntry kEntry = Entry("gFrames", NiD3DConstantMapEntry::ATTRIB_MATRIX3);
    const std::uint16_t ausIndices[] = {1, 0};
    // The registers per element are passed as 0, yet each element gets three, which is the
    // variable's 6 registers shared by 2 elements.
    EXPECT_TRUE(spProgram->SetPixelShaderConstantArray(&kEntry, kData.data(), 2, 0, ausIndices));
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(Pixel(10 + c), Column(1, c)) << c;
        EXPECT_EQ(Pixel(13 + c), Column(0, c)) << c;
    }
}

TEST_F(NiD3DProgramTest, AStoredTransposedArrayWithoutAListWritesOnlyTheElementsGiven) {
    // The variable holds two matrices; the caller gives one.
    m_pkTable->AddVariable("gBones", 20, 8, 2);
    NiPointer<NiD3DHLSLVertexShader> spProgram = Hlsl<NiD3DHLSLVertexShader>();
    // Holds 16 floats, so a write sized by the variable's 8 registers would read past the end of
    // the data. The element count of 1 has to limit it, leaving 24 to 27 untouched.
    const std::vector<float> kOne = Matrices(1);
    NiD3DConstantMapEntry kStored = Entry("gBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4, 0, 0, 34);
    EXPECT_TRUE(spProgram->SetVertexShaderConstantArray(&kStored, kOne.data(), 1, 4, nullptr));
    for (std::uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(Vertex(20 + r), Row(0, r)) << r;
        EXPECT_EQ(Vertex(24 + r), kUntouched) << r;
    }
}

// The entries here carry no registers, so the ranges that do not fit come from the table. Both
// variables would end at register 257: 254 with 4 registers and 250 with 8.
TEST_F(NiD3DProgramTest, NamedSetsReportRefusedWrites) {
    m_pkTable->AddVariable("gLate", 254, 4);
    m_pkTable->AddVariable("gLateBones", 250, 8, 2);
    NiPointer<NiD3DHLSLVertexShader> spProgram = Hlsl<NiD3DHLSLVertexShader>();
    const std::vector<float> kData = Matrices(2);
    NiD3DConstantMapEntry kEntry = Entry("gLate", NiD3DConstantMapEntry::ATTRIB_MATRIX4);
    EXPECT_FALSE(spProgram->SetVertexShaderConstant(&kEntry, kData.data(), 0));
    NiD3DConstantMapEntry kBones = Entry("gLateBones", NiD3DConstantMapEntry::ATTRIB_MATRIX4);
    const std::uint16_t ausIndices[] = {0, 1};
    EXPECT_FALSE(spProgram->SetVertexShaderConstantArray(&kBones, kData.data(), 2, 4, ausIndices));
    // A variable whose description cannot be read is not written.
    m_pkTable->AddVariable("gWorld", 0, 4);
    // Switched on only after the two cases above, which need readable descriptions to get as far
    // as their writes. gWorld at 0 to 3 would fit, so this refusal is not another overrun.
    m_pkTable->m_bFailDescriptions = true;
    NiD3DConstantMapEntry kWorld = Entry("gWorld", NiD3DConstantMapEntry::ATTRIB_MATRIX4);
    EXPECT_FALSE(spProgram->SetVertexShaderConstant(&kWorld, kData.data(), 0));
    EXPECT_EQ(Vertex(0), kUntouched);
}

TEST_F(NiD3DProgramTest, ReleasingDropsTheDeviceShaderAndRestoringNeedsALoader) {
    NiPointer<NiD3DVertexProgram> spProgram = new NiD3DVertexProgram(m_spRenderer);
    const std::uint32_t auiTokens[] = {0xFFFE0200, 0x0000FFFF};
    GfxVertexProgram* pkShader = nullptr;
    ASSERT_EQ(Device()->CreateVertexShader(auiTokens, &pkShader), kResultOk);
    spProgram->SetShaderHandle(pkShader);
    // The shader is now both held by the program and current in the cache. Releasing must clear
    // both places, or the cache would go on naming a shader the program has let go.
    m_spRenderer->GetRenderState()->SetVertexShader(pkShader);
    spProgram->ReleaseShader();
    EXPECT_EQ(spProgram->GetShaderHandle(), nullptr);
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetVertexShader(), nullptr);
    // The program was given no loader, so there is nothing to make a new shader from, and the
    // caller learns this from the return value.
    EXPECT_FALSE(spProgram->RestoreShader());

    NiPointer<NiD3DHLSLPixelShader> spPixel = Hlsl<NiD3DHLSLPixelShader>();
    // For a program with a constant table, releasing lets go of the table too. The fixture's
    // reference keeps the table itself until TearDown.
    spPixel->ReleaseShader();
    EXPECT_EQ(spPixel->GetConstantTable(), nullptr);
    EXPECT_FALSE(spPixel->RestoreShader());
}

TEST_F(NiD3DProgramTest, ProgramsKeepCopiesOfTheirTextsAndCode) {
    NiPointer<NiD3DHLSLVertexShader> spProgram = new NiD3DHLSLVertexShader(m_spRenderer);
    std::string kName = "skin";
    spProgram->SetName(kName.c_str());
    spProgram->SetFileName("skin.hlsl");
    spProgram->SetEntryPoint("main");
    spProgram->SetShaderTarget("vs_2_0");
    // Changing the caller's string tells a copy from a kept pointer, which would now read "xkin".
    kName[0] = 'x';
    EXPECT_STREQ(spProgram->GetName(), "skin");
    EXPECT_STREQ(spProgram->GetFileName(), "skin.hlsl");
    EXPECT_STREQ(spProgram->GetEntryPoint(), "main");
    EXPECT_STREQ(spProgram->GetShaderTarget(), "vs_2_0");
    const std::uint8_t aucCode[] = {1, 2, 3};
    spProgram->SetCode(3, aucCode);
    EXPECT_EQ(spProgram->GetCodeSize(), 3u);
    // The last byte is the one a copy that stopped short would miss.
    EXPECT_EQ(static_cast<const std::uint8_t*>(spProgram->GetCode())[2], 3);
    EXPECT_EQ(spProgram->GetD3DDevice(), m_spRenderer->GetD3DDevice());
    // Unbinding takes away the device and the state cache together, so code using either must
    // allow for null afterwards.
    spProgram->BindRenderer(nullptr);
    EXPECT_EQ(spProgram->GetD3DDevice(), nullptr);
    EXPECT_EQ(spProgram->GetStateCache(), nullptr);
    EXPECT_EQ(NiD3DConstantMapEntry::GetAttributeTypeCode(13), 13u);
}

TEST_F(NiD3DProgramTest, AConstantMapWritesItsEntriesToItsProgramsKind) {
    NiPointer<NiD3DShaderConstantMap> spMap = new NiD3DShaderConstantMap();
    const std::vector<float> kData = Matrices(1);
    // The map keeps the entry and hands out a pointer for filling it in. The fields are set before
    // the next AddEntry, and the pointer is not used after that.
    NiD3DConstantMapEntry* pkEntry = spMap->AddEntry();
    pkEntry->SetFlags(NiD3DConstantMapEntry::ATTRIB_POINT4);
    pkEntry->SetStartRegister(6);
    pkEntry->SetRegisterCount(1);
    pkEntry->SetData(kData.data());
    spMap->AddEntry()->SetFlags(NiD3DConstantMapEntry::ATTRIB_POINT4);  // no value: skipped
    EXPECT_EQ(spMap->GetEntryCount(), 2u);
    // With two entries the valid indices are 0 and 1, and an index past them gives null.
    EXPECT_EQ(spMap->GetEntry(2), nullptr);
    NiPointer<NiD3DPixelProgram> spPixel = new NiD3DPixelProgram(m_spRenderer);
    // Returns 0 although the second entry has no value, so a skipped entry does not count as an
    // error. The first entry carries its own data and needs none of the draw inputs left null
    // here.
    EXPECT_EQ(spMap->Update(spPixel, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, NiXform(), NiSphereBound(),
                            0, false),
              0u);
    // Register 6 is checked in both files, since a write of the wrong kind would land on the same
    // number.
    EXPECT_EQ(Pixel(6), Row(0, 0));
    EXPECT_EQ(Vertex(6), kUntouched);
}
