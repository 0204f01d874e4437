/*
 * Computes a transform that turns an object's chosen axis along the line to a target object, with
 * optional sub-interpolators for translation, roll and scale. ComputeTransform gathers the
 * position, asks FaceRotation for the facing, adds the roll and keeps the result in m_kTransform.
 * The target has to be set first, either directly or by ResolveTargets from a stored name;
 * DetachTargets turns it back into a name. The remaining methods pass range, stream, compare and
 * clone work on to the sub-interpolators, whose slots may be empty.
 */
#include "engine/animation/interpolators/NiLookAtInterpolator.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiAVObjectPalette.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>
#include <utility>

NI_IMPLEMENT_TYPE(NiLookAtInterpolator, NiInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLookAtInterpolator);

namespace {
// Closer than this (squared) the target gives no direction to face.
constexpr float kMinSqrDistance = 0.001f;
}  // namespace

NiLookAtInterpolator::NiLookAtInterpolator(NiAVObject* pkLookAt, Axis eAxis, bool bFlip)
    : m_usFlags(static_cast<std::uint16_t>((bFlip ? FLIP_MASK : 0) | (eAxis << AXIS_SHIFT))), m_pkLookAt(pkLookAt) {}

// Builds the facing in world space and returns it relative to the parent. It returns false, with
// the identity in rkRotation, when the target is too close to give a direction. It reads no
// members, so the flags have to be passed in.
bool NiLookAtInterpolator::FaceRotation(const NiVec3& kPosition, const NiAVObject* pkParent,
                                        const NiVec3& kTargetPoint, std::uint16_t usFlags, NiMat33& rkRotation) {
    NiMat33 kParentRotate = NiMat33::IDENTITY;
    NiVec3 kWorldPosition = kPosition;
    if (pkParent) {
        kParentRotate = pkParent->GetWorldRotate();
        // The local position is scaled, rotated and moved by the parent, because the target point
        // is in world space.
        kWorldPosition = pkParent->GetWorldTranslate() + (kParentRotate * kPosition) * pkParent->GetWorldScale();
    }
    NiVec3 kDirection = kTargetPoint - kWorldPosition;
    if (kDirection.SqrLength() < kMinSqrDistance) {
        rkRotation = NiMat33::IDENTITY;
        return false;
    }
    Vector3Normalise(kDirection);
    // Straight above or below, z cannot serve as the up reference.
    const bool bAlongZ = (0.999f < kDirection.z && kDirection.z < 1.001f) ||
                         (-1.001f < kDirection.z && kDirection.z < -0.999f);
    const NiVec3 kReferenceUp = bAlongZ ? NiVec3(0.0f, 1.0f, 0.0f) : NiVec3(0.0f, 0.0f, 1.0f);
    // Removing the part of the reference that lies along the direction leaves an up vector at
    // right angles to it. For a direction of (0.6, 0, 0.8) this gives (-0.48, 0, 0.36), which
    // normalises to (-0.8, 0, 0.6).
    NiVec3 kUp = kReferenceUp - kDirection * kDirection.Dot(kReferenceUp);
    Vector3Normalise(kUp);
    // Without the flip flag the chosen axis points away from the target; with it, towards the
    // target. This has to come before the cross product, so that kRight matches the final
    // direction.
    if ((usFlags & FLIP_MASK) == 0) kDirection = -kDirection;
    const NiVec3 kRight = kUp.Cross(kDirection);

    NiMat33 kFacing;
    // The negated columns keep each result a proper rotation. For a target along +x, no flip and
    // the z axis, the columns are (0, -1, 0), (0, 0, 1) and (-1, 0, 0).
    switch ((usFlags & AXIS_MASK) >> AXIS_SHIFT) {
        case X_AXIS: kFacing.SetColumns(kDirection, kUp, -kRight); break;
        case Y_AXIS: kFacing.SetColumns(kRight, kDirection, -kUp); break;
        // The unused axis code 3 looks along z as well.
        default: kFacing.SetColumns(kRight, kUp, kDirection); break;
    }
    // For a rotation the transpose is the inverse, so multiplying the parent's rotation by this
    // result gives back the world facing.
    rkRotation = kParentRotate.TransposeMultiply(kFacing);
    return true;
}

