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

NiOBBTreeBranch* NiOBBTreeNodeStore::AddBranch(NiOBBTree* pkTree, const NiOrientedBox& kModel) {
    // The counts above bound every build; running past them would be a fault of the build.
    if (m_uiBranchCount == m_uiBranchCapacity) std::abort();
    return new (m_pkBranches + m_uiBranchCount++) NiOBBTreeBranch(pkTree, kModel);
}

NiOBBTreeLeaf* NiOBBTreeNodeStore::AddLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles,
                                           const NiVec3* pkWorldVertices, unsigned int uiTriangle,
                                           const NiOrientedBox& kModel) {
    if (m_uiLeafCount == m_uiLeafCapacity) std::abort();
    return new (m_pkLeaves + m_uiLeafCount++) NiOBBTreeLeaf(pkTree, pusTriangles, pkWorldVertices, uiTriangle, kModel);
}
