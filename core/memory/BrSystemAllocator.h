#pragma once
// The process heap as a BrAllocator: what every slot gives until a pool is bound to it.
// Libraries and static initialisers allocate before the pools exist, and tests run without
// them, so an unbound slot never hands out a null allocator.

#include "core/memory/BrAllocator.h"

#include <limits>

class BrSystemAllocator final : public BrAllocator {
public:
    constexpr BrSystemAllocator() : BrAllocator(UnregisteredTag{}, "System") {}

    void* Allocate(std::size_t uiSize) override;
    void* Reallocate(void* pvMemory, std::size_t uiSize) override;
    void Free(void* pvMemory) override;
    void* AllocateCopy(std::size_t uiSize, const void* pvSource) override;
    void FreeCopy(void* pvMemory) override;
    std::uint32_t Reset() override { return 0; }
    // The process heap keeps no figures of its own here.
    std::uint32_t GetFreeBytes() const override { return std::numeric_limits<std::uint32_t>::max(); }

private:
    static bool IsFromProcessHeap(void* pvMemory);
    static void Release(void* pvMemory, void (BrAllocator::*fnRelease)(void*));
};
