/*
 * Builds NIF files byte by byte, loads them through the stream and checks the controller sequences
 * and managers that come out. SequenceFile lays out one known sequence for a given file version,
 * while the tests for older layouts, odd names and damage write their records by hand. Field order
 * is the contract here: one value too many or too few shifts every field after it in that record.
 * Other tests go the opposite way, saving objects built in memory and comparing the reloaded copy,
 * up to a whole model with a bound manager. The last tests feed wrong indices, counts, offsets and
 * link classes and expect null or a failed load.
 */
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/library/NiAnimationLibrary.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"

#include "tests/engine/animation/sequences/SequenceTestRig.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

using namespace sequence_test;
using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

constexpr std::uint32_t V10_1_0_106 = 0x0A01006A;
constexpr std::uint32_t V10_1_0_107 = 0x0A01006B;
constexpr std::uint32_t V10_1_0_110 = 0x0A01006E;
constexpr std::uint32_t V10_1_0_111 = 0x0A01006F;
constexpr std::uint32_t V10_1_0_112 = 0x0A010070;
constexpr std::uint32_t V10_3_0_1 = 0x0A030001;

// The tag texts of the one slot below, and where they sit in a palette holding them.
constexpr std::string_view kPaletteBytes("bone0\0NiMaterialProperty\0NiTransformController\0id\0", 50);
// Each offset is the previous one plus the text length and its terminator: "bone0" takes 6 bytes,
// "NiMaterialProperty" 19 more (25), "NiTransformController" 22 more (47), and "id" ends the
// palette at 50. Changing a text above means recomputing the offsets after it and the length 50.
constexpr std::uint32_t kTargetOffset = 0;
constexpr std::uint32_t kPropertyOffset = 6;
constexpr std::uint32_t kControllerOffset = 25;
constexpr std::uint32_t kInterpolatorIdOffset = 47;

class NiControllerSequenceStreamTest : public test_support::EngineStreamTest {
protected:
    // The base fixture comes up before the animation library, and TearDown undoes the two in
    // reverse, so the library is started and shut down while the base set-up is in place.
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiAnimationLibrary::Startup();
    }
    void TearDown() override {
        NiAnimationLibrary::Shutdown();
        EngineStreamTest::TearDown();
    }

    // A sequence "walk" with one slot (no interpolator, no controller) laid out as files
    // of `uiVersion` have it; from 10.1.0.113 object 1 is its palette. `uiBadOffset`
    // replaces the interpolator identifier offset.
    static NifFile SequenceFile(std::uint32_t uiVersion, std::uint32_t uiInterpolatorIdOffset = kInterpolatorIdOffset) {
        const bool bPalette = uiVersion >= nif::V10_1_0_113;
        NifFile kFile(uiVersion, bPalette ? std::vector<std::string>{"NiControllerSequence", "NiStringPalette"}
                                          : std::vector<std::string>{"NiControllerSequence"});
        NifBytes& kBytes = kFile.Begin(0).Name("walk").U32(1).U32(3);
        kBytes.U32(nif::NONE).U32(nif::NONE);
        if (uiVersion < V10_1_0_111) kBytes.U32(nif::NONE).U16(0);
        if (bPalette) {
            // With a palette the tag is a link to object 1 and five offsets into its text; NONE as
            // the controller identifier means no text. The older branch spells the same five texts
            // out and uses an empty one there, and both must load as a null identifier.
            kBytes.U32(1).U32(kTargetOffset).U32(kPropertyOffset).U32(kControllerOffset).U32(nif::NONE);
            kBytes.U32(uiInterpolatorIdOffset);
        } else {
            kBytes.Name("bone0").Name("NiMaterialProperty").Name("NiTransformController").Name("").Name("id");
        }
        // Weight, no text keys, cycle type 2 (CLAMP) and frequency. The numbers in this record
        // differ from one another so that a swapped or skipped field shows up in the checks.
        kBytes.F32(0.75f).U32(nif::NONE).U32(2).F32(1.5f);
        if (uiVersion < V10_3_0_1) kBytes.F32(9.0f);
        kBytes.F32(0.5f).F32(4.0f);
        if (uiVersion < V10_1_0_107) kBytes.U8(1);
        kBytes.U32(nif::NONE).Name("root");
        if (bPalette) {
            // The sequence links the palette a second time at its end, besides the link in its
            // slot. The palette record itself stores its size, the text, and the size again.
            kBytes.U32(1);
            kFile.Begin(1).U32(static_cast<std::uint32_t>(kPaletteBytes.size())).Text(kPaletteBytes);
            kFile.Bytes().U32(static_cast<std::uint32_t>(kPaletteBytes.size()));
        }
        return kFile;
    }
};