// A turn about z by an angle in radians: a quarter turn takes (1, 0, 0) to (0, 1, 0).
NiMat33 NiLookAtInterpolator::RollMatrix(float fAngle) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    return NiMat33(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

void NiLookAtInterpolator::InvalidateTransform() {
    m_kTransform.InvalidateTranslate();
    m_kTransform.InvalidateRotate();
    m_kTransform.InvalidateScale();
}

// Clears the stored transform, so that parts set before the failure are not taken for a result
// later, and returns false so callers can leave in one statement.
bool NiLookAtInterpolator::Fail() {
    InvalidateTransform();
    return false;
}

bool NiLookAtInterpolator::ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) {
    if (!m_pkLookAt) {
        rkValue.InvalidateTranslate();
        rkValue.InvalidateRotate();
        rkValue.InvalidateScale();
        return Fail();
    }
    const NiVec3 kTargetPoint = m_pkLookAt->GetWorldTranslate();
    const NiAVObject* pkControlled = NiDynamicCast<NiAVObject>(pkTarget);

    // Without a translation part, the object's own local position is used for the facing only and
    // is not stored as a translation in the result.
    NiVec3 kPosition = pkControlled ? pkControlled->GetTranslate() : NiVec3::ZERO;
    if (NiInterpolator* pkTranslation = m_aspSubInterpolators[TRANSLATION]) {
        if (!pkTranslation->ComputePoint3(fTime, pkTarget, kPosition)) return Fail();
        m_kTransform.SetTranslate(kPosition);
    }

    NiMat33 kRotation;
    // An object without a parent is taken to be in world space already.
    const NiAVObject* pkParent = pkControlled ? pkControlled->GetParent() : nullptr;
    // At the target's own position there is nothing to face and nothing to roll about.
    if (FaceRotation(kPosition, pkParent, kTargetPoint, m_usFlags, kRotation)) {
        if (NiInterpolator* pkRoll = m_aspSubInterpolators[ROLL]) {
            float fRoll = 0.0f;
            if (!pkRoll->ComputeFloat(fTime, pkTarget, fRoll)) return Fail();
            // The roll is on the right, so it acts in the object's own frame before the facing
            // turns it.
            kRotation = kRotation * RollMatrix(fRoll);
        }
    }
    NiQuat kRotate;
    kRotate.FromMat33(kRotation);
    // The rotation is stored even when FaceRotation returned false; it is then the identity.
    m_kTransform.SetRotate(kRotate);

    if (NiInterpolator* pkScale = m_aspSubInterpolators[SCALE]) {
        float fScale = 0.0f;
        if (!pkScale->ComputeFloat(fTime, pkTarget, fScale)) return Fail();
        m_kTransform.SetScale(fScale);
    }

    if (m_kTransform.IsInvalid()) {
        rkValue.InvalidateTranslate();
        rkValue.InvalidateRotate();
        rkValue.InvalidateScale();
        return false;
    }
    rkValue = m_kTransform;
    // The time is recorded only on success, after all the parts have been computed.
    m_fLastTime = fTime;
    return true;
}

bool NiLookAtInterpolator::IsTransformSupported() const {
    return true;
}

// The result depends on where the target and the parent stand, which can change while the time and
// the keys do not, so an earlier result cannot be reused.
bool NiLookAtInterpolator::NeedsEveryUpdate() const {
    return true;
}

NiInterpolator* NiLookAtInterpolator::GetSubInterpolator(SubInterpolator eWhich) const {
    return eWhich < SUB_COUNT ? m_aspSubInterpolators[eWhich].Get() : nullptr;
}

void NiLookAtInterpolator::SetSubInterpolator(SubInterpolator eWhich, NiInterpolator* pkInterpolator) {
    if (eWhich < SUB_COUNT) m_aspSubInterpolators[eWhich] = pkInterpolator;
}

