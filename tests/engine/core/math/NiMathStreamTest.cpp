// Stream forms of the math types: floats in their documented order, byte-swapped when
// the stream asks for it, and refused when the stream runs short.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/system/NiMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the stream's bytes out unchanged, so the floats come back in the byte order they were
// written in. The integer division drops a trailing part of a float.
std::vector<float> WrittenFloats(NiMemoryStream& kStream) {
    std::vector<float> kFloats(kStream.GetSize() / sizeof(float));
    std::memcpy(kFloats.data(), kStream.GetBuffer(), kFloats.size() * sizeof(float));
    return kFloats;
}

// Every value written is its own position in the stream, counted from 1, so a swapped, lost or
// repeated float shows up as a mismatch at its index. The counts are 2 + 3 + 3 + 4 + 4 + 4 + 4 + 9
// + 13 = 46, the transform being nine rotation entries, three of translation and the scale.
TEST(NiMathStream, EachTypeWritesItsFloatsInOrder) {
    NiMemoryStream kStream;
    NiVec2(1, 2).WriteToStream(kStream);
    NiVec3(3, 4, 5).WriteToStream(kStream);
    NiRgb(6, 7, 8).WriteToStream(kStream);
    NiRgba(9, 10, 11, 12).WriteToStream(kStream);
    NiPlaneEq(NiVec3(13, 14, 15), 16).WriteToStream(kStream);
    NiSphereBound(NiVec3(17, 18, 19), 20).WriteToStream(kStream);
    NiQuat kQuat(21, 22, 23, 24);
    kQuat.WriteToStream(kStream);
    NiMat33 kMatrix(25, 26, 27, 28, 29, 30, 31, 32, 33);
    kMatrix.WriteToStream(kStream);
    NiXform(NiMat33(34, 35, 36, 37, 38, 39, 40, 41, 42), NiVec3(43, 44, 45), 46).WriteToStream(kStream);

    const std::vector<float> kFloats = WrittenFloats(kStream);
    // Must stop the test on failure, since the loop's expected values only make sense for a
    // complete stream.
    ASSERT_EQ(kFloats.size(), 46u);
    for (std::size_t i = 0; i < kFloats.size(); ++i) EXPECT_EQ(kFloats[i], static_cast<float>(i + 1));
}

TEST(NiMathStream, ReadingBackGivesTheSameValues) {
    NiMemoryStream kOut;
    const NiXform kXform(NiMat33(1, 2, 3, 4, 5, 6, 7, 8, 9), NiVec3(-1, -2, -3), 0.5f);
    const NiSphereBound kBound(NiVec3(1, -1, 2), 7.5f);
    NiQuat kQuat(0.5f, -0.5f, 0.5f, -0.5f);
    kXform.WriteToStream(kOut);
    kBound.WriteToStream(kOut);
    kQuat.WriteToStream(kOut);

    // The stream holds bare floats with no type marks, here 13 + 4 + 4 = 21, so the reads below
    // must follow the order of the writes.
    NiMemoryStream kIn(kOut.GetBuffer(), kOut.GetSize());
    NiXform kXformRead;
    NiSphereBound kBoundRead;
    NiQuat kQuatRead;
    EXPECT_TRUE(kXformRead.ReadFromStream(kIn));
    EXPECT_TRUE(kBoundRead.ReadFromStream(kIn));
    EXPECT_TRUE(kQuatRead.ReadFromStream(kIn));
    EXPECT_FALSE(kXformRead.Differs(kXform));
    EXPECT_TRUE(kBoundRead.Equals(kBound));
    EXPECT_EQ(kQuatRead, kQuat);
}

TEST(NiMathStream, WritersFlushTinyEntriesAndKeepThemFlushed) {
    NiMemoryStream kStream;
    NiQuat kQuat(1, 1e-9f, 0, 0);
    kQuat.WriteToStream(kStream);
    // Writing changes the object as well as the stream: the 1e-9 in kQuat is now exactly 0, which
    // is why an exact comparison holds.
    EXPECT_EQ(kQuat, NiQuat(1, 0, 0, 0));
    NiMat33 kMatrix(1, -5e-9f, 0, 0, 1, 0, 0, 0, 1);
    kMatrix.WriteToStream(kStream);
    EXPECT_EQ(kMatrix, NiMat33::IDENTITY);
    EXPECT_EQ(WrittenFloats(kStream), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(NiMathStream, SwappedStreamReversesEveryFloat) {
    const float fValue = 1.5f;  // 0x3FC00000
    // The second group, C0 20 00 00, is 0xC0200000: sign set, 1.25 times 2, so -2.5.
    const unsigned char aucBigEndian[] = {0x3F, 0xC0, 0, 0, 0xC0, 0x20, 0, 0, 0, 0, 0, 0};
    NiMemoryStream kIn(aucBigEndian, sizeof(aucBigEndian));
    kIn.SetEndianSwap(true);
    NiVec3 kVector;
    EXPECT_TRUE(kVector.ReadFromStream(kIn));
    EXPECT_EQ(kVector, NiVec3(fValue, -2.5f, 0));
}

TEST(NiMathStream, ShortStreamIsRefusedAndLeavesTheValue) {
    const float afTwelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    NiMemoryStream kIn(afTwelve, sizeof(afTwelve));
    NiXform kXform;
    // A transform needs 13 floats and the stream has 12. Enough for rotation and translation is
    // still not enough: nothing may be stored.
    EXPECT_FALSE(kXform.ReadFromStream(kIn));
    EXPECT_FALSE(kXform.Differs(NiXform()));

    NiMemoryStream kShort(afTwelve, 2 * sizeof(float));
    // The nines differ from the 1 and 2 the stream could supply, so a partial read would be seen.
    NiVec3 kVector(9, 9, 9);
    EXPECT_FALSE(kVector.ReadFromStream(kShort));
    EXPECT_EQ(kVector, NiVec3(9, 9, 9));
}

}  // namespace
