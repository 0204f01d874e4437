/*
 * Builds small pack files in a temporary working folder and reads them back through BrPackArchive,
 * checking both the bytes on the disk and what callers get. The usual path is to write with one
 * archive object, close it, and open the pack again with a second object to find, read and seek.
 * BuildPack makes one three-file pack whose offsets and sizes several tests rely on, so changing
 * its files or their order changes expected numbers elsewhere. Other tests lay out or damage the
 * bytes by hand to reach limits and failures.
 */
#include "core/pack/BrPackArchive.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

using namespace std::string_literals;

using test_support::TempDirectory;

// Packs name their files relative to the working folder, so each test works inside its own.
class PackArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_kPrevious = std::filesystem::current_path();
        std::filesystem::current_path(m_kTemp.Path());
    }
    // GoogleTest runs this before the fixture's members are destroyed, so the process has left the
    // temporary folder by the time m_kTemp goes.
    void TearDown() override { std::filesystem::current_path(m_kPrevious); }

    std::string ReadWhole(BrPackArchive& kArchive, const char* pcPath) {
        BrFileHandle* pkHandle = kArchive.Open(pcPath, "rb");
        if (pkHandle == nullptr) return "<none>";
        std::string kBytes;
        // Shorter than the entries of nine and fifteen bytes, so the place must carry over between
        // calls: 15 bytes come as 7, 7 and 1.
        char acBuffer[7];
        std::size_t uiRead;
        while ((uiRead = kArchive.Read(acBuffer, 1, sizeof(acBuffer), pkHandle)) > 0) kBytes.append(acBuffer, uiRead);
        kArchive.Close(pkHandle);
        return kBytes;
    }

    // Packs three files in the order levels, ai, readme. Two of the paths given to AddFile differ
    // from the disk in case and separators, so opening them has to cope with that too. A failed
    // ASSERT_TRUE leaves only this function; the calling test goes on.
    void BuildPack(const char* pcPack) {
        m_kTemp.WriteFile("Scripts/levels.xml", "<levels/>");
        m_kTemp.WriteFile("Scripts/ai.xml", "<ai>behave</ai>");
        m_kTemp.WriteFile("readme.txt", "pack me");
        BrPackArchive kWriter;
        ASSERT_TRUE(kWriter.OpenArchive(pcPack, true));
        kWriter.AddFile("scripts\\levels.xml");
        kWriter.AddFile(".\\Scripts\\AI.xml");
        kWriter.AddFile("readme.txt");
        kWriter.CloseArchive();
    }

    TempDirectory m_kTemp;
    std::filesystem::path m_kPrevious;
};

// Pins the layout: a 32-byte header, the data, a directory of twelve bytes an entry, then the
// names. With 31 data bytes the directory starts at 32 + 31 = 63 and, being 3 x 12 = 36 bytes
// long, ends at 99, where the names begin.
TEST_F(PackArchiveTest, WritesTheHeaderDirectoryAndNamesInTheirFixedLayout) {
    BuildPack("Scripts.pak");
    const std::string kBytes = m_kTemp.ReadFile("Scripts.pak");
    // Copies the bytes out because the directory starts at the odd offset 63, where a direct
    // 32-bit read would be misaligned.
    const auto u32 = [&](std::size_t uiOffset) {
        std::uint32_t uiValue;
        std::memcpy(&uiValue, kBytes.data() + uiOffset, 4);
        return uiValue;
    };
    // Data: "<levels/>" (9) + "<ai>behave</ai>" (15) + "pack me" (7) = 31 bytes.
    EXPECT_EQ(u32(0), 0x34FDF66Au);
    EXPECT_EQ(u32(4), 3u);
    EXPECT_EQ(u32(8), 31u + 32u);
    EXPECT_EQ(u32(12), 36u);
    EXPECT_EQ(u32(16), 31u + 36u + 32u);
    // The s suffix keeps the embedded zeros, so size() counts each terminator: 19 + 15 + 11 = 45.
    // The names stay in the order the files were added, unlike the directory entries below.
    const std::string kNames = "SCRIPTS/LEVELS.XML\0SCRIPTS/AI.XML\0README.TXT\0"s;
    EXPECT_EQ(u32(20), kNames.size());
    EXPECT_EQ(u32(24), 32u);
    EXPECT_EQ(u32(28), 31u);
    EXPECT_EQ(kBytes.substr(32, 31), "<levels/><ai>behave</ai>pack me");
    // Sorted by name: README.TXT, SCRIPTS/AI.XML, SCRIPTS/LEVELS.XML.
    EXPECT_EQ(u32(63), 24u);
    // An entry is data offset, name offset and size. README.TXT was added last, so its data
    // follows 9 + 15 = 24 bytes and its name 19 + 15 = 34, although it comes first in the
    // directory.
    EXPECT_EQ(u32(67), 34u);
    EXPECT_EQ(u32(71), 7u);
    EXPECT_EQ(u32(75), 9u);
    EXPECT_EQ(u32(79), 19u);
    EXPECT_EQ(u32(83), 15u);
    EXPECT_EQ(u32(87), 0u);
    EXPECT_EQ(u32(91), 0u);
    EXPECT_EQ(u32(95), 9u);
    EXPECT_EQ(kBytes.substr(99), kNames);
}

