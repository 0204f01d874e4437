#include "engine/animation/interpolators/NiRotationKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/stream/NiStreamMath.h"

using namespace ni_keys;

namespace {

// Components of 1e-8 or less are written as 0, as every quaternion in a file is.
NiQuat Written(const NiQuat& kValue) {
    NiQuat kCopy = kValue;
    kCopy.Sanitize();
    return kCopy;
}

// File layouts: time, w, x, y, z (Bezier keys too); TCB adds tension, continuity, bias.
template <class KeyType>
struct QuatFormat {
    using Key = KeyType;
    static constexpr std::uint32_t FILE_BYTES = 20;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        return kStream.ReadValue(kKey.m_fTime) && NiStreamLoad(kStream, kKey.m_kValue);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        kStream.WriteValue(kKey.m_fTime);
        NiStreamSave(kStream, Written(kKey.m_kValue));
    }
    static bool Equal(const Key& kA, const Key& kB);
};

template <>
bool QuatFormat<NiRotationKey>::Equal(const Key& kA, const Key& kB) {
    return kA.m_fTime == kB.m_fTime && kA.m_kValue == kB.m_kValue;
}

template <>
bool QuatFormat<NiRotationBezierKey>::Equal(const Key& kA, const Key& kB) {
    return kA.m_fTime == kB.m_fTime && kA.m_kValue == kB.m_kValue && kA.m_kIntermediate == kB.m_kIntermediate;
}

using RotationFormat = QuatFormat<NiRotationKey>;
using RotationBezierFormat = QuatFormat<NiRotationBezierKey>;

struct RotationTcbFormat {
    using Key = NiRotationTcbKey;
    static constexpr std::uint32_t FILE_BYTES = 32;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        float afTcb[3];
        if (!kStream.ReadValue(kKey.m_fTime) || !NiStreamLoad(kStream, kKey.m_kValue) || !ReadFloats(kStream, afTcb)) {
            return false;
        }
        kKey.m_fTension = afTcb[0];
        kKey.m_fContinuity = afTcb[1];
        kKey.m_fBias = afTcb[2];
        return true;
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        kStream.WriteValue(kKey.m_fTime);
        NiStreamSave(kStream, Written(kKey.m_kValue));
        WriteFloats(kStream, {kKey.m_fTension, kKey.m_fContinuity, kKey.m_fBias});
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_kValue == kB.m_kValue && kA.m_fTension == kB.m_fTension &&
               kA.m_fContinuity == kB.m_fContinuity && kA.m_fBias == kB.m_fBias &&
               kA.m_kOutControl == kB.m_kOutControl && kA.m_kInControl == kB.m_kInControl;
    }
};

// --- Interpolation ----------------------------------------------------------------------

void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<NiQuat*>(pvResult) = NI_IDENTITY_ROTATION;
}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<NiQuat*>(pvResult) = NiQuat::Slerp(fU, static_cast<const NiRotationKey*>(pkKey0)->m_kValue,
                                                    static_cast<const NiRotationKey*>(pkKey1)->m_kValue);
}

void InterpolateBezier(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiRotationBezierKey*>(pkKey0);
    const auto* pkB = static_cast<const NiRotationBezierKey*>(pkKey1);
    *static_cast<NiQuat*>(pvResult) =
        NiQuat::Squad(fU, pkA->m_kValue, pkA->m_kIntermediate, pkB->m_kIntermediate, pkB->m_kValue);
}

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
    for (std::uint32_t i = 1; i < uiCount; ++i) {
        if (NiQuat::Dot(pkKeys[i - 1].m_kValue, pkKeys[i].m_kValue) < 0.0f) {
            pkKeys[i].m_kValue = pkKeys[i].m_kValue.Negated();
        }
    }
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        float& w = pkKeys[i].m_kValue.w;
        if (w > 1.0f) w = 1.0f;
        if (w < -1.0f) w = -1.0f;
    }
}

void FillLinear(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    AlignRotations(static_cast<NiRotationKey*>(pkKeys), uiCount);
}

void FillBezier(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    if (uiCount < 2) return;
    auto* pkBezier = static_cast<NiRotationBezierKey*>(pkKeys);
    AlignRotations(pkBezier, uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const NiQuat& kPrevious = pkBezier[i == 0 ? 0 : i - 1].m_kValue;
        const NiQuat& kNext = pkBezier[i + 1 == uiCount ? i : i + 1].m_kValue;
        pkBezier[i].m_kIntermediate = NiQuat::SquadControlPoint(kPrevious, pkBezier[i].m_kValue, kNext);
    }
}

