#pragma once
// Shared pieces of the document tests: slot (1, 2) on a pool whose block count shows what was
// left behind, and an object that logs every call it receives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"
#include "platform/PlatformText.h"

namespace document_test {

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
    bool m_bFlag = false;
};

// Slot (1, 2) on a pool whose block count shows what was left behind.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() { BrMemoryManager::Get()->SetAllocator(1, 2, &m_kPool); }
    ~DocumentTest() override { BrMemoryManager::Get()->SetAllocator(1, 2, nullptr); }

    std::uint32_t ScratchBlocks() const { return m_kPool.GetAllocationCount(); }

    static constexpr std::uint32_t kPoolBytes = 1024 * 1024;
    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[kPoolBytes]};
    BrPoolAllocator m_kPool{m_pucBytes.get() + 16, kPoolBytes - 16, "Documents"};
};

}  // namespace document_test