TEST_F(NiControllerSequenceStreamTest, ReadsEveryLayoutOnBothSidesOfEachVersionStep) {
    const std::uint32_t kVersions[] = {nif::V10_1_0_104, V10_1_0_106, V10_1_0_107, V10_1_0_110, V10_1_0_111,
                                       V10_1_0_112,      nif::V10_1_0_113, nif::V10_2_0_0, V10_3_0_1, nif::V20_0_0_4};
    for (std::uint32_t uiVersion : kVersions) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        NifFile kFile = SequenceFile(uiVersion);
        auto* pkSequence = LoadTop<NiControllerSequence>(kFile.End());
        ASSERT_NE(pkSequence, nullptr) << m_kStream.GetErrorText();
        EXPECT_STREQ(pkSequence->GetName(), "walk");
        EXPECT_EQ(pkSequence->GetItemCapacity(), 1u);
        EXPECT_EQ(pkSequence->GetItemGrowBy(), 3u);
        EXPECT_FLOAT_EQ(pkSequence->GetWeight(), 0.75f);
        EXPECT_EQ(pkSequence->GetCycleType(), NiControllerSequence::CLAMP);
        EXPECT_FLOAT_EQ(pkSequence->GetFrequency(), 1.5f);
        EXPECT_FLOAT_EQ(pkSequence->GetBeginKeyTime(), 0.5f);
        EXPECT_FLOAT_EQ(pkSequence->GetEndKeyTime(), 4.0f);
        EXPECT_STREQ(pkSequence->GetAccumRootName(), "root");
        EXPECT_EQ(pkSequence->GetOwner(), nullptr);
        ASSERT_NE(pkSequence->GetStringPalette(), nullptr);
        const NiSequenceTargetTag* pkTag = pkSequence->GetTagAt(0);
        EXPECT_EQ(pkTag->m_spPalette, pkSequence->GetStringPalette());
        EXPECT_STREQ(pkTag->GetTargetName(), "bone0");
        EXPECT_STREQ(pkTag->GetPropertyType(), "NiMaterialProperty");
        EXPECT_STREQ(pkTag->GetControllerType(), "NiTransformController");
        EXPECT_EQ(pkTag->GetControllerId(), nullptr);
        EXPECT_STREQ(pkTag->GetInterpolatorId(), "id");
    }
}

TEST_F(NiControllerSequenceStreamTest, WritesTheNewestLayoutAndReadsItBack) {
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", {"bone0", "bone1"}, 0.0f, 2.0f);
    spSequence->SetTextKeys(TextKeys({{0.0f, "start"}, {2.0f, "end"}}));
    spSequence->SetAccumRootName("root");
    spSequence->SetWeight(0.5f);
    // The first copy is compared piece by piece with the sequence built in memory; the second is
    // compared as a whole with the first, which shows that saving a loaded sequence loses nothing.
    NiPointer<NiControllerSequence> spLoaded = test_support::RoundTrip(spSequence);
    ASSERT_TRUE(spLoaded);
    EXPECT_STREQ(spLoaded->GetTagAt(1)->GetTargetName(), "bone1");
    EXPECT_TRUE(spLoaded->GetTextKeys()->EqualsObject(spSequence->GetTextKeys()));
    EXPECT_TRUE(spLoaded->GetInterpolatorAt(0)->EqualsObject(spSequence->GetInterpolatorAt(0)));
    NiPointer<NiControllerSequence> spAgain = test_support::RoundTrip(spLoaded);
    ASSERT_TRUE(spAgain);
    EXPECT_TRUE(spAgain->EqualsObject(spLoaded));
    // Changing the weight from 0.5 to 1 must break the equality, which proves that the comparison
    // above does look at the weight and does not pass for just anything.
    spAgain->SetWeight(1.0f);
    EXPECT_FALSE(spAgain->EqualsObject(spLoaded));
}

