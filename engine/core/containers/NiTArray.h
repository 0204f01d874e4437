#pragma once
// The engine's growable array of pointers. Entries may be null inside the used range
// (holes): the size is the highest used index + 1, and the non-empty count is kept apart.
//
// Two variants share this template: the counted array holds NiPointer entries (storing
// adds a reference, clearing drops one) and the plain array holds pointers it does not own.

#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <limits>
#include <utility>

template <class T>
class NiTArray {
public:
    // Returned by the adding operations when nothing was stored.
    static constexpr std::uint32_t INVALID_INDEX = 0xFFFFFFFFu;

    explicit NiTArray(std::uint32_t uiCapacity = 0, std::uint32_t uiGrowStep = 1)
        : m_pBase(uiCapacity ? new T[uiCapacity]() : nullptr),
          m_uiCapacity(uiCapacity),
          m_uiGrowStep(uiGrowStep) {}
    virtual ~NiTArray() { delete[] m_pBase; }

    NiTArray(const NiTArray&) = delete;
    NiTArray& operator=(const NiTArray&) = delete;

    std::uint32_t GetCapacity() const { return m_uiCapacity; }
    std::uint32_t GetSize() const { return m_uiSize; }
    std::uint32_t GetNonEmptyCount() const { return m_uiNonEmptyCount; }
    std::uint32_t GetGrowStep() const { return m_uiGrowStep; }
    void SetGrowStep(std::uint32_t uiGrowStep) { m_uiGrowStep = uiGrowStep; }

    // Null at and above the size.
    T GetAt(std::uint32_t uiIndex) const { return uiIndex < m_uiSize ? m_pBase[uiIndex] : T(); }
    // The entry itself, for an index below the size: a counted array's walk need not
    // take and drop a reference per entry.
    const T& ElementAt(std::uint32_t uiIndex) const { return m_pBase[uiIndex]; }

    // Ignored when the index is not below the capacity. The item is taken by value and moved
    // in, so storing a plain pointer in a counted array adds its one reference and no more.
    void SetAt(std::uint32_t uiIndex, T item) {
        if (uiIndex >= m_uiCapacity) return;
        if (uiIndex >= m_uiSize) {
            m_uiSize = uiIndex + 1;
            if (item) ++m_uiNonEmptyCount;
        } else if (!m_pBase[uiIndex] && item) {
            ++m_uiNonEmptyCount;
        } else if (m_pBase[uiIndex] && !item) {
            --m_uiNonEmptyCount;
        }
        m_pBase[uiIndex] = std::move(item);
    }

    // Stores at the size, growing by the grow step when full. An array that cannot grow
    // (grow step 0, or the index range exhausted) refuses with INVALID_INDEX.
    std::uint32_t Add(T item) {
        const std::uint32_t uiIndex = m_uiSize;
        if (m_uiSize == m_uiCapacity) {
            if (m_uiGrowStep == 0 ||
                m_uiGrowStep > std::numeric_limits<std::uint32_t>::max() - 1 - m_uiSize) {
                return INVALID_INDEX;
            }
            SetCapacity(m_uiSize + m_uiGrowStep);
        }
        SetAt(uiIndex, std::move(item));
        return uiIndex;
    }

    // Fills the first hole below the size, else adds at the end; INVALID_INDEX for null.
    std::uint32_t AddFirstEmpty(T item) {
        if (!item) return INVALID_INDEX;
        if (m_uiNonEmptyCount < m_uiSize) {
            for (std::uint32_t i = 0; i < m_uiSize; ++i) {
                if (!m_pBase[i]) {
                    m_pBase[i] = std::move(item);
                    ++m_uiNonEmptyCount;
                    return i;
                }
            }
        }
        return Add(std::move(item));
    }

    // Entries from the new capacity up are dropped; capacity 0 leaves no storage.
    void SetCapacity(std::uint32_t uiCapacity) {
        if (uiCapacity == m_uiCapacity) return;
        if (uiCapacity < m_uiSize) {
            for (std::uint32_t i = uiCapacity; i < m_uiSize; ++i) {
                if (m_pBase[i]) {
                    m_pBase[i] = T();
                    --m_uiNonEmptyCount;
                }
            }
            m_uiSize = uiCapacity;
        }
        T* pNew = uiCapacity ? new T[uiCapacity]() : nullptr;
        for (std::uint32_t i = 0; i < m_uiSize; ++i) pNew[i] = std::move(m_pBase[i]);
        delete[] m_pBase;
        m_pBase = pNew;
        m_uiCapacity = uiCapacity;
    }

    // Takes the entry out and leaves a hole. The size shrinks by one only when the
    // last used entry was taken, even when holes precede it.
    T RemoveAt(std::uint32_t uiIndex) {
        if (uiIndex >= m_uiSize) return T();
        T item = std::exchange(m_pBase[uiIndex], T());
        if (item) --m_uiNonEmptyCount;
        if (uiIndex == m_uiSize - 1) --m_uiSize;
        return item;
    }

    // Drops every entry; the capacity stays.
    void RemoveAll() {
        for (std::uint32_t i = 0; i < m_uiSize; ++i) m_pBase[i] = T();
        m_uiSize = 0;
        m_uiNonEmptyCount = 0;
    }

private:
    T* m_pBase;
    std::uint32_t m_uiCapacity;
    std::uint32_t m_uiSize = 0;
    std::uint32_t m_uiNonEmptyCount = 0;
    std::uint32_t m_uiGrowStep;
};

// Entries are counted pointers: the array holds a reference to each of its objects.
template <class T>
using NiTCountedArray = NiTArray<NiPointer<T>>;

// Entries are plain pointers the array does not own.
template <class T>
using NiTPlainArray = NiTArray<T*>;
