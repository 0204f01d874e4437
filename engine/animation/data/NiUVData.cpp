/*
 * Stores four float-key groups and the transform last applied to the texture coordinates. Loading,
 * saving and comparing walk the groups in enum order, which is also the file order. The last
 * applied transform is run-time state: it is neither written nor compared, so a newly loaded
 * object starts at offsets 0 and tilings 1.
 */
#include "engine/animation/data/NiUVData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiUVData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiUVData);

// A holder takes its content when built, so a further group needs an entry here as well as in the
// enum.
NiUVData::NiUVData()
    : m_akGroups{NiKeyArrayHolder(ContentFloat), NiKeyArrayHolder(ContentFloat), NiKeyArrayHolder(ContentFloat),
                 NiKeyArrayHolder(ContentFloat)} {}

NiAnimKey* NiUVData::GetKeys(Group eGroup, std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
    // The enum is unsigned, so this one test catches every code outside 0 to 3. The outputs are
    // set too, so callers can use them without checking the pointer first.
    if (eGroup >= GROUP_COUNT) {
        ruiCount = 0;
        reKind = KeyNone;
        rucStride = 0;
        return nullptr;
    }
    return m_akGroups[eGroup].GetKeys(ruiCount, reKind, rucStride);
}

void NiUVData::SetKeys(Group eGroup, NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    // For a group past the four nothing is adopted, and the array stays with the caller.
    if (eGroup < GROUP_COUNT) m_akGroups[eGroup].Replace(pkKeys, uiCount, eKind);
}

void NiUVData::SetLastApplied(const Transform& kTransform) {
    // The old values are saved because the next line overwrites all four fields. With tilings 2
    // and 1 kept and 0 and 3 passed in, the result is 2 and 3; offsets are taken as given, 0
    // included.
    const Transform kPrevious = m_kLastApplied;
    m_kLastApplied = kTransform;
    if (kTransform.m_fUTiling == 0.0f) m_kLastApplied.m_fUTiling = kPrevious.m_fUTiling;
    if (kTransform.m_fVTiling == 0.0f) m_kLastApplied.m_fVTiling = kPrevious.m_fVTiling;
}

void NiUVData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    for (NiKeyArrayHolder& kGroup : m_akGroups) {
        if (!kGroup.Read(kStream)) return;
    }
}

void NiUVData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    for (const NiKeyArrayHolder& kGroup : m_akGroups) kGroup.Write(kStream);
}

bool NiUVData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiUVData*>(pkOther);
    for (std::uint32_t i = 0; i < GROUP_COUNT; ++i) {
        if (!m_akGroups[i].Equals(pkData->m_akGroups[i])) return false;
    }
    return true;
}

void NiUVData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiUVData"));
    // Offsets and tilings interleaved: not the group order.
    kLines.Add(NiDescribeUInt("m_uiNumUOffsetKeys", m_akGroups[U_OFFSET].GetCount()));
    kLines.Add(NiDescribeUInt("m_uiNumUTilingKeys", m_akGroups[U_TILING].GetCount()));
    kLines.Add(NiDescribeUInt("m_uiNumVOffsetKeys", m_akGroups[V_OFFSET].GetCount()));
    kLines.Add(NiDescribeUInt("m_uiNumVTilingKeys", m_akGroups[V_TILING].GetCount()));
}
