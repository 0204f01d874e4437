#pragma once
// The link identifiers or link counts a load queues while reading its objects and takes
// back, in the same order, while resolving their links. Values lie in blocks of a fixed
// size, so a large file's queue grows without copying what it already holds and touches
// only the memory it fills.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class NiStreamLinkQueue {
public:
    void Push(std::uint32_t uiValue) {
        if ((m_uiSize & kBlockMask) == 0) AddBlock();
        m_kBlocks.back()[m_uiSize & kBlockMask] = uiValue;
        ++m_uiSize;
    }
    // Adds up to `uiCount` values at the end, as one run of memory the caller fills;
    // answers how many were added (at least 1 when `uiCount` is not 0).
    std::uint32_t Extend(std::uint32_t uiCount, std::uint32_t*& rpuiValues) {
        rpuiValues = nullptr;
        if (uiCount == 0) return 0;
        if ((m_uiSize & kBlockMask) == 0) AddBlock();
        const std::size_t uiOffset = m_uiSize & kBlockMask;
        const std::size_t uiRoom = kBlockSize - uiOffset;
        const auto uiAdded = static_cast<std::uint32_t>(uiCount < uiRoom ? uiCount : uiRoom);
        rpuiValues = m_kBlocks.back().get() + uiOffset;
        m_uiSize += uiAdded;
        return uiAdded;
    }

    bool HasNext() const { return m_puiTake != m_puiTakeEnd || m_uiTakeEnd < m_uiSize; }
    // The next value not taken yet; only while HasNext().
    std::uint32_t Next() {
        if (m_puiTake == m_puiTakeEnd) OpenTakeRun();
        return *m_puiTake++;
    }

    std::size_t GetSize() const { return m_uiSize; }
    // Empties the queue and gives its memory back.
    void Clear();

private:
    static constexpr unsigned kBlockShift = 14;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;
    static constexpr std::size_t kBlockMask = kBlockSize - 1;

    void AddBlock();
    // Points the take run at the values after it, up to the end of their block or of what
    // was added; only while values are left.
    void OpenTakeRun();

    std::vector<std::unique_ptr<std::uint32_t[]>> m_kBlocks;
    std::size_t m_uiSize = 0;
    // Values are taken from a run of one block, so a take is a compare and a load; the run
    // ends where the block or the values added before it was opened end.
    const std::uint32_t* m_puiTake = nullptr;
    const std::uint32_t* m_puiTakeEnd = nullptr;
    // The index just past the run.
    std::size_t m_uiTakeEnd = 0;
};
