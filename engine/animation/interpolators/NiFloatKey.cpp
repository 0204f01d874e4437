#include "engine/animation/interpolators/NiFloatKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiCurve.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

using namespace ni_keys;

namespace {

// File layouts: time, value; Bezier adds the two tangents as f32; TCB adds tension,
// continuity and bias.
struct FloatFormat {
    using Key = NiFloatKey;
    static constexpr std::uint32_t FILE_BYTES = 8;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        float af[2];
        if (!ReadFloats(kStream, af)) return false;
        kKey.m_fTime = af[0];
        kKey.m_fValue = af[1];
        return true;
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        WriteFloats(kStream, {kKey.m_fTime, kKey.m_fValue});
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_fValue == kB.m_fValue;
    }
};

struct FloatBezierFormat {
    using Key = NiFloatBezierKey;
    static constexpr std::uint32_t FILE_BYTES = 16;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        float af[4];
        if (!ReadFloats(kStream, af)) return false;
        kKey.m_fTime = af[0];
        kKey.m_fValue = af[1];
        kKey.m_kInTangent.SetFloat(af[2]);
        kKey.m_kOutTangent.SetFloat(af[3]);
        return true;
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        WriteFloats(kStream, {kKey.m_fTime, kKey.m_fValue, kKey.m_kInTangent.GetFloat(),
                              kKey.m_kOutTangent.GetFloat()});
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_fValue == kB.m_fValue &&
               kA.m_kInTangent.GetFloat() == kB.m_kInTangent.GetFloat() &&
               kA.m_kOutTangent.GetFloat() == kB.m_kOutTangent.GetFloat();
    }
};

struct FloatTcbFormat {
    using Key = NiFloatTcbKey;
    static constexpr std::uint32_t FILE_BYTES = 20;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        float af[5];
        if (!ReadFloats(kStream, af)) return false;
        kKey.m_fTime = af[0];
        kKey.m_fValue = af[1];
        kKey.m_fTension = af[2];
        kKey.m_fContinuity = af[3];
        kKey.m_fBias = af[4];
        return true;
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        WriteFloats(kStream, {kKey.m_fTime, kKey.m_fValue, kKey.m_fTension, kKey.m_fContinuity, kKey.m_fBias});
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_fValue == kB.m_fValue && kA.m_fTension == kB.m_fTension &&
               kA.m_fContinuity == kB.m_fContinuity && kA.m_fBias == kB.m_fBias &&
               kA.m_fInTangent == kB.m_fInTangent && kA.m_fOutTangent == kB.m_fOutTangent;
    }
};

// --- Interpolation ----------------------------------------------------------------------

// Kind none leaves the output as it is.
void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void*) {}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<float*>(pvResult) = NiLerp(fU, static_cast<const NiFloatKey*>(pkKey0)->m_fValue,
                                            static_cast<const NiFloatKey*>(pkKey1)->m_fValue);
}

void InterpolateStep(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<float*>(pvResult) = static_cast<const NiFloatKey*>(fU < 1.0f ? pkKey0 : pkKey1)->m_fValue;
}

void InterpolateBezier(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiFloatBezierKey*>(pkKey0);
    const auto* pkB = static_cast<const NiFloatBezierKey*>(pkKey1);
    *static_cast<float*>(pvResult) =
        NiHermite(fU, pkA->m_fValue, pkA->m_kOutTangent.GetFloat(), pkB->m_fValue, pkB->m_kInTangent.GetFloat());
}

void InterpolateTcb(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiFloatTcbKey*>(pkKey0);
    const auto* pkB = static_cast<const NiFloatTcbKey*>(pkKey1);
    *static_cast<float*>(pvResult) = NiHermite(fU, pkA->m_fValue, pkA->m_fOutTangent, pkB->m_fValue, pkB->m_fInTangent);
}

// --- Derived fields ---------------------------------------------------------------------

void FillTcb(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    FillTcbTangents<NiFloatTcbKey, float, &NiFloatTcbKey::m_fValue, &NiFloatTcbKey::m_fInTangent,
                    &NiFloatTcbKey::m_fOutTangent>(static_cast<NiFloatTcbKey*>(pkKeys), uiCount);
}

// --- Insertion --------------------------------------------------------------------------

template <KeyKind eKind>
bool InsertPlain(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiFloatKey>(fTime, rpkKeys, ruiCount,
                                     [fTime](NiFloatKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld,
                                             std::uint32_t uiOldCount) {
                                         pkNew[uiIndex].m_fValue =
                                             FloatValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(NiFloatKey));
                                     });
}

