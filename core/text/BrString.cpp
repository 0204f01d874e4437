#include "core/text/BrString.h"

#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "platform/PlatformText.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// What a string holds when even the empty text could not be copied: never given back.
char s_acNoText[1] = {'\0'};

inline char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

void FreeText(BrAllocator* const& rpkAllocator, char* pcText) {
    if (pcText != s_acNoText && pcText != nullptr) {
        rpkAllocator->FreeCopy(pcText);
    }
}

}  // namespace

std::uint32_t BrString::ms_uiDefaultCategory = 8;
std::uint32_t BrString::ms_uiDefaultSub = 61;
char* BrString::ms_pcSharedEmpty = nullptr;

const char* BrString::SetDefaultAllocator(std::uint32_t uiCategory, std::uint32_t uiSub) {
    ReleaseDefault();
    ms_uiDefaultCategory = uiCategory;
    ms_uiDefaultSub = uiSub;
    ms_pcSharedEmpty = static_cast<char*>(BrGetAllocator(uiCategory, uiSub)->AllocateCopy(1, ""));
    return ms_pcSharedEmpty;
}

void BrString::ReleaseDefault() {
    if (ms_pcSharedEmpty != nullptr) {
        BrGetAllocator(ms_uiDefaultCategory, ms_uiDefaultSub)->FreeCopy(ms_pcSharedEmpty);
        ms_pcSharedEmpty = nullptr;
    }
}

bool BrString::EqualsIgnoreCase(const char* pcA, const char* pcB) {
    for (;; ++pcA, ++pcB) {
        if (FoldCase(*pcA) != FoldCase(*pcB)) {
            return false;
        }
        if (*pcA == '\0') {
            return true;
        }
    }
}

BrString::BrString() : BrString(ms_uiDefaultCategory, ms_uiDefaultSub) {}

BrString::BrString(const char* pcText) : BrString(ms_uiDefaultCategory, ms_uiDefaultSub, pcText) {}

BrString::BrString(const BrString& kOther) : BrString(ms_uiDefaultCategory, ms_uiDefaultSub, kOther.m_pcText) {}

BrString::BrString(std::uint32_t uiCategory, std::uint32_t uiSub) : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)) {
    CopyIn(nullptr);
}

BrString::BrString(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText)
    : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)) {
    CopyIn(pcText);
}

BrString::~BrString() {
    ReleaseText();
}

void BrString::CopyIn(const char* pcText) {
    CopyIn(pcText, pcText != nullptr ? static_cast<std::uint32_t>(std::strlen(pcText)) : 0);
}

void BrString::CopyIn(const char* pcText, std::uint32_t uiLength) {
    if (pcText == nullptr || *pcText == '\0') {
        m_uiLength = 0;
        m_pcText = static_cast<char*>(m_pkAllocator->AllocateCopy(1, ms_pcSharedEmpty != nullptr ? ms_pcSharedEmpty : ""));
    } else {
        m_uiLength = uiLength;
        m_pcText = static_cast<char*>(m_pkAllocator->AllocateCopy(m_uiLength + 1, pcText));
    }
    if (m_pcText == nullptr) {
        m_uiLength = 0;
        m_pcText = s_acNoText;
    }
}

void BrString::ReleaseText() {
    FreeText(m_pkAllocator, m_pcText);
    m_pcText = nullptr;
    m_uiLength = 0;
}

void BrString::Assign(const char* pcText) {
    if (pcText == m_pcText) {
        return;
    }
    Assign(pcText, pcText != nullptr ? static_cast<std::uint32_t>(std::strlen(pcText)) : 0);
}

void BrString::Assign(const char* pcText, std::uint32_t uiLength) {
    if (pcText == m_pcText) {
        return;
    }
    // The new text may live inside the old one's block: copy before giving the old back.
    char* pcOld = m_pcText;
    CopyIn(pcText, uiLength);
    FreeText(m_pkAllocator, pcOld);
}

void BrString::AssignWide(const char16_t* pcText) {
    if (pcText == nullptr) {
        Assign(nullptr);
        return;
    }
    constexpr std::size_t kMaxUnits = kConversionCapacity - 1;
    std::size_t uiLength = 0;
    while (pcText[uiLength] != u'\0' && uiLength < kMaxUnits) {
        ++uiLength;
    }
    char acBuffer[kConversionCapacity];
    // ASCII, the bulk of every data text, is the same in the code page: narrowed unit for unit.
    std::size_t uiAscii = 0;
    while (uiAscii < uiLength && pcText[uiAscii] < 0x80) {
        acBuffer[uiAscii] = static_cast<char>(pcText[uiAscii]);
        ++uiAscii;
    }
    if (uiAscii == uiLength) {
        acBuffer[uiLength] = '\0';
        Assign(acBuffer);
        return;
    }
    const std::string kNarrow = platform::WideToNarrow(std::u16string_view(pcText, uiLength));
    const std::size_t uiCopy = std::min(kNarrow.size(), kMaxUnits);
    std::memcpy(acBuffer, kNarrow.data(), uiCopy);
    acBuffer[uiCopy] = '\0';
    Assign(acBuffer);
}

void BrString::Format(const char* pcFormat, ...) {
    char acBuffer[kFormatCapacity];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    BrFormatV(acBuffer, sizeof(acBuffer), pcFormat, kArgs);
    va_end(kArgs);
    Assign(acBuffer);
}

bool BrString::EqualsString(const BrString& kOther) const {
    if (m_pkAllocator == kOther.m_pkAllocator && m_pkAllocator->SharesCopies()) {
        // A text that found no room is empty without being the pool's empty copy.
        return m_pcText == kOther.m_pcText || (m_uiLength == 0 && kOther.m_uiLength == 0);
    }
    return m_uiLength == kOther.m_uiLength && EqualsIgnoreCase(m_pcText, kOther.m_pcText);
}

// Interning ignores the same letter case as the comparison, so comparing the characters
// gives the answer a temporary interned copy would.
bool BrString::Equals(const char* pcText) const {
    return EqualsIgnoreCase(m_pcText, pcText != nullptr ? pcText : "");
}

bool BrString::Contains(const char* pcText) const {
    const std::size_t uiLength = pcText != nullptr ? std::strlen(pcText) : 0;
    if (uiLength == 0) {
        return true;
    }
    const char* pcBegin = m_pcText;
    const char* pcEnd = pcBegin + m_uiLength;
    const auto SameLetter = [](char cA, char cB) { return FoldCase(cA) == FoldCase(cB); };
    return std::search(pcBegin, pcEnd, pcText, pcText + uiLength, SameLetter) != pcEnd;
}
