/*
 * Drives the geometry morpher from weights to vertex positions and checks its data, interpolators,
 * copies and file layouts. In a frame, AdvanceTo evaluates the weights and marks the controller
 * dirty, and the following RenderImmediate on the shape writes the blended positions and clears
 * the mark. MorphScene packs that setup together, with MakeShape giving placeholder positions and
 * MakeMorph the targets. The stream tests write file images block by block and load them, so the
 * order of the written fields is itself the layout under test. Older layouts keep weight keys
 * inside the morph data, and loading turns those into interpolators.
 */
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/controllers/NiGeomMorpherController.h"
#include "engine/animation/data/NiMorphData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"

#include "platform/PlatformMessage.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/OldVersionStream.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

using Shape = std::vector<NiVec3>;

// The two shapes serve as absolute targets or as base plus offset. As base plus half the offset
// they give (0, 0, 1), (3, 0, 0) and (0, 0, 0.5).
const Shape kBase = {NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f)};
const Shape kOffset = {NiVec3(0.0f, 0.0f, 2.0f), NiVec3(4.0f, 0.0f, 0.0f), NiVec3(0.0f, -2.0f, 1.0f)};

// A triangle (or more vertices, in a fan) whose positions the morph overwrites.
NiPointer<NiTriShape> MakeShape(std::uint16_t usVertices, bool bNormals = false) {
    // The x and y of 9 match no blend expected in these tests, and z holds the vertex index, so an
    // untouched vertex is easy to tell from a morphed one. The count must be at least 3, because
    // the triangle count below is usVertices - 2 in 16 bits and would wrap for less than 2.
    auto* pkVertices = new NiVec3[usVertices];
    for (std::uint16_t i = 0; i < usVertices; ++i) pkVertices[i] = NiVec3(9.0f, 9.0f, static_cast<float>(i));
    NiVec3* pkNormals = bNormals ? new NiVec3[usVertices] : nullptr;
    const std::uint16_t usTriangles = static_cast<std::uint16_t>(usVertices - 2);
    auto* pusList = new std::uint16_t[3u * usTriangles];
    // Each triangle shares vertex 0: four vertices give (0, 1, 2) and (0, 2, 3).
    for (std::uint16_t i = 0; i < usTriangles; ++i) {
        pusList[3 * i] = 0;
        pusList[3 * i + 1] = static_cast<std::uint16_t>(i + 1);
        pusList[3 * i + 2] = static_cast<std::uint16_t>(i + 2);
    }
    return new NiTriShape(usVertices, pkVertices, pkNormals, nullptr, nullptr, 0, 0, usTriangles, pusList);
}

NiPointer<NiMorphData> MakeMorph(const std::vector<Shape>& kTargets, bool bRelative,
                                 const std::vector<const char*>& kNames = {}) {
    // There must be at least one target, and each must have as many vertices as the first, because
    // the first one's size sets the room for all of them and the copy below does not check it.
    NiPointer<NiMorphData> spData = new NiMorphData();
    spData->SetTargets(static_cast<std::uint32_t>(kTargets.size()), static_cast<std::uint32_t>(kTargets[0].size()));
    spData->SetRelativeTargets(bRelative);
    for (std::uint32_t i = 0; i < kTargets.size(); ++i) {
        std::copy(kTargets[i].begin(), kTargets[i].end(), spData->GetTargetVertices(i));
        // The name list may be shorter than the target list; targets past its end are given no
        // name, and a null entry is passed on as it is.
        if (i < kNames.size()) spData->SetTargetName(i, kNames[i]);
    }
    return spData;
}

// A morpher on a triangle with one pose interpolator per weight (none for a NaN weight).
struct MorphScene {
    NiPointer<NiTriShape> spShape;
    NiPointer<NiGeomMorpherController> spController = new NiGeomMorpherController();

    MorphScene(NiMorphData* pkData, const std::vector<float>& kWeights, std::uint16_t usVertices = 3)
        : spShape(MakeShape(usVertices)) {
        // The data goes in first because it decides how many interpolator slots there are, and an
        // interpolator set past the last slot is dropped.
        spController->SetMorphData(pkData, false);
        for (std::uint16_t i = 0; i < kWeights.size(); ++i) {
            // A NaN entry leaves its slot empty, so that target goes on using the weight stored in
            // the morph data.
            if (!std::isnan(kWeights[i])) spController->SetInterpolatorAt(new NiFloatInterpolator(kWeights[i]), i);
        }
        // The range is set by hand so that the sample times 0.25 and 0.5 lie inside it, whatever
        // the interpolators hold.
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spShape);
    }
    NiGeometryData& Data() const { return *spShape->GetModelData(); }
    // Both steps are needed for new positions: the advance only evaluates and marks, and the draw
    // does the blending.
    void Frame(float fTime) {
        spController->AdvanceTo(fTime);
        spShape->RenderImmediate(nullptr);
    }
    void ExpectPositions(const Shape& kExpected) const {
        // Compares as many vertices as kExpected holds; further vertices of the shape are not
        // looked at.
        for (std::size_t i = 0; i < kExpected.size(); ++i) {
            EXPECT_FLOAT_EQ(Data().GetVertices()[i].x, kExpected[i].x) << i;
            EXPECT_FLOAT_EQ(Data().GetVertices()[i].y, kExpected[i].y) << i;
            EXPECT_FLOAT_EQ(Data().GetVertices()[i].z, kExpected[i].z) << i;
        }
    }
};

