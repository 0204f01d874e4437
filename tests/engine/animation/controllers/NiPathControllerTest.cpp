/*
 * Runs path controllers built in code and read from files, and checks what they write to their
 * target, which flags they end up with and how they copy and save. The Moved helper ties a node to
 * a controller on a straight line of length 4 whose percentages equal the time, so a time of t
 * puts the node at x = 4t. Most stream tests write the bytes by hand instead, to reach the file
 * layouts of older versions.
 */
#include "engine/animation/controllers/NiPathController.h"

#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/controllers/OldControllerBytes.h"
#include "tests/engine/animation/interpolators/PathTestKeys.h"
#include "tests/support/NifFile.h"

#include <gtest/gtest.h>

namespace {

using namespace old_controller_test;
using test_support::NifFile;
namespace nif = test_support::nif;

// An active clamped controller over [0, 1] moving a new node along a line from the origin
// to (4, 0, 0), the percentages following the time.
struct Moved {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<NiPathController> spController = new NiPathController();

    explicit Moved(std::uint16_t usFlags) {
        NiPathCurve& kPath = spController->GetPath();
        kPath.SetPathData(path_test::LinearPath({{0.0f, {0, 0, 0}}, {1.0f, {4, 0, 0}}}));
        kPath.SetPctData(path_test::IdentityPercentages());
        kPath.SetFlags(usFlags);
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spNode);
    }
};

TEST(NiPathControllerTest, WritesThePlaceOnTheCurveAndWithFollowTheOrientation) {
    // The node starts with a turn of its own, so an untouched rotation can be told from one the
    // controller wrote.
    NiMat33 kTurned;
    kTurned.MakeZRotation(1.0f);
    for (bool bFollow : {false, true}) {
        SCOPED_TRACE(bFollow);
        Moved kMoved(NiPathCurve::CURVE_NORMAL | (bFollow ? NiPathCurve::FOLLOW : 0));
        kMoved.spNode->SetRotate(kTurned);
        kMoved.spController->AdvanceTo(0.25f);
        EXPECT_EQ(kMoved.spNode->GetTranslate(), NiVec3(1, 0, 0));
        // Along x with the curve's normal the object is not turned at all.
        EXPECT_EQ(kMoved.spNode->GetRotate(), bFollow ? NiMat33::IDENTITY : kTurned);
        kMoved.spController->AdvanceTo(0.75f);
        EXPECT_EQ(kMoved.spNode->GetTranslate(), NiVec3(3, 0, 0));
    }
}

TEST(NiPathControllerTest, DoesNothingWhileInactiveOrWithoutKeys) {
    Moved kInactive(NiPathCurve::FOLLOW);
    kInactive.spController->SetActive(false);
    kInactive.spController->AdvanceTo(0.5f);
    EXPECT_EQ(kInactive.spNode->GetTranslate(), NiVec3::ZERO);

    Moved kNoPercentages(NiPathCurve::FOLLOW);
    // A start away from the origin shows that nothing was written at all; a controller that took
    // missing percentages as 0 would move the node to (0, 0, 0).
    kNoPercentages.spNode->SetTranslate(NiVec3(7, 7, 7));
    kNoPercentages.spController->GetPath().SetPctData(new NiFloatData());
    kNoPercentages.spController->AdvanceTo(0.5f);
    EXPECT_EQ(kNoPercentages.spNode->GetTranslate(), NiVec3(7, 7, 7));
}

TEST(NiPathControllerTest, DrivesSceneObjectsTransformsOnly) {
    Moved kMoved(0);
    EXPECT_TRUE(kMoved.spController->DrivesTransform());
    EXPECT_FALSE(kMoved.spController->DrivesVertices());
    EXPECT_TRUE(kMoved.spController->HasValidTarget());
    NiPointer<NiPathController> spLoose = new NiPathController();
    EXPECT_FALSE(spLoose->HasValidTarget());
    EXPECT_EQ(spLoose->GetPath().GetFlags(), NiPathCurve::DEFAULT_FLAGS);
}

