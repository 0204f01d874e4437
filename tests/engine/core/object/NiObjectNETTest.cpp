/*
 * Checks how a named object keeps its name, its sorted extra data and its chain of controllers,
 * through adding, removing, copying, comparing and describing. Small helpers make named extra data
 * and turn an object's state into lists of text, so a test can compare a whole order at once.
 * Reference counts decide lifetimes: an object passed on as a raw new pointer lives only as long
 * as its receiver holds it, so tests that look at it after a removal keep an NiPointer. Direct
 * copies take two steps on the source with one context, MakeClone and then FinishClone.
 */
#include "engine/core/object/NiObjectNET.h"

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/extradata/NiSwitchStringExtraData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/engine/core/object/NamedTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using named_test::OtherController;
using named_test::TestController;
using named_test::TestNamed;

// Extra data that tells when it is destroyed.
class WatchedExtraData : public NiExtraData {
public:
    explicit WatchedExtraData(bool& rbDestroyed) : m_rbDestroyed(rbDestroyed) {}
    // The flag lies outside the object, so a test can still read it once the object is gone.
    ~WatchedExtraData() override { m_rbDestroyed = true; }

private:
    bool& m_rbDestroyed;
};

// Returns an object that nobody holds yet; the receiver must take the first reference. Some tests
// pass the text of a temporary string, so they rely on SetName keeping a copy.
NiExtraData* Named(const char* pcName) {
    auto* pkExtra = new NiIntegerExtraData();
    pkExtra->SetName(pcName);
    return pkExtra;
}

std::vector<std::string> Names(const NiObjectNET& kObject) {
    std::vector<std::string> kNames;
    for (std::uint32_t i = 0; i < kObject.GetExtraDataCount(); ++i) {
        const char* pcName = kObject.GetExtraDataAt(i)->GetName();
        kNames.emplace_back(pcName ? pcName : "(none)");
    }
    return kNames;
}

std::vector<std::string> Lines(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    // The texts are already copied into strings here; the pointers taken from the description must
    // not be read after this call.
    NiFreeDescription(kLines);
    return kTexts;
}

TEST(NiObjectNETTest, NamesAreSetFromTextAndNullGivesTheEmptyName) {
    TestNamed kObject;
    EXPECT_STREQ(kObject.GetName(), "");
    kObject.SetName("Bip01 Head");
    EXPECT_STREQ(kObject.GetName(), "Bip01 Head");
    // A named object answers an empty text and not null, unlike extra data, whose name can be
    // null.
    kObject.SetName(nullptr);
    EXPECT_STREQ(kObject.GetName(), "");
}

TEST(NiObjectNETTest, KeepsExtraDataInByteOrderSoUpperCaseSortsFirstAndSearchesHonourCase) {
    TestNamed kObject;
    for (const char* pcName : {"beta", "Zed", "alpha", "Alpha", "_x"}) EXPECT_TRUE(kObject.AddExtraData(Named(pcName)));
    // In byte values 'A' is 65, 'Z' 90, '_' 95, 'a' 97 and 'b' 98. An order that ignored case
    // would put "beta" ahead of "Zed".
    EXPECT_EQ(Names(kObject), (std::vector<std::string>{"Alpha", "Zed", "_x", "alpha", "beta"}));
    EXPECT_NE(kObject.FindExtraData("Zed"), nullptr);
    EXPECT_EQ(kObject.FindExtraData("zed"), nullptr);
    EXPECT_EQ(kObject.FindExtraData("ALPHA"), nullptr);
    EXPECT_EQ(kObject.FindExtraData(nullptr), nullptr);
}

