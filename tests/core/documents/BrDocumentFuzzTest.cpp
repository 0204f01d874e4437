// Damaged binary documents read through the document reader into objects that bind every
// kind of member, make children by every route and read sub-elements: each must read, or
// fall back to the "Dummy" document, without any access out of bounds (the sanitizers
// watch) and without leaving a block behind. The corpus holds seeds and the smallest inputs
// of a coverage-guided fuzzing run; the mutation rounds go on from the seeds.

#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "tests/core/documents/DocumentTestSupport.h"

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

class Bound : public BrSerialisable {
public:
    Bound(std::vector<std::unique_ptr<Bound>>* pkAll, int iDepth) : m_pkAll(pkAll), m_iDepth(iDepth) {}
    ~Bound() override {
        BrGetAllocator(1, 3)->FreeCopy(m_pcText);
        BrGetAllocator(1, 3)->FreeCopy(m_pcWText);
    }

    static BrSerialisable* Make(BrSerialisable* pkParent, const char*) {
        auto* pkBound = static_cast<Bound*>(pkParent);
        if (pkBound->m_pkAll->size() >= 2000) {
            return nullptr;
        }
        pkBound->m_pkAll->push_back(std::make_unique<Bound>(pkBound->m_pkAll, pkBound->m_iDepth + 1));
        return pkBound->m_pkAll->back().get();
    }
    static BrSerialisable* MakeWithAttributes(BrSerialisable* pkParent, const char* pcTag, BrAttributeList&) {
        return Make(pkParent, pcTag);
    }

    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.BindFloat("f", m_fFloat, 1);
        kSchema.BindDouble("d", m_dDouble, 1);
        kSchema.BindInt("i", m_iInt, 1);
        kSchema.BindUInt("u", m_uiUInt, 1);
        kSchema.BindShort("s", m_sShort, 1);
        kSchema.BindInt8("c", m_cInt8, 1);
        kSchema.BindUInt8("uc", m_ucUInt8, 1);
        kSchema.BindUInt16("us", m_usUInt16, 1);
        kSchema.BindInt64("ll", m_llInt64, 1);
        kSchema.BindUInt64("ull", m_ullUInt64, 1);
        kSchema.BindBool("b", m_bBool, true);
        kSchema.BindString("str", m_kString, "x");
        kSchema.BindWString("wstr", m_kWString, u"x");
        kSchema.BindAllocatedText("at", m_pcText, "x", 1, 3);
        kSchema.BindAllocatedWText("aw", m_pcWText, u"x", 1, 3);
        kSchema.BindText64("t64", m_ac64, "x");
        kSchema.BindText128("t128", m_ac128, "x");
        kSchema.BindText256("t256", m_ac256, "x");
        kSchema.BindTextBuffer("small", m_acSmall, sizeof(m_acSmall), "x");
        kSchema.BindWText256("w", m_acWide, u"x");
        kSchema.BindCallback("stop", [](BrSerialisable*, const char*, BrVariant& kValue) {
            bool bStop = false;
            kValue.ToBool(bStop);
            BrDocumentStopFlag = BrDocumentStopFlag || bStop;
        });
        kSchema.RegisterChild("A", &Make);
        kSchema.RegisterChildWithAttributes("B", &MakeWithAttributes);
        if (BrSchemaNode* pkSub = kSchema.GetChildSchema("S")) {
            pkSub->BindInt("i", m_iInt, 2);
            pkSub->GetChildSchema("T");
            pkSub->RegisterChild("A", &Make);
            pkSub->SetTextHook([](BrSerialisable*, BrVariant& kValue) {
                BrString kText;
                kValue.ToString(kText);
            });
        }
    }
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override {
        return m_iDepth % 2 != 0 ? MakeWithAttributes(this, pcTag, kAttributes) : nullptr;
    }
    void SetAttribute(const char*, BrVariant& kValue) override {
        BrWString kText;
        kValue.ToWString(kText);
    }
    void SetText(const char*, BrVariant& kValue) override {
        char acText[16];
        kValue.ToText(acText, sizeof(acText));
    }

private:
    std::vector<std::unique_ptr<Bound>>* m_pkAll;
    int m_iDepth;
    float m_fFloat = 0;
    double m_dDouble = 0;
    std::int32_t m_iInt = 0;
    std::uint32_t m_uiUInt = 0;
    std::int16_t m_sShort = 0;
    std::int8_t m_cInt8 = 0;
    std::uint8_t m_ucUInt8 = 0;
    std::uint16_t m_usUInt16 = 0;
    std::int64_t m_llInt64 = 0;
    std::uint64_t m_ullUInt64 = 0;
    bool m_bBool = false;
    BrString m_kString;
    BrWString m_kWString;
    char* m_pcText = nullptr;
    char16_t* m_pcWText = nullptr;
    char m_ac64[64] = {};
    char m_ac128[128] = {};
    char m_ac256[256] = {};
    char m_acSmall[5] = {};
    char16_t m_acWide[256] = {};
};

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
