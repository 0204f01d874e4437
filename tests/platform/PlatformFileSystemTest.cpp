/*
 * Checks file access that ignores letter case and takes backslashes on a file system that does
 * neither, from finding a path through listing and creating folders to opening files. The tests
 * build a temporary tree, ask for it under another spelling and compare the answer with the
 * spelling on disk. Where listings may be cached the order matters: one lookup comes first, the
 * tree is then changed, and a second lookup has to see the change.
 */
#include "platform/PlatformFile.h"
#include "platform/PlatformFileSystem.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

using test_support::TempDirectory;

TEST(ResolveExistingPath, FindsAFileWrittenWithOtherCaseAndBackslashes) {
    TempDirectory temp;
    temp.WriteFile("GameData/UI/HUD/HudList.xml", "<x/>");
    // A backslash is an ordinary name character to the system here, so the lookup itself has to
    // treat it as a separator.
    const auto real = platform::ResolveExistingPath(temp.Path().string() + "\\gamedata\\ui/hud\\HUDLIST.XML");
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(*real, temp / "GameData/UI/HUD/HudList.xml");
}

TEST(ResolveExistingPath, ReportsNothingForAMissingFile) {
    TempDirectory temp;
    temp.WriteFile("GameData/a.txt", "a");
    EXPECT_FALSE(platform::ResolveExistingPath(temp / "gamedata/b.txt").has_value());
    // Here the folder is missing, while the line above misses only the file in a folder that is
    // found.
    EXPECT_FALSE(platform::ResolveExistingPath(temp / "nothing/a.txt").has_value());
    EXPECT_FALSE(platform::ResolveExistingPath("").has_value());
}

TEST(ResolveExistingPath, RefusesAPathHoldingANul) {
    TempDirectory temp;
    temp.WriteFile("Data/a.txt", "a");
    // The NUL is appended as a counted string because a literal would end at it. A C call would
    // see only "Data/a.txt", which exists, and so reach a file other than the one named.
    const std::string withNul = (temp / "Data/a.txt") + std::string(1, '\0') + "x";
    EXPECT_FALSE(platform::ResolveExistingPath(withNul).has_value());
    EXPECT_FALSE(platform::CanonicalExistingPath(withNul).has_value());
    // The lookup for writing reports a refusal as an empty string, not as an empty optional.
    EXPECT_EQ(platform::ResolvePathForWriting(withNul), "");
}

TEST(CanonicalExistingPath, GivesEverySpellingOfAFileTheSamePath) {
    TempDirectory temp;
    temp.WriteFile("Data/Sub/a.txt", "a");
    // A relative link target is read from the folder holding the link, so this one leads to
    // Data/Sub/a.txt.
    std::filesystem::create_symlink("Sub/a.txt", temp.Path() / "Data/link.txt");
    const auto canonical = platform::CanonicalExistingPath(temp / "Data/Sub/a.txt");
    ASSERT_TRUE(canonical.has_value());
    // These cover a "." step with other case, a doubled separator with a ".." step, and a symbolic
    // link. All must give one string, so that paths can be compared to tell whether they name the
    // same file.
    for (const std::string& spelling : {temp / "data/./SUB/a.txt", temp / "Data//Sub/../Sub/A.TXT", temp / "Data/link.txt"}) {
        EXPECT_EQ(platform::CanonicalExistingPath(spelling), canonical) << spelling;
    }
    EXPECT_FALSE(platform::CanonicalExistingPath(temp / "Data/none.txt").has_value());
}

TEST(ResolveExistingPath, SeesFilesMadeAndRemovedAfterTheFolderWasCached) {
    TempDirectory temp;
    temp.WriteFile("Data/first.txt", "1");
    // This lookup gets the folder listed before it changes. The changes follow within moments, so
    // the folder's modification time alone may not tell the old state from the new.
    ASSERT_TRUE(platform::ResolveExistingPath(temp / "data/FIRST.txt"));

    temp.WriteFile("Data/Second.txt", "2");
    EXPECT_EQ(platform::ResolveExistingPath(temp / "DATA/second.TXT"), temp / "Data/Second.txt");

    std::filesystem::remove(temp.Path() / "Data/first.txt");
    // The name now differs from the removed one only in case; an old listing would still answer
    // with "first.txt", which is gone.
    temp.WriteFile("Data/FIRST.txt", "renamed");
    EXPECT_EQ(platform::ResolveExistingPath(temp / "data/first.txt"), temp / "Data/FIRST.txt");
}

