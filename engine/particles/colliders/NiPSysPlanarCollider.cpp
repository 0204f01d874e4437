/*
 * Bounces particles off a bounded rectangle by checking whether a particle's straight path crosses
 * a plane within the time window and whether the crossing point lies inside the half sizes.
 * RefreshWorldShape caches the plane, centre and turned axes in the particle system's space and
 * has to run before a search; setters and loading discard that cache. FindOwnCollision tests one
 * particle, and is used both by the search that follows the chain and by the block search, which
 * filters particles first. ResolveCollision depends on the collision time the search recorded.
 */
#include "engine/particles/colliders/NiPSysPlanarCollider.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <algorithm>
#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysPlanarCollider, NiPSysCollider);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysPlanarCollider);

namespace {
// Within this of the plane a particle lies on it.
constexpr float kOnPlane = 0.001f;
// A hit point computed just past the plane is put back on the particle's side by this
// share of its largest coordinate, so the particle does not tunnel through.
constexpr float kNudge = 1.0f / 2097152.0f;  // 2^-21
}  // namespace

NiPSysPlanarCollider::NiPSysPlanarCollider() {
    ForgetShape();
}

// Two marks force the next refresh to recompute. The unset transforms differ from those of a real
// object, and the all-zero plane covers a collider without an object, whose transforms are not
// compared.
void NiPSysPlanarCollider::ForgetShape() {
    const NiXform kUnseen(NiMat33::IDENTITY, NiVec3(NiUnsetFloat, NiUnsetFloat, NiUnsetFloat), NiUnsetFloat);
    m_kLastObjectWorld = kUnseen;
    m_kLastSystemWorld = kUnseen;
    m_kPlane = NiPlaneEq();
}

void NiPSysPlanarCollider::SetColliderObj(NiAVObject* pkObject) {
    m_pkColliderObj = pkObject;
    ForgetShape();
}

// The searches use half sizes derived from the width, so a new value takes effect at the next
// refresh.
void NiPSysPlanarCollider::SetWidth(float fValue) {
    m_fWidth = fValue;
    ForgetShape();
}

void NiPSysPlanarCollider::SetHeight(float fValue) {
    m_fHeight = fValue;
    ForgetShape();
}

void NiPSysPlanarCollider::SetXAxis(const NiVec3& kAxis) {
    m_kXAxis = kAxis;
    ForgetShape();
}

void NiPSysPlanarCollider::SetYAxis(const NiVec3& kAxis) {
    m_kYAxis = kAxis;
    ForgetShape();
}

void NiPSysPlanarCollider::RefreshWorldShape() {
    // An all-zero plane means the shape has not been computed. Parallel axes leave it that way, so
    // their shape is recomputed on each refresh.
    bool bRecompute = m_kPlane.m_kNormal == NiVec3::ZERO && m_kPlane.m_fConstant == 0.0f;
    NiXform kObjectWorld;
    NiXform kSystemWorld;
    // Without an object the rectangle sits at the system's origin in the system's own space, so
    // moving the system does not change it.
    if (m_pkColliderObj) {
        kObjectWorld = m_pkColliderObj->GetWorldTransform();
        kSystemWorld = SystemWorldTransform();
        bRecompute = bRecompute || kObjectWorld.Differs(m_kLastObjectWorld) || kSystemWorld.Differs(m_kLastSystemWorld);
    }
    if (bRecompute) {
        NiVec3 kOrigin;
        NiMat33 kRotation = NiMat33::IDENTITY;
        // The order of the axes decides which way the normal points: the default x and y axes give
        // +z.
        NiVec3 kNormal = m_kXAxis.UnitCross(m_kYAxis);
        float fWidth = m_fWidth;
        float fHeight = m_fHeight;
        if (m_pkColliderObj) {
            // Takes the object's placement into the system's space, where particle positions are
            // kept. With an unturned, unscaled system at x = 10 and the object at x = 13, the
            // origin becomes x = 3.
            const NiXform kShape = NiXform::Compose(kSystemWorld.Invert(), kObjectWorld);
            kOrigin = kShape.m_kTranslate;
            kRotation = kShape.m_kRotate;
            kNormal = kRotation.MulVec(kNormal);
            // The on-plane band and the reflection both need a normal of unit length.
            Vector3Normalise(kNormal);
            fWidth *= kShape.m_fScale;
            fHeight *= kShape.m_fScale;
            m_kLastObjectWorld = kObjectWorld;
            m_kLastSystemWorld = kSystemWorld;
        }
        m_kOrigin = kOrigin;
        m_kRotation = kRotation;
        m_kWorldXAxis = kRotation.MulVec(m_kXAxis);
        m_kWorldYAxis = kRotation.MulVec(m_kYAxis);
        // Kept squared so that the rectangle test needs no square root: a width of 4 gives a half
        // width of 2 and stores 4.
        m_fHalfWidthSqr = (fWidth * 0.5f) * (fWidth * 0.5f);
        m_fHalfHeightSqr = (fHeight * 0.5f) * (fHeight * 0.5f);
        // The constant makes the plane's distance zero at the origin. With normal +z and the
        // origin at z = 3 the constant is 3, and a particle at z = 5 has distance 2.
        m_kPlane = NiPlaneEq(kNormal, kNormal.Dot(kOrigin));
    }
    // Called even when this shape is unchanged, because the other colliders in the chain may
    // follow objects that did move.
    RefreshRest();
}

