#pragma once
// Kind 1: an oriented box. Record: the box's 15 floats (NiOrientedBox).

#include "engine/collision/shapes/NiOrientedBox.h"
#include "engine/collision/volumes/NiCollisionVolume.h"

class NiBoxVolume : public NiCollisionVolume {
public:
    // Below this, a direction counts as lying in the plane across an axis.
    static constexpr float FEATURE_EPSILON = 1.1920929e-7f;

    // The unit box about the origin on the world axes.
    NiBoxVolume() = default;
    explicit NiBoxVolume(const NiOrientedBox& kBox) : m_kBox(kBox) {}

    const NiOrientedBox& GetBox() const { return m_kBox; }
    void SetBox(const NiOrientedBox& kBox) { m_kBox = kBox; }

    // The outward normal of the face, edge or corner that the signs (each -1, 0 or +1)
    // pick: the sum of sign k times axis k over the axes with a non-zero sign that the
    // direction is not perpendicular to (every such axis for a zero direction). One axis
    // is returned as stored; a sum of several is normalised.
    NiVec3 FeatureNormal(int iSign0, int iSign1, int iSign2, const NiVec3& kDirection) const;

    bool ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) const override;
    int GetKind() const override { return BOX_BV; }
    // Centre s (R c) + T, axes R a, extents s e.
    void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) override;
    NiCollisionVolume* CreateDefault() const override;
    NiCollisionVolume* Clone() const override;
    void CopyFrom(const NiCollisionVolume& kOther) override;
    bool Equals(const NiCollisionVolume& kOther) const override;
    // "<label> = BOX_BV".
    void Describe(const char* pcLabel, NiDescription& kLines) const override;

private:
    NiOrientedBox m_kBox;
};
