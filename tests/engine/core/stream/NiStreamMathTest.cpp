/*
 * Pins down the byte layout that the stream helpers for math types and arrays read and write. A
 * test object streams its fields in a fixed order, and a hand-built file spells out the same
 * record, so a load can be compared by value and a save byte for byte. The fixture registers the
 * object's creator before a test loads anything, since the file names its type by string. Other
 * tests feed big-endian, over-counted and truncated records, and the last two use the array class
 * without a stream.
 */
#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiStreamMath.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;
using test_support::NifFile;

// Every math type once, both transform orders, and two arrays: one with its own u32
// count, one whose u16 count comes first in the record.
class MathRecord : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject() { return new MathRecord(); }

    // Nothing in the record labels a field, so the call order here is the format: it must match
    // WriteToStream and the bytes laid out by RecordFile.
    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        // The index count opens the record but its values close it, so it has to be kept in a
        // local across the eleven loads between.
        std::uint16_t usIndices = 0;
        kStream.ReadValue(usIndices);
        NiStreamLoad(kStream, m_kVec2);
        NiStreamLoad(kStream, m_kVec3);
        NiStreamLoad(kStream, m_kRgb);
        NiStreamLoad(kStream, m_kRgba);
        NiStreamLoad(kStream, m_kQuat);
        NiStreamLoad(kStream, m_kMat);
        NiStreamLoad(kStream, m_kBound);
        // Both transform forms take 13 floats, so swapping these two calls would still consume the
        // right number of bytes but mix up translation and rotation.
        NiStreamLoadTranslateRotateScale(kStream, m_kSceneXform);
        NiStreamLoadRotateTranslateScale(kStream, m_kSkinXform);
        NiStreamLoad(kStream, m_kPlane);
        // Load reads its own u32 count from the stream, while LoadValues reads bare values and
        // relies on the count passed in.
        m_kPoints.Load(kStream);
        m_kIndices.LoadValues(kStream, usIndices);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        // The count comes from the array itself at save time, so it cannot drift from the values;
        // the u16 field limits it to 65535.
        kStream.WriteValue(static_cast<std::uint16_t>(m_kIndices.GetCount()));
        NiStreamSave(kStream, m_kVec2);
        NiStreamSave(kStream, m_kVec3);
        NiStreamSave(kStream, m_kRgb);
        NiStreamSave(kStream, m_kRgba);
        NiStreamSave(kStream, m_kQuat);
        NiStreamSave(kStream, m_kMat);
        NiStreamSave(kStream, m_kBound);
        NiStreamSaveTranslateRotateScale(kStream, m_kSceneXform);
        NiStreamSaveRotateTranslateScale(kStream, m_kSkinXform);
        NiStreamSave(kStream, m_kPlane);
        m_kPoints.Save(kStream);
        m_kIndices.SaveValues(kStream);
    }

    NiVec2 m_kVec2;
    NiVec3 m_kVec3;
    NiRgb m_kRgb;
    NiRgba m_kRgba;
    NiQuat m_kQuat;
    NiMat33 m_kMat;
    NiSphereBound m_kBound;
    NiXform m_kSceneXform;
    NiXform m_kSkinXform;
    NiPlaneEq m_kPlane;
    NiTStreamArray<NiVec3> m_kPoints;
    NiTStreamArray<std::uint16_t> m_kIndices;
};

NI_IMPLEMENT_TYPE(MathRecord, NiObject);

class NiStreamMathTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // The string must equal the type name that the test files put in their type list.
        NiObjectStream::RegisterCreator("MathRecord", &MathRecord::CreateObject);
    }
};

// Appends 1 to 9 row by row, the values ExpectRows looks for, and returns the same buffer so that
// more fields can be chained on.
NifBytes& Rows(NifBytes& kBytes) {
    for (int i = 1; i <= 9; ++i) kBytes.F32(static_cast<float>(i));
    return kBytes;
}

