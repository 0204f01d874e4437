// Key evaluation at steadily increasing times, the way interpolators call it every frame,
// over 10,000-key arrays of every content/kind pair. Baseline in the same run: a binary
// search (std::upper_bound) and a lerp over plain float arrays of times and values.

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Key times run from 0 to 999.9, so one sweep at kTimeStep takes about 27,000 evaluations before
// the time starts over.
constexpr std::uint32_t kKeyCount = 10000;
constexpr float kKeySpacing = 0.1f;
// About a third of a key per evaluation: most calls stay on the remembered segment.
constexpr float kTimeStep = 0.037f;
constexpr float kEndTime = (kKeyCount - 1) * kKeySpacing;

// Every key's value bytes after its time, filled from a slow wave so rotations stay unit.
void FillKey(NiAnimKey* pkKey, KeyContent eContent, std::uint32_t i) {
    pkKey->m_fTime = static_cast<float>(i) * kKeySpacing;
    const float a = 0.05f * static_cast<float>(i);
    // Writes through raw floats so that one function serves every key type. This relies on each
    // type placing its value directly after the NiAnimKey part. Whatever else a key kind stores is
    // not written here.
    float* pfValue = reinterpret_cast<float*>(reinterpret_cast<char*>(pkKey) + sizeof(NiAnimKey));
    switch (eContent) {
        case ContentFloat: pfValue[0] = std::sin(a); break;
        case ContentPosition:
            pfValue[0] = std::sin(a);
            pfValue[1] = std::cos(a);
            pfValue[2] = a;
            break;
        // cos² + sin² = 1 with the other two components zero, so every key is a unit quaternion.
        case ContentRotation:
            pfValue[0] = std::cos(a);
            pfValue[1] = std::sin(a);
            pfValue[2] = 0.0f;
            pfValue[3] = 0.0f;
            break;
        case ContentColor:
            // The channels are one radian apart, and the scaling keeps them all within 0 to 1.
            for (int c = 0; c < 4; ++c) pfValue[c] = 0.5f + 0.5f * std::sin(a + static_cast<float>(c));
            break;
        // Flips every seven keys: keys 0 to 6 are true, 7 to 13 false, and so on.
        case ContentBool: *reinterpret_cast<bool*>(pfValue) = (i / 7) % 2 == 0; break;
        default: break;
    }
}

// Allocates through the operations of the content/kind pair and returns null if they give no
// array. The caller owns the result and has to release it with m_pfnDeleteArray of the same pair.
NiAnimKey* MakeArray(KeyContent eContent, KeyKind eKind, std::uint32_t uiCount) {
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    NiAnimKey* pkKeys = kOps.m_pfnNewArray(uiCount);
    if (!pkKeys) return nullptr;
    // Key size differs between pairs, so the array can't be indexed as NiAnimKey; keys are reached
    // by byte stride.
    const std::uint8_t ucStride = NiGetKeySize(eContent, eKind);
    for (std::uint32_t i = 0; i < uiCount; ++i) FillKey(NiAnimKey::GetKeyAt(pkKeys, i, ucStride), eContent, i);
    // Runs over the whole array, so it has to come after every key has its time and value.
    kOps.m_pfnFillDerived(pkKeys, uiCount, ucStride);
    return pkKeys;
}

// An Euler key whose three axes hold 10,000 linear angle keys each.
NiAnimKey* MakeEulerArray() {
    // The array holds a single key. Each axis carries its own key array, count, kind and size, and
    // all four must agree because the axis keys are read by them.
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1);
    auto& kKey = *static_cast<NiEulerRotationKey*>(pkKeys);
    for (int i = 0; i < 3; ++i) {
        kKey.m_apkKeys[i] = MakeArray(ContentFloat, KeyLinear, kKeyCount);
        kKey.m_auiNumKeys[i] = kKeyCount;
        kKey.m_aeKeyKind[i] = KeyLinear;
        kKey.m_aucKeySize[i] = NiGetKeySize(ContentFloat, KeyLinear);
    }
    return pkKeys;
}

// Shared by the baseline and all key benchmarks, so they see the same times. The first evaluation
// is at 0.037, and past the last key the time returns to 0, so it never leaves the key range.
template <class Evaluate>
void RunAtIncreasingTimes(benchmark::State& state, Evaluate&& evaluate) {
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += kTimeStep;
        if (fTime > kEndTime) fTime = 0.0f;
        auto kValue = evaluate(fTime);
        benchmark::DoNotOptimize(kValue);
    }
}

