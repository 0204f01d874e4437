/*
 * Checks how NiExtraDataController ties itself to one named extra data of its target, and how that
 * tie holds through attaching, cloning, comparing and streaming. The class under test is reached
 * through a small concrete subclass that animates nothing, so the outcomes come from the base.
 * Carrying makes a node with one named extra data and Named a controller looking for a name;
 * attaching one to the other resolves the pointer that the tests inspect. Loading the subclass
 * from a stream also needs its creator registered, which the stream fixture does around each test.
 */
#include "engine/animation/controllers/NiExtraDataController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/NifControllerHead.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// A test-only extra-data controller: it keeps its value in the controller and writes nothing.
class TestExtraDataController : public NiExtraDataController {
public:
    NI_DECLARE_TYPE

    static NiObject* CreateObject() { return new TestExtraDataController(); }
    // The subclass has no fields of its own, so FillClone does all the copying; it receives the
    // context through which the clone finds copied objects.
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestExtraDataController();
        FillClone(pkClone, kContext);
        return pkClone;
    }
    void AdvanceTo(float) override {}
    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const override {
        // The null check comes first, so a missing interpolator is refused without being called.
        return pkInterpolator && pkInterpolator->IsFloatSupported();
    }
    NiInterpolator* MakePoseInterpolator(std::uint16_t) override { return new NiFloatInterpolator(0.0f); }
    void SyncPoseInterpolator(NiInterpolator*, std::uint16_t) override {}
    // Blending plays no part in these tests, so no blend interpolator is offered.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t, bool, bool, float, std::uint8_t) override {
        return nullptr;
    }
};
// Ties the type to its parent; the NiDynamicCast calls below depend on this type information.
NI_IMPLEMENT_TYPE(TestExtraDataController, NiExtraDataController);

NiPointer<NiNode> Carrying(const char* pcExtraName, float fValue = 1.0f) {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->SetName("carrier");
    // This is the only extra data the helper adds, which is why a test can look it up at index 0.
    spNode->AddExtraDataWithName(pcExtraName, new NiFloatExtraData(fValue));
    return spNode;
}

// A null pcName gives a controller without a name, a state the tests treat as different from every
// name.
NiPointer<TestExtraDataController> Named(const char* pcName) {
    NiPointer<TestExtraDataController> spController = new TestExtraDataController();
    spController->SetExtraDataName(pcName);
    return spController;
}

// Names match by exact case: "Glow" does not accept a node carrying "glow". A controller without a
// name has nothing to look for and accepts even the node the named one refused, and its target key
// is null.
TEST(NiExtraDataControllerTest, AcceptsOnlyATargetCarryingExactlyItsName) {
    NiPointer<NiNode> spExact = Carrying("Glow");
    NiPointer<NiNode> spOtherCase = Carrying("glow");
    NiPointer<TestExtraDataController> spController = Named("Glow");
    EXPECT_TRUE(spController->AcceptsTarget(spExact));
    EXPECT_FALSE(spController->AcceptsTarget(spOtherCase));
    EXPECT_FALSE(spController->AcceptsTarget(nullptr));
    EXPECT_STREQ(spController->GetTargetKey(), "Glow");

    NiPointer<TestExtraDataController> spUnnamed = Named(nullptr);
    EXPECT_TRUE(spUnnamed->AcceptsTarget(spOtherCase));
    EXPECT_EQ(spUnnamed->GetTargetKey(), nullptr);
}

TEST(NiExtraDataControllerTest, AttachingResolvesTheExtraDataOfItsName) {
    NiPointer<NiNode> spExact = Carrying("Glow");
    NiPointer<NiNode> spOtherCase = Carrying("glow");
    NiPointer<TestExtraDataController> spController = Named("Glow");
    spController->AttachTo(spExact);
    EXPECT_EQ(spController->GetExtraData(), spExact->FindExtraData("Glow"));
    EXPECT_TRUE(spController->HasValidTarget());

    // Attaching to a node without the name must also drop the pointer found on the previous node;
    // otherwise the controller would go on using another node's data.
    spController->AttachTo(spOtherCase);
    EXPECT_EQ(spController->GetExtraData(), nullptr);
    EXPECT_FALSE(spController->HasValidTarget());

    // Attaches to the matching node again so that the pointer is set before detaching; straight
    // after the failed match it would be null already and the last check would show nothing.
    spController->AttachTo(spExact);
    spController->AttachTo(nullptr);
    EXPECT_EQ(spController->GetExtraData(), nullptr);
}

