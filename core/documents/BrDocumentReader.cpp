/*
 * Turns the start, text and end events of a document into calls on a tree of objects. The
 * constructor picks a format reader by path and mode, and that reader plays its events back into
 * this same object before the constructor returns. A start stacks a state with the object and
 * schema node that take the element; text gathers in one buffer until a start or end flushes it to
 * the innermost element; an end pops the state and notifies the object.
 */
#include "core/documents/BrDocumentReader.h"

#include "core/documents/BrBrxReader.h"
#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrCodePage.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "core/values/BrVariant.h"
#include "platform/PlatformMessage.h"

#include <cstring>
#include <string>
#include <utility>

bool BrDocumentStopFlag = false;
bool BrDocumentReader::ms_bBrxMode = false;
BrDocumentReader::LoadHook BrDocumentReader::ms_pfnLoadHook = nullptr;

namespace {

bool EndsWith(const char* pcPath, std::size_t uiLength, const char* pcExtension) {
    return uiLength >= 4 && BrString::EqualsIgnoreCase(pcPath + uiLength - 4, pcExtension);
}

// A carriage return does not count as blank, so it survives the trimming of a text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

void Report(const char* pcPath, const char* pcWhy) {
    platform::DebugOutput(std::string("BrDocumentReader: \"") + pcPath + "\" " + pcWhy + "\n");
}

}  // namespace

BrDocumentReader::BrDocumentReader(const char* pcPath, BrSerialisable* pkRoot, int /*iFlag*/)
    : m_kRoot{pkRoot, nullptr, {}, false, 0} {
    // The hook runs before the flag is cleared, so a stop it requests would not last into this
    // read.
    if (ms_pfnLoadHook != nullptr) {
        ms_pfnLoadHook();
    }
    BrDocumentStopFlag = false;
    Read(pcPath != nullptr ? pcPath : "");
}

BrDocumentReader::~BrDocumentReader() {
    // A stopped or broken document leaves open elements: their schema nodes go without
    // further calls on the objects, the innermost first, then from the outermost in.
    ReleaseSchema(*m_pkCurrent);
    // The state released above was the innermost one: at depth 3 that was m_pkStack[2], which
    // leaves the root and slots 0 and 1 for here.
    if (m_uiStackDepth != 0) {
        ReleaseSchema(m_kRoot);
        for (std::uint32_t i = 0; i + 1 < m_uiStackDepth; ++i) {
            ReleaseSchema(m_pkStack[i]);
        }
    }
    // The releases above can add spares, so the pool is emptied after them.
    for (std::uint32_t i = 0; i < m_uiSpareSchemaCount; ++i) {
        BrDeleteTyped(1, 2, m_apkSpareSchemas[i]);
    }
    BrFree(m_pkStack, 1, 2);
    BrFree(m_pcPendingText, 1, 2);
}

bool BrDocumentReader::BinaryPathFor(const char* pcPath, char (&acBinaryPath)[kPathCapacity]) {
    const std::size_t uiLength = std::strlen(pcPath);
    if (uiLength >= kPathCapacity) {
        return false;
    }
    std::memcpy(acBinaryPath, pcPath, uiLength + 1);
    if (EndsWith(acBinaryPath, uiLength, ".xml")) {
        // Both extensions have four characters, so the terminator copied above stays valid:
        // "a/b.xml", 7 characters long, is patched from offset 3 to "a/b.brx".
        std::memcpy(acBinaryPath + uiLength - 4, ".brx", 4);
    }
    return true;
}

void BrDocumentReader::Read(const char* pcPath) {
    const std::size_t uiLength = std::strlen(pcPath);
    if (EndsWith(pcPath, uiLength, ".csv")) {
        if (BrDocumentFormats::ReadFunction pfnRead = BrDocumentFormats::GetCsvReader()) {
            pfnRead(*this, pcPath);
        } else {
            Report(pcPath, "not read: no CSV reader in this program");
            BrDocumentFormats::PlayDummy(*this);
        }
        return;
    }
    if (ms_bBrxMode) {
        char acBinaryPath[kPathCapacity];
        if (!BinaryPathFor(pcPath, acBinaryPath)) {
            Report(pcPath, "not read: paths are limited to 255 characters");
            BrDocumentFormats::PlayDummy(*this);
        } else if (BrBrxReader::Read(*this, acBinaryPath) == BrBrxResult::Malformed) {
            // Nothing was played: the objects get their defaults as for a missing document.
            m_bMalformed = true;
            BrDocumentFormats::PlayDummy(*this);
        }
        return;
    }
    if (BrDocumentFormats::ReadFunction pfnRead = BrDocumentFormats::GetXmlReader()) {
        pfnRead(*this, pcPath);
    } else {
        Report(pcPath, "not read: no XML reader in this program");
        BrDocumentFormats::PlayDummy(*this);
    }
}

