/*
 * Checks the searches that find when two moving volumes first touch within a time span. A search
 * looks at a separation function F at time 0, rejects hopeless cases cheaply, then takes Newton
 * steps towards F = 0 and works out a contact point and normal. Scripted functions come first and
 * pin down the states, the bounds and the number of evaluations; real pairs of capsules, spheres,
 * triangles and boxes then check times, points and normals worked out by hand. A search is
 * constructed with its span and constants, Run is called with the two velocities, and the results
 * are read from its members.
 */
#include "engine/collision/search/NiBoxCapsuleSearch.h"
#include "engine/collision/search/NiBoxSphereSearch.h"
#include "engine/collision/search/NiCapsuleCapsuleSearch.h"
#include "engine/collision/search/NiCapsuleSphereSearch.h"
#include "engine/collision/search/NiCapsuleTriangleSearch.h"
#include "engine/collision/search/NiSphereTriangleSearch.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// How far back in time the second evaluation of a pair lies; the slope of F is the difference of
// the two values divided by this step.
constexpr float kStep = 0.001f;
// How close to 0 the separation must be to count as touching. The tests below pin both ends: -1e-4
// is already an overlap, while 1e-4 still ends the Newton steps as a contact.
constexpr float kTolerance = 1e-4f;
constexpr int kIterations = 32;
// The largest finite float, which marks a time, point, normal or parameter that no search has
// filled in.
constexpr float kUnset = 3.4028235e38f;

const NiVec3 kRest(0, 0, 0);

// The error bound applies to each component on its own, not to the distance between the points.
// The text names the table row when a check fails.
void ExpectVecNear(const NiVec3& kActual, const NiVec3& kExpected, float fError, const std::string& kWhat = "") {
    EXPECT_NEAR(kActual.x, kExpected.x, fError) << kWhat;
    EXPECT_NEAR(kActual.y, kExpected.y, fError) << kWhat;
    EXPECT_NEAR(kActual.z, kExpected.z, fError) << kWhat;
}

// A separation given as a function of the call number and time, counting its calls.
class ScriptedSearch : public NiContactSearch {
public:
    using Script = std::function<float(int iCall, float fTime)>;

    // Hands the base class the shared constants, so only the span and the script differ between
    // the scripted tests.
    ScriptedSearch(float fSpan, Script kScript)
        : NiContactSearch(fSpan, kStep, kTolerance, kIterations), m_kScript(std::move(kScript)) {}

    // The count goes up before the script sees it, so the first call is number 1. The velocities
    // are ignored: in the scripted tests they matter only through whether they are equal.
    float Evaluate(const NiVec3&, const NiVec3&, float fTime) override { return m_kScript(++m_iCalls, fTime); }
    // Counts how often the search asks for a contact point; the tests expect once for a contact or
    // an overlap and not at all when there is no contact.
    void ComputeContact(const NiVec3&, const NiVec3&) override { ++m_iContacts; }

    Script m_kScript;
    int m_iCalls = 0;
    int m_iContacts = 0;
};

// A capsule lying along x from (-1, 0, 0) to (1, 0, 0) with radius 1.
NiCapsuleVolume AlongX(float fRadius = 1.0f) { return NiCapsuleVolume(kRest, NiVec3(1, 0, 0), 1.0f + fRadius, fRadius); }

TEST(NiContactSearch, StartsUnsetWithTheCallersConstants) {
    const NiCapsuleVolume kCapsule = AlongX();
    const NiSphereVolume kSphere(NiVec3(5, 0, 0), 1.0f);
    const NiCapsuleSphereSearch kSearch(kCapsule, kSphere, 2.0f, kStep, kTolerance, kIterations);
    EXPECT_EQ(kSearch.m_fSpan, 2.0f);
    EXPECT_EQ(kSearch.m_fStep, kStep);
    // Compared exactly, so the inverse has to be computed as this same single division.
    EXPECT_EQ(kSearch.m_fInverseStep, 1.0f / kStep);
    EXPECT_EQ(kSearch.m_fTolerance, kTolerance);
    EXPECT_EQ(kSearch.m_iMaxIterations, kIterations);
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::NOT_SEARCHED);
    EXPECT_EQ(kSearch.m_fContactTime, kUnset);
    EXPECT_EQ(kSearch.m_kContactPoint, NiVec3(kUnset, kUnset, kUnset));
    EXPECT_EQ(kSearch.GetContactNormal(), NiVec3(kUnset, kUnset, kUnset));
    EXPECT_EQ(kSearch.m_fR, kUnset);
    // The radii are 1 and 1, so this is 1 / (1 + 1)^2 = 0.25, ready before Run is called. With it
    // the separation is the squared distance times 0.25, minus 1, which is 0 when the volumes
    // touch.
    EXPECT_EQ(kSearch.m_fInverseSquaredRadius, 0.25f);
}