TEST_F(PackArchiveTest, FindsNamesWhateverTheirCasePrefixOrSeparators) {
    BuildPack("Scripts.pak");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("scripts.PAK", false));
    for (const char* pcPath : {"Scripts/ai.xml", "SCRIPTS\\AI.XML", ".\\scripts\\ai.xml", "..\\Scripts/Ai.Xml"}) {
        const BrPackEntry* pkEntry = kArchive.Find(pcPath);
        ASSERT_NE(pkEntry, nullptr) << pcPath;
        EXPECT_STREQ(kArchive.GetEntryName(*pkEntry), "SCRIPTS/AI.XML");
    }
    // A leading slash is part of the name, so this looks for "/SCRIPTS/AI.XML". The next two are
    // near misses in a sorted list: one is only the beginning of a stored name, the other would
    // sort between two stored names.
    EXPECT_EQ(kArchive.Find("/Scripts/ai.xml"), nullptr);
    EXPECT_EQ(kArchive.Find("Scripts/ai"), nullptr);
    EXPECT_EQ(kArchive.Find("Scripts/b.xml"), nullptr);
    EXPECT_NE(kArchive.Find("readme.txt"), nullptr);
    EXPECT_NE(kArchive.Find("scripts/levels.xml"), nullptr);
}

TEST_F(PackArchiveTest, ReadsPackedFilesBeforeDiskFilesAndFallsBackToTheDisk) {
    BuildPack("Scripts.pak");
    // The disk copy now differs from the packed one, so the bytes read below tell which of the two
    // was opened.
    m_kTemp.WriteFile("Scripts/ai.xml", "changed on disk");
    m_kTemp.WriteFile("loose.txt", "loose");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Scripts.pak", false));
    EXPECT_EQ(ReadWhole(kArchive, "scripts\\ai.xml"), "<ai>behave</ai>");
    EXPECT_EQ(ReadWhole(kArchive, "Scripts/levels.xml"), "<levels/>");
    EXPECT_EQ(ReadWhole(kArchive, "LOOSE.txt"), "loose");
    EXPECT_EQ(kArchive.Open("missing.txt", "rb"), nullptr);
    EXPECT_TRUE(kArchive.Exists("loose.txt"));
    EXPECT_TRUE(kArchive.Exists("readme.TXT"));
    EXPECT_FALSE(kArchive.Exists("missing.txt"));
    // A packed file needs no copy on the disk to exist.
    std::filesystem::remove(m_kTemp.Path() / "readme.txt");
    EXPECT_TRUE(kArchive.Exists("readme.TXT"));
    // A folder on the disk is no file.
    EXPECT_FALSE(kArchive.Exists("Scripts"));
    EXPECT_EQ(kArchive.Open("scripts", "rb"), nullptr);
}

