/*
 * Takes one raw block for all the nodes, and at the end destroys those built in it before freeing
 * it.
 */
#include "engine/collision/obbtree/NiOBBTreeNodeStore.h"

#include <memory>

// Both kinds share one block, branches first; each size keeps the leaves after them aligned.
static_assert(sizeof(NiOBBTreeBranch) % alignof(NiOBBTreeLeaf) == 0);

NiOBBTreeNodeStore::NiOBBTreeNodeStore(unsigned int uiTriangleCount)
    : m_uiBranchCapacity(uiTriangleCount), m_uiLeafCapacity(uiTriangleCount) {
    const std::size_t uiCount = uiTriangleCount;
    void* pvBlock = ::operator new((sizeof(NiOBBTreeBranch) + sizeof(NiOBBTreeLeaf)) * uiCount);
    m_pkBranches = static_cast<NiOBBTreeBranch*>(pvBlock);
    m_pkLeaves = reinterpret_cast<NiOBBTreeLeaf*>(static_cast<char*>(pvBlock) + sizeof(NiOBBTreeBranch) * uiCount);
}

NiOBBTreeNodeStore::~NiOBBTreeNodeStore() {
    // Slots past the two counts are raw memory that never held a node, so no destructor may run on
    // them.
    std::destroy_n(m_pkBranches, m_uiBranchCount);
    std::destroy_n(m_pkLeaves, m_uiLeafCount);
    ::operator delete(static_cast<void*>(m_pkBranches));
}
