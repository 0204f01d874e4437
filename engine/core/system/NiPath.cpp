/*
 * Cuts a path into fixed-size fields and joins such fields back, leaving the path syntax to the
 * platform functions. Every field is filled through the bounded copy, so each one ends in a
 * terminator even when its text was cut.
 */
#include "engine/core/system/NiPath.h"

#include "platform/PlatformPath.h"

#include <algorithm>
#include <cstring>
#include <string>

void NiCopyText(char* out, unsigned int size, const char* text) {
    if (out == nullptr || size == 0) return;
    // One character is kept for the terminator: size 4 stores "abc" of "abcdef". Null text counts
    // as empty.
    const std::size_t length = text == nullptr ? 0 : std::min<std::size_t>(std::strlen(text), size - 1);
    // The text may be a tail of the buffer itself (a name cut from its own folder).
    if (length != 0) std::memmove(out, text, length);
    out[length] = '\0';
}

void NiSplitPath(const char* path, NiSplitPathRecord& record) {
    const platform::PathParts parts = platform::SplitPath(path == nullptr ? "" : path);
    NiCopyText(record.m_acDrive, sizeof(record.m_acDrive), parts.drive.c_str());
    NiCopyText(record.m_acDir, sizeof(record.m_acDir), parts.directory.c_str());
    NiCopyText(record.m_acFileName, sizeof(record.m_acFileName), parts.name.c_str());
    NiCopyText(record.m_acExt, sizeof(record.m_acExt), parts.extension.c_str());
    // The record arrives uninitialised, and NiMakePath tests this first character.
    record.m_acSubDir[0] = '\0';
}

void NiMakePath(const NiSplitPathRecord& record, char* out, unsigned int size) {
    platform::PathParts parts{record.m_acDrive, record.m_acDir, record.m_acFileName, record.m_acExt};
    if (record.m_acSubDir[0] != '\0') {
        std::string directory = parts.directory;
        if (!directory.empty() && !platform::IsPathSeparator(directory.back())) directory += '\\';
        directory += record.m_acSubDir;
        // The joined folder is held to the 255 characters a directory field can carry.
        parts.directory = directory.substr(0, sizeof(record.m_acDir) - 1);
    }
    NiCopyText(out, size, platform::JoinPath(parts).c_str());
}
