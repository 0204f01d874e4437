/*
 * Keeps a document as a tree of nodes, filled through CreateChild and SetText and written out by
 * SaveElement. A node owns its children and attributes: the lists hold pointers, and
 * DestroyContents deletes what they point at. The category and slot numbers come from the root,
 * and a release must name the same ones as the allocation, so the root's numbers have to stay
 * readable until the contents are gone.
 */
#include "core/documents/BrDocumentNode.h"

#include "core/documents/BrDocumentRoot.h"
#include "core/documents/BrSerialiser.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "platform/PlatformMessage.h"

#include <string>

namespace {

// The value's UTF-16 form: wide text as it is, everything else through a string.
class WideForm {
public:
    explicit WideForm(const BrVariant& kValue) {
        if (kValue.GetType() == BrVariant::VariantWideText) {
            m_pcText = kValue.GetWideText();
        } else {
            kValue.ToWString(m_kConverted);
            m_pcText = m_kConverted.GetText();
        }
    }
    const char16_t* Get() const { return m_pcText; }

private:
    BrWString m_kConverted;
    // Points into the value itself or into m_kConverted, so it holds only while both the value and
    // this object live unchanged.
    const char16_t* m_pcText;
};

}  // namespace

BrDocumentNode::BrDocumentNode(BrDocumentRoot* pkRoot, const char* pcName, std::uint32_t uiDepth)
    : m_pkRoot(pkRoot),
      m_kAttributes(pkRoot->GetCategory(), pkRoot->GetAttributeListSub()),
      m_kChildren(pkRoot->GetCategory(), pkRoot->GetChildListSub()),
      m_uiDepth(uiDepth) {
    BrCopyString(m_acName, kNameCapacity, pcName);
}

// Leaves m_uiDepth at 0, which puts the root's direct children at depth 1.
BrDocumentNode::BrDocumentNode(BrDocumentRoot* pkRoot, const char* pcName, std::uint32_t uiCategory,
                               std::uint32_t uiAttributeListSub, std::uint32_t uiChildListSub)
    : m_pkRoot(pkRoot), m_kAttributes(uiCategory, uiAttributeListSub), m_kChildren(uiCategory, uiChildListSub) {
    BrCopyString(m_acName, kNameCapacity, pcName);
}

BrDocumentNode::~BrDocumentNode() { DestroyContents(); }

void BrDocumentNode::DestroyContents() {
    // The root empties itself first, and the base destructor then comes here a second time.
    // Returning now keeps that second run from asking m_pkRoot for slot numbers that are no longer
    // there.
    if (m_kChildren.IsEmpty() && m_kAttributes.IsEmpty() && m_kText.GetType() == BrVariant::VariantEmpty) {
        return;
    }
    const std::uint32_t uiCategory = m_pkRoot->GetCategory();
    for (auto* pkNode = m_kChildren.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrDeleteTyped(uiCategory, m_pkRoot->GetChildSub(), pkNode->m_pkValue);
    }
    m_kChildren.Clear();
    for (auto* pkNode = m_kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        pkNode->m_pkValue->GetValue().Clear();
        BrDeleteTyped(uiCategory, m_pkRoot->GetAttributeSub(), pkNode->m_pkValue);
    }
    m_kAttributes.Clear();
    m_kText.Clear();
}

bool BrDocumentNode::AddAttribute(const char* pcName, const BrVariant& kValue) {
    const std::uint32_t uiCategory = m_pkRoot->GetCategory();
    BrAttribute* pkAttribute = BrNew<BrAttribute>(uiCategory, m_pkRoot->GetAttributeSub(), pcName, kValue, uiCategory,
                                                  m_pkRoot->GetValueSub());
    if (pkAttribute == nullptr) {
        return false;
    }
    // An attribute the list did not take has no other owner, so it is deleted here.
    if (m_kAttributes.PushBack(pkAttribute) == nullptr) {
        BrDeleteTyped(uiCategory, m_pkRoot->GetAttributeSub(), pkAttribute);
        return false;
    }
    return true;
}

BrSerialisable* BrDocumentNode::CreateChild(const char* pcTag, BrAttributeList& kAttributes) {
    // A node at depth 1023 may still get a child, at 1024; for a node at 1024 the sum is 1025 and
    // the child is refused.
    if (m_uiDepth + 1 > kMaxDepth) {
        platform::DebugOutput(std::string("BrDocumentNode: element \"") + pcTag +
                              "\" passed over: elements are nested at most 1024 deep\n");
        return nullptr;
    }
    const std::uint32_t uiCategory = m_pkRoot->GetCategory();
    BrDocumentNode* pkChild =
        BrNew<BrDocumentNode>(uiCategory, m_pkRoot->GetChildSub(), m_pkRoot, pcTag, m_uiDepth + 1);
    if (pkChild == nullptr) {
        return nullptr;
    }
    // From here on the list owns the child, and DestroyContents will delete it.
    if (m_kChildren.PushBack(pkChild) == nullptr) {
        BrDeleteTyped(uiCategory, m_pkRoot->GetChildSub(), pkChild);
        return nullptr;
    }
    // Each attribute is made anew because those in kAttributes stay the caller's: the CSV reader,
    // for one, deletes its own as soon as its events return.
    for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        pkChild->AddAttribute(pkNode->m_pkValue->GetName(), pkNode->m_pkValue->GetValue());
    }
    return pkChild;
}

void BrDocumentNode::SetText(const char*, BrVariant& kValue) {
    // The copy is made with the tree's own category and value slot, which the value passed in need
    // not have used.
    const BrVariant kCopy(kValue, m_pkRoot->GetCategory(), m_pkRoot->GetValueSub());
    m_kText.Assign(kCopy);
}

// The node's own tag is not written here: the parent passes it to SaveChild.
void BrDocumentNode::SaveElement(const char*, BrSerialiser& kSerialiser) {
    for (auto* pkNode = m_kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        const WideForm kValue(pkNode->m_pkValue->GetValue());
        kSerialiser.WriteWString(pkNode->m_pkValue->GetName(), kValue.Get());
    }
    if (m_kText.GetType() != BrVariant::VariantEmpty) {
        const WideForm kText(m_kText);
        // A text can have a type and still hold no characters, so the type check alone would let
        // an empty text through.
        if (kText.Get()[0] != u'\0') {
            kSerialiser.WriteWText(kText.Get());
        }
    }
    for (auto* pkNode = m_kChildren.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kSerialiser.SaveChild(pkNode->m_pkValue->GetName(), pkNode->m_pkValue);
    }
}
