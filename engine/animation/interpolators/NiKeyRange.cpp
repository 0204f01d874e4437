/*
 * Cuts a time range out of a key array and puts keys on the ends of a range. Both operations look
 * up a table of functions by content and kind, so the key layout matters here only through the
 * stride. A rotation array of kind Euler is the exception: its key holds three float arrays, and
 * both operations call themselves again on each of them.
 */
#include "engine/animation/interpolators/NiKeyRange.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"

namespace {

bool InRange(float fTime, float fStart, float fEnd) { return fTime >= fStart && fTime <= fEnd; }

NiAnimKey* CopyEulerRange(const NiEulerRotationKey& kSource, float fStart, float fEnd, std::uint32_t& ruiNewCount) {
    ruiNewCount = 0;
    NiAnimKey* pkNew = NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnNewArray(1);
    // CopyKeyRange has already checked that this pair has a NewArray, which is why the call above
    // is made without a test.
    if (!pkNew) return nullptr;
    auto& kCopy = *static_cast<NiEulerRotationKey*>(pkNew);
    bool bAnyKeys = false;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t uiAxisCount = 0;
        // The axis content is float, so this call cannot come back into the Euler branch and the
        // recursion stops at one level.
        NiAnimKey* pkAxis = CopyKeyRange(ContentFloat, kSource.m_aeKeyKind[i], kSource.m_apkKeys[i],
                                         kSource.m_auiNumKeys[i], fStart, fEnd, uiAxisCount);
        if (!pkAxis) continue;
        kCopy.m_apkKeys[i] = pkAxis;
        kCopy.m_auiNumKeys[i] = uiAxisCount;
        kCopy.m_aeKeyKind[i] = kSource.m_aeKeyKind[i];
        kCopy.m_aucKeySize[i] = NiGetKeySize(ContentFloat, kSource.m_aeKeyKind[i]);
        bAnyKeys = true;
    }
    if (!bAnyKeys) {
        // No axis array has been attached on this path, so only the empty key itself has to be
        // released.
        NiGetKeyOperations(ContentRotation, KeyEuler).m_pfnDeleteArray(pkNew);
        return nullptr;
    }
    ruiNewCount = 1;
    return pkNew;
}

}  // namespace

NiAnimKey* CopyKeyRange(KeyContent eContent, KeyKind eKind, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                        float fStart, float fEnd, std::uint32_t& ruiNewCount) {
    ruiNewCount = 0;
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    if (uiCount == 0 || !pkKeys || !kOps.m_pfnNewArray) return nullptr;
    if (eContent == ContentRotation && eKind == KeyEuler) {
        return CopyEulerRange(*static_cast<const NiEulerRotationKey*>(pkKeys), fStart, fEnd, ruiNewCount);
    }
    const std::uint8_t ucStride = NiGetKeySize(eContent, eKind);
    // The first pass only counts, so that the new array has the exact size. With keys at 0, 1, 2
    // and 3 and the range [1, 2], two keys are counted, and the second pass stores them at times 0
    // and 1.
    std::uint32_t uiInRange = 0;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (InRange(NiAnimKey::GetKeyAt(pkKeys, i, ucStride)->m_fTime, fStart, fEnd)) ++uiInRange;
    }
    NiAnimKey* pkNew = uiInRange ? kOps.m_pfnNewArray(uiInRange) : nullptr;
    if (!pkNew) return nullptr;
    std::uint32_t uiTo = 0;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const NiAnimKey* pkFrom = NiAnimKey::GetKeyAt(pkKeys, i, ucStride);
        if (!InRange(pkFrom->m_fTime, fStart, fEnd)) continue;
        NiAnimKey* pkTo = NiAnimKey::GetKeyAt(pkNew, uiTo++, ucStride);
        kOps.m_pfnCopyKey(pkTo, pkFrom);
        // The shift comes after the copy and touches only the new key, so the source array keeps
        // its times.
        pkTo->m_fTime -= fStart;
    }
    ruiNewCount = uiInRange;
    return pkNew;
}

void EnsureKeysAt(KeyContent eContent, KeyKind eKind, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount, float fStart,
                  float fEnd) {
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    if (eKind == KeyNone || !kOps.m_pfnInsertKeyAt) return;
    if (eContent == ContentRotation && eKind == KeyEuler) {
        if (ruiCount == 0 || !rpkKeys) return;
        auto& kKey = *static_cast<NiEulerRotationKey*>(rpkKeys);
        for (int i = 0; i < 3; ++i) {
            EnsureKeysAt(ContentFloat, kKey.m_aeKeyKind[i], kKey.m_apkKeys[i], kKey.m_auiNumKeys[i], fStart, fEnd);
            // An insertion moves later keys up by one, so an index remembered from before may now
            // name a different key.
            kKey.m_auiLastIdx[i] = 0;
        }
        return;
    }
    // A single key holds its value at every time, so a second key at fEnd would add nothing.
    if (ruiCount == 1 && rpkKeys && rpkKeys->m_fTime == fStart) return;
    kOps.m_pfnInsertKeyAt(fStart, rpkKeys, ruiCount);
    kOps.m_pfnInsertKeyAt(fEnd, rpkKeys, ruiCount);
}