// Projects the offset from the centre onto each axis and compares squared lengths, which are true
// distances only for axes of unit length. Any offset along the normal is ignored. The edge itself
// is outside: for a width of 4, an offset of 1.9 gives 3.61 < 4 and passes, while 2 gives 4 and
// fails.
bool NiPSysPlanarCollider::InsideRectangle(const NiVec3& kPoint) const {
    const NiVec3 kRel = kPoint - m_kOrigin;
    const NiVec3 kAlongX = m_kWorldXAxis * m_kWorldXAxis.Dot(kRel);
    const NiVec3 kAlongY = m_kWorldYAxis * m_kWorldYAxis.Dot(kRel);
    return kAlongX.SqrLength() < m_fHalfWidthSqr && kAlongY.SqrLength() < m_fHalfHeightSqr;
}

NiPSysPlanarCollider::Hit NiPSysPlanarCollider::FindOwnCollision(float fStartTime, float& rfEndTime,
                                                                 const NiVec3& kPosition, const NiVec3& kVelocity) {
    const NiVec3& kNormal = m_kPlane.m_kNormal;
    // Signed: positive on the side the normal points to. The sign is used below to tell a crossing
    // and to know which side to keep the particle on.
    const float fDistance = m_kPlane.Distance(kPosition);
    if (std::fabs(fDistance) < kOnPlane) {
        // Lying on the plane inside the rectangle: a collision now, and nothing can come
        // earlier.
        if (!InsideRectangle(kPosition)) return Hit::NONE;
        rfEndTime = fStartTime;
        m_fCollisionTime = fStartTime;
        m_kCollisionPoint = kPosition;
        return Hit::AT_ONCE;
    }
    // The window may already have been shortened by a collision with another collider, so a
    // crossing after that one is not found.
    const float fWindow = rfEndTime - fStartTime;
    const float fTravel = kNormal.Dot(kVelocity * fWindow);
    float fEnd = fDistance + fTravel;
    // A path that ends within the band counts as not yet across, because the product below becomes
    // 0. The on-plane test can catch that particle in the next step.
    if (std::fabs(fEnd) < kOnPlane) fEnd = 0.0f;
    // Opposite signs mean the path crosses the plane, so fTravel cannot be 0 in the division
    // below. The negated form also turns away a NaN.
    if (!(fDistance * fEnd < 0.0f)) return Hit::NONE;
    // The share of the window needed to reach the plane. With distance 2, travel -5 and a window
    // of 0.1, the end is -3 and the hit comes after 0.1 * (2 / 5) = 0.04.
    const float fWhen = fWindow * (-fDistance / fTravel);
    NiVec3 kHit = kPosition + kVelocity * fWhen;
    if (fDistance * m_kPlane.Distance(kHit) < 0.0f) {
        // The shift grows with the coordinates because float rounding does too: a largest
        // coordinate of 1024 gives 1024 / 2097152, about 0.0005.
        const float fShift = std::max({std::fabs(kHit.x), std::fabs(kHit.y), std::fabs(kHit.z)}) * kNudge;
        kHit = fDistance < 0.0f ? kHit - kNormal * fShift : kHit + kNormal * fShift;
    }
    // The rectangle is tested at the crossing point, not at the start or end of the path. A miss
    // leaves rfEndTime alone, so other colliders still search the whole window.
    if (!InsideRectangle(kHit)) return Hit::NONE;
    rfEndTime = fStartTime + fWhen;
    m_kCollisionPoint = kHit;
    m_fCollisionTime = fStartTime + fWhen;
    return Hit::LATER;
}