// A stored name or accumulation root whose text ends before its first character names
// nothing, as a stored length of 0 does: the writer stores both alike, so the loaded
// sequence equals its saved and reloaded self.
TEST_F(NiControllerSequenceStreamTest, NamesStoredWithoutCharactersLoadAsNoName) {
    // The lengths are given explicitly because a view made from the pointer alone would stop at
    // the first terminator. The last text keeps characters behind its terminator, and they must
    // not become part of the name.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        const auto uiLength = static_cast<std::uint32_t>(kStored.size());
        NifFile kFile(nif::V20_0_0_4, {"NiControllerSequence"});
        NifBytes& kBytes = kFile.Begin(0).U32(uiLength).Text(kStored).U32(0).U32(3);
        // No slots are stored, so the weight follows the grow-by directly. The same stored text
        // serves as the name above and as the accumulation root below, which tests both readers.
        kBytes.F32(0.75f).U32(nif::NONE).U32(2).F32(1.5f).F32(0.5f).F32(4.0f).U32(nif::NONE);
        kBytes.U32(uiLength).Text(kStored).U32(nif::NONE);
        auto* pkSequence = LoadTop<NiControllerSequence>(kFile.End());
        ASSERT_NE(pkSequence, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkSequence->GetName(), nullptr);
        EXPECT_EQ(pkSequence->GetAccumRootName(), nullptr);
        NiPointer<NiControllerSequence> spCopy = test_support::RoundTrip(pkSequence);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkSequence));
    }
}

TEST_F(NiControllerSequenceStreamTest, OldFilesRegroupTheirControllersIntoSlots) {
    struct Case {
        std::uint16_t usFlags;
        std::uint32_t uiCycle;
    };
    // Controller flags: CLAMP stays, REVERSE becomes LOOP.
    const Case kCases[] = {{0x000C, NiControllerSequence::CLAMP}, {0x000A, NiControllerSequence::LOOP}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.usFlags);
        NifFile kFile(nif::V10_1_0_103, {"NiControllerSequence", "NiKeyframeController", "NiKeyframeData"});
        kFile.Begin(0).Name("walk").Name("").U32(nif::NONE).U32(2);
        // In this layout a slot is just a target name and a controller link. The second slot has
        // neither, which is legal and must not fail the load.
        kFile.Bytes().Name("bone0").U32(1).Name("").U32(nif::NONE);
        // The controller carries the flags, frequency 2, phase 0 and the key range 1 to 3. The old
        // sequence record has no timing of its own, so the values checked below can come from here
        // and nowhere else.
        kFile.Begin(1).U32(nif::NONE).U16(kCase.usFlags).F32(2.0f).F32(0.0f).F32(1.0f).F32(3.0f).U32(nif::NONE);
        kFile.Bytes().U32(2);
        kFile.Begin(2).U32(0).U32(0).U32(0);
        auto* pkSequence = LoadTop<NiControllerSequence>(kFile.End());
        ASSERT_NE(pkSequence, nullptr) << m_kStream.GetErrorText();
        EXPECT_STREQ(pkSequence->GetName(), "walk");
        EXPECT_EQ(pkSequence->GetAccumRootName(), nullptr);
        EXPECT_EQ(pkSequence->GetItemGrowBy(), NiControllerSequence::OLD_FILE_GROW_BY);
        EXPECT_EQ(pkSequence->GetCycleType(), kCase.uiCycle);
        EXPECT_FLOAT_EQ(pkSequence->GetFrequency(), 2.0f);
        EXPECT_FLOAT_EQ(pkSequence->GetBeginKeyTime(), 1.0f);
        EXPECT_FLOAT_EQ(pkSequence->GetEndKeyTime(), 3.0f);

        const NiSequenceItem* pkItem = pkSequence->GetItemAt(0);
        ASSERT_NE(pkItem, nullptr);
        // The file names a NiKeyframeController, but the loaded object is a NiTransformController,
        // and the slot's tag gives the new class name as well. Its interpolator must be the very
        // object the slot holds, not an equal copy.
        auto* pkController = NiDynamicCast<NiTransformController>(pkItem->m_spController.Get());
        ASSERT_NE(pkController, nullptr);
        EXPECT_NE(pkItem->m_spInterpolator, nullptr);
        EXPECT_EQ(pkItem->m_spInterpolator, pkController->GetInterpolator());
        EXPECT_EQ(pkController->GetCycleType(), kCase.uiCycle);
        EXPECT_STREQ(pkSequence->GetTagAt(0)->GetTargetName(), "bone0");
        EXPECT_STREQ(pkSequence->GetTagAt(0)->GetControllerType(), "NiTransformController");
        // The nameless slot without controller is gone.
        EXPECT_EQ(pkSequence->GetItemAt(1)->m_spInterpolator, nullptr);
        EXPECT_EQ(pkSequence->GetTagAt(1)->m_uiTargetNameOffset, NiSequenceTargetTag::NO_TEXT);
    }
}