TEST(ResolveExistingPath, SeesAFileAddedToAFolderListedLongAfterItsLastChange) {
    TempDirectory temp;
    temp.WriteFile("Old/first.txt", "1");
    // Set after the file is written, because adding a file moves the folder's time to the present.
    // An hour-old time makes the listing look settled, unlike in the test above.
    std::filesystem::last_write_time(temp.Path() / "Old",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(platform::ResolveExistingPath(temp / "old/FIRST.txt"));
    // The miss is asked for first, so that a remembered "not there" would show up once the file
    // exists.
    EXPECT_FALSE(platform::ResolveExistingPath(temp / "old/second.txt").has_value());

    temp.WriteFile("Old/Second.txt", "2");
    EXPECT_EQ(platform::ResolveExistingPath(temp / "old/second.txt"), temp / "Old/Second.txt");
}

TEST(ResolveExistingPath, SearchesEveryFolderWhoseNameMatchesIgnoringCase) {
    TempDirectory temp;
    temp.WriteFile("Data/one.bin", "1");
    temp.WriteFile("data/two.bin", "2");
    temp.WriteFile("data/Deep/three.bin", "3");
    temp.WriteFile("DATA/deep/four.bin", "4");
    // "dAtA" matches no folder exactly, so it must reach all three through the search alone.
    for (const char* spelling : {"DATA", "data", "Data", "dAtA"}) {
        SCOPED_TRACE(spelling);
        const std::string folder = temp / spelling;
        EXPECT_EQ(platform::ResolveExistingPath(folder + "/ONE.bin"), temp / "Data/one.bin");
        EXPECT_EQ(platform::ResolveExistingPath(folder + "/two.BIN"), temp / "data/two.bin");
        EXPECT_EQ(platform::ResolveExistingPath(folder + "/DEEP/three.bin"), temp / "data/Deep/three.bin");
        // With "data" as the folder, data/Deep matches "DEEP" but lacks four.bin. The search has
        // to back out of it and go on to DATA/deep instead of stopping at the first match.
        EXPECT_EQ(platform::ResolveExistingPath(folder + "/DEEP/four.bin"), temp / "DATA/deep/four.bin");
        EXPECT_FALSE(platform::ResolveExistingPath(folder + "/five.bin").has_value());
    }
    // The exact-case folder comes first where both hold the name.
    temp.WriteFile("data/one.bin", "other");
    // Both Data and data now hold one.bin, so the spelling of the folder decides between them.
    EXPECT_EQ(platform::ResolveExistingPath(temp / "data/ONE.bin"), temp / "data/one.bin");
    EXPECT_EQ(platform::ResolveExistingPath(temp / "Data/ONE.bin"), temp / "Data/one.bin");
    // The exact folder DATA holds no one.bin, so the open has to go on to a folder of another
    // case. Which of the two it takes is left open.
    auto file = platform::File::Open(temp / "DATA/One.bin", "rb");
    ASSERT_NE(file, nullptr);
}

TEST(ResolveExistingPath, SeesAFolderOfAnotherCaseMadeBesideOneAlreadyListed) {
    // An age of zero leaves Mods looking just changed, and an hour makes it look long settled; a
    // cached listing has to be renewed in both cases.
    for (const auto age : {std::chrono::hours(0), std::chrono::hours(1)}) {
        SCOPED_TRACE(age.count());
        TempDirectory temp;
        temp.WriteFile("Mods/Data/one.bin", "1");
        std::filesystem::last_write_time(temp.Path() / "Mods", std::filesystem::file_time_type::clock::now() - age);
        // Lists Mods while Data is its only folder, which sets up the stale state the next lookups
        // must notice.
        ASSERT_EQ(platform::ResolveExistingPath(temp / "mods/DATA/one.bin"), temp / "Mods/Data/one.bin");

        temp.WriteFile("Mods/data/two.bin", "2");
        EXPECT_EQ(platform::ResolveExistingPath(temp / "mods/DATA/two.bin"), temp / "Mods/data/two.bin");
        // The existing file wins over the first matching folder: taking Mods/Data would start a
        // second two.bin beside the real one.
        EXPECT_EQ(platform::ResolvePathForWriting(temp / "MODS/DATA/TWO.BIN"), temp / "Mods/data/two.bin");
        // The older folder must stay reachable after the new one is noticed.
        EXPECT_EQ(platform::ResolveExistingPath(temp / "mods/DATA/one.bin"), temp / "Mods/Data/one.bin");
    }
}

// "." and ".." step through a folder only: where a file and a folder share a name but for
// its case, the path goes through the folder whichever spelling is exact.
TEST(ResolveExistingPath, StepsThroughDotsOnlyFromTheFolderOfANameAFileShares) {
    TempDirectory temp;
    temp.WriteFile("Data/inner.bin", "1");
    temp.WriteFile("data", "a file");
    struct Case {
        const char* path;
        // Null where the path names nothing yet; a path for writing is expected even then.
        const char* existing;
        const char* forWriting;
    };
    // Names take the spelling on disk and backslashes become slashes, but the dots stay:
    // "data\..\Data" gives "Data/../Data", not "Data". The exact match "data" is a file and cannot
    // be stepped through, so Data is used.
    for (const Case& c : {Case{"data/.", "Data/.", "Data/."}, Case{"data/./inner.bin", "Data/./inner.bin", "Data/./inner.bin"},
                          Case{"data/..", "Data/..", "Data/.."}, Case{"data\\..\\Data", "Data/../Data", "Data/../Data"},
                          Case{"DATA/../new.bin", nullptr, "Data/../new.bin"}}) {
        SCOPED_TRACE(c.path);
        const std::string path = temp.Path().string() + "/" + c.path;
        if (c.existing != nullptr) {
            EXPECT_EQ(platform::ResolveExistingPath(path), temp / c.existing);
        } else {
            EXPECT_FALSE(platform::ResolveExistingPath(path).has_value());
        }
        EXPECT_EQ(platform::ResolvePathForWriting(path), temp / c.forWriting);
    }
}

TEST(ResolvePathForWriting, KeepsTheExistingFoldersAndTheNewNameAsGiven) {
    TempDirectory temp;
    std::filesystem::create_directories(temp.Path() / "Profiles");
    // No New.dat exists in any case, so the last name stays as written while "profiles" takes the
    // spelling on disk.
    EXPECT_EQ(platform::ResolvePathForWriting(temp.Path().string() + "\\profiles\\New.dat"),
              temp / "Profiles/New.dat");
    temp.WriteFile("Profiles/Old.dat", "x");
    // An existing file is answered with its own spelling, so that writing replaces it instead of
    // leaving two files that differ only in case.
    EXPECT_EQ(platform::ResolvePathForWriting(temp / "PROFILES/old.DAT"), temp / "Profiles/Old.dat");
}

TEST(ListDirectory, ListsMatchingEntriesSortedWithoutFollowingLinks) {
    TempDirectory temp;
    temp.WriteFile("Textures/b.DDS", "bb");
    temp.WriteFile("Textures/a.dds", "a");
    temp.WriteFile("Textures/c.tga", "c");
    std::filesystem::create_directories(temp.Path() / "Textures/Sub");
    // The link leads to a folder but is named to fit "*.dds", so it shows up in the filtered
    // listing too.
    std::filesystem::create_directory_symlink(temp.Path() / "Textures/Sub", temp.Path() / "Textures/link.dds");

    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(temp / "textures", entries, "*.dds"));
    // c.tga and Sub do not fit the pattern; b.DDS does, since case is ignored.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.dds");
    EXPECT_EQ(entries[0].size, 1u);
    EXPECT_EQ(entries[1].name, "b.DDS");
    EXPECT_EQ(entries[2].name, "link.dds");
    EXPECT_TRUE(entries[2].isSymbolicLink);
    // The entry describes the link itself. Code that walks into folders by this flag would
    // therefore not follow a link out of the tree or round in a circle.
    EXPECT_FALSE(entries[2].isDirectory);

    ASSERT_TRUE(platform::ListDirectory(temp / "Textures", entries));
    // Without a pattern the three files, the folder and the link are listed. The vector still held
    // three entries, so five rather than eight shows that it is emptied first.
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_FALSE(platform::ListDirectory(temp / "missing", entries));
}