Shape Sum(const Shape& kA, float fA, const Shape& kB, float fB) {
    Shape kOut;
    // kB must have at least as many points as kA, since only the length of kA bounds the loop.
    for (std::size_t i = 0; i < kA.size(); ++i) kOut.push_back(kA[i] * fA + kB[i] * fB);
    return kOut;
}

// NaN compares unequal even to itself, which is why MorphScene tests for it with std::isnan.
constexpr float kNoInterpolator = NAN;

TEST(NiGeomMorpherControllerTest, RelativeTargetsAddWeightedOffsetsToTheBase) {
    // Target 0's own interpolator (0.3) is ignored: the base always counts fully.
    MorphScene kScene(MakeMorph({kBase, kOffset}, true), {0.3f, 0.5f});
    // Clears the flags left by the setup, so the ones checked below come from this frame alone.
    kScene.Data().ClearDirty();
    kScene.Frame(0.5f);
    // Vertex 1 ends at x = 1 + 0.5 * 4 = 3. Had the base been scaled by its interpolator, x would
    // be 0.3 + 2 = 2.3.
    kScene.ExpectPositions(Sum(kBase, 1.0f, kOffset, 0.5f));
    EXPECT_EQ(kScene.spController->GetMorphData()->GetTargetWeight(0), 1.0f);
    EXPECT_EQ(kScene.spController->GetMorphData()->GetTargetWeight(1), 0.5f);
    // An equality over the whole mask, not a test of one bit: the morph must mark the positions
    // and nothing else.
    EXPECT_EQ(kScene.Data().GetDirtyFlags() & NiGeometryData::DIRTY_MASK, NiGeometryData::DIRTY_VERTICES);
    EXPECT_FALSE(kScene.spController->IsDirty());
}

TEST(NiGeomMorpherControllerTest, AbsoluteTargetsBlendByTheirWeightsAndTinyWeightsAreSkipped) {
    struct Case {
        float fWeight0;
        float fWeight1;
        Shape kExpected;
    };
    // The cases sit on both sides of the limits at 0.001 and -0.001, where the limit itself still
    // counts. Applying 0.0005 would move vertex 1 from x = 1 to 1.002, far beyond the tolerance of
    // EXPECT_FLOAT_EQ. With both weights at 0 the result is all zeros, so the positions are still
    // written and the placeholder 9s do not survive.
    const Case kCases[] = {
        {0.25f, 0.75f, Sum(kBase, 0.25f, kOffset, 0.75f)},
        {1.0f, 0.0005f, kBase},
        {1.0f, -0.0005f, kBase},
        {1.0f, 0.001f, Sum(kBase, 1.0f, kOffset, 0.001f)},
        {1.0f, -0.002f, Sum(kBase, 1.0f, kOffset, -0.002f)},
        {0.0f, 0.0f, Shape(3, NiVec3(0.0f, 0.0f, 0.0f))},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << kCase.fWeight0 << " " << kCase.fWeight1);
        MorphScene kScene(MakeMorph({kBase, kOffset}, false), {kCase.fWeight0, kCase.fWeight1});
        kScene.Frame(0.5f);
        kScene.ExpectPositions(kCase.kExpected);
    }
}

// A weight that is not a number is neither at least 0.001 nor at most -0.001: its target is
// skipped like one of a tiny weight, whether the weight was kept or just computed.
TEST(NiGeomMorpherControllerTest, ATargetWhoseWeightIsNotANumberIsSkipped) {
    // Here the NaN sits in the morph data and no interpolator replaces it, so it is the kept
    // weight that must be skipped.
    NiPointer<NiMorphData> spKept = MakeMorph({kBase, kOffset}, false);
    spKept->SetTargetWeight(1, NAN);
    MorphScene kKept(spKept, {1.0f, kNoInterpolator});
    kKept.Frame(0.5f);
    kKept.ExpectPositions(kBase);

    MorphScene kComputed(MakeMorph({kBase, kOffset}, false), {1.0f, 0.0f});
    // Set after construction, because a NaN in the weight list would mean no interpolator at all.
    // The NaN now comes out of an evaluation.
    kComputed.spController->SetInterpolatorAt(new NiFloatInterpolator(NAN), 1);
    kComputed.Frame(0.5f);
    kComputed.ExpectPositions(kBase);
}

TEST(NiGeomMorpherControllerTest, AMissingOrFailingInterpolatorKeepsThePreviousWeight) {
    // Both offset targets fall back to their stored weights, 0.5 and 0.25, which add up to the
    // expected 0.75 on the same shape. Vertex 1 lands at x = 1 + 0.75 * 4 = 4.
    NiPointer<NiMorphData> spData = MakeMorph({kBase, kOffset, kOffset}, false);
    spData->SetTargetWeight(1, 0.5f);
    spData->SetTargetWeight(2, 0.25f);
    // Target 2's interpolator has neither keys nor a pose, so it fails.
    MorphScene kScene(spData, {1.0f, kNoInterpolator});
    kScene.spController->SetInterpolatorAt(new NiFloatInterpolator(), 2);
    kScene.Frame(0.5f);
    kScene.ExpectPositions(Sum(kBase, 1.0f, kOffset, 0.75f));
}

