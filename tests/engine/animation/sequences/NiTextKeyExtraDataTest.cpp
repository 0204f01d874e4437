/*
 * Checks lists of timed text keys, where a key may have no text at all. Null stands for that in
 * memory and length 0 in a file, and the tests follow it through comparing, cloning, describing,
 * loading and saving. The first tests build their lists with Keys; the stream tests write the file
 * bytes themselves and need the animation library running. A list that has been loaded must equal
 * the one obtained by saving and loading it again.
 */
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// A null text is passed on as it is and gives a key without text. The finished vector is moved
// into the new object, which the returned pointer keeps alive.
NiPointer<NiTextKeyExtraData> Keys(std::initializer_list<std::pair<float, const char*>> kKeys) {
    std::vector<NiTextKey> kList;
    for (const auto& [fTime, pcText] : kKeys) kList.emplace_back(fTime, pcText);
    return new NiTextKeyExtraData(std::move(kList));
}

TEST(NiTextKeyExtraDataTest, EqualityComparesTimesAndTextsByteForByte) {
    NiPointer<NiTextKeyExtraData> spBase = Keys({{0.0f, "start"}, {1.5f, "end"}});
    struct Case {
        const char* pcWhat;
        NiPointer<NiTextKeyExtraData> spOther;
        bool bEqual;
    };
    // Each unequal row changes one thing against the base list, so a failure points at the part of
    // the comparison that broke.
    const Case kCases[] = {
        {"same keys", Keys({{0.0f, "start"}, {1.5f, "end"}}), true},
        {"letter case differs", Keys({{0.0f, "Start"}, {1.5f, "end"}}), false},
        {"time differs", Keys({{0.0f, "start"}, {1.25f, "end"}}), false},
        {"one key fewer", Keys({{0.0f, "start"}}), false},
        {"absent text", Keys({{0.0f, "start"}, {1.5f, nullptr}}), false},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        EXPECT_EQ(spBase->EqualsObject(kCase.spOther), kCase.bEqual);
        // Asked from both sides, so that a shorter list or an absent text gives the same answer
        // whichever object does the comparing.
        EXPECT_EQ(kCase.spOther->EqualsObject(spBase), kCase.bEqual);
    }
    // Two absent texts are equal, whereas an absent text and "end" above are not. Both temporaries
    // live until the whole expression is done.
    EXPECT_TRUE(Keys({{2.0f, nullptr}})->EqualsObject(Keys({{2.0f, nullptr}})));
}

TEST(NiTextKeyExtraDataTest, CloneOwnsCopiesOfTheTexts) {
    NiPointer<NiTextKeyExtraData> spKeys = Keys({{0.5f, "morph:a"}, {1.0f, nullptr}});
    NiPointer<NiTextKeyExtraData> spCopy = static_cast<NiTextKeyExtraData*>(spKeys->Duplicate());
    ASSERT_EQ(spCopy->GetNumKeys(), 2u);
    // Different addresses with equal characters show that the clone does not lean on the source's
    // text memory.
    EXPECT_NE(spCopy->GetKeyAt(0)->GetText(), spKeys->GetKeyAt(0)->GetText());
    EXPECT_STREQ(spCopy->GetKeyAt(0)->GetText(), "morph:a");
    EXPECT_EQ(spCopy->GetKeyAt(1)->GetText(), nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(spKeys));
    // The index just past the last key gives null.
    EXPECT_EQ(spCopy->GetKeyAt(2), nullptr);
}

TEST(NiTextKeyExtraDataTest, DescribesEachKeyOnATextKeyLine) {
    NiPointer<NiTextKeyExtraData> spKeys = Keys({{0.25f, "hit"}, {2.0f, nullptr}});
    NiDescription kLines;
    spKeys->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    // The lines are copied into strings first, since they may not be read after this call.
    NiFreeDescription(kLines);
    // Without this check the subtractions from size() below would wrap around on a short list.
    ASSERT_GE(kTexts.size(), 4u);
    // Counting from the end keeps the test independent of how many lines come before the ones for
    // this class.
    EXPECT_EQ(kTexts[kTexts.size() - 4], "--- NiTextKeyExtraData ---");
    EXPECT_EQ(kTexts[kTexts.size() - 3], "m_uiNumKeys = 2");
    EXPECT_EQ(kTexts[kTexts.size() - 2], "TextKey = Time = 0.25 : Text = hit");
    // An absent text is printed as NULL, and a whole time such as 2.0 without decimals.
    EXPECT_EQ(kTexts[kTexts.size() - 1], "TextKey = Time = 2 : Text = NULL");
}

