// Damaged binary documents read through the document reader into objects that bind every
// kind of member, make children by every route and read sub-elements: each must read, or
// fall back to the "Dummy" document, without any access out of bounds (the sanitizers
// watch) and without leaving a block behind. The corpus holds seeds and the smallest inputs
// of a coverage-guided fuzzing run; the mutation rounds go on from the seeds.

#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "tests/core/documents/DocumentTestSupport.h"
#include "tests/support/BoundDocumentObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using document_test::DocumentTest;

using Bound = fuzz_support::BoundDocumentObject;

class DocumentFuzzTest : public DocumentTest {
protected:
    DocumentFuzzTest() { BrDocumentReader::SetBrxMode(true); }

    void ReadWhatever(const std::string& kBytes) {
        m_kDir.WriteFile("case.brx", kBytes);
        const std::uint32_t uiBefore = ScratchBlocks();
        std::vector<std::unique_ptr<Bound>> kAll;
        Bound kRoot(&kAll, 0);
        { BrDocumentReader kReader((m_kDir / "case.xml").c_str(), &kRoot); }
        ASSERT_EQ(ScratchBlocks(), uiBefore);
    }

    static std::vector<std::string> Corpus(const char* pcPrefix) {
        std::vector<std::filesystem::path> kPaths;
        for (const auto& kEntry : std::filesystem::directory_iterator(CAREMONT_BRX_CORPUS_DIR)) {
            if (kEntry.path().filename().string().rfind(pcPrefix, 0) == 0) {
                kPaths.push_back(kEntry.path());
            }
        }
        std::sort(kPaths.begin(), kPaths.end());
        std::vector<std::string> kFiles;
        for (const auto& kPath : kPaths) {
            std::ifstream kFile(kPath, std::ios::binary);
            std::stringstream kBytes;
            kBytes << kFile.rdbuf();
            kFiles.push_back(kBytes.str());
        }
        return kFiles;
    }
};

TEST_F(DocumentFuzzTest, ReplaysTheCorpus) {
    const std::vector<std::string> kFiles = Corpus("");
    EXPECT_GE(kFiles.size(), 60u);
    for (const std::string& kBytes : kFiles) {
        ReadWhatever(kBytes);
    }
}

TEST_F(DocumentFuzzTest, MutatedSeedsReadOrFallBackSafely) {
    const std::vector<std::string> kSeeds = Corpus("seed");
    ASSERT_FALSE(kSeeds.empty());
    std::mt19937 kRandom(20261214);
    for (int iRound = 0; iRound < 600; ++iRound) {
        std::string kBytes = kSeeds[iRound % kSeeds.size()];
        const int iMutations = 1 + static_cast<int>(kRandom() % 6);
        for (int m = 0; m < iMutations && !kBytes.empty(); ++m) {
            const std::size_t uiAt = kRandom() % kBytes.size();
            switch (kRandom() % 5) {
                case 0: kBytes[uiAt] = static_cast<char>(kRandom()); break;
                case 1: kBytes[uiAt] = static_cast<char>(kBytes[uiAt] ^ (1 << (kRandom() % 8))); break;
                case 2: kBytes.resize(uiAt); break;
                case 3: kBytes.insert(uiAt, kBytes.substr(uiAt, kRandom() % 16)); break;
                default: kBytes[uiAt] = static_cast<char>(kRandom() % 2 == 0 ? 0x00 : 0x20); break;
            }
        }
        ReadWhatever(kBytes);
    }
}

}  // namespace
