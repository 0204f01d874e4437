// The engine's math types against plain loops doing the same float arithmetic on
// float[3] arrays: a million points transformed, a million bounds merged.

#include "engine/core/math/NiBatchMath.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Builds one set of random points, bounds and a transform on first use, then times pairs of
// benchmarks over it, one going through the engine type and one through hand-written float code.
// Shared() hands the same constant Data to both sides, so a pair differs only in layout and
// arithmetic path. Each benchmark allocates its output before the timed loop and overwrites it on
// each pass. The plain loops repeat the transform's translation and scale as literals, so those
// must change together with the values set in Data.
constexpr std::uint32_t kCount = 1'000'000;

struct Float3 {
    float v[3];
};

struct Data {
    std::vector<NiVec3> m_kPoints;
    std::vector<Float3> m_kPlainPoints;
    std::vector<NiSphereBound> m_kBounds;
    std::vector<float> m_kPlainBounds;  // x, y, z, radius
    NiXform m_kXform;

    // Both layouts are sized up front, with the plain bounds taking four floats for each sphere,
    // so the loop below assigns by index and never reallocates.
    Data() : m_kPoints(kCount), m_kPlainPoints(kCount), m_kBounds(kCount), m_kPlainBounds(4 * kCount) {
        std::uint32_t uiSeed = 12345;
        // A linear congruential step whose unsigned overflow wraps by definition, so the sequence
        // repeats from run to run. Bits 16 to 30 give 0 to 32767, mapped to -100 to 100: the first
        // draw is 7584, which becomes about -53.7.
        const auto Next = [&uiSeed] {
            uiSeed = uiSeed * 214013u + 2531011u;
            return static_cast<float>((uiSeed >> 16) & 0x7FFF) / 32767.0f * 200.0f - 100.0f;
        };
        for (std::uint32_t i = 0; i < kCount; ++i) {
            m_kPoints[i] = NiVec3(Next(), Next(), Next());
            // Copied from the stored point, not drawn again: the order in which the three Next()
            // arguments are evaluated is unspecified, and copying keeps both layouts equal
            // whatever the order.
            m_kPlainPoints[i] = {{m_kPoints[i].x, m_kPoints[i].y, m_kPoints[i].z}};
            // The absolute value keeps the radius from going negative; it lies between 0 and 10,
            // small against centres spread over 200 units on each axis.
            m_kBounds[i] = NiSphereBound(NiVec3(Next(), Next(), Next()), std::fabs(Next()) * 0.1f);
            m_kPlainBounds[4 * i] = m_kBounds[i].m_kCenter.x;
            m_kPlainBounds[4 * i + 1] = m_kBounds[i].m_kCenter.y;
            m_kPlainBounds[4 * i + 2] = m_kBounds[i].m_kCenter.z;
            m_kPlainBounds[4 * i + 3] = m_kBounds[i].m_fRadius;
        }
        m_kXform.m_kRotate.FromEulerXYZ(0.3f, -1.2f, 2.1f);
        // Benchmarks below repeat this translation, and the scale after it, as literals; changing
        // one side alone would make the pairs compute different results.
        m_kXform.m_kTranslate = NiVec3(4, -5, 6);
        m_kXform.m_fScale = 1.5f;
    }
};

// The rotation as a plain float[3][3], copied out of the transform.
struct Matrix {
    float m[3][3];
    explicit Matrix(const NiXform& kXform) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] = kXform.m_kRotate.GetEntry(r, c);
        }
    }
    const float* operator[](int r) const { return m[r]; }
};

// The static is built once, on the first call. Benchmarks call this ahead of their timed loop, so
// the million-element setup is not measured.
const Data& Shared() {
    static const Data s_kData;
    return s_kData;
}

