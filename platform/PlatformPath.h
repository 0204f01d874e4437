#pragma once
// Paths as the game's data writes them: Windows style, with '\' and '/' mixed.

#include <string>
#include <string_view>

namespace platform {

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The four parts of a path. `drive` is "X:" or empty, `directory` keeps its
// trailing separator, `extension` keeps its leading dot.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

PathParts SplitPath(std::string_view path);

// Joins the parts back; a directory without a trailing separator gets a '\',
// an extension without a leading dot gets one.
std::string JoinPath(const PathParts& parts);

// Every separator as '/', runs of separators folded into one.
std::string ToForwardSlashes(std::string_view path);

// ASCII-only case folding, the way the Windows file system compares names of the data.
char FoldCase(char c);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform
