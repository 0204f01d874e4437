/*
 * Keeps a camera's world-to-clip matrix in step with its world transform and uses it to project
 * points, while pick rays are built directly from the world axes and the view volume.
 * ComputeWorldTransform is the point where the matrix is rebuilt, so a changed view volume shows
 * in WorldToScreen only after that, but in pick rays immediately. AimAt sets the local rotation
 * and runs the update itself. The stream methods read, resolve and write the same sequence of
 * fields and links, with version checks for older layouts.
 */
#include "engine/core/camera/NiCamera.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiCamera, NiAVObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiCamera);

namespace {

// Row (a, b) of the matrix: a . p + b for a world point p.
void SetRow(float* pfRow, const NiVec3& kLinear, float fConstant) {
    pfRow[0] = kLinear.x;
    pfRow[1] = kLinear.y;
    pfRow[2] = kLinear.z;
    pfRow[3] = fConstant;
}

float ApplyRow(const float* pfRow, const NiVec3& kPoint) {
    return pfRow[0] * kPoint.x + pfRow[1] * kPoint.y + pfRow[2] * kPoint.z + pfRow[3];
}

// The value's place in [fFromLow, fFromHigh] carried over to [fToLow, fToHigh].
float MapRange(float fValue, float fFromLow, float fFromHigh, float fToLow, float fToHigh) {
    // With 0.75 in [0, 1] mapped to [-1, 1] the result is -1 + 2 * 0.75 = 0.5. The source range
    // must not be empty, as its width is the divisor.
    return fToLow + (fToHigh - fToLow) * ((fValue - fFromLow) / (fFromHigh - fFromLow));
}

// Closer than this the camera stands on its target and has no direction to turn to.
constexpr float kMinAimDistanceSqr = 1e-10f;
// UnitCross gives zero for (nearly) parallel vectors, otherwise a vector of length 1.
constexpr float kMinUnitSqrLength = 0.5f;

}  // namespace

NiCamera::NiCamera() {
    // Within the constructor this virtual call runs NiCamera's own version, so the matrix is
    // filled before the first scene update.
    ComputeWorldTransform();
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
}

NiCamera::~NiCamera() = default;

NiCameraView NiCamera::GetCameraView() const {
    NiCameraView kView;
    kView.m_kWorld = m_kWorld;
    kView.m_fLODAdjust = m_fLODAdjust;
    kView.m_kFrustum = m_kViewFrustum;
    return kView;
}

void NiCamera::SetViewVolume(const NiViewVolume& kVolume) {
    m_kViewFrustum = kVolume;
    // With the default limits, near 0.01 and far 5000 give max(0.01, 5000 / 10000, 0.1) = 0.5. The
    // limits apply only here: changing them later leaves the current near plane alone until the
    // next call.
    m_kViewFrustum.m_fNear =
        std::max({kVolume.m_fNear, kVolume.m_fFar / m_fMaxFarNearRatio, m_fMinNearPlaneDist});
}

// --- Projection -------------------------------------------------------------------------

