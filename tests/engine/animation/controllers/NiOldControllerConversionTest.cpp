#include "engine/animation/controllers/NiOldControllerConversion.h"

#include "engine/animation/controllers/NiLookAtController.h"
#include "engine/animation/controllers/NiPathController.h"
#include "engine/animation/controllers/NiRollController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/interpolators/NiPathInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/controllers/OldControllerBytes.h"
#include "tests/support/NifFile.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace {

using namespace old_controller_test;
using test_support::NifFile;
namespace nif = test_support::nif;

constexpr float kPi = std::numbers::pi_v<float>;

// Follows the next links until null, so the result has the chain's order and is empty for an
// object without controllers. The object itself must not be null.
std::vector<NiTimeController*> Chain(const NiObjectNET* pkObject) {
    std::vector<NiTimeController*> kChain;
    for (NiTimeController* pkWalk = pkObject->GetControllers(); pkWalk; pkWalk = pkWalk->GetNextController()) {
        kChain.push_back(pkWalk);
    }
    return kChain;
}

// Casts twice, so null means either that the controller is not a transform controller or that its
// interpolator is of another class.
template <class T>
T* InterpolatorOf(NiTimeController* pkController) {
    auto* pkTransform = NiDynamicCast<NiTransformController>(pkController);
    return pkTransform ? NiDynamicCast<T>(pkTransform->GetInterpolator()) : nullptr;
}

class NiOldControllerConversionTest : public test_support::EngineStreamTest {
protected:
    NiNode* Child(std::uint32_t uiIndex) const {
        auto* pkRoot = Top<NiNode>();
        return pkRoot ? NiDynamicCast<NiNode>(pkRoot->GetAt(uiIndex)) : nullptr;
    }
};

// Root > Mover, whose chain holds two path controllers over one line; the first a
// reversed, backwards, twice-as-fast constant-speed path that banks and follows along y.
NifFile TwoPathsFile(std::uint32_t uiVersion) {
    // A block's place in this list is its number. Mover's chain starts at block 2 and goes on to
    // 3, and both controllers link the same key data, 4 for positions and 5 for percentages.
    NifFile kFile(uiVersion, {"NiNode", "NiNode", "NiPathController", "NiPathController", "NiPosData", "NiFloatData"});
    Node(kFile.Begin(0), "Root", NONE, {1});
    Node(kFile.Begin(1), "Mover", 2);
    // The braces hold flags, frequency, phase, low and high key time. The phase of 0.5 is there so
    // the test can see that it is not carried over.
    TimeController(kFile.Begin(2), 3, 1, {0x001A, 2.0f, 0.5f, 0.25f, 0.75f}).U16(0x003E);
    PathOptions(kFile.Bytes(), -1, 0.3f, 0.1f, 1, 4, 5);
    TimeController(kFile.Begin(3), NONE, 1).U16(0x0040);
    PathOptions(kFile.Bytes(), 1, 0.0f, 0.0f, 0, 4, 5);
    // The line from (0, 0, 0) to (3, 4, 0) has length 5, and the percentages below equal the time,
    // so half the time is half the way.
    PositionKeys(kFile.Begin(4), {{0.0f, 0, 0, 0}, {1.0f, 3, 4, 0}});
    FloatKeys(kFile.Begin(5), {{0.0f, 0.0f}, {1.0f, 1.0f}});
    return kFile;
}