TEST(NiObjectNETTest, RefusesASecondExtraDataOfTheSameNameAndDestroysItWhenNobodyHoldsIt) {
    // The flags outlive the object: its extra data sets them as it goes with it.
    bool bFirstGone = false;
    bool bSecondGone = false;
    TestNamed kObject;
    // Held raw on purpose: an NiPointer here would keep the refused object alive and hide its
    // destruction.
    auto* pkFirst = new WatchedExtraData(bFirstGone);
    pkFirst->SetName("tag");
    auto* pkSecond = new WatchedExtraData(bSecondGone);
    pkSecond->SetName("tag");
    EXPECT_TRUE(kObject.AddExtraData(pkFirst));
    EXPECT_FALSE(kObject.AddExtraData(pkSecond));
    // Nobody else held the refused object, so the failed add destroyed it and pkSecond must not be
    // used from here on. Only the flag is read.
    EXPECT_TRUE(bSecondGone);
    EXPECT_FALSE(bFirstGone);
    EXPECT_EQ(kObject.FindExtraData("tag"), pkFirst);
    // The same object added twice is refused without losing the reference held.
    EXPECT_FALSE(kObject.AddExtraData(pkFirst));
    // The one reference is the object's own. A refused repeat must neither add to it nor take it
    // away, or the stored entry would leak or dangle.
    EXPECT_EQ(pkFirst->GetReferenceCount(), 1u);
    EXPECT_FALSE(kObject.AddExtraData(nullptr));
}

TEST(NiObjectNETTest, AllowsOneUnnamedExtraDataAndSortsItFirst) {
    TestNamed kObject;
    EXPECT_TRUE(kObject.AddExtraData(Named("a")));
    EXPECT_TRUE(kObject.AddExtraData(new NiExtraData()));
    // Having no name counts as a name of its own here, so a second unnamed one is refused like any
    // duplicate.
    EXPECT_FALSE(kObject.AddExtraData(new NiExtraData()));
    EXPECT_EQ(Names(kObject), (std::vector<std::string>{"(none)", "a"}));
    // The search has to get past the unnamed entry in front, whose null name cannot be compared as
    // text.
    EXPECT_NE(kObject.FindExtraData("a"), nullptr);
}

TEST(NiObjectNETTest, AddsWithAGivenNameOnlyWhenTheExtraDataHasThatNameOrNone) {
    TestNamed kObject;
    NiPointer<NiExtraData> spNoName = new NiExtraData();
    EXPECT_FALSE(kObject.AddExtraDataWithName(nullptr, spNoName));
    EXPECT_FALSE(kObject.AddExtraDataWithName("x", nullptr));
    // The NiPointer keeps the object alive through the refused add below, so that it can be
    // offered again under its own name.
    NiPointer<NiExtraData> spOther = Named("other");
    EXPECT_FALSE(kObject.AddExtraDataWithName("x", spOther));
    EXPECT_TRUE(kObject.AddExtraDataWithName("other", spOther));
    NiPointer<NiExtraData> spUnnamed = new NiExtraData();
    // An unnamed object takes the given name as it is added, as the next check shows.
    EXPECT_TRUE(kObject.AddExtraDataWithName("given", spUnnamed));
    EXPECT_STREQ(spUnnamed->GetName(), "given");
}

TEST(NiObjectNETTest, GeneratesNamesFromTheClassNameAndTheCountCutToFiveCharacters) {
    // The class name "NiStringExtraData" has "ExtraData" shortened to "ED", followed by the count
    // in at least three digits. That ending is cut to five characters: 2 gives "ED002", while 1000
    // gives "ED1000" and then "ED100".
    struct Case {
        std::uint32_t uiPresent;
        const char* pcExpected;
    };
    for (const Case& kCase : {Case{0, "NiStringED000"}, Case{2, "NiStringED002"}, Case{999, "NiStringED999"},
                              Case{1000, "NiStringED100"}}) {
        SCOPED_TRACE(kCase.uiPresent);
        TestNamed kObject;
        for (std::uint32_t i = 0; i < kCase.uiPresent; ++i) {
            // The tilde keeps these names apart from the generated ones, and the number keeps them
            // apart from each other, so each add raises the count.
            kObject.AddExtraData(Named(("~" + std::to_string(i)).c_str()));
        }
        NiPointer<NiExtraData> spExtra = new NiStringExtraData("v");
        EXPECT_TRUE(kObject.AddExtraDataAutoNamed(spExtra));
        EXPECT_STREQ(spExtra->GetName(), kCase.pcExpected);
    }
    // A named one keeps its name; "ExtraData" inside the base class name gives "Ni".
    TestNamed kObject;
    NiPointer<NiExtraData> spNamed = Named("kept");
    EXPECT_TRUE(kObject.AddExtraDataAutoNamed(spNamed));
    EXPECT_STREQ(spNamed->GetName(), "kept");
    NiPointer<NiExtraData> spBase = new NiExtraData();
    EXPECT_TRUE(kObject.AddExtraDataAutoNamed(spBase));
    // The number is 1 because "kept" is already in the object.
    EXPECT_STREQ(spBase->GetName(), "NiED001");
}

