/*
 * Hands out blocks by moving a pointer through the newest chunk of a linked list, and takes
 * another chunk when a request does not fit. Reset frees the chunks from the newest back to the
 * oldest and starts again in that one, so blocks handed out before it must no longer be used. The
 * destructor frees that last chunk too.
 */
#include "core/documents/BrScratchArena.h"

#include "core/memory/BrAlloc.h"
#include "core/memory/BrBlockChain.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kHeaderBytes = 16;

}  // namespace

BrScratchArena::~BrScratchArena() {
    Reset();
    if (m_pkChunks != nullptr) {
        BrFree(m_pkChunks, 1, 2);
    }
}

void BrScratchArena::Begin(Chunk* pkChunk) {
    m_pucNext = reinterpret_cast<unsigned char*>(pkChunk) + kHeaderBytes;
    m_pucEnd = reinterpret_cast<unsigned char*>(pkChunk) + pkChunk->m_uiBytes;
}

void* BrScratchArena::Allocate(std::size_t uiSize) {
    static_assert(sizeof(Chunk) <= kHeaderBytes);
    // Sizes that round past 32 bits are refused, as by every allocator.
    const std::size_t uiRounded = BrRoundRequest(uiSize, kAlignment);
    if (uiRounded == 0) {
        return nullptr;
    }
    // Before the first chunk both pointers are null, so the room is 0. Space left in the previous
    // chunk is not used again before Reset.
    if (uiRounded > static_cast<std::size_t>(m_pucEnd - m_pucNext)) {
        // A rounded size of 5008 needs a chunk of 5024 bytes; one of 112 takes 4096 and leaves
        // 3968.
        const std::size_t uiBytes = uiRounded + kHeaderBytes > kChunkBytes ? uiRounded + kHeaderBytes : kChunkBytes;
        void* pvChunk = BrAlloc(uiBytes, 1, 2);
        if (pvChunk == nullptr) {
            return nullptr;
        }
        auto* pkChunk = ::new (pvChunk) Chunk{m_pkChunks, uiBytes};
        m_pkChunks = pkChunk;
        Begin(pkChunk);
    }
    void* pvBlock = m_pucNext;
    m_pucNext += uiRounded;
    return pvBlock;
}

void* BrScratchArena::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    void* pvCopy = Allocate(uiSize);
    // memcpy must not be given a null source, even for zero bytes.
    if (pvCopy != nullptr && uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    return pvCopy;
}

// The oldest chunk stays for the next round; the others go back to the slot.
std::uint32_t BrScratchArena::Reset() {
    if (m_pkChunks == nullptr) {
        return 0;
    }
    while (m_pkChunks->m_pkNext != nullptr) {
        Chunk* pkNext = m_pkChunks->m_pkNext;
        BrFree(m_pkChunks, 1, 2);
        m_pkChunks = pkNext;
    }
    Begin(m_pkChunks);
    return 0;
}
