#include "engine/collision/obbtree/NiOBBTreeNodeStore.h"

#include "engine/collision/obbtree/NiOBBTreeBranch.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Both kinds share one block, branches first; each size keeps the leaves after them aligned.
static_assert(sizeof(NiOBBTreeBranch) % alignof(NiOBBTreeLeaf) == 0);

}  // namespace

NiOBBTreeNodeStore::NiOBBTreeNodeStore(unsigned int uiTriangleCount)
    : m_uiBranchCapacity(uiTriangleCount), m_uiLeafCapacity(uiTriangleCount) {
    void* pvBlock = ::operator new((sizeof(NiOBBTreeBranch) + sizeof(NiOBBTreeLeaf)) * std::size_t{uiTriangleCount});
    m_pkBranches = static_cast<NiOBBTreeBranch*>(pvBlock);
    m_pkLeaves = reinterpret_cast<NiOBBTreeLeaf*>(static_cast<char*>(pvBlock) +
                                                  sizeof(NiOBBTreeBranch) * std::size_t{uiTriangleCount});
}

NiOBBTreeNodeStore::~NiOBBTreeNodeStore() {
    std::destroy_n(m_pkBranches, m_uiBranchCount);
    std::destroy_n(m_pkLeaves, m_uiLeafCount);
    ::operator delete(static_cast<void*>(m_pkBranches));
}

