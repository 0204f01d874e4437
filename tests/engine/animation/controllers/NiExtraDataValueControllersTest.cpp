/*
 * Checks the controllers that animate extra data on a node: a single float, one element of a float
 * array, three neighbouring elements, and a colour. The value tests share a path: MakeCarrier
 * builds a node with known values, Attach names the extra data and puts the controller on the
 * node, MakePoseInterpolator reads the current value, and AdvanceTo writes the interpolator's
 * value over it. A pose therefore has to be taken before the update. Further tests cover
 * comparison, copying and the key built from name and index, and the stream tests load
 * hand-written bytes in two format versions.
 */
#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/controllers/NiColorExtraDataController.h"
#include "engine/animation/controllers/NiFloatExtraDataController.h"
#include "engine/animation/controllers/NiFloatsExtraDataController.h"
#include "engine/animation/controllers/NiFloatsExtraDataPoint3Controller.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/extradata/NiColorExtraData.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// The six values differ from one another and from the values the controllers write, so a read or
// write at the wrong index shows up in the comparison.
const std::vector<float> kSix = {10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f};

// Returns a bare new object, so the caller has to give it an owner; MakeCarrier passes it straight
// to the node.
NiFloatsExtraData* MakeFloats(const std::vector<float>& kValues) {
    auto* pkData = new NiFloatsExtraData();
    pkData->SetValues(kValues.data(), static_cast<std::uint32_t>(kValues.size()));
    return pkData;
}

// A node carrying one extra data of each kind, the floats one with six elements.
NiPointer<NiNode> MakeCarrier() {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->AddExtraDataWithName("Glow", new NiFloatExtraData(0.25f));
    spNode->AddExtraDataWithName("Weights", MakeFloats(kSix));
    spNode->AddExtraDataWithName("Tint", new NiColorExtraData(NiRgba(0.5f, 0.5f, 0.5f, 1.0f)));
    return spNode;
}

// Names the controller, gives it the interpolator and attaches it; active over [0, 1].
template <class T>
NiPointer<T> Attach(T* pkController, NiNode* pkNode, const char* pcName, NiInterpolator* pkInterpolator) {
    // Holds a reference from the first statement on. Callers that already own the controller pass
    // Get() and drop the result, which works because NiPointer counts references in the object
    // itself. Callers that pass a new object and drop the result rely on the node to keep the
    // controller alive.
    NiPointer<T> spController = pkController;
    spController->SetExtraDataName(pcName);
    spController->SetInterpolator(pkInterpolator);
    spController->SetKeyRange(0.0f, 1.0f);
    spController->AttachTo(pkNode);
    return spController;
}

// Copies the array out, so the result stays valid whatever later happens to the node. The node
// must hold floats data under "Weights", as the one from MakeCarrier does.
std::vector<float> ValuesOf(NiNode& kNode) {
    auto* pkFloats = NiDynamicCast<NiFloatsExtraData>(kNode.FindExtraData("Weights"));
    return std::vector<float>(pkFloats->GetValues(), pkFloats->GetValues() + pkFloats->GetCount());
}

// A null interpolator fails the expectation without being called, because && stops at it. The
// result is then still -1, a value that none of the cases expects as a pose.
float PoseFloat(NiInterpolator* pkInterpolator) {
    float fValue = -1.0f;
    EXPECT_TRUE(pkInterpolator && pkInterpolator->ComputeFloat(0.0f, nullptr, fValue));
    return fValue;
}

