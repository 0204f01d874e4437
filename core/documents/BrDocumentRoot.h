#pragma once
// The root of a document tree: it holds the allocator slots of the whole tree (one category,
// a sub-identifier for each kind of block) and receives the top element's attributes; the
// top element's tag is not kept, the root is named "Root".

#include "core/documents/BrDocumentNode.h"

#include <cstdint>

class BrDocumentRoot final : public BrDocumentNode {
public:
    BrDocumentRoot(std::uint32_t uiCategory, std::uint32_t uiAttributeSub, std::uint32_t uiAttributeListSub,
                   std::uint32_t uiValueSub, std::uint32_t uiChildSub, std::uint32_t uiChildListSub);
    ~BrDocumentRoot() override { DestroyContents(); }

    void SetAttribute(const char* pcName, BrVariant& kValue) override;

    // Reads the XML (or CSV) document at the source path into a tree and saves it as its
    // binary twin: the same path with the last four characters replaced by ".brx", root
    // element "Base". False, and no file touched, when the source does not exist, has no
    // reader in this program, is itself a ".brx" path or cannot be read whole; false
    // also when the twin could not be written whole (an older twin is then left as it was).
    static bool ConvertToBrx(const char* pcSourcePath);

    std::uint32_t GetCategory() const { return m_uiCategory; }
    std::uint32_t GetAttributeSub() const { return m_uiAttributeSub; }
    std::uint32_t GetAttributeListSub() const { return m_uiAttributeListSub; }
    std::uint32_t GetValueSub() const { return m_uiValueSub; }
    std::uint32_t GetChildSub() const { return m_uiChildSub; }
    std::uint32_t GetChildListSub() const { return m_uiChildListSub; }

private:
    std::uint32_t m_uiCategory;
    std::uint32_t m_uiAttributeSub;
    std::uint32_t m_uiAttributeListSub;
    std::uint32_t m_uiValueSub;
    std::uint32_t m_uiChildSub;
    std::uint32_t m_uiChildListSub;
};
