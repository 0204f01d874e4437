/*
 * Culling here is a recursive walk steered by a bit mask of planes still worth testing. Cull
 * stores the camera, has SetFrustum build the planes and activate all six, then lets the scene
 * submit itself. Process clears a bit for each plane the object lies wholly inside, hands the
 * narrowed mask on through AcceptVisible and puts the old mask back afterwards.
 */
#include "engine/core/camera/NiCuller.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/scene/NiAVObject.h"

#include <cmath>

namespace {

// The unit normal of the plane through the eye and the edge of the view that lies `fEdge`
// along `kAcross` at distance 1 ahead; it points towards +kAcross.
NiVec3 SideNormal(const NiVec3& kAcross, const NiVec3& kDir, float fEdge) {
    // With perpendicular unit axes the difference has length sqrt(1 + fEdge²). For fEdge = 0.5 the
    // edge direction kDir + 0.5 * kAcross gives 0.5 - 0.5 = 0 against it, so the edge lies in the
    // plane.
    return (kAcross - kDir * fEdge) * (1.0f / std::sqrt(1.0f + fEdge * fEdge));
}

}  // namespace

NiCuller::NiCuller(NiVisibleSet* pkVisibleSet) : m_pkVisibleSet(pkVisibleSet) {}

NiCuller::~NiCuller() = default;

void NiCuller::ReceiveVisible(NiGeometry*) {}

void NiCuller::Cull(NiCamera* pkCamera, NiAVObject* pkScene, NiVisibleSet* pkVisibleSet) {
    if (!pkCamera || !pkScene) return;
    // Stored before SetFrustum, which returns early while the camera is null and would leave the
    // previous planes in place.
    m_pkCamera = pkCamera;
    SetFrustum(pkCamera->GetViewFrustum());
    NiVisibleSet* pkOwnSet = m_pkVisibleSet;
    if (pkVisibleSet) m_pkVisibleSet = pkVisibleSet;
    if (m_pkVisibleSet) pkScene->SubmitToCuller(*this);
    m_pkVisibleSet = pkOwnSet;
    m_pkCamera = nullptr;
}

void NiCuller::SetFrustum(const NiViewVolume& kVolume) {
    if (!m_pkCamera) return;
    m_kFrustum = kVolume;
    ComputePlanes(kVolume, m_pkCamera->GetWorldTransform(), m_akPlanes);
    m_uiActivePlanes = ALL_PLANES;
}

void NiCuller::ComputePlanes(const NiCamera& kCamera, NiPlaneEq* pkPlanes) {
    ComputePlanes(kCamera.GetViewFrustum(), kCamera.GetWorldTransform(), pkPlanes);
}

void NiCuller::ComputePlanes(const NiViewVolume& kV, const NiXform& kWorld, NiPlaneEq* pkPlanes) {
    const NiVec3& kP = kWorld.m_kTranslate;
    const NiVec3 kDir = kWorld.m_kRotate.GetColumn(0);
    const NiVec3 kUp = kWorld.m_kRotate.GetColumn(1);
    const NiVec3 kRight = kWorld.m_kRotate.GetColumn(2);

    pkPlanes[NEAR_PLANE].SetFromPoint(kDir, kP + kDir * kV.m_fNear);
    pkPlanes[FAR_PLANE].SetFromPoint(-kDir, kP + kDir * kV.m_fFar);
    if (!kV.IsOrthographic()) {
        // Every side plane passes through the eye.
        pkPlanes[LEFT_PLANE].SetFromPoint(SideNormal(kRight, kDir, kV.m_fLeft), kP);
        // SideNormal points towards +kRight or +kUp, so the right and top planes need the negated
        // normal to face inwards.
        pkPlanes[RIGHT_PLANE].SetFromPoint(-SideNormal(kRight, kDir, kV.m_fRight), kP);
        pkPlanes[TOP_PLANE].SetFromPoint(-SideNormal(kUp, kDir, kV.m_fTop), kP);
        pkPlanes[BOTTOM_PLANE].SetFromPoint(SideNormal(kUp, kDir, kV.m_fBottom), kP);
    } else {
        pkPlanes[LEFT_PLANE].SetFromPoint(kRight, kP + kRight * kV.m_fLeft);
        pkPlanes[RIGHT_PLANE].SetFromPoint(-kRight, kP + kRight * kV.m_fRight);
        pkPlanes[TOP_PLANE].SetFromPoint(-kUp, kP + kUp * kV.m_fTop);
        pkPlanes[BOTTOM_PLANE].SetFromPoint(kUp, kP + kUp * kV.m_fBottom);
    }
}

void NiCuller::Process(NiAVObject* pkObject) {
    const std::uint32_t uiSavedPlanes = m_uiActivePlanes;
    if (uiSavedPlanes == 0) {
        // An ancestor lay wholly inside every plane.
        pkObject->AcceptVisible(*this);
        return;
    }
    const NiSphereBound& kBound = pkObject->GetWorldBound();
    for (std::uint32_t i = 0; i < MAX_PLANES; ++i) {
        const std::uint32_t uiBit = 1u << i;
        if (!(m_uiActivePlanes & uiBit)) continue;
        const NiSphereBound::Side eSide = kBound.WhichSide(m_akPlanes[i]);
        if (eSide == NiSphereBound::NEGATIVE_SIDE) {
            // Planes passed earlier in this loop may already be cleared: 0x3F becomes 0x3E after
            // the near plane, and a sibling must start from 0x3F again.
            m_uiActivePlanes = uiSavedPlanes;
            return;
        }
        // Descendants skip this plane, which relies on the object's bound enclosing theirs.
        if (eSide == NiSphereBound::POSITIVE_SIDE) m_uiActivePlanes &= ~uiBit;
    }
    // With an empty mask, nested Process calls take the early path and accept without a bound
    // test.
    if (pkObject->GetDescendantsUnculled()) m_uiActivePlanes = 0;
    pkObject->AcceptVisible(*this);
    m_uiActivePlanes = uiSavedPlanes;
}