// The carrier holds 0.25 and the interpolator 0.75, so each check can tell the value read from the
// node from the value written to it.
TEST(NiExtraDataValueControllersTest, FloatControllerWritesAndPosesTheValue) {
    NiPointer<NiNode> spNode = MakeCarrier();
    auto spController = Attach(new NiFloatExtraDataController(), spNode, "Glow", new NiFloatInterpolator(0.75f));
    // Taken before AdvanceTo, the pose must be the node's own 0.25. After the update it would be
    // 0.75 and say nothing about where it came from.
    NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
    EXPECT_EQ(PoseFloat(spPose), 0.25f);
    spController->AdvanceTo(0.5f);
    EXPECT_EQ(NiDynamicCast<NiFloatExtraData>(spNode->FindExtraData("Glow"))->GetValue(), 0.75f);
    EXPECT_STREQ(spController->GetTargetKey(), "Glow");

    // Starts at 0 so that the 0.75 found afterwards can only come from the sync, which reads the
    // value the update has just written.
    NiPointer<NiFloatInterpolator> spSync = new NiFloatInterpolator(0.0f);
    spController->SyncPoseInterpolator(spSync, 0);
    EXPECT_EQ(spSync->GetPoseValue(), 0.75f);
    NiPointer<NiBlendInterpolator> spBlend = spController->MakeBlendInterpolator(0, true, true, 0.0f, 2);
    EXPECT_NE(NiDynamicCast<NiBlendFloatInterpolator>(spBlend.Get()), nullptr);
    // A colour interpolator cannot yield a float, so the controller must turn it down, while the
    // float one used for the sync is accepted.
    NiPointer<NiInterpolator> spColor = new NiColorInterpolator(NiRgba());
    EXPECT_FALSE(spController->AcceptsInterpolator(spColor, 0));
    EXPECT_TRUE(spController->AcceptsInterpolator(spSync, 0));
}

TEST(NiExtraDataValueControllersTest, FloatsControllerWritesOneElementAndIsKeyedByIt) {
    struct Case {
        std::int32_t iIndex;
        const char* pcKey;
        float fPose;
        std::vector<float> kAfter;
    };
    // Index 1 reads 11 and replaces just that element with 0.5; index 5 is the last valid one.
    // Index 6 is one past the end and -1 lies before the start: both pose as 0 and leave the array
    // as it was. The key is still built from the index in those cases, without a range check.
    const Case kCases[] = {
        {1, "Weights[1]", 11.0f, {10.0f, 0.5f, 12.0f, 13.0f, 14.0f, 15.0f}},
        {5, "Weights[5]", 15.0f, {10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 0.5f}},
        {6, "Weights[6]", 0.0f, kSix},
        {-1, "Weights[-1]", 0.0f, kSix},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.iIndex);
        // Each case gets a fresh carrier, since the update changes the array that the next case
        // expects to find intact.
        NiPointer<NiNode> spNode = MakeCarrier();
        NiPointer<NiFloatsExtraDataController> spController = new NiFloatsExtraDataController();
        spController->SetFloatsExtraDataIndex(kCase.iIndex);
        Attach(spController.Get(), spNode, "Weights", new NiFloatInterpolator(0.5f));
        NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
        EXPECT_EQ(PoseFloat(spPose), kCase.fPose);
        spController->AdvanceTo(0.5f);
        EXPECT_EQ(ValuesOf(*spNode), kCase.kAfter);
        EXPECT_STREQ(spController->GetTargetKey(), kCase.pcKey);
    }

    // A new controller has index -1 and no name. Without a name the key is null, not a bare
    // "[-1]".
    NiPointer<NiFloatsExtraDataController> spUnnamed = new NiFloatsExtraDataController();
    EXPECT_EQ(spUnnamed->GetFloatsExtraDataIndex(), -1);
    EXPECT_EQ(spUnnamed->GetTargetKey(), nullptr);
    NiPointer<NiFloatsExtraDataPoint3Controller> spUnnamed3 = new NiFloatsExtraDataPoint3Controller();
    EXPECT_EQ(spUnnamed3->GetTargetKey(), nullptr);
}

