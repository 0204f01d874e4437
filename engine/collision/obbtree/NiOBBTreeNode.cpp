#include "engine/collision/obbtree/NiOBBTreeNode.h"

NiOBBTreeNode::~NiOBBTreeNode() {
    DeleteSubtree(m_apkChild[0]);
    DeleteSubtree(m_apkChild[1]);
}

void NiOBBTreeNode::DeleteSubtree(NiOBBTreeNode* pkTop) {
    // No recursion, so a tree of any depth leaves the call stack alone: while the top node
    // has a child 0, that child is rotated up; otherwise the top node, now without children,
    // is freed and its child 1 becomes the top.
    while (pkTop) {
        NiOBBTreeNode* pkLow = pkTop->m_apkChild[0];
        if (pkLow) {
            pkTop->m_apkChild[0] = pkLow->m_apkChild[1];
            pkLow->m_apkChild[1] = pkTop;
            pkTop = pkLow;
        } else {
            NiOBBTreeNode* pkHigh = pkTop->m_apkChild[1];
            pkTop->m_apkChild[1] = nullptr;
            delete pkTop;
            pkTop = pkHigh;
        }
    }
}

bool NiOBBTreeNode::TestCollision(NiOBBTreeNode*, NiAVObject*, NiAVObject*, int, int, int, int) { return false; }

int NiOBBTreeNode::FindCollisions(NiOBBTreeNode*, NiAVObject*, NiAVObject*, NiAVObject*, NiAVObject*, int, int, int,
                                  int, bool&) {
    return 0;
}

int NiOBBTreeNode::PickTriangles(const NiVec3&, const NiVec3&, NiRayPicker&, bool&, NiAVObject*, int) { return 0; }

void NiOBBTreeNode::RefreshWorldBox(int iStamp, const NiXform& kWorld) {
    if (iStamp == m_iStamp) return;
    m_kBox.UpdateWorld(kWorld);
    m_iStamp = iStamp;
}
