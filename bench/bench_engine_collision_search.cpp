// Contact-time searches (capsule/triangle and box/capsule) over random moving shapes,
// against a plain loop that makes the same distance calls at the same times: what the
// search adds to its distance evaluations. The times each search asks for are recorded
// once beforehand by a counting search.

#include "engine/collision/distance/NiBoxDistance.h"
#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/search/NiBoxCapsuleSearch.h"
#include "engine/collision/search/NiCapsuleTriangleSearch.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Times capsule/triangle and box/capsule searches against loops that make only their distance
// calls. MakeCases draws 1024 sets of shapes and velocities and runs each set once through a
// TimeRecorder, which stores the times the search evaluated. The search passes then run fresh
// searches over those cases, while the distance passes replay the stored times. Time measures one
// pass by itself and Compare measures two back to back, both on a const list that is complete
// before the measured loop starts.
constexpr int kCaseCount = 1024;
// The recording search and the timed search both take these four values. They must agree, because
// the distance loops replay the recorded times and stand for the timed search only if it evaluates
// at the same ones.
constexpr float kSpan = 1.0f;
constexpr float kStep = 0.001f;
constexpr float kTolerance = 1e-4f;
constexpr int kIterations = 32;

// The fixed seed gives each new Random the same sequence, so runs of one build measure the same
// cases. Vector draws its components as function arguments, whose order C++ leaves open, so
// another compiler may produce other shapes.
struct Random {
    std::mt19937 m_kEngine{20261214u};
    float Uniform(float fLow, float fHigh) { return std::uniform_real_distribution<float>(fLow, fHigh)(m_kEngine); }
    NiVec3 Vector(float fLow, float fHigh) { return NiVec3(Uniform(fLow, fHigh), Uniform(fLow, fHigh), Uniform(fLow, fHigh)); }
    // Draws again while Vector3Normalise returns less than 0.1, which keeps out vectors too short
    // to give a dependable direction.
    NiVec3 UnitVector() {
        NiVec3 kVector;
        do {
            kVector = Vector(-1.0f, 1.0f);
        } while (Vector3Normalise(kVector) < 0.1f);
        return kVector;
    }
    std::unique_ptr<NiCapsuleVolume> Capsule() {
        const float fRadius = Uniform(0.3f, 1.0f);
        return std::make_unique<NiCapsuleVolume>(Vector(-3.0f, 3.0f), UnitVector(), fRadius + Uniform(0.0f, 1.5f),
                                                 fRadius);
    }
    std::unique_ptr<NiBoxVolume> Box() {
        const NiVec3 kAxis0 = UnitVector();
        // The cross product is perpendicular to kAxis0, but its length is the sine of the angle
        // between the two directions, hence the normalising. kAxis2 comes from two perpendicular
        // unit vectors and needs none.
        NiVec3 kAxis1 = kAxis0.Cross(UnitVector());
        Vector3Normalise(kAxis1);
        const NiVec3 kAxis2 = kAxis0.Cross(kAxis1);
        return std::make_unique<NiBoxVolume>(NiOrientedBox(Vector(-1.0f, 1.0f), kAxis0, kAxis1, kAxis2,
                                                           Uniform(0.2f, 1.5f), Uniform(0.2f, 1.5f),
                                                           Uniform(0.2f, 1.5f)));
    }
};

struct Case {
    // Volumes cannot be copied; the cases hold them.
    std::unique_ptr<NiCapsuleVolume> m_pkCapsule;
    std::unique_ptr<NiBoxVolume> m_pkBox;
    NiVec3 m_akCorner[3];
    NiVec3 m_kVelocityA, m_kVelocityB;
    std::vector<float> m_kTimes;
};

// Records the times at which a search evaluates.
template <class Search>
class TimeRecorder : public Search {
public:
    template <class... Args>
    TimeRecorder(std::vector<float>& kTimes, Args&&... kArgs) : Search(kArgs...), m_kTimes(kTimes) {}
    // Works because Run reaches the distance code through the virtual Evaluate. The result is
    // passed back unchanged, so recording does not alter the path the search takes.
    float Evaluate(const NiVec3& kVelocityA, const NiVec3& kVelocityB, float fTime) override {
        m_kTimes.push_back(fTime);
        return Search::Evaluate(kVelocityA, kVelocityB, fTime);
    }
    std::vector<float>& m_kTimes;
};