TEST(NiObjectNETTest, GrowsTheExtraDataArrayToTwiceThePreviousCapacityPlusOne) {
    TestNamed kObject;
    std::vector<std::uint32_t> kCapacities;
    for (int i = 0; i < 8; ++i) {
        kObject.AddExtraData(Named(std::to_string(i).c_str()));
        kCapacities.push_back(kObject.GetExtraDataCapacity());
    }
    // A full array of n grows to 2n + 1. The second add finds 1 of 1 used and grows to 3, the
    // fourth goes from 3 to 7 and the eighth from 7 to 15.
    EXPECT_EQ(kCapacities, (std::vector<std::uint32_t>{1, 3, 3, 7, 7, 7, 7, 15}));
    EXPECT_FALSE(kObject.SetExtraDataCapacity(0));
    // Eight entries are stored, so a capacity of 7 would lose one and is refused. Exactly 8 is
    // accepted and drops the spare room.
    EXPECT_FALSE(kObject.SetExtraDataCapacity(7));
    EXPECT_TRUE(kObject.SetExtraDataCapacity(8));
    EXPECT_EQ(kObject.GetExtraDataCapacity(), 8u);
    EXPECT_EQ(kObject.GetExtraDataCount(), 8u);
}

TEST(NiObjectNETTest, RemovesExtraDataByNameAndIndexKeepingTheRestInOrder) {
    TestNamed kObject;
    for (const char* pcName : {"a", "b", "c", "d"}) kObject.AddExtraData(Named(pcName));
    EXPECT_TRUE(kObject.RemoveExtraData("b"));
    EXPECT_FALSE(kObject.RemoveExtraData("b"));
    EXPECT_FALSE(kObject.RemoveExtraData(nullptr));
    EXPECT_EQ(Names(kObject), (std::vector<std::string>{"a", "c", "d"}));
    // Three entries are left after "b" went, so index 3 is one past the end.
    EXPECT_FALSE(kObject.RemoveExtraDataAt(3));
    EXPECT_TRUE(kObject.RemoveExtraDataAt(0));
    EXPECT_EQ(Names(kObject), (std::vector<std::string>{"c", "d"}));
    // Reading past the end answers null, where removing past the end answers false.
    EXPECT_EQ(kObject.GetExtraDataAt(2), nullptr);
    kObject.RemoveAllExtraData();
    EXPECT_EQ(kObject.GetExtraDataCount(), 0u);
    // The array itself goes too, not only its entries.
    EXPECT_EQ(kObject.GetExtraDataCapacity(), 0u);
}

