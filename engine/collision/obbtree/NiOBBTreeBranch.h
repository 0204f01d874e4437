#pragma once
// An inner node of an OBB tree: a box over a group of triangles with two children, or with
// none when the group is small enough to be tested as one box.
//
// The root branch builds the whole tree below it. Each branch's box is fitted to the
// area-weighted spread of its triangles; the triangles are then split by the side of the
// box centre their centroids lie on along the box's first axis that gives two non-empty
// parts (a centroid exactly at the centre goes by its position in the range), or in the
// middle of the range when no axis does. A range of fewer than threshold + 1 triangles
// keeps no children; a part of one triangle becomes a leaf.

#include "engine/collision/obbtree/NiOBBTreeNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiMat33;
class NiOBBTreeNodeStore;

class NiOBBTreeBranch : public NiOBBTreeNode {
public:
    // What the build computes once per triangle, and the two record arrays that the levels
    // use alternately (a split reads a range of one and writes the same range of the other).
    class BuildData {
    public:
        // The area and centroid of one triangle.
        struct Triangle {
            float m_fArea;
            NiVec3 m_kCentroid;
        };
        // Everything a level reads of one triangle, in one aligned record that moves with
        // the triangle's index from list to list, so that every level reads its range in
        // order. Aligned to its three blocks of eight floats.
        struct alignas(32) Record {
            // The area, the area times the centroid, the area times c c^T + v0 v0^T + v1 v1^T
            // + v2 v2^T (xx, xy, xz, yy, yz, zz), the triangle's index in the mesh's list (a
            // float, exact for every index), and one unused entry.
            float m_afWeighted[12];
            // The model-space corners v0, v1, v2 and the centroid, x, y and z each. Plain
            // floats, so that the record arrays are not cleared when they are made.
            float m_afPoint[12];

            NiVec3 GetCorner(int iCorner) const {
                return NiVec3(m_afPoint[3 * iCorner], m_afPoint[3 * iCorner + 1], m_afPoint[3 * iCorner + 2]);
            }
            NiVec3 GetCentroid() const { return GetCorner(3); }
        };

        // m_iFewTriangles unless a test sets it; the split's few-record step takes at most
        // eight records whatever it says.
        static constexpr int FEW_TRIANGLES = 8;

        // Records only: without the triangle table and the lists, which only the single steps
        // (ComputeCovariance, FitBox, Partition) read; a tree's own build reads the records.
        BuildData(std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                  const NiVec3* pkWorldVertices, bool bRecordsOnly = false);

        unsigned int GetTriangleCount() const { return m_uiTriangleCount; }

        const std::uint16_t* m_pusTriangles;
        const NiVec3* m_pkModelVertices;
        const NiVec3* m_pkWorldVertices;
        // Where the processor has AVX: boxes are spanned, covariances summed, split sides
        // found and leaves fitted eight at a time rather than four, and splits move records
        // in wider steps. The results are the same.
        bool m_bEightLanes = false;
        // Ranges of up to this many triangles take steps made for a few records (the same
        // results with less set-up); 0 sends every range the general way.
        int m_iFewTriangles = FEW_TRIANGLES;
        unsigned int m_uiTriangleCount;
        // Where the records were made eight at a time: the twelve weighted entries of all of
        // them, each summed in list order from 0 (the root's sums, taken while they were made).
        bool m_bRecordSums = false;
        float m_afRecordSums[12];
        // The table and the lists are empty in data made for records only.
        std::vector<Triangle> m_akTriangle;
        // List 0 starts as 0, 1, ..., n - 1. A partition moves its indices with the records;
        // the tree's build reads each triangle's index from its record instead.
        std::vector<std::uint16_t> m_ausList[2];
        // The records of each list's triangles, at the same positions.
        std::unique_ptr<Record[]> m_apkRecord[2];
    };

    // The root over every triangle; builds the tree below it. Over one triangle (or none) it
    // stays childless.
    NiOBBTreeBranch(NiOBBTree* pkTree, std::uint16_t usTriangleCount, const std::uint16_t* pusTriangles,
                    const NiVec3* pkModelVertices, const NiVec3* pkWorldVertices, int iSplitThreshold);
    // The same root over the triangles of build data just made, built the ways it names.
    NiOBBTreeBranch(NiOBBTree* pkTree, BuildData& kData, int iSplitThreshold);
    // A root frees every node it built.
    ~NiOBBTreeBranch() override;

    bool IsLeaf() const override { return false; }

    bool TestCollision(NiOBBTreeNode* pkOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iBudget0, int iBudget1,
                       int iStamp0, int iStamp1) override;
    int FindCollisions(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkOwner0,
                       NiAVObject* pkOwner1, int iBudget0, int iBudget1, int iStamp0, int iStamp1,
                       bool& bCollided) override;
    int PickTriangles(const NiVec3& kOrigin, const NiVec3& kDirection, NiRayPicker& kPicker, bool& bHit,
                      NiAVObject* pkOwner, int iStamp) override;

    // The covariance (0.25 / W) sum of area (c c^T + v0 v0^T + v1 v1^T + v2 v2^T) - m m^T of
    // the triangles pusList[iFirst..iLast], with W their total area and m the area-weighted
    // mean of their centroids (returned in kMean). When W is 0 every triangle weighs 1.
    static NiMat33 ComputeCovariance(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast,
                                     NiVec3& kMean);
    // The box of those triangles: the covariance's eigenvectors in the solver's order as a
    // right-handed frame, spanning every corner's offset from the mean (and the mean).
    static NiOrientedBox FitBox(const BuildData& kData, const std::uint16_t* pusList, int iFirst, int iLast);
    // Splits pusCurrent[iFirst..iLast] into pusScratch[iFirst..iLowEnd] (in the current
    // order) and pusScratch[iHighStart..iLast] (in reverse order), iHighStart = iLowEnd + 1,
    // both non-empty.
    static void Partition(const BuildData& kData, const NiOrientedBox& kBox, const std::uint16_t* pusCurrent,
                          std::uint16_t* pusScratch, int iFirst, int iLast, int& iLowEnd, int& iHighStart);

private:
    friend class NiOBBTreeNodeStore;

    NiOBBTreeBranch(NiOBBTree* pkTree, const NiOrientedBox& kModel);

    // Fits this branch over the whole list and builds every level below it. The work left
    // is kept on an explicit stack, so the depth of the tree never reaches the call stack.
    void BuildChildren(BuildData& kData, int iSplitThreshold);

    // Only in a root with children: the nodes below it.
    std::unique_ptr<NiOBBTreeNodeStore> m_pkStore;
};