// The record as the writer lays it out, in a file the writer would produce.
std::string RecordFile(std::uint32_t uiPointCount = 2) {
    NifFile kFile(V20_0_0_4, {"MathRecord"}, {}, true);
    NifBytes& kBytes = kFile.Begin(0);
    kBytes.U16(3);
    kBytes.F32(1).F32(2);
    kBytes.F32(3).F32(4).F32(5);
    kBytes.F32(0.25f).F32(0.5f).F32(0.75f);
    kBytes.F32(0.125f).F32(0.25f).F32(0.375f).F32(0.5f);
    // Quaternions are stored with w first: 0.5 is w, -0.5 is x and the last value, -0.25, is z.
    kBytes.F32(0.5f).F32(-0.5f).F32(0.25f).F32(-0.25f);
    Rows(kBytes);
    kBytes.F32(6).F32(7).F32(8).F32(9);
    Rows(kBytes.F32(10).F32(11).F32(12)).F32(2);
    Rows(kBytes).F32(13).F32(14).F32(15).F32(3);
    kBytes.F32(0).F32(1).F32(0).F32(-4);
    kBytes.U32(uiPointCount).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    kBytes.U16(7).U16(8).U16(9);
    return kFile.End().Bytes();
}

// Row 1, column 2 must hold 1 * 3 + 2 + 1 = 6. The nine values differ, so a transposed matrix
// fails, with 4 where 2 belongs at row 0, column 1.
void ExpectRows(const NiMat33& kMat) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(kMat.GetEntry(r, c), static_cast<float>(r * 3 + c + 1)) << r << c;
    }
}

