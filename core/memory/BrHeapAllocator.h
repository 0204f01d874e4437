#pragma once
// A best-fit allocator over a fixed region that interns copies: equal contents, ignoring the
// case of A-Z, share one counted block (the "StringPool" all text is copied through). In
// UTF-16 text only the units A-Z count as letters of another case.
//
// Payloads and headers sit on 16-byte boundaries (requests are rounded up to a multiple of 16).

#include "core/memory/BrAllocator.h"
#include "core/memory/BrBlockChain.h"

#include <cstdint>

template <typename T>
class BrStringMap;

class BrHeapAllocator final : public BrAllocator {
public:
    static constexpr std::uint32_t kGranule = 16;
    static constexpr std::uint32_t kAllocatedTag = 0x3F3F3F3F;
    static constexpr std::uint32_t kShareMapBuckets = 255;

    struct alignas(16) Block {
        std::uint32_t m_uiTag;
        Block* m_pkPreviousInMemory;
        Block* m_pkNextInMemory;
        Block* m_pkPreviousInList;
        Block* m_pkNextInList;
        std::uint32_t m_uiSize;
        std::uint8_t m_bInUse;
        // A shared copy the share map does not list: a UTF-16 text that matched a listed one
        // byte for byte, but not unit for unit.
        std::uint8_t m_bUnlisted;
        // -1 for a block from Allocate, 1 or more for a shared copy.
        std::int32_t m_iShareCount;
        std::uint32_t m_uiRequestedSize;
    };
    static constexpr std::uint32_t kHeaderSize = sizeof(Block);

    BrHeapAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName);
    ~BrHeapAllocator() override;

    void* Allocate(std::size_t uiSize) override;
    // Pointers that are not live blocks of this heap, and shared copies (which go back
    // through FreeCopy), are refused with a message.
    void Free(void* pvMemory) override;
    // Null when there is no room for the copy or for its entry in the share map.
    void* AllocateCopy(std::size_t uiSize, const void* pvSource) override;
    void FreeCopy(void* pvMemory) override;
    std::uint32_t Reset() override;
    std::uint32_t GetUsedBytes() const override { return m_uiOverheadBytes + m_uiUsedBytes; }
    std::uint32_t GetFreeBytes() const override { return m_uiSize - m_uiOverheadBytes - m_uiUsedBytes; }
    std::uint32_t GetOverheadBytes() const override { return m_uiOverheadBytes; }
    bool SharesCopies() const override { return true; }

    // Read-outs for tests and debug pages.
    const Block* GetFreeListHead() const { return m_pkFreeHead; }
    const Block* GetAllocatedListHead() const { return m_pkAllocatedHead; }
    static const Block* GetBlock(const void* pvPayload) {
        return reinterpret_cast<const Block*>(static_cast<const char*>(pvPayload) - kHeaderSize);
    }
    std::uint32_t GetSharedCopyCount() const;
    bool CheckConsistency() const;

private:
    using ShareMap = BrStringMap<Block*>;

    static char* PayloadOf(Block* pkBlock) { return reinterpret_cast<char*>(pkBlock) + kHeaderSize; }
    static Block* BlockOf(const void* pvPayload) {
        return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(pvPayload)) - kHeaderSize);
    }

    void Format();
    void CreateShareMap();
    Block* LiveBlockOf(const void* pvMemory) const;
    void InsertFree(Block* pkBlock);
    void UnlinkFree(Block* pkBlock);
    // Answers the free block that holds the released space once merged with its neighbours.
    Block* ReleaseBlock(Block* pkBlock);
    // Gives back a block Allocate has just handed out, leaving the free list as it was.
    void UndoAllocate(Block* pkBlock);

    std::uint32_t m_uiOverheadBytes = 0;
    Block* m_pkFreeHead = nullptr;
    Block* m_pkAllocatedHead = nullptr;
    ShareMap* m_pkShareMap = nullptr;
    BrBlockSpan m_kSpan;
};
