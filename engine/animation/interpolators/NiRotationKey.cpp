/*
 * Builds the table of operations for each rotation key kind, with NiDefineRotationKeys choosing
 * the format, fill, insertion and interpolation functions and the key size. Filling first brings
 * neighbouring quaternions to matching signs, then derives the Bezier and TCB controls from them.
 * Interpolation only reads those controls, so a fill has to follow any change to the keys.
 * Insertion takes the new key's value from the old array and then refills the whole new one.
 */
#include "engine/animation/interpolators/NiRotationKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include <algorithm>

using namespace ni_keys;

namespace {

// File layouts: time, w, x, y, z (Bezier keys too); TCB adds tension, continuity, bias.
using RotationFormat = PlainFormat<NiRotationKey, &NiRotationKey::m_kValue>;

// Compares the derived quaternion alone; time and value are no part of this test.
struct Intermediate {
    static bool Equal(const NiRotationBezierKey& kA, const NiRotationBezierKey& kB) {
        return kA.m_kIntermediate == kB.m_kIntermediate;
    }
};
using RotationBezierFormat = PlainFormat<NiRotationBezierKey, &NiRotationBezierKey::m_kValue, Intermediate>;

struct Controls {
    static bool Equal(const NiRotationTcbKey& kA, const NiRotationTcbKey& kB) {
        return kA.m_kOutControl == kB.m_kOutControl && kA.m_kInControl == kB.m_kInControl;
    }
};
using RotationTcbFormat = TcbFormat<NiRotationTcbKey, &NiRotationTcbKey::m_kValue, Controls>;

// --- Interpolation ----------------------------------------------------------------------

void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<NiQuat*>(pvResult) = NiQuat::IDENTITY;
}

// Runs from key 0 at fU 0 to key 1 at fU 1, and counts on FillLinear having matched the signs of
// the two keys.
void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<NiQuat*>(pvResult) = NiQuat::Slerp(fU, static_cast<const NiRotationKey*>(pkKey0)->m_kValue,
                                                    static_cast<const NiRotationKey*>(pkKey1)->m_kValue);
}

// The segment is shaped by the intermediates of both its ends, so both keys must have been through
// FillBezier.
void InterpolateBezier(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiRotationBezierKey*>(pkKey0);
    const auto* pkB = static_cast<const NiRotationBezierKey*>(pkKey1);
    *static_cast<NiQuat*>(pvResult) =
        NiQuat::Squad(fU, pkA->m_kValue, pkA->m_kIntermediate, pkB->m_kIntermediate, pkB->m_kValue);
}

// A segment leaves its first key by the outgoing control and reaches its second by the incoming
// one; swapping them would apply the wrong side's tangent at each end.
void InterpolateTcb(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiRotationTcbKey*>(pkKey0);
    const auto* pkB = static_cast<const NiRotationTcbKey*>(pkKey1);
    *static_cast<NiQuat*>(pvResult) =
        NiQuat::Squad(fU, pkA->m_kValue, pkA->m_kOutControl, pkB->m_kInControl, pkB->m_kValue);
}

// --- Derived fields ---------------------------------------------------------------------

// Each key turned to the same hemisphere as the one before it, so every segment takes the
// short arc; w kept inside [-1, 1] for the logarithms.
template <class Key>
void AlignRotations(Key* pkKeys, std::uint32_t uiCount) {
    // Negating a quaternion keeps its rotation. The pass runs forward because each key is compared
    // with a predecessor that may just have been turned: for w values 1, -1, 1 with zero vectors,
    // key 1 becomes 1, and key 2 then has a dot product of 1 and stays.
    for (std::uint32_t i = 1; i < uiCount; ++i) {
        if (NiQuat::Dot(pkKeys[i - 1].m_kValue, pkKeys[i].m_kValue) < 0.0f) {
            pkKeys[i].m_kValue = pkKeys[i].m_kValue.Negated();
        }
    }
    // Starts at 0, unlike the loop above, because the first key is never turned but still needs
    // its w limited.
    for (std::uint32_t i = 0; i < uiCount; ++i) pkKeys[i].m_kValue.w = std::clamp(pkKeys[i].m_kValue.w, -1.0f, 1.0f);
}