TEST(NiContactSearch, TheSeparationAtTimeZeroDecidesOverlapAndTouch) {
    struct Row {
        float fF0;
        int iState;
    };
    // The bound belongs to the overlap side: exactly minus the tolerance overlaps, half of it
    // touches, and so does a tiny positive separation.
    const Row akRows[] = {
        {-0.5f, NiContactSearch::OVERLAPPING},
        {-1e-4f, NiContactSearch::OVERLAPPING},
        {-0.5e-4f, NiContactSearch::CONTACT},
        {1.1920929e-7f, NiContactSearch::CONTACT},
    };
    for (const Row& kRow : akRows) {
        ScriptedSearch kSearch(1.0f, [&](int, float) { return kRow.fF0; });
        kSearch.Run(kRest, NiVec3(1, 0, 0));
        EXPECT_EQ(kSearch.m_iState, kRow.iState) << kRow.fF0;
        EXPECT_EQ(kSearch.m_fContactTime, 0.0f) << kRow.fF0;
        // The volumes have different velocities, yet one evaluation settles the case: no slope is
        // taken when the start already decides.
        EXPECT_EQ(kSearch.m_iCalls, 1) << kRow.fF0;
        // A contact point is worked out for an overlap as well as for a touch.
        EXPECT_EQ(kSearch.m_iContacts, 1) << kRow.fF0;
    }
}

TEST(NiContactSearch, QuickRejectionsEndWithoutContact) {
    // The expected number of calls shows where a search gives up: 1 after F(0), 2 after the slope
    // at the start, 3 after F at the end of the span, 4 after the slope there.
    struct Row {
        const char* pcWhat;
        NiVec3 kVelocityB;
        ScriptedSearch::Script kScript;
        int iCalls;
    };
    // With a span of 1, the fourth row still has F(1) = 0.5 and is closing, so it cannot touch in
    // time. In the fifth row F(1) is -1, which rules that shortcut out, but the first Newton step
    // is 1 / 0.5 = 2 and lands outside the span.
    const Row akRows[] = {
        // Equal velocities: nothing changes, so F is not asked again.
        {"equal velocities", kRest, [](int, float) { return 1.0f; }, 1},
        {"moving apart", NiVec3(1, 0, 0), [](int, float fTime) { return 1.0f + fTime; }, 2},
        {"flat", NiVec3(1, 0, 0), [](int, float) { return 1.0f; }, 2},
        // Still apart and still closing at the end of the span.
        {"touches after the span", NiVec3(1, 0, 0), [](int, float fTime) { return 1.0f - fTime / 2.0f; }, 4},
        // Closing at first but the Newton step leaves the span.
        {"step beyond the span", NiVec3(1, 0, 0),
         [](int, float fTime) { return fTime > 0.5f ? -1.0f : 1.0f - fTime / 2.0f; }, 3},
        {"not a number", NiVec3(1, 0, 0), [](int, float) { return std::nanf(""); }, 2},
    };
    for (const Row& kRow : akRows) {
        ScriptedSearch kSearch(1.0f, kRow.kScript);
        kSearch.Run(kRest, kRow.kVelocityB);
        EXPECT_EQ(kSearch.m_iState, NiContactSearch::NO_CONTACT) << kRow.pcWhat;
        // A rejected search leaves its results unset, so the state has to be looked at before the
        // time or the point is used.
        EXPECT_EQ(kSearch.m_fContactTime, kUnset) << kRow.pcWhat;
        EXPECT_EQ(kSearch.m_iCalls, kRow.iCalls) << kRow.pcWhat;
        EXPECT_EQ(kSearch.m_iContacts, 0) << kRow.pcWhat;
        EXPECT_EQ(kSearch.m_kContactPoint, NiVec3(kUnset, kUnset, kUnset)) << kRow.pcWhat;
    }
}

