/*
 * Keeps two record arrays whose capacities are fixed at construction, so entries are appended
 * without moving and a pointer from GetEntry holds for the object's life.
 */
#include "engine/core/extradata/NiSCMExtraData.h"

NI_IMPLEMENT_TYPE(NiSCMExtraData, NiExtraData);

NiSCMExtraData::NiSCMExtraData(const char* pcName, std::uint32_t uiVertexCapacity, std::uint32_t uiPixelCapacity) {
    SetName(pcName);
    // The order must follow the Array enum, whose values index m_akArrays.
    const std::uint32_t auiCapacity[ARRAY_COUNT] = {uiVertexCapacity, uiPixelCapacity};
    for (std::uint32_t i = 0; i < ARRAY_COUNT; ++i) {
        m_akArrays[i].m_uiCapacity = auiCapacity[i];
        if (auiCapacity[i] != 0) m_akArrays[i].m_pkEntries = new Entry[auiCapacity[i]];
    }
}

NiSCMExtraData::~NiSCMExtraData() {
    // Frees only the entries; the extra data they point to is left alone.
    for (Records& kArray : m_akArrays) delete[] kArray.m_pkEntries;
}

bool NiSCMExtraData::Append(Array eArray, std::uint32_t uiRecord, NiExtraData* pkData) {
    Records& kArray = m_akArrays[eArray];
    // Also covers an absent array: with a capacity of 0 its null entry pointer is never touched.
    if (kArray.m_uiCount >= kArray.m_uiCapacity) return false;
    kArray.m_pkEntries[kArray.m_uiCount++] = Entry{uiRecord, pkData};
    return true;
}

const NiSCMExtraData::Entry* NiSCMExtraData::GetEntry(Array eArray, std::uint32_t uiIndex) const {
    const Records& kArray = m_akArrays[eArray];
    return uiIndex < kArray.m_uiCount ? &kArray.m_pkEntries[uiIndex] : nullptr;
}

void NiSCMExtraData::RewindReadPositions() {
    for (Records& kArray : m_akArrays) kArray.m_uiRead = 0;
}
