/*
 * Tests how the loader finds a program file, keeps its list of directories and files creators by
 * extension. The file system is replaced by a function that notes each path it is asked for and
 * answers from a set, so the tests can state the exact order of the search. A lookup tries the
 * path as named, then joins its file name to each directory from the newest to the oldest. The
 * loader and the creator table are reached through static calls and shared between tests, so the
 * fixture takes down both after each test.
 */
#include "engine/render/shaders/NiD3DProgramLoader.h"

#include "engine/core/system/NiSystem.h"
#include "engine/render/shaders/NiD3DAssemblyProgramCreator.h"
#include "engine/render/shaders/NiD3DCompiledProgramCreator.h"
#include "tests/engine/render/shaders/ShaderReports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using test_support::ShaderReports;
using Report = ShaderReports::Report;

namespace {

// The file-exists test the loader asks: it notes every path and knows only the files listed.
std::vector<std::string> s_kAsked;
// Paths are matched character by character, so a test must list the joined form with its
// backslash.
std::set<std::string> s_kExisting;
// The path is noted before the answer is known, so misses appear in the list too.
bool FakeExists(const char* pcPath, NiFileMode) {
    s_kAsked.emplace_back(pcPath);
    return s_kExisting.count(pcPath) != 0;
}

class NiD3DProgramLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both lists are static and would otherwise carry paths over from the test before.
        s_kAsked.clear();
        s_kExisting.clear();
        NiSetFileExistsTest(&FakeExists);
        m_pkLoader = NiD3DProgramLoader::Create();
    }
    void TearDown() override {
        // A test may already have destroyed the loader, so this call must also work when there is
        // none. The creator table is not part of the loader object and has its own call.
        NiD3DProgramLoader::Destroy();
        NiD3DProgramLoader::DestroyCreatorTable();
        NiSetFileExistsTest(nullptr);
    }
    // Walks the list in search order. The iterator belongs to the caller, and null marks the end,
    // also for an empty list.
    std::vector<std::string> Directories() const {
        std::vector<std::string> kNames;
        NiD3DProgramLoader::DirectoryIterator kIterator;
        for (const char* pc = m_pkLoader->FirstProgramDirectory(kIterator); pc;
             pc = m_pkLoader->NextProgramDirectory(kIterator)) {
            kNames.emplace_back(pc);
        }
        return kNames;
    }

    ShaderReports m_kReports;
    NiD3DProgramLoader* m_pkLoader = nullptr;
    char m_acPath[260] = {};
};

TEST_F(NiD3DProgramLoaderTest, AnExistingFileIsUsedAsNamedWithoutLookingAtDirectories) {
    // The copy in directory A exists as well, so a search that favoured directories would return
    // the wrong path.
    s_kExisting = {"Shaders/Skin.vso", "A\\Skin.vso"};
    m_pkLoader->AddProgramDirectory("A");
    ASSERT_TRUE(NiD3DProgramLoader::FindProgramFile("Shaders/Skin.vso", m_acPath, sizeof(m_acPath)));
    EXPECT_STREQ(m_acPath, "Shaders/Skin.vso");
    EXPECT_EQ(s_kAsked, std::vector<std::string>{"Shaders/Skin.vso"});
    EXPECT_TRUE(m_kReports.Take().empty());
}

TEST_F(NiD3DProgramLoaderTest, WithoutDirectoriesAMissingFileFailsWithoutReports) {
    // The loader stays silent here and leaves it to the caller to report the missing file.
    EXPECT_FALSE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, sizeof(m_acPath)));
    EXPECT_EQ(s_kAsked, std::vector<std::string>{"Skin.vso"});
    EXPECT_TRUE(m_kReports.Take().empty());
}