// A target that is already set wins over the name. Otherwise the name is looked up in the palette;
// a missing palette, an empty name or an unknown object gives false.
bool NiLookAtInterpolator::ResolveTargets(NiObject* pkPalette) {
    if (m_pkLookAt) return true;
    auto* pkObjects = NiDynamicCast<NiAVObjectPalette>(pkPalette);
    if (!pkObjects || m_kLookAtName.empty()) return false;
    m_pkLookAt = pkObjects->FindObject(m_kLookAtName.c_str());
    return m_pkLookAt != nullptr;
}

bool NiLookAtInterpolator::DetachTargets() {
    // With no target the stored name is dropped too, so a later ResolveTargets has nothing to look
    // up.
    if (!m_pkLookAt) {
        m_kLookAtName.clear();
        return false;
    }
    // The name must be taken before the pointer is cleared, because ResolveTargets needs it to
    // find the target again.
    SetLookAtName(m_pkLookAt->GetName());
    m_pkLookAt = nullptr;
    return true;
}

void NiLookAtInterpolator::CollapseConstantKeys() {
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        if (spSub) spSub->CollapseConstantKeys();
    }
}

void NiLookAtInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    rfStart = 0.0f;
    rfEnd = 0.0f;
    bool bAny = false;
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        if (!spSub) continue;
        float fStart = 0.0f;
        float fEnd = 0.0f;
        spSub->GetKeyTimeRange(fStart, fEnd);
        // A part without keys may report 0 to 0, which would pull the start down to 0, so ranges
        // of no length are left out. Parts with 2 to 5, 0 to 0 and 1 to 4 give 1 to 5.
        if (fStart == fEnd) continue;
        rfStart = bAny ? std::min(rfStart, fStart) : fStart;
        rfEnd = bAny ? std::max(rfEnd, fEnd) : fEnd;
        bAny = true;
    }
}

void NiLookAtInterpolator::EnsureTimeRange(float fStart, float fEnd) {
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        if (spSub) spSub->EnsureTimeRange(fStart, fEnd);
    }
}

NiInterpolator* NiLookAtInterpolator::MakeRangeCopy(float fStart, float fEnd) {
    // The cast relies on the base returning a copy of this object's own class. The loop then puts
    // a range copy into each slot that is filled here.
    auto* pkCopy = static_cast<NiLookAtInterpolator*>(NiInterpolator::MakeRangeCopy(fStart, fEnd));
    for (std::uint16_t i = 0; i < SUB_COUNT; ++i) {
        if (NiInterpolator* pkSub = m_aspSubInterpolators[i]) {
            pkCopy->m_aspSubInterpolators[i] = pkSub->MakeRangeCopy(fStart, fEnd);
        }
    }
    return pkCopy;
}

std::uint32_t NiLookAtInterpolator::GetSourceCount() const {
    // This counts slots, not filled parts, so GetSourceAt can return null for an index below the
    // count.
    return SUB_COUNT;
}

NiInterpolator* NiLookAtInterpolator::GetSourceAt(std::uint32_t uiIndex) const {
    return uiIndex < SUB_COUNT ? m_aspSubInterpolators[uiIndex].Get() : nullptr;
}

// The reads must follow the order of WriteToStream: flags, target link, name, transform, then one
// link per slot. Damage stops the reading at once, and slots filled before that keep their parts.
void NiLookAtInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiInterpolator::ReadFromStream(kStream);
    kStream.ReadValue(m_usFlags);
    NiObject* pkLookAt = kStream.ReadObjectLink();
    // The type is checked before the static_cast below, which would not notice a wrong object. A
    // null link is allowed and leaves the target empty.
    if (pkLookAt && !NiDynamicCast<NiAVObject>(pkLookAt)) {
        kStream.ReportDamage("NIF file aims a look-at interpolator at an object that is not a scene object.");
        return;
    }
    m_pkLookAt = static_cast<NiAVObject*>(pkLookAt);
    char* pcName = nullptr;
    kStream.ReadCString(pcName);
    SetLookAtName(pcName);
    // The buffer belongs to this method and is freed once the name has been handed on.
    delete[] pcName;
    m_kTransform.LoadBinary(kStream);
    for (NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
        if (spLinked && !NiDynamicCast<NiInterpolator>(spLinked.Get())) {
            kStream.ReportDamage("NIF file gives a look-at interpolator a part that is not an interpolator.");
            return;
        }
        // The test comes before the link is stored. A part that led back to this interpolator
        // would make ComputeTransform call itself without end.
        if (IsReachedFrom(static_cast<const NiInterpolator*>(spLinked.Get()))) {
            kStream.ReportDamage("NIF file makes a look-at interpolator compute from itself.");
            return;
        }
        spSub = NiDynamicCast<NiInterpolator>(std::move(spLinked));
    }
}

