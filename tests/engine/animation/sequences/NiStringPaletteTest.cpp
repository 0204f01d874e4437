/*
 * Checks a palette that packs zero-terminated texts into one buffer and hands out byte offsets in
 * place of pointers. Offsets stay good when the buffer grows, while pointers into it may not. The
 * first tests work on palettes in memory: adding, finding, growing, cloning and comparing. The
 * stream tests then check the stored form, which is a byte count, the bytes and the used size, and
 * the sizes a file may not claim.
 */
#include "engine/animation/sequences/NiStringPalette.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
using namespace test_support::nif;

std::string TextAt(const NiStringPalette& kPalette, std::uint32_t uiOffset) {
    const char* pcText = kPalette.GetText(uiOffset);
    return pcText ? std::string(pcText) : std::string("<none>");
}

TEST(NiStringPaletteTest, StoresEachTextOnceAtTheOffsetItWasFirstAddedAt) {
    NiStringPalette kPalette(4);
    EXPECT_EQ(kPalette.AddString("a"), 0u);
    EXPECT_EQ(kPalette.AddString("b"), 2u);
    EXPECT_EQ(kPalette.AddString("a"), 0u);
    EXPECT_EQ(kPalette.GetEndOfBuffer(), 4u);
    // Two texts of one letter plus terminator fill the 4 bytes exactly, and a full buffer does not
    // grow until more is added.
    EXPECT_EQ(kPalette.GetAllocatedSize(), 4u);
    EXPECT_EQ(TextAt(kPalette, 2), "b");

    // Case counts, and a text is never matched by the tail of a longer one.
    EXPECT_EQ(kPalette.AddString("A"), 4u);
    EXPECT_EQ(kPalette.AddString("Bone01"), 6u);
    // "Bone01" takes bytes 6 to 12, so the characters "01" already stand at offset 10. They are
    // still added anew at 13, because a search compares whole texts only.
    EXPECT_EQ(kPalette.AddString("01"), 13u);
    std::uint32_t uiOffset = 99;
    EXPECT_TRUE(kPalette.FindString("Bone01", uiOffset));
    EXPECT_EQ(uiOffset, 6u);
    EXPECT_FALSE(kPalette.FindString("Bone", uiOffset));
    // A failed search overwrites the offset with 0, which is also a valid offset; callers must go
    // by the returned bool.
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(kPalette.AddString(nullptr), NiStringPalette::NO_TEXT);
}

// The 20 letters and their terminator need 21 bytes after the 2 in use, 23 in all, so the capacity
// goes 2, 4, 8, 16, 32.
TEST(NiStringPaletteTest, GrowsByDoublingUntilTheTextFitsAndKeepsWhatItHeld) {
    NiStringPalette kPalette(2);
    EXPECT_EQ(kPalette.AddString("x"), 0u);
    EXPECT_EQ(kPalette.AddString("a text of 20 letters"), 2u);
    EXPECT_EQ(kPalette.GetAllocatedSize(), 32u);
    EXPECT_EQ(kPalette.GetEndOfBuffer(), 23u);
    EXPECT_EQ(TextAt(kPalette, 0), "x");
    EXPECT_EQ(TextAt(kPalette, 2), "a text of 20 letters");
    // Spare capacity stays zeroed.
    for (std::uint32_t i = 23; i < 32; ++i) EXPECT_EQ(kPalette.GetBasePointer()[i], '\0');
}

TEST(NiStringPaletteTest, ATextTakenFromThePaletteItselfIsCopiedEvenWhenTheBufferMustGrow) {
    // The tail of a held text is a new text; the palette is full, so adding it moves the
    // buffer the text is read from.
    NiStringPalette kPalette(11);
    ASSERT_EQ(kPalette.AddString("Bip01 Head"), 0u);
    ASSERT_EQ(kPalette.GetAllocatedSize(), 11u);
    // Offset 6 is "Head" inside "Bip01 Head". Its 5 bytes bring the need to 16, beyond the 11
    // held, so the buffer doubles to 22 while the source text lies in the old one.
    EXPECT_EQ(kPalette.AddString(kPalette.GetText(6)), 11u);
    EXPECT_EQ(kPalette.GetAllocatedSize(), 22u);
    EXPECT_EQ(TextAt(kPalette, 0), "Bip01 Head");
    EXPECT_EQ(TextAt(kPalette, 11), "Head");
    // A whole held text is found, not added again.
    EXPECT_EQ(kPalette.AddString(kPalette.GetText(11)), 11u);
    EXPECT_EQ(kPalette.GetEndOfBuffer(), 16u);
}

TEST(NiStringPaletteTest, APaletteWithoutBufferMakesRoomForItsFirstText) {
    NiStringPalette kPalette;
    std::uint32_t uiOffset = 7;
    // Even the empty text is not found when there is no buffer.
    EXPECT_FALSE(kPalette.FindString("", uiOffset));
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(kPalette.GetBasePointer(), nullptr);
    // Growing reports success yet gives no room, since twice 0 is 0; AddString has to provide the
    // first capacity itself.
    EXPECT_TRUE(kPalette.GrowBuffer());
    EXPECT_EQ(kPalette.GetAllocatedSize(), 0u);

    EXPECT_EQ(kPalette.AddString("Root"), 0u);
    // Only the 5 bytes that "Root" needs are demanded, so the initial capacity may change without
    // breaking this test.
    EXPECT_GE(kPalette.GetAllocatedSize(), 5u);
    EXPECT_EQ(kPalette.AddString("Tail"), 5u);
    EXPECT_EQ(TextAt(kPalette, 5), "Tail");
}

