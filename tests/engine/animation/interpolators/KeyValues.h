/*
 * Lets a table-driven test handle keys of different contents through one type, a list of floats.
 * SetKey writes a list into a key, the evaluating helpers turn an engine result back into one, and
 * ExpectValuesNear compares two lists component by component. Interpolated goes through the
 * operation table for a single segment, while ValueAt and ClampedValueAt call the per-content
 * functions on a whole array. Content and kind should match the keys passed in, since those arrive
 * as plain NiAnimKey pointers or references.
 */
#pragma once
// Key values of any content as plain float lists, so one table of cases can cover every
// content: float 1 component, position 3, rotation w x y z, colour r g b a, bool 0 or 1.

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace key_test {

using Values = std::vector<float>;

// What Interpolate writes for the segment, into an output that starts as `fStart` in
// every component (so a float output left unchanged shows).
inline Values Interpolated(KeyContent eContent, KeyKind eKind, float fU, const NiAnimKey* pkKey0,
                           const NiAnimKey* pkKey1, float fStart = 0.0f) {
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    switch (eContent) {
        case ContentFloat: {
            // The output's type has to match the content because the table function gets only its
            // address. fStart goes in first, so a call that writes nothing returns fStart.
            float f = fStart;
            kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &f);
            return {f};
        }
        case ContentPosition: {
            NiVec3 v(fStart, fStart, fStart);
            kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &v);
            return {v.x, v.y, v.z};
        }
        case ContentRotation: {
            NiQuat q(fStart, fStart, fStart, fStart);
            kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &q);
            return {q.w, q.x, q.y, q.z};
        }
        case ContentColor: {
            NiRgba c(fStart, fStart, fStart, fStart);
            kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &c);
            return {c.r, c.g, c.b, c.a};
        }
        case ContentBool: {
            // A bool holds only two states, so a start of 9 comes back as 1 if nothing is written.
            bool b = fStart != 0.0f;
            kOps.m_pfnInterpolate(fU, pkKey0, pkKey1, &b);
            return {b ? 1.0f : 0.0f};
        }
        // A content outside these cases yields an empty list without a call through the table, and
        // ExpectValuesNear then fails on the size against a filled one.
        default: return {};
    }
}

// The searching form with a remembered index, or the clamping form.
inline Values ValueAt(KeyContent eContent, KeyKind eKind, float fTime, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                      std::uint8_t ucStride, std::uint32_t* puiLastIndex = nullptr) {
    std::uint32_t uiLast = 0;
    // Without a caller's index the search starts from a local 0 on each call; with one, the index
    // the search leaves behind is visible to the caller and can feed the next call.
    std::uint32_t& ruiLast = puiLastIndex ? *puiLastIndex : uiLast;
    switch (eContent) {
        case ContentFloat: return {FloatValueAt(fTime, pkKeys, eKind, uiCount, ruiLast, ucStride)};
        case ContentPosition: {
            const NiVec3 v = PositionValueAt(fTime, pkKeys, eKind, uiCount, ruiLast, ucStride);
            return {v.x, v.y, v.z};
        }
        case ContentRotation: {
            const NiQuat q = RotationValueAt(fTime, pkKeys, eKind, uiCount, ruiLast, ucStride);
            return {q.w, q.x, q.y, q.z};
        }
        case ContentColor: {
            const NiRgba c = ColorValueAt(fTime, pkKeys, eKind, uiCount, ruiLast, ucStride);
            return {c.r, c.g, c.b, c.a};
        }
        case ContentBool: return {BoolValueAt(fTime, pkKeys, eKind, uiCount, ruiLast, ucStride) ? 1.0f : 0.0f};
        default: return {};
    }
}

