/*
 * Stores a colour as four floats in the order red, green, blue, alpha, after the base data.
 * Reading also accepts the older three-float layout, while writing produces four.
 */
#include "engine/core/extradata/NiColorExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiColorExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiColorExtraData);

void NiColorExtraData::FillClone(NiColorExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_kColor = m_kColor;
}

void NiColorExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    // Alpha is preset to 1 because an older file leaves that slot untouched. Version 0x0500000D
    // reads three floats, 12 bytes, and 0x0500000E reads four, 16 bytes. Asking for four from an
    // old file would eat into the data that follows.
    float afColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    kStream.ReadArray(afColor, kStream.GetFileVersion() >= ALPHA_VERSION ? 4 : 3);
    m_kColor = NiRgba(afColor[0], afColor[1], afColor[2], afColor[3]);
}

void NiColorExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    const float afColor[4] = {m_kColor.r, m_kColor.g, m_kColor.b, m_kColor.a};
    kStream.WriteArray(afColor, 4);
}

bool NiColorExtraData::EqualsObject(const NiObject* pkOther) const {
    return NiExtraData::EqualsObject(pkOther) && m_kColor == static_cast<const NiColorExtraData*>(pkOther)->m_kColor;
}

void NiColorExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    const float afColor[4] = {m_kColor.r, m_kColor.g, m_kColor.b, m_kColor.a};
    kLines.Add(DescribeFourFloats("Color", afColor));
}
