#include "engine/animation/bspline/NiBSplineCompTransformInterpolator.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

NI_IMPLEMENT_TYPE(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineCompTransformInterpolator);

float NiBSplineCompTransformInterpolator::GetOffset(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? m_afOffsets[usChannel] : 0.0f;
}

float NiBSplineCompTransformInterpolator::GetHalfRange(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? m_afHalfRanges[usChannel] : 0.0f;
}

void NiBSplineCompTransformInterpolator::SetOffsetAndHalfRange(std::uint16_t usChannel, float fOffset,
                                                               float fHalfRange) {
    if (usChannel > SCALE) return;
    m_afOffsets[usChannel] = fOffset;
    m_afHalfRanges[usChannel] = fHalfRange;
    SetDecodeLanes();
}

void NiBSplineCompTransformInterpolator::SetDecodeLanes() {
    m_bScaledHalfRanges = true;
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        m_bScaledHalfRanges = m_bScaledHalfRanges && !std::isnan(NiBSplineData::ScaledHalfRange(m_afHalfRanges[usChannel]));
    }
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        const float fHalfRange = m_afHalfRanges[usChannel];
        m_akDecodeOffsets[usChannel] = NiFillLanes(m_afOffsets[usChannel]);
        m_akDecodeHalfRanges[usChannel] =
            NiFillLanes(m_bScaledHalfRanges ? NiBSplineData::ScaledHalfRange(fHalfRange) : fHalfRange);
    }
}

bool NiBSplineCompTransformInterpolator::ComputeTransform(float fTime, NiObject*, NiQuatTransform& rkValue) {
    // The dimension is a constant at each call, so each channel is decoded and weighted inline.
    // Two copies of the steps: nearly every half range can be scaled, so that decode is
    // chosen once per evaluation rather than per value.
    const auto Evaluate = [this](auto kScaled) {
        return [this](std::uint16_t usChannel, auto kDimension, std::uint32_t uiFirst, const NiBSplineWeights& kBasis) {
            return m_spData->WeightCompactSegment<decltype(kDimension)::value, decltype(kScaled)::value>(
                m_auiHandles[usChannel], uiFirst, kBasis, m_akDecodeOffsets[usChannel], m_akDecodeHalfRanges[usChannel]);
        };
    };
    if (m_bScaledHalfRanges) return ComputeTransformWith(fTime, rkValue, true, Evaluate(std::true_type{}));
    return ComputeTransformWith(fTime, rkValue, true, Evaluate(std::false_type{}));
}

bool NiBSplineCompTransformInterpolator::UsesCompactControlPoints() const {
    return true;
}

void NiBSplineCompTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiBSplineTransformInterpolator::ReadFromStream(kStream);
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        kStream.ReadValue(m_afOffsets[usChannel]);
        kStream.ReadValue(m_afHalfRanges[usChannel]);
    }
    SetDecodeLanes();
}

void NiBSplineCompTransformInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiBSplineTransformInterpolator::WriteToStream(kStream);
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        kStream.WriteValue(m_afOffsets[usChannel]);
        kStream.WriteValue(m_afHalfRanges[usChannel]);
    }
}

bool NiBSplineCompTransformInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiBSplineTransformInterpolator::EqualsObject(pkOther)) return false;
    const auto* pkInterpolator = static_cast<const NiBSplineCompTransformInterpolator*>(pkOther);
    return std::equal(std::begin(m_afOffsets), std::end(m_afOffsets), std::begin(pkInterpolator->m_afOffsets)) &&
           std::equal(std::begin(m_afHalfRanges), std::end(m_afHalfRanges), std::begin(pkInterpolator->m_afHalfRanges));
}

void NiBSplineCompTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBSplineTransformInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiBSplineCompTransformInterpolator::FillClone(NiBSplineCompTransformInterpolator* pkClone,
                                                   NiCloneContext& kContext) {
    NiBSplineTransformInterpolator::FillClone(pkClone, kContext);
    std::copy(std::begin(m_afOffsets), std::end(m_afOffsets), pkClone->m_afOffsets);
    std::copy(std::begin(m_afHalfRanges), std::end(m_afHalfRanges), pkClone->m_afHalfRanges);
    pkClone->SetDecodeLanes();
}
