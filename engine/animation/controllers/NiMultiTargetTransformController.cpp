/*
 * Moves many scene objects from one controller through parallel arrays: slot i pairs a target
 * pointer, which is not owned, with a blend interpolator on which the controller holds a
 * reference. SetTargetCount, ReleaseSlots and MakeClone change the count and both arrays together,
 * and the loops index the arrays by that count without further checks. Each update collects the
 * blends' source values in fixed stack arrays and applies the mixed results in batches. Loading
 * rebuilds the slots with default blends, while cloning copies the blends first and redirects the
 * targets in a second pass.
 */
#include "engine/animation/controllers/NiMultiTargetTransformController.h"

#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/blend/NiTransformBlendSum.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

NI_IMPLEMENT_TYPE(NiMultiTargetTransformController, NiInterpController);
NI_IMPLEMENT_CREATE_OBJECT(NiMultiTargetTransformController);

namespace {

// Each slot's target is stored as one object link.
constexpr std::uint32_t kLinkSize = sizeof(std::uint32_t);

}  // namespace

NiMultiTargetTransformController::~NiMultiTargetTransformController() {
    ReleaseSlots();
}

// Serves both the destructor and SetTargetCount, so it has to leave a usable empty controller. The
// count goes to 0 along with the arrays because the loops trust it as their bound.
void NiMultiTargetTransformController::ReleaseSlots() {
    for (NiBlendTransformInterpolator* pkBlend : m_pkBlendInterps) pkBlend->DropReference();
    m_pkBlendInterps.clear();
    m_ppkTargets.clear();
    m_usNumInterps = 0;
}

// The old blends are let go before new ones exist, so a pointer obtained earlier from
// GetBlendInterpolatorAt may dangle unless its holder took a reference.
void NiMultiTargetTransformController::SetTargetCount(std::uint16_t usCount) {
    ReleaseSlots();
    m_usNumInterps = usCount;
    m_pkBlendInterps.reserve(usCount);
    for (std::uint16_t i = 0; i < usCount; ++i) {
        auto* pkBlend = new NiBlendTransformInterpolator();
        // Balances the DropReference in ReleaseSlots.
        pkBlend->AddReference();
        m_pkBlendInterps.push_back(pkBlend);
    }
    m_ppkTargets.assign(usCount, nullptr);
}

// With targets {A, null, B} the next object lands in slot 1, and the one after that gets
// INVALID_INDEX. The array never grows here, so SetTargetCount must come first. Duplicates are not
// looked for: adding an object twice uses two slots.
std::uint16_t NiMultiTargetTransformController::AddTarget(NiAVObject* pkTarget) {
    for (std::uint16_t i = 0; i < m_usNumInterps; ++i) {
        if (!m_ppkTargets[i]) {
            m_ppkTargets[i] = pkTarget;
            return i;
        }
    }
    return INVALID_INDEX;
}

NiAVObject* NiMultiTargetTransformController::GetTargetAt(std::uint16_t usIndex) const {
    return usIndex < m_usNumInterps ? m_ppkTargets[usIndex] : nullptr;
}

NiBlendTransformInterpolator* NiMultiTargetTransformController::GetBlendInterpolatorAt(std::uint16_t usIndex) const {
    return usIndex < m_usNumInterps ? m_pkBlendInterps[usIndex] : nullptr;
}

void NiMultiTargetTransformController::AdvanceTo(float fTime) {
    // The targets go in batches: first every blend of the batch evaluates its sources, then
    // every blend mixes them, then every rotation is made unit length, then the targets take
    // the results. The sources then run back to back, and the mixes and their long
    // divisions do not wait for one another.
    NiQuatTransform akValues[BATCH_VALUES];
    NiQuatTransform akResults[BATCH_VALUES];
    std::uint16_t ausSlots[BATCH_VALUES];
    // Offset in akValues of each waiting blend's first source value. Offsets stay within
    // BATCH_VALUES, 32, so a byte is enough.
    std::uint8_t aucStarts[BATCH_VALUES];
    bool abResults[BATCH_VALUES];
    bool abRotationSums[BATCH_VALUES];
    unsigned int uiValues = 0;
    unsigned int uiPending = 0;
    // Works through the waiting blends, entry j of every array belonging to the same one, and then
    // empties the batch. A blend whose BlendSources returns false leaves its target untouched.
    // With nothing waiting it does nothing, so callers need not test first.
    auto kFlush = [&]() {
        for (unsigned int j = 0; j < uiPending; ++j) {
            abResults[j] =
                m_pkBlendInterps[ausSlots[j]]->BlendSources(akValues + aucStarts[j], akResults[j], abRotationSums[j]);
        }
        for (unsigned int j = 0; j < uiPending; ++j) {
            if (abRotationSums[j]) NiTransformBlendSum::MakeRotationUnit(akResults[j]);
        }
        for (unsigned int j = 0; j < uiPending; ++j) {
            if (abResults[j]) NiTransformController::ApplyTransform(*m_ppkTargets[ausSlots[j]], akResults[j]);
        }
        uiValues = 0;
        uiPending = 0;
    };
    for (std::uint16_t i = 0; i < m_usNumInterps; ++i) {
        NiAVObject* pkTarget = m_ppkTargets[i];
        if (!pkTarget || !pkTarget->GetSelectiveUpdate()) continue;
        NiBlendTransformInterpolator* pkBlend = m_pkBlendInterps[i];
        const unsigned int uiNeeded = pkBlend->GetInterpCount();
        // Flushing before the lone blend keeps the targets updated in slot order.
        if (uiNeeded > BATCH_VALUES) {
            // Too many sources for one batch: this blend runs on its own.
            kFlush();
            NiQuatTransform kTransform;
            if (pkBlend->ComputeTransform(fTime, pkTarget, kTransform)) {
                NiTransformController::ApplyTransform(*pkTarget, kTransform);
            }
            continue;
        }
        // Room is checked against the full source count before anything is evaluated. With 30
        // values held, a blend of 2 still fits, but one of 3 would reach 33 and forces a flush,
        // after which it starts at offset 0. The second test covers blends that add no values:
        // they use up entries in the per-blend arrays without moving uiValues.
        if (uiValues + uiNeeded > BATCH_VALUES || uiPending == BATCH_VALUES) kFlush();
        ausSlots[uiPending] = i;
        aucStarts[uiPending] = static_cast<std::uint8_t>(uiValues);
        ++uiPending;
        uiValues += pkBlend->EvaluateSources(fTime, pkTarget, akValues + uiValues);
    }
    // Delivers the last, partly filled batch; without it the final slots would miss this update.
    kFlush();
}

