#pragma once
// The pool of list and map nodes. Every engine map and list takes its nodes from the one
// shared pool; nodes are three machine words (link, link or key, value).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class RecursiveLock;
}

class NiTNodePool {
public:
    // A block of this many nodes is drawn when the free list runs dry; its first node
    // links the block into the list of blocks, so it serves one node fewer.
    static constexpr std::uint32_t BLOCK_NODES = 2048;
    static constexpr std::size_t NODE_SIZE = 3 * sizeof(void*);
    static constexpr std::size_t NODE_ALIGNMENT = alignof(void*);

    NiTNodePool();
    ~NiTNodePool();
    NiTNodePool(const NiTNodePool&) = delete;
    NiTNodePool& operator=(const NiTNodePool&) = delete;

    // The pool every map and list uses.
    static NiTNodePool& Shared();

    // Uninitialised storage of NODE_SIZE bytes.
    void* TakeNode();
    // Back to the front of the free list.
    void ReturnNode(void* pNode);

    // Gives every block back to the memory manager. Every node taken is gone afterwards,
    // so this runs only when no map or list is left (engine shut-down).
    void FreeAllBlocks();

    std::uint32_t GetBlockCount() const { return m_uiBlockCount; }
    // Nodes taken and not yet returned.
    std::uint32_t GetNodesInUse() const { return m_uiNodesInUse; }

private:
    struct FreeNode {
        FreeNode* m_pNext;
    };

    FreeNode* m_pFreeList = nullptr;
    FreeNode* m_pBlocks = nullptr;
    std::uint32_t m_uiBlockCount = 0;
    std::uint32_t m_uiNodesInUse = 0;
    std::unique_ptr<platform::RecursiveLock> m_pLock;
};