// The library starts after the base fixture and stops before it, so it runs only while the base
// fixture is set up.
class NiTextKeyExtraDataStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiAnimationLibrary::Startup();
    }
    void TearDown() override {
        NiAnimationLibrary::Shutdown();
        EngineStreamTest::TearDown();
    }
};

TEST_F(NiTextKeyExtraDataStreamTest, ReadsKeysAndTurnsAZeroLengthTextIntoNone) {
    NifFile kFile(nif::V20_0_0_4, {"NiTextKeyExtraData"});
    kFile.Begin(0).Name("keys").U32(3);
    // Each key is a time followed by a length and its characters. The second key has length 0 and
    // so goes straight on to the time of the third.
    kFile.Bytes().F32(0.0f).Name("start").F32(0.5f).U32(0).F32(1.0f).Name("morph:end");
    auto* pkKeys = LoadTop<NiTextKeyExtraData>(kFile.End());
    ASSERT_NE(pkKeys, nullptr) << m_kStream.GetErrorText();
    EXPECT_STREQ(pkKeys->GetName(), "keys");
    ASSERT_EQ(pkKeys->GetNumKeys(), 3u);
    EXPECT_FLOAT_EQ(pkKeys->GetKeyAt(1)->GetTime(), 0.5f);
    EXPECT_EQ(pkKeys->GetKeyAt(1)->GetText(), nullptr);
    EXPECT_STREQ(pkKeys->GetKeyAt(2)->GetText(), "morph:end");

    // Written back: the absent text has length 0, everything else as read.
    const std::string kSaved = test_support::SaveToBytes(pkKeys);
    NiPointer<NiTextKeyExtraData> spAgain = test_support::Load<NiTextKeyExtraData>(kSaved);
    ASSERT_TRUE(spAgain);
    EXPECT_TRUE(spAgain->EqualsObject(pkKeys));
    // Twelve bytes to look for: time 0.5, length 0 and the next time 1.0. Finding them in a row
    // shows that nothing is written for the absent text.
    test_support::NifBytes kKeyBytes;
    kKeyBytes.F32(0.5f).U32(0).F32(1.0f);
    EXPECT_NE(kSaved.find(kKeyBytes.Bytes()), std::string::npos);
}

// The writer stores such a text with length 0, which reads as none: the loaded keys must
// equal their saved selves.
TEST_F(NiTextKeyExtraDataStreamTest, ATextStoredWithoutCharactersReadsAsNone) {
    // Explicit lengths keep the leading zero character and what follows it, which a plain literal
    // would lose.
    const std::string_view kStoredTexts[] = {{"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredTexts) {
        SCOPED_TRACE(kStored.size());
        NifFile kFile(nif::V20_0_0_4, {"NiTextKeyExtraData"});
        kFile.Begin(0).Name("keys").U32(2).F32(0.0f).U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored);
        kFile.Bytes().F32(1.0f).Name("end");
        auto* pkKeys = LoadTop<NiTextKeyExtraData>(kFile.End());
        ASSERT_NE(pkKeys, nullptr) << m_kStream.GetErrorText();
        ASSERT_EQ(pkKeys->GetNumKeys(), 2u);
        EXPECT_EQ(pkKeys->GetKeyAt(0)->GetText(), nullptr);
        // The second key comes out right only if the reader steps over all stored bytes of the
        // first text, including the "ab" it drops.
        EXPECT_STREQ(pkKeys->GetKeyAt(1)->GetText(), "end");
        const NiPointer<NiTextKeyExtraData> spReloaded = test_support::RoundTrip(pkKeys);
        ASSERT_TRUE(spReloaded);
        EXPECT_TRUE(spReloaded->EqualsObject(pkKeys));
    }
}

TEST_F(NiTextKeyExtraDataStreamTest, AKeyCountBeyondTheFileIsALoadError) {
    NifFile kFile(nif::V20_0_0_4, {"NiTextKeyExtraData"});
    // The count claims 0x10000000 keys of at least 8 bytes each, 2 GiB in all, but just one key
    // follows. The load has to fail as damaged.
    kFile.Begin(0).Name("keys").U32(0x10000000).F32(0.0f).U32(0);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());
}

}  // namespace