TEST(NiObjectNETTest, PutsTheNewestControllerFirstAndUnlinksControllersWhereverTheyAre) {
    NiPointer<TestNamed> spObject = new TestNamed();
    // The test keeps its own references, so the controllers can still be examined after they leave
    // the chain.
    NiPointer<TestController> spA = new TestController();
    NiPointer<TestController> spB = new OtherController();
    NiPointer<TestController> spC = new TestController();
    spObject->AddController(spA);
    spObject->AddController(spB);
    spObject->AddController(spC);
    spObject->AddController(nullptr);
    // Adding one already in the chain would close it into a ring.
    spObject->AddController(spA);
    ASSERT_EQ(spObject->GetControllers(), spC.Get());
    EXPECT_EQ(spC->GetNextController(), spB.Get());
    EXPECT_EQ(spB->GetNextController(), spA.Get());
    EXPECT_EQ(spA->GetNextController(), nullptr);
    EXPECT_EQ(spObject->FindControllerOfType(OtherController::ms_kTypeObject), spB.Get());
    // The search starts at the newest controller, so it answers spC although spA further down
    // matches as well.
    EXPECT_EQ(spObject->FindControllerOfType(TestController::ms_kTypeObject), spC.Get());
    EXPECT_EQ(spObject->FindControllerOfType(NiExtraData::ms_kTypeObject), nullptr);

    spObject->RemoveController(spB);
    EXPECT_EQ(spC->GetNextController(), spA.Get());
    // A removed controller must lose its link, or it would still lead into the chain it has left.
    EXPECT_EQ(spB->GetNextController(), nullptr);
    EXPECT_EQ(spB->GetReferenceCount(), 1u);
    // Already out of the chain, so this second removal must change nothing.
    spObject->RemoveController(spB);
    // spC is the head, so this time the object's own pointer must move on, not a link between two
    // controllers.
    spObject->RemoveController(spC);
    EXPECT_EQ(spObject->GetControllers(), spA.Get());
    spObject->ReleaseControllers();
    EXPECT_EQ(spObject->GetControllers(), nullptr);
    EXPECT_EQ(spA->GetReferenceCount(), 1u);
}

TEST(NiObjectNETTest, AttachingAControllerMovesItFromItsOldTargetToTheNewOne) {
    NiPointer<TestNamed> spFirst = new TestNamed();
    NiPointer<TestNamed> spSecond = new TestNamed();
    // Only the chain of the current target holds this controller. During the move it leaves one
    // chain before the test sees it in the other, so AttachTo has to keep it alive in between.
    TestController* pkController = new TestController();
    pkController->AttachTo(spFirst);
    EXPECT_EQ(spFirst->GetControllers(), pkController);
    EXPECT_EQ(pkController->GetTarget(), spFirst.Get());
    pkController->AttachTo(spSecond);
    EXPECT_EQ(spFirst->GetControllers(), nullptr);
    EXPECT_EQ(spSecond->GetControllers(), pkController);
    EXPECT_EQ(pkController->GetTarget(), spSecond.Get());
    EXPECT_EQ(pkController->GetReferenceCount(), 1u);
    // Detached with nobody else holding it, the controller goes.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    // This drops the last reference, so pkController dangles afterwards. The live object count is
    // compared instead, relative to the value before, since other objects exist too.
    pkController->AttachTo(nullptr);
    EXPECT_EQ(spSecond->GetControllers(), nullptr);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive - 1);
}

// A sequence may hold a controller longer than the object it drives: the controller then
// has no target and can be attached elsewhere.
TEST(NiObjectNETTest, ControllersHeldPastTheirTargetForgetIt) {
    NiPointer<TestNamed> spElsewhere = new TestNamed();
    NiPointer<TestController> spFirst = new TestController();
    NiPointer<TestController> spSecond = new OtherController();
    NiPointer<TestController> spForeign = new TestController();
    {
        NiPointer<TestNamed> spTarget = new TestNamed();
        spFirst->AttachTo(spTarget);
        spSecond->AttachTo(spTarget);
        // In the chain, but driving another object.
        spForeign->SetTarget(spElsewhere);
        spTarget->AddController(spForeign);
    }
    // The target died at the end of the block while the test still held the controllers, so a
    // pointer left behind would dangle.
    EXPECT_EQ(spFirst->GetTarget(), nullptr);
    // A dying object clears only the targets that point to itself; this one names another object
    // that is still alive.
    EXPECT_EQ(spForeign->GetTarget(), spElsewhere.Get());
    // Attaching reads the old target, so it must be gone first.
    ASSERT_EQ(spSecond->GetTarget(), nullptr);
    spSecond->AttachTo(spElsewhere);
    EXPECT_EQ(spElsewhere->GetControllers(), spSecond.Get());
    EXPECT_EQ(spSecond->GetTarget(), spElsewhere.Get());
}