TEST_F(NiControllerSequenceStreamTest, AManagerOfEitherLayoutTakesItsSequences) {
    for (std::uint32_t uiVersion : {nif::V10_1_0_103, nif::V10_1_0_104}) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        const bool bPalette = uiVersion >= nif::V10_1_0_104;
        NifFile kFile(uiVersion, bPalette ? std::vector<std::string>{"NiControllerManager", "NiControllerSequence",
                                                                     "NiDefaultAVObjectPalette"}
                                          : std::vector<std::string>{"NiControllerManager", "NiControllerSequence"});
        NifBytes& kManager = kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
        kManager.U32(nif::NONE).U8(1).U32(1).U32(1);
        if (bPalette) kManager.U32(2);
        if (bPalette) {
            kFile.Begin(1).Name("idle").U32(0).U32(0).F32(1.0f).U32(nif::NONE).U32(0).F32(1.0f).F32(0.0f);
            // The zero after the byte links object 0, the manager, as the sequence's owner. The
            // older record below has no such link, so there the owner has to be set from the
            // manager's own list of sequences.
            kFile.Bytes().F32(0.0f).F32(1.0f).U8(0).U32(0).Name("");
            kFile.Begin(2).U32(nif::NONE).U32(0);
        } else {
            kFile.Begin(1).Name("idle").Name("").U32(nif::NONE).U32(0);
        }
        auto* pkManager = LoadTop<NiControllerManager>(kFile.End());
        ASSERT_NE(pkManager, nullptr) << m_kStream.GetErrorText();
        EXPECT_TRUE(pkManager->GetCumulative());
        ASSERT_EQ(pkManager->GetSequenceCount(), 1u);
        NiControllerSequence* pkSequence = pkManager->GetSequenceByName("idle");
        ASSERT_NE(pkSequence, nullptr);
        EXPECT_EQ(pkSequence->GetOwner(), pkManager);
        EXPECT_NE(pkManager->GetObjectPalette(), nullptr);
    }
}

TEST_F(NiControllerSequenceStreamTest, ABoundModelLoadsBoundAgain) {
    Rig kRig(2);
    NiPointer<NiControllerSequence> spSequence = TransformSequence("walk", kRig.BoneNames());
    ASSERT_TRUE(kRig.pkManager->AttachSequence(spSequence));
    // Saving from the root takes the manager, its sequence and the bones along. The copy is not
    // attached again, so the blend interpolators found below must come out of the loading itself.
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(kRig.spRoot);
    ASSERT_TRUE(spLoaded);
    auto* pkManager = NiDynamicCast<NiControllerManager>(spLoaded->GetControllers());
    ASSERT_NE(pkManager, nullptr);
    NiControllerSequence* pkSequence = pkManager->GetSequenceByName("walk");
    ASSERT_NE(pkSequence, nullptr);
    EXPECT_EQ(pkSequence->GetOwner(), pkManager);
    for (std::uint32_t i = 0; i < 2; ++i) EXPECT_NE(BlendOf(*pkSequence, i), nullptr);
    ASSERT_TRUE(pkSequence->StartPlaying(0, true, 1.0f, 0.0f, nullptr));
    // The manager is first in the root's list, so it updates its sequence before the controllers
    // after it advance. The check on the second bone then shows that playing the loaded copy
    // really moves the scene.
    for (NiTimeController* pkController = spLoaded->GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        pkController->AdvanceTo(1.0f);
    }
    EXPECT_FLOAT_EQ(spLoaded->GetAt(1)->GetTranslate().x, 1.0f);

    // Binding orders the slots by where their blend interpolators sit in memory, so the
    // copy may hold them in another order: each target must still have its bound slot.
    NiPointer<NiNode> spAgain = test_support::RoundTrip(spLoaded);
    ASSERT_TRUE(spAgain);
    auto* pkManagerAgain = NiDynamicCast<NiControllerManager>(spAgain->GetControllers());
    ASSERT_NE(pkManagerAgain, nullptr);
    NiControllerSequence* pkSequenceAgain = pkManagerAgain->GetSequenceByName("walk");
    ASSERT_NE(pkSequenceAgain, nullptr);
    // A multiset ignores order but counts repeats, so two slots bound to the same bone would not
    // compare equal to one slot for each bone.
    std::multiset<std::string> kTargets;
    std::multiset<std::string> kTargetsAgain;
    for (std::uint32_t i = 0; i < 2; ++i) {
        kTargets.insert(pkSequence->GetTagAt(i)->GetTargetName());
        kTargetsAgain.insert(pkSequenceAgain->GetTagAt(i)->GetTargetName());
        EXPECT_NE(BlendOf(*pkSequenceAgain, i), nullptr);
    }
    EXPECT_EQ(kTargetsAgain, kTargets);
}

