#pragma once
// The geometry a cull found possibly visible, in the order it was accepted. The set
// holds plain pointers: the scene keeps the geometry alive for the frame.

#include <cstdint>

class NiGeometry;

class NiVisibleSet {
public:
    static constexpr std::uint32_t DEFAULT_CAPACITY = 1024;
    static constexpr std::uint32_t DEFAULT_GROW_STEP = 1024;

    // A grow step of 0 is taken as 1: a full set always grows.
    explicit NiVisibleSet(std::uint32_t uiCapacity = DEFAULT_CAPACITY, std::uint32_t uiGrowStep = DEFAULT_GROW_STEP);
    ~NiVisibleSet();
    NiVisibleSet(const NiVisibleSet&) = delete;
    NiVisibleSet& operator=(const NiVisibleSet&) = delete;

    // Appends, growing by the grow step when full.
    void Add(NiGeometry* pkGeometry) {
        if (m_uiCount == m_uiCapacity) SetCapacity(m_uiCapacity + m_uiGrowStep);
        m_ppkItems[m_uiCount++] = pkGeometry;
    }
    // The count becomes 0; the storage stays.
    void RemoveAll() { m_uiCount = 0; }

    std::uint32_t GetCount() const { return m_uiCount; }
    std::uint32_t GetCapacity() const { return m_uiCapacity; }
    std::uint32_t GetGrowStep() const { return m_uiGrowStep; }
    void SetGrowStep(std::uint32_t uiGrowStep) { m_uiGrowStep = uiGrowStep ? uiGrowStep : 1; }
    // Null at and above the count.
    NiGeometry* GetAt(std::uint32_t uiIndex) const { return uiIndex < m_uiCount ? m_ppkItems[uiIndex] : nullptr; }
    NiGeometry* const* GetItems() const { return m_ppkItems; }

    // No change when the capacity is already n; otherwise the first items that fit are
    // kept (the count is cut to n when larger).
    void SetCapacity(std::uint32_t uiCapacity);

private:
    NiGeometry** m_ppkItems = nullptr;
    std::uint32_t m_uiCount = 0;
    std::uint32_t m_uiCapacity = 0;
    std::uint32_t m_uiGrowStep;
};