TEST(NiExtraDataControllerTest, CloneTakesTheCopiedExtraDataOrNone) {
    NiPointer<NiNode> spNode = Carrying("Glow", 2.0f);
    NiPointer<TestExtraDataController> spController = Named("Glow");
    spController->AttachTo(spNode);

    NiPointer<NiNode> spCopy = static_cast<NiNode*>(spNode->Duplicate());
    auto* pkCopy = NiDynamicCast<TestExtraDataController>(spCopy->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    EXPECT_STREQ(pkCopy->GetExtraDataName(), "Glow");
    // The texts are equal but the pointers differ: the clone holds its own copy of the name and
    // does not depend on the source controller.
    EXPECT_NE(pkCopy->GetExtraDataName(), spController->GetExtraDataName());
    ASSERT_NE(pkCopy->GetExtraData(), nullptr);
    // The pointer must lead to the copied node's extra data, not stay on the source's.
    EXPECT_EQ(pkCopy->GetExtraData(), spCopy->GetExtraDataAt(0));
    EXPECT_NE(pkCopy->GetExtraData(), spController->GetExtraData());

    // Copied alone, the controller has no copied target and so no extra data.
    NiPointer<TestExtraDataController> spAlone = static_cast<TestExtraDataController*>(spController->Duplicate());
    EXPECT_EQ(spAlone->GetExtraData(), nullptr);
    EXPECT_STREQ(spAlone->GetExtraDataName(), "Glow");
}

// Neither controller is attached, so both have null extra data and the name alone decides. Names
// differing in case are unequal, a name differs from no name, and two missing names are equal.
TEST(NiExtraDataControllerTest, EqualityComparesNameAndExtraData) {
    NiPointer<TestExtraDataController> spA = Named("Glow");
    NiPointer<TestExtraDataController> spB = Named("Glow");
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetExtraDataName("glow");
    EXPECT_FALSE(spA->EqualsObject(spB));
    spB->SetExtraDataName(nullptr);
    EXPECT_FALSE(spA->EqualsObject(spB));
    spA->SetExtraDataName(nullptr);
    EXPECT_TRUE(spA->EqualsObject(spB));
}

TEST(NiExtraDataControllerTest, DescribesTheName) {
    NiPointer<TestExtraDataController> spController = Named("Glow");
    NiDescription kLines;
    spController->DescribeFields(kLines);
    // Guards the index below: with no lines, GetSize() - 1 would not be a valid position.
    ASSERT_GT(kLines.GetSize(), 0u);
    // Copied into a string because the lines are freed before the comparison.
    const std::string kLast = kLines.GetAt(kLines.GetSize() - 1);
    NiFreeDescription(kLines);
    EXPECT_EQ(kLast, "Extra Data Name = Glow");
}

class NiExtraDataControllerStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // The stream makes objects by their stored class name, and this class exists only in the
        // test, so it must be registered before anything is loaded.
        NiObjectStream::RegisterCreator("TestExtraDataController", &TestExtraDataController::CreateObject);
    }
    void TearDown() override {
        // Lets go of the loaded objects while the creator is still registered and before the base
        // fixture is torn down, the reverse of the set-up order.
        m_kStream.ClearTopLevelObjects();
        NiObjectStream::UnregisterCreator("TestExtraDataController");
        EngineStreamTest::TearDown();
    }
};

TEST_F(NiExtraDataControllerStreamTest, LoadingKeepsTheNameAndResolvesTheExtraData) {
    NiPointer<NiNode> spNode = Carrying("Glow", 3.0f);
    NiPointer<TestExtraDataController> spController = Named("Glow");
    spController->SetInterpolator(new NiFloatInterpolator(0.5f));
    spController->AttachTo(spNode);
    // Saves the node and loads it back as a new tree, so the controller has to find its extra data
    // again by name.
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(spNode);
    ASSERT_TRUE(spLoaded);
    auto* pkLoaded = NiDynamicCast<TestExtraDataController>(spLoaded->GetControllers());
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_STREQ(pkLoaded->GetExtraDataName(), "Glow");
    EXPECT_EQ(pkLoaded->GetExtraData(), spLoaded->FindExtraData("Glow"));
    // Needed beside the line above, which would also pass if both lookups gave null.
    EXPECT_NE(pkLoaded->GetExtraData(), nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(spController));

    NiPointer<TestExtraDataController> spUnnamed = Named(nullptr);
    NiPointer<TestExtraDataController> spLoadedUnnamed = test_support::RoundTrip(spUnnamed);
    ASSERT_TRUE(spLoadedUnnamed);
    EXPECT_EQ(spLoadedUnnamed->GetExtraDataName(), nullptr);
}

// A stored name whose text ends before its first character names nothing, as a stored
// length of 0 does: the writer stores both alike, so the loaded controller equals its
// saved and reloaded self.
TEST_F(NiExtraDataControllerStreamTest, ANameStoredWithoutCharactersLoadsAsNoName) {
    // The sizes are given explicitly because a string_view made from a literal alone ends at its
    // first null character. The stored lengths are 0, 1 and 3; the last has characters after the
    // null, and these must not become a name.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        test_support::NifFile kFile(test_support::nif::V20_0_0_4, {"TestExtraDataController"});
        // The common controller fields come first, then the name as a 32-bit length followed by
        // exactly that many bytes.
        test_support::NifControllerHead().Write(kFile, 0).U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored);
        auto* pkController = LoadTop<TestExtraDataController>(kFile.End());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkController->GetExtraDataName(), nullptr);
        // Saving writes the missing name in one form whatever length was read, and the reloaded
        // controller must still equal this one.
        NiPointer<TestExtraDataController> spCopy = test_support::RoundTrip(pkController);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkController));
    }
}

}  // namespace