// The neighbours of key i; an end key stands in for its missing neighbour.
template <class Key>
const Key& PreviousKey(const Key* pkKeys, std::uint32_t i) {
    // The test for 0 also keeps the unsigned index from wrapping.
    return pkKeys[i == 0 ? 0 : i - 1];
}

template <class Key>
const Key& NextKey(const Key* pkKeys, std::uint32_t uiCount, std::uint32_t i) {
    // With three keys, key 1 gets key 2, and key 2 gets itself.
    return pkKeys[i + 1 == uiCount ? i : i + 1];
}

void FillLinear(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    AlignRotations(static_cast<NiRotationKey*>(pkKeys), uiCount);
}

void FillBezier(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    // A lone key has no segment, so it is left as it is: neither turned, clamped nor given an
    // intermediate.
    if (uiCount < 2) return;
    auto* pkBezier = static_cast<NiRotationBezierKey*>(pkKeys);
    // Signs must be settled before the controls are derived, since each control depends on three
    // neighbouring values. The loop below writes intermediates only, so its order does not matter.
    AlignRotations(pkBezier, uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        pkBezier[i].m_kIntermediate = NiQuat::SquadControlPoint(
            PreviousKey(pkBezier, i).m_kValue, pkBezier[i].m_kValue, NextKey(pkBezier, uiCount, i).m_kValue);
    }
}

// The outgoing and incoming controls of a TCB key from the logarithms of the turns from
// its previous key and to its next one.
void SetTcbControls(NiRotationTcbKey& kKey, const NiRotationTcbKey& kPrevious, const NiRotationTcbKey& kNext) {
    const NiQuat& q = kKey.m_kValue;
    // Both turns are expressed relative to a key's own frame. At an end key the missing neighbour
    // is the key itself, so that turn is the identity and its logarithm is zero.
    const NiQuat L0 = kPrevious.m_kValue.Conjugate().Multiply(q).Log();
    const NiQuat L1 = q.Conjugate().Multiply(kNext.m_kValue).Log();
    // Keys at one time (only a file can hold them) weigh nothing rather than NaN.
    const float fSpan = kNext.m_fTime - kPrevious.m_fTime;
    // The shares of the span before and after the key. For times 0, 1 and 4 they are 0.25 and
    // 0.75; for a first key they are 0 and 1.
    const float k0 = fSpan != 0.0f ? (kKey.m_fTime - kPrevious.m_fTime) / fSpan : 0.0f;
    const float k1 = fSpan != 0.0f ? (kNext.m_fTime - kKey.m_fTime) / fSpan : 0.0f;
    const float fLoose = 1.0f - kKey.m_fTension;
    const float fCPlus = 1.0f + kKey.m_fContinuity;
    const float fCMinus = 1.0f - kKey.m_fContinuity;
    const float fBPlus = 1.0f + kKey.m_fBias;
    const float fBMinus = 1.0f - kKey.m_fBias;
    // With tension, continuity and bias 0 and evenly spaced keys, both results come to (L0 - L1) /
    // 4, so the two controls coincide, and they equal the key's value when the turns on both sides
    // match. Tension 1 removes the weighted sum and leaves -L1 / 2 going out and L0 / 2 coming in.
    const NiQuat kOutgoing =
        L0.Times(fCPlus * fBPlus).Add(L1.Times(fCMinus * fBMinus)).Times(k0 * fLoose).Subtract(L1).Times(0.5f);
    const NiQuat kIncoming =
        L0.Subtract(L0.Times(fCMinus * fBPlus).Add(L1.Times(fCPlus * fBMinus)).Times(k1 * fLoose)).Times(0.5f);
    // The tangents are relative to this key, so each is turned back into a rotation and applied on
    // the right of q.
    kKey.m_kOutControl = q.Multiply(kOutgoing.Exp());
    kKey.m_kInControl = q.Multiply(kIncoming.Exp());
}