TEST(NiContactSearch, NewtonStepsFindTheRootOfAQuadraticApproach) {
    // Closing at speed 1 from 3 apart onto a radius sum of 2: F = (3 - t)^2 / 4 - 1, root 1.
    ScriptedSearch kSearch(5.0f, [](int, float fTime) { return (3.0f - fTime) * (3.0f - fTime) / 4.0f - 1.0f; });
    // The first step goes from F(0) = 1.25 with slope -1.5 to about 0.83, the next to about 0.99.
    // The curve bends upwards, so the estimates close in on the root at 1 from below. At the end
    // of the span the separation is growing again, which keeps the early rejection from applying.
    kSearch.Run(kRest, NiVec3(-1, 0, 0));
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    EXPECT_NEAR(kSearch.m_fContactTime, 1.0f, 1e-4f);
    EXPECT_LE(kSearch.m_fContactTime, 1.0f + 1e-4f);
    EXPECT_EQ(kSearch.m_iContacts, 1);

    // The same approach with a span that is not a number: it has to end as no contact rather than
    // report a time.
    ScriptedSearch kNoSpan(std::nanf(""), [](int, float fTime) { return (3.0f - fTime) * (3.0f - fTime) / 4.0f - 1.0f; });
    kNoSpan.Run(kRest, NiVec3(-1, 0, 0));
    EXPECT_EQ(kNoSpan.m_iState, NiContactSearch::NO_CONTACT);
}

TEST(NiContactSearch, NewtonStepsStopOnceTheSeparationIsWithinTheTolerance) {
    // Closing at speed 1 until time 0.5, then level a little above 0: the first Newton
    // step lands on the level part near time 1 and stops there, though the separation is
    // not 0 (one more step would find the level part not closing). Calls: F(0), F(-h),
    // F(T), F(T - h), F(1).
    for (const float fLevel : {0.5e-4f, 1e-4f}) {
        // The first step is F(0) / 1 = 1. The second level equals the tolerance itself, which
        // shows that the bound is included.
        ScriptedSearch kSearch(5.0f, [fLevel](int, float fTime) { return fTime < 0.5f ? 1.0f - fTime : fLevel; });
        kSearch.Run(kRest, NiVec3(-1, 0, 0));
        EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT) << fLevel;
        EXPECT_NEAR(kSearch.m_fContactTime, 1.0f, 1e-4f) << fLevel;
        EXPECT_EQ(kSearch.m_iCalls, 5) << fLevel;
        EXPECT_EQ(kSearch.m_iContacts, 1) << fLevel;
    }
}

TEST(NiContactSearch, NeverEvaluatesMoreThanFivePlusTwiceTheIterations) {
    // Apart and closing at one unit per unit of time at every Newton estimate, but level
    // at the end of the span, so that no quick rejection applies and the iterations run
    // out. Calls: F(0), F(-h), F(T), F(T - h), then F(t) and F(t - h) in turn.
    ScriptedSearch kSearch(100.0f, [](int iCall, float) {
        // Equal values at T and T - h give slope 0 at the end of the span.
        if (iCall == 3 || iCall == 4) return 1.0f;
        // Odd calls are F(t) and even ones F(t - h), so the slope is (1 - 1.001) / 0.001 = -1 and
        // each Newton step moves the time on by 1. The span of 100 leaves room for 32 such steps.
        return iCall % 2 == 1 ? 1.0f : 1.0f + kStep;
    });
    kSearch.Run(kRest, NiVec3(1, 0, 0));
    EXPECT_LE(kSearch.m_iCalls, 5 + 2 * 32);
    EXPECT_EQ(kSearch.m_iCalls, 4 + 2 * 32);
    // Running out of iterations is a contact at the last estimate.
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    // The bound is wide because 1.001 is rounded as a float and the small error in the slope,
    // divided by the step, adds up over the iterations.
    EXPECT_NEAR(kSearch.m_fContactTime, 32.0f, 0.01f);
    EXPECT_EQ(kSearch.m_iContacts, 1);
}

