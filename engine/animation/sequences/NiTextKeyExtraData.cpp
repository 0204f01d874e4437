/*
 * Copies, loads, saves, compares and describes the timed text keys of an animation. Reading and
 * writing go through the base class first and then handle the count and keys in the same order, so
 * the two must change together. Each key owns its text through a unique_ptr, which is why copying
 * a key duplicates the text.
 */
#include "engine/animation/sequences/NiTextKeyExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <memory>
#include <string>

NI_IMPLEMENT_TYPE(NiTextKeyExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTextKeyExtraData);

NiTextKey::NiTextKey(float fTime, const char* pcText) : m_fTime(fTime), m_pcText(NiExtraData::CopyText(pcText)) {}

NiTextKey& NiTextKey::operator=(const NiTextKey& kOther) {
    if (this != &kOther) {
        m_fTime = kOther.m_fTime;
        // The copy is made before reset frees the old text.
        m_pcText.reset(NiExtraData::CopyText(kOther.GetText()));
    }
    return *this;
}

NiTextKeyExtraData::~NiTextKeyExtraData() = default;

void NiTextKeyExtraData::FillClone(NiTextKeyExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    // Vector assignment copies key by key, so the clone owns separate texts.
    pkClone->m_kKeys = m_kKeys;
}

void NiTextKeyExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    m_kKeys.clear();
    std::uint32_t uiCount = 0;
    // A key takes at least its time and its text length.
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, 8)) return;
    m_kKeys.resize(uiCount);
    for (NiTextKey& kKey : m_kKeys) {
        char* pcText = nullptr;
        if (!kStream.ReadValue(kKey.m_fTime) || !kStream.ReadCString(pcText)) {
            // A failed read drops the whole list: failing on the third of five keys leaves none,
            // not two.
            m_kKeys.clear();
            return;
        }
        // The key takes ownership of the buffer here.
        kKey.m_pcText.reset(pcText);
    }
}

void NiTextKeyExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(GetNumKeys());
    for (const NiTextKey& kKey : m_kKeys) {
        kStream.WriteValue(kKey.m_fTime);
        kStream.WriteCString(kKey.GetText());
    }
}

bool NiTextKeyExtraData::EqualsObject(const NiObject* pkOther) const {
    // The cast below relies on this check to turn away objects of another type.
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const auto* pkKeys = static_cast<const NiTextKeyExtraData*>(pkOther);
    if (m_kKeys.size() != pkKeys->m_kKeys.size()) return false;
    for (std::size_t i = 0; i < m_kKeys.size(); ++i) {
        // Times compare exactly, without tolerance, so a NaN time makes even an object unequal to
        // itself.
        if (m_kKeys[i].m_fTime != pkKeys->m_kKeys[i].m_fTime) return false;
        if (!SameText(m_kKeys[i].GetText(), pkKeys->m_kKeys[i].GetText())) return false;
    }
    return true;
}

void NiTextKeyExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiNumKeys", GetNumKeys()));
    for (const NiTextKey& kKey : m_kKeys) {
        std::unique_ptr<char[]> pcTime(NiDescribeFloat("Time", kKey.m_fTime));
        std::unique_ptr<char[]> pcText(NiDescribeString("Text", kKey.GetText()));
        const std::string kValue = std::string(pcTime.get()) + " : " + pcText.get();
        kLines.Add(NiDescribeString("TextKey", kValue.c_str()));
    }
}