TEST_F(NiOldControllerConversionTest, PathControllersBecomeTransformControllersInTheirPlaces) {
    NifFile kFile = TwoPathsFile(nif::V10_1_0_103);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkMover = Child(0);
    ASSERT_NE(pkMover, nullptr);
    const std::vector<NiTimeController*> kChain = Chain(pkMover);
    ASSERT_EQ(kChain.size(), 2u);

    auto* pkFirst = InterpolatorOf<NiPathInterpolator>(kChain[0]);
    ASSERT_NE(pkFirst, nullptr);
    const NiPathCurve& kFirst = pkFirst->GetPath();
    // The old flags and options; constant speed measured the length at once.
    EXPECT_EQ(kFirst.GetFlags(), 0x003E);
    EXPECT_FLOAT_EQ(pkFirst->GetPathLength(), 5.0f);
    EXPECT_EQ(kFirst.GetBankDir(), -1);
    EXPECT_EQ(kFirst.GetMaxBankAngle(), 0.3f);
    EXPECT_EQ(kFirst.GetSmoothing(), 0.1f);
    EXPECT_EQ(kFirst.GetFollowAxis(), 1);
    ASSERT_NE(kFirst.GetPathData(), nullptr);
    EXPECT_EQ(kFirst.GetPathData()->GetNumKeys(), 2u);
    // The timing, all but the phase.
    EXPECT_EQ(kChain[0]->GetFlags(), 0x001A);
    EXPECT_EQ(kChain[0]->GetFrequency(), 2.0f);
    EXPECT_EQ(kChain[0]->GetPhase(), 0.0f);
    EXPECT_EQ(kChain[0]->GetLoKeyTime(), 0.25f);
    EXPECT_EQ(kChain[0]->GetHiKeyTime(), 0.75f);
    EXPECT_EQ(kChain[0]->GetTarget(), pkMover);

    // The second takes the open-curve bit from its controller too (clear), and without
    // constant speed its length stays to be measured.
    auto* pkSecond = InterpolatorOf<NiPathInterpolator>(kChain[1]);
    ASSERT_NE(pkSecond, nullptr);
    EXPECT_EQ(pkSecond->GetPath().GetFlags(), NiPathCurve::LENGTH_OUT_OF_DATE | NiPathCurve::FLIP);
    // Both blocks linked key data 4, and the conversion hands that one object on instead of
    // copying it for each interpolator.
    EXPECT_EQ(pkSecond->GetPath().GetPathData(), kFirst.GetPathData());
    EXPECT_EQ(kChain[1]->GetTarget(), pkMover);

    // The converted controller moves the object along the old path.
    kChain[1]->AdvanceTo(0.5f);
    EXPECT_EQ(pkMover->GetTranslate(), NiVec3(1.5f, 2.0f, 0.0f));
}

// The chain starts with a keyframe controller that links no data and so has an empty slot. The
// path fills that slot, its own controller disappears, and one controller is left with the path
// controller's timing.
TEST_F(NiOldControllerConversionTest, APathGoesIntoTheEmptySlotOfAnExistingTransformController) {
    NifFile kFile(nif::V10_1_0_103, {"NiNode", "NiKeyframeController", "NiPathController", "NiPosData", "NiFloatData"});
    Node(kFile.Begin(0), "Mover", 1);
    TimeController(kFile.Begin(1), 2, 0, {0x0008, 1.0f, 0.0f, 0.0f, 9.0f}).U32(NONE);
    TimeController(kFile.Begin(2), NONE, 0, {0x000C, 3.0f, 0.0f, 1.0f, 2.0f}).U16(0x0020);
    PathOptions(kFile.Bytes(), 1, 0.0f, 0.0f, 0, 3, 4);
    PositionKeys(kFile.Begin(3), {{0.0f, 0, 0, 0}, {1.0f, 1, 0, 0}});
    FloatKeys(kFile.Begin(4), {{0.0f, 0.0f}, {1.0f, 1.0f}});
    auto* pkMover = LoadTop<NiNode>(kFile.End());
    ASSERT_NE(pkMover, nullptr) << m_kStream.GetErrorText();
    const std::vector<NiTimeController*> kChain = Chain(pkMover);
    ASSERT_EQ(kChain.size(), 1u);
    ASSERT_NE(InterpolatorOf<NiPathInterpolator>(kChain[0]), nullptr);
    EXPECT_EQ(kChain[0]->GetFlags(), 0x000C);
    EXPECT_EQ(kChain[0]->GetFrequency(), 3.0f);
    EXPECT_EQ(kChain[0]->GetLoKeyTime(), 1.0f);
    EXPECT_EQ(kChain[0]->GetHiKeyTime(), 2.0f);
}

