/*
 * Checks how key arrays are read from and written to streams by loading small hand-built files.
 * Each file holds a content byte, a key count and, when the count is not zero, a kind followed by
 * the keys; an Euler key is instead three such axis arrays without a content byte. The damaged
 * files must give no object, while the well-formed ones are inspected through the loaded holder or
 * saved again and compared byte for byte.
 */
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiKeyArrayStream.h"

#include "tests/engine/animation/interpolators/KeyTestSupport.h"

#include <gtest/gtest.h>

namespace {

using key_test::KeyArrayFile;
using test_support::NifBytes;
using test_support::nif::V20_0_0_4;

class KeyArrayStreamTest : public key_test::KeyStreamTest {};

// Enough bytes after the kind for any key, so only the kind can fail the load.
void Padding(NifBytes& b) {
    for (int i = 0; i < 64; ++i) b.U32(0);
}

TEST_F(KeyArrayStreamTest, AKindTheContentDoesNotHaveIsALoadError) {
    // Some of these kinds are valid for another content, such as KeyBezier for colours, so the
    // pair has to be checked and not just the range of the kind. The last case has a content value
    // without keys.
    const struct {
        KeyContent eContent;
        std::uint32_t uiKind;
    } kCases[] = {{ContentFloat, 6},          {ContentFloat, KeyEuler},     {ContentPosition, KeyEuler},
                  {ContentColor, KeyBezier},  {ContentColor, KeyTcb},       {ContentColor, KeyEuler},
                  {ContentBool, KeyLinear},   {ContentBool, KeyBezier},     {ContentBool, KeyTcb},
                  {ContentRotation, 6},       {ContentRotation, 0xFFFFFFFF}, {KeyContent(4), KeyLinear}};
    for (const auto& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << int(kCase.eContent) << "/" << kCase.uiKind);
        const NifBytes kFile = KeyArrayFile(V20_0_0_4, [&](NifBytes& b) {
            b.U8(kCase.eContent).U32(1).U32(kCase.uiKind);
            Padding(b);
        });
        EXPECT_EQ(LoadKeys(kFile), nullptr);
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(KeyArrayStreamTest, AnEulerAxisOfEulerOrOfAnUnknownKindIsALoadError) {
    for (std::uint32_t uiAxisKind : {std::uint32_t(KeyEuler), 6u, 99u}) {
        SCOPED_TRACE(uiAxisKind);
        const NifBytes kFile = KeyArrayFile(V20_0_0_4, [&](NifBytes& b) {
            b.U8(ContentRotation).U32(1).U32(KeyEuler);
            // The x axis is empty, which is a lone zero count, so the bad kind is met on the y
            // axis and not on the first one read.
            b.U32(0).U32(1).U32(uiAxisKind);
            Padding(b);
        });
        EXPECT_EQ(LoadKeys(kFile), nullptr);
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(KeyArrayStreamTest, AnEulerAxisOfKindNoneHasNoKeys) {
    const NifBytes kFile = KeyArrayFile(V20_0_0_4, [](NifBytes& b) {
        b.U8(ContentRotation).U32(1).U32(KeyEuler);
        // The x axis claims three keys of kind none with no key bytes after it, the y axis is
        // empty and the z axis has one linear key. A z count of 1 shows that no bytes were
        // consumed for x.
        b.U32(3).U32(KeyNone).U32(0).U32(1).U32(KeyLinear).F32(0.0f).F32(1.0f);
    });
    key_test::KeyArrayObject* pkLoaded = LoadKeys(kFile);
    ASSERT_NE(pkLoaded, nullptr) << m_kStream.GetErrorText();
    const auto& kKey = *static_cast<const NiEulerRotationKey*>(pkLoaded->m_pkKeys);
    EXPECT_EQ(kKey.m_auiNumKeys[0], 0u);
    EXPECT_EQ(kKey.m_apkKeys[0], nullptr);
    EXPECT_EQ(kKey.m_auiNumKeys[2], 1u);
}

// Counts far beyond the file are refused from the bytes left, before any array is made.
TEST_F(KeyArrayStreamTest, ACountTheFileCannotHoldIsALoadError) {
    // Nine is the near miss: nine bool step keys, each 4 bytes of time and 1 of value, need 45
    // bytes, and only 32 are written after the kind.
    for (std::uint32_t uiCount : {0x7FFFFFFFu, 0xFFFFFFFFu, 9u}) {
        for (auto [eContent, eKind] : {std::pair{ContentFloat, KeyTcb}, {ContentPosition, KeyBezier},
                                       {ContentRotation, KeyEuler}, {ContentColor, KeyLinear}, {ContentBool, KeyStep}}) {
            SCOPED_TRACE(testing::Message() << uiCount << " " << int(eContent) << "/" << eKind);
            // Before C++20 a lambda cannot capture structured bindings, so the init-captures copy
            // them.
            const NifBytes kFile = KeyArrayFile(V20_0_0_4, [&, eContent = eContent, eKind = eKind](NifBytes& b) {
                b.U8(eContent).U32(uiCount).U32(eKind);
                for (int i = 0; i < 8; ++i) b.U32(0);
            });
            EXPECT_EQ(LoadKeys(kFile), nullptr);
        }
        const NifBytes kAxis = KeyArrayFile(V20_0_0_4, [&](NifBytes& b) {
            b.U8(ContentRotation).U32(1).U32(KeyEuler).U32(uiCount).U32(KeyLinear).F32(0.0f).F32(0.0f);
            b.U32(0).U32(0);
        });
        EXPECT_EQ(LoadKeys(kAxis), nullptr);
    }
}

TEST_F(KeyArrayStreamTest, EveryCutShortFileFailsCleanly) {
    const NifBytes kFiles[] = {
        KeyArrayFile(V20_0_0_4,
                     [](NifBytes& b) {
                         // Two position TCB keys of seven floats each: time, three components and
                         // three controls.
                         b.U8(ContentPosition).U32(2).U32(KeyTcb);
                         for (int i = 0; i < 14; ++i) b.F32(static_cast<float>(i));
                     }),
        KeyArrayFile(V20_0_0_4,
                     [](NifBytes& b) {
                         b.U8(ContentRotation).U32(1).U32(KeyEuler);
                         b.U32(2).U32(KeyBezier).F32(0).F32(1).F32(0).F32(0).F32(1).F32(2).F32(0).F32(0);
                         b.U32(0).U32(1).U32(KeyTcb).F32(0).F32(1).F32(0).F32(0).F32(0);
                     }),
        KeyArrayFile(V20_0_0_4, [](NifBytes& b) { b.U8(ContentBool).U32(2).U32(KeyStep).F32(0).U8(1).F32(1).U8(0); }),
    };
    for (const NifBytes& kFile : kFiles) {
        // The whole file has to load first, or the failures of its shortened copies would prove
        // nothing.
        ASSERT_NE(LoadKeys(kFile), nullptr) << m_kStream.GetErrorText();
        // Sizes run from 0 to one byte short of the file, each with a new stream so that no
        // earlier failure carries over.
        for (std::uint32_t uiSize = 0; uiSize < kFile.Size(); ++uiSize) {
            NiObjectStream kStream;
            EXPECT_FALSE(kStream.LoadFromBuffer(kFile.Data(), uiSize)) << uiSize;
        }
    }
}

TEST_F(KeyArrayStreamTest, AnEmptyArrayIsOneZeroCount) {
    const NifBytes kFile = KeyArrayFile(V20_0_0_4, [](NifBytes& b) { b.U8(ContentFloat).U32(0); });
    key_test::KeyArrayObject* pkLoaded = LoadKeys(kFile);
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->m_uiCount, 0u);
    // With a count of 0 no kind is stored, so kind and stride take their empty values and the save
    // writes no kind either.
    EXPECT_EQ(pkLoaded->m_eKind, KeyNone);
    EXPECT_EQ(pkLoaded->m_ucStride, 0u);
    EXPECT_EQ(test_support::SaveToBytes(pkLoaded), kFile.Bytes());
}

}  // namespace
