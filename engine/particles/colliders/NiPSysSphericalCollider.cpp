/*
 * Bounces particles off a sphere from either side: one outside collides where its path enters, one
 * inside where it leaves. RefreshWorldShape caches the centre and radius in the particle system's
 * space and must run before the searches. FindOwnCollision solves a single particle's path by its
 * closest approach to the centre, and serves both the search along the chain and the block search.
 * ResolveCollision takes its normal from the collision point recorded by the search, so that point
 * must belong to the particle being resolved.
 */
#include "engine/particles/colliders/NiPSysSphericalCollider.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysSphericalCollider, NiPSysCollider);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysSphericalCollider);

namespace {
// Within this of the surface (in squared distance) a particle neither enters nor leaves.
constexpr float kSurfaceBand = 0.001f;
}  // namespace

NiPSysSphericalCollider::NiPSysSphericalCollider() {
    ForgetShape();
}

void NiPSysSphericalCollider::ForgetShape() {
    // A transform no object has, so the next refresh always recomputes.
    const NiXform kUnseen(NiMat33::IDENTITY, NiVec3(NiUnsetFloat, NiUnsetFloat, NiUnsetFloat), NiUnsetFloat);
    m_kLastObjectWorld = kUnseen;
    m_kLastSystemWorld = kUnseen;
}

void NiPSysSphericalCollider::SetColliderObj(NiAVObject* pkObject) {
    m_pkColliderObj = pkObject;
    ForgetShape();
}

void NiPSysSphericalCollider::SetRadius(float fValue) {
    m_fRadius = fValue;
    ForgetShape();
}

void NiPSysSphericalCollider::RefreshWorldShape() {
    const NiXform kObjectWorld = m_pkColliderObj ? m_pkColliderObj->GetWorldTransform() : NiXform();
    const NiXform kSystemWorld = SystemWorldTransform();
    if (kObjectWorld.Differs(m_kLastObjectWorld) || kSystemWorld.Differs(m_kLastSystemWorld)) {
        // Without an object the sphere stays at the system's origin with its own radius, whatever
        // the system's transform.
        const NiXform kShape = m_pkColliderObj ? NiXform::Compose(kSystemWorld.Invert(), kObjectWorld) : NiXform();
        m_kWorldCentre = kShape.m_kTranslate;
        // The object's scale relative to the system sizes the sphere: a radius of 2 at scale 1.5
        // becomes 3, with 9 as its square.
        m_fWorldRadius = m_fRadius * kShape.m_fScale;
        m_fWorldRadiusSqr = m_fWorldRadius * m_fWorldRadius;
        m_kLastObjectWorld = kObjectWorld;
        m_kLastSystemWorld = kSystemWorld;
    }
    // Runs even when this sphere has not moved, as the other colliders may have to follow their
    // own objects.
    RefreshRest();
}

bool NiPSysSphericalCollider::FindOwnCollision(float fStartTime, float& rfEndTime, const NiVec3& kPosition,
                                               const NiVec3& kVelocity) {
    const NiVec3 kFromCentre = kPosition - m_kWorldCentre;
    // Above 0 outside the sphere, below 0 inside.
    const float fOutside = kFromCentre.SqrLength() - m_fWorldRadiusSqr;
    // The band is in squared distance, so it is thinner for large spheres: at radius 10 it reaches
    // about 0.00005 from the surface. It helps to keep a particle just placed on the surface from
    // colliding there again.
    const bool bInside = fOutside < -kSurfaceBand;
    if (!bInside && !(fOutside > kSurfaceBand)) return false;

    const float fSpeedSqr = kVelocity.SqrLength();
    // The time of the path's closest approach to the centre, once divided by the speed squared.
    float fClosest = -kFromCentre.Dot(kVelocity);
    // Outside, only a particle heading toward the centre can reach the sphere; a particle
    // at rest reaches nothing.
    if ((!bInside && !(fClosest > 0.0f)) || fSpeedSqr == 0.0f) return false;
    // The speed is not 0 here, as the test above returned for that. From inside the result may be
    // negative, when the particle has already passed its closest point.
    fClosest /= fSpeedSqr;
    // For a sphere of radius 2 at the origin, a particle at (-5, 1, 0) with velocity (10, 0, 0)
    // comes closest after 50 / 100 = 0.5, at (0, 1, 0), so fMissSqr is 1.
    const float fMissSqr = (kPosition + kVelocity * fClosest - m_kWorldCentre).SqrLength();
    // From outside, a path that passes by or just touches the sphere is no collision. From inside,
    // the closest point is within the sphere already.
    if (!bInside && !(m_fWorldRadiusSqr > fMissSqr)) return false;

    // Half the time spent inside the sphere. In the example above it is sqrt((4 - 1) / 100), about
    // 0.173, so the particle enters after about 0.327.
    const float fHalfChord = std::sqrt((m_fWorldRadiusSqr - fMissSqr) / fSpeedSqr);
    // Inside the particle hits where it leaves; outside where it enters.
    const float fWhen = bInside ? fClosest + fHalfChord : fClosest - fHalfChord;
    // Only a hit strictly before the window's end counts, so an equal time keeps the collider
    // found earlier. No test for a negative time is needed: both cases that get here give a time
    // after the start.
    if (!(fWhen < rfEndTime - fStartTime)) return false;
    m_fCollisionTime = fStartTime + fWhen;
    rfEndTime = m_fCollisionTime;
    m_kCollisionPoint = kPosition + kVelocity * fWhen;
    return true;
}