TEST(NiCapsuleSphereSearch, OverlapAtTheStartMeetsHalfwayBetweenTheClosestPoints) {
    const NiCapsuleVolume kCapsule = AlongX();
    const NiSphereVolume kSphere(NiVec3(0.5f, 1, 0), 1.0f);
    NiCapsuleSphereSearch kSearch(kCapsule, kSphere, 1.0f, kStep, kTolerance, kIterations);
    // The velocities are large on purpose of the check: at time 0 they must not shift the point or
    // the normal.
    kSearch.Run(NiVec3(3, 0, 0), NiVec3(0, 7, 0));
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::OVERLAPPING);
    EXPECT_EQ(kSearch.m_fContactTime, 0.0f);
    // The parameter runs from 0 to 1 along the segment: x = -1 + 0.75 * 2 = 0.5, right below the
    // sphere's centre.
    EXPECT_EQ(kSearch.m_fR, 0.75f);
    ExpectVecNear(kSearch.m_kContactPoint, NiVec3(0.5f, 0.5f, 0), 1e-6f);
    ExpectVecNear(kSearch.GetContactNormal(), NiVec3(0, 1, 0), 1e-6f);
}

TEST(NiCapsuleSphereSearch, CoincidentClosestPointsGiveTheUpNormal) {
    const NiCapsuleVolume kCapsule = AlongX();
    // The centre lies on the segment, so the difference of the closest points is the zero vector
    // and has no direction to normalize; the expected normal is the fixed (0, 0, 1).
    const NiSphereVolume kSphere(NiVec3(0.5f, 0, 0), 1.0f);
    NiCapsuleSphereSearch kSearch(kCapsule, kSphere, 1.0f, kStep, kTolerance, kIterations);
    kSearch.Run(kRest, kRest);
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::OVERLAPPING);
    EXPECT_EQ(kSearch.GetContactNormal(), NiVec3(0, 0, 1));
    EXPECT_EQ(kSearch.m_kContactPoint, NiVec3(0.5f, 0, 0));
}

TEST(NiCapsuleSphereSearch, TouchingAtTheStartIsAContactAtTimeZeroOnTheCapsuleSurface) {
    const NiCapsuleVolume kCapsule = AlongX();
    const NiSphereVolume kSphere(NiVec3(0.5f, 2, 0), 1.0f);
    NiCapsuleSphereSearch kSearch(kCapsule, kSphere, 1.0f, kStep, kTolerance, kIterations);
    // Both volumes are at rest. The contact is still found because the separation at time 0 is
    // judged before equal velocities end the search.
    kSearch.Run(kRest, kRest);
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    EXPECT_EQ(kSearch.m_fContactTime, 0.0f);
    // On a touch the point lies on the capsule's surface, one radius from (0.5, 0, 0) towards the
    // sphere, unlike the halfway point of an overlap.
    ExpectVecNear(kSearch.m_kContactPoint, NiVec3(0.5f, 1, 0), 1e-6f);
    ExpectVecNear(kSearch.GetContactNormal(), NiVec3(0, 1, 0), 1e-6f);
}

