#include "core/text/BrWString.h"

#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "platform/PlatformText.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

char16_t s_acNoText[1] = {u'\0'};

inline char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

void FreeText(BrAllocator* const& rpkAllocator, char16_t* pcText) {
    if (pcText != s_acNoText) {
        rpkAllocator->FreeCopy(pcText);
    }
}

}  // namespace

std::uint32_t BrWString::ms_uiDefaultCategory = 8;
std::uint32_t BrWString::ms_uiDefaultSub = 61;
char16_t* BrWString::ms_pcSharedEmpty = nullptr;

const char16_t* BrWString::SetDefaultAllocator(std::uint32_t uiCategory, std::uint32_t uiSub) {
    ReleaseDefault();
    ms_uiDefaultCategory = uiCategory;
    ms_uiDefaultSub = uiSub;
    ms_pcSharedEmpty = static_cast<char16_t*>(BrGetAllocator(uiCategory, uiSub)->AllocateCopy(sizeof(char16_t), u""));
    return ms_pcSharedEmpty;
}

void BrWString::ReleaseDefault() {
    if (ms_pcSharedEmpty != nullptr) {
        BrGetAllocator(ms_uiDefaultCategory, ms_uiDefaultSub)->FreeCopy(ms_pcSharedEmpty);
        ms_pcSharedEmpty = nullptr;
    }
}

std::uint32_t BrWString::Length(const char16_t* pcText) {
    return static_cast<std::uint32_t>(std::char_traits<char16_t>::length(pcText));
}

bool BrWString::EqualsIgnoreCase(const char16_t* pcA, const char16_t* pcB) {
    for (;; ++pcA, ++pcB) {
        if (FoldCase(*pcA) != FoldCase(*pcB)) {
            return false;
        }
        if (*pcA == u'\0') {
            return true;
        }
    }
}

BrWString::BrWString() : m_pkAllocator(BrGetAllocator(ms_uiDefaultCategory, ms_uiDefaultSub)) {
    CopyIn(nullptr, 0);
}

BrWString::BrWString(const char16_t* pcText) : m_pkAllocator(BrGetAllocator(ms_uiDefaultCategory, ms_uiDefaultSub)) {
    CopyIn(pcText, pcText != nullptr ? Length(pcText) : 0);
}

BrWString::BrWString(const BrWString& kOther) : m_pkAllocator(BrGetAllocator(ms_uiDefaultCategory, ms_uiDefaultSub)) {
    CopyIn(kOther.m_pcText, kOther.m_uiLength);
}

BrWString::~BrWString() {
    FreeText(m_pkAllocator, m_pcText);
}

void BrWString::CopyIn(const char16_t* pcText, std::uint32_t uiLength) {
    if (pcText == nullptr || uiLength == 0) {
        m_uiLength = 0;
        m_pcText = static_cast<char16_t*>(
            m_pkAllocator->AllocateCopy(sizeof(char16_t), ms_pcSharedEmpty != nullptr ? ms_pcSharedEmpty : u""));
    } else {
        m_uiLength = uiLength;
        m_pcText = static_cast<char16_t*>(m_pkAllocator->AllocateCopy((std::size_t(uiLength) + 1) * sizeof(char16_t), pcText));
    }
    if (m_pcText == nullptr) {
        m_uiLength = 0;
        m_pcText = s_acNoText;
    }
}

void BrWString::Assign(const char16_t* pcText) {
    if (pcText == m_pcText) {
        return;
    }
    char16_t* pcOld = m_pcText;
    CopyIn(pcText, pcText != nullptr ? Length(pcText) : 0);
    FreeText(m_pkAllocator, pcOld);
}

void BrWString::AssignString(const BrWString& kOther) {
    if (&kOther == this) {
        return;
    }
    char16_t* pcOld = m_pcText;
    CopyIn(kOther.m_pcText, kOther.m_uiLength);
    FreeText(m_pkAllocator, pcOld);
}

void BrWString::AssignNarrow(const char* pcText) {
    if (pcText == nullptr) {
        Assign(nullptr);
        return;
    }
    const std::u16string kWide = platform::NarrowToWide(pcText);
    char16_t acBuffer[kBufferCapacity];
    const std::size_t uiCopy = std::min<std::size_t>(kWide.size(), kBufferCapacity - 1);
    std::memcpy(acBuffer, kWide.data(), uiCopy * sizeof(char16_t));
    acBuffer[uiCopy] = u'\0';
    Assign(acBuffer);
}

void BrWString::Format(const char16_t* pcFormat, ...) {
    char16_t acBuffer[kBufferCapacity];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    BrFormatV(acBuffer, kBufferCapacity, pcFormat, kArgs);
    va_end(kArgs);
    Assign(acBuffer);
}

bool BrWString::Equals(const char16_t* pcText) const {
    return EqualsIgnoreCase(m_pcText, pcText != nullptr ? pcText : u"");
}

bool BrWString::EqualsString(const BrWString& kOther) const {
    if (m_pkAllocator == kOther.m_pkAllocator) {
        if (m_pcText == kOther.m_pcText) {
            return true;
        }
        if (m_uiLength != kOther.m_uiLength) {
            return false;
        }
    }
    return EqualsIgnoreCase(m_pcText, kOther.m_pcText);
}