// Root > Camera and Subject; the camera's chain: a look-at controller at the subject
// (flip, axis y), a keyframe controller with rotation, translation and scale keys, and
// optionally a roll.
NifFile LookAtFile(std::uint32_t uiVersion, bool bRoll) {
    // Blocks 0 to 5 are written in either case. The roll adds block 6 and its keys, block 7, so
    // the next link of block 4 depends on bRoll too.
    std::vector<std::string> kClasses = {"NiNode", "NiNode", "NiNode", "NiLookAtController", "NiKeyframeController",
                                         "NiKeyframeData"};
    if (bRoll) {
        kClasses.emplace_back("NiRollController");
        kClasses.emplace_back("NiFloatData");
    }
    NifFile kFile(uiVersion, kClasses);
    Node(kFile.Begin(0), "Root", NONE, {1, 2});
    Node(kFile.Begin(1), "Camera", 3);
    Node(kFile.Begin(2), "Subject", NONE);
    // After the head come the look-at's own word, where 3 reads back as flip with the y axis, and
    // the link to block 2, the subject.
    TimeController(kFile.Begin(3), 4, 1, {0x000C, 5.0f, 0.0f, 0.0f, 1.0f}).U16(0x0003).U32(2);
    TimeController(kFile.Begin(4), bRoll ? 6 : NONE, 1, {0x0008, 1.0f, 0.0f, 0.0f, 2.0f});
    if (uiVersion >= nif::V10_1_0_104) {
        // Newer keyframe controllers have a managed byte and link an interpolator; none here.
        kFile.Bytes().U8(0).U32(NONE);
    } else {
        // The older layout links the key data directly. In the newer one nothing links block 5, so
        // that keyframe controller has no keys.
        kFile.Bytes().U32(5);
    }
    // Rotation: two linear keys; translation: from (0, 0, 0) to (0, 0, 4); scale 1 to 3.
    kFile.Begin(5).U32(2).U32(KeyLinear);
    kFile.Bytes().F32(0).F32(1).F32(0).F32(0).F32(0).F32(2).F32(0).F32(1).F32(0).F32(0);
    PositionKeys(kFile.Bytes(), {{0.0f, 0, 0, 0}, {2.0f, 0, 0, 4}});
    FloatKeys(kFile.Bytes(), {{0.0f, 1.0f}, {2.0f, 3.0f}});
    if (bRoll) {
        TimeController(kFile.Begin(6), NONE, 1, {0x000A, 0.5f, 0.0f, 0.0f, 4.0f}).U32(7);
        FloatKeys(kFile.Begin(7), {{0.0f, 0.0f}, {4.0f, kPi}});
    }
    return kFile;
}

