#pragma once
// The one localisation service: the known languages by name (case ignored), each with its
// string table, of which only the current one is loaded. Plain lookups give the current
// table's text; formatted lookups fill numbered placeholders from up to four values.
//
// Templates are parsed here, never handed to a printf: a placeholder is '%', optional flags
// (- + blank # 0), width and precision, one of the letters d i u f s, and the argument's
// number 1 to 4 ("%d1", "%.2f2", "%-8s3"); "%%" is one percent sign. Anything else stays
// text as written. A template whose last character is a lone '%' gives
// "Invalid Format string <identifier>".
//
// Without a current table (no language added, or an unknown one selected) every lookup gives
// "Missing String: <identifier>".

#include "core/containers/BrStringMap.h"
#include "core/values/BrVariant.h"

#include <cstdint>

class BrStringTable;

class BrLocaleManagerBase {
public:
    BrLocaleManagerBase() = default;
    virtual ~BrLocaleManagerBase() = default;
    BrLocaleManagerBase(const BrLocaleManagerBase&) = delete;
    BrLocaleManagerBase& operator=(const BrLocaleManagerBase&) = delete;
};

struct BrLanguageFile {
    const char* m_pcLanguage;
    const char* m_pcFileName;
};

class BrLocaleManager final : public BrLocaleManagerBase {
public:
    static constexpr std::uint32_t kFormatCapacity = 1024;
    static constexpr std::uint32_t kTextArgumentCapacity = 256;
    static constexpr std::uint32_t kGameLanguageCount = 7;
    // The game's languages in the order it adds them; the first becomes current.
    static const BrLanguageFile kGameLanguages[kGameLanguageCount];

    static constexpr const char* kToolkitPageName = "Locale Toolkit";
    // What the "Locale Toolkit" debug page hands the manager to receive its buttons.
    using ToolkitButtonAdder = void (*)(void* pvPage, const char* pcName, const char* pcLabel, std::uint32_t uiColumn,
                                        std::uint32_t uiRow);

    // The global manager, made from slot (1, 3) by the game's creator.
    static BrLocaleManager* Create();
    static void Destroy();
    static BrLocaleManager* Get() { return ms_pkInstance; }

    BrLocaleManager();
    ~BrLocaleManager() override;

    // Replaces a language of the same name. The first language added, or the replacement of
    // the current one, becomes current and is loaded.
    void AddLanguage(const char* pcLanguage, const char* pcFileName);
    void AddGameLanguages();
    // Unloads the current table, then loads the named one. False for a name never added,
    // after which no table is current.
    bool SelectLanguage(const char* pcLanguage);

    const char16_t* GetText(const char* pcIdentifier);
    // The identifier's template with its placeholders filled, cut to the buffer (which is
    // always terminated when it has room for anything).
    void FormatText(char16_t* pcOutput, std::uint32_t uiOutputSize, const char* pcIdentifier,
                    const BrVariant& kArgument1 = BrVariant(), const BrVariant& kArgument2 = BrVariant(),
                    const BrVariant& kArgument3 = BrVariant(), const BrVariant& kArgument4 = BrVariant());

    BrStringTable* GetCurrentTable() const { return m_pkCurrent; }
    BrStringTable* FindLanguage(const char* pcLanguage) const;
    std::uint32_t GetLanguageCount() const { return m_kLanguages.GetCount(); }
    bool IsEditingMode() const { return m_ucEditingMode != 0; }

    // The "Locale Toolkit" page: on opening it asks for one button per language, named and
    // labelled with the language, in column 1 at rows 4, 6, 8 ...; a clicked button's name
    // selects that language.
    void OpenToolkit(ToolkitButtonAdder pfnAddButton, void* pvPage);
    void OnToolkitItemClicked(const char* pcItemName);

private:
    void DestroyTables();

    std::uint8_t m_ucEditingMode = 0;
    BrStringMap<BrStringTable*> m_kLanguages;
    BrStringTable* m_pkCurrent = nullptr;
    char16_t m_acMissing[256] = {};

    static BrLocaleManager* ms_pkInstance;
};