TEST(NiGeomMorpherControllerTest, UpdatesMarkAndTheDrawApplies) {
    MorphScene kScene(MakeMorph({kBase, kOffset}, true), {1.0f, 0.5f});
    kScene.spController->AdvanceTo(0.5f);
    EXPECT_TRUE(kScene.spController->IsDirty());
    // The placeholder is still there after the advance: no position changes before the draw.
    EXPECT_EQ(kScene.Data().GetVertices()[0].x, 9.0f);
    kScene.spShape->RenderImmediate(nullptr);
    EXPECT_FALSE(kScene.spController->IsDirty());

    // The same time again: nothing to apply, unless the controller always updates.
    kScene.spController->AdvanceTo(0.5f);
    EXPECT_FALSE(kScene.spController->IsDirty());
    kScene.spController->SetAlwaysUpdate(true);
    kScene.spController->AdvanceTo(0.5f);
    EXPECT_TRUE(kScene.spController->IsDirty());
    kScene.Data().ClearDirty();
    // Spoils one vertex and clears the flags, so the checks after the draw can pass only if the
    // positions are really written again and marked again.
    kScene.Data().GetVertices()[1] = NiVec3(7.0f, 7.0f, 7.0f);
    kScene.spShape->RenderImmediate(nullptr);
    kScene.ExpectPositions(Sum(kBase, 1.0f, kOffset, 0.5f));
    EXPECT_NE(kScene.Data().GetDirtyFlags() & NiGeometryData::DIRTY_VERTICES, 0);

    // Managed: every update marks, and the blend is asked with the invalid time.
    kScene.spController->SetAlwaysUpdate(false);
    kScene.spController->SetManaged(true);
    kScene.spController->AdvanceTo(0.5f);
    EXPECT_TRUE(kScene.spController->IsDirty());
    EXPECT_EQ(kScene.spController->GetScaledTime(), NiTimeController::INVALID_TIME);

    // Without data nothing is marked.
    NiPointer<NiGeomMorpherController> spEmpty = new NiGeomMorpherController();
    spEmpty->AdvanceTo(0.5f);
    EXPECT_FALSE(spEmpty->IsDirty());
}

TEST(NiGeomMorpherControllerTest, NormalsAreRecomputedOnlyWhenAsked) {
    for (bool bAsk : {false, true}) {
        SCOPED_TRACE(bAsk);
        NiPointer<NiTriShape> spShape = MakeShape(3, true);
        NiPointer<NiGeomMorpherController> spController = new NiGeomMorpherController();
        // A single absolute target at weight 1 reproduces kBase exactly, which makes the expected
        // normal direction easy to know.
        spController->SetMorphData(MakeMorph({kBase}, false), false);
        spController->SetInterpolatorAt(new NiFloatInterpolator(1.0f), 0);
        // This flag is the one difference between the two passes; the shape has normals in both.
        spController->SetMorpherFlags(bAsk ? NiGeomMorpherController::UPDATE_NORMAL_MASK : 0);
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spShape);
        spController->AdvanceTo(0.5f);
        spShape->RenderImmediate(nullptr);
        // The base lies in the z = 0 plane: its smooth normals point along z.
        const NiVec3& kNormal = spShape->GetModelData()->GetNormals()[0];
        // The absolute value accepts either side of the plane. The comparison with bAsk works both
        // ways: the normal must point along z when asked for, and must not when it was not asked
        // for.
        EXPECT_EQ(std::fabs(kNormal.z) > 0.99f, bAsk);
    }
}

// Collects debug text while it is alive. The sink is a plain function with a context pointer, so
// the object passes itself as context and must stay at one address. The destructor removes the
// sink before that address goes stale. Since the sink is cleared and not restored, two of these
// should not overlap.
struct CapturedDebugText {
    static void Sink(std::string_view kText, void* pvContext) {
        // The text is copied into a string, as the view need not stay valid after the call.
        static_cast<CapturedDebugText*>(pvContext)->kLines.emplace_back(kText);
    }
    CapturedDebugText() { platform::SetDebugOutputSink(&Sink, this); }
    ~CapturedDebugText() { platform::SetDebugOutputSink(nullptr, nullptr); }
    std::vector<std::string> kLines;
};

TEST(NiGeomMorpherControllerTest, AGeometryLargerThanTheTargetsIsNotMorphedAndReportedOnce) {
    // Created before the scene, so that a report made during the setup would be counted too.
    CapturedDebugText kDebug;
    MorphScene kScene(MakeMorph({kBase, kOffset}, true), {1.0f, 0.5f}, 4);
    // Four vertices meet targets of three. The two frames use different times, so each is a fresh
    // update, yet one line of text is expected in total.
    kScene.Frame(0.25f);
    kScene.Frame(0.5f);
    for (std::uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kScene.Data().GetVertices()[i].x, 9.0f) << i;
        EXPECT_EQ(kScene.Data().GetVertices()[i].z, static_cast<float>(i)) << i;
    }
    EXPECT_EQ(kDebug.kLines.size(), 1u);
    // The refused morph must still clear the mark, otherwise the controller would stay dirty for
    // good.
    EXPECT_FALSE(kScene.spController->IsDirty());
}

