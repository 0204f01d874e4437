#pragma once
// Room for the nodes a root branch builds below itself, taken in build order and freed
// together. A tree over many triangles is then one large block rather than one heap block
// per node, and freeing it walks no tree.
//
// A tree over n triangles has at most n leaves and n - 1 branches (each branch with
// children splits its triangles in two, each childless one holds two or more), so the
// block is sized once, for that many of each.

#include "engine/collision/obbtree/NiOBBTreeBranch.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

#include <cstdint>
#include <cstdlib>
#include <new>

class NiOBBTree;

class NiOBBTreeNodeStore {
public:
    explicit NiOBBTreeNodeStore(unsigned int uiTriangleCount);
    ~NiOBBTreeNodeStore();

    NiOBBTreeNodeStore(const NiOBBTreeNodeStore&) = delete;
    NiOBBTreeNodeStore& operator=(const NiOBBTreeNodeStore&) = delete;

    // A branch of the tree with its fitted model box; the build gives it its children.
    // Inline, as the build makes one node for each triangle.
    NiOBBTreeBranch* AddBranch(NiOBBTree* pkTree, const NiOrientedBox& kModel) {
        // The counts above bound every build; running past them would be a fault of the build.
        if (m_uiBranchCount == m_uiBranchCapacity) std::abort();
        return new (m_pkBranches + m_uiBranchCount++) NiOBBTreeBranch(pkTree, kModel);
    }
    // The leaf over triangle uiTriangle of the list, its model box already fitted.
    NiOBBTreeLeaf* AddLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles, const NiVec3* pkWorldVertices,
                           unsigned int uiTriangle, const NiOrientedBox& kModel) {
        if (m_uiLeafCount == m_uiLeafCapacity) std::abort();
        return new (m_pkLeaves + m_uiLeafCount++)
            NiOBBTreeLeaf(pkTree, pusTriangles, pkWorldVertices, uiTriangle, kModel);
    }

private:
    NiOBBTreeBranch* m_pkBranches = nullptr;
    NiOBBTreeLeaf* m_pkLeaves = nullptr;
    unsigned int m_uiBranchCapacity;
    unsigned int m_uiLeafCapacity;
    unsigned int m_uiBranchCount = 0;
    unsigned int m_uiLeafCount = 0;
};