// The look-at and the keyframe controller behind it end up as one transform controller. Its
// look-at interpolator takes the position and scale keys as parts, while the roll part stays empty
// because the file has no roll controller.
TEST_F(NiOldControllerConversionTest, ALookAtMovesTheTransformControllersPositionAndScaleKeysIntoItsParts) {
    NifFile kFile = LookAtFile(nif::V10_1_0_103, false);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkCamera = Child(0);
    NiNode* pkSubject = Child(1);
    ASSERT_TRUE(pkCamera && pkSubject);
    const std::vector<NiTimeController*> kChain = Chain(pkCamera);
    ASSERT_EQ(kChain.size(), 1u);
    auto* pkLookAt = InterpolatorOf<NiLookAtInterpolator>(kChain[0]);
    ASSERT_NE(pkLookAt, nullptr);
    EXPECT_EQ(pkLookAt->GetLookAt(), pkSubject);
    EXPECT_EQ(pkLookAt->GetLookAtName(), nullptr);
    EXPECT_TRUE(pkLookAt->GetFlip());
    EXPECT_EQ(pkLookAt->GetAxis(), NiLookAtInterpolator::Y_AXIS);
    // The keyframe controller's own timing stays.
    EXPECT_EQ(kChain[0]->GetFlags(), 0x0008);
    EXPECT_EQ(kChain[0]->GetHiKeyTime(), 2.0f);

    auto* pkTranslation = NiDynamicCast<NiPoint3Interpolator>(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::TRANSLATION));
    auto* pkScale = NiDynamicCast<NiFloatInterpolator>(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::SCALE));
    ASSERT_TRUE(pkTranslation && pkScale);
    EXPECT_EQ(pkTranslation->GetKeyCount(0), 2u);
    EXPECT_EQ(pkScale->GetKeyCount(0), 2u);
    EXPECT_EQ(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::ROLL), nullptr);

    // Halfway the camera is at (0, 0, 2), scaled by 2, with its y axis on the subject.
    pkSubject->SetTranslate(NiVec3(0, 6, 2));
    // The subject's new place has to reach its world transform before the look-at is computed, so
    // the refresh from the root comes before the advance.
    Top<NiNode>()->RefreshWorld(0.0f, false);
    kChain[0]->AdvanceTo(1.0f);
    EXPECT_EQ(pkCamera->GetTranslate(), NiVec3(0, 0, 2));
    EXPECT_FLOAT_EQ(pkCamera->GetScale(), 2.0f);
    // Camera and subject share x = 0 and z = 2 at this time, so the direction between them is
    // plain +y. A unit column with y near 1 leaves almost nothing for x and z.
    const NiVec3 kYAxis = pkCamera->GetRotate().GetColumn(1);
    EXPECT_NEAR(kYAxis.y, 1.0f, 1e-5f);
}

// Three controllers fold into one. The roll's keys become the look-at's roll part, and the roll's
// flags, frequency and key range replace those of the keyframe controller, which were 0x0008, 1
// and 0 to 2.
TEST_F(NiOldControllerConversionTest, ARollAfterALookAtBecomesItsRollWithTheRollsTiming) {
    NifFile kFile = LookAtFile(nif::V10_1_0_103, true);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkCamera = Child(0);
    ASSERT_NE(pkCamera, nullptr);
    const std::vector<NiTimeController*> kChain = Chain(pkCamera);
    ASSERT_EQ(kChain.size(), 1u);
    auto* pkLookAt = InterpolatorOf<NiLookAtInterpolator>(kChain[0]);
    ASSERT_NE(pkLookAt, nullptr);
    auto* pkRoll = NiDynamicCast<NiFloatInterpolator>(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::ROLL));
    ASSERT_NE(pkRoll, nullptr);
    // Keys at 0 and 4 already; the look-at's range over its parts runs from 0 to 4.
    EXPECT_EQ(pkRoll->GetKeyCount(0), 2u);
    EXPECT_EQ(kChain[0]->GetFlags(), 0x000A);
    EXPECT_EQ(kChain[0]->GetFrequency(), 0.5f);
    EXPECT_EQ(kChain[0]->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(kChain[0]->GetHiKeyTime(), 4.0f);
    float fRoll = 0.0f;
    // This asks the interpolator directly with a key time, so the controller's frequency of 0.5
    // plays no part: 2 is halfway between the keys at 0 and 4.
    ASSERT_TRUE(pkRoll->ComputeFloat(2.0f, pkCamera, fRoll));
    EXPECT_FLOAT_EQ(fRoll, kPi / 2);
}

