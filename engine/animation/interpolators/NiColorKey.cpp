#include "engine/animation/interpolators/NiColorKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiCurve.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/stream/NiStreamMath.h"

using namespace ni_keys;

namespace {

// File layout: time, r, g, b, a.
struct ColorFormat {
    using Key = NiColorKey;
    static constexpr std::uint32_t FILE_BYTES = 20;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        return kStream.ReadValue(kKey.m_fTime) && NiStreamLoad(kStream, kKey.m_kValue);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        kStream.WriteValue(kKey.m_fTime);
        NiStreamSave(kStream, kKey.m_kValue);
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_kValue == kB.m_kValue;
    }
};

void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<NiRgba*>(pvResult) = NI_DEFAULT_KEY_COLOR;
}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const NiRgba& a = static_cast<const NiColorKey*>(pkKey0)->m_kValue;
    const NiRgba& b = static_cast<const NiColorKey*>(pkKey1)->m_kValue;
    *static_cast<NiRgba*>(pvResult) =
        NiRgba(NiLerp(fU, a.r, b.r), NiLerp(fU, a.g, b.g), NiLerp(fU, a.b, b.b), NiLerp(fU, a.a, b.a));
}

template <KeyKind eKind>
bool InsertColor(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiColorKey>(fTime, rpkKeys, ruiCount,
                                     [fTime](NiColorKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld,
                                             std::uint32_t uiOldCount) {
                                         pkNew[uiIndex].m_kValue =
                                             ColorValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(NiColorKey));
                                     });
}

}  // namespace

bool NiDefineColorKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    if (eKind != KeyNone && eKind != KeyLinear && eKind != KeyStep) return false;
    KeyOperations kOps;
    kOps.m_pfnFillDerived = &FillNothing;
    kOps.m_pfnCopyKey = &CopyWholeKey<NiColorKey>;
    kOps.m_pfnKeysEqual = &KeysEqual<ColorFormat>;
    if (eKind == KeyNone) {
        kOps.m_pfnInsertKeyAt = &InsertNothing;
        kOps.m_pfnDeleteArray = &DeleteNothing;
        kOps.m_pfnNewArray = &NewNothing;
        kOps.m_pfnWriteKeys = &WriteNothing;
        kOps.m_pfnInterpolate = &InterpolateNone;
        kOps.m_pfnReadKeys = &ReadNothing;
    } else {
        kOps.m_pfnInsertKeyAt = eKind == KeyLinear ? &InsertColor<KeyLinear> : &InsertColor<KeyStep>;
        kOps.m_pfnDeleteArray = &DeleteKeys<NiColorKey>;
        kOps.m_pfnNewArray = &NewKeys<NiColorKey>;
        kOps.m_pfnWriteKeys = &WriteKeyRun<ColorFormat>;
        kOps.m_pfnInterpolate = eKind == KeyLinear ? &InterpolateLinear : &InterpolateStep16;
        kOps.m_pfnReadKeys = &ReadKeyRun<ColorFormat>;
    }
    rkOperations = kOps;
    rucStride = sizeof(NiColorKey);
    return true;
}