TEST(MatchesWildcard, MatchesStarAndQuestionMarkIgnoringCase) {
    EXPECT_TRUE(platform::MatchesWildcard("*", "anything"));
    EXPECT_TRUE(platform::MatchesWildcard("*.DDS", "wall.dds"));
    EXPECT_TRUE(platform::MatchesWildcard("Save?.sav", "save3.SAV"));
    EXPECT_TRUE(platform::MatchesWildcard("a*b*c", "aXXbYYc"));
    // The first star takes "XX" and the second has to end before a final "c", which this name
    // lacks.
    EXPECT_FALSE(platform::MatchesWildcard("a*b*c", "aXXbYY"));
    // A question mark stands for exactly one character, and "10" is two.
    EXPECT_FALSE(platform::MatchesWildcard("Save?.sav", "Save10.sav"));
}

// A name may hold '*' on this file system; a '*' of the pattern still stands for any run there.
TEST(MatchesWildcard, AStarOfThePatternStaysAWildcardWhereTheNameHoldsOne) {
    struct Case {
        const char* pattern;
        const char* name;
    };
    // Comparing characters before looking for a wildcard would pair the star of "*" with the star
    // of "*x" as equals and leave the "x" unmatched.
    for (const Case& c : {Case{"*", "*x"}, Case{"a*", "a*b"}, Case{"*b", "*ab"}, Case{"*.NIF", "*x.nif"}}) {
        EXPECT_TRUE(platform::MatchesWildcard(c.pattern, c.name)) << c.pattern << " " << c.name;
    }
}

