/*
 * Checks what modifiers have in common (name, order, active flag and link to their system) through
 * RecordingModifier, a concrete type that can be created and streamed. Some tests compare and
 * duplicate modifiers in memory. The others assemble a file's bytes by hand, load them through the
 * fixture's stream and check either the resulting object or the stream's error code, so a change
 * to the order or width of the stored fields shows up here.
 */
#include "engine/particles/modifiers/NiPSysModifier.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/particles/ParticleTestObjects.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using particle_test::MakeSystem;
using particle_test::RecordingModifier;
using NiPSysModifierTest = particle_test::ParticleTest;

TEST_F(NiPSysModifierTest, ModifiersAreEqualOnlyWithEqualNamesOrdersAndFlags) {
    NiPointer<RecordingModifier> spModifier = new RecordingModifier("Spin", 4);
    struct Case {
        const char* pcName;
        std::uint32_t uiOrder;
        bool bActive;
        bool bEqual;
    };
    const Case akCases[] = {
        {"Spin", 4, true, true},   {"spin", 4, true, false}, {"Spin", 5, true, false},
        {"Spin", 4, false, false}, {nullptr, 4, true, false},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(NiTextOrEmpty(kCase.pcName));
        NiPointer<RecordingModifier> spOther = new RecordingModifier(kCase.pcName, kCase.uiOrder);
        // The qualified call runs the base class's SetActive, whatever RecordingModifier may
        // define under that name.
        spOther->NiPSysModifier::SetActive(kCase.bActive);
        EXPECT_EQ(spModifier->EqualsObject(spOther), kCase.bEqual);
        // Asked from both sides, since each object runs its own comparison and the null name has
        // to be handled as caller and as argument.
        EXPECT_EQ(spOther->EqualsObject(spModifier), kCase.bEqual);
    }
    NiPointer<RecordingModifier> spNameless = new RecordingModifier(nullptr, 4);
    // A modifier without a name is not equal even to itself. EqualsObject therefore cannot confirm
    // a nameless copy, and the test of names stored without characters compares name and order one
    // by one.
    EXPECT_FALSE(spNameless->EqualsObject(spNameless));
    NiPointer<NiObject> spCopy = spNameless->Duplicate();
    EXPECT_FALSE(spNameless->EqualsObject(spCopy));
}

TEST_F(NiPSysModifierTest, ACopyFollowsItsSystemOnlyWhenTheSystemWasCopiedToo) {
    NiPointer<NiParticleSystem> spSystem = MakeSystem(2);
    NiPointer<RecordingModifier> spModifier = new RecordingModifier("Spin", 4);
    spSystem->AddModifier(spModifier);
    spModifier->NiPSysModifier::SetActive(false);

    NiPointer<NiPSysModifier> spAlone = static_cast<NiPSysModifier*>(spModifier->Duplicate());
    EXPECT_STREQ(spAlone->GetName(), "Spin");
    // Compares the pointers, not the text: the copy must hold its own string, or its name would
    // depend on the original's storage.
    EXPECT_NE(spAlone->GetName(), spModifier->GetName());
    EXPECT_EQ(spAlone->GetOrder(), 4u);
    EXPECT_FALSE(spAlone->GetActive());
    // Only the modifier was duplicated, so the copy starts without a system, although the original
    // still belongs to one.
    EXPECT_EQ(spAlone->GetSystem(), nullptr);
}

TEST_F(NiPSysModifierTest, ReadsTheHandWrittenLayoutAndWritesItBack) {
    test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"RecordingModifier"});
    // The stored order is name, order, system link and one byte for the active flag. A link of
    // NONE loads as a null system.
    kFile.Begin(0).Name("Gravity").U32(3).U32(test_support::nif::NONE).U8(0);
    kFile.End();
    auto* pkModifier = LoadTop<RecordingModifier>(kFile.Bytes());
    ASSERT_NE(pkModifier, nullptr) << m_kStream.GetErrorText();
    EXPECT_STREQ(pkModifier->GetName(), "Gravity");
    EXPECT_EQ(pkModifier->GetOrder(), 3u);
    EXPECT_FALSE(pkModifier->GetActive());
    EXPECT_EQ(pkModifier->GetSystem(), nullptr);

    NiPointer<RecordingModifier> spCopy = test_support::RoundTrip(pkModifier);
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(pkModifier));
}

// A stored name whose text ends before its first character names nothing, as a stored
// length of 0 does: the writer stores both alike, so the loaded modifier is what its
// saved and reloaded self is.
TEST_F(NiPSysModifierTest, ANameStoredWithoutCharactersLoadsAsNoName) {
    // The lengths are given explicitly because a string_view made from a plain literal would stop
    // at the first zero character, turning all three cases into the empty one.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"RecordingModifier"});
        kFile.Begin(0).U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored);
        kFile.Bytes().U32(3).U32(test_support::nif::NONE).U8(1);
        kFile.End();
        auto* pkModifier = LoadTop<RecordingModifier>(kFile.Bytes());
        ASSERT_NE(pkModifier, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkModifier->GetName(), nullptr);
        NiPointer<RecordingModifier> spCopy = test_support::RoundTrip(pkModifier);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_EQ(spCopy->GetName(), nullptr);
        // The order also shows where reading went on. For the stored length of 3 all three bytes
        // must be consumed although the name is dropped; stopping at the zero character would
        // shift every field after it.
        EXPECT_EQ(spCopy->GetOrder(), 3u);
    }
}

TEST_F(NiPSysModifierTest, ASystemLinkToAnObjectThatIsNoParticleSystemFailsTheLoad) {
    struct Case {
        const char* pcName;
        std::uint32_t uiSystemLink;
    };
    // Object 0 is the modifier, 1 another modifier, 2 a collider.
    const Case akCases[] = {{"itself", 0}, {"another modifier", 1}, {"a collider", 2}};
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        // All three objects are written in each round and only the link of object 0 changes. Every
        // link is a valid index, so what must fail the load is the type of the object it leads to.
        test_support::NifFile kFile(test_support::nif::V20_0_0_4,
                                    {"RecordingModifier", "RecordingModifier", "NiPSysSphericalCollider"});
        kFile.Begin(0).Name("Gravity").U32(3).U32(kCase.uiSystemLink).U8(1);
        kFile.Begin(1).Name("Other").U32(4).U32(test_support::nif::NONE).U8(1);
        kFile.Begin(2).F32(1.0f).U8(0).U8(0).U32(test_support::nif::NONE).U32(test_support::nif::NONE);
        kFile.Bytes().U32(test_support::nif::NONE).U32(test_support::nif::NONE).F32(1.0f);
        kFile.End({0});
        EXPECT_FALSE(Load(kFile.Bytes()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiPSysModifierTest, ANameLongerThanTheFileFailsTheLoad) {
    test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"RecordingModifier"});
    // The length is just below 2^31, so it stays positive even as a signed number and a test for
    // negative lengths would not catch it. Only two characters follow, and the load must fail
    // instead of settling for a shortened name.
    kFile.Begin(0).U32(0x7FFFFFF0).Text("Gr");
    kFile.End();
    EXPECT_FALSE(Load(kFile.Bytes()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
