/*
 * Builds small NIF files in memory, loads them and checks what sequence objects can be taken out
 * of them. Legacy data moves along one path: a stream helper becomes a NiSequence, and a
 * NiSequence becomes a NiControllerSequence. Taking a sequence from a helper empties parts of that
 * helper, so the tests fetch the helper and its controllers before they call TakeFromStream. The
 * number given to Begin is also the link value by which other objects in the same file refer to
 * that object, with NONE for no link. One further test saves and reloads a NiSequence built in
 * code.
 */
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/controllers/NiVisController.h"
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/animation/sequences/NiSequenceStreamHelper.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"

#include "platform/PlatformMessage.h"

#include "tests/engine/animation/sequences/LegacySequenceBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/OldVersionStream.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace legacy_sequence_test;
using test_support::NifFile;
namespace nif = test_support::nif;

// Sets up in the order base fixture, animation library, debug sink, and takes them down in
// reverse. The sink holds a raw pointer to m_kLog, so it has to be cleared before the fixture
// object goes away.
class NiSequenceTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiAnimationLibrary::Startup();
        // The lambda captures nothing, so it can be passed as a plain function pointer; the log
        // travels separately as the void pointer and is cast back inside. Appending keeps all
        // messages of one test in a single string.
        platform::SetDebugOutputSink(
            [](std::string_view kText, void* pvLog) { static_cast<std::string*>(pvLog)->append(kText); }, &m_kLog);
    }
    void TearDown() override {
        platform::SetDebugOutputSink(nullptr, nullptr);
        NiAnimationLibrary::Shutdown();
        EngineStreamTest::TearDown();
    }

    // Collects the debug output of the running test, so a test can check why a sequence was
    // refused and not just that it was.
    std::string m_kLog;
};

TEST_F(NiSequenceTest, FilesBefore5000GiveConvertedLegacySequencesAndLaterOnesControllerSequences) {
    struct Case {
        const char* pcWhat;
        std::uint32_t uiVersion;
        bool bLegacy;
        bool bSequence;
    };
    const Case kCases[] = {
        {"4.2.1.0 legacy sequence", nif::V4_2_1_0, true, true},
        {"4.2.1.0 controller sequence", nif::V4_2_1_0, false, false},
        {"5.0.0.0 controller sequence", nif::V5_0_0_0, false, true},
        {"5.0.0.0 legacy sequence", nif::V5_0_0_0, true, false},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // The list order fixes the object numbers: 0 is the sequence, 1 its controller and 2 the
        // key data the controller links to.
        NifFile kFile(kCase.uiVersion,
                      {kCase.bLegacy ? "NiSequence" : "NiControllerSequence", "NiKeyframeController", "NiKeyframeData"});
        if (kCase.bLegacy) {
            Sequence(kFile.Begin(0), "walk", NONE, {{"bone0", 1}});
        } else {
            // Written field by field: the name, an empty second name, a NONE link, a count of one
            // entry, then the entry "bone0" linked to controller 1.
            kFile.Begin(0).Name("walk").Name("").U32(NONE).U32(1).Name("bone0").U32(1);
        }
        KeyframeController(kFile.Begin(1), NONE, NONE, 2);
        EmptyKeyframeData(kFile.Begin(2));
        // Loading has to succeed in all four cases. A class that does not suit the version is not
        // a stream error; it shows up only as a null result from TakeFromStream.
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        NiPointer<NiControllerSequence> spSequence = NiControllerSequence::TakeFromStream(m_kStream, 0);
        // An index without a sequence gives null, whichever class and version the file has.
        EXPECT_EQ(NiControllerSequence::TakeFromStream(m_kStream, 1), nullptr);
        if (!kCase.bSequence) {
            EXPECT_EQ(spSequence, nullptr);
            continue;
        }
        ASSERT_NE(spSequence, nullptr);
        EXPECT_STREQ(spSequence->GetName(), "walk");
        EXPECT_STREQ(spSequence->GetTagAt(0)->GetTargetName(), "bone0");
        EXPECT_NE(spSequence->GetInterpolatorAt(0), nullptr);
    }
}

