#include "engine/core/scene/NiBSPNode.h"

#include <cmath>

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/stream/NiStreamMath.h"

NI_IMPLEMENT_TYPE(NiBSPNode, NiNode);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSPNode);

namespace {

// Both slots exist from the start and the array never grows.
constexpr std::uint32_t kSlotCount = 2;

}  // namespace

NiBSPNode::NiBSPNode() : NiNode(kSlotCount) {
    m_kChildren.SetGrowStep(0);
}

std::uint32_t NiBSPNode::GetCameraSide(const NiCameraView& kCamera) const {
    const float fDistance = m_kWorldPlane.Distance(kCamera.GetWorldLocation());
    if (fDistance < 0.0f) return NiSphereBound::NEGATIVE_SIDE;
    if (fDistance > 0.0f) return NiSphereBound::POSITIVE_SIDE;
    // A direction has no position: only the normal tells which way it points.
    const float fAlong = m_kWorldPlane.m_kNormal.Dot(kCamera.GetWorldDirection());
    if (fAlong < 0.0f) return NiSphereBound::NEGATIVE_SIDE;
    return fAlong > 0.0f ? NiSphereBound::POSITIVE_SIDE : NiSphereBound::BOTH_SIDES;
}

void NiBSPNode::AcceptVisible(NiCuller& kCuller) {
    const NiCamera* pkCamera = kCuller.GetCamera();
    const std::uint32_t uiFirst = pkCamera ? GetFirstChildForSide(GetCameraSide(pkCamera->GetCameraView())) : 0;
    for (std::uint32_t uiSlot : {uiFirst, 1 - uiFirst}) {
        if (NiAVObject* pkChild = GetAt(uiSlot)) pkChild->SubmitToCuller(kCuller);
    }
}

void NiBSPNode::ComputeWorldTransform() {
    NiAVObject::ComputeWorldTransform();
    // The normal is carried by the rotation alone and not renormalised.
    const NiVec3 kNormal = m_kWorld.m_kRotate.MulVec(m_kModelPlane.m_kNormal);
    m_kWorldPlane.m_kNormal = kNormal;
    m_kWorldPlane.m_fConstant = kNormal.Dot(m_kWorld.m_kTranslate) + m_kModelPlane.m_fConstant * m_kWorld.m_fScale;
}

namespace {

// The inverse of a matrix that carries the plane. Inverting gives up on a small determinant
// (a uniform scale of 0.005 is enough) and leaves the adjugate; the plane still needs the true
// inverse, which exists unless the matrix is singular.
NiMat33 PlaneInverse(const NiMat33& kMatrix) {
    NiMat33 kInverse;
    if (kMatrix.Invert(kInverse)) return kInverse;
    const float fDeterminant = kMatrix.GetRow(0).Dot(kInverse.GetColumn(0));
    return std::isnormal(fDeterminant) ? kInverse.Scale(1.0f / fDeterminant) : NiMat33();
}

} // namespace

void NiBSPNode::PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) {
    NiNode::PushTransform(kRotate, kTranslate, bApply);
    // The plane follows the change the children receive.
    NiMat33 kInner;
    NiVec3 kInnerTranslate;
    GetPushedTransform(kRotate, kTranslate, bApply, kInner, kInnerTranslate);
    const NiVec3 kNormal = PlaneInverse(kInner).TransposeMulVec(m_kModelPlane.m_kNormal);
    m_kModelPlane.m_kNormal = kNormal;
    m_kModelPlane.m_fConstant += kNormal.Dot(kInnerTranslate);
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiBSPNode::ReadFromStream(NiObjectStream& kStream) {
    NiNode::ReadFromStream(kStream);
    NiStreamLoad(kStream, m_kModelPlane);
}

void NiBSPNode::WriteToStream(NiObjectStream& kStream) {
    NiNode::WriteToStream(kStream);
    NiStreamSave(kStream, m_kModelPlane);
}

bool NiBSPNode::EqualsObject(const NiObject* pkOther) const {
    if (!NiNode::EqualsObject(pkOther)) return false;
    const NiPlaneEq& kTheirs = static_cast<const NiBSPNode*>(pkOther)->m_kModelPlane;
    return m_kModelPlane.m_kNormal.Equals(kTheirs.m_kNormal) && m_kModelPlane.m_fConstant == kTheirs.m_fConstant;
}

void NiBSPNode::DescribeFields(NiDescription& kLines) const {
    NiNode::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(m_kModelPlane.DescribeLine("m_kModelPlane"));
    kLines.Add(m_kWorldPlane.DescribeLine("m_kWorldPlane"));
}

void NiBSPNode::FillClone(NiBSPNode* pkClone, NiCloneContext& kContext) {
    NiNode::FillClone(pkClone, kContext);
    pkClone->m_kModelPlane = m_kModelPlane;
}
