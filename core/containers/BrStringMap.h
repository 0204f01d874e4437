#pragma once
// The chained hash map over BrStringKey. Values are pointers or small integers. The owner
// picks the bucket count and the load limit; a limit of -1 means the map never grows. A map
// whose first bucket array could not be had has no buckets: it finds nothing and refuses
// every entry until a Resize gives it some.

#include "core/containers/BrStringKey.h"
#include "core/memory/BrAlloc.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <typename T>
class BrStringMap {
    static_assert(std::is_trivially_copyable_v<T>, "map values are pointers or integers");

public:
    // The link and the hash lead, so a walk past an entry reads one cache line of it.
    struct Entry {
        Entry* m_pkNext;
        // The key's full hash: chains are walked and re-hashed without touching key bytes.
        std::uint32_t m_uiHash;
        T m_kValue;
        BrStringKey m_kKey;
    };

    BrStringMap(std::uint32_t uiCategory, std::uint32_t uiBucketSub, std::uint32_t uiEntrySub,
                std::uint32_t uiBucketCount, std::int32_t iMaximumLoad)
        : BrStringMap(BrGetAllocator(uiCategory, uiBucketSub), BrGetAllocator(uiCategory, uiEntrySub),
                      uiBucketCount, iMaximumLoad) {}

    // For maps that live inside an allocator and take their memory straight from it.
    BrStringMap(BrAllocator* pkBucketAllocator, BrAllocator* pkEntryAllocator,
                std::uint32_t uiBucketCount, std::int32_t iMaximumLoad)
        : m_pkBucketAllocator(pkBucketAllocator),
          m_pkEntryAllocator(pkEntryAllocator),
          m_iMaximumLoad(iMaximumLoad) {
        Resize(uiBucketCount == 0 ? 1 : uiBucketCount);
    }

    virtual ~BrStringMap() {
        Clear();
        if (m_ppkBuckets != nullptr) {
            m_pkBucketAllocator->Free(m_ppkBuckets);
        }
    }

    BrStringMap(const BrStringMap&) = delete;
    BrStringMap& operator=(const BrStringMap&) = delete;

    // Re-hashes every entry into a fresh array of uiBucketCount chains. When the new array
    // cannot be had, the map keeps its old one; so it does for a count of 0, which leaves
    // no chain to hash into.
    bool Resize(std::uint32_t uiBucketCount) {
        if (uiBucketCount == 0) {
            return false;
        }
        auto** ppkBuckets = static_cast<Entry**>(m_pkBucketAllocator->Allocate(sizeof(Entry*) * uiBucketCount));
        if (ppkBuckets == nullptr) {
            return false;
        }
        for (std::uint32_t i = 0; i < uiBucketCount; ++i) {
            ppkBuckets[i] = nullptr;
        }
        for (std::uint32_t i = 0; i < m_uiBucketCount; ++i) {
            for (Entry* pkEntry = m_ppkBuckets[i]; pkEntry != nullptr;) {
                Entry* pkNext = pkEntry->m_pkNext;
                const std::uint32_t uiBucket = pkEntry->m_uiHash % uiBucketCount;
                pkEntry->m_pkNext = ppkBuckets[uiBucket];
                ppkBuckets[uiBucket] = pkEntry;
                pkEntry = pkNext;
            }
        }
        if (m_ppkBuckets != nullptr) {
            m_pkBucketAllocator->Free(m_ppkBuckets);
        }
        m_ppkBuckets = ppkBuckets;
        m_uiBucketCount = uiBucketCount;
        return true;
    }

    // Keeps an existing entry (key and value) when the key is already present. False when
    // nothing was added: the key was present or the memory for the entry was not there.
    bool Insert(const BrStringKey& kKey, T kValue) {
        if (m_uiBucketCount == 0) {
            return false;
        }
        // Grows to 2n + 1 chains once the whole entries per chain, the new one counted, pass
        // the load limit.
        if (m_iMaximumLoad != -1 &&
            static_cast<std::uint32_t>(m_iMaximumLoad) < (m_uiCount + 1) / m_uiBucketCount) {
            Resize(2 * m_uiBucketCount + 1);
        }
        const std::uint32_t uiHash = kKey.HashValue();
        const std::uint32_t uiBucket = uiHash % m_uiBucketCount;
        if (FindInChain(m_ppkBuckets[uiBucket], kKey, uiHash) != nullptr) {
            return false;
        }
        void* pvMemory = m_pkEntryAllocator->Allocate(sizeof(Entry));
        if (pvMemory == nullptr) {
            return false;
        }
        auto* pkEntry = ::new (pvMemory) Entry{m_ppkBuckets[uiBucket], uiHash, kValue, BrStringKey()};
        if (!pkEntry->m_kKey.Copy(kKey)) {
            m_pkEntryAllocator->Free(pkEntry);
            return false;
        }
        m_ppkBuckets[uiBucket] = pkEntry;
        ++m_uiCount;
        return true;
    }

