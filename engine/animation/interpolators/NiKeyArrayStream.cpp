/*
 * Moves one key array between a stream and memory, leaving the layout of each key to the
 * operations table for its content and kind. NiReadKeyArray reads the header and hands over to
 * NiReadKeysOfKind, which checks the kind, reads the keys and fills derived fields.
 */
#include "engine/animation/interpolators/NiKeyArrayStream.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/core/stream/NiObjectStream.h"

bool NiReadKeyArray(NiObjectStream& kStream, KeyContent eContent, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount,
                    KeyKind& reKind, std::uint8_t& rucStride) {
    // Emptied first so that every early return leaves a consistent empty array. An old pointer is
    // overwritten, not freed, so the caller must release it beforehand.
    rpkKeys = nullptr;
    ruiCount = 0;
    reKind = KeyNone;
    rucStride = 0;
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount)) return false;
    if (uiCount == 0) return true;
    std::uint32_t uiKind = 0;
    if (!kStream.ReadValue(uiKind)) return false;
    return NiReadKeysOfKind(kStream, eContent, uiCount, uiKind, rpkKeys, ruiCount, reKind, rucStride);
}

bool NiReadKeysOfKind(NiObjectStream& kStream, KeyContent eContent, std::uint32_t uiCount, std::uint32_t uiKind,
                      NiAnimKey*& rpkKeys, std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) {
    rpkKeys = nullptr;
    ruiCount = 0;
    reKind = KeyNone;
    rucStride = 0;
    // An empty array's kind is never used, so whatever it says is accepted.
    if (uiCount == 0) return true;
    if (!NiIsKeyPair(eContent, uiKind)) {
        kStream.ReportDamage("NIF file has animation keys of a kind their content does not have.");
        return false;
    }
    // A count of 5 with kind none succeeds with empty outputs and reads no key bytes.
    if (uiKind == KeyNone) return true;
    const KeyKind eKind = static_cast<KeyKind>(uiKind);
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    NiAnimKey* pkKeys = kOps.m_pfnReadKeys(kStream, uiCount);
    if (!pkKeys) return false;
    const std::uint8_t ucStride = NiGetKeySize(eContent, eKind);
    // Needs the complete array, since derived fields can depend on both neighbours.
    kOps.m_pfnFillDerived(pkKeys, uiCount, ucStride);
    rpkKeys = pkKeys;
    ruiCount = uiCount;
    reKind = eKind;
    rucStride = ucStride;
    return true;
}

void NiWriteKeyArray(NiObjectStream& kStream, KeyContent eContent, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                     KeyKind eKind) {
    const KeyOperations& kOps = NiGetKeyOperations(eContent, eKind);
    // An array the reader could not give back is written as empty.
    if (!pkKeys || !kOps.m_pfnWriteKeys || eKind == KeyNone) uiCount = 0;
    // An empty array is the count alone, because the reader stops at 0 without reading a kind.
    kStream.WriteValue(uiCount);
    if (uiCount == 0) return;
    kStream.WriteValue(static_cast<std::uint32_t>(eKind));
    kOps.m_pfnWriteKeys(kStream, pkKeys, uiCount);
}