TEST(NiGeomMorpherControllerTest, InterpolatorsAreFoundByTargetNameIgnoringCase) {
    MorphScene kScene(MakeMorph({kBase, kOffset, kOffset}, false, {"Smile", nullptr, "Blink"}), {});
    NiGeomMorpherController& kController = *kScene.spController;
    // No interpolator was set, so the count follows the targets: three slots, all of them empty.
    EXPECT_EQ(kController.CountInterpolators(), 3);
    EXPECT_EQ(kController.FindInterpolatorIndex("BLINK"), 2);
    EXPECT_EQ(kController.FindInterpolatorIndex("smile"), 0);
    // 0xFFFF is the answer for no match, and a null name gives it too, although target 1 has no
    // name: null never matches an unnamed target.
    EXPECT_EQ(kController.FindInterpolatorIndex("Frown"), 0xFFFF);
    EXPECT_EQ(kController.FindInterpolatorIndex(nullptr), 0xFFFF);
    EXPECT_STREQ(kController.GetInterpolatorKey(2), "Blink");
    EXPECT_EQ(kController.GetInterpolatorKey(1), nullptr);
    EXPECT_EQ(kController.GetInterpolatorKey(3), nullptr);
    EXPECT_EQ(kController.GetTargetKey(), nullptr);
    // Held by a pointer here because slot 3 lies past the last one and the controller does not
    // take the object.
    NiPointer<NiInterpolator> spExtra = new NiFloatInterpolator(1.0f);
    kController.SetInterpolatorAt(spExtra, 3);
    EXPECT_EQ(kController.GetInterpolatorAt(3), nullptr);
}

TEST(NiGeomMorpherControllerTest, PoseAndBlendInterpolatorsTakeTheTargetsWeights) {
    NiPointer<NiMorphData> spData = MakeMorph({kBase, kOffset}, false);
    spData->SetTargetWeight(1, 0.75f);
    // Without interpolators nothing overwrites the stored weight of 0.75 that the calls below are
    // to pick up.
    MorphScene kScene(spData, {});
    NiGeomMorpherController& kController = *kScene.spController;

    NiPointer<NiInterpolator> spPose = kController.MakePoseInterpolator(1);
    float fValue = 0.0f;
    ASSERT_TRUE(spPose->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 0.75f);
    // Index 5 is past the two targets. The result is still a usable interpolator, posed at 0, and
    // not null.
    NiPointer<NiInterpolator> spPastEnd = kController.MakePoseInterpolator(5);
    ASSERT_TRUE(spPastEnd->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_EQ(fValue, 0.0f);

    // The starting pose of 0.1 differs from the target's weight, so reading 0.75 afterwards proves
    // that the call replaced it.
    NiPointer<NiFloatInterpolator> spSync = new NiFloatInterpolator(0.1f);
    kController.SyncPoseInterpolator(spSync, 1);
    EXPECT_EQ(spSync->GetPoseValue(), 0.75f);

    NiPointer<NiBlendInterpolator> spBlend = kController.MakeBlendInterpolator(1, true, true, 0.1f, 4);
    EXPECT_NE(NiDynamicCast<NiBlendFloatInterpolator>(spBlend.Get()), nullptr);
    NiPointer<NiInterpolator> spTransform = new NiTransformInterpolator();
    EXPECT_TRUE(kController.AcceptsInterpolator(spSync, 0));
    EXPECT_FALSE(kController.AcceptsInterpolator(spTransform, 0));
    // Null is refused as well as an interpolator of another kind, so callers need no null check
    // before asking.
    EXPECT_FALSE(kController.AcceptsInterpolator(nullptr, 0));
}

TEST(NiGeomMorpherControllerTest, KeyRangeSpansTheInterpolatorsUnlessManaged) {
    MorphScene kScene(MakeMorph({kBase, kOffset}, false), {});
    NiPointer<NiFloatData> spEarly = new NiFloatData();
    // The interpolator refers to the key data instead of copying it, so the keys put into spEarly
    // further down are seen through it.
    NiPointer<NiFloatInterpolator> spKeyed = new NiFloatInterpolator(spEarly);
    // One keyed interpolator over [0.5, 2]; the other posed, which counts as [0, 0].
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2));
    pkKeys[0].m_fTime = 0.5f;
    pkKeys[1].m_fTime = 2.0f;
    spEarly->ReplaceKeys(pkKeys, 2, KeyLinear);
    kScene.spController->SetInterpolatorAt(spKeyed, 0);
    kScene.spController->RefreshKeyRange();
    // Slot 1 is still empty and adds nothing; if it counted as [0, 0], the low end would be 0
    // here.
    EXPECT_EQ(kScene.spController->GetLoKeyTime(), 0.5f);
    EXPECT_EQ(kScene.spController->GetHiKeyTime(), 2.0f);
    // A posed interpolator does count: joining [0, 0] with [0.5, 2] gives [0, 2].
    kScene.spController->SetInterpolatorAt(new NiFloatInterpolator(1.0f), 1);
    kScene.spController->RefreshKeyRange();
    EXPECT_EQ(kScene.spController->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(kScene.spController->GetHiKeyTime(), 2.0f);

    kScene.spController->SetManaged(true);
    // 5 and 6 lie outside anything the interpolators span, so a low end still at 5 shows that the
    // refresh left a managed controller's range alone.
    kScene.spController->SetKeyRange(5.0f, 6.0f);
    kScene.spController->RefreshKeyRange();
    EXPECT_EQ(kScene.spController->GetLoKeyTime(), 5.0f);
}

