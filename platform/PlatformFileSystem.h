#pragma once
// Files and folders named the way the data names them. The data was written for a
// file system that ignores letter case and takes '\' and '/' alike, so every lookup
// here resolves a name against the real tree ignoring the case of A-Z.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The real path of an existing file or folder that `path` names, ignoring case and
// separator style; nothing when no such file exists or the path holds a NUL. A path
// ending in a separator names only a folder. Folder listings are cached, so a repeated
// lookup costs a stat, not a directory scan.
std::optional<std::string> ResolveExistingPath(std::string_view path);

// The one absolute path of an existing file, whatever spelling names it: resolved as
// above, then with ".", "..", repeated separators and symbolic links taken out. Two
// names of the same file give the same text.
std::optional<std::string> CanonicalExistingPath(std::string_view path);

// The path under which to create a file: the part of `path` that already exists resolved
// as above, the rest as given, with '/' separators; empty for a path holding a NUL.
std::string ResolvePathForWriting(std::string_view path);

// Drops every cached folder listing (for callers that change the tree behind our back).
void ForgetCachedListings();

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    bool isSymbolicLink = false;  // never followed: a link to a folder is not a folder here
    std::uint64_t size = 0;
};

// The entries of one folder whose names match `pattern` ('*' and '?', case ignored),
// without "." and "..", sorted by name. False when the folder cannot be read.
bool ListDirectory(std::string_view directory, std::vector<DirectoryEntry>& entries,
                   std::string_view pattern = "*");

bool MatchesWildcard(std::string_view pattern, std::string_view name);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Creates one folder level ('\' and '/' alike, existing folders on the way matched
// ignoring case); true when it exists afterwards, so an existing folder is success.
// On failure `reason`, when given, receives the system's explanation ("No such file or
// directory" for a missing parent, "File exists" when a file has the name).
bool CreateDirectory(std::string_view path, std::string* reason = nullptr);
bool RemoveFile(std::string_view path);

}  // namespace platform
