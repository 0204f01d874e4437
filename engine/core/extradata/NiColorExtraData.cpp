#include "engine/core/extradata/NiColorExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <cstring>

NI_IMPLEMENT_TYPE(NiColorExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiColorExtraData);

void NiColorExtraData::FillClone(NiColorExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_kColor = m_kColor;
}

void NiColorExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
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
    // Four "%5.3f" of at most 48 characters each (the widest float), brackets and commas.
    constexpr std::size_t uiSize = sizeof("Color = (,,,)") + 4 * 48;
    char* pcLine = new char[uiSize];
    std::snprintf(pcLine, uiSize, "Color = (%5.3f,%5.3f,%5.3f,%5.3f)", static_cast<double>(m_kColor.r),
                  static_cast<double>(m_kColor.g), static_cast<double>(m_kColor.b), static_cast<double>(m_kColor.a));
    kLines.Add(pcLine);
}