TEST(NiGeomMorpherControllerTest, TheBoundEnclosesEveryTargetAndOnlyGeometryIsAttached) {
    // Placed ten units away from kBase, so a bound fitted to one target could not hold the other.
    const Shape kFar = {NiVec3(10.0f, 0.0f, 0.0f), NiVec3(11.0f, 0.0f, 0.0f), NiVec3(10.0f, 3.0f, 0.0f)};
    MorphScene kScene(MakeMorph({kBase, kFar}, false), {});
    const NiSphereBound& kBound = kScene.Data().GetBound();
    for (const Shape* pkShape : {&kBase, &kFar}) {
        for (const NiVec3& kPoint : *pkShape) {
            // The small factor leaves room for rounding on points that lie right on the sphere.
            EXPECT_LE((kPoint - kBound.m_kCenter).Length(), kBound.m_fRadius * 1.0001f);
        }
    }
    // kBase reaches no further than x = 1, so the centre must have been pulled towards the far
    // target.
    EXPECT_GT(kBound.m_kCenter.x, 1.0f);

    // Data without targets shrinks the bound to radius 0 and leaves no interpolator slots behind.
    NiPointer<NiMorphData> spNone = new NiMorphData();
    kScene.spController->SetMorphData(spNone, true);
    EXPECT_EQ(kScene.Data().GetBound().m_fRadius, 0.0f);
    EXPECT_EQ(kScene.spController->CountInterpolators(), 0);

    EXPECT_TRUE(kScene.spController->HasValidTarget());
    EXPECT_EQ(kScene.Data().GetConsistency(), NiGeometryData::VOLATILE);
    NiPointer<NiNode> spNode = new NiNode();
    // Attaching to a node does not just fail: the controller also leaves the shape, and ends up in
    // neither object's controller list.
    kScene.spController->AttachTo(spNode);
    EXPECT_EQ(kScene.spController->GetTarget(), nullptr);
    EXPECT_EQ(kScene.spShape->GetControllers(), nullptr);
    EXPECT_EQ(spNode->GetControllers(), nullptr);
}

TEST(NiGeomMorpherControllerTest, ACopyOfTheGeometryMorphsItsOwnPositionsWithTheSharedData) {
    MorphScene kScene(MakeMorph({kBase, kOffset}, true, {"Base", "Raise"}), {1.0f, 0.5f});
    // Both settings are moved away from 0 and false so that the copy has something to carry over.
    kScene.spController->SetMorpherFlags(1);
    kScene.spController->SetAlwaysUpdate(true);
    NiPointer<NiTriShape> spCopy = static_cast<NiTriShape*>(kScene.spShape->Duplicate());
    auto* pkCopy = NiDynamicCast<NiGeomMorpherController>(spCopy->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    // The copied controller points at the copied shape, while the morph data below is the very
    // same object for both. Changing a target through one copy therefore changes it for the other.
    EXPECT_EQ(pkCopy->GetTarget(), spCopy);
    EXPECT_EQ(pkCopy->GetMorphData(), kScene.spController->GetMorphData());
    EXPECT_EQ(pkCopy->GetMorpherFlags(), 1);
    EXPECT_TRUE(pkCopy->GetAlwaysUpdate());
    ASSERT_EQ(pkCopy->CountInterpolators(), 2);
    // Interpolators are copied, unlike the morph data: a different object with equal content.
    EXPECT_NE(pkCopy->GetInterpolatorAt(1), kScene.spController->GetInterpolatorAt(1));
    EXPECT_TRUE(pkCopy->GetInterpolatorAt(1)->EqualsObject(kScene.spController->GetInterpolatorAt(1)));
    EXPECT_TRUE(pkCopy->EqualsObject(kScene.spController));
}

TEST(NiGeomMorpherControllerTest, MorphDataComparesShapesAndNamesIgnoringCaseButNotWeights) {
    NiPointer<NiMorphData> spA = MakeMorph({kBase, kOffset}, true, {"Smile", "Blink"});
    NiPointer<NiMorphData> spB = MakeMorph({kBase, kOffset}, true, {"SMILE", "blink"});
    // A weight is changed before the comparison, so the equality that follows shows that weights
    // are left out of it, as well as letter case.
    spB->SetTargetWeight(1, 0.5f);
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetTargetName(1, nullptr);
    EXPECT_FALSE(spA->EqualsObject(spB));
    spB->SetTargetName(1, "Blink");
    // Changes a single coordinate from 1 to 1.5 after the name has been put back, leaving the
    // shape as the only difference.
    spB->GetTargetVertices(1)[2].z = 1.5f;
    EXPECT_FALSE(spA->EqualsObject(spB));
    EXPECT_FALSE(spA->EqualsObject(MakeMorph({kBase, kOffset}, false, {"Smile", "Blink"})));
    EXPECT_EQ(spA->GetTarget(2), nullptr);
    NiPointer<NiObject> spCopy = spA->Duplicate();
    // Duplicating morph data returns the same object, which is how copied controllers come to
    // share it.
    EXPECT_EQ(spCopy, spA);

    NiDescription kLines;
    spA->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    // The lines are copied into strings first, because the description's own text is gone after
    // this call.
    NiFreeDescription(kLines);
    const std::vector<std::string> kExpected = {"m_uiNumTargets = 2", "m_uiNumVertsPerTarget = 3",
                                                "--- MorphTargets ---", "m_pcName = Smile", "m_pcName = Blink"};
    ASSERT_GE(kTexts.size(), kExpected.size());
    // Only the last five lines are compared, since base classes may add lines of their own before
    // them.
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - 5, kTexts.end()), kExpected);
}

