/*
 * Carries a list of texts and a chosen index through cloning, streaming, comparison and
 * description. The text array does the work on the texts; the index is handled here, after them in
 * the file.
 */
#include "engine/core/extradata/NiSwitchStringExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSwitchStringExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiSwitchStringExtraData);

void NiSwitchStringExtraData::FillClone(NiSwitchStringExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_kTexts.CopyFrom(m_kTexts.m_ppcValue, m_kTexts.m_uiSize);
    // A copy never points past its texts.
    const bool bValid = m_iIndex >= 0 && static_cast<std::uint32_t>(m_iIndex) < pkClone->m_kTexts.m_uiSize;
    // The index is stored as given by SetIndex or the file, so it is checked here: with 3 texts, 2
    // is kept while 3 or -5 becomes -1.
    pkClone->m_iIndex = bValid ? m_iIndex : -1;
}

void NiSwitchStringExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    m_kTexts.Read(kStream);
    kStream.ReadValue(m_iIndex);
}

void NiSwitchStringExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    m_kTexts.Write(kStream);
    kStream.WriteValue(m_iIndex);
}

bool NiSwitchStringExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const auto* pkSwitch = static_cast<const NiSwitchStringExtraData*>(pkOther);
    // The index is compared as stored, so two out-of-range values such as 3 and 4 still differ.
    return m_iIndex == pkSwitch->m_iIndex && m_kTexts.Equals(pkSwitch->m_kTexts);
}

void NiSwitchStringExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_kTexts.m_uiSize));
    m_kTexts.Describe(kLines);
    kLines.Add(NiDescribeInt("m_iIndex", m_iIndex));
}