void FillTcb(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    // As with Bezier keys, a single key keeps its fields untouched.
    if (uiCount < 2) return;
    auto* pkTcb = static_cast<NiRotationTcbKey*>(pkKeys);
    AlignRotations(pkTcb, uiCount);
    // Only controls are written here, so each key still sees its neighbours' aligned values.
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        SetTcbControls(pkTcb[i], PreviousKey(pkTcb, i), NextKey(pkTcb, uiCount, i));
    }
}

// --- Insertion --------------------------------------------------------------------------

template <class Key, KeyKind eKind>
bool InsertRotation(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    // The key kind is a template argument because linear and step keys share one struct but must
    // be evaluated differently.
    const bool bInserted = InsertKeyWith<Key>(
        fTime, rpkKeys, ruiCount,
        [fTime](Key* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            Key& kKey = pkNew[uiIndex];
            // Evaluated over the old array, because the slot being filled in the new one has no
            // value yet. The new key therefore starts on the existing curve.
            kKey.m_kValue = RotationValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(Key));
            // Zeros are neutral: every tension, continuity and bias factor in SetTcbControls
            // becomes 1.
            if constexpr (eKind == KeyTcb) {
                kKey.m_fTension = 0.0f;
                kKey.m_fContinuity = 0.0f;
                kKey.m_fBias = 0.0f;
            }
        });
    if (!bInserted) return false;
    // The whole array is refilled with the updated count, since the new key is now a neighbour of
    // the keys beside it and changes their controls. The curve around it can shift a little as a
    // result.
    if constexpr (eKind == KeyBezier) {
        FillBezier(rpkKeys, ruiCount, sizeof(Key));
    } else if constexpr (eKind == KeyTcb) {
        FillTcb(rpkKeys, ruiCount, sizeof(Key));
    } else {
        FillLinear(rpkKeys, ruiCount, sizeof(Key));
    }
    return true;
}

}  // namespace

// Quaternion keys are turned to one hemisphere whenever their derived fields are filled;
// none, linear and step keys have nothing more to fill.
bool NiDefineRotationKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    switch (eKind) {
        case KeyNone:
            // The format's table is assigned first and single entries replaced after it; the other
            // order would overwrite them.
            rkOperations = NoneOperations<RotationFormat>();
            rkOperations.m_pfnFillDerived = &FillLinear;
            rkOperations.m_pfnInsertKeyAt = &InsertNothing;
            rkOperations.m_pfnInterpolate = &InterpolateNone;
            rucStride = sizeof(NiRotationKey);
            return true;
        case KeyLinear:
        case KeyStep:
            rkOperations = ArrayOperations<RotationFormat>();
            rkOperations.m_pfnFillDerived = &FillLinear;
            // Step and linear keys differ only in how they insert and interpolate; layout, fill
            // and stride are the same.
            rkOperations.m_pfnInsertKeyAt = eKind == KeyLinear ? &InsertRotation<NiRotationKey, KeyLinear>
                                                               : &InsertRotation<NiRotationKey, KeyStep>;
            rkOperations.m_pfnInterpolate = eKind == KeyLinear ? &InterpolateLinear : &InterpolateStep16;
            rucStride = sizeof(NiRotationKey);
            return true;
        case KeyBezier:
            rkOperations = ArrayOperations<RotationBezierFormat>();
            rkOperations.m_pfnFillDerived = &FillBezier;
            rkOperations.m_pfnInsertKeyAt = &InsertRotation<NiRotationBezierKey, KeyBezier>;
            rkOperations.m_pfnInterpolate = &InterpolateBezier;
            rucStride = sizeof(NiRotationBezierKey);
            return true;
        case KeyTcb:
            rkOperations = ArrayOperations<RotationTcbFormat>();
            rkOperations.m_pfnFillDerived = &FillTcb;
            rkOperations.m_pfnInsertKeyAt = &InsertRotation<NiRotationTcbKey, KeyTcb>;
            rkOperations.m_pfnInterpolate = &InterpolateTcb;
            // The largest plain rotation key, at 64 bytes, still fits the 8-bit stride.
            rucStride = sizeof(NiRotationTcbKey);
            return true;
        case KeyEuler:
            return NiDefineEulerRotationKeys(rkOperations, rucStride);
        default:
            // Both outputs are left untouched here, so the result must be checked before they are
            // used.
            return false;
    }
}
