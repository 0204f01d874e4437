/*
 * Chooses a leaf or a branch as the root for a mesh's triangles, then hands each query to that
 * root once missing roots and self-tests are ruled out.
 */
#include "engine/collision/obbtree/NiOBBTree.h"

#include "engine/collision/obbtree/NiOBBTreeBranch.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

NiOBBTree::NiOBBTree(std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles,
                     const NiVec3* pkModelVertices, const NiVec3* pkWorldVertices, int iSplitThreshold) {
    // With a count of 0 neither case runs and the root keeps its null default.
    if (usTriangleCount == 1) {
        // A branch over one triangle would stay childless, so a pick would end at its box.
        m_pkRoot = new NiOBBTreeLeaf(this, pusTriangles, pkModelVertices, pkWorldVertices, 0);
    } else if (usTriangleCount > 1) {
        // With threshold 4, four triangles stay one childless branch, while five split.
        m_pkRoot = new NiOBBTreeBranch(this, usTriangleCount, pusTriangles, pkModelVertices, pkWorldVertices,
                                       iSplitThreshold);
    }
}

// Nodes below a root branch belong to its store, so only the root is deleted.
NiOBBTree::~NiOBBTree() { delete m_pkRoot; }

bool NiOBBTree::TestCollision(NiOBBTree* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0,
                              int iBudget1) {
    if (!pkOther || pkOther == this || !m_pkRoot || !pkOther->m_pkRoot) return false;
    return m_pkRoot->TestCollision(pkOther->m_pkRoot, pkOwner0, pkOwner1, iBudget0, iBudget1, m_iChangeStamp,
                                   pkOther->m_iChangeStamp);
}

int NiOBBTree::FindCollisions(NiOBBTree* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                              NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                              bool& bCollided) {
    // This early return leaves bCollided as the caller set it.
    if (!pkOther || pkOther == this || !m_pkRoot || !pkOther->m_pkRoot) return 0;
    return m_pkRoot->FindCollisions(pkOther->m_pkRoot, pkObject0, pkObject1, pkOwner0, pkOwner1, iBudget0, iBudget1,
                                    m_iChangeStamp, pkOther->m_iChangeStamp, bCollided);
}

int NiOBBTree::PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                             NiAVObject* pkOwner, int iStamp) {
    if (!m_pkRoot) return 0;
    return m_pkRoot->PickTriangles(kOrigin, kDirection, kPicker, bHit, pkOwner, iStamp);
}