TEST(NiCapsuleSphereSearch, HeadOnAlongTheAxisTouchesWhenTheCentresAreTheRadiusSumApart) {
    // The segment ends at (1, 0, 0); the sphere's centre reaches (3, 0, 0) at time 2.
    const NiCapsuleVolume kCapsule = AlongX();
    const NiSphereVolume kSphere(NiVec3(5, 0, 0), 1.0f);
    struct Row {
        NiVec3 kVelocityA, kVelocityB;
        NiVec3 kPoint;
    };
    // All rows close at speed 1 along x, so the time is 2 in each, but the point is where the
    // capsule has got to by then. In the last row the segment's end is at x = 1 + 0.5 * 2 = 2, the
    // radius adds 1, and the shared motion in y carries the point to 3 * 2 = 6.
    const Row akRows[] = {
        {kRest, NiVec3(-1, 0, 0), NiVec3(2, 0, 0)},
        {NiVec3(1, 0, 0), kRest, NiVec3(4, 0, 0)},
        {NiVec3(0.5f, 3, 0), NiVec3(-0.5f, 3, 0), NiVec3(3, 6, 0)},
    };
    for (const Row& kRow : akRows) {
        NiCapsuleSphereSearch kSearch(kCapsule, kSphere, 3.0f, kStep, kTolerance, kIterations);
        kSearch.Run(kRow.kVelocityA, kRow.kVelocityB);
        EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
        EXPECT_NEAR(kSearch.m_fContactTime, 2.0f, 1e-4f);
        ExpectVecNear(kSearch.m_kContactPoint, kRow.kPoint, 2e-4f);
        ExpectVecNear(kSearch.GetContactNormal(), NiVec3(1, 0, 0), 1e-6f);

        // The same approach over a span that ends before the touch.
        NiCapsuleSphereSearch kShort(kCapsule, kSphere, 1.9f, kStep, kTolerance, kIterations);
        // At time 1.9 the centres are still 2.1 apart against a radius sum of 2, so the touch lies
        // beyond the span.
        kShort.Run(kRow.kVelocityA, kRow.kVelocityB);
        EXPECT_EQ(kShort.m_iState, NiContactSearch::NO_CONTACT);
        EXPECT_EQ(kShort.m_fContactTime, kUnset);
    }
}

TEST(NiCapsuleSphereSearch, AZeroRadiusSumTouchesOnlyAtDistanceZero) {
    // Length and radius are both 0, which makes the radius sum 0; its inverse square is then no
    // usable scale for the separation.
    const NiCapsuleVolume kPoint(kRest, NiVec3(1, 0, 0), 0.0f, 0.0f);
    const NiSphereVolume kOnIt(kRest, 0.0f);
    NiCapsuleSphereSearch kAtStart(kPoint, kOnIt, 1.0f, kStep, kTolerance, kIterations);
    kAtStart.Run(kRest, NiVec3(1, 0, 0));
    EXPECT_EQ(kAtStart.m_iState, NiContactSearch::CONTACT);
    EXPECT_EQ(kAtStart.m_fContactTime, 0.0f);

    // Passing at a distance, or straight through the point: never a NaN time.
    for (const NiVec3& kStart : {NiVec3(-1, 1, 0), NiVec3(-1, 0, 0)}) {
        const NiSphereVolume kPassing(kStart, 0.0f);
        NiCapsuleSphereSearch kSearch(kPoint, kPassing, 2.0f, kStep, kTolerance, kIterations);
        kSearch.Run(kRest, NiVec3(1, 0, 0));
        // Both passes are expected to end without a contact, including the second, whose centre
        // runs through the point at time 1.
        EXPECT_EQ(kSearch.m_iState, NiContactSearch::NO_CONTACT);
        EXPECT_FALSE(std::isnan(kSearch.m_fContactTime));
    }
}