// Entry 2, "bone1", is the first with both a name and a controller, so its 2, 1 and 3 become
// frequency, begin and end. The controllers of entries 0 and 3 carry other values, so that taking
// the timing from either would fail the checks.
TEST_F(NiSequenceTest, ConversionTakesTimingFromTheFirstNamedEntryWithAController) {
    struct Case {
        std::uint16_t usFlags;
        std::uint32_t uiCycle;
    };
    // CLAMP stays; REVERSE and LOOP become LOOP.
    const Case kCases[] = {{0x000C, NiControllerSequence::CLAMP},
                           {0x000A, NiControllerSequence::LOOP},
                           {0x0008, NiControllerSequence::LOOP}};
    // The three flag words differ only in bits 1 and 2, which hold 2, 1 and 0 in turn, so nothing
    // else in the file can account for the different cycle types.
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.usFlags);
        NifFile kFile(nif::V4_2_1_0, {"NiSequence", "NiKeyframeController", "NiKeyframeController",
                                      "NiKeyframeController", "NiKeyframeData", "NiTextKeyExtraData"});
        // A nameless entry and one without a controller are left out.
        Sequence(kFile.Begin(0), "walk", 5, {{"", 1}, {"bone0", NONE}, {"bone1", 2}, {"bone2", 3}});
        KeyframeController(kFile.Begin(1), NONE, NONE, 4, {0x000C, 9.0f, 7.0f, 8.0f});
        KeyframeController(kFile.Begin(2), NONE, NONE, 4, {kCase.usFlags, 2.0f, 1.0f, 3.0f});
        KeyframeController(kFile.Begin(3), NONE, NONE, 4, {0x000C, 4.0f, 0.0f, 6.0f});
        EmptyKeyframeData(kFile.Begin(4));
        TextKeys(kFile.Begin(5), NONE, {{0.0f, "start"}, {3.0f, "end"}});
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();

        NiPointer<NiSequence> spLegacy = NiSequence::TakeFromStream(m_kStream, 0);
        ASSERT_NE(spLegacy, nullptr);
        // Conversion takes the legacy sequence by reference and leaves it usable: the checks below
        // still read its text keys and entry controllers.
        NiPointer<NiControllerSequence> spSequence = NiControllerSequence::ConvertLegacySequence(*spLegacy);
        ASSERT_NE(spSequence, nullptr);
        EXPECT_STREQ(spSequence->GetName(), "walk");
        // The legacy sequence has four entries, and capacity and grow step are both 4 although
        // just two entries are converted.
        EXPECT_EQ(spSequence->GetItemCapacity(), 4u);
        EXPECT_EQ(spSequence->GetItemGrowBy(), 4u);
        EXPECT_EQ(spSequence->GetCycleType(), kCase.uiCycle);
        EXPECT_FLOAT_EQ(spSequence->GetFrequency(), 2.0f);
        EXPECT_FLOAT_EQ(spSequence->GetBeginKeyTime(), 1.0f);
        EXPECT_FLOAT_EQ(spSequence->GetEndKeyTime(), 3.0f);
        EXPECT_EQ(spSequence->GetAccumRootName(), nullptr);
        // Compares pointers: the text keys are shared between both sequences, not copied.
        EXPECT_EQ(spSequence->GetTextKeys(), spLegacy->GetTextKeys());
        ASSERT_NE(spSequence->GetTextKeys(), nullptr);
        EXPECT_EQ(spSequence->GetTextKeys()->GetNumKeys(), 2u);

        const char* apcTargets[] = {"bone1", "bone2"};
        for (std::uint32_t i = 0; i < 2; ++i) {
            // Converted entry i comes from legacy entry i + 2, because entries 0 and 1 are left
            // out and the rest close up without gaps.
            auto* pkController = NiDynamicCast<NiTransformController>(spLegacy->GetEntryController(i + 2));
            ASSERT_NE(pkController, nullptr);
            EXPECT_STREQ(spSequence->GetTagAt(i)->GetTargetName(), apcTargets[i]);
            EXPECT_STREQ(spSequence->GetTagAt(i)->GetControllerType(), "NiTransformController");
            // The sequence uses the very interpolator object the controller holds, so a change to
            // one is seen through the other.
            EXPECT_EQ(spSequence->GetInterpolatorAt(i), pkController->GetInterpolator());
            // Every controller now plays as the sequence does.
            EXPECT_EQ(pkController->GetCycleType(), kCase.uiCycle);
            // The controller of "bone2" was stored with frequency 4. Reading 2 here shows that
            // conversion writes the common timing into the legacy controllers, so it is not free
            // of side effects on its source.
            EXPECT_FLOAT_EQ(pkController->GetFrequency(), 2.0f);
        }
        // Index 2 lies past the two converted entries but within the capacity of 4, and its slot
        // holds no interpolator.
        EXPECT_EQ(spSequence->GetInterpolatorAt(2), nullptr);
    }
}

