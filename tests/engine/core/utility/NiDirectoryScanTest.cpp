/*
 * Runs directory scans over temporary folders and compares the paths they list. ScannedPaths
 * drains a scan into a vector, and since whole vectors are compared, the order of the entries
 * counts as well as their number.
 */
#include "engine/core/utility/NiDirectoryScan.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::TempDirectory;

std::vector<std::string> ScannedPaths(const std::string& directory, bool recurse, const char* suffix) {
    NiDirectoryScan scan(directory.c_str(), recurse, suffix);
    std::vector<std::string> paths;
    while (scan.HasMore()) paths.emplace_back(scan.Next()->m_kPath.GetText());
    // A finished scan must keep answering with null, which is checked here for every scan the
    // tests make.
    EXPECT_EQ(scan.Next(), nullptr);
    return paths;
}

TEST(DirectoryScan, ListsFilesWhoseNamesEndInTheSuffixIgnoringCase) {
    TempDirectory temp;
    // "x.nif.bak" contains the suffix but does not end in it, so a plain text search would wrongly
    // list it.
    for (const char* name : {"a.NIF", "b.nif", "c.kf", "x.nif.bak"}) temp.WriteFile(name, "x");
    const std::string folder = temp.Path().string();
    EXPECT_EQ(ScannedPaths(folder, false, ".nif"),
              (std::vector<std::string>{folder + "\\a.NIF", folder + "\\b.nif"}));
    // A folder that already ends in a backslash gives the same two files.
    EXPECT_EQ(ScannedPaths(folder + "\\", false, ".nif").size(), 2u);
}

TEST(DirectoryScan, EntersSubfoldersExceptDottedOnesAndNeverFollowsLinks) {
    TempDirectory temp;
    temp.WriteFile("Models/chair.nif", "x");
    temp.WriteFile("Models/Beds/bed.nif", "x");
    temp.WriteFile(".hidden/secret.nif", "x");
    temp.WriteFile("a.b/skipped.nif", "x");
    // Following the link would list the chair and the bed a second time under "Link".
    std::filesystem::create_directory_symlink(temp.Path() / "Models", temp.Path() / "Link");

    const std::string folder = temp.Path().string();
    const auto paths = ScannedPaths(folder, true, ".nif");
    // A dot anywhere in its name excludes a folder, ".hidden" as well as "a.b". The contents of
    // "Beds" come before the file beside it.
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "\\Models\\Beds\\bed.nif", folder + "\\Models\\chair.nif"}));
    EXPECT_TRUE(ScannedPaths(folder, false, ".nif").empty());
}

TEST(DirectoryScan, TakesAPatternWithoutPrefixingItsEntries) {
    TempDirectory temp;
    temp.WriteFile("Data/one.nif", "x");
    temp.WriteFile("Data/two.kf", "x");
    // With a pattern the entries are bare file names, so the caller has to add the folder itself.
    EXPECT_EQ(ScannedPaths(temp.Path().string() + "\\Data\\*.nif", false, ""),
              (std::vector<std::string>{"one.nif"}));
}

TEST(DirectoryScan, AMissingFolderListsNothing) {
    TempDirectory temp;
    // A missing folder is no error: the scan is simply finished from the start.
    EXPECT_TRUE(ScannedPaths(temp.Path().string() + "\\missing", true, ".nif").empty());
}

}  // namespace