TEST(CreateDirectory, CreatesOnceAndAcceptsAnExistingFolder) {
    TempDirectory temp;
    std::string reason;
    EXPECT_TRUE(platform::CreateDirectory(temp / "Caremont", &reason));
    EXPECT_TRUE(platform::DirectoryExists(temp / "caremont"));
    EXPECT_TRUE(platform::CreateDirectory(temp.Path().string() + "\\CAREMONT", &reason));
    // Caremont exists by now, so only the last level is made; the trailing backslash does not
    // count as a further empty name.
    EXPECT_TRUE(platform::CreateDirectory(temp.Path().string() + "\\Caremont\\Profile1\\", &reason));
    EXPECT_TRUE(platform::DirectoryExists(temp / "Caremont/Profile1"));
    // One string served all the calls, so this shows that none of the successes wrote a reason.
    EXPECT_EQ(reason, "");
}

TEST(CreateDirectory, ReportsTheSystemsReasonForAFailure) {
    TempDirectory temp;
    temp.WriteFile("taken", "a file");
    struct Case {
        std::string path;
        int error;
    };
    // In order: a missing parent, a file already holding the name, a file used as a parent, and an
    // empty path. The first also shows that missing parents are not created on the way.
    const Case cases[] = {
        {temp / "no/such/parent", ENOENT},
        {temp / "taken", EEXIST},
        {temp / "taken/below", ENOTDIR},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(platform::CreateDirectory(c.path, &reason)) << c.path;
        EXPECT_EQ(reason, std::strerror(c.error)) << c.path;
    }
    // The reason may be left out, also when the call fails.
    EXPECT_FALSE(platform::CreateDirectory(temp / "no/such/parent"));
}

