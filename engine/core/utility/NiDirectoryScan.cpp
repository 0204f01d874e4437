#include "engine/core/utility/NiDirectoryScan.h"

#include "platform/PlatformFileSystem.h"
#include "platform/PlatformPath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool EndsWithIgnoringCase(const std::string& name, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return name.size() >= length && platform::EqualsIgnoreCase(std::string_view(name).substr(name.size() - length), suffix);
}

}  // namespace

NiDirectoryScan::NiDirectoryScan(const char* directory, bool recurse, const char* suffix) {
    Scan(NiSharedText(directory), recurse, suffix != nullptr ? suffix : "");
}

NiDirectoryScan::~NiDirectoryScan() {
    for (std::uint32_t i = 0; i < m_kFiles.GetSize(); ++i) delete m_kFiles.GetAt(i);
}

NiScannedFile* NiDirectoryScan::Next() {
    return HasMore() ? m_kFiles.GetAt(m_uiCursor++) : nullptr;
}

void NiDirectoryScan::Scan(const NiSharedText& directory, bool recurse, const char* suffix) {
    // Paths may use either separator; the entries this scan adds use '\\'.
    const int lastSeparator = std::max(directory.FindLast('\\'), directory.FindLast('/'));
    const int lastDot = directory.FindLast('.');
    const std::uint32_t length = directory.GetLength();

    NiSharedText prefix;
    std::string pattern;
    if (length != 0 && platform::IsPathSeparator(directory.GetText()[length - 1])) {
        prefix = directory;
        pattern = std::string(directory.GetText()) + "*";
    } else if (lastDot <= lastSeparator) {
        prefix = directory + '\\';
        pattern = std::string(prefix.GetText()) + "*";
    } else {
        pattern = directory.GetText();
    }

    // Split the search pattern into the folder to list and the name pattern.
    const auto split = pattern.find_last_of("\\/");
    const std::string folder = split == std::string::npos ? "." : pattern.substr(0, split + 1);
    const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);

    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder, entries, namePattern)) return;

    for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            // Skips ".", "..", hidden folders and names such as "a.b".
            const bool dotted = entry.name[0] == '.' || (entry.name.size() > 1 && entry.name[1] == '.');
            if (recurse && !dotted) {
                NiSharedText subdirectory = prefix + entry.name.c_str();
                subdirectory.AppendChar('\\');
                Scan(subdirectory, recurse, suffix);
            }
        } else if (EndsWithIgnoringCase(entry.name, suffix)) {
            auto* file = new NiScannedFile;
            file->m_kPath = prefix + entry.name.c_str();
            m_kFiles.Add(file);
        }
    }
}