std::vector<Case> MakeCases(bool bBox) {
    Random kRandom;
    std::vector<Case> kCases;
    kCases.reserve(kCaseCount);
    for (int i = 0; i < kCaseCount; ++i) {
        // A braced list evaluates its entries from left to right. Both volumes and the corners are
        // drawn whichever search is wanted, so the triangle and box lists hold the same shapes and
        // velocities and differ only in their times.
        Case kCase{kRandom.Capsule(), kRandom.Box(), {kRandom.Vector(-2, 2), kRandom.Vector(-2, 2), kRandom.Vector(-2, 2)},
                   kRandom.Vector(-4, 4), kRandom.Vector(-4, 4), {}};
        if (bBox) {
            TimeRecorder<NiBoxCapsuleSearch> kSearch(kCase.m_kTimes, *kCase.m_pkBox, *kCase.m_pkCapsule, kSpan, kStep,
                                                     kTolerance, kIterations);
            kSearch.Run(kCase.m_kVelocityA, kCase.m_kVelocityB);
        } else {
            TimeRecorder<NiCapsuleTriangleSearch> kSearch(kCase.m_kTimes, *kCase.m_pkCapsule, kCase.m_akCorner[0],
                                                          kCase.m_akCorner[1], kCase.m_akCorner[2], kSpan, kStep,
                                                          kTolerance, kIterations);
            kSearch.Run(kCase.m_kVelocityA, kCase.m_kVelocityB);
        }
        kCases.push_back(std::move(kCase));
    }
    return kCases;
}

// The static builds the cases on the first call only; the library may enter a benchmark function
// several times while it settles the iteration count.
const std::vector<Case>& TriangleCases() {
    static const std::vector<Case> kCases = MakeCases(false);
    return kCases;
}

const std::vector<Case>& BoxCases() {
    static const std::vector<Case> kCases = MakeCases(true);
    return kCases;
}

void CountEvaluations(benchmark::State& kState, const std::vector<Case>& kCases) {
    std::size_t uiEvaluations = 0;
    for (const Case& kCase : kCases) uiEvaluations += kCase.m_kTimes.size();
    // The mean over the cases: 5120 recorded times over 1024 cases would show as 5.
    kState.counters["evaluations_per_search"] = static_cast<double>(uiEvaluations) / kCases.size();
}

void RunCapsuleTriangleSearches(const std::vector<Case>& kCases) {
    for (const Case& kCase : kCases) {
        NiCapsuleTriangleSearch kSearch(*kCase.m_pkCapsule, kCase.m_akCorner[0], kCase.m_akCorner[1],
                                        kCase.m_akCorner[2], kSpan, kStep, kTolerance, kIterations);
        kSearch.Run(kCase.m_kVelocityA, kCase.m_kVelocityB);
        benchmark::DoNotOptimize(kSearch.m_fContactTime);
    }
}

void RunCapsuleTriangleDistances(const std::vector<Case>& kCases) {
    for (const Case& kCase : kCases) {
        const NiLineSegment& kSegment = kCase.m_pkCapsule->GetSegment();
        const NiVec3& kP0 = kCase.m_akCorner[0];
        // The triangle only translates, so its edges hold for each time and are worked out once,
        // outside the inner loop.
        const NiVec3 kE0 = kCase.m_akCorner[1] - kP0;
        const NiVec3 kE1 = kCase.m_akCorner[2] - kP0;
        for (float fTime : kCase.m_kTimes) {
            float fR, fS, fT;
            const float fDistance = SquaredDistanceSegmentTriangle(
                NiLineSegment(kSegment.m_kOrigin + kCase.m_kVelocityA * fTime, kSegment.m_kDirection),
                NiTriangleShape(kP0 + kCase.m_kVelocityB * fTime, kE0, kE1), fR, fS, fT);
            benchmark::DoNotOptimize(fDistance);
        }
    }
}

