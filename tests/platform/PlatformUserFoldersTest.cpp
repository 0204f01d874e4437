/*
 * Checks which folders are chosen for documents, home and configuration. Documents are looked for
 * in user-dirs.dirs, then in Documents below home, then in home itself, and last in a private
 * folder under TMPDIR; a candidate that is missing or is the root is passed over. The fixture
 * sends HOME and XDG_CONFIG_HOME into a temporary folder, and each test creates just the folders
 * and files its step of that chain needs. An empty string means that no folder was acceptable.
 */
#include "platform/PlatformUserFolders.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using test_support::ScopedEnvironment;
using test_support::TempDirectory;

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // Home starts out empty, so a test that wants a Documents folder has to make it.
        std::filesystem::create_directories(m_temp.Path() / "home");
        m_environment.Set("HOME", m_home);
        m_environment.Set("XDG_CONFIG_HOME", m_temp / "config");
    }

    void MakeFolder(std::string_view relative) { std::filesystem::create_directories(m_temp.Path() / relative); }

    TempDirectory m_temp;
    // Initialised from m_temp, so it has to stay declared after it.
    std::string m_home = m_temp / "home";
    ScopedEnvironment m_environment;
};

TEST_F(UserFolders, DocumentsComeFromUserDirsWithHomeExpanded) {
    MakeFolder("home/My \"Papers\"");
    // The later of the two documents entries is the one expected. $HOME is expanded, each \"
    // becomes a plain quote and the closing slash is dropped, which leaves home/My "Papers".
    m_temp.WriteFile("config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"/\"\n");
    EXPECT_EQ(platform::DocumentsFolder(), m_home + "/My \"Papers\"");

    MakeFolder("elsewhere/Docs");
    // An absolute path outside home is accepted too.
    m_temp.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + m_temp / "elsewhere/Docs" + "\"\n");
    EXPECT_EQ(platform::DocumentsFolder(), m_temp / "elsewhere/Docs");
}

TEST_F(UserFolders, DocumentsFallBackToHomeDocumentsWhenItExists) {
    MakeFolder("home/Documents");
    EXPECT_EQ(platform::DocumentsFolder(), m_home + "/Documents");

    // A configured folder that is missing, or written in a form the file does not have,
    // is passed over.
    for (const char* line : {"XDG_DOCUMENTS_DIR=\"$HOME/Missing\"", "XDG_DOCUMENTS_DIR=\"relative/Docs\"",
                             "XDG_DOCUMENTS_DIR=\"/\"", "XDG_DOCUMENTS_DIR=\"$HOMEWORK\"",
                             "XDG_DOCUMENTS_DIRS=\"$HOME\"", "XDG_DOCUMENTS_DIR=\"$HOME/unclosed"}) {
        // The entry with XDG_DOCUMENTS_DIRS names a folder that exists, so matching just the
        // beginning of the key would answer home itself and fail here.
        m_temp.WriteFile("config/user-dirs.dirs", std::string(line) + "\n");
        EXPECT_EQ(platform::DocumentsFolder(), m_home + "/Documents") << line;
    }
}

TEST_F(UserFolders, DocumentsFallBackToHomeAlone) {
    EXPECT_EQ(platform::DocumentsFolder(), m_home);
    // Slashes at the end of HOME are not carried into the answer.
    m_environment.Set("HOME", m_home + "//");
    EXPECT_EQ(platform::DocumentsFolder(), m_home);
}

