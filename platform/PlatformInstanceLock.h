#pragma once
// A lock that only one running copy of the program can hold at a time, named the way a
// system-wide mutex would be. It is an exclusive `flock` on "<name>.lock" in
// $XDG_RUNTIME_DIR (the user's private runtime folder), or on "<name>-<uid>.lock" in
// /tmp when there is none, so one user's copy never blocks another user's. The system
// drops the lock when the holder ends, however it ends: a copy that crashed never keeps
// the next one out. The file itself stays behind; removing it while another copy may be
// opening it would let two copies hold two different files.

#include <string>
#include <string_view>

namespace platform {

enum class InstanceLockResult {
    Acquired,
    HeldByAnotherCopy,
    Failed,  // a name that is not a plain file name, or a lock file that cannot be used
};

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Never waits. `name` is letters, digits, '_', '-' and '.' (not "." or ".."), at most
    // 200 characters. A lock this object already holds is released first.
    InstanceLockResult Acquire(std::string_view name);
    void Release();

    bool IsHeld() const { return m_iDescriptor >= 0; }
    // The lock file of the last acquisition (empty when the name was refused).
    const std::string& Path() const { return m_kPath; }
    // Why the last acquisition failed, in the system's words.
    const std::string& FailureReason() const { return m_kReason; }

    // Where a lock of this name lives for the calling user; empty for a refused name.
    static std::string LockFilePath(std::string_view name);

private:
    int m_iDescriptor = -1;
    std::string m_kPath;
    std::string m_kReason;
};

}  // namespace platform