TEST_F(PackArchiveTest, ReadsStopAtTheEndOfTheEntryAndSeeksFollowTheStandardOrigins) {
    BuildPack("Scripts.pak");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Scripts.pak", false));
    BrFileHandle* pkHandle = kArchive.Open("Scripts/ai.xml", "rb");
    ASSERT_NE(pkHandle, nullptr);

    // Origins 0, 1 and 2 count from the start, the current place and the end. Places are relative
    // to the entry, so its end is 15 and not an offset in the pack file.
    EXPECT_EQ(kArchive.Seek(pkHandle, 0, 2), 0);
    EXPECT_EQ(kArchive.Tell(pkHandle), 15);
    EXPECT_EQ(kArchive.Seek(pkHandle, 4, 0), 0);
    char acBuffer[64] = {};
    // Only 15 - 4 = 11 bytes are left in the entry; those of readme.txt, packed right behind it,
    // must not follow.
    EXPECT_EQ(kArchive.Read(acBuffer, 1, sizeof(acBuffer), pkHandle), 11u);
    EXPECT_EQ(std::string(acBuffer, 11), "behave</ai>");
    EXPECT_EQ(kArchive.Read(acBuffer, 1, 1, pkHandle), 0u);
    EXPECT_EQ(kArchive.Seek(pkHandle, -5, 1), 0);
    EXPECT_EQ(kArchive.Read(acBuffer, 1, 5, pkHandle), 5u);
    EXPECT_EQ(std::string(acBuffer, 5), "</ai>");
    // Origin 7 is none of the three: the call reports success and leaves the place at 15.
    EXPECT_EQ(kArchive.Seek(pkHandle, 3, 7), 0);
    EXPECT_EQ(kArchive.Tell(pkHandle), 15);
    // This puts the place at 15 - 40 = -25. Reading there gives nothing, rather than bytes of the
    // entry packed before this one.
    kArchive.Seek(pkHandle, -40, 1);
    EXPECT_EQ(kArchive.Read(acBuffer, 1, 5, pkHandle), 0u);

    // Two handles share the pack's file; each keeps its own place.
    BrFileHandle* pkOther = kArchive.Open("readme.txt", "rb");
    // The handles take turns, so each read has to bring the shared file to its own place first:
    // bytes 0 to 3 of ai.xml, 0 to 3 of readme.txt, then 4 to 7 of ai.xml.
    kArchive.Seek(pkHandle, 0, 0);
    kArchive.Read(acBuffer, 1, 4, pkHandle);
    kArchive.Read(acBuffer + 4, 1, 4, pkOther);
    kArchive.Read(acBuffer + 8, 1, 4, pkHandle);
    EXPECT_EQ(std::string(acBuffer, 12), "<ai>packbeha");
    // A second handle on the same entry starts at its first byte, wherever the first
    // handle's reads left the pack's file.
    BrFileHandle* pkSame = kArchive.Open("Scripts/ai.xml", "rb");
    kArchive.Seek(pkHandle, 0, 0);
    kArchive.Read(acBuffer, 1, 4, pkHandle);
    // The buffer already holds "<ai>" from the read before, so the count has to be checked for the
    // compare below to mean anything.
    ASSERT_EQ(kArchive.Read(acBuffer, 1, 4, pkSame), 4u);
    EXPECT_EQ(std::string(acBuffer, 4), "<ai>");
    kArchive.Close(pkSame);
    kArchive.Close(pkOther);
    kArchive.Close(pkHandle);
}

TEST_F(PackArchiveTest, ASeekWhosePlaceAPackedPositionCannotHoldIsRefusedAndMovesNothing) {
    BuildPack("Scripts.pak");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Scripts.pak", false));
    BrFileHandle* pkHandle = kArchive.Open("Scripts/ai.xml", "rb");
    ASSERT_NE(pkHandle, nullptr);
    struct Case {
        long m_lStart;
        long m_lOffset;
        int m_iOrigin;
    };
    // A place is held in 32 signed bits while offsets come as long, which must have 64 bits for
    // these literals. The sum decides: 0x7FFFFFF0 + 0x100 goes over the upper bound, and from the
    // end 15 - 0x80000010 is -0x80000001, one below the lowest place.
    const Case kCases[] = {
        {0, 0x100000004L, 0},   // 4 GiB past the start is not the file's fifth byte
        {0, -0x100000000L, 0},
        {0x7FFFFFF0L, 0x100, 1},
        {-0x7FFFFFF0L, -0x100, 1},
        {0, 0x7FFFFFFFL, 2},
        {0, -0x80000010L, 2},
        // Offsets so far out that adding them to the place they start from overflows.
        {4, std::numeric_limits<long>::max(), 1},
        {-4, std::numeric_limits<long>::min(), 1},
        {0, std::numeric_limits<long>::max(), 2},
    };
    char acBuffer[4];
    for (const Case& kCase : kCases) {
        kArchive.Seek(pkHandle, kCase.m_lStart, 0);
        EXPECT_EQ(kArchive.Seek(pkHandle, kCase.m_lOffset, kCase.m_iOrigin), -1) << kCase.m_lOffset;
        EXPECT_EQ(kArchive.Tell(pkHandle), kCase.m_lStart) << kCase.m_lOffset;
    }
    ASSERT_EQ(kArchive.Seek(pkHandle, 4, 0), 0);
    // Cut to 32 bits this offset would be 0 and the call would seem to work; being refused, it
    // leaves the place at 4 for the read below.
    EXPECT_EQ(kArchive.Seek(pkHandle, 0x100000000L, 1), -1);
    ASSERT_EQ(kArchive.Read(acBuffer, 1, 4, pkHandle), 4u);
    EXPECT_EQ(std::string(acBuffer, 4), "beha");
    kArchive.Close(pkHandle);
}