// The helpers append fields to a block and return its bytes, so calls can be chained in file
// order. They are static because the captureless lambdas in the bad-file cases use them as well.
class NiGeomMorpherStreamTest : public test_support::EngineStreamTest {
protected:
    // No next controller, the flags, frequency 1, phase 0, key range [lo, hi], no target.
    static NifBytes& TimeController(NifBytes& b, std::uint16_t usFlags, float fLo = 0.0f, float fHi = 1.0f) {
        return b.U32(nif::NONE).U16(usFlags).F32(1.0f).F32(0.0f).F32(fLo).F32(fHi).U32(nif::NONE);
    }
    static NifBytes& Vertices(NifBytes& b, const Shape& kShape) {
        for (const NiVec3& kPoint : kShape) b.F32(kPoint.x).F32(kPoint.y).F32(kPoint.z);
        return b;
    }
    // Morph data of the old layout: per target two linear weight keys over [t0, t1].
    static void OldMorphData(NifBytes& b, float fT0, float fT1, const std::vector<float>& kWeights) {
        // The head holds the target count, three vertices per target and a byte of 1 for relative
        // targets. Each target's second key is 0.5 above its first: a weight of 0.5 over [0, 1]
        // runs from 0.5 to 1 and is 0.75 halfway. Every target uses kOffset as its shape.
        b.U32(static_cast<std::uint32_t>(kWeights.size())).U32(3).U8(1);
        for (float fWeight : kWeights) {
            b.U32(2).U32(KeyLinear).F32(fT0).F32(fWeight).F32(fT1).F32(fWeight + 0.5f);
            Vertices(b, kOffset);
        }
    }
};

TEST_F(NiGeomMorpherStreamTest, RoundTripKeepsDataInterpolatorsAndSettings) {
    MorphScene kScene(MakeMorph({kBase, kOffset}, true, {"Base", nullptr}), {1.0f, 0.5f});
    kScene.spController->SetMorpherFlags(1);
    kScene.spController->SetAlwaysUpdate(true);
    // Differs from the interpolator's 0.5, and is checked on its own after loading because
    // equality of morph data ignores weights.
    kScene.spController->GetMorphData()->SetTargetWeight(1, 0.25f);
    NiPointer<NiTriShape> spLoaded = test_support::RoundTrip(kScene.spShape);
    ASSERT_TRUE(spLoaded);
    auto* pkLoaded = NiDynamicCast<NiGeomMorpherController>(spLoaded->GetControllers());
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_TRUE(pkLoaded->EqualsObject(kScene.spController));
    EXPECT_EQ(pkLoaded->GetMorpherFlags(), 1);
    EXPECT_TRUE(pkLoaded->GetAlwaysUpdate());
    EXPECT_EQ(pkLoaded->GetMorphData()->GetTargetWeight(1), 0.25f);
    EXPECT_EQ(pkLoaded->GetMorphData()->GetTargetName(1), nullptr);
    // The link back to the shape must lead to the loaded shape, not stay empty.
    EXPECT_EQ(pkLoaded->GetTarget(), spLoaded);
}

