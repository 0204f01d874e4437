#include "core/locale/BrLocaleManager.h"

#include "core/locale/BrStringTable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"

#include <algorithm>
#include <charconv>
#include <string_view>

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

// The manager's slot, and the language map's: buckets from (2, 6), entries from (2, 7), grown
// once its chains average more than eight entries.
constexpr std::uint32_t kManagerSlotCategory = 1;
constexpr std::uint32_t kManagerSlotSub = 3;
constexpr std::uint32_t kMapSlotCategory = 2;
constexpr std::uint32_t kMapBucketSub = 6;
constexpr std::uint32_t kMapEntrySub = 7;
constexpr std::uint32_t kMapBucketCount = 31;
constexpr std::int32_t kMapMaximumLoad = 8;

// The missing text is cut to 254 characters, one short of its buffer's room.
constexpr std::uint32_t kMissingTextCopySize = 255;

// The toolkit page's language buttons: one column, every other row from row 4 down.
constexpr std::uint32_t kToolkitColumn = 1;
constexpr std::uint32_t kToolkitFirstRow = 4;
constexpr std::uint32_t kToolkitRowStep = 2;

constexpr std::uint32_t kArgumentCount = 4;
using Arguments = const BrVariant* [kArgumentCount];

// A placeholder rebuilt as a format of our own: '%', up to 7 flags, a width and a precision
// of at most three digits each, and the conversion letter.
constexpr std::uint32_t kSpecCapacity = 32;
using FormatSpec = char16_t[kSpecCapacity];
constexpr std::uint32_t kMaxFlagCount = 7;
constexpr std::uint32_t kMaxNumber = 999;

bool IsConversion(char16_t c) { return c == u'd' || c == u'i' || c == u'f' || c == u's' || c == u'u'; }