TEST(NiPathControllerTest, ACopyHasItsOwnKeysAndTheSameSettings) {
    Moved kMoved(NiPathCurve::CONSTANT_SPEED | NiPathCurve::FOLLOW);
    NiPathCurve& kPath = kMoved.spController->GetPath();
    kPath.SetBankDir(-1);
    kPath.SetSmoothing(0.125f);
    kPath.UpdatePathLength();
    // With the target cleared, the copy and the comparison are about the controller and its keys,
    // not the node.
    kMoved.spController->SetTarget(nullptr);

    NiPointer<NiPathController> spCopy = NiDynamicCast<NiPathController>(kMoved.spController->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    const NiPathCurve& kCopy = spCopy->GetPath();
    ASSERT_NE(kCopy.GetPathData(), nullptr);
    EXPECT_NE(kCopy.GetPathData(), kPath.GetPathData());
    EXPECT_NE(kCopy.GetPctData(), kPath.GetPctData());
    EXPECT_EQ(kCopy.GetBankDir(), -1);
    EXPECT_EQ(kCopy.GetSmoothing(), 0.125f);
    // The data pointers differ, so equality here has to come from comparing the keys' contents.
    EXPECT_TRUE(kMoved.spController->EqualsObject(spCopy));
}

// Googletest does not let TEST and TEST_F share one suite name, so the stream tests get a fixture
// class of their own.
class NiPathControllerStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiPathControllerStreamTest, FlagsComeFromTheTimeControllersWordInOlderFiles) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usTimeWord;
        int iOwnFlags;  // -1: none in the file
        std::uint16_t usPathFlags;
        std::uint16_t usTimeFlags;
    };
    // In the first row 0x0300 moves up to 0x0600, and 0x060C shifted right by 5 is 0x0030. In the
    // second 0x1FFC becomes 0x3FEC, which gives 0x01FF. Both leave 0x000C as the timing flags. The
    // third row has its own path word, 0x0076, which is taken as it stands.
    const Case kCases[] = {
        // Before 10.0.1.1 bits 4 and up sit one lower; the path takes the word from bit 5
        // of today's layout.
        {nif::V10_0_1_0, 0x030C, -1, 0x0030, 0x000C},
        {nif::V10_0_1_0, 0x1FFC, -1, 0x01FF, 0x000C},
        {nif::V10_0_1_2, 0x000C, 0x0076, 0x0076, 0x000C},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion << " " << kCase.usTimeWord);
        NifFile kFile(kCase.uiVersion, {"NiPathController", "NiPosData", "NiFloatData"});
        TimeController(kFile.Begin(0), NONE, NONE, {kCase.usTimeWord, 1.0f, 0.0f, 0.0f, 1.0f});
        if (kCase.iOwnFlags >= 0) kFile.Bytes().U16(static_cast<std::uint16_t>(kCase.iOwnFlags));
        PathOptions(kFile.Bytes(), 1, 0.5f, 0.0f, 0, 1, 2);
        PositionKeys(kFile.Begin(1), {{0.0f, 0, 0, 0}, {1.0f, 3, 4, 0}});
        FloatKeys(kFile.Begin(2), {{0.0f, 0.0f}, {1.0f, 1.0f}});
        auto* pkController = LoadTop<NiPathController>(kFile.End());
        ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
        // With constant speed the length was measured as the data arrived.
        const bool bMeasured = (kCase.usPathFlags & NiPathCurve::CONSTANT_SPEED) != 0;
        // The table's own LENGTH_OUT_OF_DATE bit does not matter: constant speed clears it and any
        // other path has it set.
        const std::uint16_t usExpected =
            bMeasured ? static_cast<std::uint16_t>(kCase.usPathFlags & ~NiPathCurve::LENGTH_OUT_OF_DATE)
                      : static_cast<std::uint16_t>(kCase.usPathFlags | NiPathCurve::LENGTH_OUT_OF_DATE);
        EXPECT_EQ(pkController->GetPath().GetFlags(), usExpected);
        EXPECT_EQ(pkController->GetFlags(), kCase.usTimeFlags);
        EXPECT_EQ(pkController->GetPath().GetMaxBankAngle(), 0.5f);
        ASSERT_NE(pkController->GetPath().GetPathData(), nullptr);
        // Checked after the flags, because asking for the length of a curve still marked out of
        // date has to measure it first.
        EXPECT_FLOAT_EQ(pkController->GetPath().GetPathLength(), 5.0f);
    }
}

TEST_F(NiPathControllerStreamTest, WritesWhatItReads) {
    // Without constant speed a loaded curve comes back marked LENGTH_OUT_OF_DATE, so the original
    // carries that bit too and can compare equal.
    Moved kMoved(NiPathCurve::FOLLOW | NiPathCurve::BANK | NiPathCurve::LENGTH_OUT_OF_DATE);
    kMoved.spController->GetPath().SetMaxBankAngle(0.25f);
    kMoved.spController->SetTarget(nullptr);
    NiPointer<NiPathController> spLoaded = test_support::RoundTrip(kMoved.spController);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(kMoved.spController->EqualsObject(spLoaded));
}

TEST_F(NiPathControllerStreamTest, PercentageDataOfAnotherClassIsALoadError) {
    NifFile kFile(nif::V10_1_0_103, {"NiPathController", "NiPosData", "NiPosData"});
    TimeController(kFile.Begin(0), NONE, NONE).U16(0x0020);
    PathOptions(kFile.Bytes(), 1, 0.0f, 0.0f, 0, 1, 2);
    // Both data blocks are well formed and empty, so the class of block 2 is the one thing wrong
    // with the file.
    PositionKeys(kFile.Begin(1), {});
    PositionKeys(kFile.Begin(2), {});
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
