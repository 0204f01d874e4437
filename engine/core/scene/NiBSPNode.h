#pragma once
// A node with exactly two child slots separated by a plane: culling hands the child on
// the camera's side of the plane over last, so that it is drawn over the other.

#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/scene/NiNode.h"

#include <cstdint>

struct NiCameraView;

class NiBSPNode : public NiNode {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiBSPNode();

    const NiPlaneEq& GetModelPlane() const { return m_kModelPlane; }
    void SetModelPlane(const NiPlaneEq& kPlane) { m_kModelPlane = kPlane; }
    // Recomputed with the world transform.
    const NiPlaneEq& GetWorldPlane() const { return m_kWorldPlane; }

    // Which side of the world plane the camera is on: NiSphereBound's NEGATIVE_SIDE
    // (2), POSITIVE_SIDE (1), or, with the camera exactly on the plane, the side its
    // view direction gives (0 when that too is on it).
    std::uint32_t GetCameraSide(const NiCameraView& kCamera) const;
    // The slot culling hands over first for that side: 1 for the negative side, else 0.
    static std::uint32_t GetFirstChildForSide(std::uint32_t uiSide) {
        return uiSide == NiSphereBound::NEGATIVE_SIDE ? 1 : 0;
    }

    // Submits the child on the far side of the plane from the culler's camera first.
    void AcceptVisible(NiCuller& kCuller) override;
    void ComputeWorldTransform() override;
    void PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBSPNode* pkClone, NiCloneContext& kContext);

private:
    NiPlaneEq m_kModelPlane;
    NiPlaneEq m_kWorldPlane;
};
