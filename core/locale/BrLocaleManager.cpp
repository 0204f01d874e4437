#include "core/locale/BrLocaleManager.h"

#include "core/locale/BrStringTable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"

namespace {

// Output that never passes its buffer and always stays terminated.
class Result {
public:
    Result(char16_t* pcBuffer, std::uint32_t uiSize) : m_pcBuffer(pcBuffer), m_uiSize(uiSize) { m_pcBuffer[0] = u'\0'; }

    void Append(const char16_t* pcText, std::uint32_t uiCount) {
        for (std::uint32_t i = 0; i < uiCount && m_uiLength + 1 < m_uiSize; ++i) {
            m_pcBuffer[m_uiLength++] = pcText[i];
        }
        m_pcBuffer[m_uiLength] = u'\0';
    }
    void Append(const char16_t* pcText) { Append(pcText, BrWString::Length(pcText)); }

private:
    char16_t* m_pcBuffer;
    std::uint32_t m_uiSize;
    std::uint32_t m_uiLength = 0;
};

bool IsConversion(char16_t c) { return c == u'd' || c == u'i' || c == u'f' || c == u's' || c == u'u'; }

// Flags, width and precision of a placeholder, checked and rebuilt as a format of our own.
// Length modifiers (h, l, L, w, I64) are allowed and dropped: each conversion has one type.
bool BuildSpec(const char16_t* pcSpec, std::uint32_t uiCount, char16_t cConversion, char16_t (&acFormat)[32]) {
    constexpr std::uint32_t kMaxNumber = 999;
    std::uint32_t uiOut = 0;
    acFormat[uiOut++] = u'%';
    std::uint32_t i = 0;
    for (; i < uiCount && (pcSpec[i] == u'-' || pcSpec[i] == u'+' || pcSpec[i] == u' ' || pcSpec[i] == u'#' ||
                           pcSpec[i] == u'0');
         ++i) {
        if (uiOut < 8) acFormat[uiOut++] = pcSpec[i];
    }
    auto Number = [&]() {
        std::uint32_t uiValue = 0;
        bool bAny = false;
        for (; i < uiCount && pcSpec[i] >= u'0' && pcSpec[i] <= u'9'; ++i) {
            uiValue = uiValue * 10 + (pcSpec[i] - u'0');
            if (uiValue > kMaxNumber) uiValue = kMaxNumber;
            bAny = true;
        }
        if (bAny) {
            char16_t acDigits[4];
            std::uint32_t uiDigits = 0;
            do {
                acDigits[uiDigits++] = static_cast<char16_t>(u'0' + uiValue % 10);
                uiValue /= 10;
            } while (uiValue != 0);
            while (uiDigits > 0) acFormat[uiOut++] = acDigits[--uiDigits];
        }
    };
    Number();
    if (i < uiCount && pcSpec[i] == u'.') {
        acFormat[uiOut++] = u'.';
        ++i;
        Number();
    }
    while (i < uiCount) {
        if (pcSpec[i] == u'h' || pcSpec[i] == u'l' || pcSpec[i] == u'L' || pcSpec[i] == u'w') {
            ++i;
        } else if (pcSpec[i] == u'I' && i + 2 < uiCount &&
                   ((pcSpec[i + 1] == u'6' && pcSpec[i + 2] == u'4') || (pcSpec[i + 1] == u'3' && pcSpec[i + 2] == u'2'))) {
            i += 3;
        } else {
            return false;
        }
    }
    acFormat[uiOut++] = cConversion == u'i' ? u'd' : cConversion;
    acFormat[uiOut] = u'\0';
    return true;
}

void FormatArgument(const char16_t* pcFormat, char16_t cConversion, const BrVariant& kValue, char16_t* pcPiece,
                    std::uint32_t uiSize) {
    switch (cConversion) {
        case u'd':
        case u'i': {
            std::int32_t iValue = 0;
            kValue.ToInt32(iValue);
            BrFormat(pcPiece, uiSize, pcFormat, static_cast<int>(iValue));
            return;
        }
        case u'u': {
            std::uint32_t uiValue = 0;
            kValue.ToUInt32(uiValue);
            BrFormat(pcPiece, uiSize, pcFormat, static_cast<unsigned>(uiValue));
            return;
        }
        case u'f': {
            float fValue = 0.0f;
            kValue.ToFloat(fValue);
            BrFormat(pcPiece, uiSize, pcFormat, static_cast<double>(fValue));
            return;
        }
        default: {
            char16_t acText[BrLocaleManager::kTextArgumentCapacity];
            kValue.ToWideText(acText, BrLocaleManager::kTextArgumentCapacity);
            BrFormat(pcPiece, uiSize, pcFormat, acText);
            return;
        }
    }
}

}  // namespace

