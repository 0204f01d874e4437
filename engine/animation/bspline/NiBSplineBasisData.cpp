#include "engine/animation/bspline/NiBSplineBasisData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBSplineBasisData, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineBasisData);

const NiFloatLanes NiBSplineLanes::ONE = {1.0f, 1.0f, 1.0f, 1.0f};
const NiFloatLanes NiBSplineLanes::SIXTH = {1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
const NiLaneMask NiBSplineLanes::FIRST_SIGN = {std::int32_t(0x80000000u), 0, 0, 0};
const NiFloatLanes NiBSplineLanes::FIRST_ONE = {1.0f, 0.0f, 0.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_CUBES = {1.0f, 3.0f, -3.0f, 1.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_SQUARES = {0.0f, -6.0f, 3.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_LINEAR = {0.0f, 0.0f, 3.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_CONSTANT = {0.0f, 4.0f, 1.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::DECODE_STEP = {1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f / 32768.0f};
const NiFloatLanes NiBSplineLanes::DECODE_REST = {1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f};

void NiBSplineBasisData::SetNumControlPoints(std::uint32_t uiNumControlPoints) {
    m_uiNumControlPoints = uiNumControlPoints;
    m_fSegments = uiNumControlPoints >= MIN_CONTROL_POINTS ? static_cast<float>(uiNumControlPoints - 3) : 0.0f;
    m_fLastTime = -1.0f;
    m_uiLastFirst = 0;
    m_bCached = false;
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
    pkClone->m_fSegments = m_fSegments;
    std::copy(std::begin(m_afValues), std::end(m_afValues), pkClone->m_afValues);
    pkClone->m_fLastTime = m_fLastTime;
    pkClone->m_uiLastFirst = m_uiLastFirst;
    pkClone->m_bCached = m_bCached;
}