TEST(NiObjectNETTest, CopiesTheNameByTheContextsPolicy) {
    struct Case {
        std::uint32_t uiPolicy;
        const char* pcSource;
        const char* pcExpected;
    };
    const Case kCases[] = {
        {NI_CLONE_NAME_NONE, "Door", ""},    {NI_CLONE_NAME_COPY, "Door", "Door"},
        {NI_CLONE_NAME_APPEND, "Door", "Door$"}, {NI_CLONE_NAME_APPEND, "", "$"},
        {NI_CLONE_NAME_COPY, "", ""},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << kCase.uiPolicy << " " << kCase.pcSource);
        TestNamed kSource;
        kSource.SetName(kCase.pcSource);
        // The append character is given here, so the expected texts do not depend on the process
        // default.
        NiCloneContext kContext(kCase.uiPolicy, '$');
        NiPointer<NiObject> spCopy = kSource.MakeClone(kContext);
        // Finishing is called on the source, which finds its copy through the same context.
        kSource.FinishClone(kContext);
        EXPECT_STREQ(static_cast<TestNamed*>(spCopy.Get())->GetName(), kCase.pcExpected);
    }
}

TEST(NiObjectNETTest, DuplicateUsesTheProcessWideDefaultPolicy) {
    TestNamed kSource;
    kSource.SetName("Bed");
    // The policy is shared by the whole process. Left changed, it would alter the names of copies
    // made by later tests, so it is put back before the checks.
    const std::uint32_t uiSaved = NiCloneContext::GetDefaultNamePolicy();
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_NONE);
    NiPointer<NiObject> spNone = kSource.Duplicate();
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_COPY);
    NiPointer<NiObject> spSame = kSource.Duplicate();
    NiCloneContext::SetDefaultNamePolicy(uiSaved);
    EXPECT_STREQ(static_cast<TestNamed*>(spNone.Get())->GetName(), "");
    EXPECT_STREQ(static_cast<TestNamed*>(spSame.Get())->GetName(), "Bed");
}

