#pragma once
// The one memory manager: every allocation of the program names a slot (category 0-9,
// sub-identifier 0-149) and the slot's binding decides which allocator serves it.
// Global new and delete use slot (0, 0).

#include "core/events/BrListener.h"

#include <cstddef>
#include <cstdint>

class BrAllocator;

// The manager's own polymorphic root; it carries nothing.
class BrMemoryManagerBase {
public:
    constexpr BrMemoryManagerBase() = default;
    virtual ~BrMemoryManagerBase() = default;

protected:
    constexpr BrMemoryManagerBase(const BrMemoryManagerBase&) = default;
    constexpr BrMemoryManagerBase& operator=(const BrMemoryManagerBase&) = default;
};

class BrMemoryManager final : public BrMemoryManagerBase, public BrListener {
public:
    static constexpr std::uint32_t kCategoryCount = 10;
    static constexpr std::uint32_t kSubCount = 150;
    static constexpr std::uint32_t kSlotCount = kCategoryCount * kSubCount;
    static constexpr std::uint32_t kMaxAllocators = 50;
    static constexpr std::uint32_t kMaxRetiredRegions = 8;

    // The process-wide manager. It lives in constant-initialised storage and is never torn
    // down, so allocations from static initialisers and finalisers always find it.
    static BrMemoryManager* Get() { return ms_pkInstance; }
    // The process heap, which serves every slot that has no binding.
    static BrAllocator* GetSystemAllocator();

    // Callers pass constant slots within the table; the look-up is one index.
    BrAllocator* GetAllocator(std::uint32_t uiCategory, std::uint32_t uiSub) const {
        return m_apkAllocators[uiCategory * kSubCount + uiSub];
    }
    // The latest binding wins; null gives the slot back to the process heap.
    void SetAllocator(std::uint32_t uiCategory, std::uint32_t uiSub, BrAllocator* pkAllocator);
    bool IsBound(std::uint32_t uiCategory, std::uint32_t uiSub) const;

    // Called by the BrAllocator constructor. False (and a message) when all 50 places are taken.
    bool RegisterAllocator(BrAllocator* pkAllocator);
    // Called by the BrAllocator destructor: the last entry moves into the freed place and any
    // slot still bound to the allocator goes back to the process heap. Returns the index at
    // which the search stopped (the count when not found).
    std::uint32_t UnregisterAllocator(BrAllocator* pkAllocator);
    std::uint32_t GetRegisteredCount() const { return m_uiRegisteredCount; }
    BrAllocator* GetRegistered(std::uint32_t uiIndex) const {
        return uiIndex < m_uiRegisteredCount ? m_apkRegistered[uiIndex] : nullptr;
    }

    // The registered allocator whose region holds the pointer past its first byte, or null.
    BrAllocator* FindOwner(const void* pvMemory) const;

    // A region whose allocator was destroyed without its memory being given back (the
    // "ThirdParty" pool at the end of the run). Late frees of blocks inside it are ignored.
    bool RetireRegion(const void* pvBase, std::size_t uiSize);
    bool IsInRetiredRegion(const void* pvMemory) const;

    // The manager listens to the overlay source and the frame clock; the events change nothing.
    void StartListening();
    void StopListening();
    void OnEvent(BrEventSource* pkSource) override;

    constexpr BrMemoryManager();
    ~BrMemoryManager() override = default;

private:
    struct Region {
        std::uintptr_t uiBase;
        std::size_t uiSize;
    };

    static BrMemoryManager* ms_pkInstance;

    BrAllocator* m_apkAllocators[kSlotCount] = {};
    BrAllocator* m_apkRegistered[kMaxAllocators] = {};
    std::uint32_t m_uiRegisteredCount = 0;
    Region m_akRetired[kMaxRetiredRegions] = {};
    std::uint32_t m_uiRetiredCount = 0;
};
