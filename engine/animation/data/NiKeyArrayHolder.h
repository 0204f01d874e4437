#pragma once
// One owned key array of a fixed content with its count, kind and stride: the part the
// key-data objects share. The array is freed with its kind's DeleteArray (an Euler key
// frees its axis arrays with it).

#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

class NiObjectStream;

class NiKeyArrayHolder {
public:
    explicit NiKeyArrayHolder(KeyContent eContent) : m_eContent(eContent) {}
    ~NiKeyArrayHolder() { Free(); }
    NiKeyArrayHolder(const NiKeyArrayHolder&) = delete;
    NiKeyArrayHolder& operator=(const NiKeyArrayHolder&) = delete;

    // Frees the current array, then adopts the new one; a null array or a count of 0
    // leaves the holder empty (and the given array is freed when it is not null).
    void Replace(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind);
    // Adopts without freeing the current array (fresh holders only).
    void Adopt(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind);

    NiAnimKey* GetKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
        ruiCount = m_uiCount;
        reKind = m_eKind;
        rucStride = m_ucStride;
        return m_pkKeys;
    }
    NiAnimKey* GetKeys() const { return m_pkKeys; }
    std::uint32_t GetCount() const { return m_uiCount; }
    KeyKind GetKind() const { return m_eKind; }
    std::uint8_t GetStride() const { return m_ucStride; }
    KeyContent GetContent() const { return m_eContent; }
    bool HasKeys() const { return m_pkKeys && m_uiCount > 0; }
    // The first key's time and the last key's; an Euler array gives the range over the
    // axes that have keys. False without keys.
    bool GetTimeRange(float& rfStart, float& rfEnd) const;

    // The range copy of the keys (times moved so that fStart becomes 0) into another
    // holder of the same content, replacing what it held.
    void CopyRangeInto(NiKeyArrayHolder& kDestination, float fStart, float fEnd) const;
    // A deep copy of every key into another holder of the same content.
    void CopyInto(NiKeyArrayHolder& kDestination) const;
    void EnsureKeysAt(float fStart, float fEnd);
    bool Equals(const NiKeyArrayHolder& kOther) const;

    // False (stream damaged) on a bad array; the holder then keeps what it held.
    bool Read(NiObjectStream& kStream);
    void Write(NiObjectStream& kStream) const;

private:
    void Free();

    KeyContent m_eContent;
    NiAnimKey* m_pkKeys = nullptr;
    std::uint32_t m_uiCount = 0;
    KeyKind m_eKind = KeyNone;
    std::uint8_t m_ucStride = 0;
};