TEST(NiCapsuleCapsuleSearch, CrossedCapsulesTouchAtTheirNearestPoints) {
    // The third argument is the segment's half length plus the radius: 1.5 - 0.5 leaves a segment
    // from -1 to 1.
    const NiCapsuleVolume kA(kRest, NiVec3(1, 0, 0), 1.5f, 0.5f);
    const NiCapsuleVolume kB(NiVec3(0, 4, 0), NiVec3(0, 0, 1), 1.5f, 0.5f);
    NiCapsuleCapsuleSearch kSearch(kA, kB, 5.0f, kStep, kTolerance, kIterations);
    kSearch.Run(kRest, NiVec3(0, -1, 0));
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    // The segments are 4 apart and the radii add up to 1, so a gap of 3 closes at speed 1.
    EXPECT_NEAR(kSearch.m_fContactTime, 3.0f, 1e-4f);
    // Both closest points are the middles of their segments, parameter 0.5, where the two lines
    // cross when seen along y.
    EXPECT_NEAR(kSearch.m_fR0, 0.5f, 1e-6f);
    EXPECT_NEAR(kSearch.m_fR1, 0.5f, 1e-6f);
    ExpectVecNear(kSearch.m_kContactPoint, NiVec3(0, 0.5f, 0), 1e-6f);
    ExpectVecNear(kSearch.GetContactNormal(), NiVec3(0, 1, 0), 1e-6f);

    // Overlapping at the start: the middle of the two segment points.
    const NiCapsuleVolume kNear(NiVec3(0, 0.5f, 0), NiVec3(0, 0, 1), 1.5f, 0.5f);
    NiCapsuleCapsuleSearch kOverlap(kA, kNear, 5.0f, kStep, kTolerance, kIterations);
    kOverlap.Run(kRest, kRest);
    EXPECT_EQ(kOverlap.m_iState, NiContactSearch::OVERLAPPING);
    ExpectVecNear(kOverlap.m_kContactPoint, NiVec3(0, 0.25f, 0), 1e-6f);
}

// Corners (-5, -5, 0), (5, -5, 0), (-5, 5, 0): the edges' cross product points up.
constexpr float kTriangle[3][3] = {{-5, -5, 0}, {5, -5, 0}, {-5, 5, 0}};
NiVec3 Corner(int i) { return NiVec3(kTriangle[i][0], kTriangle[i][1], kTriangle[i][2]); }

TEST(NiTriangleContactSearch, VolumesFallingOntoATriangleTouchOnItsFaceWithTheNormalDown) {
    // The segment runs from x = -3 to -1 at y = -2, which lies over the triangle's inside. With
    // radius 1 and height 3 the gap to the face is 2.
    const NiCapsuleVolume kCapsule(NiVec3(-2, -2, 3), NiVec3(1, 0, 0), 2.0f, 1.0f);
    const NiSphereVolume kSphere(NiVec3(-2, -2, 3), 1.0f);
    const NiVec3 kDown(0, 0, -1);

    NiCapsuleTriangleSearch kCapsuleSearch(kCapsule, Corner(0), Corner(1), Corner(2), 3.0f, kStep, kTolerance,
                                           kIterations);
    NiSphereTriangleSearch kSphereSearch(kSphere, Corner(0), Corner(1), Corner(2), 3.0f, kStep, kTolerance,
                                         kIterations);
    // The volume falls, or the triangle rises to meet it: the point is on the triangle
    // where it is at the contact time.
    struct Row {
        NiVec3 kVolume, kTriangle;
        float fPointZ;
    };
    for (const Row& kRow : {Row{kDown, kRest, 0.0f}, Row{kRest, NiVec3(0, 0, 1), 2.0f}}) {
        for (NiTriangleContactSearch* pkSearch :
             std::initializer_list<NiTriangleContactSearch*>{&kCapsuleSearch, &kSphereSearch}) {
            // The same two search objects run once for each row, so Run must not depend on the
            // state or the results left by the previous run.
            pkSearch->Run(kRow.kVolume, kRow.kTriangle);
            EXPECT_EQ(pkSearch->m_iState, NiContactSearch::CONTACT);
            EXPECT_NEAR(pkSearch->m_fContactTime, 2.0f, 1e-4f);
            EXPECT_NEAR(pkSearch->m_kContactPoint.y, -2.0f, 1e-5f);
            EXPECT_NEAR(pkSearch->m_kContactPoint.z, kRow.fPointZ, 2e-4f);
            // The normal points from the volume to the triangle, against the triangle's own upward
            // one, whichever of the two moves.
            EXPECT_EQ(pkSearch->GetContactNormal(), NiVec3(0, 0, -1));
        }
    }
    EXPECT_NEAR(kSphereSearch.m_kContactPoint.x, -2.0f, 1e-5f);
    // The capsule is parallel to the face and touches along a whole line, so x may be anywhere
    // under the segment. The sphere has a single touching point and its x is fixed.
    EXPECT_GE(kCapsuleSearch.m_kContactPoint.x, -3.0f - 1e-5f);
    EXPECT_LE(kCapsuleSearch.m_kContactPoint.x, -1.0f + 1e-5f);
}

