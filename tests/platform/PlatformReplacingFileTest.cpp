/*
 * Checks that a save replaces its destination as a whole or not at all. Create opens a temporary
 * named after the destination plus ".tmp", Write fills it, and Commit moves it into place;
 * destroying the object without a commit removes the temporary. The tests run this sequence in a
 * fresh folder against leftovers, links, competing saves and destinations that are no plain file.
 * Create answers null when it refuses, so the pointer is checked before use.
 */
#include "platform/PlatformReplacingFile.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::TempDirectory;

TEST(ReplacingFile, PutsTheWholeNewFileInPlaceOnlyOnCommit) {
    TempDirectory temp;
    temp.WriteFile("save.xml", "old");
    auto file = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->TemporaryPath(), temp / "save.xml.tmp");
    ASSERT_TRUE(file->Write("new ", 4));
    // Between two writes a reader still sees the complete old file, since the bytes so far are in
    // the temporary.
    EXPECT_EQ(temp.ReadFile("save.xml"), "old");
    ASSERT_TRUE(file->Write("save", 4));
    EXPECT_TRUE(file->Commit());
    EXPECT_EQ(temp.ReadFile("save.xml"), "new save");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "save.xml.tmp"));

    // Dropped without a commit, the old file stands and the temporary goes.
    file = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(file, nullptr);
    file->Write("lost", 4);
    // Destroying the object is what abandons the save; the destination is not touched.
    file.reset();
    EXPECT_EQ(temp.ReadFile("save.xml"), "new save");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "save.xml.tmp"));
}

TEST(ReplacingFile, NeverWritesThroughALinkPlantedAtTheTemporaryName) {
    TempDirectory temp;
    temp.WriteFile("elsewhere/victim.txt", "keep me");
    temp.WriteFile("saves/save.xml", "old");
    // Opening the temporary's name in the ordinary way would follow this link and overwrite
    // victim.txt.
    std::filesystem::create_symlink(temp.Path() / "elsewhere/victim.txt", temp.Path() / "saves/save.xml.tmp");
    auto file = platform::ReplacingFile::Create(temp / "saves/save.xml");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("new", 3));
    ASSERT_TRUE(file->Commit());
    EXPECT_EQ(temp.ReadFile("elsewhere/victim.txt"), "keep me");
    // Had the link itself been moved into place, save.xml would now point at the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(temp.Path() / "saves/save.xml"));
    EXPECT_EQ(temp.ReadFile("saves/save.xml"), "new");
}

TEST(ReplacingFile, AStaleTemporaryIsReplacedAndAMissingFolderRefused) {
    TempDirectory temp;
    // Longer than the one byte written below, so any leftover that survived would show in the
    // final content.
    temp.WriteFile("save.xml.tmp", "stale leftovers of a crash");
    auto file = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(file, nullptr);
    file->Write("x", 1);
    ASSERT_TRUE(file->Commit());
    EXPECT_EQ(temp.ReadFile("save.xml"), "x");

    EXPECT_EQ(platform::ReplacingFile::Create(temp / "no/such/folder/save.xml"), nullptr);
}

TEST(ReplacingFile, ANameEndingInASeparatorIsRefusedAndTouchesNothing) {
    TempDirectory temp;
    temp.WriteFile("Saves/.tmp", "a file of the user's");
    // Adding ".tmp" to "Saves/" would give "Saves/.tmp", which is the user's own file here. A
    // backslash at the end counts as a separator as well.
    for (const std::string& destination : {temp / "Saves/", temp / "saves\\", temp / "New/"}) {
        EXPECT_EQ(platform::ReplacingFile::Create(destination), nullptr) << destination;
    }
    EXPECT_EQ(temp.ReadFile("Saves/.tmp"), "a file of the user's");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "New"));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "Saves.tmp"));
}

TEST(ReplacingFile, TwoSavesOfOneFileAtOnceNeverPutTheOthersBytesInPlace) {
    TempDirectory temp;
    temp.WriteFile("save.xml", "old");
    auto first = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Write("first whole", 11));
    // Takes over the temporary's name while the first save is still open.
    auto second = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Write("second ", 7));

    // The first one's temporary is gone, so it cannot put its bytes in place.
    EXPECT_FALSE(first->Commit());
    EXPECT_EQ(temp.ReadFile("save.xml"), "old");
    // The first object must not remove the temporary by name, because that name now belongs to the
    // second, which still has bytes to write.
    first.reset();
    ASSERT_TRUE(second->Write("whole", 5));
    EXPECT_TRUE(second->Commit());
    EXPECT_EQ(temp.ReadFile("save.xml"), "second whole");

    // One dropped unfinished leaves the other's temporary alone.
    first = platform::ReplacingFile::Create(temp / "save.xml");
    // The same takeover again, but this time the first is dropped without trying to commit.
    second = platform::ReplacingFile::Create(temp / "save.xml");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Write("third", 5));
    first.reset();
    EXPECT_TRUE(second->Commit());
    EXPECT_EQ(temp.ReadFile("save.xml"), "third");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "save.xml.tmp"));
}

// A save whose path names something other than a file is refused before any byte is
// written: putting a file in its place would destroy a device or a pipe that others use.
TEST(ReplacingFile, RefusesADestinationThatIsThereButNoFile) {
    namespace fs = std::filesystem;
    TempDirectory temp;
    temp.WriteFile("folder/inside.xml", "keep");
    ASSERT_EQ(mkfifo((temp / "pipe").c_str(), 0644), 0);
    std::vector<std::pair<std::string, fs::file_type>> names = {{"folder", fs::file_type::directory},
                                                                {"pipe", fs::file_type::fifo}};
    // The null device's numbers; making a device node needs the right to.
    if (mknod((temp / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // Added only when the node could be made, so the test also runs without that right.
        names.emplace_back("null", fs::file_type::character);
    }
    for (const auto& [name, type] : names) {
        SCOPED_TRACE(name);
        auto file = platform::ReplacingFile::Create(temp / name);
        // Not fatal, so that the lines below also show what a commit would do to the destination
        // if Create let it through.
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) {
            file->Write("new", 3);
            EXPECT_FALSE(file->Commit());
        }
        // symlink_status looks at the name itself and does not follow links, so a replaced entry
        // shows up as a changed type.
        EXPECT_EQ(fs::symlink_status(temp.Path() / name).type(), type);
        EXPECT_FALSE(fs::exists(temp.Path() / (name + ".tmp")));
    }
    EXPECT_EQ(temp.ReadFile("folder/inside.xml"), "keep");
}

}  // namespace
