#pragma once
// A node over one triangle. Its box lies in the triangle's own frame (first edge, the
// second edge's part across it, their normal); its three vertex pointers point into the
// world-space vertex array the tree was built with, so they follow whatever the owner
// later writes there. A leaf never has children.

#include "engine/collision/obbtree/NiOBBTreeNode.h"

#include <cstdint>

class NiOBBTreeLeaf : public NiOBBTreeNode {
public:
    // Triangle uiTriangle of the list: entries 3 uiTriangle, 3 uiTriangle + 1 and 3 uiTriangle + 2.
    NiOBBTreeLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                  const NiVec3* pkWorldVertices, unsigned int uiTriangle);

    bool IsLeaf() const override { return true; }

    bool TestCollision(NiOBBTreeNode* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                       int iStamp0, int iStamp1) override;
    int FindCollisions(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkOwner0,
                       NiAVObject* pkOwner1, int iBudget0, int iBudget1, int iStamp0, int iStamp1,
                       bool& bCollided) override;
    int PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                      NiAVObject* pkOwner, int iStamp) override;
    // The moving triangle contact of the two leaves reported to the callbacks; 0 without one.
    int FindTriangleContact(NiOBBTreeLeaf* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                            NiAVObject* pkOwner0, NiAVObject* pkOwner1, bool& bCollided);

    const NiVec3& GetVertex(int iIndex) const { return *m_apkVertex[iIndex]; }
    // The three world-vertex pointers, in the order of the triangle list.
    const NiVec3* const* GetVertices() const { return m_apkVertex; }

    // The box of the triangle (v0, v1, v2) in its own frame. A degenerate triangle gets
    // zero axes where its edges have no direction, and so a flat or empty box.
    static NiOrientedBox FitTriangle(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2);
    // FitTriangle for uiCount triangles at once, four side by side (eight where asked, only
    // where the processor has AVX), each box exactly what FitTriangle gives. ppkCorners[i]
    // points to triangle i's three corners v0, v1, v2.
    static void FitTriangles(unsigned int uiCount, const NiVec3* const* ppkCorners, NiOrientedBox* pkBoxes,
                             bool bEightLanes = false);
    // The same with ppfCorners[i] pointing to triangle i's corners as nine floats (v0 x y z,
    // v1, v2), as a tree's build keeps them.
    static void FitTriangles(unsigned int uiCount, const float* const* ppfCorners, NiOrientedBox* pkBoxes,
                             bool bEightLanes = false);

private:
    friend class NiOBBTreeNodeStore;

    // A leaf whose model box is already fitted.
    NiOBBTreeLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles, const NiVec3* pkWorldVertices,
                  unsigned int uiTriangle, const NiOrientedBox& kModel)
        : NiOBBTreeNode(pkTree, kModel) {
        const std::uint16_t* pusCorner = pusTriangles + 3 * uiTriangle;
        for (int k = 0; k < 3; ++k) m_apkVertex[k] = pkWorldVertices + pusCorner[k];
    }

    const NiVec3* m_apkVertex[3];
};
