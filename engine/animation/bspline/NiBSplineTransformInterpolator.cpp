/*
 * Evaluates translation, rotation and scale from float control points. ComputeTransform only
 * supplies the step that weights one channel; the inherited template in the header checks the
 * channels, computes the basis once and stores the result in m_kTransform, which is both the
 * constant and the last result. The handles and m_ulFitCounts belong together: while the counts
 * match, evaluation skips the bounds checks, so code that changes a handle must call
 * ForgetFitCounts afterwards.
 */
#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>

NI_IMPLEMENT_TYPE(NiBSplineTransformInterpolator, NiBSplineInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineTransformInterpolator);

namespace {

// Indexed by Channel, as are the names below, so the order must stay translation, rotation, scale.
constexpr std::uint32_t kChannelDimensions[3] = {3, 4, 1};
constexpr const char* kHandleNames[3] = {"m_kTransCPHandle", "m_kRotCPHandle", "m_kScaleCPHandle"};

}  // namespace

NiBSplineTransformInterpolator::NiBSplineTransformInterpolator(NiBSplineData* pkData, std::uint32_t uiTransHandle,
                                                               std::uint32_t uiRotHandle, std::uint32_t uiScaleHandle,
                                                               NiBSplineBasisData* pkBasis)
    : NiBSplineInterpolator(pkData, pkBasis), m_auiHandles{uiTransHandle, uiRotHandle, uiScaleHandle} {
    ForgetFitCounts();
}

void NiBSplineTransformInterpolator::ForgetFitCounts() {
    // The counts say nothing about handles: 10 points and 80 values give the same pair wherever a
    // channel starts. Without this reset a new handle would be evaluated unchecked.
    m_ulFitCounts = ~std::uint64_t{0};
}

bool NiBSplineTransformInterpolator::ComputeTransform(float fTime, NiObject*, NiQuatTransform& rkValue) {
    const auto kEvaluate = [this](std::uint16_t usChannel, auto kDimension, std::uint32_t uiFirst,
                                  const NiBSplineWeights& kBasis) {
        // Data is not tested for null here because ComputeTransformWith calls this only once data
        // and basis exist and the channel fits. The dimension comes from the argument's type, so
        // Dimension<4> picks the four-float version at compile time.
        return m_spData->WeightSegment<decltype(kDimension)::value>(m_auiHandles[usChannel], uiFirst, kBasis);
    };
    // False makes the fit check use the float array's count, which must be the array the lambda
    // reads.
    return ComputeTransformWith(fTime, rkValue, false, kEvaluate);
}

bool NiBSplineTransformInterpolator::IsTransformSupported() const {
    return true;
}

std::uint16_t NiBSplineTransformInterpolator::CountChannels() const {
    return 3;
}

std::uint32_t NiBSplineTransformInterpolator::GetChannelDimension(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? kChannelDimensions[usChannel] : 0;
}

bool NiBSplineTransformInterpolator::IsChannelPosed(std::uint16_t usChannel) const {
    // A channel that has a handle but lacks data or basis also counts 0 points, so it can still be
    // posed.
    if (usChannel > SCALE || CountControlPoints(usChannel) != 0) return false;
    switch (usChannel) {
        case POSITION: return m_kTransform.IsTranslateValid();
        case ROTATION: return m_kTransform.IsRotateValid();
        default: return m_kTransform.IsScaleValid();
    }
}

std::uint32_t NiBSplineTransformInterpolator::GetControlPointHandle(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? m_auiHandles[usChannel] : INVALID_HANDLE;
}

void NiBSplineTransformInterpolator::SetControlPointHandle(std::uint32_t uiHandle, std::uint16_t usChannel) {
    if (usChannel > SCALE) return;
    m_auiHandles[usChannel] = uiHandle;
    ForgetFitCounts();
}

void NiBSplineTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiBSplineInterpolator::ReadFromStream(kStream);
    m_kTransform.LoadBinary(kStream);
    // Same order as WriteToStream: translation, rotation, scale, after the transform.
    for (std::uint32_t& ruiHandle : m_auiHandles) kStream.ReadValue(ruiHandle);
    ForgetFitCounts();
}

void NiBSplineTransformInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiBSplineInterpolator::WriteToStream(kStream);
    m_kTransform.SaveBinary(kStream);
    for (const std::uint32_t uiHandle : m_auiHandles) kStream.WriteValue(uiHandle);
}

bool NiBSplineTransformInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiBSplineInterpolator::EqualsObject(pkOther)) return false;
    const auto* pkInterpolator = static_cast<const NiBSplineTransformInterpolator*>(pkOther);
    // The fit counts are left out, as they only record a check already made.
    return m_kTransform.Equals(pkInterpolator->m_kTransform) &&
           std::equal(std::begin(m_auiHandles), std::end(m_auiHandles), std::begin(pkInterpolator->m_auiHandles));
}

void NiBSplineTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBSplineInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    m_kTransform.DescribeFields(kLines);
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        kLines.Add(NiDescribeUInt(kHandleNames[usChannel], m_auiHandles[usChannel]));
    }
}

void NiBSplineTransformInterpolator::FillClone(NiBSplineTransformInterpolator* pkClone, NiCloneContext& kContext) {
    NiBSplineInterpolator::FillClone(pkClone, kContext);
    pkClone->m_kTransform = m_kTransform;
    std::copy(std::begin(m_auiHandles), std::end(m_auiHandles), pkClone->m_auiHandles);
    // The handles were copied without SetControlPointHandle, so the clone is reset here and checks
    // its channels itself.
    pkClone->ForgetFitCounts();
}
