#include "engine/animation/bspline/NiBSplineBasisData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBSplineBasisData, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineBasisData);

namespace {

// Reciprocals of the knot differences the recursion divides by: the knots are whole
// numbers, so every difference is 1, 2 or 3.
constexpr float kInverseSpan[4] = {0.0f, 1.0f, 0.5f, 0.33333334f};

}  // namespace

void NiBSplineBasisData::SetNumControlPoints(std::uint32_t uiNumControlPoints) {
    m_uiNumControlPoints = uiNumControlPoints;
    m_fLastTime = -1.0f;
    m_uiLastFirst = 0;
    m_uiLastLast = 3;
    m_bCached = false;
}

void NiBSplineBasisData::EndBasis(float fT, std::uint32_t uiSegment, std::uint32_t uiSegments) {
    // The knots around the segment measured from its start: aiKnot[m + 2] is knot
    // (segment + 3 + m) for m = -2 .. 3; the repeated end knots shorten the spans.
    std::int64_t aiKnot[6];
    for (int m = -2; m <= 3; ++m) {
        const std::int64_t iKnot = std::clamp<std::int64_t>(static_cast<std::int64_t>(uiSegment) + m, 0, uiSegments);
        aiKnot[m + 2] = iKnot - static_cast<std::int64_t>(uiSegment);
    }
    const auto Knot = [&aiKnot](int m) { return aiKnot[m + 2]; };

    // Cox-de Boor, raising the degree from 0 to 3 over the four non-zero functions.
    float afN[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float afLeft[4] = {};
    float afRight[4] = {};
    for (int j = 1; j <= 3; ++j) {
        afLeft[j] = fT - static_cast<float>(Knot(1 - j));
        afRight[j] = static_cast<float>(Knot(j)) - fT;
        float fSaved = 0.0f;
        for (int r = 0; r < j; ++r) {
            const std::int64_t iSpan = Knot(r + 1) - Knot(r + 1 - j);
            const float fTemp = afN[r] * kInverseSpan[iSpan];
            afN[r] = fSaved + afRight[r + 1] * fTemp;
            fSaved = afLeft[j - r] * fTemp;
        }
        afN[j] = fSaved;
    }
    SetValues(afN[0], afN[1], afN[2], afN[3]);
}

void NiBSplineBasisData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    std::uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    SetNumControlPoints(uiCount);
}

void NiBSplineBasisData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiNumControlPoints);
}

bool NiBSplineBasisData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    return m_uiNumControlPoints == static_cast<const NiBSplineBasisData*>(pkOther)->m_uiNumControlPoints;
}

void NiBSplineBasisData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiBSplineBasisData::FillClone(NiBSplineBasisData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    pkClone->m_uiNumControlPoints = m_uiNumControlPoints;
    std::copy(std::begin(m_afValues), std::end(m_afValues), pkClone->m_afValues);
    pkClone->m_fLastTime = m_fLastTime;
    pkClone->m_uiLastFirst = m_uiLastFirst;
    pkClone->m_uiLastLast = m_uiLastLast;
    pkClone->m_bCached = m_bCached;
}
