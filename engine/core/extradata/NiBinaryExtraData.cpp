/*
 * Owns a block of raw bytes and its length. Loading and cloning each build a fresh buffer and hand
 * it to SetData, the one place that replaces the old block, so no two objects share bytes. In the
 * stream the length comes before the bytes.
 */
#include "engine/core/extradata/NiBinaryExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstring>

NI_IMPLEMENT_TYPE(NiBinaryExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBinaryExtraData);

NiBinaryExtraData::~NiBinaryExtraData() {
    delete[] m_pucData;
}

void NiBinaryExtraData::SetData(unsigned char* pucData, std::uint32_t uiSize) {
    // Passing the current buffer again, perhaps with another size, must not free it. A null buffer
    // forces the size to 0.
    if (pucData != m_pucData) delete[] m_pucData;
    m_pucData = pucData;
    m_uiSize = pucData ? uiSize : 0;
}

void NiBinaryExtraData::FillClone(NiBinaryExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    unsigned char* pucCopy = nullptr;
    if (m_pucData && m_uiSize > 0) {
        pucCopy = new unsigned char[m_uiSize];
        std::memcpy(pucCopy, m_pucData, m_uiSize);
    }
    pkClone->SetData(pucCopy, m_uiSize);
}

void NiBinaryExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    std::uint32_t uiSize = 0;
    // The count is checked before allocating, so a damaged length cannot ask for a huge block. On
    // failure the object ends up empty.
    if (!kStream.ReadValue(uiSize) || uiSize == 0 || !kStream.CheckCount(uiSize, 1)) {
        SetData(nullptr, 0);
        return;
    }
    auto* pucData = new unsigned char[uiSize];
    if (!kStream.ReadArray(pucData, uiSize)) {
        delete[] pucData;
        SetData(nullptr, 0);
        return;
    }
    SetData(pucData, uiSize);
}

void NiBinaryExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(m_uiSize);
    kStream.WriteArray(m_pucData, m_uiSize);
}

bool NiBinaryExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const auto* pkBinary = static_cast<const NiBinaryExtraData*>(pkOther);
    if (m_uiSize != pkBinary->m_uiSize) return false;
    // With size 0 the pointers may be null, so memcmp is not called.
    return m_uiSize == 0 || std::memcmp(m_pucData, pkBinary->m_pucData, m_uiSize) == 0;
}

void NiBinaryExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_uiSize));
}