// Tests the controller's own target, not the targets in the slots.
bool NiMultiTargetTransformController::HasValidTarget() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(GetTarget())) != nullptr;
}

const char* NiMultiTargetTransformController::GetInterpolatorKey(std::uint16_t usIndex) const {
    NiAVObject* pkTarget = GetTargetAt(usIndex);
    return pkTarget ? pkTarget->GetName() : nullptr;
}

// Free slots and unnamed targets are passed over, and the comparison is case-sensitive. When
// several targets share a name, the later ones cannot be reached by key.
std::uint16_t NiMultiTargetTransformController::FindInterpolatorIndex(const char* pcKey) const {
    if (!pcKey) return INVALID_INDEX;
    for (std::uint16_t i = 0; i < m_usNumInterps; ++i) {
        const NiAVObject* pkTarget = m_ppkTargets[i];
        if (pkTarget && pkTarget->GetName() && std::strcmp(pkTarget->GetName(), pcKey) == 0) return i;
    }
    return INVALID_INDEX;
}

NiInterpolator* NiMultiTargetTransformController::GetInterpolatorAt(std::uint16_t usIndex) const {
    return GetBlendInterpolatorAt(usIndex);
}

// Takes the union of the blends' ranges: 0 to 2 and 1 to 5 give 0 to 5. A managed controller keeps
// the range it has.
void NiMultiTargetTransformController::RefreshKeyRange() {
    if (IsManaged()) return;
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (NiBlendTransformInterpolator* pkBlend : m_pkBlendInterps) {
        // Reset for each blend, so that one which reports nothing counts as 0 to 0 instead of
        // repeating its predecessor's range.
        float fStart = 0.0f;
        float fEnd = 0.0f;
        pkBlend->GetKeyTimeRange(fStart, fEnd);
        fLo = std::min(fLo, fStart);
        fHi = std::max(fHi, fEnd);
    }
    // No slots: an empty range at 0.
    if (fLo == FLT_MAX) fLo = 0.0f;
    if (fHi == -FLT_MAX) fHi = 0.0f;
    SetKeyRange(fLo, fHi);
}

// Captures the target's pose at the time of the call in a new interpolator. No reference is added
// here, so the caller has to take hold of it. A free or out-of-range slot gives null.
NiInterpolator* NiMultiTargetTransformController::MakePoseInterpolator(std::uint16_t usIndex) {
    NiAVObject* pkTarget = GetTargetAt(usIndex);
    if (!pkTarget) return nullptr;
    return new NiTransformInterpolator(NiTransformController::PoseOf(*pkTarget));
}

// Nothing is allocated: repeated calls for one slot return the same blend, still held by the
// controller.
NiBlendInterpolator* NiMultiTargetTransformController::MakeBlendInterpolator(std::uint16_t usIndex, bool, bool, float,
                                                                             std::uint8_t) {
    return GetBlendInterpolatorAt(usIndex);
}

void NiMultiTargetTransformController::EnsureTimeRange(float fStart, float fEnd) {
    for (NiBlendTransformInterpolator* pkBlend : m_pkBlendInterps) pkBlend->EnsureTimeRange(fStart, fEnd);
}

bool NiMultiTargetTransformController::AcceptsInterpolator(const NiInterpolator* pkInterpolator,
                                                           std::uint16_t) const {
    return pkInterpolator && pkInterpolator->IsTransformSupported();
}

