/*
 * Splits, joins, normalises and compares path text without touching the file system. SplitPath
 * consumes the path from the left, drive and then directory, so that the extension is sought only
 * in the file name.
 */
#include "platform/PlatformPath.h"

namespace platform {

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const auto lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos) {
        parts.directory = std::string(path.substr(0, lastSeparator + 1));
        path.remove_prefix(lastSeparator + 1);
    }
    // The last dot counts: "a.tar.gz" gives "a.tar" and ".gz", and ".cfg" gives an empty name with
    // extension ".cfg". A dot in a folder name is already cut off here.
    const auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos) {
        parts.extension = std::string(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.name = std::string(path);
    return parts;
}

std::string JoinPath(const PathParts& parts) {
    std::string path = parts.drive;
    if (!parts.directory.empty()) {
        path += parts.directory;
        if (!IsPathSeparator(parts.directory.back())) path += '\\';
    }
    path += parts.name;
    if (!parts.extension.empty()) {
        if (parts.extension.front() != '.') path += '.';
        path += parts.extension;
    }
    return path;
}

std::string ToForwardSlashes(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (IsPathSeparator(c)) {
            // A leading run is folded too, so "\\host\a" becomes "/host/a".
            if (result.empty() || result.back() != '/') result += '/';
        } else {
            result += c;
        }
    }
    return result;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

}  // namespace platform
