#include "engine/core/extradata/NiFloatsExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <cstring>

NI_IMPLEMENT_TYPE(NiFloatsExtraData, NiExtraData);

NiObject* NiFloatsExtraData::CreateObject() {
    return new NiFloatsExtraData();
}

NiFloatsExtraData::~NiFloatsExtraData() {
    delete[] m_pfValue;
}

void NiFloatsExtraData::SetValues(const float* pfValues, std::uint32_t uiCount) {
    delete[] m_pfValue;
    m_pfValue = nullptr;
    m_uiSize = 0;
    if (!pfValues || uiCount == 0) return;
    m_pfValue = new float[uiCount];
    std::memcpy(m_pfValue, pfValues, uiCount * sizeof(float));
    m_uiSize = uiCount;
}

bool NiFloatsExtraData::SetValue(std::uint32_t uiIndex, float fValue) {
    if (uiIndex >= m_uiSize) return false;
    m_pfValue[uiIndex] = fValue;
    return true;
}

float NiFloatsExtraData::GetValue(std::uint32_t uiIndex) const {
    return uiIndex < m_uiSize ? m_pfValue[uiIndex] : 0.0f;
}

NiObject* NiFloatsExtraData::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiFloatsExtraData();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiFloatsExtraData::FillClone(NiFloatsExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->SetValues(m_pfValue, m_uiSize);
}

void NiFloatsExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    SetValues(nullptr, 0);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || uiCount == 0 || !kStream.CheckCount(uiCount, sizeof(float))) return;
    auto* pfValues = new float[uiCount];
    if (!kStream.ReadArray(pfValues, uiCount)) {
        delete[] pfValues;
        return;
    }
    m_pfValue = pfValues;
    m_uiSize = uiCount;
}

void NiFloatsExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(m_uiSize);
    kStream.WriteArray(m_pfValue, m_uiSize);
}

bool NiFloatsExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const auto* pkFloats = static_cast<const NiFloatsExtraData*>(pkOther);
    if (m_uiSize != pkFloats->m_uiSize) return false;
    for (std::uint32_t i = 0; i < m_uiSize; ++i) {
        if (m_pfValue[i] != pkFloats->m_pfValue[i]) return false;
    }
    return true;
}

void NiFloatsExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_uiSize));
    char acName[32];
    for (std::uint32_t i = 0; i < m_uiSize; ++i) {
        std::snprintf(acName, sizeof(acName), "m_pfValue[%u]", i);
        kLines.Add(NiDescribeFloat(acName, m_pfValue[i]));
    }
}
