/*
 * Writes one interpolated vector into three neighbouring elements of a floats extra data and reads
 * them back as one pose. x goes to the element at m_kIndex, y and z to the two after it, and each
 * is checked against the array's range on its own.
 */
#include "engine/animation/controllers/NiFloatsExtraDataPoint3Controller.h"

#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiFloatsExtraDataPoint3Controller, NiExtraDataController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatsExtraDataPoint3Controller);

bool NiFloatsExtraDataPoint3Controller::GetTargetValue(NiVec3& rkValue) const {
    if (!NiDynamicCast<NiFloatsExtraData>(m_spExtraData.Get())) return false;
    // Widened so that the elements after the largest index stay out of range.
    const std::int64_t iFirst = m_kIndex.Get();
    // In an array of 4 with index 2, x and y come from elements 2 and 3 and z is 0.
    rkValue = NiVec3(NiFloatsExtraDataIndex::ElementAt(m_spExtraData, iFirst),
                     NiFloatsExtraDataIndex::ElementAt(m_spExtraData, iFirst + 1),
                     NiFloatsExtraDataIndex::ElementAt(m_spExtraData, iFirst + 2));
    return true;
}

void NiFloatsExtraDataPoint3Controller::AdvanceTo(float fTime) {
    NiVec3 kValue;
    if (!ComputeUpdateValue(fTime, kValue)) return;
    const std::int64_t iFirst = m_kIndex.Get();
    // A negative index writes nothing at all, not even the elements it would reach.
    if (iFirst < 0) return;
    // Each write stands alone: with index 2 in an array of 4, x and y are stored and z is dropped.
    NiFloatsExtraDataIndex::SetElement(m_spExtraData, iFirst, kValue.x);
    NiFloatsExtraDataIndex::SetElement(m_spExtraData, iFirst + 1, kValue.y);
    NiFloatsExtraDataIndex::SetElement(m_spExtraData, iFirst + 2, kValue.z);
}

void NiFloatsExtraDataPoint3Controller::ReadFromStream(NiObjectStream& kStream) {
    NiExtraDataController::ReadFromStream(kStream);
    // The index is a plain value and no link follows it, so this class needs no ResolveLinks of
    // its own.
    m_kIndex.Read(kStream);
}

void NiFloatsExtraDataPoint3Controller::WriteToStream(NiObjectStream& kStream) {
    NiExtraDataController::WriteToStream(kStream);
    m_kIndex.Write(kStream);
}

bool NiFloatsExtraDataPoint3Controller::EqualsObject(const NiObject* pkOther) const {
    // The cast is reached only after the base comparison has passed, as it needs an object of this
    // type.
    return NiExtraDataController::EqualsObject(pkOther) &&
           m_kIndex.Get() == static_cast<const NiFloatsExtraDataPoint3Controller*>(pkOther)->m_kIndex.Get();
}

void NiFloatsExtraDataPoint3Controller::DescribeFields(NiDescription& kLines) const {
    NiExtraDataController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiFloatsExtraDataPoint3Controller"));
    m_kIndex.Describe(kLines);
}

void NiFloatsExtraDataPoint3Controller::FillClone(NiFloatsExtraDataPoint3Controller* pkClone,
                                                  NiCloneContext& kContext) {
    NiExtraDataController::FillClone(pkClone, kContext);
    // The clone gets the index alone and builds its key text when first asked.
    pkClone->m_kIndex.Set(m_kIndex.Get());
}
