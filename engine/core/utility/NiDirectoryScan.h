#pragma once
// Lists the files under a folder (optionally its sub-folders too) whose names end in a
// given suffix. Symbolic links are listed as files, never entered.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/utility/NiSharedText.h"

#include <cstdint>

struct NiScannedFile {
    NiSharedText m_kPath;
    std::uint32_t m_uiValue = 0;
};

class NiDirectoryScan {
public:
    // `directory` ends in a separator, names a folder, or is itself a pattern such as
    // "Data\*.nif" (then the entries carry no folder prefix).
    NiDirectoryScan(const char* directory, bool recurse, const char* suffix);
    ~NiDirectoryScan();
    NiDirectoryScan(const NiDirectoryScan&) = delete;
    NiDirectoryScan& operator=(const NiDirectoryScan&) = delete;

    bool HasMore() const { return m_uiCursor < m_kFiles.GetSize(); }
    // The entry at the cursor, then the cursor moves on; null at the end.
    NiScannedFile* Next();
    std::uint32_t GetCount() const { return m_kFiles.GetSize(); }

private:
    void Scan(const NiSharedText& directory, bool recurse, const char* suffix);

    NiTArray<NiScannedFile*> m_kFiles{50, 50};
    std::uint32_t m_uiCursor = 0;
};
