/*
 * Evaluates key arrays of five contents at a time through one shared search. Each public function
 * picks a content struct, which supplies the value type, the default and the value of a single
 * key. The searching form goes through SearchKeys to SearchPairKeys; the clamping form settles the
 * times at and beyond the ends first and then joins the same path with an index of 0. Euler
 * rotations leave this path early, because their one key holds separate arrays for the axes. The
 * search relies on keys being sorted by time.
 */
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

namespace {

// Per content: the value type, the empty array's value and the value one key holds.
struct FloatContent {
    using Value = float;
    static constexpr KeyContent CONTENT = ContentFloat;
    static float Default() { return 0.0f; }
    static float ValueOf(const NiAnimKey& kKey, KeyKind eKind) { return NiFloatKeyValue(kKey, eKind); }
};

struct PositionContent {
    using Value = NiVec3;
    static constexpr KeyContent CONTENT = ContentPosition;
    static NiVec3 Default() { return NiVec3::ZERO; }
    static NiVec3 ValueOf(const NiAnimKey& kKey, KeyKind eKind) { return NiPositionKeyValue(kKey, eKind); }
};

struct RotationContent {
    using Value = NiQuat;
    static constexpr KeyContent CONTENT = ContentRotation;
    static NiQuat Default() { return NiQuat::IDENTITY; }
    static NiQuat ValueOf(const NiAnimKey& kKey, KeyKind eKind) { return NiRotationKeyValue(kKey, eKind); }
};

struct ColorContent {
    using Value = NiRgba;
    static constexpr KeyContent CONTENT = ContentColor;
    static NiRgba Default() { return NiRgba::BLACK; }
    static NiRgba ValueOf(const NiAnimKey& kKey, KeyKind eKind) {
        // Only these kinds are read as a plain NiColorKey. Another kind gives black without the
        // cast, so its memory is not read through the wrong type.
        return eKind == KeyLinear || eKind == KeyStep || eKind == KeyNone
                   ? static_cast<const NiColorKey&>(kKey).m_kValue
                   : NiRgba::BLACK;
    }
};

struct BoolContent {
    using Value = bool;
    static constexpr KeyContent CONTENT = ContentBool;
    static bool Default() { return false; }
    static bool ValueOf(const NiAnimKey& kKey, KeyKind eKind) {
        // The kind is tested before the cast, so a key of another kind gives false and is not read
        // as a NiBoolKey.
        return (eKind == KeyStep || eKind == KeyNone) && static_cast<const NiBoolKey&>(kKey).m_bValue;
    }
};

// A segment's value, through the pair's interpolation operation.
template <class Content>
typename Content::Value InterpolateSegment(const KeyOperations& kOps, KeyKind, float fU, const NiAnimKey* pkKey0,
                                           const NiAnimKey* pkKey1) {
    // The operation writes its result through a pointer, so Content::Value has to be the type that
    // the operations of this content write.
    typename Content::Value kResult = Content::Default();
    kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &kResult);
    return kResult;
}

// Linear colour keys are blended in line, by the same function their operation calls.
template <>
NiRgba InterpolateSegment<ColorContent>(const KeyOperations& kOps, KeyKind eKind, float fU, const NiAnimKey* pkKey0,
                                        const NiAnimKey* pkKey1) {
    if (eKind == KeyLinear) {
        return NiColorKeyLerp(fU, static_cast<const NiColorKey&>(*pkKey0), static_cast<const NiColorKey&>(*pkKey1));
    }
    NiRgba kResult = ColorContent::Default();
    kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &kResult);
    return kResult;
}

inline float TimeAt(const NiAnimKey* pkKeys, std::uint32_t uiIndex, std::uint8_t ucStride) {
    return NiAnimKey::GetKeyAt(pkKeys, uiIndex, ucStride)->m_fTime;
}