// Three of 64 bytes are used. Offset 1 falls inside a text and gives its tail, while 3 and 40 lie
// within the capacity but hold no text.
TEST(NiStringPaletteTest, OffsetsAtOrBeyondTheUsedSizeHaveNoText) {
    NiStringPalette kPalette(64);
    kPalette.AddString("ab");
    EXPECT_EQ(TextAt(kPalette, 1), "b");
    EXPECT_EQ(TextAt(kPalette, 3), "<none>");
    EXPECT_EQ(TextAt(kPalette, 40), "<none>");
    EXPECT_EQ(TextAt(kPalette, NiStringPalette::NO_TEXT), "<none>");
}

TEST(NiStringPaletteTest, CopiesAndComparisonsCoverTheWholeCapacity) {
    NiPointer<NiStringPalette> spPalette = new NiStringPalette(8);
    spPalette->AddString("Bip01");
    NiCloneContext kContext;
    NiPointer<NiObject> spCopy = spPalette->MakeClone(kContext);
    auto* pkCopy = NiDynamicCast<NiStringPalette>(spCopy.Get());
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_TRUE(spPalette->EqualsObject(pkCopy));
    EXPECT_NE(pkCopy->GetBasePointer(), spPalette->GetBasePointer());
    EXPECT_EQ(TextAt(*pkCopy, 0), "Bip01");

    // "c" needs 2 bytes and fits the 8 exactly, so the difference comes from the content and not
    // from a grown buffer.
    pkCopy->AddString("c");
    EXPECT_FALSE(spPalette->EqualsObject(pkCopy));
    // Same text and same used size, but capacity 16 against 8: that alone makes two palettes
    // unequal.
    NiStringPalette kWider(16);
    kWider.AddString("Bip01");
    EXPECT_FALSE(spPalette->EqualsObject(&kWider));
}

// Adds nothing to the stream fixture; it gives the stream tests a suite of their own, apart from
// those that need no stream.
class NiStringPaletteStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiStringPaletteStreamTest, WritesTheUsedBytesWithoutSpareCapacity) {
    NiPointer<NiStringPalette> spPalette = new NiStringPalette(320);
    spPalette->AddString("Bip01");
    spPalette->AddString("abc");
    ASSERT_EQ(spPalette->GetEndOfBuffer(), 10u);

    const std::string kFile = test_support::SaveToBytes(spPalette);
    NifBytes kExpected;
    // The explicit length 10 keeps the zero bytes inside the literal. Count and used size are both
    // 10, as the 310 spare bytes are not written.
    kExpected.U32(10).Text(std::string("Bip01\0abc\0", 10)).U32(10);
    EXPECT_NE(kFile.find(kExpected.Bytes()), std::string::npos);

    NiPointer<NiStringPalette> spLoaded = test_support::Load<NiStringPalette>(kFile);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetAllocatedSize(), 10u);
    EXPECT_EQ(spLoaded->GetEndOfBuffer(), 10u);
    EXPECT_EQ(TextAt(*spLoaded, 6), "abc");
    // Texts read from a file take part in the search, so a known text gets its old offset.
    EXPECT_EQ(spLoaded->AddString("abc"), 6u);
}

TEST_F(NiStringPaletteStreamTest, ReadsTheCapacityItsFileGives) {
    NifFile kFile(V20_0_0_4, {"NiStringPalette"});
    // Eight bytes are stored but 6 are used, leaving offsets 6 and 7 as spare room that survives
    // loading.
    kFile.Begin(0).U32(8).Text(std::string("ab\0cd\0\0\0", 8)).U32(6);
    NiStringPalette* pkPalette = LoadTop<NiStringPalette>(kFile.End());
    ASSERT_NE(pkPalette, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkPalette->GetAllocatedSize(), 8u);
    EXPECT_EQ(pkPalette->GetEndOfBuffer(), 6u);
    EXPECT_EQ(TextAt(*pkPalette, 3), "cd");
    EXPECT_EQ(TextAt(*pkPalette, 6), "<none>");

    NifFile kEmpty(V20_0_0_4, {"NiStringPalette"});
    // A count of 0 loads as a palette without buffer, which must still accept a first text.
    kEmpty.Begin(0).U32(0).U32(0);
    pkPalette = LoadTop<NiStringPalette>(kEmpty.End());
    ASSERT_NE(pkPalette, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkPalette->GetBasePointer(), nullptr);
    EXPECT_EQ(pkPalette->AddString("Root"), 0u);
    EXPECT_EQ(TextAt(*pkPalette, 0), "Root");
}

TEST_F(NiStringPaletteStreamTest, RefusesPalettesWhoseSizesTheFileCannotBack) {
    struct Case {
        const char* pcWhat;
        std::uint32_t uiCount;
        std::string kBytes;
        std::uint32_t uiUsed;
    };
    // Each row breaks one rule: the bytes must be in the file, the used size may not exceed the
    // count, and the last used byte must be a terminator. In the last row "ab" is complete but the
    // fourth byte is "c".
    const Case kCases[] = {
        {"count beyond the file", 0x7FFFFFFF, std::string("ab\0", 3), 3},
        {"used size beyond the count", 3, std::string("ab\0", 3), 4},
        {"used bytes without terminator", 3, std::string("abc", 3), 3},
        {"used bytes ending inside a text", 4, std::string("ab\0c", 4), 4},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NifFile kFile(V20_0_0_4, {"NiStringPalette"});
        kFile.Begin(0).U32(kCase.uiCount).Text(kCase.kBytes).U32(kCase.uiUsed);
        EXPECT_FALSE(Load(kFile.End()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

}  // namespace