// The tests below count on the default box being centred at the origin and reaching 1 along each
// world axis.
NiBoxVolume UnitBox() { return NiBoxVolume(); }

TEST(NiBoxContactSearch, ASphereOrCapsuleReachingAFaceTouchesItWithTheFaceNormal) {
    const NiBoxVolume kBox = UnitBox();
    const NiSphereVolume kSphere(NiVec3(4, 0, 0), 1.0f);
    const NiCapsuleVolume kCapsule(NiVec3(4, 0, 0), NiVec3(0, 0, 1), 2.0f, 1.0f);
    struct Row {
        NiVec3 kBoxVelocity, kOtherVelocity;
        NiVec3 kPoint;
    };
    // The gap is 4 - 1 - 1 = 2. When the box is the one that moves, its face has gone from x = 1
    // to 3 by the contact time, and the point goes with it.
    for (const Row& kRow : {Row{kRest, NiVec3(-1, 0, 0), NiVec3(1, 0, 0)}, Row{NiVec3(1, 0, 0), kRest,
                                                                                NiVec3(3, 0, 0)}}) {
        NiBoxSphereSearch kSphereSearch(kBox, kSphere, 3.0f, kStep, kTolerance, kIterations);
        kSphereSearch.Run(kRow.kBoxVelocity, kRow.kOtherVelocity);
        EXPECT_EQ(kSphereSearch.m_iState, NiContactSearch::CONTACT);
        EXPECT_NEAR(kSphereSearch.m_fContactTime, 2.0f, 1e-4f);
        ExpectVecNear(kSphereSearch.m_kContactPoint, kRow.kPoint, 2e-4f);
        ExpectVecNear(kSphereSearch.GetContactNormal(), NiVec3(1, 0, 0), 1e-6f);

        NiBoxCapsuleSearch kCapsuleSearch(kBox, kCapsule, 3.0f, kStep, kTolerance, kIterations);
        kCapsuleSearch.Run(kRow.kBoxVelocity, kRow.kOtherVelocity);
        EXPECT_EQ(kCapsuleSearch.m_iState, NiContactSearch::CONTACT);
        EXPECT_NEAR(kCapsuleSearch.m_fContactTime, 2.0f, 1e-4f);
        // Only x is checked, because the capsule lies flat against the face and touches along a
        // line in z.
        EXPECT_NEAR(kCapsuleSearch.m_kContactPoint.x, kRow.kPoint.x, 2e-4f);
        // Stays 1 in both rows although the box ends up elsewhere in the second: this is the
        // touching point as seen from the box, not in the world.
        EXPECT_EQ(kCapsuleSearch.m_afQ[0], 1.0f);
        // The capsule lies along the face's edge direction, which the motion does not
        // cross: the face normal alone.
        EXPECT_EQ(kCapsuleSearch.GetContactNormal(), NiVec3(1, 0, 0));
    }
}

TEST(NiBoxCapsuleSearch, ACapsuleMeetingAnEdgeGetsTheEdgeNormal) {
    const NiBoxVolume kBox = UnitBox();
    // Lying along z past the edge x = 1, y = 1, moving in along the diagonal.
    const NiCapsuleVolume kCapsule(NiVec3(3, 3, 0), NiVec3(0, 0, 1), 2.0f, 1.0f);
    NiBoxCapsuleSearch kSearch(kBox, kCapsule, 5.0f, kStep, kTolerance, kIterations);
    kSearch.Run(kRest, NiVec3(-1, -1, 0));
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    // At time t the axis is (2 - t) * sqrt(2) away from the edge. That equals the radius 1 at t =
    // 2 - sqrt(0.5), about 1.29.
    const float fExpected = 2.0f - std::sqrt(0.5f);
    EXPECT_NEAR(kSearch.m_fContactTime, fExpected, 1e-4f);
    // Being at 1 on both coordinates puts the touching point on the edge rather than on a face.
    EXPECT_EQ(kSearch.m_afQ[0], 1.0f);
    EXPECT_EQ(kSearch.m_afQ[1], 1.0f);
    const float fHalf = std::sqrt(0.5f);
    ExpectVecNear(kSearch.GetContactNormal(), NiVec3(fHalf, fHalf, 0), 1e-6f);
}

