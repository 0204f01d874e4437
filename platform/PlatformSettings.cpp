/*
 * Looks a value up by reading the candidate files afresh on every call; nothing is kept between
 * calls, so an edited file counts from the next lookup. ReadSettingText folds the wanted key path
 * once, then loads one file after another into a single string and scans it line by line. What the
 * scan finds is a view into that string, so it must be copied out before the string is loaded
 * again or destroyed.
 */
#include "platform/PlatformSettings.h"

#include "platform/PlatformFile.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformPath.h"
#include "platform/PlatformUserFolders.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// A hand-written settings file is a few lines; anything this large is not one.
constexpr std::int64_t kMaxSettingsFileBytes = 1 << 20;
// Some editors start a UTF-8 file with this mark.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The carriage return is dropped only at the back, where a CRLF file leaves one after the split at
// '\n'. The result views the caller's characters.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Lower case, one '\' between parts, none at either end: the form in which two key
// paths naming the same key are equal.
std::string CanonicalKeyPath(std::string_view path) {
    std::string canonical;
    canonical.reserve(path.size());
    for (const char c : path) {
        if (IsPathSeparator(c)) {
            // A separator is written only after a part, so leading and doubled ones vanish:
            // "/Software//Foo/" reaches the end of the loop as "software\foo\" and then loses its
            // last character.
            if (!canonical.empty() && canonical.back() != '\\') canonical += '\\';
        } else {
            canonical += FoldCase(c);
        }
    }
    if (!canonical.empty() && canonical.back() == '\\') canonical.pop_back();
    return canonical;
}

std::vector<std::string> SettingsFiles() {
    std::vector<std::string> files;
    // Without this test an empty folder name would turn into "/caremont/settings.ini" under the
    // root.
    if (const std::string configHome = ConfigHomeFolder(); !configHome.empty()) {
        files.push_back(configHome + "/caremont/settings.ini");
    }
    for (const std::string& folder : ConfigSearchFolders()) {
        files.push_back(folder + "/caremont/settings.ini");
    }
    return files;
}

// On false, `text` may already be resized or partly filled, so it must not be searched.
bool ReadSettingsFile(const std::string& path, std::string& text) {
    const auto file = File::Open(path, "rb");
    if (!file) return false;
    const std::int64_t size = file->Size();
    // Tested before the resize, because a negative size would convert to a huge unsigned one.
    if (size < 0 || size > kMaxSettingsFileBytes) {
        DebugOutput("Settings file " + path + " is not a readable settings file; ignored\n");
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    return file->Read(text.data(), text.size()) == text.size();
}

// The value's text when the file has it; a section may appear more than once and the
// first entry found wins.
std::optional<std::string_view> FindValue(std::string_view text, const std::string& keyPath,
                                          std::string_view valueName) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    bool inKey = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        // The last line may lack a '\n'; npos + 1 would wrap to 0 there and the loop would never
        // end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // The first character is '[' and the last ']', so the line has at least two characters
            // and size() - 2 cannot wrap. A header without its ']' closes the current section.
            inKey = line.back() == ']' &&
                    CanonicalKeyPath(TrimBlanks(line.substr(1, line.size() - 2))) == keyPath;
            continue;
        }
        if (!inKey) continue;
        // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (EqualsIgnoreCase(TrimBlanks(line.substr(0, equals)), valueName)) {
            return TrimBlanks(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

bool ReadSettingText(std::string_view keyPath, std::string_view valueName, char* buffer,
                     std::size_t bufferSize) {
    const std::string key = CanonicalKeyPath(keyPath);
    const std::string_view name = TrimBlanks(valueName);
    // An empty name would otherwise match a line such as "=x".
    if (name.empty()) return false;
    std::string text;
    for (const std::string& path : SettingsFiles()) {
        if (!ReadSettingsFile(path, text)) continue;
        const auto value = FindValue(text, key, name);
        if (!value) continue;
        // The >= keeps room for the terminating zero: a value of 4 characters needs a buffer of 5.
        if (buffer == nullptr || value->size() >= bufferSize) return false;
        std::memcpy(buffer, value->data(), value->size());
        buffer[value->size()] = '\0';
        return true;
    }
    return false;
}

}  // namespace platform
