#pragma once
// The state of one deep copy: which objects were copied to what, which copies are
// finished, and how copies of named objects are named.

#include "engine/core/containers/NiTPointerMap.h"

#include <cstdint>

class NiObject;

enum NiCloneNamePolicy : std::uint32_t {
    NI_CLONE_NAME_NONE = 0,    // the copy gets no name
    NI_CLONE_NAME_COPY = 1,    // the copy gets the source's name
    NI_CLONE_NAME_APPEND = 2,  // the source's name followed by the append character
};

class NiCloneContext {
public:
    static constexpr std::uint32_t MAP_BUCKETS = 37;

    // Takes the process-wide default policy and append character.
    NiCloneContext();
    NiCloneContext(std::uint32_t uiNamePolicy, char cAppendChar);
    NiCloneContext(const NiCloneContext&) = delete;
    NiCloneContext& operator=(const NiCloneContext&) = delete;

    // The copy of `pkSource` made in this context, or null.
    NiObject* FindClone(const NiObject* pkSource) const;
    void RecordClone(const NiObject* pkSource, NiObject* pkClone);
    bool IsProcessed(const NiObject* pkObject) const;
    void MarkProcessed(const NiObject* pkObject);

    // The name a copy of an object named `pcSourceName` gets under this context's policy:
    // a new text the caller frees with delete[], or null for no name. A missing source
    // name counts as empty, so under NI_CLONE_NAME_APPEND it becomes the append character.
    char* MakeCloneName(const char* pcSourceName) const;

    std::uint32_t GetNamePolicy() const { return m_uiNamePolicy; }
    char GetAppendChar() const { return m_cAppendChar; }

    // The process-wide defaults: policy 0 until the asset manager sets 1, and '$'.
    static std::uint32_t GetDefaultNamePolicy();
    static void SetDefaultNamePolicy(std::uint32_t uiPolicy);
    static char GetDefaultAppendChar();
    static void SetDefaultAppendChar(char cAppendChar);

private:
    // No references are held: the source graph and the copies outlive the context.
    NiTPointerMap<const NiObject*, NiObject*> m_kCloneMap;
    NiTPointerMap<const NiObject*, std::uint32_t> m_kProcessMap;
    std::uint32_t m_uiNamePolicy;
    char m_cAppendChar;

    static std::uint32_t ms_uiDefaultNamePolicy;
    static char ms_cDefaultAppendChar;
};