TEST(NiBoxSphereSearch, TheNormalPointsAtTheSphereWhereItIsAtTheContactTime) {
    // Coming in slantwise, the sphere reaches the face x = 1 at time 2 with its centre at
    // (2, 0, 0); from where it started the face point would be seen along the diagonal.
    const NiBoxVolume kBox = UnitBox();
    const NiSphereVolume kSphere(NiVec3(4, 3, 0), 1.0f);
    NiBoxSphereSearch kSearch(kBox, kSphere, 3.0f, kStep, kTolerance, kIterations);
    kSearch.Run(kRest, NiVec3(-1, -1.5f, 0));
    EXPECT_EQ(kSearch.m_iState, NiContactSearch::CONTACT);
    EXPECT_NEAR(kSearch.m_fContactTime, 2.0f, 1e-4f);
    // The bounds are wider than in the head-on tests: a time error of 1e-4 alone moves the centre
    // by 1.5e-4 in y, which also tilts the normal.
    ExpectVecNear(kSearch.m_kContactPoint, NiVec3(1, 0, 0), 1e-3f);
    ExpectVecNear(kSearch.GetContactNormal(), NiVec3(1, 0, 0), 1e-3f);
}

TEST(NiBoxSphereSearch, OverlapAtTheStartIsPlacedByTheFasterBody) {
    const NiBoxVolume kBox = UnitBox();
    const NiSphereVolume kSphere(NiVec3(1.5f, 0, 0), 1.0f);
    struct Row {
        const char* pcWhat;
        NiVec3 kBoxVelocity, kSphereVelocity;
        NiVec3 kPoint, kNormal;
    };
    // The sphere covers x from 0.5 to 2.5 and the box ends at x = 1. A faster box puts the point
    // on the sphere's surface, 1.5 - 1 = 0.5; a faster sphere puts it on the box's face at 1. At
    // equal speeds it is 0.75, halfway between the two centres. The third row moves the bodies in
    // different directions, so it is the speeds that are compared, not the velocities.
    const Row akRows[] = {
        // Behind the box along its motion: 2 radii back from its centre, seen from the sphere.
        {"box faster", NiVec3(1, 0, 0), kRest, NiVec3(0.5f, 0, 0), NiVec3(1, 0, 0)},
        {"sphere faster", kRest, NiVec3(-1, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 0, 0)},
        {"same speed", NiVec3(0, 1, 0), NiVec3(0, 0, 1), NiVec3(0.75f, 0, 0), NiVec3(1, 0, 0)},
        // Squared speeds differing by 4e-6, within 1e-5 of each other, count as the same.
        {"box a little faster", NiVec3(0, 0.002f, 0), kRest, NiVec3(0.75f, 0, 0), NiVec3(1, 0, 0)},
        {"sphere a little faster", kRest, NiVec3(0, 0.002f, 0), NiVec3(0.75f, 0, 0), NiVec3(1, 0, 0)},
    };
    for (const Row& kRow : akRows) {
        NiBoxSphereSearch kSearch(kBox, kSphere, 1.0f, kStep, kTolerance, kIterations);
        kSearch.Run(kRow.kBoxVelocity, kRow.kSphereVelocity);
        EXPECT_EQ(kSearch.m_iState, NiContactSearch::OVERLAPPING) << kRow.pcWhat;
        EXPECT_EQ(kSearch.m_fContactTime, 0.0f) << kRow.pcWhat;
        ExpectVecNear(kSearch.m_kContactPoint, kRow.kPoint, 1e-6f, kRow.pcWhat);
        ExpectVecNear(kSearch.GetContactNormal(), kRow.kNormal, 1e-6f, kRow.pcWhat);
    }
}

}  // namespace