void BrDocumentReader::FlushText() {
    if (m_uiPendingLength == 0) {
        return;
    }
    std::uint32_t uiBegin = 0;
    std::uint32_t uiEnd = m_uiPendingLength;
    // Cleared before the outcome is known, so blank text and text without a schema node to take it
    // are dropped too.
    SetPendingLength(0);
    while (uiBegin < uiEnd && IsBlank(m_pcPendingText[uiBegin])) {
        ++uiBegin;
    }
    // The test against uiBegin ends the scan when all is blank. A pending "a b " gives uiBegin 0
    // and uiEnd 3, so three units are handed on.
    while (uiEnd > uiBegin && IsBlank(m_pcPendingText[uiEnd - 1])) {
        --uiEnd;
    }
    const State& kCurrent = *m_pkCurrent;
    if (uiBegin < uiEnd && kCurrent.m_pkSchema != nullptr) {
        // There is room even when nothing was trimmed: ReservePending keeps one unit beyond the
        // pending length.
        m_pcPendingText[uiEnd] = u'\0';
        m_kText.AssignWideText(1, 2, m_pcPendingText + uiBegin, uiEnd - uiBegin);
        kCurrent.m_pkSchema->ApplyText(kCurrent.m_pkObject, kCurrent.m_acName, m_kText);
    }
}

bool BrDocumentReader::Push() {
    if (m_uiStackDepth == m_uiStackCapacity) {
        if (m_uiStackCapacity >= kLargestStackCapacity) {
            return false;
        }
        const std::uint32_t uiCapacity = m_uiStackCapacity == 0 ? kFirstStackCapacity : m_uiStackCapacity * 2;
        auto* pkStack = static_cast<State*>(BrAlloc(sizeof(State) * std::size_t(uiCapacity), 1, 2));
        if (pkStack == nullptr) {
            return false;
        }
        if (m_uiStackDepth != 0) {
            std::memcpy(pkStack, m_pkStack, sizeof(State) * m_uiStackDepth);
        }
        // The innermost state moves with the stack (it is the last one in use there).
        if (m_pkCurrent != &m_kRoot) {
            // m_pkCurrent leaves m_kRoot only while the depth is at least 1, so the subtraction
            // cannot wrap.
            m_pkCurrent = pkStack + (m_uiStackDepth - 1);
        }
        BrFree(m_pkStack, 1, 2);
        m_pkStack = pkStack;
        m_uiStackCapacity = uiCapacity;
    }
    ++m_uiStackDepth;
    return true;
}

// A spare last declared for the same tag is likely to be declared the same way again, and
// then keeps its maps; any other spare is cleared first.
BrSchemaNode* BrDocumentReader::NewSchema(const char* pcTag, std::uint32_t uiLength) {
    if (m_uiSpareSchemaCount == 0) {
        return BrNew<BrSchemaNode>(1, 2);
    }
    const std::uint32_t uiTop = m_uiSpareSchemaCount - 1;
    for (std::uint32_t i = uiTop + 1; i-- > 0;) {
        if (m_auiSpareTagLengths[i] == uiLength && std::memcmp(m_aacSpareTags[i], pcTag, uiLength) == 0) {
            // The match is swapped to the top so that the spares stay packed: with A, B, C held
            // and A wanted, the arrays become C, B, A and the count drops to 2.
            if (i != uiTop) {
                std::swap(m_apkSpareSchemas[i], m_apkSpareSchemas[uiTop]);
                std::swap(m_aacSpareTags[i], m_aacSpareTags[uiTop]);
                std::swap(m_auiSpareTagLengths[i], m_auiSpareTagLengths[uiTop]);
            }
            --m_uiSpareSchemaCount;
            return m_apkSpareSchemas[uiTop];
        }
    }
    --m_uiSpareSchemaCount;
    m_apkSpareSchemas[uiTop]->Clear();
    return m_apkSpareSchemas[uiTop];
}

