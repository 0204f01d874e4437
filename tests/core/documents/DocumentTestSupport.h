#pragma once
// Shared pieces of the document tests: slot (1, 2) on a pool whose block count shows what a
// read left behind, an object that logs every call it receives, and a writer of binary
// documents for the reading tests.

#include "core/documents/BrArchiveWriter.h"
#include "core/documents/BrBrxWriter.h"
#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"
#include "platform/PlatformText.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace document_test {

// A UTF-16 file's bytes for a text: the mark FF FE, then the units little-endian.
inline std::string Utf16File(const std::u16string& kText) {
    std::string kBytes = "\xFF\xFE";
    for (char16_t cUnit : kText) {
        kBytes += static_cast<char>(cUnit & 0xFF);
        kBytes += static_cast<char>(cUnit >> 8);
    }
    return kBytes;
}

inline std::string TextOf(const BrVariant& kValue) {
    char acText[256];
    kValue.ToText(acText, sizeof(acText));
    return acText;
}

using Log = std::vector<std::string>;

// Logs "<name>.<call>(<arguments>)" for every call. Children made through MakeChild belong to it.
class Recorder : public BrSerialisable {
public:
    Recorder(std::string kName, Log* pkLog) : m_kName(std::move(kName)), m_pkLog(pkLog) {}

    void DeclareSchema(BrSchemaNode& kSchema) override {
        Add("DeclareSchema()");
        if (m_fnDeclare) {
            m_fnDeclare(*this, kSchema);
        }
    }
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList&) override {
        Add(std::string("CreateChild(") + pcTag + ")");
        return m_bCreateChildren ? MakeChild(pcTag) : nullptr;
    }
    void OnElementEnd(const char* pcTag) override { Add(std::string("OnElementEnd(") + pcTag + ")"); }
    void SetAttribute(const char* pcName, BrVariant& kValue) override {
        Add(std::string("SetAttribute(") + pcName + "=" + TextOf(kValue) + ")");
    }
    void SetText(const char* pcTag, BrVariant& kValue) override {
        EXPECT_EQ(kValue.GetType(), BrVariant::VariantWideText);
        Add(std::string("SetText(") + pcTag + "," + TextOf(kValue) + ")");
    }
    void OnLoaded(BrSerialisable* pkParent) override {
        Add("OnLoaded(" + (pkParent != nullptr ? static_cast<Recorder*>(pkParent)->m_kName : std::string("null")) +
            ")");
    }

    Recorder* MakeChild(const char* pcTag) {
        m_kChildren.push_back(std::make_unique<Recorder>(pcTag, m_pkLog));
        m_kChildren.back()->m_fnDeclare = m_fnChildDeclare;
        m_kChildren.back()->m_bCreateChildren = m_bCreateChildren;
        return m_kChildren.back().get();
    }
    void Add(const std::string& kCall) { m_pkLog->push_back(m_kName + "." + kCall); }

    std::string m_kName;
    Log* m_pkLog;
    std::function<void(Recorder&, BrSchemaNode&)> m_fnDeclare;
    std::function<void(Recorder&, BrSchemaNode&)> m_fnChildDeclare;
    bool m_bCreateChildren = false;
    std::vector<std::unique_ptr<Recorder>> m_kChildren;
    std::int32_t m_iValue = -1;
    std::int32_t m_iOther = -1;
    std::int32_t m_iThird = -1;
    bool m_bFlag = false;
};

// Slot (1, 2) on a pool; the binary-document mode, the load hook and the formats are put
// back as they were.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() {
        BrMemoryManager::Get()->SetAllocator(1, 2, &m_kPool);
        m_bWasBrxMode = BrDocumentReader::IsBrxMode();
        m_pfnWasHook = BrDocumentReader::GetLoadHook();
        m_pfnWasXml = BrDocumentFormats::GetXmlReader();
        m_pfnWasCsv = BrDocumentFormats::GetCsvReader();
        m_pfnWasXmlWriter = BrDocumentFormats::GetXmlWriterFactory();
    }
    ~DocumentTest() override {
        BrDocumentReader::SetBrxMode(m_bWasBrxMode);
        BrDocumentReader::SetLoadHook(m_pfnWasHook);
        BrDocumentFormats::SetXmlReader(m_pfnWasXml);
        BrDocumentFormats::SetCsvReader(m_pfnWasCsv);
        BrDocumentFormats::SetXmlWriterFactory(m_pfnWasXmlWriter);
        BrDocumentStopFlag = false;
        BrMemoryManager::Get()->SetAllocator(1, 2, nullptr);
    }

    std::uint32_t ScratchBlocks() const { return m_kPool.GetAllocationCount(); }

    // Writes a binary document through the writer and returns its path.
    std::string WriteBrx(const std::string& kName, const std::function<void(BrArchiveWriter&)>& fnWrite) {
        const std::string kPath = m_kDir / kName;
        BrArchiveWriter* pkWriter = BrBrxWriter::Create(kPath.c_str());
        EXPECT_NE(pkWriter, nullptr);
        fnWrite(*pkWriter);
        EXPECT_TRUE(pkWriter->Close());
        return kPath;
    }

    // Room for the binary writer, which takes its 4 MB body from the slot.
    static constexpr std::uint32_t kPoolBytes = 8 * 1024 * 1024;
    test_support::TempDirectory m_kDir;
    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[kPoolBytes]};
    BrPoolAllocator m_kPool{m_pucBytes.get() + 16, kPoolBytes - 16, "Documents"};

private:
    bool m_bWasBrxMode;
    BrDocumentReader::LoadHook m_pfnWasHook;
    BrDocumentFormats::ReadFunction m_pfnWasXml;
    BrDocumentFormats::ReadFunction m_pfnWasCsv;
    BrArchiveWriterFactory m_pfnWasXmlWriter;
};

}  // namespace document_test