void BM_ValueAt(benchmark::State& state, KeyContent eContent, KeyKind eKind) {
    const bool bEuler = eKind == KeyEuler;
    NiAnimKey* pkKeys = bEuler ? MakeEulerArray() : MakeArray(eContent, eKind, kKeyCount);
    // An Euler rotation counts as one key however many its axes hold. A null array becomes a count
    // of 0.
    const std::uint32_t uiCount = pkKeys ? (bEuler ? 1 : kKeyCount) : 0;
    const std::uint8_t ucStride = NiGetKeySize(eContent, eKind);
    // Lives outside the timed loop and is captured by reference, so the segment found by one
    // evaluation is there for the next.
    std::uint32_t uiLast = 0;
    // The switch sits outside the timed loop, so choosing the content costs nothing per
    // evaluation.
    switch (eContent) {
        case ContentFloat:
            RunAtIncreasingTimes(state, [&](float t) { return FloatValueAt(t, pkKeys, eKind, uiCount, uiLast, ucStride); });
            break;
        case ContentPosition:
            RunAtIncreasingTimes(state,
                                 [&](float t) { return PositionValueAt(t, pkKeys, eKind, uiCount, uiLast, ucStride); });
            break;
        case ContentRotation:
            RunAtIncreasingTimes(state,
                                 [&](float t) { return RotationValueAt(t, pkKeys, eKind, uiCount, uiLast, ucStride); });
            break;
        case ContentColor:
            RunAtIncreasingTimes(state, [&](float t) { return ColorValueAt(t, pkKeys, eKind, uiCount, uiLast, ucStride); });
            break;
        case ContentBool:
            RunAtIncreasingTimes(state, [&](float t) { return BoolValueAt(t, pkKeys, eKind, uiCount, uiLast, ucStride); });
            break;
        default: break;
    }
    NiGetKeyOperations(eContent, eKind).m_pfnDeleteArray(pkKeys);
}

void BM_Baseline_UpperBoundLerp(benchmark::State& state) {
    std::vector<float> kTimes(kKeyCount);
    std::vector<float> kValues(kKeyCount);
    for (std::uint32_t i = 0; i < kKeyCount; ++i) {
        kTimes[i] = static_cast<float>(i) * kKeySpacing;
        kValues[i] = std::sin(0.05f * static_cast<float>(i));
    }
    RunAtIncreasingTimes(state, [&](float t) {
        // Leaving out the first and last times keeps i between 1 and 9,999, so both i - 1 and i
        // are valid even at the ends. At t = 0.037 the search stops at 0.1, giving i = 1 and u =
        // 0.37.
        const auto it = std::upper_bound(kTimes.begin() + 1, kTimes.end() - 1, t);
        const std::size_t i = static_cast<std::size_t>(it - kTimes.begin());
        const float u = (t - kTimes[i - 1]) / (kTimes[i] - kTimes[i - 1]);
        return (1.0f - u) * kValues[i - 1] + u * kValues[i];
    });
}
BENCHMARK(BM_Baseline_UpperBoundLerp);

const char* ContentName(KeyContent eContent) {
    switch (eContent) {
        case ContentFloat: return "Float";
        case ContentPosition: return "Position";
        case ContentRotation: return "Rotation";
        case ContentColor: return "Color";
        default: return "Bool";
    }
}

// Indexed directly by the enum value, so the order and number of names must follow KeyKind.
const char* KindName(KeyKind eKind) {
    static const char* const s_apcNames[] = {"None", "Linear", "Bezier", "Tcb", "Euler", "Step"};
    return s_apcNames[eKind];
}

// The initialiser runs during static initialisation and registers one benchmark for every valid
// pair, with names such as BM_ValueAt/Float/Linear. The bool exists only to give the lambda
// something to initialise.
const bool g_bRegistered = [] {
    for (std::uint32_t uiContent = 0; uiContent < KEY_CONTENT_COUNT; ++uiContent) {
        for (std::uint32_t uiKind = 0; uiKind < KEY_KIND_COUNT; ++uiKind) {
            // Not every content can be combined with every kind; pairs that don't exist are
            // skipped before any operations are looked up for them.
            if (!NiIsKeyPair(uiContent, uiKind)) continue;
            const auto eContent = static_cast<KeyContent>(uiContent);
            const auto eKind = static_cast<KeyKind>(uiKind);
            const std::string kName = std::string("BM_ValueAt/") + ContentName(eContent) + "/" + KindName(eKind);
            benchmark::RegisterBenchmark(kName.c_str(), BM_ValueAt, eContent, eKind);
        }
    }
    return true;
}();

}  // namespace
