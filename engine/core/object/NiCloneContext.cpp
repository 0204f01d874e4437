/*
 * Keeps the records of one deep copy: a map from each recorded source to its copy, a map of
 * finished objects, and the rule for naming copies. The process-wide defaults are read when a
 * context is constructed, so changing them affects contexts made later and not one already in use.
 */
#include "engine/core/object/NiCloneContext.h"

#include <cstring>

std::uint32_t NiCloneContext::ms_uiDefaultNamePolicy = NI_CLONE_NAME_NONE;
char NiCloneContext::ms_cDefaultAppendChar = '$';

NiCloneContext::NiCloneContext() : NiCloneContext(ms_uiDefaultNamePolicy, ms_cDefaultAppendChar) {}

NiCloneContext::NiCloneContext(std::uint32_t uiNamePolicy, char cAppendChar)
    : m_kCloneMap(MAP_BUCKETS),
      m_kProcessMap(MAP_BUCKETS),
      m_uiNamePolicy(uiNamePolicy),
      m_cAppendChar(cAppendChar) {}

NiObject* NiCloneContext::FindClone(const NiObject* pkSource) const {
    NiObject* pkClone = nullptr;
    // Null means no copy was recorded for this source.
    return m_kCloneMap.GetAt(pkSource, pkClone) ? pkClone : nullptr;
}

void NiCloneContext::RecordClone(const NiObject* pkSource, NiObject* pkClone) {
    m_kCloneMap.SetAt(pkSource, pkClone);
}

bool NiCloneContext::IsProcessed(const NiObject* pkObject) const {
    std::uint32_t uiMark = 0;
    return m_kProcessMap.GetAt(pkObject, uiMark) && uiMark != 0;
}

void NiCloneContext::MarkProcessed(const NiObject* pkObject) {
    m_kProcessMap.SetAt(pkObject, 1);
}

char* NiCloneContext::MakeCloneName(const char* pcSourceName) const {
    // A policy value outside the enumeration also yields no name.
    if (m_uiNamePolicy != NI_CLONE_NAME_COPY && m_uiNamePolicy != NI_CLONE_NAME_APPEND) {
        return nullptr;
    }
    if (!pcSourceName) pcSourceName = "";
    std::size_t uiLength = std::strlen(pcSourceName);
    const bool bAppend = m_uiNamePolicy == NI_CLONE_NAME_APPEND;
    // Room for the terminator and, when appending, one more character: "Box" with '$' becomes
    // "Box$" in 5 bytes.
    char* pcName = new char[uiLength + (bAppend ? 2 : 1)];
    std::memcpy(pcName, pcSourceName, uiLength);
    if (bAppend) pcName[uiLength++] = m_cAppendChar;
    pcName[uiLength] = '\0';
    return pcName;
}

std::uint32_t NiCloneContext::GetDefaultNamePolicy() {
    return ms_uiDefaultNamePolicy;
}

void NiCloneContext::SetDefaultNamePolicy(std::uint32_t uiPolicy) {
    // Stored unchecked; MakeCloneName treats unknown values as no name.
    ms_uiDefaultNamePolicy = uiPolicy;
}

char NiCloneContext::GetDefaultAppendChar() {
    return ms_cDefaultAppendChar;
}

void NiCloneContext::SetDefaultAppendChar(char cAppendChar) {
    ms_cDefaultAppendChar = cAppendChar;
}
