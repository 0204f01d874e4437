#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

#include <algorithm>

NiOBBTreeLeaf::NiOBBTreeLeaf(NiOBBTree* pkTree, const std::uint16_t* pusTriangles, const NiVec3* pkModelVertices,
                             const NiVec3* pkWorldVertices, unsigned int uiTriangle)
    : NiOBBTreeNode(pkTree) {
    const std::uint16_t* pusCorner = pusTriangles + 3 * uiTriangle;
    for (int k = 0; k < 3; ++k) m_apkVertex[k] = pkWorldVertices + pusCorner[k];
    m_kBox.SetModel(FitTriangle(pkModelVertices[pusCorner[0]], pkModelVertices[pusCorner[1]],
                                pkModelVertices[pusCorner[2]]));
}

NiOrientedBox NiOBBTreeLeaf::FitTriangle(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2) {
    const NiVec3 kCentroid = (kV0 + kV1 + kV2) * ONE_THIRD;

    NiOrientedBox kBox;
    NiVec3 kAxis0 = kV1 - kV0;
    Vector3Normalise(kAxis0);
    const NiVec3 kEdge = kV2 - kV0;
    NiVec3 kAxis1 = kEdge - kAxis0 * kEdge.Dot(kAxis0);
    Vector3Normalise(kAxis1);
    kBox.m_akAxis[0] = kAxis0;
    kBox.m_akAxis[1] = kAxis1;
    kBox.m_akAxis[2] = kAxis0.Cross(kAxis1);

    const NiVec3 akOffset[3] = {kV0 - kCentroid, kV1 - kCentroid, kV2 - kCentroid};
    kBox.m_kCenter = kCentroid;
    for (int k = 0; k < 3; ++k) {
        float fLow = 0.0f;
        float fHigh = 0.0f;
        for (const NiVec3& kOffset : akOffset) {
            const float fProjection = kOffset.Dot(kBox.m_akAxis[k]);
            fLow = std::min(fLow, fProjection);
            fHigh = std::max(fHigh, fProjection);
        }
        kBox.m_afExtent[k] = (fHigh - fLow) * 0.5f;
        kBox.m_kCenter += kBox.m_akAxis[k] * ((fHigh + fLow) * 0.5f);
    }
    return kBox;
}
