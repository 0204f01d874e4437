// FitTriangle's steps on kLanes triangles at a time, one per lane, giving each the box it
// gives alone. Included once per lane width; the includer names Lanes (the float lanes),
// Vec3L (three of them, with NiVec3's operations lane by lane), NormaliseLanes, MinLanes,
// MaxLanes (the operand order of std::min / std::max), kLanes, LoadCornerLanes (the corners
// of uiLanes triangles in either form FitTriangles takes, the last again in the lanes past
// them) and StoreBoxLanes (entry e of the box of lane i from lane i of akEntry[e], for the
// first uiLanes lanes).

// Where each entry of a box lies among its fifteen floats.
static_assert(sizeof(NiOrientedBox) == 15 * sizeof(float) && offsetof(NiOrientedBox, m_kCenter) == 0 &&
              offsetof(NiOrientedBox, m_akAxis) == 3 * sizeof(float) &&
              offsetof(NiOrientedBox, m_afExtent) == 12 * sizeof(float));

template <typename Corners>
void FitTrianglesInLanes(unsigned int uiCount, const Corners* const* ppkCorners, NiOrientedBox* pkBoxes) {
    for (unsigned int i = 0; i < uiCount; i += kLanes) {
        const unsigned int uiLanes = std::min(uiCount - i, kLanes);
        Vec3L akCorner[3];
        LoadCornerLanes(ppkCorners + i, uiLanes, akCorner);
        const Lanes kThird = Lanes{} + NiOBBTreeNode::ONE_THIRD;
        const Vec3L kCentroid = (akCorner[0] + akCorner[1] + akCorner[2]) * kThird;
        Vec3L akAxis[3];
        akAxis[0] = akCorner[1] - akCorner[0];
        NormaliseLanes(akAxis[0]);
        const Vec3L kEdge = akCorner[2] - akCorner[0];
        akAxis[1] = kEdge - akAxis[0] * kEdge.Dot(akAxis[0]);
        NormaliseLanes(akAxis[1]);
        akAxis[1] = akAxis[1] - akAxis[0] * akAxis[1].Dot(akAxis[0]);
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
        const Lanes akEntry[15] = {kCenter.x,   kCenter.y,   kCenter.z,   akAxis[0].x, akAxis[0].y,
                                   akAxis[0].z, akAxis[1].x, akAxis[1].y, akAxis[1].z, akAxis[2].x,
                                   akAxis[2].y, akAxis[2].z, akExtent[0], akExtent[1], akExtent[2]};
        StoreBoxLanes(akEntry, uiLanes, pkBoxes + i);
    }
}
