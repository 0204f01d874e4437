#include "engine/core/scene/NiBillboardNode.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiBillboardNode, NiNode);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBillboardNode);

namespace {

// Below this the camera sits on the node's center and no direction toward it exists.
constexpr float kMinCenterDistanceSqr = 0.001f;
// From this cosine on the camera already looks straight at the center.
constexpr float kAlreadyFacingCos = 0.999999f;
constexpr float kMinUpLength = 1e-6f;
constexpr float kMinGroundLength = 1e-12f;

// The camera's frame in world space; kToward points from the scene toward the camera.
struct ViewAxes {
    NiVec3 kUp;
    NiVec3 kRight;
    NiVec3 kToward;
};

// Turns the camera's frame so that it looks at the node's center; false when the camera
// sits on the center and no direction toward it exists.
bool TurnTowardCenter(ViewAxes& rkAxes, NiVec3 kToCamera) {
    if (kToCamera.SqrLength() < kMinCenterDistanceSqr) return false;
    Vector3Normalise(kToCamera);
    const float fCos = rkAxes.kToward.Dot(kToCamera);
    if (fCos < kAlreadyFacingCos) {
        const float fAngle = fCos <= -1.0f ? NiPi : std::acos(fCos);
        const NiVec3 kAxis = kToCamera.UnitCross(rkAxes.kToward);
        NiMat33 kTurn;
        kTurn.MakeRotation(fAngle, kAxis.x, kAxis.y, kAxis.z);
        rkAxes.kUp = kTurn.MulVec(rkAxes.kUp);
        rkAxes.kRight = kTurn.MulVec(rkAxes.kRight);
        rkAxes.kToward = kToCamera;
    }
    return true;
}

// Faces the camera, then rolls about the view axis until the node's X axis is level in
// its own frame and its Y axis points as far up as it can.
NiMat33 FaceWithUpRaised(const NiMat33& kRotate, const ViewAxes& kAxes) {
    const NiVec3 kA = kRotate.TransposeMulVec(kAxes.kToward);
    const NiVec3 kU = kRotate.TransposeMulVec(kAxes.kUp);
    const NiVec3 kR = kRotate.TransposeMulVec(kAxes.kRight);
    NiMat33 kCorrection;
    const float fLength = std::sqrt(kU.y * kU.y + kR.y * kR.y);
    if (fLength > kMinUpLength) {
        const float fC = kU.y / fLength;
        const float fS = -kR.y / fLength;
        kCorrection.SetColumns(kR * fC + kU * fS, kU * fC - kR * fS, kA);
    } else {
        kCorrection.SetColumns(-kR, -kU, kA);
    }
    return kCorrection;
}

// Turns about the node's own Y axis toward the camera's place; no turn when the camera
// stands on that axis.
NiMat33 TurnAboutUp(const NiXform& kWorld, const NiVec3& kCameraLocation) {
    const NiVec3 kOffset = kWorld.m_kRotate.TransposeMulVec(kCameraLocation - kWorld.m_kTranslate);
    const NiVec3 kLocal = kOffset.DivideBy(kWorld.m_fScale);
    const float fLength = std::sqrt(kLocal.x * kLocal.x + kLocal.z * kLocal.z);
    if (!(fLength >= kMinGroundLength)) return NiMat33::IDENTITY;  // a NaN length turns nothing either
    const float fX = kLocal.x / fLength;
    const float fZ = kLocal.z / fLength;
    NiMat33 kCorrection;
    kCorrection.SetColumns(NiVec3(fZ, 0.0f, -fX), NiVec3(0.0f, 1.0f, 0.0f), NiVec3(fX, 0.0f, fZ));
    return kCorrection;
}

// Takes the camera's orientation exactly.
NiMat33 FaceRigidly(const NiMat33& kRotate, const ViewAxes& kAxes) {
    NiMat33 kCorrection;
    kCorrection.SetColumns(kRotate.TransposeMulVec(kAxes.kRight), kRotate.TransposeMulVec(kAxes.kUp),
                           kRotate.TransposeMulVec(kAxes.kToward));
    return kCorrection;
}

}  // namespace

NiBillboardNode::NiBillboardNode() = default;

const char* NiBillboardNode::GetModeName(std::uint16_t usMode) {
    switch (usMode) {
        case ALWAYS_FACE_CAMERA: return "ALWAYS_FACE_CAMERA";
        case ROTATE_ABOUT_UP: return "ROTATE_ABOUT_UP";
        case RIGID_FACE_CAMERA: return "RIGID_FACE_CAMERA";
        case ALWAYS_FACE_CENTER: return "ALWAYS_FACE_CENTER";
        case RIGID_FACE_CENTER: return "RIGID_FACE_CENTER";
        default: return "UNKNOWN";
    }
}

