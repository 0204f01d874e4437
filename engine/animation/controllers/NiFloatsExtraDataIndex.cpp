/*
 * Keeps an element index with a cached key text, and gives range-checked access to the elements of
 * a floats extra data. Set drops the cached text, and Read goes through Set, so a loaded index
 * does not keep an old key.
 */
#include "engine/animation/controllers/NiFloatsExtraDataIndex.h"

#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <cstring>

namespace {
// Room beyond the name for "[-2147483648]" and the terminator.
constexpr std::size_t kKeyRoom = 15;
}  // namespace

void NiFloatsExtraDataIndex::Set(std::int32_t iIndex) {
    m_iIndex = iIndex;
    m_pcKey.reset();
}

const char* NiFloatsExtraDataIndex::GetKey(const char* pcName) const {
    if (!pcName) return nullptr;
    char acSuffix[kKeyRoom];
    std::snprintf(acSuffix, sizeof(acSuffix), "[%d]", static_cast<int>(m_iIndex));
    const std::size_t uiNameLength = std::strlen(pcName);
    // The controller may have been renamed since the key was made: it is made again then.
    const bool bKeyOfName = m_pcKey && std::strncmp(m_pcKey.get(), pcName, uiNameLength) == 0 &&
                            std::strcmp(m_pcKey.get() + uiNameLength, acSuffix) == 0;
    // Both parts must match. With "Glow[2]" stored, the new name "Glo" passes the prefix test, but
    // the rest "w[2]" differs from "[2]", so the key is made again.
    if (!bKeyOfName) {
        const std::size_t uiSize = uiNameLength + kKeyRoom;
        // This frees the former text, so a pointer returned earlier is valid only until the name
        // or index changes.
        m_pcKey = std::make_unique<char[]>(uiSize);
        std::snprintf(m_pcKey.get(), uiSize, "%s%s", pcName, acSuffix);
    }
    return m_pcKey.get();
}

float NiFloatsExtraDataIndex::ElementAt(const NiExtraData* pkExtraData, std::int64_t iIndex) {
    const auto* pkFloats = NiDynamicCast<NiFloatsExtraData>(pkExtraData);
    // The range is tested on the 64-bit value before narrowing, so a negative index cannot turn
    // into a large unsigned one.
    if (!pkFloats || iIndex < 0 || iIndex >= pkFloats->GetCount()) return 0.0f;
    return pkFloats->GetValue(static_cast<std::uint32_t>(iIndex));
}

void NiFloatsExtraDataIndex::SetElement(NiExtraData* pkExtraData, std::int64_t iIndex, float fValue) {
    auto* pkFloats = NiDynamicCast<NiFloatsExtraData>(pkExtraData);
    if (pkFloats && iIndex >= 0 && iIndex < pkFloats->GetCount()) {
        pkFloats->SetValue(static_cast<std::uint32_t>(iIndex), fValue);
    }
}

void NiFloatsExtraDataIndex::Read(NiObjectStream& kStream) {
    std::int32_t iIndex = NO_INDEX;
    kStream.ReadValue(iIndex);
    Set(iIndex);
}

void NiFloatsExtraDataIndex::Write(NiObjectStream& kStream) const {
    kStream.WriteValue(m_iIndex);
}

void NiFloatsExtraDataIndex::Describe(NiTArray<char*>& kLines) const {
    kLines.Add(NiDescribeInt("m_iFloatsExtraDataIndex", m_iIndex));
}