bool IsFlag(char16_t c) { return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// How many characters a length modifier at the start of the text takes; 0 when none is there.
std::size_t LengthModifierSize(std::u16string_view kText) {
    if (kText.empty()) return 0;
    if (kText[0] == u'h' || kText[0] == u'l' || kText[0] == u'L' || kText[0] == u'w') return 1;
    if (kText.starts_with(u"I64") || kText.starts_with(u"I32")) return 3;
    return 0;
}

// Flags, width and precision of a placeholder, checked and rebuilt as a format of our own.
// Length modifiers (h, l, L, w, I64, I32) are allowed and dropped: each conversion has one type.
bool BuildSpec(std::u16string_view kSpec, char16_t cConversion, FormatSpec& acFormat) {
    std::uint32_t uiOut = 0;
    const auto Put = [&](char16_t c) { acFormat[uiOut++] = c; };
    std::size_t i = 0;
    // A number of any length is read whole and written capped, so it always fits the format.
    const auto CopyNumber = [&] {
        if (i == kSpec.size() || !IsDigit(kSpec[i])) return;
        std::uint32_t uiValue = 0;
        for (; i < kSpec.size() && IsDigit(kSpec[i]); ++i) {
            uiValue = std::min<std::uint32_t>(uiValue * 10 + (kSpec[i] - u'0'), kMaxNumber);
        }
        char acDigits[4];
        const char* pcEnd = std::to_chars(acDigits, acDigits + sizeof(acDigits), uiValue).ptr;
        for (const char* pc = acDigits; pc != pcEnd; ++pc) Put(static_cast<char16_t>(*pc));
    };

    Put(u'%');
    for (std::uint32_t uiFlags = 0; i < kSpec.size() && IsFlag(kSpec[i]); ++i) {
        if (uiFlags < kMaxFlagCount) {
            Put(kSpec[i]);
            ++uiFlags;
        }
    }
    CopyNumber();
    if (i < kSpec.size() && kSpec[i] == u'.') {
        Put(u'.');
        ++i;
        CopyNumber();
    }
    while (i < kSpec.size()) {
        const std::size_t uiModifier = LengthModifierSize(kSpec.substr(i));
        if (uiModifier == 0) return false;
        i += uiModifier;
    }
    Put(cConversion == u'i' ? u'd' : cConversion);
    Put(u'\0');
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

// Copies the template with its placeholders filled; false for a template ending in a lone '%'.
bool FillTemplate(const char16_t* pcTemplate, const Arguments& apkArguments, Result& kResult) {
    const std::uint32_t uiLength = BrWString::Length(pcTemplate);
    // The text from uiMark up to the '%' at i is copied only once that '%' is known.
    std::uint32_t uiMark = 0;
    std::uint32_t i = 0;
    while (i < uiLength) {
        if (pcTemplate[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 == uiLength) {
            return false;
        }
        if (pcTemplate[i + 1] == u'%') {
            kResult.Append(pcTemplate + uiMark, i + 1 - uiMark);
            i += 2;
            uiMark = i;
            continue;
        }
        // A '%' that starts no placeholder (say "50% off %d1") is text; the scan goes on from
        // the next character, so that a "%%" after it is still one percent sign.
        const char16_t* pcLetter = std::find_if(pcTemplate + i + 1, pcTemplate + uiLength, IsConversion);
        const auto uiLetter = static_cast<std::uint32_t>(pcLetter - pcTemplate);
        const char16_t cDigit = uiLetter + 1 < uiLength ? pcTemplate[uiLetter + 1] : u'\0';
        if (cDigit < u'1' || cDigit >= u'1' + kArgumentCount) {
            ++i;
            continue;
        }
        FormatSpec acFormat;
        if (!BuildSpec(std::u16string_view(pcTemplate + i + 1, uiLetter - i - 1), pcTemplate[uiLetter], acFormat)) {
            ++i;
            continue;
        }
        kResult.Append(pcTemplate + uiMark, i - uiMark);
        char16_t acPiece[BrLocaleManager::kFormatCapacity];
        FormatArgument(acFormat, pcTemplate[uiLetter], *apkArguments[cDigit - u'1'], acPiece,
                       BrLocaleManager::kFormatCapacity);
        kResult.Append(acPiece);
        i = uiLetter + 2;
        uiMark = i;
    }
    kResult.Append(pcTemplate + uiMark, uiLength - uiMark);
    return true;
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
        ms_pkInstance = BrNew<BrLocaleManager>(kManagerSlotCategory, kManagerSlotSub);
    }
    return ms_pkInstance;
}

void BrLocaleManager::Destroy() {
    // The destructor clears the global pointer, so the block is freed through a copy.
    BrLocaleManager* pkInstance = ms_pkInstance;
    BrDeleteTyped(kManagerSlotCategory, kManagerSlotSub, pkInstance);
}

BrLocaleManager::BrLocaleManager()
    : m_kLanguages(kMapSlotCategory, kMapBucketSub, kMapEntrySub, kMapBucketCount, kMapMaximumLoad) {}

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
    // The new table copies the names before the old one goes: they may be the old table's own.
    BrStringTable* pkTable = BrStringTable::Create(pcLanguage, pcFileName);
    if (pkTable == nullptr || pkTable->GetLanguageName() == nullptr) {
        BrStringTable::Destroy(pkTable);
        return;
    }
    const char* pcName = pkTable->GetLanguageName();
    if (BrStringTable* pkOld = FindLanguage(pcName)) {
        m_kLanguages.Remove(BrStringKey::BorrowedText(pcName));
        if (m_pkCurrent == pkOld) {
            m_pkCurrent = nullptr;
        }
        BrStringTable::Destroy(pkOld);
    }
    if (!m_kLanguages.Insert(BrStringKey::BorrowedText(pcName), pkTable)) {
        BrStringTable::Destroy(pkTable);
        return;
    }
    if (m_pkCurrent == nullptr) {
        SelectLanguage(pcName);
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
    char16_t acMissing[kFormatCapacity];
    BrFormat(acMissing, kFormatCapacity, u"Missing String: %S", pcIdentifier != nullptr ? pcIdentifier : "");
    BrCopyWString(m_acMissing, kMissingTextCopySize, acMissing);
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
    const Arguments apkArguments = {&kArgument1, &kArgument2, &kArgument3, &kArgument4};
    char16_t acResult[kFormatCapacity];
    Result kResult(acResult, kFormatCapacity);
    if (!FillTemplate(GetText(pcIdentifier), apkArguments, kResult)) {
        BrFormat(acResult, kFormatCapacity, u"Invalid Format string %S", pcIdentifier);
    }
    BrCopyWString(pcOutput, uiOutputSize, acResult);
}

void BrLocaleManager::OpenToolkit(ToolkitButtonAdder pfnAddButton, void* pvPage) {
    if (pfnAddButton == nullptr) {
        return;
    }
    std::uint32_t uiRow = kToolkitFirstRow;
    for (BrStringTable** ppkTable = m_kLanguages.Begin(); ppkTable != nullptr; ppkTable = m_kLanguages.Next()) {
        const char* pcLanguage = (*ppkTable)->GetLanguageName();
        pfnAddButton(pvPage, pcLanguage, pcLanguage, kToolkitColumn, uiRow);
        uiRow += kToolkitRowStep;
    }
}

void BrLocaleManager::OnToolkitItemClicked(const char* pcItemName) {
    if (pcItemName != nullptr && FindLanguage(pcItemName) != nullptr) {
        SelectLanguage(pcItemName);
    }
}