TEST_F(UserFolders, DocumentsAreNeverTheRootFolder) {
    m_environment.Set("HOME", "/");
    m_environment.Set("TMPDIR", m_temp / "tmp");
    MakeFolder("tmp");
    // The folder's name ends in the user id, so users who share one TMPDIR get separate folders.
    const std::string expected = m_temp / ("tmp/caremont-" + std::to_string(getuid()));
    EXPECT_EQ(platform::DocumentsFolder(), expected);
    // Only tmp was made above, so the call itself created this folder.
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(std::filesystem::status(expected).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(UserFolders, NoOtherSpellingOfTheRootFolderIsTakenForDocuments) {
    m_environment.Set("TMPDIR", m_temp / "tmp");
    MakeFolder("tmp");
    MakeFolder("home/Documents");
    // One "/.." is added for each slash in the path: "/tmp/x/home" has three and gets "/../../..",
    // which climbs back to the root.
    std::string upToRoot = m_home;
    for (const char c : m_home) {
        if (c == '/') upToRoot += "/..";
    }
    // A link to the root contains no dots to give it away, so comparing the text of the path is
    // not enough to catch it.
    std::filesystem::create_directory_symlink("/", m_temp.Path() / "root-link");
    const std::string fallback = m_temp / ("tmp/caremont-" + std::to_string(getuid()));
    for (const std::string& home : {std::string("/."), std::string("//./"), std::string("/.."), upToRoot,
                                    m_temp / "root-link"}) {
        SCOPED_TRACE(home);
        m_environment.Set("HOME", home);
        EXPECT_EQ(platform::DocumentsFolder(), fallback);

        // A configured documents folder that is the root is passed over like a missing one.
        m_environment.Set("HOME", m_home);
        // The same spelling now comes from the configuration while HOME is a proper folder again,
        // so the search goes on to home/Documents and does not need the fallback.
        m_temp.WriteFile("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + home + "\"\n");
        EXPECT_EQ(platform::DocumentsFolder(), m_home + "/Documents");
        // Each round starts without a configuration file.
        std::filesystem::remove(m_temp.Path() / "config/user-dirs.dirs");
    }
    std::filesystem::remove(m_temp.Path() / "home/Documents");
    // Documents below home can be a link to the root as well; then home alone is the answer.
    std::filesystem::create_directory_symlink("/", m_temp.Path() / "home/Documents");
    EXPECT_EQ(platform::DocumentsFolder(), m_home);
}

TEST_F(UserFolders, TheTmpFallbackIsRefusedUnlessItIsThisUsersPrivateFolder) {
    m_environment.Set("HOME", "/");
    m_environment.Set("TMPDIR", m_temp / "tmp");
    MakeFolder("tmp");
    MakeFolder("planted");
    const std::string fallback = m_temp / ("tmp/caremont-" + std::to_string(getuid()));
    struct Case {
        const char* pcName;
        // Puts something unacceptable at the fallback's path; it is removed again before the next
        // case.
        std::function<void()> fnPlant;
    };
    // The umask can take bits away from the mode given to mkdir, so chmod sets 0755 exactly.
    const Case cases[] = {
        {"a link to a folder", [&] { std::filesystem::create_directory_symlink(m_temp.Path() / "planted", fallback); }},
        {"a folder others may enter", [&] { mkdir(fallback.c_str(), 0755); chmod(fallback.c_str(), 0755); }},
        {"another user's folder", [&] { mkdir(fallback.c_str(), 0700); (void)chown(fallback.c_str(), getuid() + 1, getgid()); }},
        {"a file", [&] { std::ofstream(fallback) << "x"; }},
    };
    for (const Case& plant : cases) {
        SCOPED_TRACE(plant.pcName);
        plant.fnPlant();
        // Without the right to change owners, chown fails and leaves a private folder of this
        // user, which would rightly be accepted. The owner is therefore read back, and the case is
        // skipped when it did not change.
        struct stat info {};
        if (std::string(plant.pcName) == "another user's folder" &&
            (lstat(fallback.c_str(), &info) != 0 || info.st_uid == getuid())) {
            std::filesystem::remove(fallback);
            continue;  // only a privileged user can give a folder away
        }
        EXPECT_EQ(platform::DocumentsFolder(), "");
        // Removes a link itself and not its target, so "planted" stays.
        std::filesystem::remove(fallback);
    }
    // With nothing in the way the same path is accepted, so the refusals above came from what was
    // planted.
    EXPECT_EQ(platform::DocumentsFolder(), fallback);
}

TEST_F(UserFolders, HomeComesFromThePasswordDatabaseWithoutTheVariable) {
    m_environment.Unset("HOME");
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, since the entry lives in storage that a later password lookup may overwrite.
    // A home of "/" keeps its one slash below.
    std::string expected = entry->pw_dir;
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(platform::HomeFolder(), expected);
}

TEST_F(UserFolders, ConfigFoldersFollowTheVariablesOrTheirDefaults) {
    EXPECT_EQ(platform::ConfigHomeFolder(), m_temp / "config");
    // A relative path is treated like an unset variable.
    m_environment.Set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(platform::ConfigHomeFolder(), m_home + "/.config");
    m_environment.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::ConfigHomeFolder(), m_home + "/.config");

    // "/a/" loses its closing slash, "relative" and the empty entry are skipped, and the order is
    // kept.
    m_environment.Set("XDG_CONFIG_DIRS", "/a/:relative::/b");
    EXPECT_EQ(platform::ConfigSearchFolders(), (std::vector<std::string>{"/a", "/b"}));
    // An empty list counts as unset and does not mean that there are no folders.
    m_environment.Set("XDG_CONFIG_DIRS", "");
    EXPECT_EQ(platform::ConfigSearchFolders(), std::vector<std::string>{"/etc/xdg"});
    m_environment.Unset("XDG_CONFIG_DIRS");
    EXPECT_EQ(platform::ConfigSearchFolders(), std::vector<std::string>{"/etc/xdg"});
}

}  // namespace