void NiCamera::UpdateWorldToClip() {
    const NiVec3& kT = m_kWorld.m_kTranslate;
    const NiVec3 kDir = GetWorldDirection();
    const NiVec3 kUp = GetWorldUpVector();
    const NiVec3 kRight = GetWorldRightVector();
    const NiViewVolume& kV = m_kViewFrustum;
    const float fWidth = kV.m_fRight - kV.m_fLeft;
    const float fHeight = kV.m_fTop - kV.m_fBottom;
    const float fDepth = kV.m_fFar - kV.m_fNear;
    // Each row is a linear form of the camera coordinates d, u, r of (p - T), written in
    // world coordinates: the form's vector, and its constant less that vector . T.
    auto Row = [&kT](float* pfRow, const NiVec3& kLinear, float fConstant) {
        // a . (p - T) + b equals a . p + (b - a . T), so the translation is folded into the
        // constant and the row can be applied to world points directly.
        SetRow(pfRow, kLinear, fConstant - kLinear.Dot(kT));
    };
    if (!kV.IsOrthographic()) {
        // After division by w, the depth d, this is (2 r / d - (R + L)) / (R - L). With L = -1 and
        // R = 3, the right edge r / d = 3 gives (6 - 2) / 4 = 1 and the left edge gives (-2 - 2) /
        // 4 = -1.
        Row(m_afWorldToCam[0], kRight * (2.0f / fWidth) - kDir * ((kV.m_fRight + kV.m_fLeft) / fWidth), 0.0f);
        Row(m_afWorldToCam[1], kUp * (2.0f / fHeight) - kDir * ((kV.m_fTop + kV.m_fBottom) / fHeight), 0.0f);
        // Clip depth over w runs from 0 at near to 1 at far. For near 1 and far 5 the scale is
        // 1.25: depth 1 gives 1.25 - 1.25 = 0, and depth 5 gives (6.25 - 1.25) / 5 = 1.
        const float fScale = kV.m_fFar / fDepth;
        Row(m_afWorldToCam[2], kDir * fScale, -fScale * kV.m_fNear);
        Row(m_afWorldToCam[3], kDir, 0.0f);
    } else {
        // Without a perspective divide the off-centre shift does not grow with depth, so it goes
        // into the constant instead of along the view direction.
        Row(m_afWorldToCam[0], kRight * (2.0f / fWidth), -(kV.m_fRight + kV.m_fLeft) / fWidth);
        Row(m_afWorldToCam[1], kUp * (2.0f / fHeight), -(kV.m_fTop + kV.m_fBottom) / fHeight);
        Row(m_afWorldToCam[2], kDir * (1.0f / fDepth), -kV.m_fNear / fDepth);
        // A constant w of 1 lets callers divide by w in both projections.
        SetRow(m_afWorldToCam[3], NiVec3::ZERO, 1.0f);
    }
}

bool NiCamera::WorldToScreen(const NiVec3& kPoint, float& rfX, float& rfY, float fTolerance) const {
    const float fW = ApplyRow(m_afWorldToCam[3], kPoint);
    // In perspective w is the depth along the view, negative behind the camera. The negated test
    // also rejects a NaN.
    if (!(fW > fTolerance)) return false;
    const float fX = ApplyRow(m_afWorldToCam[0], kPoint) / fW;
    const float fY = ApplyRow(m_afWorldToCam[1], kPoint) / fW;
    // Written so that a point at infinity, whose quotients are NaN, is not on screen either.
    if (!(fX >= -1.0f && fX <= 1.0f && fY >= -1.0f && fY <= 1.0f)) return false;
    // Maps -1 to 1 onto the viewport's edges: on a viewport from 0 to 1, fX = 0.5 gives 0.5 * 0.5
    // + 0.5 = 0.75. The outputs are written only once the point has passed both tests.
    rfX = (m_kPort.m_fRight - m_kPort.m_fLeft) * 0.5f * fX + (m_kPort.m_fRight + m_kPort.m_fLeft) * 0.5f;
    rfY = (m_kPort.m_fTop - m_kPort.m_fBottom) * 0.5f * fY + (m_kPort.m_fTop + m_kPort.m_fBottom) * 0.5f;
    return true;
}

bool NiCamera::AimAt(const NiVec3& kTarget, const NiVec3& kUp) {
    // Points from the target back to the camera, hence the minus sign when it becomes the first
    // column, the viewing direction.
    NiVec3 kView = m_kWorld.m_kTranslate - kTarget;
    if (kView.SqrLength() < kMinAimDistanceSqr) return false;
    Vector3Normalise(kView);
    // For a camera looking along +X with +Y up, the backward vector is -X, and Y cross -X gives
    // +Z, the camera's right. Crossing backward with right then gives an up exactly perpendicular
    // to both.
    const NiVec3 kRight = kUp.UnitCross(kView);
    if (kRight.SqrLength() < kMinUnitSqrLength) return false;
    const NiVec3 kNewUp = kView.UnitCross(kRight);
    if (kNewUp.SqrLength() < kMinUnitSqrLength) return false;

    NiMat33 kWorldRotate;
    kWorldRotate.SetColumns(-kView, kNewUp, kRight);
    if (const NiNode* pkParent = GetParent()) {
        // The stored rotation is relative to the parent. The transpose of a rotation is its
        // inverse, so this takes the parent's world rotation out again; that rotation must be up
        // to date.
        SetRotate(pkParent->GetWorldRotate().TransposeMultiply(kWorldRotate));
    } else {
        SetRotate(kWorldRotate);
    }
    // Brings the world axes and the matrix up to date at once; the bound follows because it copies
    // the new world position.
    ComputeWorldTransform();
    ComputeWorldBound();
    return true;
}