// Leaves a node that belongs to the parent's schema alone; any other is recycled and pooled with
// its tag, or deleted when the pool is full. The state keeps its pointer, so EndElement has to
// clear it afterwards.
void BrDocumentReader::ReleaseSchema(const State& kState) {
    if (kState.m_bSubElement || kState.m_pkSchema == nullptr) {
        return;
    }
    BrSchemaNode* pkSchema = kState.m_pkSchema;
    pkSchema->Recycle();
    if (m_uiSpareSchemaCount < kSpareSchemas) {
        std::memcpy(m_aacSpareTags[m_uiSpareSchemaCount], kState.m_acName, kState.m_uiNameLength + 1);
        m_auiSpareTagLengths[m_uiSpareSchemaCount] = kState.m_uiNameLength;
        m_apkSpareSchemas[m_uiSpareSchemaCount++] = pkSchema;
    } else {
        BrDeleteTyped(1, 2, pkSchema);
    }
}

void BrDocumentReader::StartElement(const char* pcTag, BrAttributeList& kAttributes) {
    Start(pcTag, std::strlen(pcTag), kAttributes);
}

void BrDocumentReader::StartElementUtf8(const char* pcTag, std::size_t uiTagLength, BrUtf8Attributes& kAttributes) {
    Start(pcTag, uiTagLength, kAttributes);
}

void BrDocumentReader::StartElementBinary(const char* pcTag, std::size_t uiTagLength, BrBinaryAttributes& kAttributes) {
    Start(pcTag, uiTagLength, kAttributes);
}

// Opens an element in a fixed order: parent's text, choice of object, state, declaration,
// attributes. A child schema of the parent keeps the parent's object; failing that, the parent's
// schema node is asked for a child. The root state has an object but no schema node, so the root
// object itself takes the top element.
template <typename Attributes>
void BrDocumentReader::Start(const char* pcTag, std::size_t uiTagLength, Attributes& kAttributes) {
    // Without memory for the element's state, it is passed over with its subtree before any
    // object sees it.
    if (m_uiSkipDepth > 0 || !Push()) {
        // Push is not tried inside a skipped element, so that starts and ends pair up: one with a
        // single child counts 1, 2, 1, 0.
        ++m_uiSkipDepth;
        return;
    }
    const bool bNameFits = uiTagLength < kNameCapacity;
    BrSerialisable* pkObject = nullptr;
    BrSchemaNode* pkChildSchema = nullptr;
    // Read after Push, which may have moved the stack. m_pkCurrent still names the parent here, so
    // FlushText gives it the text that came before this child.
    const State& kParent = *m_pkCurrent;
    if (kParent.m_pkObject != nullptr) {
        FlushText();
        if (!bNameFits) {
            // Names are held in fixed fields: a longer one is passed over with its subtree.
            Report(pcTag, "element passed over: element names are limited to 127 characters");
        } else if (kParent.m_pkSchema != nullptr) {
            pkChildSchema = kParent.m_pkSchema->FindChildSchema(pcTag, uiTagLength);
            pkObject = pkChildSchema != nullptr
                           ? kParent.m_pkObject
                           : kParent.m_pkSchema->CreateChild(kParent.m_pkObject, pcTag, uiTagLength, kAttributes);
        } else {
            pkObject = kParent.m_pkObject;
        }
    }

    State& kCurrent = m_pkStack[m_uiStackDepth - 1];
    m_pkCurrent = &kCurrent;
    kCurrent.m_pkObject = pkObject;
    if (bNameFits) {
        // The terminator is copied too, so pcTag must end in one at uiTagLength in every form of
        // the event.
        std::memcpy(kCurrent.m_acName, pcTag, uiTagLength + 1);
        kCurrent.m_uiNameLength = static_cast<std::uint32_t>(uiTagLength);
    } else {
        BrCopyString(kCurrent.m_acName, kNameCapacity, pcTag);
        kCurrent.m_uiNameLength = kNameCapacity - 1;
    }
    kCurrent.m_bSubElement = pkChildSchema != nullptr;
    kCurrent.m_pkSchema = pkChildSchema;
    // The element stays stacked without an object, so its end still pops it and its descendants
    // find no object either.
    if (pkObject == nullptr) {
        return;
    }
    // Declaring writes the defaults into the bound members, so it must come before the attributes.
    // A sub-element uses the schema its owner declared; declaring again here would reset members
    // already read.
    if (!kCurrent.m_bSubElement) {
        kCurrent.m_pkSchema = NewSchema(kCurrent.m_acName, kCurrent.m_uiNameLength);
        if (kCurrent.m_pkSchema == nullptr) {
            // An object may exist by now but is treated as absent: it gets no attributes, texts or
            // end calls.
            kCurrent.m_pkObject = nullptr;
            return;
        }
        pkObject->DeclareSchema(*kCurrent.m_pkSchema);
        kCurrent.m_pkSchema->EndDeclaration();
    }
    kCurrent.m_pkSchema->ApplyAttributes(pkObject, kAttributes);
}

