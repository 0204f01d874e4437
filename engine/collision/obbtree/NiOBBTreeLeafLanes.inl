// FitTriangle's steps on kLanes triangles at a time, one per lane, giving each the box it
// gives alone. Included once per lane width; the includer names Lanes (the float lanes),
// Vec3L (three of them, with NiVec3's operations lane by lane), NormaliseLanes, MinLanes,
// MaxLanes (the operand order of std::min / std::max) and kLanes, and CornerOf
// reads the corners in either form FitTriangles takes.
template <typename Corners>
void FitTrianglesInLanes(unsigned int uiCount, const Corners* const* ppkCorners, NiOrientedBox* pkBoxes) {
    for (unsigned int i = 0; i < uiCount; i += kLanes) {
        const unsigned int uiLanes = std::min(uiCount - i, kLanes);
        // Unused lanes repeat the last triangle.
        Vec3L akCorner[3];
        for (unsigned int iLane = 0; iLane < kLanes; ++iLane) {
            const Corners* pkCorners = ppkCorners[i + std::min(iLane, uiLanes - 1)];
            for (int k = 0; k < 3; ++k) {
                const NiVec3 kCorner = CornerOf(pkCorners, k);
                akCorner[k].x[iLane] = kCorner.x;
                akCorner[k].y[iLane] = kCorner.y;
                akCorner[k].z[iLane] = kCorner.z;
            }
        }
        const Lanes kThird = Lanes{} + NiOBBTreeNode::ONE_THIRD;
        const Vec3L kCentroid = (akCorner[0] + akCorner[1] + akCorner[2]) * kThird;
        Vec3L akAxis[3];
        akAxis[0] = akCorner[1] - akCorner[0];
        NormaliseLanes(akAxis[0]);
        const Vec3L kEdge = akCorner[2] - akCorner[0];
        akAxis[1] = kEdge - akAxis[0] * kEdge.Dot(akAxis[0]);
        NormaliseLanes(akAxis[1]);
        akAxis[2] = akAxis[0].Cross(akAxis[1]);

        const Vec3L akOffset[3] = {akCorner[0] - kCentroid, akCorner[1] - kCentroid, akCorner[2] - kCentroid};
        Vec3L kCenter = kCentroid;
        Lanes akExtent[3];
        for (int k = 0; k < 3; ++k) {
            Lanes kLow{};
            Lanes kHigh{};
            for (const Vec3L& kOffset : akOffset) {
                const Lanes kProjection = kOffset.Dot(akAxis[k]);
                kLow = MinLanes(kLow, kProjection);
                kHigh = MaxLanes(kHigh, kProjection);
            }
            akExtent[k] = (kHigh - kLow) * 0.5f;
            kCenter = kCenter + akAxis[k] * ((kHigh + kLow) * 0.5f);
        }
        for (unsigned int iLane = 0; iLane < uiLanes; ++iLane) {
            NiOrientedBox& kBox = pkBoxes[i + iLane];
            kBox.m_kCenter = NiVec3(kCenter.x[iLane], kCenter.y[iLane], kCenter.z[iLane]);
            for (int k = 0; k < 3; ++k) {
                kBox.m_akAxis[k] = NiVec3(akAxis[k].x[iLane], akAxis[k].y[iLane], akAxis[k].z[iLane]);
                kBox.m_afExtent[k] = akExtent[k][iLane];
            }
        }
    }
}