// An entry larger than a packed position can count: reading on from just before that
// bound stops at it, and the next read gives nothing, instead of the position wrapping.
TEST_F(PackArchiveTest, ReadsOfAnEntryPastTheLargestPositionStopAtThatPosition) {
    // Fits the directory's unsigned 32 bits, but the entry's last bytes lie beyond the largest
    // signed place, 0x7FFFFFFF.
    constexpr std::uint32_t kSize = 0x80000010u;
    const auto u32 = [](std::uint32_t uiValue) { return std::string(reinterpret_cast<const char*>(&uiValue), 4); };
    const std::string kHeader = u32(0x34FDF66Au) + u32(1) + u32(32 + kSize) + u32(12) + u32(32 + kSize + 12) +
                                u32(4) + u32(32) + u32(kSize);
    const std::string kTables = u32(0) + u32(0) + u32(kSize) + "BIG\0"s;
    m_kTemp.WriteFile("Big.pak", kHeader);
    // The data area is left a hole, so the pack takes next to no room.
    std::filesystem::resize_file(m_kTemp.Path() / "Big.pak", 32 + std::uintmax_t{kSize});
    {
        // Appending puts the directory and the name right behind the hole, at the offset 32 +
        // kSize that the header gives.
        std::ofstream kOut(m_kTemp.Path() / "Big.pak", std::ios::binary | std::ios::app);
        kOut << kTables;
    }
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Big.pak", false));
    BrFileHandle* pkHandle = kArchive.Open("big", "rb");
    ASSERT_NE(pkHandle, nullptr);
    ASSERT_EQ(kArchive.Seek(pkHandle, 0x7FFFFFF0L, 0), 0);
    char acBuffer[64];
    // The entry still has 32 bytes from here, so the 15 come from the bound on the place:
    // 0x7FFFFFFF - 0x7FFFFFF0 = 15.
    EXPECT_EQ(kArchive.Read(acBuffer, 1, sizeof(acBuffer), pkHandle), 15u);
    EXPECT_EQ(kArchive.Tell(pkHandle), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(kArchive.Read(acBuffer, 1, sizeof(acBuffer), pkHandle), 0u);
    EXPECT_EQ(kArchive.Tell(pkHandle), std::numeric_limits<std::int32_t>::max());
    kArchive.Close(pkHandle);
}

TEST_F(PackArchiveTest, AFileThatCannotBeOpenedIsAddedEmpty) {
    BrPackArchive kWriter;
    ASSERT_TRUE(kWriter.OpenArchive("Empty.pak", true));
    // Neither the missing file nor the null path may keep the pack from being finished; the
    // missing one is still entered under its name.
    kWriter.AddFile("Missing\\file.xml");
    kWriter.AddFile(nullptr);
    kWriter.CloseArchive();
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Empty.pak", false));
    const BrPackEntry* pkEntry = kArchive.Find("missing/FILE.xml");
    ASSERT_NE(pkEntry, nullptr);
    EXPECT_EQ(pkEntry->m_uiSize, 0u);
    EXPECT_EQ(ReadWhole(kArchive, "missing/file.xml"), "");
}

// The data area is placed by 32-bit offsets: a file too large for what is left of it is
// entered empty, and the files added after it keep their own bytes.
TEST_F(PackArchiveTest, AFileTooLargeForTheDataAreaIsAddedEmptyAndTheOthersKeepTheirBytes) {
    m_kTemp.WriteFile("first.txt", "first");
    m_kTemp.WriteFile("second.txt", "second");
    m_kTemp.WriteFile("huge.bin", "");
    // A hole of just over 4 GiB, which takes next to no room.
    std::filesystem::resize_file(m_kTemp.Path() / "huge.bin", (std::uintmax_t{1} << 32) + 5);
    BrPackArchive kWriter;
    ASSERT_TRUE(kWriter.OpenArchive("Huge.pak", true));
    kWriter.AddFile("first.txt");
    // Cut to 32 bits its size would be 5, which would seem to fit, so the size has to be judged in
    // full.
    kWriter.AddFile("huge.bin");
    kWriter.AddFile("second.txt");
    kWriter.CloseArchive();
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Huge.pak", false));
    const BrPackEntry* pkHuge = kArchive.Find("huge.bin");
    ASSERT_NE(pkHuge, nullptr);
    EXPECT_EQ(pkHuge->m_uiSize, 0u);
    EXPECT_EQ(ReadWhole(kArchive, "first.txt"), "first");
    EXPECT_EQ(ReadWhole(kArchive, "second.txt"), "second");
    // Only "first" and "second" count: 5 + 6 = 11. The bound on the file size below shows that no
    // large part of the huge file was left in the pack.
    EXPECT_EQ(kArchive.GetHeader().m_uiDataSize, 11u);
    EXPECT_LT(std::filesystem::file_size(m_kTemp.Path() / "Huge.pak"), 1024u);
}

// The bytes come from the path given, even where the stored name differs from it.
TEST_F(PackArchiveTest, AddedFilesAreReadFromThePathGiven) {
    m_kTemp.WriteFile("data/level.xml", "<level/>");
    m_kTemp.WriteFile("top.txt", "top");
    // Only the dot is dropped from "./data/level.xml", so the stored name is "/DATA/LEVEL.XML".
    // Opened as a path, that would start at the root folder and miss the file.
    const char* const apcPaths[] = {"./data/level.xml", "./top.txt"};
    const char* const apcContents[] = {"<level/>", "top"};
    for (std::size_t i = 0; i < std::size(apcPaths); ++i) {
        BrPackArchive kWriter;
        ASSERT_TRUE(kWriter.OpenArchive("Given.pak", true));
        kWriter.AddFile(apcPaths[i]);
        kWriter.CloseArchive();
        BrPackArchive kArchive;
        ASSERT_TRUE(kArchive.OpenArchive("Given.pak", false));
        ASSERT_NE(kArchive.Find(apcPaths[i]), nullptr) << apcPaths[i];
        EXPECT_EQ(ReadWhole(kArchive, apcPaths[i]), apcContents[i]) << apcPaths[i];
    }
}

// Each case changes one thing in a copy of the good pack, so a refusal can be traced to it. The
// byte positions are those pinned by the layout test and move if BuildPack changes.
TEST_F(PackArchiveTest, ADamagedPackHoldsNothingAndEveryPathFallsBackToTheDisk) {
    BuildPack("Scripts.pak");
    const std::string kGood = m_kTemp.ReadFile("Scripts.pak");
    m_kTemp.WriteFile("loose.txt", "loose");

    struct Damage {
        const char* pcWhat;
        std::string kBytes;
    };
    std::string kBadMagic = kGood;
    kBadMagic[0] = 'X';
    std::string kHugeCount = kGood;
    // The top byte of the little-endian count at offset 4: three files become 0x7F000003.
    kHugeCount[7] = '\x7F';
    std::string kNameOutside = kGood;
    kNameOutside[67] = '\x7F';  // first entry's name offset
    std::string kDataOutside = kGood;
    kDataOutside[71] = '\x7F';  // first entry's size
    std::string kUnterminated = kGood.substr(0, kGood.size() - 1) + "X";
    std::string kNameAtTableEnd = kGood;
    // Valid offsets run from 0 to 44, so this is the smallest one outside the table.
    kNameAtTableEnd[67] = '\x2D';  // first entry's name offset: the name table's size, 45
    std::string kLongDirectory = kGood;
    kLongDirectory[12] = '\x30';  // directory size 48 for three entries
    std::string kDataPastFile = kGood;
    kDataPastFile[31] = '\x7F';  // data size
    const Damage aDamage[] = {{"truncated header", kGood.substr(0, 20)},
                              {"truncated names", kGood.substr(0, kGood.size() - 4)},
                              {"wrong magic", kBadMagic},
                              {"file count past the directory", kHugeCount},
                              {"name offset outside the table", kNameOutside},
                              {"entry past the data", kDataOutside},
                              {"last name without terminator", kUnterminated},
                              {"name offset at the end of the table", kNameAtTableEnd},
                              {"directory size not twelve bytes an entry", kLongDirectory},
                              {"data area past the end of the file", kDataPastFile}};
    for (const Damage& kCase : aDamage) {
        m_kTemp.WriteFile("Bad.pak", kCase.kBytes);
        BrPackArchive kArchive;
        // A failed open leaves an object that can still be used: it finds no entry, not even one
        // the damaged file lists intact, and it opens disk files.
        EXPECT_FALSE(kArchive.OpenArchive("Bad.pak", false)) << kCase.pcWhat;
        EXPECT_EQ(kArchive.Find("readme.txt"), nullptr) << kCase.pcWhat;
        EXPECT_EQ(ReadWhole(kArchive, "loose.txt"), "loose") << kCase.pcWhat;
    }
    BrPackArchive kMissing;
    EXPECT_FALSE(kMissing.OpenArchive("NoSuch.pak", false));
    EXPECT_EQ(ReadWhole(kMissing, "loose.txt"), "loose");
}

TEST_F(PackArchiveTest, APackOfNoFilesOpensAndEveryPathFallsBackToTheDisk) {
    BrPackArchive kWriter;
    ASSERT_TRUE(kWriter.OpenArchive("None.pak", true));
    kWriter.CloseArchive();
    ASSERT_EQ(std::filesystem::file_size(m_kTemp.Path() / "None.pak"), 32u);
    m_kTemp.WriteFile("loose.txt", "loose");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("None.pak", false));
    EXPECT_EQ(kArchive.GetHeader().m_uiFileCount, 0u);
    EXPECT_EQ(kArchive.Find("loose.txt"), nullptr);
    EXPECT_EQ(ReadWhole(kArchive, "loose.txt"), "loose");
}

