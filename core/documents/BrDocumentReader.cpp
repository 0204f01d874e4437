#include "core/documents/BrDocumentReader.h"

#include <cstring>
#include <string>

#include "core/documents/BrBrxReader.h"
#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "core/values/BrVariant.h"
#include "platform/PlatformMessage.h"

bool BrDocumentStopFlag = false;
bool BrDocumentReader::ms_bBrxMode = false;
BrDocumentReader::LoadHook BrDocumentReader::ms_pfnLoadHook = nullptr;

namespace {

bool EndsWith(const char* pcPath, std::size_t uiLength, const char* pcExtension) {
    return uiLength >= 4 && BrString::EqualsIgnoreCase(pcPath + uiLength - 4, pcExtension);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

void Report(const char* pcPath, const char* pcWhy) {
    platform::DebugOutput(std::string("BrDocumentReader: \"") + pcPath + "\" " + pcWhy + "\n");
}

}  // namespace

BrDocumentReader::BrDocumentReader(const char* pcPath, BrSerialisable* pkRoot, int /*iFlag*/)
    : m_kCurrent{nullptr, nullptr, {}, false}, m_kStack(1, 2) {
    if (ms_pfnLoadHook != nullptr) {
        ms_pfnLoadHook();
    }
    BrDocumentStopFlag = false;
    m_kCurrent.m_pkObject = pkRoot;
    Read(pcPath != nullptr ? pcPath : "");
}

BrDocumentReader::~BrDocumentReader() {
    // A stopped or broken document leaves open elements: their schema nodes go without
    // further calls on the objects.
    ReleaseSchema(m_kCurrent);
    for (auto* pkNode = m_kStack.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        ReleaseSchema(*pkNode->m_pkValue);
        BrFree(pkNode->m_pkValue, 1, 2);
    }
    m_kStack.Clear();
    BrFree(m_pcPendingText, 1, 2);
}

bool BrDocumentReader::BinaryPathFor(const char* pcPath, char (&acBinaryPath)[kPathCapacity]) {
    const std::size_t uiLength = std::strlen(pcPath);
    if (uiLength >= kPathCapacity) {
        return false;
    }
    std::memcpy(acBinaryPath, pcPath, uiLength + 1);
    if (EndsWith(acBinaryPath, uiLength, ".xml")) {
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
    if (m_pcPendingText == nullptr) {
        return;
    }
    std::uint32_t uiBegin = 0;
    std::uint32_t uiEnd = m_uiPendingLength;
    while (uiBegin < uiEnd && IsBlank(m_pcPendingText[uiBegin])) {
        ++uiBegin;
    }
    while (uiEnd > uiBegin && IsBlank(m_pcPendingText[uiEnd - 1])) {
        --uiEnd;
    }
    if (uiBegin < uiEnd && m_kCurrent.m_pkSchema != nullptr) {
        m_pcPendingText[uiEnd] = u'\0';
        BrVariant kText(1, 2, m_pcPendingText + uiBegin);
        m_kCurrent.m_pkSchema->ApplyText(m_kCurrent.m_pkObject, m_kCurrent.m_acName, kText);
    }
    BrFreeHeld(1, 2, m_pcPendingText);
    m_uiPendingLength = 0;
}

void BrDocumentReader::ReleaseSchema(const State& kState) {
    if (!kState.m_bSubElement && kState.m_pkSchema != nullptr) {
        BrSchemaNode* pkSchema = kState.m_pkSchema;
        BrDeleteTyped(1, 2, pkSchema);
    }
}

void BrDocumentReader::StartElement(const char* pcTag, BrAttributeList& kAttributes) {
    // Without memory for the element's state, it is passed over with its subtree before any
    // object sees it.
    State* pkSaved = m_uiSkipDepth == 0 ? BrNew<State>(1, 2, m_kCurrent) : nullptr;
    if (pkSaved == nullptr || m_kStack.PushBack(pkSaved) == nullptr) {
        BrFree(pkSaved, 1, 2);
        ++m_uiSkipDepth;
        return;
    }
    const bool bNameFits = std::strlen(pcTag) < kNameCapacity;
    BrSerialisable* pkObject = nullptr;
    BrSchemaNode* pkChildSchema = nullptr;
    if (m_kCurrent.m_pkObject != nullptr) {
        FlushText();
        if (!bNameFits) {
            // Names are held in fixed fields: a longer one is passed over with its subtree.
            Report(pcTag, "element passed over: element names are limited to 127 characters");
        } else if (m_kCurrent.m_pkSchema != nullptr) {
            pkChildSchema = m_kCurrent.m_pkSchema->FindChildSchema(pcTag);
            pkObject = pkChildSchema != nullptr
                           ? m_kCurrent.m_pkObject
                           : m_kCurrent.m_pkSchema->CreateChild(m_kCurrent.m_pkObject, pcTag, kAttributes);
        } else {
            pkObject = m_kCurrent.m_pkObject;
        }
    }

    m_kCurrent.m_pkObject = pkObject;
    BrCopyString(m_kCurrent.m_acName, kNameCapacity, pcTag);
    m_kCurrent.m_bSubElement = pkChildSchema != nullptr;
    m_kCurrent.m_pkSchema = pkChildSchema;
    if (pkObject == nullptr) {
        return;
    }
    if (!m_kCurrent.m_bSubElement) {
        m_kCurrent.m_pkSchema = BrNew<BrSchemaNode>(1, 2);
        if (m_kCurrent.m_pkSchema == nullptr) {
            m_kCurrent.m_pkObject = nullptr;
            return;
        }
        pkObject->DeclareSchema(*m_kCurrent.m_pkSchema);
    }
    for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrAttribute* pkAttribute = pkNode->m_pkValue;
        m_kCurrent.m_pkSchema->ApplyAttribute(pkObject, pkAttribute->GetName(), pkAttribute->GetValue());
    }
}

void BrDocumentReader::Characters(const char16_t* pcText) {
    if (m_uiSkipDepth > 0 || m_kCurrent.m_pkObject == nullptr || m_kCurrent.m_pkSchema == nullptr ||
        pcText == nullptr || pcText[0] == u'\0') {
        return;
    }
    const std::uint32_t uiAdded = BrWString::Length(pcText);
    auto* pcCombined =
        static_cast<char16_t*>(BrAlloc(sizeof(char16_t) * (std::size_t(m_uiPendingLength) + uiAdded + 1), 1, 2));
    if (pcCombined == nullptr) {
        return;
    }
    if (m_pcPendingText != nullptr) {
        std::memcpy(pcCombined, m_pcPendingText, sizeof(char16_t) * m_uiPendingLength);
        BrFree(m_pcPendingText, 1, 2);
    }
    std::memcpy(pcCombined + m_uiPendingLength, pcText, sizeof(char16_t) * (std::size_t(uiAdded) + 1));
    m_pcPendingText = pcCombined;
    m_uiPendingLength += uiAdded;
}

void BrDocumentReader::EndElement() {
    if (m_uiSkipDepth > 0) {
        --m_uiSkipDepth;
        return;
    }
    FlushText();
    if (m_kCurrent.m_pkObject != nullptr) {
        m_kCurrent.m_pkObject->OnElementEnd(m_kCurrent.m_acName);
    }
    BrSerialisable* pkEnded = m_kCurrent.m_pkObject;
    const bool bSubElement = m_kCurrent.m_bSubElement;
    m_kCurrent.m_pkObject = nullptr;
    ReleaseSchema(m_kCurrent);
    m_kCurrent.m_pkSchema = nullptr;
    auto* pkHead = m_kStack.GetLast();
    if (pkHead == nullptr) {
        return;
    }
    m_kCurrent = *pkHead->m_pkValue;
    if (pkEnded != nullptr && !bSubElement) {
        pkEnded->OnLoaded(m_kCurrent.m_pkObject);
    }
    BrFree(pkHead->m_pkValue, 1, 2);
    m_kStack.Remove(pkHead);
}
