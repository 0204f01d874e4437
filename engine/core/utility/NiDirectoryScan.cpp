/*
 * Lists matching files in full during construction, then hands them out one by one through a
 * cursor. TargetOf turns the given text into a folder, a name pattern and a path prefix; Scan
 * lists that folder, keeps files with the wanted suffix and calls itself for sub-folders. The scan
 * owns its entries, so a pointer from Next is good only while the scan object lives.
 */
#include "engine/core/utility/NiDirectoryScan.h"

#include "platform/PlatformFileSystem.h"
#include "platform/PlatformPath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool EndsWithIgnoringCase(const std::string& name, const char* suffix) {
    // An empty suffix has length 0 and so matches any name, which is how a null suffix given to
    // the constructor lists every file.
    const std::size_t length = std::strlen(suffix);
    return name.size() >= length && platform::EqualsIgnoreCase(std::string_view(name).substr(name.size() - length), suffix);
}

// What one scan lists: the folder, the pattern its names must match, and the text put
// before each name to make an entry's path.
struct ScanTarget {
    NiSharedText prefix;
    std::string folder;
    std::string namePattern;
};

// "Data\" and "Data" both give prefix "Data\", folder "Data\" and pattern "*". "Data\*.nif" gives
// an empty prefix, folder "Data\" and pattern "*.nif". A dot after the last separator is what
// marks a pattern.
ScanTarget TargetOf(const NiSharedText& directory) {
    // Paths may use either separator; the entries a scan adds use '\\'.
    const int lastSeparator = std::max(directory.FindLast('\\'), directory.FindLast('/'));
    const int lastDot = directory.FindLast('.');
    const std::uint32_t length = directory.GetLength();

    ScanTarget target;
    std::string pattern;
    if (length != 0 && platform::IsPathSeparator(directory.GetText()[length - 1])) {
        target.prefix = directory;
        pattern = std::string(directory.GetText()) + "*";
    } else if (lastDot <= lastSeparator) {
        target.prefix = directory + '\\';
        pattern = std::string(target.prefix.GetText()) + "*";
    } else {
        pattern = directory.GetText();
    }

    const auto split = pattern.find_last_of("\\/");
    target.folder = split == std::string::npos ? "." : pattern.substr(0, split + 1);
    target.namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
    return target;
}

// ".", "..", hidden folders and names such as "a.b" are not entered.
bool IsSkippedFolder(const std::string& name) {
    // Only the first two characters are looked at, so a folder called "ab.c" is entered.
    return name[0] == '.' || (name.size() > 1 && name[1] == '.');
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
    const ScanTarget target = TargetOf(directory);
    std::vector<platform::DirectoryEntry> entries;
    // A folder that cannot be listed adds nothing, and entries already collected from other
    // folders stay.
    if (!platform::ListDirectory(target.folder, entries, target.namePattern)) return;

    for (const platform::DirectoryEntry& entry : entries) {
        if (!entry.isDirectory) {
            if (!EndsWithIgnoringCase(entry.name, suffix)) continue;
            auto* file = new NiScannedFile;
            file->m_kPath = target.prefix + entry.name.c_str();
            m_kFiles.Add(file);
        } else if (recurse && !IsSkippedFolder(entry.name)) {
            NiSharedText subdirectory = target.prefix + entry.name.c_str();
            // The trailing separator makes TargetOf treat the text as a folder even when the
            // sub-folder's name contains a dot.
            subdirectory.AppendChar('\\');
            Scan(subdirectory, recurse, suffix);
        }
    }
}