// Entries 0, 5 and 10 get a controller and entry 7 gets no name, so the round trip covers entries
// with either part absent.
TEST_F(NiSequenceTest, ALegacySequenceWritesAndReadsItsEntriesInOrder) {
    NiPointer<NiSequence> spSequence = new NiSequence("walk");
    // The first step of room is there before any entry is added.
    EXPECT_EQ(spSequence->GetEntryCapacity(), NiSequence::ENTRY_ARRAY_STEP);
    spSequence->SetUnusedValue(42);
    spSequence->SetTextKeys(new NiTextKeyExtraData({NiTextKey(0.5f, "step")}));
    for (std::uint32_t i = 0; i < 13; ++i) {
        NiTimeController* pkController = i % 5 == 0 ? new NiTransformController() : nullptr;
        const std::string kName = "bone" + std::to_string(i);
        // AddEntry returns the index of the new entry, which here has to match the loop counter,
        // also for the nameless one.
        EXPECT_EQ(spSequence->AddEntry(i == 7 ? nullptr : kName.c_str(), pkController), i);
    }
    // Thirteen entries outgrow one step and fit into two.
    EXPECT_EQ(spSequence->GetEntryCapacity(), 2 * NiSequence::ENTRY_ARRAY_STEP);
    EXPECT_EQ(spSequence->GetEntryName(7), nullptr);
    // The string passed for this name was local to the loop and is gone by now, so the sequence
    // must keep its own copy of the text.
    EXPECT_STREQ(spSequence->GetEntryName(12), "bone12");

    NiPointer<NiSequence> spLoaded = test_support::RoundTrip(spSequence);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(spSequence));
    EXPECT_EQ(spLoaded->GetUnusedValue(), 42u);
    ASSERT_EQ(spLoaded->GetEntryCount(), 13u);
    EXPECT_STREQ(spLoaded->GetEntryName(12), "bone12");
    // 10 is a multiple of 5 and 11 is not, so the neighbouring entries show that controllers come
    // back at their own index and gaps stay gaps.
    EXPECT_NE(NiDynamicCast<NiTransformController>(spLoaded->GetEntryController(10)), nullptr);
    EXPECT_EQ(spLoaded->GetEntryController(11), nullptr);

    spLoaded->AddEntry("extra", nullptr);
    // The added entry has a name but no controller; one more entry is enough to make the sequences
    // unequal.
    EXPECT_FALSE(spLoaded->EqualsObject(spSequence));
}

// A stored name or entry name whose text ends before its first character names nothing,
// as a stored length of 0 does: the writer stores both alike, so the loaded sequence
// equals its saved and reloaded self.
TEST_F(NiSequenceTest, NamesStoredWithoutCharactersLoadAsNoName) {
    // The lengths are given explicitly because a view built from the bare literal would stop at
    // the zero character and make all three cases length 0.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        const auto uiLength = static_cast<std::uint32_t>(kStored.size());
        NifFile kFile(nif::V20_0_0_4, {"NiSequence"});
        // The same length and bytes serve as the sequence name and as the name of its one entry,
        // so both reading places are covered in a single file.
        kFile.Begin(0).U32(uiLength).Text(kStored).U32(0).U32(NONE).U32(1).U32(uiLength).Text(kStored).U32(NONE);
        auto* pkSequence = LoadTop<NiSequence>(kFile.End());
        ASSERT_NE(pkSequence, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkSequence->GetName(), nullptr);
        // A count of 1 also shows that the reader passes over all stored bytes of the name, "ab"
        // included; otherwise the fields after it would be read from the wrong place.
        ASSERT_EQ(pkSequence->GetEntryCount(), 1u);
        EXPECT_EQ(pkSequence->GetEntryName(0), nullptr);
        NiPointer<NiSequence> spCopy = test_support::RoundTrip(pkSequence);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkSequence));
    }
}