NiPSysCollider* NiPSysSphericalCollider::FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                                       std::uint16_t usIndex) {
    // A sphere of radius 0 has no inside to leave nor surface to reach.
    const bool bFound = m_fWorldRadiusSqr != 0.0f &&
                        FindOwnCollision(fStartTime, rfEndTime, pkData->GetVertices()[usIndex],
                                         pkData->GetParticleInfo()[usIndex].m_kVelocity);
    // Searched even when this sphere hit, but over the shortened window, so a hit from the rest is
    // earlier and takes precedence.
    NiPSysCollider* pkEarlier = FindInRest(fStartTime, rfEndTime, pkData, usIndex);
    if (pkEarlier) return pkEarlier;
    return bFound ? this : nullptr;
}

void NiPSysSphericalCollider::FindCollisions(Search& rkSearch, NiPSysData* pkData) {
    // Nothing is passed along the chain here, because the manager calls every collider for the
    // block.
    if (m_fWorldRadiusSqr == 0.0f) return;
    const NiVec3* pkPositions = pkData->GetVertices() + rkSearch.uiFirst;
    const NiParticleInfo* pkInfos = pkData->GetParticleInfo() + rkSearch.uiFirst;
    for (std::uint32_t j = 0; j < rkSearch.uiCount; ++j) {
        if (rkSearch.abEnded[j]) continue;
        if (FindOwnCollision(rkSearch.fStartTime, rkSearch.afEndTime[j], pkPositions[j], pkInfos[j].m_kVelocity)) {
            // A sphere never ends a particle's search: its hits lie after the window's start, so
            // another collider may still find an earlier one.
            RecordInSearch(rkSearch, j, false);
        }
    }
}

void NiPSysSphericalCollider::ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex) {
    NiVec3& rkVelocity = pkData->GetParticleInfo()[usIndex].m_kVelocity;
    // The collision point is one radius from the centre, so dividing by the radius gives a unit
    // normal. The radius is not 0, since such a sphere reports no collisions.
    const NiVec3 kNormal = (m_kCollisionPoint - m_kWorldCentre) * (1.0f / m_fWorldRadius);
    const float fAlong = rkVelocity.Dot(kNormal);
    // The same formula serves both sides. A particle leaving at (2, 0, 0) from a sphere of radius
    // 2 at the origin with velocity (3, 1, 0) has fAlong 3 and turns back with (-3, 1, 0) times
    // the bounce.
    rkVelocity = (rkVelocity - kNormal * (2.0f * fAlong)) * m_fBounce;
    // Last, because the base step may remove the particle, after which this slot's velocity
    // belongs to another.
    NiPSysCollider::ResolveCollision(fTime, pkData, usIndex);
}

void NiPSysSphericalCollider::ReadFromStream(NiObjectStream& kStream) {
    NiPSysCollider::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_pkColliderObj = nullptr;
    // Files older than RADIUS_VERSION hold no radius, so they get 1 instead of whatever the
    // collider had before.
    m_fRadius = 1.0f;
    if (kStream.GetFileVersion() >= RADIUS_VERSION) kStream.ReadValue(m_fRadius);
    ForgetShape();
}

void NiPSysSphericalCollider::ResolveLinks(NiObjectStream& kStream) {
    NiPSysCollider::ResolveLinks(kStream);
    // A damaged stream leaves the object null, which places the sphere at the system's origin.
    if (kStream.IsDamaged()) return;
    m_pkColliderObj = NiPSysModifier::ResolveObjectLink(kStream, "particle collider");
}

void NiPSysSphericalCollider::WriteToStream(NiObjectStream& kStream) {
    NiPSysCollider::WriteToStream(kStream);
    kStream.WriteLink(m_pkColliderObj);
    kStream.WriteValue(m_fRadius);
}

// The world centre, world radius and last collision are derived during a step and do not count for
// equality.
bool NiPSysSphericalCollider::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysCollider::EqualsObject(pkOther)) return false;
    const auto* pkSphere = static_cast<const NiPSysSphericalCollider*>(pkOther);
    return NiPSysModifier::EqualObjects(m_pkColliderObj, pkSphere->m_pkColliderObj) &&
           m_fRadius == pkSphere->m_fRadius;
}

void NiPSysSphericalCollider::DescribeFields(NiDescription& kLines) const {
    NiPSysCollider::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Collider Object", NiPSysModifier::ObjectName(m_pkColliderObj)));
    kLines.Add(NiDescribeFloat("Radius", m_fRadius));
}

void NiPSysSphericalCollider::FillClone(NiPSysSphericalCollider* pkClone, NiCloneContext& kContext) {
    NiPSysCollider::FillClone(pkClone, kContext);
    // Provisional: this is still the original's object until FinishClone looks up its clone.
    pkClone->m_pkColliderObj = m_pkColliderObj;
    pkClone->m_fRadius = m_fRadius;
}

void NiPSysSphericalCollider::FinishClone(NiCloneContext& kContext) {
    NiPSysCollider::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysSphericalCollider*>(kContext.FindClone(this));
    // The original is left untouched when it has no separate copy in the context.
    if (pkClone && pkClone != this) pkClone->m_pkColliderObj = NiPSysModifier::ClonedObject(kContext, m_pkColliderObj);
}