NiMat33 NiBillboardNode::ComputeFacingRotation(const NiXform& kWorld, const NiCameraView& kCamera) const {
    ViewAxes kAxes{kCamera.GetWorldUpVector(), kCamera.GetWorldRightVector(), -kCamera.GetWorldDirection()};
    std::uint16_t usMode = GetMode();
    if (usMode == ALWAYS_FACE_CENTER || usMode == RIGID_FACE_CENTER) {
        if (!TurnTowardCenter(kAxes, kCamera.GetWorldLocation() - kWorld.m_kTranslate)) return NiMat33::IDENTITY;
        usMode = usMode == ALWAYS_FACE_CENTER ? ALWAYS_FACE_CAMERA : RIGID_FACE_CAMERA;
    }
    switch (usMode) {
        case ALWAYS_FACE_CAMERA: return FaceWithUpRaised(kWorld.m_kRotate, kAxes);
        case ROTATE_ABOUT_UP: return TurnAboutUp(kWorld, kCamera.GetWorldLocation());
        case RIGID_FACE_CAMERA: return FaceRigidly(kWorld.m_kRotate, kAxes);
        default: return NiMat33::IDENTITY;
    }
}

void NiBillboardNode::FaceCamera(const NiCameraView& kCamera) {
    NiXform kWorld = m_pkParent ? NiXform::Compose(m_pkParent->GetWorldTransform(), m_kLocal) : m_kLocal;
    kWorld.m_kRotate = kWorld.m_kRotate.Multiply(ComputeFacingRotation(kWorld, kCamera));
    m_kWorld = kWorld;
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) pkChild->PropagateUpdate(m_fSavedTime, m_bSavedRunControllers);
    }
}

void NiBillboardNode::AcceptVisible(NiCuller& kCuller) {
    if (const NiCamera* pkCamera = kCuller.GetCamera()) FaceCamera(pkCamera->GetCameraView());
    NiNode::AcceptVisible(kCuller);
}

void NiBillboardNode::PropagateUpdate(float fTime, bool bRunControllers) {
    m_fSavedTime = fTime;
    m_bSavedRunControllers = bRunControllers;
    NiNode::PropagateUpdate(fTime, bRunControllers);
    WidenBoundForTurns();
}

void NiBillboardNode::PropagateSelectiveUpdate(float fTime) {
    m_fSavedTime = fTime;
    NiNode::PropagateSelectiveUpdate(fTime);
    WidenBoundForTurns();
}

void NiBillboardNode::PropagateRigidUpdate(float fTime) {
    m_fSavedTime = fTime;
    NiNode::PropagateRigidUpdate(fTime);
    WidenBoundForTurns();
}

void NiBillboardNode::ComputeWorldBound() {
    NiNode::ComputeWorldBound();
    WidenBoundForTurns();
}

void NiBillboardNode::WidenBoundForTurns() {
    // Children without a bound leave none to widen; the center is then left over from an
    // earlier bound.
    if (m_kWorldBound.m_fRadius == 0.0f) return;
    const float fDistance = (m_kWorldBound.m_kCenter - m_kWorld.m_kTranslate).Length();
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
    m_kWorldBound.m_fRadius += fDistance;
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiBillboardNode::ReadFromStream(NiObjectStream& kStream) {
    NiNode::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= OWN_FLAGS_VERSION) {
        kStream.ReadValue(m_usBillboardFlags);
        return;
    }
    std::uint16_t usWord = kStream.GetSceneObjectFlags();
    if (uiVersion < FLAGS_WIDENED_VERSION) {
        usWord = static_cast<std::uint16_t>(((usWord & 0xE000) << 1) | (usWord & 0x1FFF));
    }
    m_usBillboardFlags = static_cast<std::uint16_t>(usWord >> 8);
}

void NiBillboardNode::WriteToStream(NiObjectStream& kStream) {
    NiNode::WriteToStream(kStream);
    kStream.WriteValue(m_usBillboardFlags);
}

bool NiBillboardNode::EqualsObject(const NiObject* pkOther) const {
    if (!NiNode::EqualsObject(pkOther)) return false;
    return GetMode() == static_cast<const NiBillboardNode*>(pkOther)->GetMode();
}

void NiBillboardNode::DescribeFields(NiDescription& kLines) const {
    NiNode::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_eMode", GetModeName(GetMode())));
}

void NiBillboardNode::FillClone(NiBillboardNode* pkClone, NiCloneContext& kContext) {
    NiNode::FillClone(pkClone, kContext);
    pkClone->m_usBillboardFlags = m_usBillboardFlags;
}
