#pragma once
// Short-lived blocks that all go back at once: bump allocation from chunks of slot (1, 2),
// with Free a no-op and Reset giving everything back (keeping the first chunk for the next
// round). The document layer makes one schema node per element and one attribute list per
// element start, so their maps, keys, bindings and list nodes come from here.

#include "core/memory/BrAllocator.h"

#include <cstddef>
#include <cstdint>

class BrScratchArena final : public BrAllocator {
public:
    static constexpr std::size_t kChunkBytes = 4096;

    BrScratchArena() : BrAllocator(UnregisteredTag{}, "Scratch") {}
    ~BrScratchArena() override;
    BrScratchArena(const BrScratchArena&) = delete;
    BrScratchArena& operator=(const BrScratchArena&) = delete;

    // 16-byte aligned; null when a chunk cannot be had.
    void* Allocate(std::size_t uiSize) override;
    void Free(void*) override {}
    void* AllocateCopy(std::size_t uiSize, const void* pvSource) override;
    void FreeCopy(void*) override {}
    std::uint32_t Reset() override;

private:
    struct Chunk {
        Chunk* m_pkNext;
        std::size_t m_uiBytes;
    };

    void Begin(Chunk* pkChunk);

    Chunk* m_pkChunks = nullptr;
    unsigned char* m_pucNext = nullptr;
    unsigned char* m_pucEnd = nullptr;
};