TEST_F(NiGeomMorpherStreamTest, ReadsTheNamedLayoutWithInterpolatorLinks) {
    NifFile kFile(nif::V10_1_0_104, {"NiGeomMorpherController", "NiMorphData", "NiFloatInterpolator"});
    TimeController(kFile.Begin(0), 0x000C).U8(0);
    // Flags, data, always update, two interpolator links (the first none).
    kFile.Bytes().U16(1).U32(1).U8(1).U32(2).U32(nif::NONE).U32(2);
    // Two targets of three vertices, with a relative byte of 0. Each target follows as name,
    // weight and positions; the second has a name length of 0.
    kFile.Begin(1).U32(2).U32(3).U8(0);
    Vertices(kFile.Bytes().Name("Open").F32(0.5f), kBase);
    Vertices(kFile.Bytes().U32(0).F32(0.0f), kOffset);
    // A pose of 0.75 and no key data.
    kFile.Begin(2).F32(0.75f).U32(nif::NONE);
    auto* pkController = LoadTop<NiGeomMorpherController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetMorpherFlags(), 1);
    EXPECT_TRUE(pkController->GetAlwaysUpdate());
    NiMorphData* pkData = pkController->GetMorphData();
    ASSERT_NE(pkData, nullptr);
    EXPECT_FALSE(pkData->GetRelativeTargets());
    EXPECT_STREQ(pkData->GetTargetName(0), "Open");
    EXPECT_EQ(pkData->GetTargetName(1), nullptr);
    EXPECT_EQ(pkData->GetTargetWeight(0), 0.5f);
    EXPECT_EQ(pkData->GetTargetVertices(1)[1].x, 4.0f);
    // Links are block numbers while slots go by position: the link to block 2 is second in the
    // list, so it fills slot 1.
    EXPECT_EQ(pkController->GetInterpolatorAt(0), nullptr);
    EXPECT_NE(NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolatorAt(1)), nullptr);
}

// A stored target name whose text ends before its first character names nothing, as a
// stored length of 0 does: the writer stores both alike, so the loaded data equals its
// saved and reloaded self.
TEST_F(NiGeomMorpherStreamTest, ATargetNameStoredWithoutCharactersLoadsAsNoName) {
    // The lengths are given explicitly because a view built from the literal alone would stop at
    // the first zero character.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        NifFile kFile(nif::V20_0_0_4, {"NiMorphData"});
        kFile.Begin(0).U32(1).U32(3).U8(0);
        // The stored length covers the zero character too, so the reader must take that many bytes
        // to find the weight that follows.
        Vertices(kFile.Bytes().U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored).F32(0.5f), kBase);
        auto* pkData = LoadTop<NiMorphData>(kFile.End());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkData->GetTargetName(0), nullptr);
        NiPointer<NiMorphData> spCopy = test_support::RoundTrip(pkData);
        ASSERT_NE(spCopy, nullptr);
        EXPECT_TRUE(spCopy->EqualsObject(pkData));
    }
}

TEST_F(NiGeomMorpherStreamTest, OldFilesGiveEachTargetItsWeightKeysAndANumberedName) {
    NifFile kFile(nif::V10_1_0_103, {"NiGeomMorpherController", "NiMorphData"});
    TimeController(kFile.Begin(0), 0x000C);
    // Flags, data link and the always-update byte end the controller here. There are no
    // interpolator links, so the slots checked below can only be filled from the keys in the morph
    // data.
    kFile.Bytes().U16(0).U32(1).U8(0);
    OldMorphData(kFile.Begin(1), 0.0f, 1.0f, {0.0f, 0.5f});
    auto* pkController = LoadTop<NiGeomMorpherController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    NiMorphData* pkData = pkController->GetMorphData();
    ASSERT_NE(pkData, nullptr);
    EXPECT_TRUE(pkData->GetRelativeTargets());
    EXPECT_STREQ(pkData->GetTargetName(0), "MT 0");
    EXPECT_STREQ(pkData->GetTargetName(1), "MT 1");
    // The made-up names work in the lookup like stored ones, again whatever their case.
    EXPECT_EQ(pkController->FindInterpolatorIndex("mt 1"), 1);
    auto* pkWeight = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolatorAt(1));
    ASSERT_NE(pkWeight, nullptr);
    float fValue = 0.0f;
    ASSERT_TRUE(pkWeight->ComputeFloat(0.5f, nullptr, fValue));
    // Target 1 has keys 0.5 at time 0 and 1 at time 1, so the value halfway is 0.75.
    EXPECT_FLOAT_EQ(fValue, 0.75f);
    // The keys went to the interpolator; the weight in the morph data stays at 0.
    EXPECT_EQ(pkData->GetTargetWeight(1), 0.0f);
}

TEST_F(NiGeomMorpherStreamTest, MorpherFlagsComeFromTheOldFlagWordBefore10_0_1_2) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usFlagWord;
        std::uint16_t usMorpherFlags;
        std::uint16_t usExpected;
    };
    // 10.0.1.0 stores bits 4 and up one lower: raw 0x001C is 0x002C, whose bit 5 is flag 1.
    const Case kCases[] = {{nif::V10_0_1_0, 0x001C, 0, 1}, {nif::V10_0_1_0, 0x000C, 0, 0},
                           {nif::V10_0_1_2, 0x002C, 0, 0}, {nif::V10_0_1_2, 0x000C, 1, 1}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion << " " << kCase.usFlagWord);
        NifFile kFile(kCase.uiVersion, {"NiGeomMorpherController", "NiMorphData"});
        TimeController(kFile.Begin(0), kCase.usFlagWord);
        if (kCase.uiVersion >= nif::V10_0_1_2) kFile.Bytes().U16(kCase.usMorpherFlags);
        kFile.Bytes().U32(1).U8(0);
        OldMorphData(kFile.Begin(1), 0.0f, 1.0f, {1.0f});
        auto* pkController = LoadTop<NiGeomMorpherController>(kFile.End());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkController->GetMorpherFlags(), kCase.usExpected);
        // Bits 5 and up must be gone from the controller's flags in either version, including the
        // 0x002C case, where bit 5 is set but does not become a morpher flag.
        EXPECT_EQ(pkController->GetFlags() & 0xFFE0, 0);
    }
}

