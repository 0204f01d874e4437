#pragma once
// A hierarchy of oriented boxes over the triangles of one mesh, two children to an inner
// node, one triangle to a leaf. The boxes are fitted in the mesh's model space once, by the
// constructor; queries carry each box they visit into world space with the owning object's
// transform when its stamp shows it stale. The leaves read the world-space vertex array
// given at construction, which the tree neither owns nor updates: it must outlive the tree.
// The triangle list and model vertices are only read during construction.
//
// The time span and velocity describe the object's motion over one query (a static test
// when the span is 0); the change stamp is what two-tree queries pass down to decide
// whether a node's world box is current. All three are the owner's to set.
//
// A tree over no triangles has no root, and every query on it finds nothing.

#include "engine/core/math/NiVec3.h"

#include <cstdint>

class NiAVObject;
class NiOBBTreeNode;
class NiRayPicker;

class NiOBBTree {
public:
    // A range of at most threshold triangles ends as a childless branch; with 1 or less
    // every leaf holds one triangle.
    NiOBBTree(std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
              const NiVec3* pkWorldVertices, int iSplitThreshold);
    virtual ~NiOBBTree();

    NiOBBTree(const NiOBBTree&) = delete;
    NiOBBTree& operator=(const NiOBBTree&) = delete;

    // False against itself, without a root on either side, or when the roots' descent is.
    virtual bool TestCollision(NiOBBTree* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0,
                               int iBudget1);
    // 0 against itself or without a root on either side; otherwise the roots' answer.
    virtual int FindCollisions(NiOBBTree* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                               NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                               bool& bCollided);
    // 0 without a root; otherwise the root's answer, with the stamp the caller gives.
    virtual int PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                              NiAVObject* pkOwner, int iStamp);

    NiOBBTreeNode* GetRoot() const { return m_pkRoot; }

    float GetTimeSpan() const { return m_fTimeSpan; }
    void SetTimeSpan(float fTimeSpan) { m_fTimeSpan = fTimeSpan; }
    const NiVec3& GetVelocity() const { return m_kVelocity; }
    void SetVelocity(const NiVec3& kVelocity) { m_kVelocity = kVelocity; }
    int GetChangeStamp() const { return m_iChangeStamp; }
    void SetChangeStamp(int iStamp) { m_iChangeStamp = iStamp; }

private:
    float m_fTimeSpan = 0.0f;
    NiOBBTreeNode* m_pkRoot = nullptr;
    NiVec3 m_kVelocity = NiVec3::ZERO;
    int m_iChangeStamp = 0;
};