bool NiLookAtInterpolator::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpolator::RegisterForSave(kStream)) return false;
    // Only the sub-interpolators are registered from here; the look-at target is merely written as
    // a link.
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        if (spSub) spSub->RegisterForSave(kStream);
    }
    return true;
}

void NiLookAtInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiInterpolator::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteLink(m_pkLookAt);
    kStream.WriteCString(GetLookAtName());
    m_kTransform.SaveBinary(kStream);
    // Empty slots are written too, because the reader expects one link for each slot.
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) kStream.WriteLink(spSub);
}

bool NiLookAtInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpolator::EqualsObject(pkOther)) return false;
    // The cast depends on the base comparison having rejected an object of another class.
    const auto* pkInterpolator = static_cast<const NiLookAtInterpolator*>(pkOther);
    if (m_usFlags != pkInterpolator->m_usFlags || !SameTarget(pkInterpolator->m_pkLookAt) ||
        !m_kTransform.Equals(pkInterpolator->m_kTransform)) {
        return false;
    }
    for (std::uint16_t i = 0; i < SUB_COUNT; ++i) {
        if (!NiEqualLinks(m_aspSubInterpolators[i], pkInterpolator->m_aspSubInterpolators[i])) return false;
    }
    return true;
}

bool NiLookAtInterpolator::SameTarget(const NiAVObject* pkTheirTarget) const {
    // Two missing targets are equal, and a missing one differs from a present one. Past this line
    // both pointers can be used.
    if (!m_pkLookAt || !pkTheirTarget) return m_pkLookAt == pkTheirTarget;
    // Reached again while comparing this target with the same other one: the comparison
    // under way decides.
    return m_kComparingWith.Compare(pkTheirTarget, [&] { return m_pkLookAt->EqualsObject(pkTheirTarget); });
}

void NiLookAtInterpolator::DescribeFields(NiDescription& kLines) const {
    NiInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("m_pkLookAt", m_pkLookAt));
    m_kTransform.DescribeFields(kLines);
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        if (spSub) spSub->DescribeFields(kLines);
    }
}

// Runs after the copies have been made, so that links between objects copied together can be moved
// to the copies. A target outside the copied set stays shared with the original.
void NiLookAtInterpolator::FinishClone(NiCloneContext& kContext) {
    NiInterpolator::FinishClone(kContext);
    auto* pkCopy = static_cast<NiLookAtInterpolator*>(kContext.FindClone(this));
    // A target copied in the same operation becomes the copy's target.
    if (pkCopy && pkCopy != this && m_pkLookAt) {
        if (auto* pkTargetCopy = NiDynamicCast<NiAVObject>(kContext.FindClone(m_pkLookAt))) {
            pkCopy->m_pkLookAt = pkTargetCopy;
        }
    }
    for (const NiPointer<NiInterpolator>& spSub : m_aspSubInterpolators) {
        // The test keeps a part that is reached by more than one path from being finished twice.
        if (spSub && !kContext.IsProcessed(spSub)) spSub->FinishClone(kContext);
    }
}

void NiLookAtInterpolator::FillClone(NiLookAtInterpolator* pkClone, NiCloneContext& kContext) {
    NiInterpolator::FillClone(pkClone, kContext);
    pkClone->m_usFlags = m_usFlags;
    // The copy starts with the original's target; FinishClone replaces it if the target was copied
    // as well.
    pkClone->m_pkLookAt = m_pkLookAt;
    pkClone->m_kTransform = m_kTransform;
    for (std::uint16_t i = 0; i < SUB_COUNT; ++i) {
        if (NiInterpolator* pkSub = m_aspSubInterpolators[i]) {
            pkClone->m_aspSubInterpolators[i] = static_cast<NiInterpolator*>(pkSub->CloneIfNew(kContext));
        }
    }
}