// Between two keys the tangents are split so the curve keeps its values (to the 1/128
// step of the stored tangents); outside the keys the new key is flat.
bool InsertBezier(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiFloatBezierKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiFloatBezierKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiFloatBezierKey& kKey = pkNew[uiIndex];
            kKey.m_fValue = FloatValueAt(fTime, pkOld, KeyBezier, uiOldCount, sizeof(NiFloatBezierKey));
            kKey.m_kInTangent.Clear();
            kKey.m_kOutTangent.Clear();
            if (uiIndex == 0 || uiIndex == uiOldCount) return;
            NiFloatBezierKey& kEarlier = pkNew[uiIndex - 1];
            NiFloatBezierKey& kLater = pkNew[uiIndex + 1];
            if (!(kEarlier.m_fTime < fTime && fTime < kLater.m_fTime)) return;
            float fOut0 = kEarlier.m_kOutTangent.GetFloat();
            float fIn1 = kLater.m_kInTangent.GetFloat();
            float fIn = 0.0f;
            float fOut = 0.0f;
            NiSplitHermite(kEarlier.m_fValue, kEarlier.m_fTime, &fOut0, kLater.m_fValue, kLater.m_fTime, &fIn1, fTime,
                           fIn, fOut);
            kEarlier.m_kOutTangent.SetFloat(fOut0);
            kLater.m_kInTangent.SetFloat(fIn1);
            kKey.m_kInTangent.SetFloat(fIn);
            kKey.m_kOutTangent.SetFloat(fOut);
        });
}

bool InsertTcb(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    const bool bInserted = InsertKeyWith<NiFloatTcbKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiFloatTcbKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiFloatTcbKey& kKey = pkNew[uiIndex];
            kKey.m_fValue = FloatValueAt(fTime, pkOld, KeyTcb, uiOldCount, sizeof(NiFloatTcbKey));
            kKey.m_fTension = 0.0f;
            kKey.m_fContinuity = 0.0f;
            kKey.m_fBias = 0.0f;
        });
    if (bInserted) FillTcb(rpkKeys, ruiCount, sizeof(NiFloatTcbKey));
    return bInserted;
}

}  // namespace

bool NiDefineFloatKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    KeyOperations kOps;
    switch (eKind) {
        case KeyNone:
        case KeyLinear:
        case KeyStep:
            kOps.m_pfnFillDerived = &FillNothing;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiFloatKey>;
            kOps.m_pfnNewArray = &NewKeys<NiFloatKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiFloatKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<FloatFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<FloatFormat>;
            kOps.m_pfnReadKeys = &ReadKeyRun<FloatFormat>;
            if (eKind == KeyNone) {
                kOps.m_pfnInsertKeyAt = &InsertNothing;
                kOps.m_pfnDeleteArray = &DeleteNothing;
                kOps.m_pfnNewArray = &NewNothing;
                kOps.m_pfnWriteKeys = &WriteNothing;
                kOps.m_pfnReadKeys = &ReadNothing;
                kOps.m_pfnInterpolate = &InterpolateNone;
            } else if (eKind == KeyLinear) {
                kOps.m_pfnInsertKeyAt = &InsertPlain<KeyLinear>;
                kOps.m_pfnInterpolate = &InterpolateLinear;
            } else {
                kOps.m_pfnInsertKeyAt = &InsertPlain<KeyStep>;
                kOps.m_pfnInterpolate = &InterpolateStep;
            }
            rucStride = sizeof(NiFloatKey);
            break;
        case KeyBezier:
            kOps.m_pfnFillDerived = &FillNothing;
            kOps.m_pfnInsertKeyAt = &InsertBezier;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiFloatBezierKey>;
            kOps.m_pfnNewArray = &NewKeys<NiFloatBezierKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiFloatBezierKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<FloatBezierFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<FloatBezierFormat>;
            kOps.m_pfnInterpolate = &InterpolateBezier;
            kOps.m_pfnReadKeys = &ReadKeyRun<FloatBezierFormat>;
            rucStride = sizeof(NiFloatBezierKey);
            break;
        case KeyTcb:
            kOps.m_pfnFillDerived = &FillTcb;
            kOps.m_pfnInsertKeyAt = &InsertTcb;
            kOps.m_pfnDeleteArray = &DeleteKeys<NiFloatTcbKey>;
            kOps.m_pfnNewArray = &NewKeys<NiFloatTcbKey>;
            kOps.m_pfnCopyKey = &CopyWholeKey<NiFloatTcbKey>;
            kOps.m_pfnWriteKeys = &WriteKeyRun<FloatTcbFormat>;
            kOps.m_pfnKeysEqual = &KeysEqual<FloatTcbFormat>;
            kOps.m_pfnInterpolate = &InterpolateTcb;
            kOps.m_pfnReadKeys = &ReadKeyRun<FloatTcbFormat>;
            rucStride = sizeof(NiFloatTcbKey);
            break;
        default:
            return false;
    }
    rkOperations = kOps;
    return true;
}