// Packed entries are read-only: a writing or appending mode opens the disk file even where
// the pack holds the name.
TEST_F(PackArchiveTest, WritingModesOpenTheDiskFileEvenForAPackedName) {
    BuildPack("Scripts.pak");
    BrPackArchive kArchive;
    ASSERT_TRUE(kArchive.OpenArchive("Scripts.pak", false));
    // The tag in the handle tells a packed file from a disk file, so the effect of the mode shows
    // without moving any bytes.
    const std::pair<const char*, std::uint32_t> aModes[] = {
        {"rb", BrPackFile::kTag}, {"r", BrPackFile::kTag},  {"wb", BrDiskFile::kTag},
        {"w+b", BrDiskFile::kTag}, {"ab", BrDiskFile::kTag}, {"a+b", BrDiskFile::kTag}};
    for (const auto& [pcMode, uiTag] : aModes) {
        BrFileHandle* pkHandle = kArchive.Open("readme.txt", pcMode);
        ASSERT_NE(pkHandle, nullptr) << pcMode;
        EXPECT_EQ(pkHandle->m_uiTag, uiTag) << pcMode;
        kArchive.Close(pkHandle);
    }
}

TEST_F(PackArchiveTest, ThePackOfTheProcessLivesFromOpenToClose) {
    BuildPack("Scripts.pak");
    // Holds only if no earlier test in the process left a global pack open, so a test that opens
    // one has to close it.
    EXPECT_EQ(BrPackArchive::GetGlobal(), nullptr);
    BrPackArchive* pkGlobal = BrPackArchive::OpenGlobal("Scripts.pak");
    ASSERT_NE(pkGlobal, nullptr);
    EXPECT_EQ(BrPackArchive::GetGlobal(), pkGlobal);
    EXPECT_NE(pkGlobal->Find("readme.txt"), nullptr);
    BrPackArchive::CloseGlobal();
    EXPECT_EQ(BrPackArchive::GetGlobal(), nullptr);
}

TEST(PackNames, AreNormalisedToUpperCaseForwardSlashesWithoutLeadingDots) {
    std::string kName;
    // ".\" and "..\" go together with their backslash, but of "./" only the dot goes, so "./rel"
    // keeps its slash and is a different name from "rel".
    const std::pair<const char*, const char*> aCases[] = {{"..\\Data\\Levels\\a.xml", "DATA/LEVELS/A.XML"},
                                                          {".\\x", "X"},
                                                          {"/abs/x", "/ABS/X"},
                                                          {"./rel", "/REL"},
                                                          {"MiXeD/Case", "MIXED/CASE"}};
    for (const auto& [pcPath, pcExpected] : aCases) {
        EXPECT_TRUE(BrPackArchive::NormaliseName(pcPath, kName));
        EXPECT_EQ(kName, pcExpected);
    }
    // 511 characters is the longest path taken; one more is refused through the return value.
    EXPECT_FALSE(BrPackArchive::NormaliseName(std::string(512, 'a').c_str(), kName));
    EXPECT_TRUE(BrPackArchive::NormaliseName(std::string(511, 'a').c_str(), kName));
}

}  // namespace
