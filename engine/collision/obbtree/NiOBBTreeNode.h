#pragma once
// A node of an OBB tree: its box, the tree it belongs to, up to two children and the
// change stamp its world box was last computed with. The children belong to the store of
// the root branch that built them (NiOBBTreeNodeStore).
//
// The three query slots are the descents of the two-tree and ray queries; branches and
// leaves each give their own. This base answers as if nothing were found.

#include "engine/collision/obbtree/NiOBBTreeBox.h"

class NiAVObject;
class NiOBBTree;
class NiRayPicker;
class NiXform;
struct NiCollisionReport;

class NiOBBTreeNode {
public:
    // Centroids are sums of three corners times this, the float nearest one third; stored
    // trees depend on the exact value.
    static constexpr float ONE_THIRD = 0.33333334f;

    virtual ~NiOBBTreeNode();

    NiOBBTreeNode(const NiOBBTreeNode&) = delete;
    NiOBBTreeNode& operator=(const NiOBBTreeNode&) = delete;

    virtual bool IsLeaf() const = 0;

    // This node is on tree 0 (moved by owner 0, refreshed with stamp 0), the other on tree 1.
    virtual bool TestCollision(NiOBBTreeNode* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0,
                               int iBudget1, int iStamp0, int iStamp1);
    // 0 when no callback asked to stop, else 1 or 2 as the callbacks answered.
    virtual int FindCollisions(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                               NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1, int iStamp0,
                               int iStamp1, bool& bCollided);
    virtual int PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                              NiAVObject* pkOwner, int iStamp);

    // A contact between the two nodes' world boxes reported to the callbacks; 0 without one
    // (the flag then untouched).
    int FindBoxContact(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkOwner0,
                       NiAVObject* pkOwner1, bool& bCollided);
    // Runs object 0's callback, then object 1's on the report exchanged (an object without
    // collision data stands in its owner's). 0 when both answer 0, 2 when either answers
    // 2, else 1.
    static int ReportContact(NiCollisionReport& kReport);

    bool HasChildren() const { return m_apkChild[0] || m_apkChild[1]; }
    NiOBBTreeNode* GetChild(int iIndex) const { return m_apkChild[iIndex]; }

    NiOBBTree* GetTree() const { return m_pkTree; }
    const NiOBBTreeBox& GetBox() const { return m_kBox; }
    int GetStamp() const { return m_iStamp; }

    // Recomputes the world box from the owning object's world transform when the stamp
    // differs from the one it was last computed with, and keeps the new stamp. A box built
    // with stamp 0 is its model box until a different stamp arrives.
    void RefreshWorldBox(int iStamp, const NiXform& kWorld);

protected:
    // Refreshes both nodes' world boxes and tests them over tree 0's motion interval.
    bool RefreshAndOverlap(NiOBBTreeNode& kOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iStamp0,
                           int iStamp1);
    // A report of the four objects, everything else still to fill.
    static NiCollisionReport StartReport(NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkOwner0,
                                         NiAVObject* pkOwner1);
    // Refreshes this node's world box from the owner when one is given.
    void RefreshFromOwner(int iStamp, NiAVObject* pkOwner);

    explicit NiOBBTreeNode(NiOBBTree* pkTree) : m_pkTree(pkTree) {}
    // A node whose model box is already fitted: both boxes are written once.
    NiOBBTreeNode(NiOBBTree* pkTree, const NiOrientedBox& kModel) : m_kBox{kModel, kModel}, m_pkTree(pkTree) {}

    NiOBBTreeBox m_kBox;
    NiOBBTree* m_pkTree;
    NiOBBTreeNode* m_apkChild[2] = {nullptr, nullptr};
    int m_iStamp = 0;
};
