/*
 * Stores, streams and evaluates B-spline control points, kept as floats or as 16-bit values. Both
 * evaluations first check that the channel fits its array, then let the basis find the four
 * control points that count at the parameter, and last sum them by their weights. The compact one
 * works in lanes and copies them out at the end. An array and its count change together, a null
 * array going with a count of 0, because the evaluations rely on the counts alone to keep their
 * pointer arithmetic in bounds.
 */
#include "engine/animation/bspline/NiBSplineData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBSplineData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiBSplineData);

namespace {

// Files of this version and later carry the compact values.
constexpr std::uint32_t kCompactVersion = 0x14000001;  // 20.0.0.1

// Reads a counted array; a count of 0 leaves it empty.
template <class T>
void ReadCountedArray(NiObjectStream& kStream, std::unique_ptr<T[]>& rpValues, std::uint32_t& ruiCount) {
    // Emptied before anything is read, so a failure further down leaves no old values behind.
    rpValues.reset();
    ruiCount = 0;
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || uiCount == 0) return;
    // The count comes from the file, so it is put to the stream with the value size before memory
    // is allocated for it.
    if (!kStream.CheckCount(uiCount, sizeof(T))) return;
    rpValues = std::make_unique<T[]>(uiCount);
    // The count is set only once every value has arrived; a partial read releases the array,
    // leaving it null with a count of 0.
    if (kStream.ReadArray(rpValues.get(), uiCount)) ruiCount = uiCount;
    else rpValues.reset();
}

// The values may be the held array's own: they are copied before it is released.
template <class T>
void CopyArray(const T* pValues, std::uint32_t uiCount, std::unique_ptr<T[]>& rpValues, std::uint32_t& ruiCount) {
    std::unique_ptr<T[]> pCopy;
    if (pValues && uiCount != 0) {
        pCopy = std::make_unique<T[]>(uiCount);
        std::copy(pValues, pValues + uiCount, pCopy.get());
    }
    // Taken from the copy rather than from uiCount: a null pointer with a count of 5 gives an
    // empty array and a count of 0.
    ruiCount = pCopy ? uiCount : 0;
    rpValues = std::move(pCopy);
}

}  // namespace

void NiBSplineData::SetControlPoints(const float* pfValues, std::uint32_t uiCount) {
    CopyArray(pfValues, uiCount, m_pfControlPoints, m_uiControlPointCount);
}

void NiBSplineData::SetCompactControlPoints(const std::int16_t* psValues, std::uint32_t uiCount) {
    CopyArray(psValues, uiCount, m_psCompactControlPoints, m_uiCompactControlPointCount);
}

bool NiBSplineData::EvaluateControlPoints(float fU, float* pfValues, std::uint32_t uiDimension,
                                          NiBSplineBasisData& kBasis, std::uint32_t uiHandle) const {
    // The default case of the switch below stands for 4 only because of this test.
    if (uiDimension == 0 || uiDimension > MAX_DIMENSION) return false;
    // Tests the whole channel, not just one segment, so it holds for whichever segment the basis
    // picks. With handle 10 and 6 points of 3 values the channel ends at 28: an array of 28 values
    // fits, one of 27 does not.
    if (!ChannelFits(uiHandle, kBasis.GetNumControlPoints(), uiDimension, m_uiControlPointCount)) return false;
    std::uint32_t uiFirst = 0;
    std::uint32_t uiLast = 0;
    if (!kBasis.ComputeBasis(fU, uiFirst, uiLast)) return false;
    const float* pfBasis = kBasis.GetValues();
    // With handle 10, dimension 3 and uiFirst 2 this is value 16, and the four points weighted
    // take values 16 to 27.
    const float* pfPoints = m_pfControlPoints.get() + uiHandle + uiFirst * uiDimension;
    switch (uiDimension) {
        case 1: WeightControlPoints<1>(pfBasis, pfPoints, pfValues); break;
        case 2: WeightControlPoints<2>(pfBasis, pfPoints, pfValues); break;
        case 3: WeightControlPoints<3>(pfBasis, pfPoints, pfValues); break;
        default: WeightControlPoints<4>(pfBasis, pfPoints, pfValues); break;
    }
    return true;
}

template <std::uint32_t D>
inline bool NiBSplineData::EvaluateCompactControlPoints(float fU, NiFloatLanes& rkValues, NiBSplineBasisData& kBasis,
                                                 std::uint32_t uiHandle, float fOffset, float fHalfRange) const {
    static_assert(D >= 1 && D <= MAX_DIMENSION);
    if (!ChannelFits(uiHandle, kBasis.GetNumControlPoints(), D, m_uiCompactControlPointCount)) return false;
    std::uint32_t uiFirst = 0;
    NiFloatLanes kBasisValues;
    if (!kBasis.ComputeBasis(fU, uiFirst, kBasisValues)) return false;
    rkValues = WeightCompactSegment<D>(uiHandle, uiFirst, NiBSplineWeights(kBasisValues), fOffset, fHalfRange);
    return true;
}

bool NiBSplineData::EvaluateCompactControlPoints(float fU, float* pfValues, std::uint32_t uiDimension,
                                                 NiBSplineBasisData& kBasis, std::uint32_t uiHandle, float fOffset,
                                                 float fHalfRange) const {
    NiFloatLanes kValues;
    // Stays false for a dimension outside 1 to 4, which reaches no template. The result goes to
    // local lanes first, so pfValues is untouched on failure and otherwise gets uiDimension
    // values, never the unused lanes.
    bool bEvaluated = false;
    switch (uiDimension) {
        case 1: bEvaluated = EvaluateCompactControlPoints<1>(fU, kValues, kBasis, uiHandle, fOffset, fHalfRange); break;
        case 2: bEvaluated = EvaluateCompactControlPoints<2>(fU, kValues, kBasis, uiHandle, fOffset, fHalfRange); break;
        case 3: bEvaluated = EvaluateCompactControlPoints<3>(fU, kValues, kBasis, uiHandle, fOffset, fHalfRange); break;
        case 4: bEvaluated = EvaluateCompactControlPoints<4>(fU, kValues, kBasis, uiHandle, fOffset, fHalfRange); break;
        default: break;
    }
    if (!bEvaluated) return false;
    for (std::uint32_t j = 0; j < uiDimension; ++j) pfValues[j] = kValues[j];
    return true;
}

void NiBSplineData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    ReadCountedArray(kStream, m_pfControlPoints, m_uiControlPointCount);
    if (kStream.GetFileVersion() >= kCompactVersion) {
        ReadCountedArray(kStream, m_psCompactControlPoints, m_uiCompactControlPointCount);
    } else {
        // Cleared so that an object read again from an older file does not keep earlier compact
        // values.
        m_psCompactControlPoints.reset();
        m_uiCompactControlPointCount = 0;
    }
}

void NiBSplineData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiControlPointCount);
    kStream.WriteArray(m_pfControlPoints.get(), m_uiControlPointCount);
    kStream.WriteValue(m_uiCompactControlPointCount);
    kStream.WriteArray(m_psCompactControlPoints.get(), m_uiCompactControlPointCount);
}

bool NiBSplineData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiBSplineData*>(pkOther);
    return m_uiControlPointCount == pkData->m_uiControlPointCount &&
           m_uiCompactControlPointCount == pkData->m_uiCompactControlPointCount;
}

void NiBSplineData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiControlPointCount", m_uiControlPointCount));
    kLines.Add(NiDescribeUInt("m_uiCompactControlPointCount", m_uiCompactControlPointCount));
}
