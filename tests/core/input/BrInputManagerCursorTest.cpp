/*
 * These tests drive the input manager against a fake desktop, g_kDesktop, which supplies the
 * window, the cursor place and the system metrics. It logs each move, clip, release, show and hide
 * as text in kCalls. A test sets the fake's fields, calls the manager, then compares either the
 * returned values or the whole log, so an extra, missing or reordered platform call fails it. The
 * log grows across calls, so tests with several phases clear it between them. Positions given to
 * the manager are relative to the client area, while the log holds desktop coordinates, hence the
 * offset of 100 and 50 in the expected strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/input/BrInputManager.h"
#include "tests/support/input/InputTestSupport.h"

namespace {

using input_test::g_kDesktop;
using input_test::InputTest;
using Calls = std::vector<std::string>;

// The window lies at (100, 50) and is 640 by 480.
class CursorTest : public InputTest {};

// A cursor place and the edge distances it must give.
struct EdgeCase {
    std::int32_t iX, iY;
    bool bNearLeft;
    std::int32_t iHorizontal;
    bool bNearTop;
    std::int32_t iVertical;
};

// The flags start as the opposite of what is expected and the distances at -5, which no case
// expects, so an output the manager fails to write cannot pass by chance.
void ExpectEdgeDistances(BrInputManager& rkManager, const EdgeCase& kCase) {
    g_kDesktop.iCursorX = kCase.iX;
    g_kDesktop.iCursorY = kCase.iY;
    bool bNearLeft = !kCase.bNearLeft;
    bool bNearTop = !kCase.bNearTop;
    std::int32_t iHorizontal = -5;
    std::int32_t iVertical = -5;
    rkManager.GetCursorEdgeDistances(&bNearLeft, &iHorizontal, &bNearTop, &iVertical);
    EXPECT_EQ(bNearLeft, kCase.bNearLeft) << kCase.iX;
    EXPECT_EQ(iHorizontal, kCase.iHorizontal) << kCase.iX;
    EXPECT_EQ(bNearTop, kCase.bNearTop) << kCase.iY;
    EXPECT_EQ(iVertical, kCase.iVertical) << kCase.iY;
}

TEST_F(CursorTest, ShowingOrHidingTheCursorCallsThePlatformOnlyWhenTheStateChanges) {
    BrInputManager& rkManager = MakeManager();
    // A new manager already counts the cursor as shown, so this first request must leave the log
    // empty.
    rkManager.ShowCursor(true);
    EXPECT_EQ(g_kDesktop.kCalls, Calls{});
    rkManager.ShowCursor(false);
    rkManager.ShowCursor(false);
    EXPECT_EQ(g_kDesktop.kCalls, Calls{"hide"});
    rkManager.ShowCursor(true);
    rkManager.ShowCursor(true);
    EXPECT_EQ(g_kDesktop.kCalls, (Calls{"hide", "show"}));
    EXPECT_TRUE(rkManager.IsCursorShown());
}

TEST_F(CursorTest, TheClientAreaLosesFrameAndCaptionOnlyInAWindow) {
    g_kDesktop.aiMetrics[0] = 4;   // dialog frame width
    g_kDesktop.aiMetrics[1] = 3;   // dialog frame height
    g_kDesktop.aiMetrics[2] = 20;  // caption
    BrInputManager& rkManager = MakeManager();
    platform::WindowRect kRect;
    ASSERT_TRUE(rkManager.GetClientRect(&kRect));
    EXPECT_EQ(kRect, (platform::WindowRect{100, 50, 740, 530}));

    // Once windowed, the frame comes off all four sides and the caption off the top only: left
    // 100+4=104, top 50+3+20=73, right 740-4=736, bottom 530-3=527.
    m_kHost.m_bFullScreen = false;
    ASSERT_TRUE(rkManager.GetClientRect(&kRect));
    EXPECT_EQ(kRect, (platform::WindowRect{104, 73, 736, 527}));

    m_kHost.m_hWindow = platform::WindowHandle{99};
    EXPECT_FALSE(rkManager.GetClientRect(&kRect));
}

TEST_F(CursorTest, TheCursorInTheWindowIsRelativeToTheClientAreaWithItsEdgesInside) {
    BrInputManager& rkManager = MakeManager();
    struct Case {
        std::int32_t iX, iY;
        std::int32_t iExpectedX, iExpectedY;
    };
    // The right and bottom edges count as inside, so 740,530 gives 640,480. One coordinate outside
    // is enough to turn both results into -1: 99,50 fails on x alone.
    const Case akCases[] = {
        {100, 50, 0, 0}, {740, 530, 640, 480}, {420, 290, 320, 240},
        {99, 50, -1, -1}, {741, 100, -1, -1},  {200, 531, -1, -1},
    };
    for (const Case& kCase : akCases) {
        g_kDesktop.iCursorX = kCase.iX;
        g_kDesktop.iCursorY = kCase.iY;
        std::int32_t iX = 7;
        std::int32_t iY = 7;
        rkManager.GetCursorInWindow(&iX, &iY);
        EXPECT_EQ(iX, kCase.iExpectedX) << kCase.iX << "," << kCase.iY;
        EXPECT_EQ(iY, kCase.iExpectedY) << kCase.iX << "," << kCase.iY;
    }
    // An unreadable cursor gives the same -1,-1 as one outside the window, and overwrites the 7s.
    g_kDesktop.bCursorReadable = false;
    std::int32_t iX = 7;
    std::int32_t iY = 7;
    rkManager.GetCursorInWindow(&iX, &iY);
    EXPECT_EQ(iX, -1);
    EXPECT_EQ(iY, -1);
}

TEST_F(CursorTest, EdgeDistancesAreFromTheNearerEdgeOfEachHalfAndNeverNegative) {
    BrInputManager& rkManager = MakeManager();
    // With a width of 640 the halves meet at 320: x 419 is 319 from the left, while x 420 is
    // measured from the right as 740-420=320. A cursor outside the window, such as x 90 or x 800,
    // gives 0 for the edge it has passed.
    const EdgeCase akCases[] = {
        {110, 60, true, 10, true, 10},
        {700, 500, false, 40, false, 30},
        {419, 289, true, 319, true, 239},
        {420, 290, false, 320, false, 240},  // the middle belongs to the right and bottom halves
        {90, 40, true, 0, true, 0},
        {800, 600, false, 0, false, 0},
    };
    for (const EdgeCase& kCase : akCases) ExpectEdgeDistances(rkManager, kCase);
    // When the cursor cannot be read the outputs are left alone, unlike GetCursorInWindow, which
    // writes -1. Sharing one variable between both axes is enough to see that nothing was written.
    g_kDesktop.bCursorReadable = false;
    bool bNearLeft = false;
    std::int32_t iHorizontal = -5;
    rkManager.GetCursorEdgeDistances(&bNearLeft, &iHorizontal, &bNearLeft, &iHorizontal);
    EXPECT_EQ(iHorizontal, -5);
}

TEST_F(CursorTest, InAWindowOfOddSizeTheEdgeDistancesAreStillFromTheNearerEdge) {
    // 641 by 481: the middle lies between two pixels, so every pixel is nearer one edge.
    g_kDesktop.kWindow = platform::WindowRect{100, 50, 741, 531};
    BrInputManager& rkManager = MakeManager();
    // At x 420 the left edge is 320 away and the right edge, 741, is 321 away, so left wins. One
    // pixel further the distances swap and right wins.
    const EdgeCase akCases[] = {
        {420, 290, true, 320, true, 240},
        {421, 291, false, 320, false, 240},
        {102, 529, true, 2, false, 2},
    };
    for (const EdgeCase& kCase : akCases) ExpectEdgeDistances(rkManager, kCase);
}

TEST_F(CursorTest, PlacingTheCursorKeepsTheMarginAndConfinesItOnceAskedUntilReleased) {
    BrInputManager& rkManager = MakeManager();
    // The margin pulls both coordinates inwards: x 5 rises to 10, giving 110, and y 600 drops to
    // 480-10=470, giving 520.
    rkManager.SetCursorPos(5, 600, 10, false);
    rkManager.SetCursorPos(300, 200, 0, true);
    rkManager.SetCursorPos(-20, 10, 0, false);  // confined already: confined again where it goes
    EXPECT_EQ(g_kDesktop.kCalls,
              (Calls{"move 110,520", "move 400,250", "clip 400,250 1x1", "move 100,60", "clip 100,60 1x1"}));
    EXPECT_TRUE(rkManager.IsCursorClipped());

    g_kDesktop.kCalls.clear();
    // The cursor is confined already, so this call does nothing. Of the two releases that follow
    // only the first reaches the platform, and the later move is no longer followed by a clip.
    rkManager.ClipCursorToPoint(true);
    rkManager.ClipCursorToPoint(false);
    rkManager.ClipCursorToPoint(false);
    rkManager.SetCursorPos(10, 10, 0, false);
    EXPECT_EQ(g_kDesktop.kCalls, (Calls{"release", "move 110,60"}));
    EXPECT_FALSE(rkManager.IsCursorClipped());

    // A margin wider than half the window puts the cursor at the far margin.
    g_kDesktop.kCalls.clear();
    // The far limit has the last word: x 0 is raised to 400, then lowered to 640-400=240, giving
    // 340. Likewise y ends at 480-400=80, giving 130.
    rkManager.SetCursorPos(0, 0, 400, false);
    EXPECT_EQ(g_kDesktop.kCalls, (Calls{"move 340,130"}));
}

TEST_F(CursorTest, ClippingToThePointConfinesTheCursorWhereItIs) {
    BrInputManager& rkManager = MakeManager();
    g_kDesktop.iCursorX = 321;
    g_kDesktop.iCursorY = 123;
    rkManager.ClipCursorToPoint(true);
    rkManager.ClipCursorToPoint(true);
    EXPECT_EQ(g_kDesktop.kCalls, Calls{"clip 321,123 1x1"});
    EXPECT_TRUE(rkManager.IsCursorClipped());

    // A cursor that cannot be found is not confined to a made-up point.
    rkManager.ClipCursorToPoint(false);
    g_kDesktop.kCalls.clear();
    g_kDesktop.bCursorReadable = false;
    rkManager.ClipCursorToPoint(true);
    EXPECT_EQ(g_kDesktop.kCalls, Calls{});
    EXPECT_FALSE(rkManager.IsCursorClipped());
}

TEST_F(CursorTest, AScreenPointBecomesWholeClientPixelsWithYCountedUpwards) {
    BrInputManager& rkManager = MakeManager();
    // x is 0.25*640=160, giving 260. As y counts upwards it is (1-0.75)*480=120, giving 170.
    EXPECT_TRUE(rkManager.MoveCursorToScreenPoint(0.25f, 0.75f, 0, false));
    // Fractions of a pixel are dropped: 639.36 becomes 639 and 479.952 becomes 479, so the point
    // stays inside the last pixel.
    EXPECT_TRUE(rkManager.MoveCursorToScreenPoint(0.999f, 0.0001f, 0, true));
    // Values far beyond the integer range must be limited before conversion, which C++ leaves
    // undefined for them. They land on the margin of 8, and the clip follows because the call
    // before confined the cursor.
    EXPECT_TRUE(rkManager.MoveCursorToScreenPoint(-1.0e20f, 1.0e20f, 8, false));
    // NaN has no place on the screen, so the call returns false and neither moves nor confines the
    // cursor.
    EXPECT_FALSE(rkManager.MoveCursorToScreenPoint(NAN, 0.5f, 0, false));
    EXPECT_FALSE(rkManager.MoveCursorToScreenPoint(0.5f, NAN, 0, true));
    EXPECT_EQ(g_kDesktop.kCalls,
              (Calls{"move 260,170", "move 739,529", "clip 739,529 1x1", "move 108,58", "clip 108,58 1x1"}));
}

// Stands in for the engine camera: a point projects to its first two coordinates when its
// third lies beyond the tolerance.
struct FakeCamera {
    bool WorldToScreen(const float (&afPoint)[3], float& rfX, float& rfY, float fTolerance) const {
        m_fTolerance = fTolerance;
        rfX = afPoint[0];
        rfY = afPoint[1];
        return afPoint[2] > fTolerance;
    }
    // Mutable because WorldToScreen is const yet records the tolerance it was given, which the
    // test reads afterwards.
    mutable float m_fTolerance = -1.0f;
};

TEST_F(CursorTest, AWorldPointInFrontOfTheCameraPlacesTheCursorAndOneBehindItDoesNot) {
    BrInputManager& rkManager = MakeManager();
    FakeCamera kCamera;
    const float afAhead[3] = {0.5f, 0.25f, 1.0f};
    const float afBehind[3] = {0.5f, 0.25f, -1.0f};
    // The projected point goes the same way as a screen point: 0.5*640=320 gives 420, and
    // (1-0.25)*480=360 gives 410.
    EXPECT_TRUE(rkManager.MoveCursorToWorldPoint(kCamera, afAhead, 0, false));
    EXPECT_FLOAT_EQ(kCamera.m_fTolerance, 0.00001f);
    // This call asks for confinement too, so a failed projection must leave both the position and
    // the clip state as they were.
    EXPECT_FALSE(rkManager.MoveCursorToWorldPoint(kCamera, afBehind, 0, true));
    EXPECT_EQ(g_kDesktop.kCalls, Calls{"move 420,410"});
    EXPECT_FALSE(rkManager.IsCursorClipped());
}

}  // namespace
