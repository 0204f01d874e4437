/*
 * Checks a named lock file that lets one copy of the program run at a time for each user. Rival
 * requests come from a child process, whose exit code brings the result back. The fixture points
 * XDG_RUNTIME_DIR at a fresh folder before each test, so lock files of other runs are not met
 * there. The cases cover release, a holder that dies, a descriptor shared with a child, unfit
 * names, and foreign files under the lock's name.
 */
#include "platform/PlatformInstanceLock.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

using platform::InstanceLock;
using platform::InstanceLockResult;
using test_support::ScopedEnvironment;
using test_support::TempDirectory;

constexpr const char* kGameLock = "BrindleCaremont47529914";

// What another copy of the program gets when it asks for the lock; nothing when it did not
// end by itself (an alarm ends one that waits).
std::optional<InstanceLockResult> AcquireInAnotherProcess(std::string_view name) {
    // The lock lives only inside the child, so one it acquires is gone again when the child ends
    // and does not disturb later steps.
    const std::optional<int> exitCode = test_support::ExitCodeInChild(10, [&] {
        InstanceLock lock;
        return static_cast<int>(lock.Acquire(name));
    });
    // An empty optional equals none of the results, so a child that hung fails whatever the caller
    // expected.
    if (!exitCode) return std::nullopt;
    return static_cast<InstanceLockResult>(*exitCode);
}

class InstanceLocks : public ::testing::Test {
protected:
    void SetUp() override { m_environment.Set("XDG_RUNTIME_DIR", m_temp.Path().string()); }

    // Declared before the environment and so destroyed after it: the folder outlives the setting
    // that names it.
    TempDirectory m_temp;
    ScopedEnvironment m_environment;
};

TEST_F(InstanceLocks, ASecondCopyIsToldTheLockIsHeldUntilTheFirstReleasesIt) {
    InstanceLock first;
    ASSERT_EQ(first.Acquire(kGameLock), InstanceLockResult::Acquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.Path(), m_temp / "BrindleCaremont47529914.lock");

    EXPECT_EQ(AcquireInAnotherProcess(kGameLock), InstanceLockResult::HeldByAnotherCopy);
    // The first lock is still held here, which shows that names do not block each other.
    EXPECT_EQ(AcquireInAnotherProcess("SomeOtherName"), InstanceLockResult::Acquired);

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(AcquireInAnotherProcess(kGameLock), InstanceLockResult::Acquired);
}

TEST_F(InstanceLocks, ACopyThatDiedHoldingTheLockDoesNotBlockTheNext) {
    const pid_t child = fork();
    if (child == 0) {
        InstanceLock lock;
        // Exit code 1 fails the WIFSIGNALED check below, so the test cannot pass without the lock
        // having been held. _exit also keeps the child from running the parent's test cleanup.
        if (lock.Acquire(kGameLock) != InstanceLockResult::Acquired) _exit(1);
        // SIGKILL cannot be caught, so no destructor or Release runs and only the system can free
        // the lock.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    InstanceLock next;
    EXPECT_EQ(next.Acquire(kGameLock), InstanceLockResult::Acquired);
}

TEST_F(InstanceLocks, ReleaseHoldsEvenWhenAForkedChildSharesTheLockFile) {
    InstanceLock first;
    ASSERT_EQ(first.Acquire(kGameLock), InstanceLockResult::Acquired);
    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Keeps the inherited descriptor open until the parent is done.
        char byte = 0;
        // While the child keeps its own copy of the write end, its read would never see the pipe
        // close.
        close(toChild[1]);
        _exit(read(toChild[0], &byte, 1) < 0 ? 1 : 0);
    }
    close(toChild[0]);
    // A lock tied to the open file lasts while any inherited descriptor stays open. Closing this
    // process's descriptor would not be enough; the lock itself has to be given up.
    first.Release();
    EXPECT_EQ(AcquireInAnotherProcess(kGameLock), InstanceLockResult::Acquired);
    // Comes after the check, so that the child still shares the file during it, and before
    // waitpid, which would otherwise wait forever.
    close(toChild[1]);
    waitpid(child, nullptr, 0);
}

TEST_F(InstanceLocks, OnlyPlainFileNamesAreAccepted) {
    // The separators and dot names could lead out of the lock folder; the rest fall outside the
    // accepted characters.
    for (const char* name : {"", ".", "..", "../escape", "a/b", "a\\b", "with space", "semi;colon", "tab\t"}) {
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(name), InstanceLockResult::Failed) << name;
        EXPECT_FALSE(lock.FailureReason().empty());
        EXPECT_FALSE(lock.IsHeld());
    }
    InstanceLock tooLong;
    // 201 characters is one too many, and the 200 tried below is the longest name accepted.
    EXPECT_EQ(tooLong.Acquire(std::string(201, 'a')), InstanceLockResult::Failed);
    InstanceLock plain;
    EXPECT_EQ(plain.Acquire("Plain_Name-1.2"), InstanceLockResult::Acquired);
    EXPECT_EQ(plain.Path(), m_temp / "Plain_Name-1.2.lock");
    InstanceLock longest;
    EXPECT_EQ(longest.Acquire(std::string(200, 'a')), InstanceLockResult::Acquired);
}

TEST_F(InstanceLocks, ALinkPlantedUnderTheLockNameIsNotFollowed) {
    m_temp.WriteFile("target", "keep");
    // Opening through the link would reach the user's own file, so the unchanged "keep" is checked
    // as well.
    std::filesystem::create_symlink(m_temp.Path() / "target", m_temp.Path() / "BrindleCaremont47529914.lock");
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(kGameLock), InstanceLockResult::Failed);
    EXPECT_FALSE(lock.FailureReason().empty());
    EXPECT_EQ(m_temp.ReadFile("target"), "keep");
}

// Under the shared /tmp another user can plant a named pipe with the lock's name; opening it
// would wait for a writer, keeping the game from starting.
TEST_F(InstanceLocks, APipePlantedUnderTheLockNameFailsAtOnce) {
    ASSERT_EQ(mkfifo((m_temp / "BrindleCaremont47529914.lock").c_str(), 0600), 0);
    // Asked from a child, because an open that waits would hang the test; it would then give
    // nothing instead of Failed.
    EXPECT_EQ(AcquireInAnotherProcess(kGameLock), InstanceLockResult::Failed);
    EXPECT_TRUE(std::filesystem::is_fifo(m_temp.Path() / "BrindleCaremont47529914.lock"));
}

TEST_F(InstanceLocks, WithoutARuntimeFolderTheLockLivesInTmpUnderTheUsersId) {
    // /tmp is shared by all users, so the user id keeps their locks apart; the path in the runtime
    // folder has no id.
    const std::string inTmp = "/tmp/BrindleCaremont47529914-" + std::to_string(getuid()) + ".lock";
    m_environment.Unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::LockFilePath(kGameLock), inTmp);
    m_environment.Set("XDG_RUNTIME_DIR", m_temp / "missing");
    EXPECT_EQ(InstanceLock::LockFilePath(kGameLock), inTmp);
    // A relative folder would give each working directory its own lock, so two copies might not
    // meet.
    m_environment.Set("XDG_RUNTIME_DIR", "relative");
    EXPECT_EQ(InstanceLock::LockFilePath(kGameLock), inTmp);
    EXPECT_EQ(InstanceLock::LockFilePath("a/b"), "");
}

}  // namespace