// Scans forward from the remembered key (from key 0 when the time lies before it), four
// keys a step while four remain before the last key, then one at a time; the segment
// found is interpolated, a time past the last key gives the last key, and a segment of
// no length (possible only from a file) gives its later key instead of dividing by 0.
// The keys are at least one, and the pair's operations have an interpolation.
template <class Content>
inline typename Content::Value SearchPairKeys(const KeyOperations& kOps, float fTime, const NiAnimKey* pkKeys,
                                              KeyKind eKind, std::uint32_t uiCount, std::uint32_t& ruiLastIndex,
                                              std::uint8_t ucStride) {
    // The scan below needs a later key to form a segment, so a single key is answered first; its
    // value holds at every time.
    if (uiCount == 1) return Content::ValueOf(*pkKeys, eKind);

    // A remembered index past the end (the array changed under the caller) starts over.
    std::uint32_t uiLast = ruiLastIndex < uiCount ? ruiLastIndex : 0;
    // Time went backwards, as when an animation loops, and the scan only moves forward, so it has
    // to begin again at key 0.
    if (TimeAt(pkKeys, uiLast, ucStride) > fTime) uiLast = 0;
    // The scan starts at the key after the remembered one, so i is at least 1 and i - 1 below
    // cannot wrap round.
    std::uint32_t i = uiLast + 1;
    // The bound keeps i + 3 before the last key. With keys at 0 to 9, a time of 6.5 and a last
    // index of 0, i goes from 1 to 5 in one step; key 7 is not earlier than 6.5, so the single
    // steps take over and stop at 7. The segment is then keys 6 to 7 at a fraction of 0.5.
    while (i + 4 < uiCount && TimeAt(pkKeys, i, ucStride) < fTime && TimeAt(pkKeys, i + 1, ucStride) < fTime &&
           TimeAt(pkKeys, i + 2, ucStride) < fTime && TimeAt(pkKeys, i + 3, ucStride) < fTime) {
        i += 4;
    }
    while (i < uiCount && TimeAt(pkKeys, i, ucStride) < fTime) ++i;
    uiLast = i - 1;
    // The earlier key of the segment is remembered, not the later one, so the next call at a
    // slightly greater time tests this same segment first.
    ruiLastIndex = uiLast;

    const NiAnimKey* pkEarlier = NiAnimKey::GetKeyAt(pkKeys, uiLast, ucStride);
    // The scan ran off the end, so there is no later key, and pkEarlier is the last key.
    if (i == uiCount) return Content::ValueOf(*pkEarlier, eKind);
    const NiAnimKey* pkLater = NiAnimKey::GetKeyAt(pkKeys, i, ucStride);
    const float fSpan = pkLater->m_fTime - pkEarlier->m_fTime;
    if (fSpan == 0.0f) return Content::ValueOf(*pkLater, eKind);
    // The fraction is 0 on the earlier key and 1 on the later one. Before the first key it is
    // negative: keys at 2 and 4 and a time of 1 give -0.5.
    return InterpolateSegment<Content>(kOps, eKind, (fTime - pkEarlier->m_fTime) / fSpan, pkEarlier, pkLater);
}

