#pragma once
// Reads one data document into a tree of BrSerialisable objects. It lives on its caller's
// stack: the constructor reads the whole document, the destructor frees what the reading
// left. The format comes from the path: ".csv" is a CSV table; with the binary-document mode
// on every other path is a binary document, an ".xml" path read from its ".brx" twin; with
// the mode off it is XML. A missing XML or binary document reads as one element "Dummy"; a
// missing CSV table as its "CSVTable" root without rows.

#include "core/documents/BrDocumentEvents.h"

#include <cstdint>

class BrSchemaNode;
class BrSerialisable;

// Cleared at the start of every read; an object sets it to end a binary read at the next record.
extern bool BrDocumentStopFlag;

class BrDocumentReader final : public BrDocumentEvents {
public:
    static constexpr std::uint32_t kNameCapacity = 128;
    static constexpr std::uint32_t kPathCapacity = 256;

    using LoadHook = void (*)();

    // The root object receives the document's top element, whatever its tag. The flag is
    // handed on by the callers and used by no format.
    BrDocumentReader(const char* pcPath, BrSerialisable* pkRoot, int iFlag = 1);
    ~BrDocumentReader();
    BrDocumentReader(const BrDocumentReader&) = delete;
    BrDocumentReader& operator=(const BrDocumentReader&) = delete;

    // The three events, played by the format readers.
    void StartElement(const char* pcTag, BrAttributeList& kAttributes) override;
    void StartElementUtf8(const char* pcTag, std::size_t uiTagLength, BrUtf8Attributes& kAttributes) override;
    void StartElementBinary(const char* pcTag, std::size_t uiTagLength, BrBinaryAttributes& kAttributes) override;
    void Characters(const char16_t* pcText) override;
    bool CharactersUtf8(std::string_view kText) override;
    void EndElement() override;
    bool IsStopped() const override { return BrDocumentStopFlag; }
    const bool* StopFlag() const override { return &BrDocumentStopFlag; }
    // Blanks are dropped where no text is taken, and ahead of the first other character.
    bool DropsBlankText() const override { return !TakesText() || m_uiPendingLength == 0; }
    // Set while no text is pending: blanks ahead of any other character are not kept.
    const bool* BlanksIgnoredFlag() const override { return &m_bNoPendingText; }
    // Blanks before a start or an end are trimmed at the flush there.
    bool DropsBlanksBeforeTags() const override { return true; }
    void OnMalformed() override { m_bMalformed = true; }
    // Whether the document broke off at an error, or is there but could not be loaded: only
    // what came before the error was read (a binary document that breaks its format, and an
    // XML file that cannot be loaded, read as "Dummy").
    bool IsMalformed() const { return m_bMalformed; }

    static void SetBrxMode(bool bOn) { ms_bBrxMode = bOn; }
    static bool IsBrxMode() { return ms_bBrxMode; }
    // Called at the start of every read (the loading bar counts documents with it); null for none.
    static void SetLoadHook(LoadHook pfnHook) { ms_pfnLoadHook = pfnHook; }
    static LoadHook GetLoadHook() { return ms_pfnLoadHook; }

    // The path a read of pcPath opens in the current mode: the ".brx" twin of an ".xml"
    // path while the binary-document mode is on. False for a path the reader refuses (a
    // binary path of more than 255 characters).
    static bool BinaryPathFor(const char* pcPath, char (&acBinaryPath)[kPathCapacity]);

private:
    // One open element.
    struct State {
        // The object that takes the element's attributes, texts and children; null for an
        // element no object takes.
        BrSerialisable* m_pkObject;
        BrSchemaNode* m_pkSchema;
        char m_acName[kNameCapacity];
        // A child schema of the enclosing element's object (m_pkObject is that same object):
        // the schema node is the parent schema's, not one this element owns.
        bool m_bSubElement;
        std::uint32_t m_uiNameLength;
    };

    static constexpr std::uint32_t kSpareSchemas = 16;
    // The open elements' stack starts with this many states and doubles up to the largest.
    static constexpr std::uint32_t kFirstStackCapacity = 32;
    static constexpr std::uint32_t kLargestStackCapacity = 1u << 30;
    // The pending text's buffer starts with this many units and grows by half its need; a
    // text of more units than the largest is not kept.
    static constexpr std::uint32_t kFirstPendingCapacity = 64;
    static constexpr std::uint64_t kLargestPendingUnits = 0x7FFFFFFF;

    void Read(const char* pcPath);
    // Whether the innermost element takes text: it is stored, and has an object and a schema.
    bool TakesText() const {
        return m_uiSkipDepth == 0 && m_pkCurrent->m_pkObject != nullptr && m_pkCurrent->m_pkSchema != nullptr;
    }
    // StartElement for either form of attributes.
    template <typename Attributes>
    void Start(const char* pcTag, std::size_t uiTagLength, Attributes& kAttributes);
    void FlushText();
    // Room for uiUnits more pending units and a terminator; false when it cannot be had.
    bool ReservePending(std::uint64_t ullUnits) {
        return std::uint64_t(m_uiPendingLength) + ullUnits + 1 <= m_uiPendingCapacity || GrowPending(ullUnits);
    }
    // ReservePending when the buffer is too small.
    bool GrowPending(std::uint64_t ullUnits);
    // A state for a new innermost element at the top of the stack (m_pkCurrent still the
    // enclosing one's); false when it cannot be had.
    bool Push();
    BrSchemaNode* NewSchema(const char* pcTag, std::uint32_t uiLength);
    void ReleaseSchema(const State& kState);
    void SetPendingLength(std::uint32_t uiLength) {
        m_uiPendingLength = uiLength;
        m_bNoPendingText = uiLength == 0;
    }

    // The state outside the document's elements, and one for each open element, outermost
    // first, from slot (1, 2), grown by doubling; m_pkCurrent is the innermost of them. An
    // element's state is written where it stays, so no state is copied in or out per element.
    State m_kRoot;
    State* m_pkStack = nullptr;
    std::uint32_t m_uiStackDepth = 0;
    std::uint32_t m_uiStackCapacity = 0;
    State* m_pkCurrent = &m_kRoot;
    // Text since the last flush (m_uiPendingLength units); the buffer is kept between texts.
    char16_t* m_pcPendingText = nullptr;
    std::uint32_t m_uiPendingLength = 0;
    // m_uiPendingLength == 0, kept for the format readers (BlanksIgnoredFlag).
    bool m_bNoPendingText = true;
    std::uint32_t m_uiPendingCapacity = 0;
    // The value a text is handed over in, owned through slot (1, 2); its block is refilled
    // from text to text.
    BrVariant m_kText;
    // Elements passed over because their state could not be stored.
    std::uint32_t m_uiSkipDepth = 0;
    bool m_bMalformed = false;
    // Recycled schema nodes kept for the next elements, with the tag of the element each was
    // last declared for: a document makes one per element, mostly for runs of one kind.
    BrSchemaNode* m_apkSpareSchemas[kSpareSchemas] = {};
    char m_aacSpareTags[kSpareSchemas][kNameCapacity] = {};
    std::uint32_t m_auiSpareTagLengths[kSpareSchemas] = {};
    std::uint32_t m_uiSpareSchemaCount = 0;

    static bool ms_bBrxMode;
    static LoadHook ms_pfnLoadHook;
};