TEST_F(NiD3DProgramLoaderTest, TheNewestDirectoryIsTriedFirstEachWithItsOwnJoinAndEachMissReported) {
    m_pkLoader->AddProgramDirectory("A");
    m_pkLoader->AddProgramDirectory("B/");
    // Only the file name and extension of the name are joined to a directory.
    EXPECT_FALSE(NiD3DProgramLoader::FindProgramFile("C:\\Old\\Skin.vso", m_acPath, sizeof(m_acPath)));
    // The full name is asked first, then its folder is dropped. "A" gets a backslash added, while
    // "B/" is already held as "B\" and gets no second one.
    EXPECT_EQ(s_kAsked, (std::vector<std::string>{"C:\\Old\\Skin.vso", "B\\Skin.vso", "A\\Skin.vso"}));
    // Three paths were asked but only the two directory misses are reported, each with the name as
    // it was passed in and not the joined path.
    EXPECT_EQ(m_kReports.Take(),
              (std::vector<Report>{{"Shader program file not found C:\\Old\\Skin.vso in directory B\\\n", 1, true},
                                   {"Shader program file not found C:\\Old\\Skin.vso in directory A\n", 1, true}}));

    s_kExisting = {"A\\Skin.vso"};
    s_kAsked.clear();
    ASSERT_TRUE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, sizeof(m_acPath)));
    EXPECT_STREQ(m_acPath, "A\\Skin.vso");
    // The miss in B is reported even though A then has the file.
    EXPECT_EQ(m_kReports.Take().size(), 1u);
}

TEST_F(NiD3DProgramLoaderTest, AJoinedPathTooLongForTheBufferIsNotTriedButReported) {
    m_pkLoader->AddProgramDirectory("A");
    m_pkLoader->AddProgramDirectory("Long");
    s_kExisting = {"Long\\Skin.vso", "Long\\Skin.v", "A\\Skin.vso"};
    // "Long\Skin.vso" needs 14 characters with its terminator; cut to 12 it would name
    // "Long\Skin.v", another file.
    ASSERT_TRUE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, 12));
    EXPECT_STREQ(m_acPath, "A\\Skin.vso");
    // The path in "Long" is not even asked for. "A\Skin.vso" needs 11 characters with its
    // terminator and so fits into 12.
    EXPECT_EQ(s_kAsked, (std::vector<std::string>{"Skin.vso", "A\\Skin.vso"}));
    EXPECT_EQ(m_kReports.Take(),
              (std::vector<Report>{{"Shader program file not found Skin.vso in directory Long\n", 1, true}}));

    s_kAsked.clear();
    // With 10 characters neither joined path fits, so both directories are reported without being
    // asked.
    EXPECT_FALSE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, 10));
    EXPECT_EQ(s_kAsked, std::vector<std::string>{"Skin.vso"});
    EXPECT_EQ(m_kReports.Take().size(), 2u);
}

// The name may be read from the buffer the path goes into (a name resolved in place).
TEST_F(NiD3DProgramLoaderTest, ANameResolvedInItsOwnBufferIsReadBeforeThePathIsWritten) {
    m_pkLoader->AddProgramDirectory("A");
    m_pkLoader->AddProgramDirectory("B");
    s_kExisting = {"Shaders/Skin.vso", "A\\Skin.vso"};
    std::snprintf(m_acPath, sizeof(m_acPath), "%s", "Shaders/Skin.vso");
    ASSERT_TRUE(NiD3DProgramLoader::FindProgramFile(m_acPath, m_acPath, sizeof(m_acPath)));
    EXPECT_STREQ(m_acPath, "Shaders/Skin.vso");

    std::snprintf(m_acPath, sizeof(m_acPath), "%s", "Skin.vso");
    ASSERT_TRUE(NiD3DProgramLoader::FindProgramFile(m_acPath, m_acPath, sizeof(m_acPath)));
    EXPECT_STREQ(m_acPath, "A\\Skin.vso");
    // A lookup that wrote "B\Skin.vso" over the name before keeping it would report that path here
    // instead of "Skin.vso".
    EXPECT_EQ(m_kReports.Take(),
              (std::vector<Report>{{"Shader program file not found Skin.vso in directory B\n", 1, true}}));
}

TEST_F(NiD3DProgramLoaderTest, WithoutALoaderAMissingFileIsReported) {
    NiD3DProgramLoader::Destroy();
    EXPECT_EQ(NiD3DProgramLoader::Get(), nullptr);
    EXPECT_FALSE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, sizeof(m_acPath)));
    EXPECT_EQ(m_kReports.Take(), (std::vector<Report>{{"No valid shader program factory\n", 1, false}}));
    // The loader is needed only for its directories; a file that exists as named is found without
    // it.
    s_kExisting = {"Skin.vso"};
    EXPECT_TRUE(NiD3DProgramLoader::FindProgramFile("Skin.vso", m_acPath, sizeof(m_acPath)));
}