TEST_F(NiGeomMorpherStreamTest, TheOldestFilesLackTheAlwaysUpdateByteAndExtendTheKeysToTheRange) {
    struct Case {
        std::uint32_t uiVersion;
        bool bAlwaysByte;
        bool bExtended;
    };
    const Case kCases[] = {{0x04000001, false, true}, {nif::V4_0_0_2, true, true}, {0x0401000C, true, true},
                           {nif::V4_2_1_0, true, false}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion);
        NifFile kFile(nif::V4_2_1_0, {"NiGeomMorpherController", "NiMorphData"});
        // The controller's range [0, 1] is wider than the keys' [0.25, 0.75].
        TimeController(kFile.Begin(0), 0x000C, 0.0f, 1.0f);
        kFile.Bytes().U32(1);
        // The stored value is 1, so true means that the byte was read, and without the byte the
        // setting must come out false.
        if (kCase.bAlwaysByte) kFile.Bytes().U8(1);
        OldMorphData(kFile.Begin(1), 0.25f, 0.75f, {0.0f});
        const NifBytes& kBytes = kFile.End();
        test_support::OldVersionStream kReader(kCase.uiVersion);
        ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
        auto* pkController = NiDynamicCast<NiGeomMorpherController>(kReader.GetTopLevelObjectAt(0));
        ASSERT_NE(pkController, nullptr);
        EXPECT_EQ(pkController->GetAlwaysUpdate(), kCase.bAlwaysByte);
        auto* pkWeight = NiDynamicCast<NiFloatInterpolator>(pkController->GetInterpolatorAt(0));
        ASSERT_NE(pkWeight, nullptr);
        float fStart = 0.0f;
        float fEnd = 0.0f;
        pkWeight->GetKeyTimeRange(fStart, fEnd);
        // Extended keys reach the controller's range of [0, 1]; otherwise they keep their own
        // [0.25, 0.75]. All four numbers are exact in binary, so plain equality is enough.
        EXPECT_EQ(fStart, kCase.bExtended ? 0.0f : 0.25f);
        EXPECT_EQ(fEnd, kCase.bExtended ? 1.0f : 0.75f);
    }
}

TEST_F(NiGeomMorpherStreamTest, BadCountsAndLinksAreLoadErrors) {
    struct Case {
        const char* pcName;
        std::vector<std::string> kClasses;
        // A plain function pointer is enough, since the writers capture nothing.
        void (*pfnWrite)(NifFile&);
    };
    // Each image is well formed up to one fault, so a failed load can be put down to it. The two
    // huge counts, 0x40000000 targets and 0xFFFFFFFF vertices, come with the bytes of a single
    // three-vertex target.
    const Case kCases[] = {
        {"more interpolators than targets",
         {"NiGeomMorpherController", "NiMorphData"},
         [](NifFile& f) {
             // Two interpolator links against the single target in block 1. Both are empty, so the
             // number of links is the only thing wrong.
             TimeController(f.Begin(0), 0x000C).U16(0).U32(1).U8(0).U32(2).U32(nif::NONE).U32(nif::NONE);
             Vertices(f.Begin(1).U32(1).U32(3).U8(0).U32(0).F32(0.0f), kBase);
         }},
        {"interpolator link to morph data",
         {"NiGeomMorpherController", "NiMorphData"},
         [](NifFile& f) {
             // The one interpolator link is 1, which is the morph data block that the data link
             // before it rightly names.
             TimeController(f.Begin(0), 0x000C).U16(0).U32(1).U8(0).U32(1).U32(1);
             Vertices(f.Begin(1).U32(1).U32(3).U8(0).U32(0).F32(0.0f), kBase);
         }},
        {"data link to an interpolator",
         {"NiGeomMorpherController", "NiFloatInterpolator"},
         [](NifFile& f) {
             // Here the data link itself leads to block 1, a float interpolator.
             TimeController(f.Begin(0), 0x000C).U16(0).U32(1).U8(0).U32(0);
             f.Begin(1).F32(0.0f).U32(nif::NONE);
         }},
        {"more targets than bytes",
         {"NiMorphData"},
         [](NifFile& f) { Vertices(f.Begin(0).U32(0x40000000).U32(3).U8(0).U32(0).F32(0.0f), kBase); }},
        {"more vertices than bytes",
         {"NiMorphData"},
         [](NifFile& f) { Vertices(f.Begin(0).U32(1).U32(0xFFFFFFFF).U8(0).U32(0).F32(0.0f), kBase); }},
        {"cut short",
         {"NiMorphData"},
         [](NifFile& f) { f.Begin(0).U32(2).U32(3).U8(0).U32(0).F32(0.0f).F32(1.0f); }},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(nif::V20_0_0_4, kCase.kClasses);
        kCase.pfnWrite(kFile);
        EXPECT_FALSE(Load(kFile.End()));
        // The cases share the fixture's stream, so whatever a failed load left is dropped before
        // the next one.
        m_kStream.ClearTopLevelObjects();
    }
}

}  // namespace
