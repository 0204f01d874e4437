#include "platform/PlatformFileSystem.h"

#include "platform/PlatformPath.h"

#include <dirent.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

bool PathIsPresent(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The name to hand the system for a folder: the empty path is the current folder.
const char* FolderName(const std::string& directory) { return directory.empty() ? "." : directory.c_str(); }

// Folder path -> (folded entry name -> real entry names).
class ListingCache {
public:
    struct Entries {
        std::vector<std::string> names;
        // The listing was read or found unchanged just now, so asking again cannot add to `names`.
        bool current = false;
    };

    // The real names that match `name` ignoring case inside `directory`, the exact-case
    // one first. A name the cached listing lacks reads the folder again only when the
    // folder may have changed since it was listed, so asking after missing files (the
    // asset search tries several) costs a stat, not a listing. `recheck` does the same
    // for a name the listing has, for a caller that found none of its entries would do.
    Entries FindEntries(const std::string& directory, std::string_view name, bool recheck = false) {
        std::lock_guard lock(m_mutex);
        const std::string folded = FoldedName(name);
        Entries found;
        auto listing = m_listings.find(directory);
        if (listing == m_listings.end()) {
            listing = m_listings.emplace(directory, ReadListing(directory)).first;
            found.current = true;
        } else if (recheck || !listing->second.names.contains(folded)) {
            if (MayHaveChanged(directory, listing->second)) listing->second = ReadListing(directory);
            found.current = true;
        }
        const auto entry = listing->second.names.find(folded);
        if (entry == listing->second.names.end()) return found;
        found.names = entry->second;
        std::stable_partition(found.names.begin(), found.names.end(),
                              [&](const std::string& real) { return real == name; });
        return found;
    }

    void Clear() {
        std::lock_guard lock(m_mutex);
        m_listings.clear();
    }

private:
    struct Listing {
        std::unordered_map<std::string, std::vector<std::string>> names;
        timespec modified{};
        // Listed within the file system's timestamp granularity of its last change: a
        // later change may leave the same time, so the time cannot vouch for the listing.
        bool timeIsAmbiguous = true;
    };

    static std::optional<timespec> ModifiedTime(const std::string& directory) {
        struct stat info {};
        if (stat(FolderName(directory), &info) != 0) return std::nullopt;
        return info.st_mtim;
    }

    static bool MayHaveChanged(const std::string& directory, const Listing& listing) {
        if (listing.timeIsAmbiguous) return true;
        const auto modified = ModifiedTime(directory);
        return !modified || modified->tv_sec != listing.modified.tv_sec ||
               modified->tv_nsec != listing.modified.tv_nsec;
    }

    static Listing ReadListing(const std::string& directory) {
        Listing listing;
        // The time is taken before reading, so a change during the read shows as a new time.
        const auto modified = ModifiedTime(directory);
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        if (modified) {
            listing.modified = *modified;
            constexpr time_t kTimestampGranularitySeconds = 2;
            listing.timeIsAmbiguous = now.tv_sec - modified->tv_sec <= kTimestampGranularitySeconds;
        }
        DIR* dir = opendir(FolderName(directory));
        if (dir == nullptr) return listing;
        while (const dirent* entry = readdir(dir)) {
            // Names that differ only in case are all kept: a tree unpacked beside a mod's
            // folder of another case holds both, each with files of its own.
            listing.names[FoldedName(entry->d_name)].emplace_back(entry->d_name);
        }
        closedir(dir);
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

ListingCache& Cache() {
    static ListingCache cache;
    return cache;
}

std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const auto end = path.find('/', start);
        const auto length = (end == std::string_view::npos ? path.size() : end) - start;
        if (length > 0) parts.push_back(path.substr(start, length));
        start += length + 1;
    }
    return parts;
}

std::string Joined(const std::string& directory, std::string_view name) {
    std::string joined = directory;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

// Resolves `parts` from `index` on inside `real`. Where several entries match a name
// ignoring case, each is tried, the exact-case one first, until the whole path resolves;
// `best` keeps the deepest resolution found, and `count` how many parts it covers.
bool ResolveFrom(const std::string& real, const std::vector<std::string_view>& parts, std::size_t index,
                 std::string& best, std::size_t& count) {
    if (index > count) {
        best = real;
        count = index;
    }
    if (index == parts.size()) return true;
    const std::string_view part = parts[index];
    if (part == "." || part == "..") {
        // Only a folder has them: a file sharing the folder's name but for its case is no way on.
        struct stat info {};
        if (stat(FolderName(real), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        return ResolveFrom(Joined(real, part), parts, index + 1, best, count);
    }
    const std::string directory = real.empty() ? "." : real;
    const auto entries = Cache().FindEntries(directory, part);
    for (const std::string& next : entries.names) {
        if (ResolveFrom(Joined(real, next), parts, index + 1, best, count)) return true;
    }
    if (entries.current) return false;
    // A folder of the same name but for its case may have been made beside the ones listed.
    for (const std::string& next : Cache().FindEntries(directory, part, true).names) {
        if (std::find(entries.names.begin(), entries.names.end(), next) != entries.names.end()) continue;
        if (ResolveFrom(Joined(real, next), parts, index + 1, best, count)) return true;
    }
    return false;
}

// A '/'-separated path resolved component by component: the real path of its longest
// existing beginning, and how many of its parts that covers.
struct Resolution {
    std::vector<std::string_view> parts;  // views into the path resolved
    std::string real;
    std::size_t resolvedCount = 0;

    bool IsComplete() const { return resolvedCount == parts.size(); }
};

Resolution ResolveComponents(std::string_view slashed) {
    const std::string root = (!slashed.empty() && slashed.front() == '/') ? "/" : "";
    Resolution resolution{Components(slashed), root};
    ResolveFrom(root, resolution.parts, 0, resolution.real, resolution.resolvedCount);
    return resolution;
}

// What lstat says of the entry `name` of the folder `real`; nothing when it cannot say.
std::optional<DirectoryEntry> EntryOf(const std::string& real, std::string_view name) {
    struct stat info {};
    const std::string full = real + "/" + std::string(name);
    if (lstat(full.c_str(), &info) != 0) return std::nullopt;
    DirectoryEntry entry;
    entry.name = std::string(name);
    entry.isSymbolicLink = S_ISLNK(info.st_mode);
    entry.isDirectory = S_ISDIR(info.st_mode);
    entry.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    return entry;
}

// The file type bits of what `path` names, links followed; nothing when it names nothing.
std::optional<mode_t> ResolvedFileType(std::string_view path) {
    const auto real = ResolveExistingPath(path);
    struct stat info {};
    if (!real || stat(real->c_str(), &info) != 0) return std::nullopt;
    return info.st_mode & S_IFMT;
}

}  // namespace

std::optional<std::string> ResolveExistingPath(std::string_view path) {
    // A NUL would end the name the system opens before the end of the name we checked.
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::string slashed = ToForwardSlashes(path);
    if (PathIsPresent(slashed)) return slashed;
    // A trailing separator names a folder. Resolved as "<path>/.", which only a folder has,
    // a file of the name is passed over for a folder spelt in another case, or gives nothing.
    const bool namesFolder = slashed.back() == '/';
    if (namesFolder) slashed += '.';
    for (int attempt = 0; attempt < 2; ++attempt) {
        Resolution resolution = ResolveComponents(slashed);
        if (!resolution.IsComplete()) return std::nullopt;
        if (PathIsPresent(resolution.real)) {
            if (namesFolder) resolution.real.pop_back();
            return std::move(resolution.real);
        }
        // A cached listing named something that has gone since: read the folders again.
        ForgetCachedListings();
    }
    return std::nullopt;
}

std::optional<std::string> CanonicalExistingPath(std::string_view path) {
    const auto real = ResolveExistingPath(path);
    if (!real) return std::nullopt;
    char* canonical = realpath(real->c_str(), nullptr);
    if (canonical == nullptr) return std::nullopt;
    std::string result(canonical);
    std::free(canonical);
    return result;
}

std::string ResolvePathForWriting(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return {};
    std::string slashed = ToForwardSlashes(path);
    if (slashed.empty() || PathIsPresent(slashed)) return slashed;
    Resolution resolution = ResolveComponents(slashed);
    std::string real = std::move(resolution.real);
    for (std::size_t i = resolution.resolvedCount; i < resolution.parts.size(); ++i) {
        real = Joined(real, resolution.parts[i]);
    }
    // Kept, so that a name ending in a separator still names only a folder to the system.
    if (slashed.back() == '/' && !real.empty() && real.back() != '/') real += '/';
    return real;
}

void ForgetCachedListings() { Cache().Clear(); }

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    // Iterative glob with backtracking to the last '*'.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // A '*' is a wildcard first, also against a name that holds a '*' there.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool ListDirectory(std::string_view directory, std::vector<DirectoryEntry>& entries,
                   std::string_view pattern) {
    entries.clear();
    const auto real = ResolveExistingPath(directory.empty() ? std::string_view(".") : directory);
    if (!real) return false;
    DIR* dir = opendir(real->c_str());
    if (dir == nullptr) return false;
    while (const dirent* raw = readdir(dir)) {
        const std::string_view name = raw->d_name;
        if (name == "." || name == ".." || !MatchesWildcard(pattern, name)) continue;
        if (auto entry = EntryOf(*real, name)) entries.push_back(std::move(*entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

bool FileExists(std::string_view path) { return ResolvedFileType(path) == static_cast<mode_t>(S_IFREG); }

bool DirectoryExists(std::string_view path) { return ResolvedFileType(path) == static_cast<mode_t>(S_IFDIR); }

bool CreateDirectory(std::string_view path, std::string* reason) {
    const std::string target = ResolvePathForWriting(path);
    if (target.empty()) {
        if (reason != nullptr) *reason = std::system_category().message(ENOENT);
        return false;
    }
    if (mkdir(target.c_str(), 0755) == 0) return true;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    if (reason != nullptr) *reason = std::system_category().message(error);
    return false;
}

bool RemoveFile(std::string_view path) {
    const auto real = ResolveExistingPath(path);
    return real && unlink(real->c_str()) == 0;
}

}  // namespace platform