NiPSysCollider* NiPSysPlanarCollider::FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                                    std::uint16_t usIndex) {
    // Parallel axes span no plane: every particle would seem to lie on it.
    if (m_kPlane.m_kNormal == NiVec3::ZERO) return FindInRest(fStartTime, rfEndTime, pkData, usIndex);
    const Hit eHit = FindOwnCollision(fStartTime, rfEndTime, pkData->GetVertices()[usIndex],
                                      pkData->GetParticleInfo()[usIndex].m_kVelocity);
    // A collision at the window's start cannot be beaten, so the rest of the chain is not
    // searched.
    if (eHit == Hit::AT_ONCE) return this;
    // The rest searches the window already shortened by this collider's hit, so whatever it finds
    // is earlier and wins. If this plane hits at 1.06 and a later link at 1.03, that link is
    // returned and rfEndTime is 1.03.
    NiPSysCollider* pkEarlier = FindInRest(fStartTime, rfEndTime, pkData, usIndex);
    if (pkEarlier) return pkEarlier;
    return eHit == Hit::LATER ? this : nullptr;
}

void NiPSysPlanarCollider::FindCollisions(Search& rkSearch, NiPSysData* pkData) {
    // Unlike FindCollision, this does not pass the search on: the manager calls each collider in
    // the chain itself.
    if (m_kPlane.m_kNormal == NiVec3::ZERO) return;
    // First, several particles at a time, the ones that may collide: on the plane, or
    // crossing it in the window, by FindOwnCollision's own arithmetic. Only those are
    // searched in full.
    const float fNormalX = m_kPlane.m_kNormal.x;
    const float fNormalY = m_kPlane.m_kNormal.y;
    const float fNormalZ = m_kPlane.m_kNormal.z;
    const float fConstant = m_kPlane.m_fConstant;
    const float fStartTime = rkSearch.fStartTime;
    const std::uint32_t uiCount = rkSearch.uiCount;
    std::int32_t aiMayCollide[Search::SIZE];
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        const float fDistance = fNormalX * rkSearch.afPositionX[j] + fNormalY * rkSearch.afPositionY[j] +
                                fNormalZ * rkSearch.afPositionZ[j] - fConstant;
        const float fWindow = rkSearch.afEndTime[j] - fStartTime;
        const float fTravel = fNormalX * (rkSearch.afVelocityX[j] * fWindow) +
                              fNormalY * (rkSearch.afVelocityY[j] * fWindow) +
                              fNormalZ * (rkSearch.afVelocityZ[j] * fWindow);
        const float fEnd = fDistance + fTravel;
        const float fSnappedEnd = std::fabs(fEnd) < kOnPlane ? 0.0f : fEnd;
        // A particle not marked here is never searched in full, so this test has to stay in step
        // with FindOwnCollision. The | evaluates both sides without a branch, which lets the loop
        // be vectorised.
        aiMayCollide[j] = (std::fabs(fDistance) < kOnPlane) | (fDistance * fSnappedEnd < 0.0f);
    }
    const NiVec3* pkPositions = pkData->GetVertices() + rkSearch.uiFirst;
    const NiParticleInfo* pkInfos = pkData->GetParticleInfo() + rkSearch.uiFirst;
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        // A particle whose search has ended already collides at the window's start, and nothing
        // can come before that.
        if (!aiMayCollide[j] || rkSearch.abEnded[j]) continue;
        // The particle's end time is passed by reference, so a hit shortens the window for the
        // colliders that follow.
        const Hit eHit = FindOwnCollision(fStartTime, rkSearch.afEndTime[j], pkPositions[j], pkInfos[j].m_kVelocity);
        if (eHit != Hit::NONE) RecordInSearch(rkSearch, j, eHit == Hit::AT_ONCE);
    }
}