void NiMultiTargetTransformController::ReadFromStream(NiObjectStream& kStream) {
    NiInterpController::ReadFromStream(kStream);
    std::uint16_t usCount = 0;
    // Tested before any slot is allocated; on failure the existing slots stay as they were.
    if (!kStream.ReadValue(usCount) || !kStream.CheckCount(usCount, kLinkSize)) return;
    SetTargetCount(usCount);
    for (std::uint16_t i = 0; i < usCount; ++i) {
        NiObject* pkLinked = kStream.ReadObjectLink();
        // Loading stops at the first link of the wrong type: the slots before it keep their
        // targets, and it and those after it stay free.
        if (pkLinked && !NiDynamicCast<NiAVObject>(pkLinked)) {
            kStream.ReportDamage("NIF file links a transform controller to an object that is not a scene object.");
            return;
        }
        m_ppkTargets[i] = static_cast<NiAVObject*>(pkLinked);
    }
}

void NiMultiTargetTransformController::WriteToStream(NiObjectStream& kStream) {
    NiInterpController::WriteToStream(kStream);
    kStream.WriteValue(m_usNumInterps);
    // The array is as long as the count just written, free slots included, so the reader finds one
    // link per slot.
    for (NiAVObject* pkTarget : m_ppkTargets) kStream.WriteLink(pkTarget);
}

bool NiMultiTargetTransformController::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiMultiTargetTransformController*>(pkOther);
    if (m_usNumInterps != pkController->m_usNumInterps) return false;
    // Back at this same pair of controllers through a target: the targets are compared by
    // name only, so the comparison ends. Any other controller is compared in full.
    const bool bNested = m_kComparingWith.Includes(pkController);
    // Opened only after bNested is read: it enters this pair in the list, so the other order would
    // make every comparison look nested.
    const NiComparisonsUnderWay<NiMultiTargetTransformController>::Scope kComparing(m_kComparingWith, pkController);
    bool bEqual = true;
    // Slots are compared by position, and a free slot matches only another free slot. The blends
    // play no part.
    for (std::uint16_t i = 0; bEqual && i < m_usNumInterps; ++i) {
        const NiAVObject* pkMine = m_ppkTargets[i];
        const NiAVObject* pkTheirs = pkController->m_ppkTargets[i];
        if (!pkMine || !pkTheirs) {
            bEqual = !pkMine && !pkTheirs;
        } else if (bNested) {
            bEqual = pkMine->GetNameString().EqualsString(pkTheirs->GetNameString());
        } else {
            bEqual = pkMine->EqualsObject(pkTheirs);
        }
    }
    return bEqual;
}

void NiMultiTargetTransformController::DescribeFields(NiDescription& kLines) const {
    NiInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeUShort("m_usNumInterps", m_usNumInterps));
    for (std::uint16_t i = 0; i < m_usNumInterps; ++i) {
        // The longest title, "Target65534", takes 11 characters and the terminator.
        char acTitle[16];
        std::snprintf(acTitle, sizeof(acTitle), "Target%d", static_cast<int>(i));
        kLines.Add(NiDescribePointer(acTitle, m_ppkTargets[i]));
    }
}

NiObject* NiMultiTargetTransformController::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiMultiTargetTransformController();
    FillClone(pkClone, kContext);
    pkClone->m_usNumInterps = m_usNumInterps;
    // The targets stay the originals' until FinishClone finds their copies.
    pkClone->m_ppkTargets = m_ppkTargets;
    // Filled by hand instead of through SetTargetCount, which would create default blends and
    // clear the targets just copied.
    pkClone->m_pkBlendInterps.reserve(m_pkBlendInterps.size());
    for (NiBlendTransformInterpolator* pkBlend : m_pkBlendInterps) {
        auto* pkCopy = static_cast<NiBlendTransformInterpolator*>(pkBlend->MakeClone(kContext));
        pkCopy->AddReference();
        pkClone->m_pkBlendInterps.push_back(pkCopy);
    }
    return pkClone;
}

// Runs on the original and reaches the copy through the context. The original's blends get their
// own second pass first, even when this controller has no copy.
void NiMultiTargetTransformController::FinishClone(NiCloneContext& kContext) {
    NiInterpController::FinishClone(kContext);
    auto* pkClone = static_cast<NiMultiTargetTransformController*>(kContext.FindClone(this));
    for (NiBlendTransformInterpolator* pkBlend : m_pkBlendInterps) {
        if (!kContext.IsProcessed(pkBlend)) pkBlend->FinishClone(kContext);
    }
    if (!pkClone) return;
    for (std::uint16_t i = 0; i < m_usNumInterps; ++i) {
        if (!m_ppkTargets[i]) continue;
        NiObject* pkTargetClone = kContext.FindClone(m_ppkTargets[i]);
        // A target that was not cloned has no copy to find, so the clone goes on driving the
        // original object in that slot.
        if (auto* pkCopiedTarget = NiDynamicCast<NiAVObject>(pkTargetClone)) pkClone->m_ppkTargets[i] = pkCopiedTarget;
    }
}
