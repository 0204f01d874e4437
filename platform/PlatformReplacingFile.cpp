#include "platform/PlatformReplacingFile.h"

#include "platform/PlatformFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Read and write for the owner, read for everyone else: what a save file would get anyway.
constexpr mode_t kTemporaryFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes the folder entry of a renamed file; a file system that cannot sync a folder
// (some network mounts) still has the file, so only the rename decides success.
void SyncFolderOf(const std::string& path) {
    const int descriptor = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

std::unique_ptr<ReplacingFile> ReplacingFile::Create(std::string_view destination) {
    std::string target = ResolvePathForWriting(destination);
    // A name ending in a separator names a folder, which no file replaces; its temporary
    // name would fall inside the folder, over whatever is called ".tmp" there.
    if (target.empty() || target.back() == '/') return nullptr;
    // Only a file is replaced: the rename would put a file in place of a device or a pipe,
    // and a folder cannot be replaced at all.
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return nullptr;
    std::string temporary = target + ".tmp";
    // A stale temporary or a link planted under its name goes; unlink removes a link
    // itself, never what it points to.
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) return nullptr;
    const int descriptor =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kTemporaryFileMode);
    if (descriptor < 0) return nullptr;
    return std::unique_ptr<ReplacingFile>(new ReplacingFile(descriptor, std::move(temporary), std::move(target)));
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
    if (m_descriptor < 0) return;
    const bool owned = OwnsTemporaryName();
    close(m_descriptor);
    m_descriptor = -1;
    if (owned) unlink(m_temporary.c_str());
}

bool ReplacingFile::OwnsTemporaryName() const {
    struct stat opened {};
    struct stat named {};
    return fstat(m_descriptor, &opened) == 0 && lstat(m_temporary.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool ReplacingFile::Write(const void* data, std::size_t bytes) {
    const auto* next = static_cast<const unsigned char*>(data);
    while (!m_failed && bytes > 0) {
        const ssize_t written = write(m_descriptor, next, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            m_failed = true;
            break;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return !m_failed;
}

bool ReplacingFile::Commit() {
    if (m_descriptor < 0) return false;
    const bool synced = !m_failed && fsync(m_descriptor) == 0;
    // Renaming another save's temporary would put its unfinished bytes in place.
    const bool owned = OwnsTemporaryName();
    const bool closed = close(m_descriptor) == 0;
    m_descriptor = -1;
    if (!owned) return false;
    if (!synced || !closed || std::rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
        unlink(m_temporary.c_str());
        return false;
    }
    SyncFolderOf(m_destination);
    return true;
}

}  // namespace platform
