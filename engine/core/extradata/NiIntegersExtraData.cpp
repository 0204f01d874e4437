#include "engine/core/extradata/NiIntegersExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <cstring>

NI_IMPLEMENT_TYPE(NiIntegersExtraData, NiExtraData);

NiObject* NiIntegersExtraData::CreateObject() {
    return new NiIntegersExtraData();
}

NiIntegersExtraData::~NiIntegersExtraData() {
    delete[] m_piValue;
}

void NiIntegersExtraData::SetValues(const std::int32_t* piValues, std::uint32_t uiCount) {
    delete[] m_piValue;
    m_piValue = nullptr;
    m_uiSize = 0;
    if (!piValues || uiCount == 0) return;
    m_piValue = new std::int32_t[uiCount];
    std::memcpy(m_piValue, piValues, uiCount * sizeof(std::int32_t));
    m_uiSize = uiCount;
}

bool NiIntegersExtraData::SetValue(std::uint32_t uiIndex, std::int32_t iValue) {
    if (uiIndex >= m_uiSize) return false;
    m_piValue[uiIndex] = iValue;
    return true;
}

std::int32_t NiIntegersExtraData::GetValue(std::uint32_t uiIndex) const {
    return uiIndex < m_uiSize ? m_piValue[uiIndex] : 0;
}

NiObject* NiIntegersExtraData::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiIntegersExtraData();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiIntegersExtraData::FillClone(NiIntegersExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->SetValues(m_piValue, m_uiSize);
}

void NiIntegersExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    SetValues(nullptr, 0);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || uiCount == 0 || !kStream.CheckCount(uiCount, sizeof(std::int32_t))) return;
    auto* piValues = new std::int32_t[uiCount];
    if (!kStream.ReadArray(piValues, uiCount)) {
        delete[] piValues;
        return;
    }
    m_piValue = piValues;
    m_uiSize = uiCount;
}

void NiIntegersExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(m_uiSize);
    kStream.WriteArray(m_piValue, m_uiSize);
}

bool NiIntegersExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const auto* pkFloats = static_cast<const NiIntegersExtraData*>(pkOther);
    if (m_uiSize != pkFloats->m_uiSize) return false;
    for (std::uint32_t i = 0; i < m_uiSize; ++i) {
        if (m_piValue[i] != pkFloats->m_piValue[i]) return false;
    }
    return true;
}

void NiIntegersExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_uiSize));
    char acName[32];
    for (std::uint32_t i = 0; i < m_uiSize; ++i) {
        std::snprintf(acName, sizeof(acName), "m_piValue[%u]", i);
        kLines.Add(NiDescribeInt(acName, m_piValue[i]));
    }
}