BrLocaleManager* BrLocaleManager::ms_pkInstance = nullptr;

const BrLanguageFile BrLocaleManager::kGameLanguages[kGameLanguageCount] = {
    {"English", "GameData/English.csv"}, {"US_English", "GameData/USEnglish.csv"},
    {"German", "GameData/German.csv"},   {"Italian", "GameData/Italian.csv"},
    {"French", "GameData/French.csv"},   {"Spanish", "GameData/Spanish.csv"},
    {"Dutch", "GameData/Dutch.csv"},
};

BrLocaleManager* BrLocaleManager::Create() {
    if (ms_pkInstance == nullptr) {
        ms_pkInstance = BrNew<BrLocaleManager>(1, 3);
    }
    return ms_pkInstance;
}

void BrLocaleManager::Destroy() {
    // The destructor clears the global pointer, so the block is freed through a copy.
    BrLocaleManager* pkInstance = ms_pkInstance;
    BrDeleteTyped(1, 3, pkInstance);
}

BrLocaleManager::BrLocaleManager() : m_kLanguages(2, 6, 7, 31, 8) {}

BrLocaleManager::~BrLocaleManager() {
    DestroyTables();
    if (ms_pkInstance == this) {
        ms_pkInstance = nullptr;
    }
}

void BrLocaleManager::DestroyTables() {
    if (m_pkCurrent != nullptr) {
        m_pkCurrent->Unload();
        m_pkCurrent = nullptr;
    }
    // The keys borrow the tables' names; clearing the map reads no key.
    for (BrStringTable** ppkTable = m_kLanguages.Begin(); ppkTable != nullptr; ppkTable = m_kLanguages.Next()) {
        BrStringTable::Destroy(*ppkTable);
    }
    m_kLanguages.Clear();
}

BrStringTable* BrLocaleManager::FindLanguage(const char* pcLanguage) const {
    BrStringTable* const* ppkTable = m_kLanguages.Find(pcLanguage != nullptr ? pcLanguage : "");
    return ppkTable != nullptr ? *ppkTable : nullptr;
}

void BrLocaleManager::AddLanguage(const char* pcLanguage, const char* pcFileName) {
    if (pcLanguage == nullptr) {
        pcLanguage = "";
    }
    if (BrStringTable* pkOld = FindLanguage(pcLanguage)) {
        m_kLanguages.Remove(BrStringKey::BorrowedText(pcLanguage));
        if (m_pkCurrent == pkOld) {
            m_pkCurrent = nullptr;
        }
        BrStringTable::Destroy(pkOld);
    }
    BrStringTable* pkTable = BrStringTable::Create(pcLanguage, pcFileName);
    if (pkTable == nullptr || pkTable->GetLanguageName() == nullptr) {
        BrStringTable::Destroy(pkTable);
        return;
    }
    if (!m_kLanguages.Insert(BrStringKey::BorrowedText(pkTable->GetLanguageName()), pkTable)) {
        BrStringTable::Destroy(pkTable);
        return;
    }
    if (m_pkCurrent == nullptr) {
        SelectLanguage(pcLanguage);
    }
}

void BrLocaleManager::AddGameLanguages() {
    for (const BrLanguageFile& kLanguage : kGameLanguages) {
        AddLanguage(kLanguage.m_pcLanguage, kLanguage.m_pcFileName);
    }
}

bool BrLocaleManager::SelectLanguage(const char* pcLanguage) {
    if (m_pkCurrent != nullptr) {
        m_pkCurrent->Unload();
    }
    m_pkCurrent = FindLanguage(pcLanguage);
    if (m_pkCurrent == nullptr) {
        return false;
    }
    m_pkCurrent->Load(m_ucEditingMode != 0);
    return true;
}

