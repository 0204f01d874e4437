/*
 * Gives interpolators their default answers: no value kind is computed or supported, the key range
 * is 0 to 0, and there are no targets or sources. Derived classes override what they provide. The
 * one real algorithm is IsReachedFrom, which follows GetSourceCount and GetSourceAt to find loops
 * before a link is made.
 */
#include "engine/animation/interpolators/NiInterpolator.h"

#include "engine/core/object/NiDescribe.h"

#include <unordered_set>
#include <vector>

NI_IMPLEMENT_TYPE(NiInterpolator, NiObject);

// The defaults leave the result unwritten, so a caller must test the return value before using it.
bool NiInterpolator::ComputeTransform(float, NiObject*, NiQuatTransform&) {
    return false;
}
bool NiInterpolator::ComputeColor(float, NiObject*, NiRgba&) {
    return false;
}
bool NiInterpolator::ComputePoint3(float, NiObject*, NiVec3&) {
    return false;
}
bool NiInterpolator::ComputeRotation(float, NiObject*, NiQuat&) {
    return false;
}
bool NiInterpolator::ComputeFloat(float, NiObject*, float&) {
    return false;
}
bool NiInterpolator::ComputeBool(float, NiObject*, bool&) {
    return false;
}

bool NiInterpolator::IsBoolSupported() const {
    return false;
}
bool NiInterpolator::IsFloatSupported() const {
    return false;
}
bool NiInterpolator::IsRotationSupported() const {
    return false;
}
bool NiInterpolator::IsPoint3Supported() const {
    return false;
}
bool NiInterpolator::IsColorSupported() const {
    return false;
}
bool NiInterpolator::IsTransformSupported() const {
    return false;
}

void NiInterpolator::CollapseConstantKeys() {}

void NiInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    rfStart = 0.0f;
    rfEnd = 0.0f;
}

void NiInterpolator::EnsureTimeRange(float, float) {}

// The range is ignored here, so the copy keeps its full timing. Detaching is done on the copy
// alone.
NiInterpolator* NiInterpolator::MakeRangeCopy(float, float) {
    auto* pkCopy = static_cast<NiInterpolator*>(Duplicate());
    pkCopy->DetachTargets();
    return pkCopy;
}

bool NiInterpolator::ResolveTargets(NiObject*) {
    return true;
}

bool NiInterpolator::DetachTargets() {
    return true;
}

bool NiInterpolator::NeedsEveryUpdate() const {
    return false;
}

std::uint32_t NiInterpolator::GetSourceCount() const {
    return 0;
}

NiInterpolator* NiInterpolator::GetSourceAt(std::uint32_t) const {
    return nullptr;
}

bool NiInterpolator::IsReachedFrom(const NiInterpolator* pkSource) const {
    if (pkSource == this) return true;
    // Most sources compute from nothing, and need no walk.
    if (!pkSource || pkSource->GetSourceCount() == 0) return false;
    // A source shared by several interpolators is walked once.
    std::vector<const NiInterpolator*> kPending = {pkSource};
    std::unordered_set<const NiInterpolator*> kWalked = {pkSource};
    while (!kPending.empty()) {
        const NiInterpolator* pkNext = kPending.back();
        kPending.pop_back();
        for (std::uint32_t i = 0; i < pkNext->GetSourceCount(); ++i) {
            const NiInterpolator* pkPart = pkNext->GetSourceAt(i);
            // Compared before the filter below, so this interpolator is found even while it has no
            // sources of its own.
            if (pkPart == this) return true;
            // Parts without sources are not queued. The insert fails for a part already seen,
            // which also ends the walk if the sources form a loop among themselves.
            if (pkPart && pkPart->GetSourceCount() > 0 && kWalked.insert(pkPart).second) kPending.push_back(pkPart);
        }
    }
    return false;
}

void NiInterpolator::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

// The last time is not copied here, so a newly constructed clone keeps INVALID_TIME.
void NiInterpolator::FillClone(NiInterpolator* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
}
