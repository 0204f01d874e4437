/*
 * Manages the lifetime, copying, comparison and streaming of one owned key array. Content and kind
 * together select the operation table and the stride, so pointer, count, kind and stride must
 * change together. Reading and both copy methods build a new array first and hand it to Replace,
 * which frees the old one and adopts the new.
 */
#include "engine/animation/data/NiKeyArrayHolder.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiKeyArrayStream.h"
#include "engine/animation/interpolators/NiKeyRange.h"

#include <algorithm>

void NiKeyArrayHolder::Free() {
    if (m_pkKeys) {
        // The delete function depends on the kind, so it has to be looked up before the kind is
        // reset below.
        const auto pfnDelete = NiGetKeyOperations(m_eContent, m_eKind).m_pfnDeleteArray;
        if (pfnDelete) pfnDelete(m_pkKeys);
    }
    m_pkKeys = nullptr;
    m_uiCount = 0;
    m_eKind = KeyNone;
    m_ucStride = 0;
}

void NiKeyArrayHolder::Adopt(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    if (!pkKeys || uiCount == 0) {
        m_pkKeys = nullptr;
        m_uiCount = 0;
        m_eKind = KeyNone;
        m_ucStride = 0;
        return;
    }
    m_pkKeys = pkKeys;
    m_uiCount = uiCount;
    m_eKind = eKind;
    // Keys are stepped through by this byte stride, so it is worked out again for each adopted
    // kind.
    m_ucStride = NiGetKeySize(m_eContent, eKind);
}

void NiKeyArrayHolder::Replace(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    // Freeing first would leave the holder adopting a deleted array. Kind and stride stay as they
    // are on this path, and two null pointers take the normal one.
    if (pkKeys == m_pkKeys && pkKeys) {
        // The same array again: only the count may change, and with none left it goes.
        if (uiCount == 0) {
            Free();
        } else {
            m_uiCount = uiCount;
        }
        return;
    }
    Free();
    if (pkKeys && uiCount == 0) {
        // An array the holder will not keep must not leak.
        const auto pfnDelete = NiGetKeyOperations(m_eContent, eKind).m_pfnDeleteArray;
        if (pfnDelete) pfnDelete(pkKeys);
        pkKeys = nullptr;
    }
    Adopt(pkKeys, uiCount, eKind);
}

bool NiKeyArrayHolder::GetTimeRange(float& rfStart, float& rfEnd) const {
    if (!HasKeys()) return false;
    // An Euler array keeps separate keys per axis, so the range is the union of the three. With X
    // keyed from 0 to 2, Y empty and Z from 1 to 5, the result is 0 to 5.
    if (m_eContent == ContentRotation && m_eKind == KeyEuler) {
        const auto* pkEuler = static_cast<const NiEulerRotationKey*>(m_pkKeys);
        bool bAny = false;
        for (int i = 0; i < 3; ++i) {
            if (!pkEuler->m_apkKeys[i] || pkEuler->m_auiNumKeys[i] == 0) continue;
            const float fFirst = pkEuler->m_apkKeys[i]->m_fTime;
            const float fLast =
                NiAnimKey::GetKeyAt(pkEuler->m_apkKeys[i], pkEuler->m_auiNumKeys[i] - 1, pkEuler->m_aucKeySize[i])
                    ->m_fTime;
            // The first axis with keys sets both results outright, so whatever the caller left in
            // them takes no part.
            rfStart = bAny ? std::min(rfStart, fFirst) : fFirst;
            rfEnd = bAny ? std::max(rfEnd, fLast) : fLast;
            bAny = true;
        }
        return bAny;
    }
    // Only the end keys are looked at, which relies on the keys being in time order.
    rfStart = m_pkKeys->m_fTime;
    rfEnd = NiAnimKey::GetKeyAt(m_pkKeys, m_uiCount - 1, m_ucStride)->m_fTime;
    return true;
}

void NiKeyArrayHolder::CopyRangeInto(NiKeyArrayHolder& kDestination, float fStart, float fEnd) const {
    std::uint32_t uiNewCount = 0;
    NiAnimKey* pkCopy = HasKeys() ? CopyKeyRange(m_eContent, m_eKind, m_pkKeys, m_uiCount, fStart, fEnd, uiNewCount)
                                  : nullptr;
    // No copied keys empties the destination. The copy exists before Replace frees anything, so a
    // holder may be its own destination.
    kDestination.Replace(pkCopy, uiNewCount, m_eKind);
}

void NiKeyArrayHolder::CopyInto(NiKeyArrayHolder& kDestination) const {
    NiAnimKey* pkCopy = nullptr;
    const KeyOperations& kOperations = NiGetKeyOperations(m_eContent, m_eKind);
    if (HasKeys() && kOperations.m_pfnNewArray && kOperations.m_pfnCopyKey) {
        pkCopy = kOperations.m_pfnNewArray(m_uiCount);
        for (std::uint32_t i = 0; pkCopy && i < m_uiCount; ++i) {
            kOperations.m_pfnCopyKey(NiAnimKey::GetKeyAt(pkCopy, i, m_ucStride),
                                     NiAnimKey::GetKeyAt(m_pkKeys, i, m_ucStride));
        }
    }
    // If the table lacks an operation or the new array is null, the count passed is 0 and the
    // destination ends up empty.
    kDestination.Replace(pkCopy, pkCopy ? m_uiCount : 0, m_eKind);
}

void NiKeyArrayHolder::EnsureKeysAt(float fStart, float fEnd) {
    if (!HasKeys()) return;
    ::EnsureKeysAt(m_eContent, m_eKind, m_pkKeys, m_uiCount, fStart, fEnd);
}

bool NiKeyArrayHolder::Equals(const NiKeyArrayHolder& kOther) const {
    if (m_uiCount != kOther.m_uiCount || m_eKind != kOther.m_eKind || m_ucStride != kOther.m_ucStride) return false;
    if (m_uiCount == 0) return true;
    if (!m_pkKeys || !kOther.m_pkKeys) return m_pkKeys == kOther.m_pkKeys;
    const auto pfnEqual = NiGetKeyOperations(m_eContent, m_eKind).m_pfnKeysEqual;
    // Without a comparison function, matching count, kind and stride are enough to be equal.
    if (!pfnEqual) return true;
    for (std::uint32_t i = 0; i < m_uiCount; ++i) {
        if (!pfnEqual(*NiAnimKey::GetKeyAt(m_pkKeys, i, m_ucStride),
                      *NiAnimKey::GetKeyAt(kOther.m_pkKeys, i, m_ucStride))) {
            return false;
        }
    }
    return true;
}

bool NiKeyArrayHolder::Read(NiObjectStream& kStream) {
    NiAnimKey* pkKeys = nullptr;
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    // Reading into locals keeps the held array intact on failure. The stride read here is not
    // passed on, since Adopt derives it.
    if (!NiReadKeyArray(kStream, m_eContent, pkKeys, uiCount, eKind, ucStride)) return false;
    Replace(pkKeys, uiCount, eKind);
    return true;
}

void NiKeyArrayHolder::Write(NiObjectStream& kStream) const {
    NiWriteKeyArray(kStream, m_eContent, m_pkKeys, m_uiCount, m_eKind);
}