// A roll needs a look-at earlier in the same chain to be merged into. Alone it leaves an empty
// chain, and placed in front of a look-at it vanishes while the look-at is converted with its roll
// part empty.
TEST_F(NiOldControllerConversionTest, ARollWithNoLookAtBeforeItIsDropped) {
    struct Case {
        const char* pcName;
        bool bLookAtAfter;
        std::size_t uiChainLength;
    };
    const Case kCases[] = {{"roll alone", false, 0}, {"roll before a look-at", true, 1}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NifFile kFile(nif::V10_1_0_103, {"NiNode", "NiNode", "NiRollController", "NiFloatData", "NiLookAtController"});
        Node(kFile.Begin(0), "Root", NONE, {1});
        Node(kFile.Begin(1), "Camera", 2);
        TimeController(kFile.Begin(2), kCase.bLookAtAfter ? 4 : NONE, 1).U32(3);
        FloatKeys(kFile.Begin(3), {{0.0f, 0.0f}, {1.0f, 1.0f}});
        TimeController(kFile.Begin(4), NONE, 1).U16(0).U32(0);
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        NiNode* pkCamera = Child(0);
        ASSERT_NE(pkCamera, nullptr);
        const std::vector<NiTimeController*> kChain = Chain(pkCamera);
        ASSERT_EQ(kChain.size(), kCase.uiChainLength);
        if (kChain.empty()) continue;
        auto* pkLookAt = InterpolatorOf<NiLookAtInterpolator>(kChain[0]);
        ASSERT_NE(pkLookAt, nullptr);
        EXPECT_EQ(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::ROLL), nullptr);
    }
}

TEST_F(NiOldControllerConversionTest, FilesFrom10_1_0_104KeepTheOldControllersAndTheyRun) {
    NifFile kFile = LookAtFile(nif::V10_1_0_104, true);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiNode* pkCamera = Child(0);
    NiNode* pkSubject = Child(1);
    ASSERT_TRUE(pkCamera && pkSubject);
    const std::vector<NiTimeController*> kChain = Chain(pkCamera);
    ASSERT_EQ(kChain.size(), 3u);
    auto* pkLookAt = NiDynamicCast<NiLookAtController>(kChain[0]);
    auto* pkRoll = NiDynamicCast<NiRollController>(kChain[2]);
    ASSERT_TRUE(pkLookAt && pkRoll);
    EXPECT_EQ(pkLookAt->GetLookAt(), pkSubject);

    pkSubject->SetTranslate(NiVec3(0, 0, 5));
    Top<NiNode>()->RefreshWorld(0.0f, false);
    // The roll's time runs at half speed in a reversing cycle over [0, 4]: at 4 it is 2,
    // where the keys give a quarter turn.
    pkLookAt->AdvanceTo(4.0f);
    // The roll turns the orientation the look-at has just written, so it has to run second.
    pkRoll->AdvanceTo(4.0f);
    const NiMat33 kFacing(1, 0, 0, 0, 0, -1, 0, 1, 0);  // y on the subject, z = -up
    // The factor on the right is a quarter turn about z, applied in the camera's own axes. The
    // product has rows (0, -1, 0), (0, 0, -1) and (1, 0, 0), so after the roll the camera's x axis
    // points at the subject.
    const NiMat33 kExpected = kFacing * NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pkCamera->GetRotate().GetEntry(r, c), kExpected.GetEntry(r, c), 1e-5f);
    }
}

// A controller that is itself the top object keeps its class, so LoadTop can still cast it. The
// null call at the end has no expectation and passes by returning.
TEST_F(NiOldControllerConversionTest, OnlyNamedTopLevelObjectsOfOlderFilesAreConverted) {
    // A bare path controller at the top is not a named object; it stays as it is.
    NifFile kFile(nif::V10_1_0_103, {"NiPathController", "NiPosData", "NiFloatData"});
    TimeController(kFile.Begin(0), NONE, NONE).U16(0x0020);
    PathOptions(kFile.Bytes(), 1, 0.0f, 0.0f, 0, 1, 2);
    PositionKeys(kFile.Begin(1), {{0.0f, 0, 0, 0}, {1.0f, 1, 0, 0}});
    FloatKeys(kFile.Begin(2), {{0.0f, 0.0f}, {1.0f, 1.0f}});
    EXPECT_NE(LoadTop<NiPathController>(kFile.End()), nullptr);

    // Called directly, the conversion leaves objects that are not scene objects alone.
    NiOldControllerConversion::ConvertScene(nullptr);
}

}  // namespace