void NiCamera::WindowPixelToRay(float fX, float fY, NiVec3& rkOrigin, NiVec3& rkDirection) const {
    const NiVec3& kT = m_kWorld.m_kTranslate;
    if (m_kViewFrustum.IsOrthographic()) {
        rkDirection = GetWorldDirection();
        Vector3Normalise(rkDirection);
        // Orthographic rays are parallel, so the window point moves the origin rather than the
        // direction.
        rkOrigin = kT + GetWorldRightVector() * fX + GetWorldUpVector() * fY;
    } else {
        rkDirection = GetWorldDirection() + GetWorldRightVector() * fX + GetWorldUpVector() * fY;
        Vector3Normalise(rkDirection);
        rkOrigin = kT;
    }
}

bool NiCamera::ScreenPointToRay(std::uint32_t uiX, std::uint32_t uiY, NiVec3& rkOrigin,
                                NiVec3& rkDirection) const {
    const NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    float fU = 0.0f;
    float fV = 0.0f;
    if (!pkRenderer || !pkRenderer->PixelToNormalized(uiX, uiY, fU, fV)) return false;
    const NiViewRect& kPort = m_kPort;
    if (fU < kPort.m_fLeft || fU > kPort.m_fRight || fV < kPort.m_fBottom || fV > kPort.m_fTop) return false;
    const NiViewVolume& kV = m_kViewFrustum;
    // The pixel's place within the viewport becomes the same place within the view volume's edges,
    // which is the unit WindowPixelToRay expects.
    WindowPixelToRay(MapRange(fU, kPort.m_fLeft, kPort.m_fRight, kV.m_fLeft, kV.m_fRight),
                     MapRange(fV, kPort.m_fBottom, kPort.m_fTop, kV.m_fBottom, kV.m_fTop), rkOrigin, rkDirection);
    return true;
}

// --- NiAVObject and NiObject ------------------------------------------------------------

void NiCamera::ComputeWorldTransform() {
    // The base call must come first, since the matrix is built from the world transform it
    // computes.
    NiAVObject::ComputeWorldTransform();
    UpdateWorldToClip();
}

void NiCamera::ComputeWorldBound() {
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
}

void NiCamera::FillClone(NiCamera* pkClone, NiCloneContext& kContext) {
    NiAVObject::FillClone(pkClone, kContext);
    // The world transform goes with the matrix made from it: views and pick rays of a clone
    // not yet updated agree with its projection.
    std::copy_n(&m_afWorldToCam[0][0], 16, &pkClone->m_afWorldToCam[0][0]);
    pkClone->m_kWorld = m_kWorld;
    pkClone->m_kViewFrustum = m_kViewFrustum;
    pkClone->m_kPort = m_kPort;
    pkClone->m_fLODAdjust = m_fLODAdjust;
    pkClone->m_fMinNearPlaneDist = m_fMinNearPlaneDist;
    pkClone->m_fMaxFarNearRatio = m_fMaxFarNearRatio;
}

void NiCamera::ReadFromStream(NiObjectStream& kStream) {
    NiAVObject::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // The camera's own flags word carries nothing the camera keeps.
    if (uiVersion >= OWN_FLAGS_VERSION) {
        // Read and dropped so that the view volume after it is read from the right position.
        std::uint16_t usFlags = 0;
        kStream.ReadValue(usFlags);
    }
    float afVolume[6];
    kStream.ReadArray(afVolume, 6);
    // Files older than ORTHOGRAPHIC_VERSION hold no projection flag and stay perspective. The near
    // plane is taken as stored, without the limits of SetViewVolume.
    m_kViewFrustum = NiViewVolume(afVolume[0], afVolume[1], afVolume[2], afVolume[3], afVolume[4], afVolume[5], false);
    if (uiVersion >= ORTHOGRAPHIC_VERSION) kStream.ReadValue(m_kViewFrustum.m_bOrtho);
    float afPort[4];
    kStream.ReadArray(afPort, 4);
    m_kPort = NiViewRect(afPort[0], afPort[1], afPort[2], afPort[3]);
    kStream.ReadValue(m_fLODAdjust);
    // The single link and the lists after it must match, in order and number, what ResolveLinks
    // takes off the queue; a version test changed here has to change there too.
    kStream.ReadLinkId();
    kStream.ReadLinkIdArray();
    if (uiVersion >= SECOND_LINKS_VERSION) kStream.ReadLinkIdArray();
    if (uiVersion >= THIRD_LINKS_FIRST_VERSION && uiVersion < THIRD_LINKS_END_VERSION) kStream.ReadLinkIdArray();
}

