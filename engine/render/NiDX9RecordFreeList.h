#pragma once
// A free list of small records that come and go with every geometry: records are made 32
// at a time and handed back rather than freed, so packing does not allocate once the
// lists have grown. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class NiDX9RecordFreeList {
public:
    static constexpr std::uint32_t kRefillCount = 32;

    NiDX9RecordFreeList() = default;
    NiDX9RecordFreeList(const NiDX9RecordFreeList&) = delete;
    NiDX9RecordFreeList& operator=(const NiDX9RecordFreeList&) = delete;
    ~NiDX9RecordFreeList() { Clear(); }

    // A record in its default state.
    T* Take() {
        if (m_kFree.empty()) {
            for (std::uint32_t i = 0; i < kRefillCount; ++i) m_kFree.push_back(new T());
        }
        T* pkRecord = m_kFree.back();
        m_kFree.pop_back();
        return pkRecord;
    }
    // The record is reset (what it held is released) and kept for the next Take.
    void Give(T* pkRecord) {
        if (!pkRecord) return;
        *pkRecord = T();
        m_kFree.push_back(pkRecord);
    }
    // Deletes every record on the list; records still taken are not touched.
    void Clear() {
        for (T* pkRecord : m_kFree) delete pkRecord;
        m_kFree.clear();
    }
    std::size_t GetFreeCount() const { return m_kFree.size(); }

private:
    std::vector<T*> m_kFree;
};
