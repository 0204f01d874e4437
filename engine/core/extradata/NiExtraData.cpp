/*
 * Manages the name that extra data own and loads both stream layouts. Newer files hold a name;
 * older ones hold a link to the next element and a byte count. That link is queued while reading,
 * resolved into a temporary pointer, and then taken out once by the owner. Raw bytes found in an
 * old plain object are moved into a new binary object that replaces it.
 */
#include "engine/core/extradata/NiExtraData.h"

#include "engine/core/extradata/NiBinaryExtraData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstring>
#include <utility>

NI_IMPLEMENT_TYPE(NiExtraData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiExtraData);

NiExtraData::~NiExtraData() {
    delete[] m_pcName;
}

void NiExtraData::SetName(const char* pcName) {
    // Copied before the old name goes: the new one may be that name.
    char* pcCopy = (pcName && *pcName) ? CopyText(pcName) : nullptr;
    delete[] m_pcName;
    m_pcName = pcCopy;
}

char* NiExtraData::CopyText(const char* pcText) {
    if (!pcText) return nullptr;
    const std::size_t uiLength = std::strlen(pcText);
    // One extra byte for the terminator, which the memcpy copies along with the text.
    char* pcCopy = new char[uiLength + 1];
    std::memcpy(pcCopy, pcText, uiLength + 1);
    return pcCopy;
}

bool NiExtraData::SameText(const char* pcA, const char* pcB) {
    // Null equals only null, not "". SetName turns "" into null, so names set through it compare
    // as expected.
    if (!pcA || !pcB) return pcA == pcB;
    return std::strcmp(pcA, pcB) == 0;
}

void NiExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= NAMED_VERSION) {
        delete[] m_pcName;
        kStream.ReadCString(m_pcName);
        return;
    }
    // Must be read even though nothing is done with it here: ResolveLinks fetches one link for
    // each such file version, and both must agree.
    kStream.ReadLinkId();
    std::uint32_t uiByteCount = 0;
    kStream.ReadValue(uiByteCount);
    // Old files stored raw bytes in the base class itself; they load as binary extra data,
    // which takes this object's place and, with it, the chain link queued above.
    if (uiByteCount == 0 || !HasExactType(ms_kTypeObject)) return;
    // Checked before allocating, so a damaged count cannot ask for a huge block.
    if (!kStream.CheckCount(uiByteCount, 1)) return;
    auto* pucData = new unsigned char[uiByteCount];
    if (!kStream.ReadArray(pucData, uiByteCount)) {
        delete[] pucData;
        return;
    }
    NiPointer<NiBinaryExtraData> spBinary = new NiBinaryExtraData();
    // The new object owns the bytes from here on, so they are not freed in this method.
    spBinary->SetData(pucData, uiByteCount);
    kStream.PlaceLoadedObject(spBinary);
}

void NiExtraData::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    if (kStream.GetFileVersion() >= NAMED_VERSION) return;
    // A plain pointer that does not keep the next element alive.
    m_pkLoadChainNext = NiDynamicCast<NiExtraData>(kStream.NextLinkedObject());
}

NiExtraData* NiExtraData::TakeLoadChainNext() {
    // Returns the link and clears it in one step, so a second call gives null.
    return std::exchange(m_pkLoadChainNext, nullptr);
}

void NiExtraData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteCString(m_pcName);
}

bool NiExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    return SameText(m_pcName, static_cast<const NiExtraData*>(pkOther)->m_pcName);
}

void NiExtraData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_pcName", m_pcName));
}

char* NiExtraData::DescribeFourFloats(const char* pcLabel, const float* pfValues) {
    // The sizeof covers the eight fixed characters and the terminator, and the rest leaves room
    // for four numbers. The label "Color" with 1, 0.5, 0, 1 gives "Color =
    // (1.000,0.500,0.000,1.000)".
    return NiFormatText(pcLabel, sizeof(" = (,,,)") + 4 * NI_FIXED_FLOAT_ROOM, "%s = (%5.3f,%5.3f,%5.3f,%5.3f)",
                        NiTextOrEmpty(pcLabel), static_cast<double>(pfValues[0]), static_cast<double>(pfValues[1]),
                        static_cast<double>(pfValues[2]), static_cast<double>(pfValues[3]));
}

void NiExtraData::FillClone(NiExtraData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    // SetName makes a copy, so each object frees its own name. The chain link is not cloned, as it
    // matters only during a load.
    pkClone->SetName(m_pcName);
}