TEST(NiObjectNETTest, CopiesExtraDataAndControllersAndSharesPlainExtraData) {
    NiPointer<TestNamed> spSource = new TestNamed();
    spSource->SetName("Root");
    auto* pkFloat = new NiFloatExtraData(2.5f);
    pkFloat->SetName("weight");
    spSource->AddExtraData(pkFloat);
    NiPointer<NiExtraData> spShared = new NiExtraData();
    spShared->SetName("shared");
    spSource->AddExtraData(spShared);
    auto* pkSwitch = new NiSwitchStringExtraData();
    const char* apcTexts[] = {"on", "off"};
    pkSwitch->SetValues(apcTexts, 2);
    // The index 5 lies beyond the two texts, so it cannot be mistaken for a value that the copy
    // would have by itself.
    pkSwitch->SetIndex(5);
    pkSwitch->SetName("switch");
    spSource->AddExtraData(pkSwitch);
    auto* pkFirst = new TestController();
    pkFirst->SetFrequency(2.0f);
    auto* pkSecond = new OtherController();
    // The newest controller goes to the front, so attaching this one first makes the chain pkFirst
    // and then pkSecond.
    pkSecond->AttachTo(spSource);
    pkFirst->AttachTo(spSource);

    // Names have to be copied here, because the comparison at the end also covers them.
    NiCloneContext kContext(NI_CLONE_NAME_COPY, '$');
    NiPointer<TestNamed> spCopy = static_cast<TestNamed*>(spSource->MakeClone(kContext));
    spSource->FinishClone(kContext);

    EXPECT_FALSE(spCopy->EqualsObject(spSource));  // the switch index differs
    auto* pkFloatCopy = NiDynamicCast<NiFloatExtraData>(spCopy->FindExtraData("weight"));
    ASSERT_NE(pkFloatCopy, nullptr);
    EXPECT_NE(pkFloatCopy, pkFloat);
    EXPECT_EQ(pkFloatCopy->GetValue(), 2.5f);
    // The copy holds the very same plain object, so a change made to it through either owner shows
    // in both.
    EXPECT_EQ(spCopy->FindExtraData("shared"), spShared.Get());
    auto* pkSwitchCopy = NiDynamicCast<NiSwitchStringExtraData>(spCopy->FindExtraData("switch"));
    ASSERT_NE(pkSwitchCopy, nullptr);
    // The texts are copied but the chosen index is not; the copy starts at -1.
    EXPECT_EQ(pkSwitchCopy->GetIndex(), -1);
    EXPECT_STREQ(pkSwitchCopy->GetValue(1), "off");

    TestController* pkCopyFirst = static_cast<TestController*>(spCopy->GetControllers());
    ASSERT_NE(pkCopyFirst, nullptr);
    EXPECT_NE(pkCopyFirst, pkFirst);
    EXPECT_EQ(pkCopyFirst->GetFrequency(), 2.0f);
    // A copied controller must drive the copy. With the old target it would go on changing the
    // source.
    EXPECT_EQ(pkCopyFirst->GetTarget(), spCopy.Get());
    ASSERT_NE(pkCopyFirst->GetNextController(), nullptr);
    // The copied chain keeps its order, and each controller is copied as its own class.
    EXPECT_TRUE(pkCopyFirst->GetNextController()->HasExactType(OtherController::ms_kTypeObject));
    EXPECT_EQ(pkCopyFirst->GetNextController()->GetNextController(), nullptr);
    // Finishing the source went down the whole chain, past the first controller.
    EXPECT_TRUE(kContext.IsProcessed(pkSecond));

    // The index was the one difference. The objects now compare equal although their controllers
    // drive different targets.
    pkSwitch->SetIndex(-1);
    EXPECT_TRUE(spCopy->EqualsObject(spSource));
}

TEST(NiObjectNETTest, ComparesNamesIgnoringCaseAndExtraDataAndControllersInOrder) {
    TestNamed kA;
    TestNamed kB;
    kA.SetName("Lamp");
    kB.SetName("LAMP");
    EXPECT_TRUE(kA.EqualsObject(&kB));
    // From here each change is made to one object, which breaks equality, and then to the other,
    // which restores it.
    kA.AddExtraData(Named("x"));
    EXPECT_FALSE(kA.EqualsObject(&kB));
    kB.AddExtraData(Named("x"));
    EXPECT_TRUE(kA.EqualsObject(&kB));
    kA.AddController(new TestController());
    EXPECT_FALSE(kA.EqualsObject(&kB));
    kB.AddController(new TestController());
    EXPECT_TRUE(kA.EqualsObject(&kB));
    // Both chains still have the same length and classes, so this shows that the controllers'
    // members are compared too.
    kB.GetControllers()->SetPhase(1.0f);
    EXPECT_FALSE(kA.EqualsObject(&kB));
}

TEST(NiObjectNETTest, DescribesItsNameThenEachExtraDataThenEachController) {
    TestNamed kObject;
    kObject.AddExtraData(new NiStringExtraData(nullptr));
    const std::vector<std::string> kLines = Lines(kObject);
    // Twelve lines are needed for the indices below, so the test must stop here if there are
    // fewer.
    ASSERT_GE(kLines.size(), 12u);
    EXPECT_EQ(kLines[3], "--- NiObjectNET ---");
    EXPECT_EQ(kLines[4], "m_pcName = ");
    EXPECT_EQ(kLines[5], "--- NiObject ---");
    EXPECT_EQ(kLines[8], "--- NiExtraData ---");
    EXPECT_EQ(kLines[9], "m_pcName = NULL");
    EXPECT_EQ(kLines[10], "--- NiStringExtraData ---");
    EXPECT_EQ(kLines[11], "m_pString = NULL");
}

}  // namespace
