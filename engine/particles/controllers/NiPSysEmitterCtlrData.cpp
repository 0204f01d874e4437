/*
 * Holds the two key arrays that old files keep for an emitter controller and moves them between
 * the stream, clones and whoever takes them. Each holder owns its array: Replace swaps in new
 * keys, while the Take calls give an array away and leave its holder empty. Loading branches on
 * the file version, because older active keys come without a stored key type.
 */
#include "engine/particles/controllers/NiPSysEmitterCtlrData.h"

#include "engine/animation/interpolators/NiKeyArrayStream.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysEmitterCtlrData, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysEmitterCtlrData);

namespace {

// GetKeys fills the count and kind before Adopt clears the holder, so the order of the two calls
// matters. The stride is required by GetKeys but is not passed on.
NiAnimKey* TakeKeys(NiKeyArrayHolder& kHolder, std::uint32_t& ruiCount, KeyKind& reKind) {
    std::uint8_t ucStride = 0;
    NiAnimKey* pkKeys = kHolder.GetKeys(ruiCount, reKind, ucStride);
    // Emptied without freeing: the array now belongs to the caller.
    kHolder.Adopt(nullptr, 0, KeyNone);
    return pkKeys;
}

// Only three kinds have a name here. KeyStep and KeyNone, the kind TakeKeys leaves behind, both
// print as Unknown.
const char* KeyTypeName(KeyKind eKind) {
    switch (eKind) {
        case KeyLinear: return "LINKEY";
        case KeyBezier: return "BEZKEY";
        case KeyTcb: return "TCBKEY";
        default: return "Unknown";
    }
}
}  // namespace

void NiPSysEmitterCtlrData::ReplaceBirthRateKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    m_kBirthRateKeys.Replace(pkKeys, uiCount, eKind);
}

void NiPSysEmitterCtlrData::ReplaceActiveKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    m_kActiveKeys.Replace(pkKeys, uiCount, eKind);
}

NiAnimKey* NiPSysEmitterCtlrData::TakeBirthRateKeys(std::uint32_t& ruiCount, KeyKind& reKind) {
    return TakeKeys(m_kBirthRateKeys, ruiCount, reKind);
}

NiAnimKey* NiPSysEmitterCtlrData::TakeActiveKeys(std::uint32_t& ruiCount, KeyKind& reKind) {
    return TakeKeys(m_kActiveKeys, ruiCount, reKind);
}

void NiPSysEmitterCtlrData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    // The active keys follow directly in the stream, so after a failed read their position is
    // unknown and nothing more is read.
    if (!m_kBirthRateKeys.Read(kStream)) return;
    if (kStream.GetFileVersion() >= ACTIVE_KEY_TYPE_VERSION) {
        m_kActiveKeys.Read(kStream);
        return;
    }
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || uiCount == 0) return;
    NiAnimKey* pkKeys = nullptr;
    std::uint32_t uiRead = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    // The holder takes the array only on success, with the count the reader reports in uiRead and
    // not the count asked for.
    if (NiReadKeysOfKind(kStream, ContentBool, uiCount, OLD_ACTIVE_KEY_TYPE, pkKeys, uiRead, eKind, ucStride)) {
        m_kActiveKeys.Replace(pkKeys, uiRead, eKind);
    }
}

void NiPSysEmitterCtlrData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    m_kBirthRateKeys.Write(kStream);
    m_kActiveKeys.Write(kStream);
}

bool NiPSysEmitterCtlrData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiPSysEmitterCtlrData*>(pkOther);
    return m_kBirthRateKeys.Equals(pkData->m_kBirthRateKeys) && m_kActiveKeys.Equals(pkData->m_kActiveKeys);
}

void NiPSysEmitterCtlrData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("Num Birth Rate Keys", m_kBirthRateKeys.GetCount()));
    kLines.Add(NiDescribeString("Birth Rate Key Type", KeyTypeName(m_kBirthRateKeys.GetKind())));
    // Only the count is listed for the active keys; their kind is left out.
    kLines.Add(NiDescribeUInt("Num Emitter Active Keys", m_kActiveKeys.GetCount()));
}

void NiPSysEmitterCtlrData::FillClone(NiPSysEmitterCtlrData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    m_kBirthRateKeys.CopyInto(pkClone->m_kBirthRateKeys);
    m_kActiveKeys.CopyInto(pkClone->m_kActiveKeys);
}
