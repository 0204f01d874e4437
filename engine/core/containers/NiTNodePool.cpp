#include "engine/core/containers/NiTNodePool.h"

#include "platform/PlatformLock.h"

#include <new>

namespace {

struct alignas(NiTNodePool::NODE_ALIGNMENT) NodeStorage {
    unsigned char m_aucBytes[NiTNodePool::NODE_SIZE];
};

}  // namespace

NiTNodePool::NiTNodePool() : m_pLock(std::make_unique<platform::RecursiveLock>()) {}

// A pool of its own gives its blocks back with it; the shared pool lives to the end.
NiTNodePool::~NiTNodePool() {
    FreeAllBlocks();
}

NiTNodePool& NiTNodePool::Shared() {
    // Never destroyed: maps and lists in other static objects may outlive any order
    // of static destruction.
    static NiTNodePool* const s_pShared = new NiTNodePool();
    return *s_pShared;
}

void* NiTNodePool::TakeNode() {
    platform::ScopedLock kLock(*m_pLock);
    if (!m_pFreeList) {
        NodeStorage* pBlock = new NodeStorage[BLOCK_NODES];
        m_pBlocks = new (&pBlock[0]) FreeNode{m_pBlocks};
        ++m_uiBlockCount;
        // Thread the other nodes in address order, so the block is handed out front
        // to back.
        for (std::uint32_t i = BLOCK_NODES - 1; i >= 1; --i) {
            m_pFreeList = new (&pBlock[i]) FreeNode{m_pFreeList};
        }
    }
    FreeNode* pNode = m_pFreeList;
    m_pFreeList = pNode->m_pNext;
    ++m_uiNodesInUse;
    return pNode;
}

void NiTNodePool::ReturnNode(void* pNode) {
    if (!pNode) return;
    platform::ScopedLock kLock(*m_pLock);
    m_pFreeList = new (pNode) FreeNode{m_pFreeList};
    --m_uiNodesInUse;
}

void NiTNodePool::FreeAllBlocks() {
    platform::ScopedLock kLock(*m_pLock);
    while (m_pBlocks) {
        FreeNode* pNext = m_pBlocks->m_pNext;
        delete[] reinterpret_cast<NodeStorage*>(m_pBlocks);
        m_pBlocks = pNext;
    }
    m_pFreeList = nullptr;
    m_uiBlockCount = 0;
    m_uiNodesInUse = 0;
}