    T* Find(const BrStringKey& kKey, T* pkEnd = nullptr) const {
        if (m_uiBucketCount == 0) {
            return pkEnd;
        }
        const std::uint32_t uiHash = kKey.HashValue();
        Entry* pkEntry = FindInChain(m_ppkBuckets[uiHash % m_uiBucketCount], kKey, uiHash);
        return pkEntry != nullptr ? &pkEntry->m_kValue : pkEnd;
    }

    // Text look-up without copying the text.
    T* Find(const char* pcText, T* pkEnd = nullptr) const {
        return Find(BrStringKey::BorrowedText(pcText), pkEnd);
    }

    void Remove(const BrStringKey& kKey) {
        if (m_uiBucketCount == 0) {
            return;
        }
        const std::uint32_t uiHash = kKey.HashValue();
        Entry** ppkLink = &m_ppkBuckets[uiHash % m_uiBucketCount];
        for (Entry* pkEntry = *ppkLink; pkEntry != nullptr; ppkLink = &pkEntry->m_pkNext, pkEntry = *ppkLink) {
            if (pkEntry->m_uiHash == uiHash && pkEntry->m_kKey.Matches(kKey)) {
                *ppkLink = pkEntry->m_pkNext;
                DestroyEntry(pkEntry);
                --m_uiCount;
                return;
            }
        }
    }

    void Clear() {
        for (std::uint32_t i = 0; i < m_uiBucketCount; ++i) {
            for (Entry* pkEntry = m_ppkBuckets[i]; pkEntry != nullptr;) {
                Entry* pkNext = pkEntry->m_pkNext;
                DestroyEntry(pkEntry);
                pkEntry = pkNext;
            }
            m_ppkBuckets[i] = nullptr;
        }
        m_uiCount = 0;
        m_uiCursorBucket = 0;
        m_pkCursorEntry = nullptr;
    }

    // The map's one iteration: bucket order, and newest first within a bucket. The map must
    // not change while it runs.
    T* Begin(T* pkEnd = nullptr) {
        m_uiCursorBucket = 0;
        m_pkCursorEntry = nullptr;
        return SeekFrom(0, pkEnd);
    }

    T* Next(T* pkEnd = nullptr) {
        if (m_pkCursorEntry == nullptr) {
            return pkEnd;
        }
        if (m_pkCursorEntry->m_pkNext != nullptr) {
            m_pkCursorEntry = m_pkCursorEntry->m_pkNext;
            return &m_pkCursorEntry->m_kValue;
        }
        return SeekFrom(m_uiCursorBucket + 1, pkEnd);
    }

    // The key of the entry the cursor stands on.
    const BrStringKey* GetCursorKey() const {
        return m_pkCursorEntry != nullptr ? &m_pkCursorEntry->m_kKey : nullptr;
    }

    std::uint32_t GetCount() const { return m_uiCount; }
    std::uint32_t GetBucketCount() const { return m_uiBucketCount; }
    std::int32_t GetMaximumLoad() const { return m_iMaximumLoad; }

private:
    static Entry* FindInChain(Entry* pkEntry, const BrStringKey& kKey, std::uint32_t uiHash) {
        for (; pkEntry != nullptr; pkEntry = pkEntry->m_pkNext) {
            if (pkEntry->m_uiHash == uiHash && pkEntry->m_kKey.Matches(kKey)) {
                return pkEntry;
            }
        }
        return nullptr;
    }

    T* SeekFrom(std::uint32_t uiBucket, T* pkEnd) {
        for (; uiBucket < m_uiBucketCount; ++uiBucket) {
            if (m_ppkBuckets[uiBucket] != nullptr) {
                m_uiCursorBucket = uiBucket;
                m_pkCursorEntry = m_ppkBuckets[uiBucket];
                return &m_pkCursorEntry->m_kValue;
            }
        }
        m_uiCursorBucket = m_uiBucketCount;
        m_pkCursorEntry = nullptr;
        return pkEnd;
    }

    void DestroyEntry(Entry* pkEntry) {
        pkEntry->m_kKey.Release();
        pkEntry->~Entry();
        m_pkEntryAllocator->Free(pkEntry);
    }

    BrAllocator* m_pkBucketAllocator;
    BrAllocator* m_pkEntryAllocator;
    std::uint32_t m_uiBucketCount = 0;
    Entry** m_ppkBuckets = nullptr;
    std::uint32_t m_uiCount = 0;
    std::int32_t m_iMaximumLoad;
    std::uint32_t m_uiCursorBucket = 0;
    Entry* m_pkCursorEntry = nullptr;
};