// The oldest form: a stream helper whose string extra data name the targets of its
// controllers, read from a frame taken as 4.0.0.2.
class NiSequenceStreamHelperTest : public NiSequenceTest {
protected:
    // Object 0 the helper "walk" (extra data from 1, controllers from 4), 1 the text keys,
    // 2 and 3 the texts "bone0" and "bone1" (3 of `pcThird` class), 4 and 5 controllers of
    // the given classes, 4 linked to `uiNextOf4`, and 6 their key data.
    bool LoadHelper(const char* pcThird, const char* pcFifth, std::uint32_t uiNextOf4) {
        NifFile kFile(nif::V4_2_1_0, {"NiSequenceStreamHelper", "NiTextKeyExtraData", "NiStringExtraData", pcThird,
                                      "NiKeyframeController", pcFifth, "NiKeyframeData"});
        // The helper links just the heads of two chains. Extra data run from 1 over 2 to 3 through
        // their own next links, and controllers start at 4.
        kFile.Begin(0).Name("walk").U32(1).U32(4);
        TextKeys(kFile.Begin(1), 2, {{0.0f, "start"}});
        StringData(kFile.Begin(2), 3, "bone0");
        // A second text key object in this place puts something into the chain that cannot name a
        // target.
        if (std::string_view(pcThird) == "NiStringExtraData") {
            StringData(kFile.Begin(3), NONE, "bone1");
        } else {
            TextKeys(kFile.Begin(3), NONE, {{1.0f, "other"}});
        }
        // With `uiNextOf4` as NONE, object 5 is in the file but not in the helper's chain, which
        // leaves one controller for two texts.
        KeyframeController(kFile.Begin(4), uiNextOf4, 0, 6);
        if (std::string_view(pcFifth) == "NiKeyframeController") {
            KeyframeController(kFile.Begin(5), NONE, 0, 6);
        } else {
            // This controller is written by hand since its fields differ from those of a keyframe
            // controller; it has no next controller and does not link key data 6.
            kFile.Begin(5).U32(NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(0).U32(NONE);
        }
        EmptyKeyframeData(kFile.Begin(6));
        // The bytes belong to the local kFile and vanish on return, so the loading must be
        // complete by then.
        const test_support::NifBytes& kBytes = kFile.End();
        return m_kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size());
    }
    // Gives null when the top object is of another class. Callers keep the result in a NiPointer
    // so that the helper outlives the taking of its sequence.
    NiSequenceStreamHelper* Helper() const {
        return NiDynamicCast<NiSequenceStreamHelper>(m_kReader.GetTopLevelObjectAt(0));
    }

    // Helper files go through this reader and not through m_kStream, so error text has to be asked
    // for here.
    test_support::OldVersionStream m_kReader{nif::V4_0_0_2};
};

TEST_F(NiSequenceStreamHelperTest, EachTextBecomesAnEntryWithTheTransformControllerAtItsPlace) {
    ASSERT_TRUE(LoadHelper("NiStringExtraData", "NiKeyframeController", 5)) << m_kReader.GetErrorText();
    NiPointer<NiSequenceStreamHelper> spHelper = Helper();
    ASSERT_NE(spHelper, nullptr);
    // Both controllers are noted before the sequence is taken, because afterwards the helper's
    // chain is empty.
    NiTimeController* pkFirst = spHelper->GetControllers();
    NiTimeController* pkSecond = pkFirst->GetNextController();

    NiPointer<NiSequence> spSequence = NiSequence::TakeFromStream(m_kReader, 0);
    ASSERT_NE(spSequence, nullptr);
    EXPECT_STREQ(spSequence->GetName(), "walk");
    ASSERT_NE(spSequence->GetTextKeys(), nullptr);
    EXPECT_STREQ(spSequence->GetTextKeys()->GetKeys()[0].GetText(), "start");
    ASSERT_EQ(spSequence->GetEntryCount(), 2u);
    EXPECT_STREQ(spSequence->GetEntryName(0), "bone0");
    EXPECT_EQ(spSequence->GetEntryController(0), pkFirst);
    EXPECT_STREQ(spSequence->GetEntryName(1), "bone1");
    EXPECT_EQ(spSequence->GetEntryController(1), pkSecond);
    // The helper gave up its text keys and every controller taken.
    EXPECT_EQ(spHelper->GetControllers(), nullptr);
    // Of the three extra data, the text keys moved to the sequence and the two texts remain.
    EXPECT_EQ(spHelper->GetExtraDataCount(), 2u);
    for (std::uint32_t i = 0; i < spHelper->GetExtraDataCount(); ++i) {
        EXPECT_NE(NiDynamicCast<NiStringExtraData>(spHelper->GetExtraDataAt(i)), nullptr);
    }
    // A copy of the helper is the helper.
    EXPECT_EQ(spHelper->Duplicate(), spHelper);
}

