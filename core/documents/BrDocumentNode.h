#pragma once
// A schema-less element of a data document: its tag, its attributes as read, its text and
// its child nodes, all written back when saved. The developer tools read XML documents into
// such trees and save them as binary documents. Every allocation comes from the slots given
// to the tree's root.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"

#include <cstdint>

class BrDocumentRoot;

class BrDocumentNode : public BrSerialisable {
public:
    static constexpr std::uint32_t kNameCapacity = 256;
    // Saving and destruction walk the tree recursively: elements nested deeper than this
    // are passed over when a document is read into the tree.
    static constexpr std::uint32_t kMaxDepth = 1024;

    BrDocumentNode(BrDocumentRoot* pkRoot, const char* pcName, std::uint32_t uiDepth);
    ~BrDocumentNode() override;
    BrDocumentNode(const BrDocumentNode&) = delete;
    BrDocumentNode& operator=(const BrDocumentNode&) = delete;

    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override;
    // Each text replaces the previous one.
    void SetText(const char* pcTag, BrVariant& kValue) override;
    // Every attribute as UTF-16 text, then the text when it is not empty, then the children.
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;

    const char* GetName() const { return m_acName; }
    const BrList<BrAttribute>& GetAttributes() const { return m_kAttributes; }
    const BrVariant& GetText() const { return m_kText; }
    const BrList<BrDocumentNode>& GetChildren() const { return m_kChildren; }

protected:
    // For the root, whose slot numbers are not stored yet when this part is built.
    BrDocumentNode(BrDocumentRoot* pkRoot, const char* pcName, std::uint32_t uiCategory,
                   std::uint32_t uiAttributeListSub, std::uint32_t uiChildListSub);
    // Destroys the children and attributes and clears the text; the root runs it while its
    // slot numbers are still there.
    void DestroyContents();
    // A new attribute holding a copy of the value; false when the memory is not there.
    bool AddAttribute(const char* pcName, const BrVariant& kValue);

    BrDocumentRoot* m_pkRoot;
    char m_acName[kNameCapacity];
    BrList<BrAttribute> m_kAttributes;
    BrVariant m_kText;
    BrList<BrDocumentNode> m_kChildren;
    std::uint32_t m_uiDepth = 0;
};