TEST_F(NiStreamMathTest, ReadsEveryTypeInItsFieldOrderAndWritesTheSameBytes) {
    const std::string kBytes = RecordFile();
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    MathRecord* pkRecord = Top<MathRecord>();
    ASSERT_NE(pkRecord, nullptr);
    EXPECT_EQ(pkRecord->m_kVec2, NiVec2(1, 2));
    EXPECT_EQ(pkRecord->m_kVec3, NiVec3(3, 4, 5));
    EXPECT_EQ(pkRecord->m_kRgb, NiRgb(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(pkRecord->m_kRgba, NiRgba(0.125f, 0.25f, 0.375f, 0.5f));
    EXPECT_EQ(pkRecord->m_kQuat.w, 0.5f);
    EXPECT_EQ(pkRecord->m_kQuat.x, -0.5f);
    EXPECT_EQ(pkRecord->m_kQuat.z, -0.25f);
    ExpectRows(pkRecord->m_kMat);
    EXPECT_TRUE(pkRecord->m_kBound.Equals(NiSphereBound(NiVec3(6, 7, 8), 9)));

    EXPECT_EQ(pkRecord->m_kSceneXform.m_kTranslate, NiVec3(10, 11, 12));
    ExpectRows(pkRecord->m_kSceneXform.m_kRotate);
    EXPECT_EQ(pkRecord->m_kSceneXform.m_fScale, 2.0f);
    ExpectRows(pkRecord->m_kSkinXform.m_kRotate);
    EXPECT_EQ(pkRecord->m_kSkinXform.m_kTranslate, NiVec3(13, 14, 15));
    EXPECT_EQ(pkRecord->m_kSkinXform.m_fScale, 3.0f);
    EXPECT_EQ(pkRecord->m_kPlane.m_kNormal, NiVec3(0, 1, 0));
    EXPECT_EQ(pkRecord->m_kPlane.m_fConstant, -4.0f);

    ASSERT_EQ(pkRecord->m_kPoints.GetCount(), 2u);
    EXPECT_EQ(pkRecord->m_kPoints[1], NiVec3(4, 5, 6));
    ASSERT_EQ(pkRecord->m_kIndices.GetCount(), 3u);
    EXPECT_EQ(pkRecord->m_kIndices[2], 9);

    // The byte comparison also covers values not checked above, such as the quaternion's y and the
    // first point.
    EXPECT_EQ(test_support::SaveToBytes(pkRecord), kBytes);
}

TEST_F(NiStreamMathTest, BigEndianFilesSwapEachFloatOfAType) {
    NifBytes kBig;
    kBig.Header(V20_0_0_4, 1, 0).BigEndian().U16(1).Name("MathRecord").U16(0).U32(0);
    // The leading u16 is an index count of 0, so no index values follow the points at the end of
    // the record.
    kBig.U16(0).F32(1).F32(2).F32(3).F32(4).F32(5);
    // Zeros for the fields not checked here: 11 floats for both colours and the quaternion, 9 for
    // the matrix, 4 for the bound, 13 for each transform and 4 for the plane.
    for (int i = 0; i < 11 + 9 + 4 + 13 + 13 + 4; ++i) kBig.F32(0);
    // Three different coordinates show that the swap works per float; reversing the 12-byte point
    // as a whole would also reverse x, y and z.
    kBig.U32(1).F32(0.5f).F32(-1).F32(2).U32(1).U32(0);
    ASSERT_TRUE(Load(kBig)) << m_kStream.GetErrorText();
    MathRecord* pkRecord = Top<MathRecord>();
    ASSERT_NE(pkRecord, nullptr);
    EXPECT_EQ(pkRecord->m_kVec2, NiVec2(1, 2));
    EXPECT_EQ(pkRecord->m_kVec3, NiVec3(3, 4, 5));
    ASSERT_EQ(pkRecord->m_kPoints.GetCount(), 1u);
    EXPECT_EQ(pkRecord->m_kPoints[0], NiVec3(0.5f, -1, 2));
}

TEST_F(NiStreamMathTest, ACountTheFileCannotHoldFailsBeforeAnyAllocation) {
    // 2^28 points of 12 bytes: far more than the file holds, and more than a sanitized
    // run may allocate.
    EXPECT_FALSE(Load(RecordFile(0x10000000)));
    // The points would take 3,221,225,472 bytes, which still fits in 32 bits, so the refusal does
    // not depend on the multiplication wrapping.
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    EXPECT_STREQ(m_kStream.GetErrorText(), "NIF file has a count larger than the rest of the file.");
}

TEST_F(NiStreamMathTest, ATransformCutShortFailsTheLoadAsEndingEarly) {
    NifFile kFile(V20_0_0_4, {"MathRecord"});
    kFile.Begin(0).U16(0);
    // The first 29 floats fill the fields up to the bound, and 12 of the 13 floats of the first
    // transform follow, leaving out its scale. End is not called, because bytes after this point
    // could be read as that scale.
    for (int i = 0; i < 2 + 3 + 3 + 4 + 4 + 9 + 4 + 12; ++i) kFile.Bytes().F32(1);
    EXPECT_FALSE(Load(kFile.Bytes()));
    EXPECT_STREQ(m_kStream.GetErrorText(), "NIF file ends early.");
}

TEST(NiTStreamArrayTest, CopiesAreDeepCompareByValueAndResizesKeepTheFirstValues) {
    const float afValues[] = {1.0f, 2.0f, 3.0f};
    NiTStreamArray<float> kArray(afValues, 3);
    NiTStreamArray<float> kCopy = kArray;
    ASSERT_NE(kCopy.GetData(), kArray.GetData());
    EXPECT_TRUE(kCopy == kArray);
    EXPECT_TRUE(kCopy.SetAt(2, 9.0f));
    EXPECT_FALSE(kCopy == kArray);
    EXPECT_EQ(kArray[2], 3.0f);

    // Index 3 is one past the end: SetAt refuses it and GetAt answers with zero.
    EXPECT_FALSE(kCopy.SetAt(3, 1.0f));
    EXPECT_EQ(kCopy.GetAt(3), 0.0f);

    NiTStreamArray<float> kMoved = std::move(kCopy);
    EXPECT_EQ(kMoved.GetCount(), 3u);
    // Reading the moved-from array is intended: a move must leave it empty, with a null data
    // pointer.
    EXPECT_TRUE(kCopy.IsEmpty());
    EXPECT_EQ(kCopy.GetData(), nullptr);

    // A null source empties the array even though the count says 5.
    kMoved.Assign(nullptr, 5);
    EXPECT_TRUE(kMoved.IsEmpty());
    EXPECT_TRUE(kMoved == NiTStreamArray<float>());
    kMoved.Allocate(2);
    EXPECT_EQ(kMoved.GetAt(1), 0.0f);
    // GetAt also gives zero outside the array, so it is this successful SetAt that shows Allocate
    // made usable slots.
    ASSERT_TRUE(kMoved.SetAt(0, 5.0f));
    kMoved.Resize(3);
    EXPECT_EQ(kMoved.GetCount(), 3u);
    EXPECT_EQ(kMoved.GetAt(0), 5.0f);
    EXPECT_EQ(kMoved.GetAt(2), 0.0f);
}

TEST(NiTStreamArrayTest, DescribesEachValueUnderItsIndex) {
    const std::int32_t aiValues[] = {-1, 7};
    const NiTStreamArray<std::int32_t> kArray(aiValues, 2);
    NiDescription kLines;
    kArray.Describe(kLines, "m_piValue", NiDescribeInt);
    std::vector<std::string> kTexts;
    // The texts are copied into strings first, because the description's lines are released just
    // below.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    EXPECT_EQ(kTexts, (std::vector<std::string>{"m_piValue[0] = -1", "m_piValue[1] = 7"}));
}

}  // namespace