// The point covers the elements at index, index + 1 and index + 2, and the range is checked per
// element when reading.
TEST(NiExtraDataValueControllersTest, Point3ControllerWritesTheElementsThatExist) {
    struct Case {
        std::int32_t iIndex;
        NiVec3 kPose;
        std::vector<float> kAfter;
    };
    // From index 4 the pose is 14, 15 and then 0 for the missing element 6; writing (1, 2, 3)
    // stores 1 and 2 and drops the 3. A negative index treats the two directions differently: from
    // -1 the pose reads 0, 10, 11, with elements 0 and 1 in its last two components, yet the
    // update writes nothing at all.
    const Case kCases[] = {
        {0, NiVec3(10.0f, 11.0f, 12.0f), {1.0f, 2.0f, 3.0f, 13.0f, 14.0f, 15.0f}},
        {4, NiVec3(14.0f, 15.0f, 0.0f), {10.0f, 11.0f, 12.0f, 13.0f, 1.0f, 2.0f}},
        {-1, NiVec3(0.0f, 10.0f, 11.0f), kSix},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.iIndex);
        NiPointer<NiNode> spNode = MakeCarrier();
        NiPointer<NiFloatsExtraDataPoint3Controller> spController = new NiFloatsExtraDataPoint3Controller();
        spController->SetFloatsExtraDataIndex(kCase.iIndex);
        Attach(spController.Get(), spNode, "Weights", new NiPoint3Interpolator(NiVec3(1.0f, 2.0f, 3.0f)));
        NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
        NiVec3 kPose;
        // An assertion that ends the test on failure, because the comparison below has no meaning
        // if no point was computed.
        ASSERT_TRUE(spPose->ComputePoint3(0.0f, nullptr, kPose));
        EXPECT_EQ(kPose, kCase.kPose);
        spController->AdvanceTo(0.5f);
        EXPECT_EQ(ValuesOf(*spNode), kCase.kAfter);
        EXPECT_EQ(std::string(spController->GetTargetKey()), "Weights[" + std::to_string(kCase.iIndex) + "]");
    }
    // This controller has neither name nor target: the kind of blend it makes and the
    // interpolators it accepts do not depend on either.
    NiPointer<NiFloatsExtraDataPoint3Controller> spController = new NiFloatsExtraDataPoint3Controller();
    NiPointer<NiBlendInterpolator> spBlend = spController->MakeBlendInterpolator(0, true, false, 0.0f, 2);
    EXPECT_NE(NiDynamicCast<NiBlendPoint3Interpolator>(spBlend.Get()), nullptr);
    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    EXPECT_FALSE(spController->AcceptsInterpolator(spFloat, 0));
}

TEST(NiExtraDataValueControllersTest, ColorControllerTakesOnlyColourInterpolatorsAndBlendsColours) {
    NiPointer<NiNode> spNode = MakeCarrier();
    auto spController = Attach(new NiColorExtraDataController(), spNode, "Tint",
                               new NiColorInterpolator(NiRgba(0.1f, 0.2f, 0.3f, 0.4f)));
    // Read before the update, so the pose is the carrier's grey and not the interpolator's colour.
    NiPointer<NiInterpolator> spPose = spController->MakePoseInterpolator(0);
    NiRgba kPose;
    ASSERT_TRUE(spPose->ComputeColor(0.0f, nullptr, kPose));
    EXPECT_EQ(kPose, NiRgba(0.5f, 0.5f, 0.5f, 1.0f));
    spController->AdvanceTo(0.5f);
    EXPECT_EQ(NiDynamicCast<NiColorExtraData>(spNode->FindExtraData("Tint"))->GetColor(),
              NiRgba(0.1f, 0.2f, 0.3f, 0.4f));

    NiPointer<NiInterpolator> spFloat = new NiFloatInterpolator(1.0f);
    EXPECT_FALSE(spController->AcceptsInterpolator(spFloat, 0));
    // The controller must accept the pose interpolator it made itself.
    EXPECT_TRUE(spController->AcceptsInterpolator(spPose, 0));
    // The arguments differ from those in the other tests, but the blend interpolator's class must
    // again follow the controller's value type.
    NiPointer<NiBlendInterpolator> spBlend = spController->MakeBlendInterpolator(3, false, true, 0.25f, 5);
    EXPECT_NE(NiDynamicCast<NiBlendColorInterpolator>(spBlend.Get()), nullptr);
}