void NiPSysPlanarCollider::ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex) {
    NiVec3& rkVelocity = pkData->GetParticleInfo()[usIndex].m_kVelocity;
    const NiVec3& kNormal = m_kPlane.m_kNormal;
    const float fAlong = rkVelocity.Dot(kNormal);
    if (m_fCollisionTime == fTime && fAlong < kOnPlane) {
        // Resting on the plane at the end of the step: it slides, without bouncing.
        rkVelocity = rkVelocity - kNormal * fAlong;
    } else {
        // Turns the normal part round and scales the whole velocity, including the part along the
        // plane. With normal +z, bounce 0.5 and velocity (3, 0, -2), fAlong is -2 and the result
        // is (1.5, 0, 1). The normal's sign cancels out, so both sides of the plane behave alike.
        rkVelocity = (rkVelocity - kNormal * (2.0f * fAlong)) * m_fBounce;
    }
    // The base step comes last because it may remove the particle and put another in its slot;
    // rkVelocity would then refer to that other particle.
    NiPSysCollider::ResolveCollision(fTime, pkData, usIndex);
}

void NiPSysPlanarCollider::ReadFromStream(NiObjectStream& kStream) {
    NiPSysCollider::ReadFromStream(kStream);
    // Only the link's place in the file is passed here; the object stays null until ResolveLinks
    // finds it.
    kStream.ReadLinkId();
    m_pkColliderObj = nullptr;
    kStream.ReadValue(m_fWidth);
    kStream.ReadValue(m_fHeight);
    NiStreamLoad(kStream, m_kXAxis);
    NiStreamLoad(kStream, m_kYAxis);
    ForgetShape();
}

void NiPSysPlanarCollider::ResolveLinks(NiObjectStream& kStream) {
    NiPSysCollider::ResolveLinks(kStream);
    // With a damaged stream the link is not followed, and the collider keeps the null object set
    // while reading.
    if (kStream.IsDamaged()) return;
    m_pkColliderObj = NiPSysModifier::ResolveObjectLink(kStream, "particle collider");
}

// The order of these writes must match the reads in ReadFromStream, as the fields carry no names
// in the file.
void NiPSysPlanarCollider::WriteToStream(NiObjectStream& kStream) {
    NiPSysCollider::WriteToStream(kStream);
    kStream.WriteLink(m_pkColliderObj);
    kStream.WriteValue(m_fWidth);
    kStream.WriteValue(m_fHeight);
    NiStreamSave(kStream, m_kXAxis);
    NiStreamSave(kStream, m_kYAxis);
}

// Compares the settings only. The cached shape and the last collision are left out, so a collider
// that has been refreshed can equal one that has not.
bool NiPSysPlanarCollider::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysCollider::EqualsObject(pkOther)) return false;
    const auto* pkPlane = static_cast<const NiPSysPlanarCollider*>(pkOther);
    return NiPSysModifier::EqualObjects(m_pkColliderObj, pkPlane->m_pkColliderObj) && m_fWidth == pkPlane->m_fWidth &&
           m_fHeight == pkPlane->m_fHeight && m_kXAxis == pkPlane->m_kXAxis && m_kYAxis == pkPlane->m_kYAxis;
}

void NiPSysPlanarCollider::DescribeFields(NiDescription& kLines) const {
    NiPSysCollider::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Collider Object", NiPSysModifier::ObjectName(m_pkColliderObj)));
    kLines.Add(NiDescribeFloat("Width", m_fWidth));
    kLines.Add(NiDescribeFloat("Height", m_fHeight));
    kLines.Add(NiDescribeValue("X-Axis", m_kXAxis));
    kLines.Add(NiDescribeValue("Y-Axis", m_kYAxis));
}

void NiPSysPlanarCollider::FillClone(NiPSysPlanarCollider* pkClone, NiCloneContext& kContext) {
    NiPSysCollider::FillClone(pkClone, kContext);
    // The copy shares the original's object for now; FinishClone replaces it. The cached shape is
    // not copied, since a new collider starts with its shape forgotten and computes it on its
    // first refresh.
    pkClone->m_pkColliderObj = m_pkColliderObj;
    pkClone->m_fWidth = m_fWidth;
    pkClone->m_fHeight = m_fHeight;
    pkClone->m_kXAxis = m_kXAxis;
    pkClone->m_kYAxis = m_kYAxis;
}

void NiPSysPlanarCollider::FinishClone(NiCloneContext& kContext) {
    NiPSysCollider::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysPlanarCollider*>(kContext.FindClone(this));
    // Skipped when no copy was registered, or when the collider stands for itself, so that the
    // original's own object is never replaced.
    if (pkClone && pkClone != this) pkClone->m_pkColliderObj = NiPSysModifier::ClonedObject(kContext, m_pkColliderObj);
}