void NiCamera::ResolveLinks(NiObjectStream& kStream) {
    NiAVObject::ResolveLinks(kStream);
    // The scene and the objects listed beside the camera are named by old tools only;
    // nothing uses them, so they are taken off the stream's queue and let go.
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    kStream.NextLinkedObject();
    std::uint32_t uiArrays = 1;
    if (uiVersion >= SECOND_LINKS_VERSION) ++uiArrays;
    if (uiVersion >= THIRD_LINKS_FIRST_VERSION && uiVersion < THIRD_LINKS_END_VERSION) ++uiArrays;
    for (std::uint32_t a = 0; a < uiArrays; ++a) {
        const std::uint32_t uiCount = kStream.NextLinkCount();
        for (std::uint32_t i = 0; i < uiCount; ++i) kStream.NextLinkedObject();
    }
}

void NiCamera::WriteToStream(NiObjectStream& kStream) {
    NiAVObject::WriteToStream(kStream);
    // No flags of its own.
    kStream.WriteValue(std::uint16_t{0});
    const NiViewVolume& kV = m_kViewFrustum;
    // The order left, right, top, bottom, near, far is the one ReadFromStream relies on. The two
    // near-plane limits are not written, so they do not survive a save and load.
    const float afVolume[6] = {kV.m_fLeft, kV.m_fRight, kV.m_fTop, kV.m_fBottom, kV.m_fNear, kV.m_fFar};
    kStream.WriteArray(afVolume, 6);
    kStream.WriteValue(kV.m_bOrtho);
    const float afPort[4] = {m_kPort.m_fLeft, m_kPort.m_fRight, m_kPort.m_fTop, m_kPort.m_fBottom};
    kStream.WriteArray(afPort, 4);
    kStream.WriteValue(m_fLODAdjust);
    // No scene and two empty lists of objects beside the camera.
    kStream.WriteValue(NiObjectStream::NULL_LINK);
    // Two counts match the layout from THIRD_LINKS_END_VERSION on, where the reader expects no
    // third list.
    kStream.WriteValue(std::uint32_t{0});
    kStream.WriteValue(std::uint32_t{0});
}

bool NiCamera::EqualsObject(const NiObject* pkOther) const {
    if (!NiAVObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another type.
    const auto* pkCamera = static_cast<const NiCamera*>(pkOther);
    const NiViewVolume& kA = m_kViewFrustum;
    const NiViewVolume& kB = pkCamera->m_kViewFrustum;
    return kA.m_fLeft == kB.m_fLeft && kA.m_fRight == kB.m_fRight && kA.m_fTop == kB.m_fTop &&
           kA.m_fBottom == kB.m_fBottom && kA.m_fNear == kB.m_fNear && kA.m_fFar == kB.m_fFar &&
           m_fMinNearPlaneDist == pkCamera->m_fMinNearPlaneDist && m_fMaxFarNearRatio == pkCamera->m_fMaxFarNearRatio &&
           m_kPort == pkCamera->m_kPort && m_fLODAdjust == pkCamera->m_fLODAdjust;
}

void NiCamera::DescribeFields(NiDescription& kLines) const {
    NiAVObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(m_kViewFrustum.Describe("m_kViewFrustum"));
    kLines.Add(DescribeRect(m_kPort, "m_kPort"));
    // The three axes are not fields; they are taken from the columns of the world rotation at the
    // time of the call.
    kLines.Add(NiDescribeVec3("m_kWorldDir", GetWorldDirection()));
    kLines.Add(NiDescribeVec3("m_kWorldUp", GetWorldUpVector()));
    kLines.Add(NiDescribeVec3("m_kWorldRight", GetWorldRightVector()));
    kLines.Add(NiDescribeFloat("m_fMinNearPlaneDist", m_fMinNearPlaneDist));
    kLines.Add(NiDescribeFloat("m_fMaxFarNearRatio", m_fMaxFarNearRatio));
}
