/*
 * Pins down the path helpers as pure text functions: the paths here are literals and need not
 * exist on disk. Splitting is driven by a table, and joining is checked both alone and as the
 * inverse of splitting. Both '\\' and '/' count as separators throughout.
 */
#include "platform/PlatformPath.h"

#include <gtest/gtest.h>

namespace {

// The four expected parts, put end to end, spell the path again: the directory keeps its last
// separator and the extension its dot.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

// GoogleTest finds this overload by argument type and prints the path of a failing case with it.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsIntoDriveDirectoryNameAndExtension) {
    const SplitCase& c = GetParam();
    const platform::PathParts parts = platform::SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
}

// The extension starts at the last dot of the name, so "archive.tar.gz" gives ".gz", while the dot
// in "dir.v2/" belongs to the directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    ::testing::Values(SplitCase{"C:\\Art\\Tex\\wall.dds", "C:", "\\Art\\Tex\\", "wall", ".dds"},
                      SplitCase{"GameData/UI\\HUD/HudList.xml", "", "GameData/UI\\HUD/", "HudList", ".xml"},
                      SplitCase{"wall.dds", "", "", "wall", ".dds"},
                      SplitCase{"Textures\\", "", "Textures\\", "", ""},
                      SplitCase{"dir.v2/readme", "", "dir.v2/", "readme", ""},
                      SplitCase{"archive.tar.gz", "", "", "archive.tar", ".gz"},
                      SplitCase{"", "", "", "", ""}));

TEST(JoinPath, AddsTheSeparatorAndDotThatAreMissing) {
    // "\\Art" lacks its closing separator and "dds" its dot; both are added.
    EXPECT_EQ(platform::JoinPath({"C:", "\\Art", "wall", "dds"}), "C:\\Art\\wall.dds");
    EXPECT_EQ(platform::JoinPath({"", "Tex/", "wall", ".dds"}), "Tex/wall.dds");
    EXPECT_EQ(platform::JoinPath({"", "", "wall", ""}), "wall");
}

TEST(JoinPath, UndoesSplitPath) {
    for (const char* path : {"C:\\Art\\Tex\\wall.dds", "GameData/UI\\HUD/HudList.xml", "a.b.c"}) {
        EXPECT_EQ(platform::JoinPath(platform::SplitPath(path)), path);
    }
}

TEST(ToForwardSlashes, TurnsMixedSeparatorsIntoSingleSlashes) {
    EXPECT_EQ(platform::ToForwardSlashes("GameData\\UI//HUD\\\\HudList.xml"), "GameData/UI/HUD/HudList.xml");
    EXPECT_EQ(platform::ToForwardSlashes("/abs\\path"), "/abs/path");
}

TEST(EqualsIgnoreCase, FoldsOnlyTheLettersAToZ) {
    EXPECT_TRUE(platform::EqualsIgnoreCase("GameData", "gamedata"));
    // A matching beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(platform::EqualsIgnoreCase("GameData", "GameDat"));
    // 0xC9 and 0xE9 are É and é in Windows-1252; the file system of the data compares bytes there.
    EXPECT_FALSE(platform::EqualsIgnoreCase("\xC9", "\xE9"));
}

}  // namespace
