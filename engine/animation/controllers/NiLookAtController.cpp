/*
 * Turns a scene object toward another at each active update, and loads, saves, compares and copies
 * the reference between the two. The reference is a plain pointer, so each of these steps treats
 * it specially: it is filled in only when links are resolved, compared under a guard against
 * endless recursion, and redirected after cloning. FillClone first gives the copy the original's
 * pointer, and FinishClone then replaces it if the looked-at object was cloned too.
 */
#include "engine/animation/controllers/NiLookAtController.h"

#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiLookAtController, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLookAtController);

namespace {
// Files before this keep the look-at flags above the time controller's own bits.
constexpr std::uint32_t kOwnFlagsVersion = 0x0A000102;
constexpr unsigned kOldFlagsShift = 5;
}  // namespace

NiLookAtController::NiLookAtController() {
    // AdvanceTo ignores its time argument, so no scaled time is needed.
    SetComputeScaledTime(false);
}

void NiLookAtController::AdvanceTo(float) {
    if (!m_pkLookAt || !GetActive()) return;
    auto* pkTarget = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget));
    if (!pkTarget) return;
    NiMat33 kRotation;
    // The object's own position is local and goes in with its parent, while the point to face is
    // in world space; the result is stored as the local rotation.
    NiLookAtInterpolator::FaceRotation(pkTarget->GetTranslate(), pkTarget->GetParent(),
                                       m_pkLookAt->GetWorldTranslate(), m_usLookAtFlags, kRotation);
    pkTarget->SetRotate(kRotation);
}

bool NiLookAtController::HasValidTarget() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}

void NiLookAtController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= kOwnFlagsVersion) {
        kStream.ReadValue(m_usLookAtFlags);
    } else {
        // An old flag word of 0x0060 gives 3: flip set, and look axis 1.
        m_usLookAtFlags = static_cast<std::uint16_t>((kStream.GetControllerFlags() >> kOldFlagsShift) & 0xFF);
    }
    // The id is not kept here; ResolveLinks takes the object up through NextLinkedObject, so links
    // must be resolved in the order they were read, the base's first.
    kStream.ReadLinkId();
}

void NiLookAtController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    NiObject* pkLookAt = kStream.NextLinkedObject();
    // A null link is allowed and leaves nothing to look at; an object of the wrong class is
    // reported and the pointer stays unset.
    if (pkLookAt && !NiDynamicCast<NiAVObject>(pkLookAt)) {
        kStream.ReportDamage("NIF file aims a look-at controller at an object that is not a scene object.");
        return;
    }
    m_pkLookAt = static_cast<NiAVObject*>(pkLookAt);
}

bool NiLookAtController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    // The looked-at object has to be registered as well, because WriteToStream writes a link to
    // it.
    if (m_pkLookAt) m_pkLookAt->RegisterForSave(kStream);
    return true;
}

void NiLookAtController::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteValue(m_usLookAtFlags);
    kStream.WriteLink(m_pkLookAt);
}

bool NiLookAtController::EqualsObject(const NiObject* pkOther) const {
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiLookAtController*>(pkOther);
    if (m_usLookAtFlags != pkController->m_usLookAtFlags) return false;
    const NiAVObject* pkTheirs = pkController->m_pkLookAt;
    // Two controllers without a looked-at object match; one with and one without do not.
    if (!m_pkLookAt || !pkTheirs) return !m_pkLookAt && !pkTheirs;
    // Back at this same pair of objects: the comparison already under way decides.
    return m_kComparingWith.Compare(pkTheirs, [&] { return m_pkLookAt->EqualsObject(pkTheirs); });
}

void NiLookAtController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiLookAtController::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    auto* pkCopy = static_cast<NiLookAtController*>(kContext.FindClone(this));
    // The object looked at, when it was copied in the same operation, is the copy's.
    if (pkCopy && pkCopy != this && m_pkLookAt) {
        // If the looked-at object was not cloned, the copy goes on facing the original one.
        if (auto* pkLookAtCopy = NiDynamicCast<NiAVObject>(kContext.FindClone(m_pkLookAt))) {
            pkCopy->m_pkLookAt = pkLookAtCopy;
        }
    }
}

void NiLookAtController::FillClone(NiLookAtController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_usLookAtFlags = m_usLookAtFlags;
    pkClone->m_pkLookAt = m_pkLookAt;
}