// A trailing separator names a folder: "Save.dat/" names no file, to read, test or write over.
TEST(ResolveExistingPath, APathEndingInASeparatorNamesOnlyAFolder) {
    TempDirectory temp;
    temp.WriteFile("Data/Save.dat", "kept");
    for (const std::string& spelling : {temp / "Data/Save.dat/", temp / "data\\save.DAT\\", temp / "Data/Save.dat//"}) {
        EXPECT_FALSE(platform::ResolveExistingPath(spelling).has_value()) << spelling;
        EXPECT_FALSE(platform::FileExists(spelling)) << spelling;
        EXPECT_FALSE(platform::DirectoryExists(spelling)) << spelling;
        // "wb" would empty the file and "ab" could add to it, so the contents are compared after
        // these attempts.
        for (const char* mode : {"rb", "wb", "ab"}) {
            EXPECT_EQ(platform::File::Open(spelling, mode), nullptr) << spelling << ' ' << mode;
        }
        EXPECT_EQ(temp.ReadFile("Data/Save.dat"), "kept") << spelling;
    }
    EXPECT_TRUE(platform::DirectoryExists(temp / "data/"));
    EXPECT_TRUE(platform::DirectoryExists(temp.Path().string() + "\\DATA\\"));
    // A refused open must not leave a new file behind under the name without its separator.
    EXPECT_EQ(platform::File::Open(temp / "Data/New.dat/", "wb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Data/New.dat"));

    // A folder whose name differs from the file's only in case is the one named.
    std::filesystem::create_directory(temp.Path() / "Data/save.DAT");
    // The exact match Save.dat is a file and is passed over for the folder save.DAT. The trailing
    // separator stays in the answer.
    EXPECT_EQ(platform::ResolveExistingPath(temp / "Data/Save.dat/"), temp / "Data/save.DAT/");
}

TEST(File, OpensForReadingAnyLetterCase) {
    TempDirectory temp;
    temp.WriteFile("Scripts.pak", "PACK");
    auto file = platform::File::Open(temp / "scripts.PAK", "rb");
    ASSERT_NE(file, nullptr);
    char bytes[4] = {};
    EXPECT_EQ(file->Read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "PACK");
    EXPECT_EQ(file->Size(), 4);
    // In C's stdio the end is noticed only by a read that runs into it. The four bytes were read
    // exactly, so this further read comes before AtEnd is asked.
    EXPECT_EQ(file->Read(bytes, 1), 0u);
    EXPECT_TRUE(file->AtEnd());
}

TEST(File, WritesAppendsAndSeeksInEachMode) {
    TempDirectory temp;
    {
        // Each block closes its file at the brace, so the bytes are on disk before the next open
        // or ReadFile looks at them.
        auto file = platform::File::Open(temp / "out.bin", "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Write("hello", 5), 5u);
    }
    {
        // Appending under another case must reach out.bin; a second file would leave "hello" alone
        // there.
        auto file = platform::File::Open(temp / "OUT.bin", "ab");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Write(" world", 6), 6u);
    }
    EXPECT_EQ(temp.ReadFile("out.bin"), "hello world");
    {
        // "w+b" empties the file, so "hello world" must be gone at the end.
        auto file = platform::File::Open(temp / "out.bin", "w+b");
        ASSERT_NE(file, nullptr);
        file->Write("abcdef", 6);
        // Three back from the end of six bytes is offset 3, where "def" starts. C streams also
        // need a seek between writing and reading.
        ASSERT_TRUE(file->Seek(-3, platform::SeekOrigin::End));
        char tail[3] = {};
        EXPECT_EQ(file->Read(tail, 3), 3u);
        EXPECT_EQ(std::string(tail, 3), "def");
        EXPECT_EQ(file->Tell(), 6);
    }
    EXPECT_EQ(temp.ReadFile("out.bin"), "abcdef");
}