inline Values ClampedValueAt(KeyContent eContent, KeyKind eKind, float fTime, const NiAnimKey* pkKeys,
                             std::uint32_t uiCount, std::uint8_t ucStride) {
    switch (eContent) {
        // Leaving out the index argument selects the other overload, so the caller has no index to
        // keep.
        case ContentFloat: return {FloatValueAt(fTime, pkKeys, eKind, uiCount, ucStride)};
        case ContentPosition: {
            const NiVec3 v = PositionValueAt(fTime, pkKeys, eKind, uiCount, ucStride);
            return {v.x, v.y, v.z};
        }
        case ContentRotation: {
            const NiQuat q = RotationValueAt(fTime, pkKeys, eKind, uiCount, ucStride);
            return {q.w, q.x, q.y, q.z};
        }
        case ContentColor: {
            const NiRgba c = ColorValueAt(fTime, pkKeys, eKind, uiCount, ucStride);
            return {c.r, c.g, c.b, c.a};
        }
        case ContentBool: return {BoolValueAt(fTime, pkKeys, eKind, uiCount, ucStride) ? 1.0f : 0.0f};
        default: return {};
    }
}

inline void ExpectValuesNear(const Values& kActual, const Values& kExpected, float fTolerance) {
    // A fatal assertion leaves only this helper, not the test that called it; it keeps the loop
    // from indexing past the end of a shorter kExpected.
    ASSERT_EQ(kActual.size(), kExpected.size());
    for (std::size_t i = 0; i < kActual.size(); ++i) {
        // Zero asks for exact equality, under which -0 still equals 0 and NaN fails.
        if (fTolerance == 0.0f) {
            EXPECT_EQ(kActual[i], kExpected[i]) << "component " << i;
        } else {
            EXPECT_NEAR(kActual[i], kExpected[i], fTolerance) << "component " << i;
        }
    }
}

// Sets a key's time and value (components as above) for any pair; tangents and TCB
// parameters are left as they are.
inline void SetKey(NiAnimKey& kKey, KeyContent eContent, KeyKind eKind, float fTime, const Values& kValue) {
    kKey.m_fTime = fTime;
    // The components are read without a size check, so kValue needs at least as many as the
    // content has, for example four for a rotation.
    switch (eContent) {
        case ContentFloat:
            // Bezier and TCB keys keep their value in key types of their own, so the cast has to
            // follow the kind; linear and step keys share the plain type in the last branch.
            if (eKind == KeyBezier) {
                static_cast<NiFloatBezierKey&>(kKey).m_fValue = kValue[0];
            } else if (eKind == KeyTcb) {
                static_cast<NiFloatTcbKey&>(kKey).m_fValue = kValue[0];
            } else {
                static_cast<NiFloatKey&>(kKey).m_fValue = kValue[0];
            }
            break;
        case ContentPosition: {
            const NiVec3 v(kValue[0], kValue[1], kValue[2]);
            if (eKind == KeyBezier) {
                static_cast<NiPositionBezierKey&>(kKey).m_kValue = v;
            } else if (eKind == KeyTcb) {
                static_cast<NiPositionTcbKey&>(kKey).m_kValue = v;
            } else {
                static_cast<NiPositionKey&>(kKey).m_kValue = v;
            }
            break;
        }
        case ContentRotation: {
            const NiQuat q(kValue[0], kValue[1], kValue[2], kValue[3]);
            if (eKind == KeyBezier) {
                static_cast<NiRotationBezierKey&>(kKey).m_kValue = q;
            } else if (eKind == KeyTcb) {
                static_cast<NiRotationTcbKey&>(kKey).m_kValue = q;
            } else {
                static_cast<NiRotationKey&>(kKey).m_kValue = q;
            }
            break;
        }
        case ContentColor:
            // The kind is not looked at here: one key type serves the colour keys.
            static_cast<NiColorKey&>(kKey).m_kValue = NiRgba(kValue[0], kValue[1], kValue[2], kValue[3]);
            break;
        case ContentBool: static_cast<NiBoolKey&>(kKey).m_bValue = kValue[0] != 0.0f; break;
        default: break;
    }
}

}  // namespace key_test
