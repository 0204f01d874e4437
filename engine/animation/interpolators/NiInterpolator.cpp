#include "engine/animation/interpolators/NiInterpolator.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiInterpolator, NiObject);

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

void NiInterpolator::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiInterpolator::FillClone(NiInterpolator* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
}