// Checks what SearchPairKeys takes for granted, and gives the content's default when there are no
// keys or the pair has no interpolation. The caller's last index is then left as it was.
template <class Content>
typename Content::Value SearchKeys(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                                   std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    const KeyOperations& kOps = NiGetKeyOperations(Content::CONTENT, eKind);
    if (uiCount == 0 || !pkKeys || !kOps.m_pfnInterpolate) return Content::Default();
    return SearchPairKeys<Content>(kOps, fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

template <class Content>
typename Content::Value ClampKeys(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                                  std::uint8_t ucStride) {
    // The ends are answered from single keys without interpolating, so here only the pair itself
    // is tested; SearchKeys tests for the interpolation operation.
    if (uiCount == 0 || !pkKeys || !NiIsKeyPair(Content::CONTENT, eKind)) return Content::Default();
    if (fTime <= pkKeys->m_fTime) return Content::ValueOf(*pkKeys, eKind);
    const NiAnimKey* pkLast = NiAnimKey::GetKeyAt(pkKeys, uiCount - 1, ucStride);
    // With one key, this test and the one before it cover the times on both sides, so the search
    // is reached only with two or more keys.
    if (fTime >= pkLast->m_fTime) return Content::ValueOf(*pkLast, eKind);
    // The index is local, so this form keeps nothing between calls and costs a scan from the first
    // key each time.
    std::uint32_t uiLast = 0;
    return SearchKeys<Content>(fTime, pkKeys, eKind, uiCount, uiLast, ucStride);
}

}  // namespace

// With keys at 0, 1 and 2, a time of 1.5 gives index 2, and a time of 1 gives false. On false
// ruiIndex is not written, so callers must test the result before using it. A null array gives
// index 0 whatever the count.
bool FindKeyInsertIndex(float fTime, const NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint32_t& ruiIndex,
                        std::uint8_t ucStride) {
    std::uint32_t i = 0;
    if (pkKeys) {
        while (i < uiCount && TimeAt(pkKeys, i, ucStride) < fTime) ++i;
        if (i < uiCount && TimeAt(pkKeys, i, ucStride) == fTime) return false;
    }
    ruiIndex = i;
    return true;
}

float FloatValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                   std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    return SearchKeys<FloatContent>(fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

float FloatValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount, std::uint8_t ucStride) {
    return ClampKeys<FloatContent>(fTime, pkKeys, eKind, uiCount, ucStride);
}

NiVec3 PositionValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    return SearchKeys<PositionContent>(fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

NiVec3 PositionValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint8_t ucStride) {
    return ClampKeys<PositionContent>(fTime, pkKeys, eKind, uiCount, ucStride);
}

NiQuat RotationValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    // The Euler test comes first because the generic search would read the array as plain rotation
    // keys. The count is only tested for zero, and the caller's last index and stride are not used
    // on this path.
    if (eKind == KeyEuler) {
        if (uiCount == 0 || !pkKeys) return NiQuat::IDENTITY;
        return EulerValueAt(fTime, *static_cast<const NiEulerRotationKey*>(pkKeys));
    }
    return SearchKeys<RotationContent>(fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

NiQuat RotationValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                       std::uint8_t ucStride) {
    // The clamping has to happen on each axis, since the three axes may have keys at different
    // times, so it is left to EulerValueAtClamped.
    if (eKind == KeyEuler) {
        if (uiCount == 0 || !pkKeys) return NiQuat::IDENTITY;
        return EulerValueAtClamped(fTime, *static_cast<const NiEulerRotationKey*>(pkKeys));
    }
    return ClampKeys<RotationContent>(fTime, pkKeys, eKind, uiCount, ucStride);
}

NiRgba ColorValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                    std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    return SearchKeys<ColorContent>(fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

NiRgba ColorValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                    std::uint8_t ucStride) {
    return ClampKeys<ColorContent>(fTime, pkKeys, eKind, uiCount, ucStride);
}

void ColorValuesAt(const float* pfTimes, std::uint32_t uiTimes, NiRgba* pkResults, const NiAnimKey* pkKeys,
                   KeyKind eKind, std::uint32_t uiCount, std::uint8_t ucStride) {
    const KeyOperations& kOps = NiGetKeyOperations(ContentColor, eKind);
    // The operations are looked up and checked once for the whole batch, which SearchPairKeys
    // requires. Each result is still written, so the caller can read the full output array even
    // without keys.
    if (uiCount == 0 || !pkKeys || !kOps.m_pfnInterpolate) {
        for (std::uint32_t i = 0; i < uiTimes; ++i) pkResults[i] = ColorContent::Default();
        return;
    }
    const auto EvaluateAll = [&](KeyKind eLoopKind, std::uint8_t ucLoopStride) {
        for (std::uint32_t i = 0; i < uiTimes; ++i) {
            // A fresh index for each time makes the results independent of the order of the times.
            std::uint32_t uiLast = 0;
            pkResults[i] =
                SearchPairKeys<ColorContent>(kOps, pfTimes[i], pkKeys, eLoopKind, uiCount, uiLast, ucLoopStride);
        }
    };
    // The usual pair gets a loop of its own, with the kind and stride known to the compiler.
    if (eKind == KeyLinear && ucStride == sizeof(NiColorKey)) {
        // Both arguments are constants here, so once the lambda is inlined the kind tests and
        // stride arithmetic can be folded. The results are the same as from the general call
        // below.
        EvaluateAll(KeyLinear, sizeof(NiColorKey));
    } else {
        EvaluateAll(eKind, ucStride);
    }
}

bool BoolValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                 std::uint32_t& ruiLastIndex, std::uint8_t ucStride) {
    return SearchKeys<BoolContent>(fTime, pkKeys, eKind, uiCount, ruiLastIndex, ucStride);
}

bool BoolValueAt(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount, std::uint8_t ucStride) {
    return ClampKeys<BoolContent>(fTime, pkKeys, eKind, uiCount, ucStride);
}
