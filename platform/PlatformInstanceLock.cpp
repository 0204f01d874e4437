#include "platform/PlatformInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

constexpr std::size_t kMaxNameLength = 200;

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// $XDG_RUNTIME_DIR when it names an existing folder by an absolute path.
std::string RuntimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/') return {};
    struct stat info {};
    if (stat(value, &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string SystemReason(int error) { return std::system_category().message(error); }

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockFilePath(std::string_view name) {
    if (!IsPlainFileName(name)) return {};
    if (const std::string runtime = RuntimeFolder(); !runtime.empty()) {
        return (runtime == "/" ? "" : runtime) + "/" + std::string(name) + ".lock";
    }
    return "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
}

InstanceLockResult InstanceLock::Acquire(std::string_view name) {
    Release();
    m_kReason.clear();
    m_kPath = LockFilePath(name);
    if (m_kPath.empty()) {
        m_kReason = "the lock name is not a plain file name";
        return InstanceLockResult::Failed;
    }

    // Shared /tmp: a link planted under our name is not followed, a pipe is opened without
    // waiting for a writer, and a file someone else made is not ours to lock (they could
    // hold it to keep us out).
    const int descriptor = open(m_kPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        m_kReason = SystemReason(errno);
        return InstanceLockResult::Failed;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        m_kReason = "the lock file is not a file of this user";
        close(descriptor);
        return InstanceLockResult::Failed;
    }

    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) return InstanceLockResult::HeldByAnotherCopy;
        m_kReason = SystemReason(error);
        return InstanceLockResult::Failed;
    }
    m_iDescriptor = descriptor;
    return InstanceLockResult::Acquired;
}

void InstanceLock::Release() {
    if (m_iDescriptor < 0) return;
    // Unlocked explicitly: a child forked meanwhile shares the open file, and closing our
    // descriptor alone would leave the lock with it.
    flock(m_iDescriptor, LOCK_UN);
    close(m_iDescriptor);
    m_iDescriptor = -1;
}

}  // namespace platform
