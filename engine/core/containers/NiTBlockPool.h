#pragma once
// Hands out objects made in blocks, so that objects that come and go with every draw or
// every polygon are not allocated one by one once the pool has grown. Taking from an empty
// pool makes a block of the next block size (every object default-constructed), and the
// next block size then doubles. Taking removes the first free object and moves the last
// free one into its place; giving back appends an object unless it is already free, so an
// object given back twice is handed out only once. Objects are destroyed only with the
// pool, block by block. Main thread only.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <class T>
class NiTBlockPool {
public:
    explicit NiTBlockPool(std::uint32_t uiBlockSize) : m_uiBlockSize(uiBlockSize ? uiBlockSize : 1) {}
    NiTBlockPool(const NiTBlockPool&) = delete;
    NiTBlockPool& operator=(const NiTBlockPool&) = delete;
    ~NiTBlockPool() = default;

    T* Take() {
        if (m_kFree.empty()) AddBlock();
        T* pkItem = m_kFree.front();
        m_kFree.front() = m_kFree.back();
        m_kFree.pop_back();
        return pkItem;
    }

    // Null is ignored.
    void Give(T* pkItem) {
        if (!pkItem || std::find(m_kFree.begin(), m_kFree.end(), pkItem) != m_kFree.end()) return;
        // The array has room for every object made, so giving back never allocates.
        m_kFree.push_back(pkItem);
    }

    // The size the next block will have.
    std::uint32_t GetBlockSize() const { return m_uiBlockSize; }
    std::uint32_t GetBlockCount() const { return static_cast<std::uint32_t>(m_kBlocks.size()); }
    // Objects made so far, free or taken.
    std::uint32_t GetItemCount() const { return m_uiItemCount; }
    std::uint32_t GetFreeCount() const { return static_cast<std::uint32_t>(m_kFree.size()); }
    std::uint32_t GetTakenCount() const { return m_uiItemCount - GetFreeCount(); }

private:
    void AddBlock() {
        const std::uint32_t uiSize = m_uiBlockSize;
        m_kBlocks.push_back(std::make_unique<T[]>(uiSize));
        T* pkBlock = m_kBlocks.back().get();
        m_uiItemCount += uiSize;
        // The free array doubles from 1 whenever it is full, so it can hold every object.
        std::size_t uiCapacity = std::max<std::size_t>(m_kFree.capacity(), 1);
        while (uiCapacity < m_uiItemCount) uiCapacity *= 2;
        m_kFree.reserve(uiCapacity);
        for (std::uint32_t i = 0; i < uiSize; ++i) m_kFree.push_back(&pkBlock[i]);
        // Stops doubling where another doubling could no longer be counted.
        if (m_uiBlockSize <= 0x7FFFFFFFu) m_uiBlockSize *= 2;
    }

    std::vector<std::unique_ptr<T[]>> m_kBlocks;
    std::vector<T*> m_kFree;
    std::uint32_t m_uiBlockSize;
    std::uint32_t m_uiItemCount = 0;
};