TEST(File, AskingTheSizeLeavesThePositionAndTheEndOfFileAlone) {
    TempDirectory temp;
    temp.WriteFile("data.bin", "12345");
    // The "w" modes are left out because they would empty the file before its size is asked.
    for (const char* mode : {"rb", "r+b", "a+b"}) {
        auto file = platform::File::Open(temp / "data.bin", mode);
        ASSERT_NE(file, nullptr) << mode;
        char bytes[8] = {};
        // Asking for eight bytes of five runs into the end and sets the end state that the size
        // query must preserve.
        EXPECT_EQ(file->Read(bytes, sizeof bytes), 5u) << mode;
        ASSERT_TRUE(file->AtEnd()) << mode;
        EXPECT_EQ(file->Size(), 5) << mode;
        // Finding the size by seeking to the end and back would restore the position but clear
        // this state.
        EXPECT_TRUE(file->AtEnd()) << mode;
        EXPECT_EQ(file->Tell(), 5) << mode;
    }
    // Bytes written but not yet flushed count.
    auto file = platform::File::Open(temp / "new.bin", "w+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("abcdef", 6), 6u);
    // Offset 2 is neither the start nor the end, so a position lost to the size query would show
    // in Tell and in the bytes read next.
    ASSERT_TRUE(file->Seek(2, platform::SeekOrigin::Begin));
    EXPECT_EQ(file->Size(), 6);
    EXPECT_EQ(file->Tell(), 2);
    char tail[4] = {};
    EXPECT_EQ(file->Read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "cdef");
}

TEST(File, RefusesMissingFilesAndUnknownModes) {
    TempDirectory temp;
    temp.WriteFile("a.txt", "a");
    EXPECT_EQ(platform::File::Open(temp / "missing.txt", "rb"), nullptr);
    // "x" is no mode by itself in C, only an addition to a "w" mode.
    EXPECT_EQ(platform::File::Open(temp / "a.txt", "x"), nullptr);
    EXPECT_NE(platform::File::Open(temp / "a.txt", "r"), nullptr);

    std::string bytes;
    EXPECT_TRUE(platform::File::ReadAll(temp / "A.TXT", bytes));
    EXPECT_EQ(bytes, "a");
    EXPECT_FALSE(platform::File::ReadAll(temp / "missing.txt", bytes));
}

// fopen takes a folder for reading, and some file systems give it the largest offset there
// is as its size.
TEST(File, AFolderIsNoFileToOpenOrRead) {
    TempDirectory temp;
    temp.WriteFile("Data/inside.txt", "a");
    std::string bytes;
    EXPECT_FALSE(platform::File::ReadAll(temp / "data", bytes));
    for (const char* mode : {"rb", "r", "r+b", "wb", "ab"}) {
        // "data" has to go through the search for another case, while "Data" on the next line
        // matches directly; neither way may hand out a folder.
        EXPECT_EQ(platform::File::Open(temp / "data", mode), nullptr) << mode;
        EXPECT_EQ(platform::File::Open(temp / "Data", mode), nullptr) << mode;
    }
    EXPECT_EQ(temp.ReadFile("Data/inside.txt"), "a");
}

// A named pipe with no writer would hold an open for reading until one came; a reader of
// game files refuses it at once instead. The opens run in a child that an alarm ends if
// they wait.
TEST(File, ANamedPipeIsRefusedForReadingWithoutWaitingForAWriter) {
    TempDirectory temp;
    ASSERT_EQ(mkfifo((temp / "settings.ini").c_str(), 0644), 0);
    // A failed expectation in the child would not reach this process, so the outcome travels as
    // the exit code: 0 for all refused, 1 for any opened. No code at all means the child was still
    // waiting when it was ended.
    const std::optional<int> exitCode = test_support::ExitCodeInChild(5, [&] {
        std::string bytes;
        // The other case sends the pipe through the name search as well, which must not open it
        // either.
        bool refused = !platform::File::ReadAll(temp / "SETTINGS.INI", bytes);
        for (const char* mode : {"rb", "r", "r+b"}) {
            refused = refused && platform::File::Open(temp / "settings.ini", mode) == nullptr;
        }
        return refused ? 0 : 1;
    });
    ASSERT_TRUE(exitCode) << "the open waited for a writer";
    EXPECT_EQ(*exitCode, 0);
}

}  // namespace
