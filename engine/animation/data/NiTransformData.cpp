/*
 * Keeps three independent key arrays in step: each operation is applied to rotation, then
 * translation, then scale. That order is the file order, so reading and writing must both follow
 * it. The arrays may differ in count and kind, and an empty one is handled like the others.
 * Cloning and range copies fill a new object array by array and leave this one's keys as they are.
 */
#include "engine/animation/data/NiTransformData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiTransformData, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTransformData);

NiTransformData::NiTransformData()
    : m_kRotations(ContentRotation), m_kTranslations(ContentPosition), m_kScales(ContentFloat) {}

NiTransformData* NiTransformData::MakeRangeCopy(float fStart, float fEnd) const {
    // The new object's arrays start empty with the matching contents, so each range copy lands in
    // an array of its own content. No reference is counted here; the caller receives a plain
    // pointer.
    auto* pkCopy = new NiTransformData();
    m_kRotations.CopyRangeInto(pkCopy->m_kRotations, fStart, fEnd);
    m_kTranslations.CopyRangeInto(pkCopy->m_kTranslations, fStart, fEnd);
    m_kScales.CopyRangeInto(pkCopy->m_kScales, fStart, fEnd);
    return pkCopy;
}

void NiTransformData::EnsureKeysAt(float fStart, float fEnd) {
    m_kRotations.EnsureKeysAt(fStart, fEnd);
    m_kTranslations.EnsureKeysAt(fStart, fEnd);
    m_kScales.EnsureKeysAt(fStart, fEnd);
}

void NiTransformData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    // The arrays follow each other without offsets, so one that fails leaves no known start for
    // the next. Loading stops there and the later arrays keep what they held.
    if (!m_kRotations.Read(kStream)) return;
    if (!m_kTranslations.Read(kStream)) return;
    m_kScales.Read(kStream);
}

void NiTransformData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    m_kRotations.Write(kStream);
    m_kTranslations.Write(kStream);
    m_kScales.Write(kStream);
}

bool NiTransformData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast assumes the same class, so the base comparison has to come first.
    const auto* pkData = static_cast<const NiTransformData*>(pkOther);
    return m_kRotations.Equals(pkData->m_kRotations) && m_kTranslations.Equals(pkData->m_kTranslations) &&
           m_kScales.Equals(pkData->m_kScales);
}

void NiTransformData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
    kLines.Add(NiDescribeUInt("m_uiNumRotKeys", m_kRotations.GetCount()));
    kLines.Add(NiDescribeUInt("m_uiNumPosKeys", m_kTranslations.GetCount()));
    kLines.Add(NiDescribeUInt("m_uiNumScaleKeys", m_kScales.GetCount()));
}

void NiTransformData::FillClone(NiTransformData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    m_kRotations.CopyInto(pkClone->m_kRotations);
    m_kTranslations.CopyInto(pkClone->m_kTranslations);
    m_kScales.CopyInto(pkClone->m_kScales);
}