const char16_t* BrLocaleManager::GetText(const char* pcIdentifier) {
    if (m_pkCurrent != nullptr) {
        return m_pkCurrent->GetText(pcIdentifier);
    }
    char16_t acMissing[1024];
    BrFormat(acMissing, 1024, u"Missing String: %S", pcIdentifier != nullptr ? pcIdentifier : "");
    BrCopyWString(m_acMissing, 255, acMissing);
    return m_acMissing;
}

void BrLocaleManager::FormatText(char16_t* pcOutput, std::uint32_t uiOutputSize, const char* pcIdentifier,
                                 const BrVariant& kArgument1, const BrVariant& kArgument2,
                                 const BrVariant& kArgument3, const BrVariant& kArgument4) {
    if (pcOutput == nullptr || uiOutputSize == 0) {
        return;
    }
    if (pcIdentifier == nullptr) {
        pcIdentifier = "";
    }
    const BrVariant* apkArguments[4] = {&kArgument1, &kArgument2, &kArgument3, &kArgument4};
    const char16_t* pcTemplate = GetText(pcIdentifier);
    const std::uint32_t uiLength = BrWString::Length(pcTemplate);

    char16_t acResult[kFormatCapacity];
    Result kResult(acResult, kFormatCapacity);
    std::uint32_t uiMark = 0;
    std::uint32_t i = 0;
    bool bInvalid = false;
    while (i < uiLength) {
        if (pcTemplate[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 == uiLength) {
            bInvalid = true;
            break;
        }
        if (pcTemplate[i + 1] == u'%') {
            kResult.Append(pcTemplate + uiMark, i + 1 - uiMark);
            i += 2;
            uiMark = i;
            continue;
        }
        std::uint32_t uiLetter = i + 1;
        while (uiLetter < uiLength && !IsConversion(pcTemplate[uiLetter])) ++uiLetter;
        if (uiLetter == uiLength) {
            // No placeholder follows: the rest is text, though a last '%' is still an error.
            bInvalid = pcTemplate[uiLength - 1] == u'%';
            break;
        }
        const char16_t cDigit = uiLetter + 1 < uiLength ? pcTemplate[uiLetter + 1] : u'\0';
        if (cDigit < u'1' || cDigit > u'4') {
            i = uiLetter + 1;
            continue;
        }
        char16_t acFormat[32];
        if (!BuildSpec(pcTemplate + i + 1, uiLetter - i - 1, pcTemplate[uiLetter], acFormat)) {
            // Not a placeholder after all (say "50% off %d1"): this '%' is text.
            ++i;
            continue;
        }
        kResult.Append(pcTemplate + uiMark, i - uiMark);
        char16_t acPiece[kFormatCapacity];
        FormatArgument(acFormat, pcTemplate[uiLetter], *apkArguments[cDigit - u'1'], acPiece, kFormatCapacity);
        kResult.Append(acPiece);
        i = uiLetter + 2;
        uiMark = i;
    }
    if (bInvalid) {
        BrFormat(acResult, kFormatCapacity, u"Invalid Format string %S", pcIdentifier);
    } else {
        kResult.Append(pcTemplate + uiMark, uiLength - uiMark);
    }
    BrCopyWString(pcOutput, uiOutputSize, acResult);
}

void BrLocaleManager::OpenToolkit(ToolkitButtonAdder pfnAddButton, void* pvPage) {
    if (pfnAddButton == nullptr) {
        return;
    }
    std::uint32_t uiRow = 4;
    for (BrStringTable** ppkTable = m_kLanguages.Begin(); ppkTable != nullptr; ppkTable = m_kLanguages.Next()) {
        const char* pcLanguage = (*ppkTable)->GetLanguageName();
        pfnAddButton(pvPage, pcLanguage, pcLanguage, 1, uiRow);
        uiRow += 2;
    }
}

void BrLocaleManager::OnToolkitItemClicked(const char* pcItemName) {
    if (pcItemName != nullptr && FindLanguage(pcItemName) != nullptr) {
        SelectLanguage(pcItemName);
    }
}