// Leaves the scale out, because the batch call it is compared with receives only a rotation and a
// translation.
void BM_TransformPointsPlainFloat3(benchmark::State& kState) {
    const Data& kData = Shared();
    const Matrix m(kData.m_kXform);
    // Held in locals, the entries cannot be changed by the writes through o, so the compiler need
    // not reload them for each point.
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const float t0 = 4, t1 = -5, t2 = 6;
    std::vector<Float3> kOut(kCount);
    for (auto _ : kState) {
        const Float3* pkIn = kData.m_kPlainPoints.data();
        Float3* pkOut = kOut.data();
        for (std::uint32_t i = 0; i < kCount; ++i) {
            const float* p = pkIn[i].v;
            float* o = pkOut[i].v;
            const float x = p[0], y = p[1], z = p[2];
            o[0] = (m00 * x + m01 * y + m02 * z) + t0;
            o[1] = (m10 * x + m11 * y + m12 * z) + t1;
            o[2] = (m20 * x + m21 * y + m22 * z) + t2;
        }
        // Makes the buffer's address escape; the clobber after it then counts as a read of memory,
        // so the stores cannot be dropped as unused.
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_TransformPointsPlainFloat3)->Unit(benchmark::kMillisecond);

void BM_NiBatchTransformPoints(benchmark::State& kState) {
    const Data& kData = Shared();
    std::vector<NiVec3> kOut(kCount);
    for (auto _ : kState) {
        // One call covers the whole array, so call overhead is paid once per pass, not once per
        // point.
        NiBatchTransformPoints(kData.m_kXform.m_kRotate, NiVec3(4, -5, 6), kCount, kData.m_kPoints.data(),
                               kOut.data());
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_NiBatchTransformPoints)->Unit(benchmark::kMillisecond);

void BM_TransformPointsWithScalePlainFloat3(benchmark::State& kState) {
    const Data& kData = Shared();
    const Matrix m(kData.m_kXform);
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const float t0 = 4, t1 = -5, t2 = 6;
    const float s = 1.5f;
    std::vector<Float3> kOut(kCount);
    for (auto _ : kState) {
        const Float3* pkIn = kData.m_kPlainPoints.data();
        Float3* pkOut = kOut.data();
        for (std::uint32_t i = 0; i < kCount; ++i) {
            const float* p = pkIn[i].v;
            float* o = pkOut[i].v;
            const float x = p[0], y = p[1], z = p[2];
            // The scale multiplies the rotated sum before the translation is added: a rotated sum
            // of 10 gives 4 + 10 * 1.5 = 19, so the translation itself stays unscaled.
            o[0] = t0 + (m00 * x + m01 * y + m02 * z) * s;
            o[1] = t1 + (m10 * x + m11 * y + m12 * z) * s;
            o[2] = t2 + (m20 * x + m21 * y + m22 * z) * s;
        }
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_TransformPointsWithScalePlainFloat3)->Unit(benchmark::kMillisecond);

void BM_NiXformApply(benchmark::State& kState) {
    const Data& kData = Shared();
    const NiXform kXform = kData.m_kXform;
    std::vector<NiVec3> kOut(kCount);
    for (auto _ : kState) {
        // Unlike the batch call, this goes through Apply once for each point.
        for (std::uint32_t i = 0; i < kCount; ++i) kOut[i] = kXform.Apply(kData.m_kPoints[i]);
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_NiXformApply)->Unit(benchmark::kMillisecond);

// Each bound merged with its neighbour: small random spheres mostly lie apart, so the
// full merge with its square root runs, not only the containment tests.
void BM_MergeBoundsPlainFloat4(benchmark::State& kState) {
    const Data& kData = Shared();
    std::vector<float> kOut(4 * kCount);
    for (auto _ : kState) {
        for (std::uint32_t i = 0; i < kCount; ++i) {
            const float* b = &kData.m_kPlainBounds[4 * i];
            // The modulo pairs the last bound, 999999, with bound 0 and so keeps the read inside
            // the array.
            const float* o = &kData.m_kPlainBounds[4 * ((i + 1) % kCount)];
            float* out = &kOut[4 * i];
            const float d[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
            const float fDistSqr = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const float fRadiusDiff = o[3] - b[3];
            const float fRadiusDiffSqr = fRadiusDiff * fRadiusDiff;
            // The neighbour o encloses b when the centre distance is at most the radius
            // difference. Comparing squares avoids the root, but squaring loses the sign, hence
            // the first test. With radii 4 and 1 at distance 2, 9 >= 4 and o is the result.
            if (fRadiusDiff >= 0.0f && fRadiusDiffSqr >= fDistSqr) {
                out[0] = o[0];
                out[1] = o[1];
                out[2] = o[2];
                out[3] = o[3];
                continue;
            }
            // Writing b first serves two cases: it is the whole result when b encloses o, and its
            // centre stays when the centres are too close to divide by their distance.
            out[0] = b[0];
            out[1] = b[1];
            out[2] = b[2];
            out[3] = b[3];
            if (fRadiusDiff < 0.0f && fDistSqr <= fRadiusDiffSqr) continue;
            const float fDist = std::sqrt(fDistSqr);
            if (fDist > 1e-6f) {
                // Moves from o's centre towards b's. With o at 0, radius 1, and b at 10, radius 3,
                // f is (10 + 2) / 20 = 0.6, so the centre is 6 and the radius 7, spanning -1 to
                // 13, exactly the outer ends of both spheres.
                const float f = (fDist - fRadiusDiff) / (2.0f * fDist);
                out[0] = o[0] + d[0] * f;
                out[1] = o[1] + d[1] * f;
                out[2] = o[2] + d[2] * f;
            }
            out[3] = (fDist + o[3] + b[3]) * 0.5f;
        }
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_MergeBoundsPlainFloat4)->Unit(benchmark::kMillisecond);

void BM_NiSphereBoundMerge(benchmark::State& kState) {
    const Data& kData = Shared();
    std::vector<NiSphereBound> kOut(kCount);
    for (auto _ : kState) {
        for (std::uint32_t i = 0; i < kCount; ++i) {
            // Merge works in place and the shared bounds are constant, so each result starts as a
            // copy.
            kOut[i] = kData.m_kBounds[i];
            kOut[i].Merge(kData.m_kBounds[(i + 1) % kCount]);
        }
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kCount);
}
BENCHMARK(BM_NiSphereBoundMerge)->Unit(benchmark::kMillisecond);

}  // namespace