// Both controllers sit on the same node and are updated in turn. Neither may fail hard, create the
// data it lacks or touch data of another kind.
TEST(NiExtraDataValueControllersTest, WithoutItsExtraDataAControllerWritesAndPosesNothing) {
    NiPointer<NiNode> spNode = MakeCarrier();
    // The name names extra data of another kind, or none at all.
    auto spWrongKind = Attach(new NiFloatExtraDataController(), spNode, "Tint", new NiFloatInterpolator(0.75f));
    spWrongKind->AdvanceTo(0.5f);
    NiPointer<NiInterpolator> spPose = spWrongKind->MakePoseInterpolator(0);
    EXPECT_EQ(spPose, nullptr);
    // Nothing on the node is called "Missing", so the lookup gives null even though "Tint" is of
    // the right kind.
    auto spMissing = Attach(new NiColorExtraDataController(), spNode, "Missing", new NiColorInterpolator(NiRgba()));
    spMissing->AdvanceTo(0.5f);
    EXPECT_EQ(spMissing->GetExtraData(), nullptr);
    // White stands out from the default colour in the controller's interpolator and from the
    // carrier's grey. It has to survive the sync, which has no value to copy.
    NiPointer<NiColorInterpolator> spSync = new NiColorInterpolator(NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    spMissing->SyncPoseInterpolator(spSync, 0);
    EXPECT_EQ(spSync->GetPoseValue(), NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    // "Tint" is the entry the float controller was named for, so the unchanged grey shows that it
    // did not write through a mismatched type.
    EXPECT_EQ(NiDynamicCast<NiColorExtraData>(spNode->FindExtraData("Tint"))->GetColor(),
              NiRgba(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(NiExtraDataValueControllersTest, FloatsControllersCompareCopyAndDescribeTheirIndex) {
    NiPointer<NiFloatsExtraDataController> spA = new NiFloatsExtraDataController();
    NiPointer<NiFloatsExtraDataController> spB = new NiFloatsExtraDataController();
    spA->SetExtraDataName("Weights");
    spB->SetExtraDataName("Weights");
    // The names are equal, so the index alone decides: 2 against the default -1 is unequal, and 2
    // against 2 is equal.
    spA->SetFloatsExtraDataIndex(2);
    EXPECT_FALSE(spA->EqualsObject(spB));
    spB->SetFloatsExtraDataIndex(2);
    EXPECT_TRUE(spA->EqualsObject(spB));

    NiPointer<NiFloatsExtraDataPoint3Controller> spC = new NiFloatsExtraDataPoint3Controller();
    spC->SetExtraDataName("Weights");
    spC->SetFloatsExtraDataIndex(4);
    NiPointer<NiFloatsExtraDataPoint3Controller> spCopy =
        static_cast<NiFloatsExtraDataPoint3Controller*>(spC->Duplicate());
    EXPECT_EQ(spCopy->GetFloatsExtraDataIndex(), 4);
    EXPECT_TRUE(spCopy->EqualsObject(spC));
    // Changing the copy must leave the source at 4. The two then differ, and the copy's key is
    // built from its own index.
    spCopy->SetFloatsExtraDataIndex(3);
    EXPECT_FALSE(spCopy->EqualsObject(spC));
    EXPECT_STREQ(spCopy->GetTargetKey(), "Weights[3]");

    NiDescription kLines;
    spC->DescribeFields(kLines);
    // Guards the subtraction below: the size is unsigned, and 0 - 1 would wrap to a huge position.
    ASSERT_GT(kLines.GetSize(), 0u);
    // Copied into a string of its own because the description is released before the comparison.
    // The controller's own field is expected as the last line.
    const std::string kLast = kLines.GetAt(kLines.GetSize() - 1);
    NiFreeDescription(kLines);
    EXPECT_EQ(kLast, "m_iFloatsExtraDataIndex = 4");
}

// Asking for the key, renaming and asking again shows whether a key kept from the first call is
// rebuilt. Such a key cannot be judged by comparing strings alone: "A[0]" with index 0 has the key
// "A[0][0]", and after the rename to "A" the right key is "A[0]", the old name. The other way
// round, the old key "A[0]" equals the new name, yet the key must become "A[0][0]".
TEST(NiExtraDataValueControllersTest, FloatsControllersKeyFollowsARenameAfterItWasAskedFor) {
    struct Case {
        const char* pcFirstName;
        const char* pcSecondName;
        std::int32_t iIndex;
        const char* pcKey;
    };
    // In the last two one name is the other's key.
    const Case kCases[] = {
        {"Weights", "Scales", 1, "Scales[1]"},
        {"A[0]", "A", 0, "A[0]"},
        {"A", "A[0]", 0, "A[0][0]"},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(std::string(kCase.pcFirstName) + " -> " + kCase.pcSecondName);
        NiPointer<NiFloatsExtraDataController> spFloats = new NiFloatsExtraDataController();
        NiPointer<NiFloatsExtraDataPoint3Controller> spPoint3 = new NiFloatsExtraDataPoint3Controller();
        spFloats->SetExtraDataName(kCase.pcFirstName);
        spPoint3->SetExtraDataName(kCase.pcFirstName);
        spFloats->SetFloatsExtraDataIndex(kCase.iIndex);
        spPoint3->SetFloatsExtraDataIndex(kCase.iIndex);
        // These calls are part of the test and not just checks: without them no key would have
        // been asked for before the rename.
        ASSERT_NE(spFloats->GetTargetKey(), nullptr);
        ASSERT_NE(spPoint3->GetTargetKey(), nullptr);
        spFloats->SetExtraDataName(kCase.pcSecondName);
        spPoint3->SetExtraDataName(kCase.pcSecondName);
        EXPECT_STREQ(spFloats->GetTargetKey(), kCase.pcKey);
        EXPECT_STREQ(spPoint3->GetTargetKey(), kCase.pcKey);
    }
}

class NiExtraDataValueControllersStreamTest : public test_support::EngineStreamTest {
protected:
    // The time controller's fields (no next, active and clamped, range [0, 1], no target)
    // and the extra-data name.
    static NifBytes& Controller(NifBytes& b, const char* pcName) {
        return b.U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE).Name(pcName);
    }
};

// Two controllers share "Weights" with different indices, 2 and 3, so a mix-up between them would
// show in the comparison.
TEST_F(NiExtraDataValueControllersStreamTest, EveryControllerRoundTripsOnItsCarrier) {
    NiPointer<NiNode> spNode = MakeCarrier();
    NiPointer<NiFloatsExtraDataController> spFloats = new NiFloatsExtraDataController();
    spFloats->SetFloatsExtraDataIndex(2);
    NiPointer<NiFloatsExtraDataPoint3Controller> spPoint = new NiFloatsExtraDataPoint3Controller();
    spPoint->SetFloatsExtraDataIndex(3);
    // The returned pointers are dropped here; from now on the node's controller list keeps the
    // controllers alive.
    Attach(new NiFloatExtraDataController(), spNode, "Glow", new NiFloatInterpolator(0.5f));
    Attach(spFloats.Get(), spNode, "Weights", new NiFloatInterpolator(0.5f));
    Attach(spPoint.Get(), spNode, "Weights", new NiPoint3Interpolator(NiVec3(1.0f, 2.0f, 3.0f)));
    Attach(new NiColorExtraDataController(), spNode, "Tint", new NiColorInterpolator(NiRgba()));
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(spNode);
    ASSERT_TRUE(spLoaded);
    std::vector<NiTimeController*> kOriginal;
    for (NiTimeController* pk = spNode->GetControllers(); pk; pk = pk->GetNextController()) kOriginal.push_back(pk);
    std::size_t i = 0;
    // Walks the loaded list in step with the original one, so the order has to survive the round
    // trip as well.
    for (NiTimeController* pk = spLoaded->GetControllers(); pk; pk = pk->GetNextController(), ++i) {
        ASSERT_LT(i, kOriginal.size());
        SCOPED_TRACE(pk->GetTypeObject()->GetName());
        EXPECT_TRUE(pk->EqualsObject(kOriginal[i]));
        auto* pkExtra = NiDynamicCast<NiExtraDataController>(pk);
        ASSERT_NE(pkExtra, nullptr);
        // The extra data must be the loaded node's own object, found again by name.
        EXPECT_EQ(pkExtra->GetExtraData(), spLoaded->FindExtraData(pkExtra->GetExtraDataName()));
    }
    // Catches a loaded list that is too short, which the loop alone would pass without a failure.
    EXPECT_EQ(i, 4u);
}

TEST_F(NiExtraDataValueControllersStreamTest, OldFilesWrapTheirKeyDataIntoInterpolators) {
    // The numbers used as links are positions in this list: object 0 links to the float data at 1,
    // object 2 to the colour data at 3.
    NifFile kFile(nif::V10_1_0_103, {"NiFloatsExtraDataController", "NiFloatData", "NiColorExtraDataController",
                                     "NiColorData", "NiFloatExtraDataController", "NiFloatsExtraDataPoint3Controller"});
    Controller(kFile.Begin(0), "Weights").I32(2).U32(1);
    // Two linear keys: value 1 at time 0 and value 3 at time 1.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(1.0f).F32(1.0f).F32(3.0f);
    Controller(kFile.Begin(2), "Tint").U32(3);
    kFile.Begin(3).U32(1).U32(KeyLinear).F32(0.0f).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    // A link to no key data must load without error and leave the controller with no interpolator.
    Controller(kFile.Begin(4), "Glow").U32(nif::NONE);
    Controller(kFile.Begin(5), "Weights").I32(4);
    // Top<T>(n) counts within this list of top-level objects, not within the file: Top(3) is
    // object 5.
    ASSERT_TRUE(Load(kFile.End({0, 2, 4, 5}))) << m_kStream.GetErrorText();

    auto* pkFloats = Top<NiFloatsExtraDataController>(0);
    ASSERT_NE(pkFloats, nullptr);
    EXPECT_EQ(pkFloats->GetFloatsExtraDataIndex(), 2);
    auto* pkWeights = NiDynamicCast<NiFloatInterpolator>(pkFloats->GetInterpolator());
    ASSERT_NE(pkWeights, nullptr);
    float fValue = 0.0f;
    // Halfway between the keys: 1 + 0.5 * (3 - 1) = 2.
    ASSERT_TRUE(pkWeights->ComputeFloat(0.5f, nullptr, fValue));
    EXPECT_FLOAT_EQ(fValue, 2.0f);

    auto* pkColor = Top<NiColorExtraDataController>(1);
    ASSERT_NE(pkColor, nullptr);
    // A single key collapses into the pose.
    auto* pkTint = NiDynamicCast<NiColorInterpolator>(pkColor->GetInterpolator());
    ASSERT_NE(pkTint, nullptr);
    EXPECT_EQ(pkTint->GetKeyData(), nullptr);
    EXPECT_EQ(pkTint->GetPoseValue(), NiRgba(0.1f, 0.2f, 0.3f, 0.4f));

    auto* pkFloat = Top<NiFloatExtraDataController>(2);
    ASSERT_NE(pkFloat, nullptr);
    EXPECT_EQ(pkFloat->GetInterpolator(), nullptr);
    auto* pkPoint = Top<NiFloatsExtraDataPoint3Controller>(3);
    ASSERT_NE(pkPoint, nullptr);
    EXPECT_EQ(pkPoint->GetFloatsExtraDataIndex(), 4);
    EXPECT_STREQ(pkPoint->GetExtraDataName(), "Weights");
}

// The colour data has the same bytes that load well in the test above, so what fails is the link
// from a float controller to it.
TEST_F(NiExtraDataValueControllersStreamTest, OldKeyDataOfTheWrongKindIsALoadError) {
    NifFile kFile(nif::V10_1_0_103, {"NiFloatExtraDataController", "NiColorData"});
    Controller(kFile.Begin(0), "Glow").U32(1);
    kFile.Begin(1).U32(1).U32(KeyLinear).F32(0.0f).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    EXPECT_FALSE(Load(kFile.End()));
}

TEST_F(NiExtraDataValueControllersStreamTest, NewFilesCarryTheIndexAfterTheName) {
    NifFile kFile(nif::V20_0_0_4, {"NiFloatsExtraDataController", "NiFloatInterpolator"});
    // The interpolator link comes before the name in files that have one.
    kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
    // Bytes() carries on with the object begun above: link to object 1, name, then the index. The
    // index is signed, and -1 must come back as -1 and appear so in the key.
    kFile.Bytes().U32(1).Name("Weights").I32(-1);
    // A constant 0.5 with no key data behind it.
    kFile.Begin(1).F32(0.5f).U32(nif::NONE);
    auto* pkController = LoadTop<NiFloatsExtraDataController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetFloatsExtraDataIndex(), -1);
    EXPECT_STREQ(pkController->GetTargetKey(), "Weights[-1]");
    EXPECT_NE(NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolator()), nullptr);
}

}  // namespace