TEST_F(NiSequenceStreamHelperTest, ATextWithoutATransformControllerKeepsANullController) {
    struct Case {
        const char* pcWhat;
        const char* pcFifth;
        std::uint32_t uiNextOf4;
    };
    const Case kCases[] = {
        {"fewer controllers than texts", "NiKeyframeController", NONE},
        {"a controller of another kind", "NiVisController", 5},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // The same reader is loaded again on each pass, so the helper has to be fetched anew after
        // the load.
        ASSERT_TRUE(LoadHelper("NiStringExtraData", kCase.pcFifth, kCase.uiNextOf4)) << m_kReader.GetErrorText();
        NiPointer<NiSequenceStreamHelper> spHelper = Helper();
        NiTimeController* pkFirst = spHelper->GetControllers();
        // Null in the first case and the NiVisController in the second, so one comparison at the
        // end covers both outcomes.
        NiTimeController* pkSecond = pkFirst->GetNextController();

        // The name passed as third argument replaces the stored "walk".
        NiPointer<NiSequence> spSequence = NiSequence::TakeFromStream(m_kReader, 0, "run");
        ASSERT_NE(spSequence, nullptr);
        EXPECT_STREQ(spSequence->GetName(), "run");
        ASSERT_EQ(spSequence->GetEntryCount(), 2u);
        EXPECT_EQ(spSequence->GetEntryController(0), pkFirst);
        EXPECT_STREQ(spSequence->GetEntryName(1), "bone1");
        EXPECT_EQ(spSequence->GetEntryController(1), nullptr);
        // A controller of another kind stays with the helper.
        EXPECT_EQ(spHelper->GetControllers(), pkSecond);
    }
}

// Refusal must come before anything is moved. Object 3 is the last extra data, so the reader of
// the chain meets two good ones first, and the helper must still keep all its parts.
TEST_F(NiSequenceStreamHelperTest, ExtraDataOtherThanTextsGiveNoSequenceAndLeaveTheHelperWhole) {
    ASSERT_TRUE(LoadHelper("NiTextKeyExtraData", "NiKeyframeController", 5)) << m_kReader.GetErrorText();
    NiPointer<NiSequenceStreamHelper> spHelper = Helper();
    EXPECT_EQ(NiSequence::TakeFromStream(m_kReader, 0), nullptr);
    // The controller sequence route is refused as well, and it starts from the same untouched
    // helper.
    EXPECT_EQ(NiControllerSequence::TakeFromStream(m_kReader, 0), nullptr);
    EXPECT_NE(m_kLog.find("other than texts"), std::string::npos) << m_kLog;
    EXPECT_EQ(spHelper->GetExtraDataCount(), 3u);
    EXPECT_EQ(spHelper->GetControllers()->CountChain(), 2u);
}

TEST_F(NiSequenceStreamHelperTest, ControllerSequencesComeFromHelpersThroughTheirLegacySequence) {
    ASSERT_TRUE(LoadHelper("NiStringExtraData", "NiKeyframeController", 5)) << m_kReader.GetErrorText();
    NiPointer<NiControllerSequence> spSequence = NiControllerSequence::TakeFromStream(m_kReader, 0);
    ASSERT_NE(spSequence, nullptr);
    EXPECT_STREQ(spSequence->GetName(), "walk");
    EXPECT_STREQ(spSequence->GetTagAt(0)->GetTargetName(), "bone0");
    EXPECT_STREQ(spSequence->GetTagAt(1)->GetTargetName(), "bone1");
    // The type comes from the controller of "bone0", whose timing LoadHelper leaves to the default
    // of KeyframeController.
    EXPECT_EQ(spSequence->GetCycleType(), NiControllerSequence::CLAMP);
}

}  // namespace
