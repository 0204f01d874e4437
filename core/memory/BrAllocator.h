#pragma once
// The allocator interface behind every slot of BrMemoryManager.

#include <cstddef>
#include <cstdint>

class BrAllocator {
public:
    // Name buffers hold 51 characters and the terminator.
    static constexpr std::uint32_t kNameCapacity = 52;

    // Registers the allocator with the memory manager. The name is copied (cut to fit).
    BrAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName);
    virtual ~BrAllocator();

    BrAllocator(const BrAllocator&) = delete;
    BrAllocator& operator=(const BrAllocator&) = delete;

    // Null when no block fits. Sizes beyond 32 bits are refused the same way.
    virtual void* Allocate(std::size_t uiSize) = 0;
    virtual void* Reallocate(void* pvMemory, std::size_t uiSize);
    virtual void Free(void* pvMemory) = 0;
    // All text is copied through this pair; an allocator that shares copies may hand out
    // one block for equal contents, so a copy always goes back through FreeCopy.
    virtual void* AllocateCopy(std::size_t uiSize, const void* pvSource) = 0;
    virtual void FreeCopy(void* pvMemory) = 0;
    virtual std::uint32_t Reset() = 0;
    virtual std::uint32_t GetUsedBytes() const { return m_uiUsedBytes; }
    virtual std::uint32_t GetAllocationCount() const { return m_uiAllocationCount; }
    virtual std::uint32_t GetFreeBytes() const { return m_uiSize - m_uiUsedBytes; }
    virtual std::uint32_t GetOverheadBytes() const { return 0; }
    virtual bool SharesCopies() const { return false; }

    void* GetMemoryBase() const { return m_pvMemoryBase; }
    std::uint32_t GetSize() const { return m_uiSize; }
    const char* GetName() const { return m_acName; }

    // Whether the pointer lies inside the region this allocator manages.
    bool Owns(const void* pvMemory) const {
        const auto uiAddress = reinterpret_cast<std::uintptr_t>(pvMemory);
        const auto uiBase = reinterpret_cast<std::uintptr_t>(m_pvMemoryBase);
        return uiAddress >= uiBase && uiAddress - uiBase < m_uiSize;
    }

protected:
    // For the process heap's allocator, which lives in constant-initialised storage and is
    // never registered: it has no region.
    struct UnregisteredTag {};
    constexpr BrAllocator(UnregisteredTag, const char* pcName) { CopyName(pcName); }

    void* m_pvMemoryBase = nullptr;
    std::uint32_t m_uiSize = 0;
    char m_acName[kNameCapacity] = {};
    std::uint32_t m_uiAllocationCount = 0;
    std::uint32_t m_uiUsedBytes = 0;

private:
    // Cut to kNameCapacity - 1 characters.
    constexpr void CopyName(const char* pcName) {
        std::uint32_t i = 0;
        for (; pcName[i] != '\0' && i + 1 < kNameCapacity; ++i) {
            m_acName[i] = pcName[i];
        }
        m_acName[i] = '\0';
    }
};