TEST_F(NiD3DProgramLoaderTest, DirectoriesAreKeptWithBackslashesNewestFirstAndOnceWhateverTheirCase) {
    m_pkLoader->AddProgramDirectory("Shaders/Vertex");
    m_pkLoader->AddProgramDirectory("shaders\\VERTEX");
    m_pkLoader->AddProgramDirectory("SHADERS/vertex");
    m_pkLoader->AddProgramDirectory("");
    m_pkLoader->AddProgramDirectory(nullptr);
    m_pkLoader->AddProgramDirectory("Pixel/");
    // The three spellings count as one directory, kept as first written but with backslashes. Null
    // and empty names are ignored, and a closing slash stays as a backslash.
    EXPECT_EQ(Directories(), (std::vector<std::string>{"Pixel\\", "Shaders\\Vertex"}));

    // A folder that would not fit its 260 characters is not kept.
    m_pkLoader->AddProgramDirectory(std::string(260, 'x').c_str());
    // 259 characters and the terminator fill the 260 exactly, while 260 characters would need 261.
    m_pkLoader->AddProgramDirectory(std::string(259, 'y').c_str());
    EXPECT_EQ(Directories().size(), 3u);

    // Removal compares as adding does, without regard to case or the kind of slash.
    m_pkLoader->RemoveProgramDirectory("shaders/vertex");
    EXPECT_EQ(Directories(), (std::vector<std::string>{std::string(259, 'y'), "Pixel\\"}));
    m_pkLoader->RemoveAllProgramDirectories();
    NiD3DProgramLoader::DirectoryIterator kIterator;
    EXPECT_EQ(m_pkLoader->FirstProgramDirectory(kIterator), nullptr);
}

TEST_F(NiD3DProgramLoaderTest, CreatorsAreFiledByLowerCasedExtensionWithoutADot) {
    // The table points at these local objects without owning them. One is still filed when the
    // test ends, so taking down the table must not touch the creators.
    NiD3DAssemblyProgramCreator kAssembly;
    NiD3DCompiledProgramCreator kCompiled;
    EXPECT_FALSE(NiD3DProgramLoader::HasCreatorTable());
    EXPECT_FALSE(NiD3DProgramLoader::RegisterCreator(".hlsl", &kAssembly));
    EXPECT_FALSE(NiD3DProgramLoader::RegisterCreator(nullptr, &kAssembly));
    EXPECT_FALSE(NiD3DProgramLoader::RegisterCreator(std::string(256, 'v').c_str(), &kAssembly));
    // Refused registrations do not bring the table into being; the first accepted one does.
    EXPECT_FALSE(NiD3DProgramLoader::HasCreatorTable());

    EXPECT_TRUE(NiD3DProgramLoader::RegisterCreator("HLSL", &kAssembly));
    EXPECT_TRUE(NiD3DProgramLoader::HasCreatorTable());
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("hlsl"), &kAssembly);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator(".hlsl"), nullptr);
    // 255 characters is the longest extension accepted, one fewer than the name refused before.
    EXPECT_TRUE(NiD3DProgramLoader::RegisterCreator(std::string(255, 'v').c_str(), &kAssembly));
    EXPECT_TRUE(NiD3DProgramLoader::RegisterCreator("vso", &kCompiled));
    // Filing again under an extension replaces the creator there.
    EXPECT_TRUE(NiD3DProgramLoader::RegisterCreator("hlsl", &kCompiled));
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("Hlsl"), &kCompiled);

    // Goes by creator and not by extension, so both entries of this creator vanish and the other
    // creator's entry stays. The creator replaced under "hlsl" does not come back.
    NiD3DProgramLoader::UnregisterCreator(&kCompiled);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("hlsl"), nullptr);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("vso"), nullptr);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator(std::string(255, 'V').c_str()), &kAssembly);
}

}  // namespace