void FillTcb(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    if (uiCount < 2) return;
    auto* pkTcb = static_cast<NiRotationTcbKey*>(pkKeys);
    AlignRotations(pkTcb, uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiRotationTcbKey& kKey = pkTcb[i];
        const NiRotationTcbKey& kPrevious = pkTcb[i == 0 ? 0 : i - 1];
        const NiRotationTcbKey& kNext = pkTcb[i + 1 == uiCount ? i : i + 1];
        const NiQuat& q = kKey.m_kValue;
        const NiQuat L0 = kPrevious.m_kValue.Conjugate().Multiply(q).Log();
        const NiQuat L1 = q.Conjugate().Multiply(kNext.m_kValue).Log();
        // Keys at one time (only a file can hold them) weigh nothing rather than NaN.
        const float fSpan = kNext.m_fTime - kPrevious.m_fTime;
        const float k0 = fSpan != 0.0f ? (kKey.m_fTime - kPrevious.m_fTime) / fSpan : 0.0f;
        const float k1 = fSpan != 0.0f ? (kNext.m_fTime - kKey.m_fTime) / fSpan : 0.0f;
        const float fLoose = 1.0f - kKey.m_fTension;
        const float fCPlus = 1.0f + kKey.m_fContinuity;
        const float fCMinus = 1.0f - kKey.m_fContinuity;
        const float fBPlus = 1.0f + kKey.m_fBias;
        const float fBMinus = 1.0f - kKey.m_fBias;
        const NiQuat kOutgoing =
            L0.Times(fCPlus * fBPlus).Add(L1.Times(fCMinus * fBMinus)).Times(k0 * fLoose).Subtract(L1).Times(0.5f);
        const NiQuat kIncoming =
            L0.Subtract(L0.Times(fCMinus * fBPlus).Add(L1.Times(fCPlus * fBMinus)).Times(k1 * fLoose)).Times(0.5f);
        kKey.m_kOutControl = q.Multiply(kOutgoing.Exp());
        kKey.m_kInControl = q.Multiply(kIncoming.Exp());
    }
}

// --- Insertion --------------------------------------------------------------------------

template <class Key, KeyKind eKind>
bool InsertRotation(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    const bool bInserted = InsertKeyWith<Key>(
        fTime, rpkKeys, ruiCount,
        [fTime](Key* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            Key& kKey = pkNew[uiIndex];
            kKey.m_kValue = RotationValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(Key));
            if constexpr (eKind == KeyTcb) {
                kKey.m_fTension = 0.0f;
                kKey.m_fContinuity = 0.0f;
                kKey.m_fBias = 0.0f;
            }
        });
    if (!bInserted) return false;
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

bool NiDefineRotationKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    KeyOperations kOps;
    switch (eKind) {
        case KeyNone:
        case KeyLinear:
        case KeyStep:
            kOps.m_pfnFillDerived = &FillLinear;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiRotationKey>;
            kOps.m_pfnNewArray = &NewKeys<NiRotationKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiRotationKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<RotationFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<RotationFormat>;
            kOps.m_pfnReadKeys = &ReadKeyRun<RotationFormat>;
            if (eKind == KeyNone) {
                kOps.m_pfnInsertKeyAt = &InsertNothing;
                kOps.m_pfnDeleteArray = &DeleteNothing;
                kOps.m_pfnNewArray = &NewNothing;
                kOps.m_pfnWriteKeys = &WriteNothing;
                kOps.m_pfnReadKeys = &ReadNothing;
                kOps.m_pfnInterpolate = &InterpolateNone;
            } else if (eKind == KeyLinear) {
                kOps.m_pfnInsertKeyAt = &InsertRotation<NiRotationKey, KeyLinear>;
                kOps.m_pfnInterpolate = &InterpolateLinear;
            } else {
                kOps.m_pfnInsertKeyAt = &InsertRotation<NiRotationKey, KeyStep>;
                kOps.m_pfnInterpolate = &InterpolateStep16;
            }
            rucStride = sizeof(NiRotationKey);
            break;
        case KeyBezier:
            kOps.m_pfnFillDerived = &FillBezier;
            kOps.m_pfnInsertKeyAt = &InsertRotation<NiRotationBezierKey, KeyBezier>;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiRotationBezierKey>;
            kOps.m_pfnNewArray = &NewKeys<NiRotationBezierKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiRotationBezierKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<RotationBezierFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<RotationBezierFormat>;
            kOps.m_pfnInterpolate = &InterpolateBezier;
            kOps.m_pfnReadKeys = &ReadKeyRun<RotationBezierFormat>;
            rucStride = sizeof(NiRotationBezierKey);
            break;
        case KeyTcb:
            kOps.m_pfnFillDerived = &FillTcb;
            kOps.m_pfnInsertKeyAt = &InsertRotation<NiRotationTcbKey, KeyTcb>;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiRotationTcbKey>;
            kOps.m_pfnNewArray = &NewKeys<NiRotationTcbKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiRotationTcbKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<RotationTcbFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<RotationTcbFormat>;
            kOps.m_pfnInterpolate = &InterpolateTcb;
            kOps.m_pfnReadKeys = &ReadKeyRun<RotationTcbFormat>;
            rucStride = sizeof(NiRotationTcbKey);
            break;
        case KeyEuler:
            return NiDefineEulerRotationKeys(rkOperations, rucStride);
        default:
            return false;
    }
    rkOperations = kOps;
    return true;
}