TEST_F(NiControllerSequenceStreamTest, TakeFromStreamGivesOnlySequencesAtValidIndices) {
    NifFile kFile = SequenceFile(nif::V20_0_0_4);
    // Both objects are listed as top-level ones, so index 0 is the sequence, index 1 exists but is
    // a palette, and index 2 is just past the end. The last two must give null without a failed
    // cast or an out-of-range access.
    ASSERT_TRUE(Load(kFile.End({0, 1})));
    EXPECT_NE(NiControllerSequence::TakeFromStream(m_kStream, 0), nullptr);
    EXPECT_EQ(NiControllerSequence::TakeFromStream(m_kStream, 1), nullptr);
    EXPECT_EQ(NiControllerSequence::TakeFromStream(m_kStream, 2), nullptr);
}

TEST_F(NiControllerSequenceStreamTest, DamagedSequencesAndManagersAreLoadErrors) {
    // A tag offset at the palette's used size, and one far beyond it.
    for (std::uint32_t uiOffset : {50u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(uiOffset);
        EXPECT_FALSE(Load(SequenceFile(nif::V20_0_0_4, uiOffset).End()));
        EXPECT_TRUE(m_kStream.IsDamaged());
    }

    // A slot count beyond the bytes left.
    NifFile kHuge(nif::V20_0_0_4, {"NiControllerSequence"});
    // Sixteen million slots are announced while the record goes on with three 32-bit values, so
    // the count has to be checked against the bytes left.
    kHuge.Begin(0).Name("walk").U32(0x01000000).U32(0).U32(nif::NONE).U32(nif::NONE);
    EXPECT_FALSE(Load(kHuge.End()));

    // A slot interpolator that is a palette.
    NifFile kWrongClass(nif::V20_0_0_4, {"NiControllerSequence", "NiStringPalette"});
    // The slot's interpolator link is 1, the palette. The rest of the record is well formed and
    // its palette links are valid, so the class of that one link is what must fail the load.
    kWrongClass.Begin(0).Name("walk").U32(1).U32(0).U32(1).U32(nif::NONE).U32(1).U32(0).U32(nif::NONE);
    kWrongClass.Bytes().U32(nif::NONE).U32(nif::NONE).U32(nif::NONE);
    kWrongClass.Bytes().F32(1.0f).U32(nif::NONE).U32(0).F32(1.0f).F32(0.0f).F32(1.0f).U32(nif::NONE).Name("").U32(1);
    kWrongClass.Begin(1).U32(2).Text(std::string_view("a\0", 2)).U32(2);
    EXPECT_FALSE(Load(kWrongClass.End()));

    // A manager whose sequence count is beyond the file, and one linking a palette as a
    // sequence.
    auto ManagerStart = [](NifFile& kFile) -> NifBytes& {
        return kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).U32(nif::NONE).U8(0);
    };
    NifFile kManyManaged(nif::V20_0_0_4, {"NiControllerManager"});
    ManagerStart(kManyManaged).U32(0x00FFFFFF).U32(nif::NONE).U32(nif::NONE);
    EXPECT_FALSE(Load(kManyManaged.End()));
    NifFile kNotSequence(nif::V20_0_0_4, {"NiControllerManager", "NiStringPalette"});
    ManagerStart(kNotSequence).U32(1).U32(1).U32(nif::NONE);
    kNotSequence.Begin(1).U32(0).U32(0);
    EXPECT_FALSE(Load(kNotSequence.End()));
}

}  // namespace