void RunBoxCapsuleSearches(const std::vector<Case>& kCases) {
    for (const Case& kCase : kCases) {
        NiBoxCapsuleSearch kSearch(*kCase.m_pkBox, *kCase.m_pkCapsule, kSpan, kStep, kTolerance, kIterations);
        kSearch.Run(kCase.m_kVelocityA, kCase.m_kVelocityB);
        benchmark::DoNotOptimize(kSearch.m_fContactTime);
    }
}

void RunBoxCapsuleDistances(const std::vector<Case>& kCases) {
    for (const Case& kCase : kCases) {
        const NiLineSegment& kSegment = kCase.m_pkCapsule->GetSegment();
        NiOrientedBox kBox = kCase.m_pkBox->GetBox();
        // The start centre is kept apart because each recorded time counts from the start. With a
        // velocity of 2, times 0.25 and 0.5 put the centre 0.5 and 1.0 away from kCenter, not 0.5
        // and 1.5.
        const NiVec3 kCenter = kBox.m_kCenter;
        for (float fTime : kCase.m_kTimes) {
            float fR, fQ0, fQ1, fQ2;
            kBox.m_kCenter = kCenter + kCase.m_kVelocityA * fTime;
            const float fDistance = SquaredDistanceSegmentBox(
                NiLineSegment(kSegment.m_kOrigin + kCase.m_kVelocityB * fTime, kSegment.m_kDirection), kBox, fR,
                fQ0, fQ1, fQ2);
            benchmark::DoNotOptimize(fDistance);
        }
    }
}

using Pass = void (*)(const std::vector<Case>&);

template <Pass Run>
void Time(benchmark::State& kState, const std::vector<Case>& kCases) {
    for (auto _ : kState) Run(kCases);
    // An item is one case, not one distance evaluation: 10 iterations count as 10240 items for
    // either pass.
    kState.SetItemsProcessed(static_cast<std::int64_t>(kState.iterations()) * kCases.size());
    CountEvaluations(kState, kCases);
}

// Both passes in turn in every iteration, so that a loaded machine slows both alike;
// "ratio" is the searches' time over the distance loop's.
template <Pass Search, Pass Distances>
void Compare(benchmark::State& kState, const std::vector<Case>& kCases) {
    using Clock = std::chrono::steady_clock;
    Clock::duration kSearchTime{};
    Clock::duration kDistanceTime{};
    for (auto _ : kState) {
        const Clock::time_point kStart = Clock::now();
        Search(kCases);
        const Clock::time_point kMiddle = Clock::now();
        Distances(kCases);
        kSearchTime += kMiddle - kStart;
        kDistanceTime += Clock::now() - kMiddle;
    }
    CountEvaluations(kState, kCases);
    // Converted to double before dividing, since durations with integer counts would truncate: 3
    // ms over 2 ms must give 1.5, not 1.
    kState.counters["ratio"] = std::chrono::duration<double>(kSearchTime).count() /
                               std::chrono::duration<double>(kDistanceTime).count();
}

// TriangleCases() is evaluated as an argument, before Time enters its measured loop, so building
// the cases is not counted.
void CapsuleTriangleSearch(benchmark::State& kState) { Time<RunCapsuleTriangleSearches>(kState, TriangleCases()); }
void CapsuleTriangleDistanceLoop(benchmark::State& kState) {
    Time<RunCapsuleTriangleDistances>(kState, TriangleCases());
}
void CapsuleTriangleRatio(benchmark::State& kState) {
    Compare<RunCapsuleTriangleSearches, RunCapsuleTriangleDistances>(kState, TriangleCases());
}
void BoxCapsuleSearch(benchmark::State& kState) { Time<RunBoxCapsuleSearches>(kState, BoxCases()); }
void BoxCapsuleDistanceLoop(benchmark::State& kState) { Time<RunBoxCapsuleDistances>(kState, BoxCases()); }
void BoxCapsuleRatio(benchmark::State& kState) {
    Compare<RunBoxCapsuleSearches, RunBoxCapsuleDistances>(kState, BoxCases());
}
BENCHMARK(CapsuleTriangleSearch);
BENCHMARK(CapsuleTriangleDistanceLoop);
BENCHMARK(CapsuleTriangleRatio);
BENCHMARK(BoxCapsuleSearch);
BENCHMARK(BoxCapsuleDistanceLoop);
BENCHMARK(BoxCapsuleRatio);

}  // namespace
