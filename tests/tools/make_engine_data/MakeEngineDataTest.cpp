#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kEngineData = "GameData/EngineData";
// "DDS ", a 124-byte header and 32 x 32 pixels of 4 bytes.
constexpr std::uintmax_t kTextureBytes = 4 + 124 + 32 * 32 * 4;

// The tool's exit code for the arguments, with no file allowed to grow past uiFileLimit bytes
// (0: no limit); -1 when it did not end by itself.
int RunTool(const std::vector<std::string>& kArguments, rlim_t uiFileLimit = 0) {
    std::vector<char*> kArgv{const_cast<char*>("make_engine_data")};
    for (const std::string& kArgument : kArguments) kArgv.push_back(const_cast<char*>(kArgument.c_str()));
    kArgv.push_back(nullptr);
    const pid_t iChild = fork();
    if (iChild == 0) {
        if (uiFileLimit != 0) {
            // A write past the limit then fails as on a full disk instead of ending the program.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit kLimit{uiFileLimit, uiFileLimit};
            setrlimit(RLIMIT_FSIZE, &kLimit);
        }
        execv(CAREMONT_MAKE_ENGINE_DATA, kArgv.data());
        _exit(127);
    }
    int iStatus = 0;
    if (iChild < 0 || waitpid(iChild, &iStatus, 0) != iChild || !WIFEXITED(iStatus)) return -1;
    return WEXITSTATUS(iStatus);
}

int RunTool(const std::string& kFolder, rlim_t uiFileLimit = 0) {
    return RunTool(std::vector<std::string>{kFolder}, uiFileLimit);
}

// The files of a folder with their sizes, "name:size" in name order.
std::vector<std::string> Listing(const fs::path& kFolder) {
    std::vector<std::string> kFiles;
    std::error_code kError;
    for (const fs::directory_entry& kEntry : fs::directory_iterator(kFolder, kError)) {
        kFiles.push_back(kEntry.path().filename().string() + ":" + std::to_string(kEntry.file_size()));
    }
    std::sort(kFiles.begin(), kFiles.end());
    return kFiles;
}

TEST(MakeEngineData, WritesTheThreeFallbackFilesIntoTheGameFolder) {
    test_support::TempDirectory kDir;
    ASSERT_EQ(RunTool(kDir.Path().string()), 0);
    const fs::path kFolder = kDir.Path() / kEngineData;
    EXPECT_EQ(fs::file_size(kFolder / "MissingTexture.dds"), kTextureBytes);
    EXPECT_TRUE(fs::is_regular_file(kFolder / "MissingModel.nif"));
    EXPECT_TRUE(fs::is_regular_file(kFolder / "MissingAnimation.kf"));
    EXPECT_EQ(Listing(kFolder).size(), 3u);
}

TEST(MakeEngineData, AFailedRunEndsWithAnErrorAndLeavesNoCutFile) {
    struct Case {
        const char* m_pcName;
        bool m_bFolderIsAFile;
        bool m_bWrittenBefore;
        rlim_t m_uiFileLimit;
    };
    const Case akCases[] = {
        {"the game folder is a file", true, false, 0},
        {"the disk fills inside the texture", false, false, 1000},
        {"the disk fills just before the texture's end", false, false, kTextureBytes - 1},
        {"the disk fills while the files are written again", false, true, 1000},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        test_support::TempDirectory kDir;
        const fs::path kGame = kDir.Path() / "game";
        if (kCase.m_bFolderIsAFile) kDir.WriteFile("game", "not a folder");
        if (kCase.m_bWrittenBefore) {
            ASSERT_EQ(RunTool(kGame.string()), 0);
        }
        const std::vector<std::string> kBefore = Listing(kGame / kEngineData);

        EXPECT_EQ(RunTool(kGame.string(), kCase.m_uiFileLimit), 1);
        // Each file is either the whole one or as it was before.
        EXPECT_EQ(Listing(kGame / kEngineData), kBefore);
    }
}

TEST(MakeEngineData, AGameFolderSplitIntoTwoArgumentsIsRefusedAndNothingIsWritten) {
    test_support::TempDirectory kDir;
    // An unquoted "my game": the files would land in "my".
    EXPECT_EQ(RunTool({(kDir.Path() / "my").string(), (kDir.Path() / "game").string()}), 1);
    EXPECT_FALSE(fs::exists(kDir.Path() / "my"));
    EXPECT_FALSE(fs::exists(kDir.Path() / "game"));
}

}  // namespace
