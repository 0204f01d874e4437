#include "platform/PlatformUserFolders.h"

#include "platform/PlatformFile.h"
#include "platform/PlatformMessage.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Runs of '/' folded into one and the trailing one dropped; "/" stays "/".
std::string Tidy(std::string_view path) {
    std::string tidy;
    tidy.reserve(path.size());
    for (const char c : path) {
        if (c == '/' && !tidy.empty() && tidy.back() == '/') continue;
        tidy += c;
    }
    while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    return tidy;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// "/." or "/tmp/.." or a link to "/" name the root as surely as "/" does.
bool IsRootFolder(const std::string& path) {
    struct stat folder {};
    struct stat root {};
    return stat(path.c_str(), &folder) == 0 && stat("/", &root) == 0 && folder.st_dev == root.st_dev &&
           folder.st_ino == root.st_ino;
}

bool IsUsableFolderName(const std::string& tidy) { return IsAbsolute(tidy) && tidy != "/" && !IsRootFolder(tidy); }

std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !IsAbsolute(value)) return {};
    return Tidy(value);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PasswordDatabaseHome() {
    // Systems that give no size for the entry's strings are asked with this much room.
    constexpr std::size_t kDefaultEntryBytes = 16384;
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : kDefaultEntryBytes, '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || !IsAbsolute(found->pw_dir)) {
        return {};
    }
    return Tidy(found->pw_dir);
}

// The value of one `XDG_<KIND>_DIR="..."` line of user-dirs.dirs: "$HOME" followed by
// nothing or by '/', or an absolute path, with '\' escaping the next character. Other
// forms are not part of the format and give nothing.
std::string UserDirsValue(std::string_view line, std::string_view key, const std::string& home) {
    auto skipBlanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (!line.starts_with(key)) return {};
    line.remove_prefix(key.size());
    skipBlanks();
    if (line.empty() || line.front() != '=') return {};
    line.remove_prefix(1);
    skipBlanks();
    if (line.empty() || line.front() != '"') return {};
    line.remove_prefix(1);

    std::string value;
    constexpr std::string_view kHomeVariable = "$HOME";
    if (line.starts_with(kHomeVariable)) {
        line.remove_prefix(kHomeVariable.size());
        if (!line.empty() && line.front() != '/' && line.front() != '"') return {};
        if (home.empty()) return {};
        value = home;
    } else if (line.empty() || line.front() != '/') {
        return {};
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') return Tidy(value);
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    return {};  // no closing quote
}

std::string UserDirsDocumentsFolder(const std::string& home) {
    const std::string configHome = ConfigHomeFolder();
    if (configHome.empty()) return {};
    std::string text;
    if (!File::ReadAll(configHome + "/user-dirs.dirs", text)) return {};
    std::string found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Like the shell that sources this file, a later line overrides an earlier one.
        if (std::string value = UserDirsValue(std::string_view(text).substr(start, end - start),
                                              "XDG_DOCUMENTS_DIR", home);
            !value.empty()) {
            found = std::move(value);
        }
        start = end + 1;
    }
    return found;
}

// "caremont-<uid>" in $TMPDIR or /tmp, made when missing. Anyone may create names there:
// the folder is taken only when it is a real folder of this user that nobody else may
// enter, never a link or another user's folder.
std::string PrivateTemporaryFolder() {
    constexpr mode_t kPrivateMode = 0700;
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary != nullptr && IsAbsolute(temporary) ? Tidy(temporary) : "/tmp";
    std::string folder = base + "/caremont-" + std::to_string(getuid());
    mkdir(folder.c_str(), kPrivateMode);
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 07777) != kPrivateMode) {
        DebugOutput("No documents folder is usable: the home folder is the root and \"" + folder +
                    "\" is not a private folder of this user.\n");
        return {};
    }
    return folder;
}

}  // namespace

std::string HomeFolder() {
    if (std::string home = AbsoluteVariable("HOME"); !home.empty()) return home;
    return PasswordDatabaseHome();
}

std::string ConfigHomeFolder() {
    if (std::string config = AbsoluteVariable("XDG_CONFIG_HOME"); !config.empty()) return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : Tidy(home + "/.config");
}

std::vector<std::string> ConfigSearchFolders() {
    std::vector<std::string> folders;
    if (const char* value = std::getenv("XDG_CONFIG_DIRS"); value != nullptr) {
        std::string_view list = value;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            const std::string_view entry = list.substr(0, colon);
            // Relative entries are not valid in the variable and are skipped.
            if (IsAbsolute(entry)) folders.push_back(Tidy(entry));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    if (folders.empty()) folders.emplace_back("/etc/xdg");
    return folders;
}

std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    // A configured folder that is missing would make every save fail; the next choice
    // is better than that.
    if (std::string configured = UserDirsDocumentsFolder(home);
        IsUsableFolderName(configured) && IsDirectory(configured)) {
        return configured;
    }
    if (IsUsableFolderName(home)) {
        const std::string documents = home + "/Documents";
        return IsDirectory(documents) && !IsRootFolder(documents) ? documents : home;
    }
    return PrivateTemporaryFolder();
}

}  // namespace platform