void BrDocumentReader::Characters(const char16_t* pcText) {
    if (!TakesText() || pcText == nullptr) {
        return;
    }
    // Blanks ahead of any other character are trimmed at the flush anyway: they are not kept
    // (most texts between elements are only the document's indentation).
    if (m_uiPendingLength == 0) {
        while (IsBlank(*pcText)) ++pcText;
    }
    if (pcText[0] == u'\0') {
        return;
    }
    const std::uint32_t uiAdded = BrWString::Length(pcText);
    if (!ReservePending(uiAdded)) {
        return;
    }
    std::memcpy(m_pcPendingText + m_uiPendingLength, pcText, sizeof(char16_t) * (std::size_t(uiAdded) + 1));
    SetPendingLength(m_uiPendingLength + uiAdded);
}

bool BrDocumentReader::CharactersUtf8(std::string_view kText) {
    // Characters of the widened text, widened straight into the pending text. Blanks ahead
    // of any other character are dropped first: they are most texts, and kept nowhere.
    if (m_uiPendingLength == 0) {
        std::size_t uiBlanks = 0;
        while (uiBlanks < kText.size() && IsBlank(static_cast<unsigned char>(kText[uiBlanks]))) ++uiBlanks;
        kText.remove_prefix(uiBlanks);
    }
    // True means dealt with, which covers dropped text; only a lack of room gives false.
    if (kText.empty() || !TakesText()) {
        return true;
    }
    // UTF-8 never takes more UTF-16 units than bytes; without room for as many, the text goes
    // the wide way, which asks for its units alone.
    if (!ReservePending(kText.size())) {
        return false;
    }
    char16_t* pcOut = m_pcPendingText + m_uiPendingLength;
    const std::size_t uiUnits = BrTextToWide(kText.data(), kText.size(), pcOut);
    pcOut[uiUnits] = u'\0';
    SetPendingLength(m_uiPendingLength + static_cast<std::uint32_t>(uiUnits));
    return true;
}

bool BrDocumentReader::GrowPending(std::uint64_t ullUnits) {
    const std::uint64_t ullNeeded = std::uint64_t(m_uiPendingLength) + ullUnits + 1;
    if (ullNeeded > kLargestPendingUnits) {
        return false;
    }
    // A need of 65 units gives 65 + 32 = 97. The largest need, 0x7FFFFFFF, gives 0xBFFFFFFE, which
    // still fits 32 bits.
    const auto uiCapacity =
        static_cast<std::uint32_t>(ullNeeded < kFirstPendingCapacity ? kFirstPendingCapacity : ullNeeded + ullNeeded / 2);
    auto* pcBuffer = static_cast<char16_t*>(BrAlloc(sizeof(char16_t) * uiCapacity, 1, 2));
    if (pcBuffer == nullptr) {
        return false;
    }
    if (m_uiPendingLength != 0) {
        std::memcpy(pcBuffer, m_pcPendingText, sizeof(char16_t) * m_uiPendingLength);
    }
    BrFree(m_pcPendingText, 1, 2);
    m_pcPendingText = pcBuffer;
    m_uiPendingCapacity = uiCapacity;
    return true;
}

void BrDocumentReader::EndElement() {
    if (m_uiSkipDepth > 0) {
        --m_uiSkipDepth;
        return;
    }
    FlushText();
    State& kEnded = *m_pkCurrent;
    // Sub-elements report here too, to the enclosing object under their own tag; OnLoaded below
    // leaves them out.
    if (kEnded.m_pkObject != nullptr) {
        kEnded.m_pkObject->OnElementEnd(kEnded.m_acName);
    }
    BrSerialisable* pkEnded = kEnded.m_pkObject;
    const bool bSubElement = kEnded.m_bSubElement;
    kEnded.m_pkObject = nullptr;
    ReleaseSchema(kEnded);
    kEnded.m_pkSchema = nullptr;
    if (m_uiStackDepth == 0) {
        return;
    }
    --m_uiStackDepth;
    m_pkCurrent = m_uiStackDepth != 0 ? &m_pkStack[m_uiStackDepth - 1] : &m_kRoot;
    // Called after the pop so that m_pkCurrent holds the parent. For the top element that is the
    // root state, so the root object is handed itself.
    if (pkEnded != nullptr && !bSubElement) {
        pkEnded->OnLoaded(m_pkCurrent->m_pkObject);
    }
}
