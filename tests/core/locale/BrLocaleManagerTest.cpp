/*
 * Drives the locale manager against real CSV files in a temporary directory that serves as the
 * working directory. The fixture writes one small table for each game language, whose single text
 * LANGUAGE is the language's own name, so looking it up tells which table answered. A test that
 * needs other texts rewrites the English file. The manager sees such a change only when it loads
 * the table, that is when the language is added as the current one or selected again.
 */
#include "core/locale/BrLocaleManager.h"
#include "core/locale/BrStringTable.h"
#include "platform/PlatformText.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives a std::string, so that expectations compare contents instead of pointers and a failure
// prints readable text.
std::string Utf8(const char16_t* pcText) { return platform::WideToUtf8(pcText); }

// The game's string tables live under GameData in the working directory.
class BrLocaleManagerTest : public ::testing::Test {
protected:
    // m_kPrevious is set before the body runs, so it holds the directory from before the change.
    // The relative file names in kGameLanguages then resolve inside the temporary directory when
    // the manager opens them.
    BrLocaleManagerTest() : m_kPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(m_kDir.Path());
        for (const BrLanguageFile& kLanguage : BrLocaleManager::kGameLanguages) {
            m_kDir.WriteFile(kLanguage.m_pcFileName, std::string("Ident,Data\nLANGUAGE,") + kLanguage.m_pcLanguage + "\n");
        }
    }
    // A destructor body runs before the members are destroyed, so the process has left the
    // temporary directory by the time m_kDir goes. Some platforms refuse to remove a directory
    // that is still the working one.
    ~BrLocaleManagerTest() override { std::filesystem::current_path(m_kPrevious); }

    // Replaces the whole file, so the LANGUAGE row is gone unless kRows brings it back. A manager
    // that has already loaded English keeps its old texts.
    void WriteEnglish(const std::string& kRows) { m_kDir.WriteFile("GameData/English.csv", "Ident,Data\n" + kRows); }

    // Passes on two arguments at most. The buffer is larger than any text these tests expect, so a
    // cut seen through this helper comes from the manager and not from the buffer.
    std::string Format(BrLocaleManager& kManager, const char* pcIdent, const BrVariant& kA = BrVariant(),
                       const BrVariant& kB = BrVariant()) {
        char16_t acOut[1024];
        kManager.FormatText(acOut, 1024, pcIdent, kA, kB);
        return Utf8(acOut);
    }

    test_support::TempDirectory m_kDir;
    std::filesystem::path m_kPrevious;
};

TEST_F(BrLocaleManagerTest, TheFirstOfTheSevenLanguagesIsCurrentAndTheOnlyOneLoaded) {
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    EXPECT_EQ(kManager.GetLanguageCount(), 7u);
    ASSERT_NE(kManager.GetCurrentTable(), nullptr);
    EXPECT_STREQ(kManager.GetCurrentTable()->GetLanguageName(), "English");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "English");
    for (const BrLanguageFile& kLanguage : BrLocaleManager::kGameLanguages) {
        const BrStringTable* pkTable = kManager.FindLanguage(kLanguage.m_pcLanguage);
        ASSERT_NE(pkTable, nullptr) << kLanguage.m_pcLanguage;
        EXPECT_STREQ(pkTable->GetFileName(), kLanguage.m_pcFileName);
        // Adding the languages reads one file only: a table is loaded exactly when it is the
        // current one.
        EXPECT_EQ(pkTable->IsLoaded(), pkTable == kManager.GetCurrentTable()) << kLanguage.m_pcLanguage;
    }

    // Selection ignores letter case, as identifier lookup does. It loads German and unloads
    // English, so the manager does not pile up tables as the player switches.
    EXPECT_TRUE(kManager.SelectLanguage("german"));
    EXPECT_EQ(Utf8(kManager.GetText("language")), "German");
    EXPECT_FALSE(kManager.FindLanguage("English")->IsLoaded());
    // Its file does hold one text, but the language was never selected, so nothing has been read
    // from it.
    EXPECT_EQ(kManager.FindLanguage("US_English")->GetTextCount(), 0u);
}

TEST_F(BrLocaleManagerTest, SelectingTheCurrentLanguageAgainReadsItsFileAgain) {
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    WriteEnglish("LANGUAGE,Changed\n");
    // The file on disk has changed, but lookups answer from the table in memory until the language
    // is selected again.
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "English");
    EXPECT_TRUE(kManager.SelectLanguage("English"));
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "Changed");
}

TEST_F(BrLocaleManagerTest, UnknownIdentifiersLanguagesAndEmptyManagersGiveTheMissingText) {
    BrLocaleManager kManager;
    // With no language added there is no current table, yet callers still get a printable text
    // that names the identifier, not a null pointer.
    EXPECT_EQ(Utf8(kManager.GetText("HELLO")), "Missing String: HELLO");
    EXPECT_EQ(Format(kManager, "HELLO"), "Missing String: HELLO");
    kManager.AddGameLanguages();
    EXPECT_EQ(Utf8(kManager.GetText("NOT_THERE")), "Missing String: NOT_THERE");
    // A failed selection does not keep the old language: English was current, and afterwards
    // nothing is. That is why LANGUAGE, which every table has, is missing below.
    EXPECT_FALSE(kManager.SelectLanguage("Klingon"));
    EXPECT_EQ(kManager.GetCurrentTable(), nullptr);
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "Missing String: LANGUAGE");
    // A long identifier is cut so that the missing text fits its 254 characters.
    const std::string kLong(300, 'x');
    // The prefix "Missing String: " takes 16 of the 254 characters, so 238 of the 300 letters
    // remain.
    EXPECT_EQ(Utf8(kManager.GetText(kLong.c_str())), "Missing String: " + std::string(254 - 16, 'x'));
}

TEST_F(BrLocaleManagerTest, AMissingFileGivesAnEmptyTable) {
    BrLocaleManager kManager;
    // The first language added becomes current and is loaded at once. The absent file still leaves
    // the table marked as loaded, just without texts.
    kManager.AddLanguage("Welsh", "GameData/Welsh.csv");
    ASSERT_NE(kManager.GetCurrentTable(), nullptr);
    EXPECT_TRUE(kManager.GetCurrentTable()->IsLoaded());
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "Missing String: LANGUAGE");
}

TEST_F(BrLocaleManagerTest, AddingALanguageAgainReplacesItsTableAndKeepsItCurrent) {
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    // The name is already known, so its table is replaced and the count stays at 7. As English was
    // current, the new table is loaded straight away, and the text "German" proves that it came
    // from the new file.
    kManager.AddLanguage("English", "GameData/German.csv");
    EXPECT_EQ(kManager.GetLanguageCount(), 7u);
    ASSERT_NE(kManager.GetCurrentTable(), nullptr);
    EXPECT_STREQ(kManager.GetCurrentTable()->GetFileName(), "GameData/German.csv");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "German");
    // Replacing a language that is not current leaves the current one alone.
    kManager.AddLanguage("Dutch", "GameData/French.csv");
    EXPECT_STREQ(kManager.GetCurrentTable()->GetLanguageName(), "English");
    EXPECT_FALSE(kManager.FindLanguage("Dutch")->IsLoaded());
}

TEST_F(BrLocaleManagerTest, ALanguageAddedAgainUnderItsOwnTablesNamesIsReadAfresh) {
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    WriteEnglish("LANGUAGE,Reread\n");
    // The names handed in belong to the table being replaced.
    const BrStringTable* pkEnglish = kManager.GetCurrentTable();
    // AddLanguage must hold its own copies of both names before it gives up the old table, or the
    // new one would be built from released text. pkEnglish must not be used after this call.
    kManager.AddLanguage(pkEnglish->GetLanguageName(), pkEnglish->GetFileName());
    ASSERT_NE(kManager.GetCurrentTable(), nullptr);
    EXPECT_STREQ(kManager.GetCurrentTable()->GetLanguageName(), "English");
    EXPECT_STREQ(kManager.GetCurrentTable()->GetFileName(), "GameData/English.csv");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "Reread");

    const BrStringTable* pkDutch = kManager.FindLanguage("Dutch");
    // The same handover for a table that is not current. It is replaced without being loaded, so
    // its file is read only by the selection below.
    kManager.AddLanguage(pkDutch->GetLanguageName(), pkDutch->GetFileName());
    EXPECT_EQ(kManager.GetLanguageCount(), 7u);
    ASSERT_TRUE(kManager.SelectLanguage("Dutch"));
    EXPECT_STREQ(kManager.GetCurrentTable()->GetFileName(), "GameData/Dutch.csv");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "Dutch");
}

TEST_F(BrLocaleManagerTest, TheFirstEntryOfAnIdentifierWins) {
    // The first two rows are one identifier, because letter case does not count. The second is
    // dropped on loading, which leaves 2 texts from 3 rows.
    WriteEnglish("GREETING,Hello\ngreeting,Howdy\nFAREWELL,Bye\n");
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    EXPECT_EQ(Utf8(kManager.GetText("Greeting")), "Hello");
    EXPECT_EQ(kManager.GetCurrentTable()->GetTextCount(), 2u);
}

// A placeholder is a percent sign, optional flags, width, precision and length prefix, a
// conversion letter, and then a digit from 1 to 4 that picks the argument. The digit is consumed:
// "%.2f1" with 2.5 prints "2.50" and no 1 after it.
TEST_F(BrLocaleManagerTest, FillsNumberedPlaceholdersFromTheTemplateItself) {
    // Longer than the 255 characters that one text argument can contribute, so the NAME case that
    // uses it shows the cut.
    const std::string kLongText(300, 'y');
    // A percent sequence without a digit from 1 to 4 is no placeholder and stays as written, as in
    // "%d5" or "50% off". A template that ends in a lone percent sign is refused as a whole, so
    // even the valid "%d1" in AFTER_PLACEHOLDER is not filled.
    WriteEnglish(
        "TWO,%d1 beds and %d2 chairs\n"
        "SWAP,%d2 before %d1\n"
        "PRICE,Cost: %.2f1\n"
        "NAME,Hello %s1!\n"
        "PERCENT,100%% sure %d1\n"
        "TRAILING,Broken %\n"
        "AFTER_PLACEHOLDER,%d1%\n"
        "LETTER_ONLY,%s%\n"
        "STRAY,%s is %d1\n"
        "DISCOUNT,50% off %d1\n"
        "NOT_AN_ARGUMENT,%d5 and %d0 and %d\n"
        "WIDTH,[%5d1] [%-4s2] [%05.1f1]\n"
        "UNSIGNED,%u1 %i1\n"
        "LENGTHS,%ld1 %I64d1 %hs2\n"
        "PLAIN,Nothing to fill\n");
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    struct Case {
        const char* m_pcIdent;
        BrVariant m_kA;
        BrVariant m_kB;
        std::string m_kExpected;
    };
    // Arguments are converted to what the letter asks for. In WIDTH, 3.25 under "%5d1" becomes the
    // integer 3 padded to five places, and under "%05.1f1" it becomes "003.2". In UNSIGNED, -1
    // under "%u1" prints as 4294967295, while "%i1" keeps the sign. In NAME, the number 42 fills a
    // text placeholder.
    const Case kCases[] = {
        {"TWO", BrVariant(3), BrVariant(5), "3 beds and 5 chairs"},
        {"SWAP", BrVariant(3), BrVariant(5), "5 before 3"},
        {"PRICE", BrVariant(2.5f), BrVariant(), "Cost: 2.50"},
        {"NAME", BrVariant::Borrowed(u"Dr \u00C9mile"), BrVariant(), "Hello Dr \u00C9mile!"},
        {"NAME", BrVariant::Borrowed(kLongText.c_str()), BrVariant(), "Hello " + std::string(255, 'y') + "!"},
        {"NAME", BrVariant(42), BrVariant(), "Hello 42!"},
        {"PERCENT", BrVariant(7), BrVariant(), "100% sure 7"},
        {"TRAILING", BrVariant(7), BrVariant(), "Invalid Format string TRAILING"},
        {"AFTER_PLACEHOLDER", BrVariant(7), BrVariant(), "Invalid Format string AFTER_PLACEHOLDER"},
        {"LETTER_ONLY", BrVariant(7), BrVariant(), "Invalid Format string LETTER_ONLY"},
        {"STRAY", BrVariant(7), BrVariant(), "%s is 7"},
        {"DISCOUNT", BrVariant(7), BrVariant(), "50% off 7"},
        {"NOT_AN_ARGUMENT", BrVariant(7), BrVariant(), "%d5 and %d0 and %d"},
        {"WIDTH", BrVariant(3.25f), BrVariant::Borrowed("ab"), "[    3] [ab  ] [003.2]"},
        {"UNSIGNED", BrVariant(-1), BrVariant(), "4294967295 -1"},
        {"LENGTHS", BrVariant(9), BrVariant::Borrowed("z"), "9 9 z"},
        {"PLAIN", BrVariant(1), BrVariant(), "Nothing to fill"},
        {"UNKNOWN", BrVariant(1), BrVariant(), "Missing String: UNKNOWN"},
    };
    for (const Case& kCase : kCases) {
        EXPECT_EQ(Format(kManager, kCase.m_pcIdent, kCase.m_kA, kCase.m_kB), kCase.m_kExpected) << kCase.m_pcIdent;
    }
}

TEST_F(BrLocaleManagerTest, EachOfTheFourDigitsChoosesItsArgument) {
    WriteEnglish("ALL,%d4 %d3 %d2 %d1\n");
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    char16_t acOut[64];
    // Called directly because the Format helper passes only two arguments. The template names them
    // in reverse, so a filler that went by position would print "1 2 3 4".
    kManager.FormatText(acOut, 64, "ALL", BrVariant(1), BrVariant(2), BrVariant(3), BrVariant(4));
    EXPECT_EQ(Utf8(acOut), "4 3 2 1");
}

// The stray percent sign is copied as it stands, and the search for its end must not swallow the
// pair that follows. In "5% (10%%) done" the first sign stays and the pair shrinks to one. Pairs
// shrink even in a template without placeholders, and a pair at the very end is not the lone last
// sign that makes a template invalid.
TEST_F(BrLocaleManagerTest, APercentPairAfterAStrayPercentIsStillOnePercentSign) {
    WriteEnglish(
        "BEFORE_LETTER,5% (10%%) done\n"
        "NO_LETTER_AFTER,Mood +5% (max 100%%)\n"
        "PAIR_LAST,5% to 100%%\n"
        "WITH_PLACEHOLDER,5% (10%%) %d1\n");
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    struct Case {
        const char* m_pcIdent;
        std::string m_kExpected;
    };
    const Case kCases[] = {
        {"BEFORE_LETTER", "5% (10%) done"},
        {"NO_LETTER_AFTER", "Mood +5% (max 100%)"},
        {"PAIR_LAST", "5% to 100%"},
        {"WITH_PLACEHOLDER", "5% (10%) 7"},
    };
    for (const Case& kCase : kCases) {
        EXPECT_EQ(Format(kManager, kCase.m_pcIdent, BrVariant(7)), kCase.m_kExpected) << kCase.m_pcIdent;
    }
}

TEST_F(BrLocaleManagerTest, FormattedTextIsCutToTheCallersBuffer) {
    WriteEnglish("TWO,%d1 beds and %d2 chairs\n");
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    char16_t acSmall[8];
    // A guard just past the 7 characters that FormatText is told about; it must survive the call.
    acSmall[7] = u'#';
    // The full text would be "12 beds and 5 chairs". Seven units leave room for six characters and
    // the terminator, which gives "12 bed".
    kManager.FormatText(acSmall, 7, "TWO", BrVariant(12), BrVariant(5));
    EXPECT_EQ(Utf8(acSmall), "12 bed");
    EXPECT_EQ(acSmall[7], u'#');
    // A null buffer and a size of zero must both return without writing, so acSmall still holds
    // the earlier text.
    kManager.FormatText(nullptr, 10, "TWO");
    kManager.FormatText(acSmall, 0, "TWO");
    EXPECT_EQ(Utf8(acSmall), "12 bed");
}

TEST_F(BrLocaleManagerTest, TheToolkitPageListsTheLanguagesAndSwitchesOnAClick) {
    BrLocaleManager kManager;
    kManager.AddGameLanguages();
    // Holds copies of the strings, so the records stay valid whatever becomes of the pointers
    // after the callback returns.
    struct Button {
        std::string m_kName;
        std::string m_kLabel;
        std::uint32_t m_uiColumn;
        std::uint32_t m_uiRow;
    };
    std::vector<Button> kButtons;
    // The callback captures nothing; the vector reaches it as the opaque page pointer, which
    // OpenToolkit hands back with each button.
    kManager.OpenToolkit(
        [](void* pvPage, const char* pcName, const char* pcLabel, std::uint32_t uiColumn, std::uint32_t uiRow) {
            static_cast<std::vector<Button>*>(pvPage)->push_back(Button{pcName, pcLabel, uiColumn, uiRow});
        },
        &kButtons);
    ASSERT_EQ(kButtons.size(), 7u);
    std::vector<std::string> kNames;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        EXPECT_EQ(kButtons[i].m_kName, kButtons[i].m_kLabel);
        EXPECT_EQ(kButtons[i].m_uiColumn, 1u);
        // Every second row is used, starting at 4, so the seventh button sits in row 16.
        EXPECT_EQ(kButtons[i].m_uiRow, 4u + 2u * i);
        kNames.push_back(kButtons[i].m_kName);
    }
    // Sorted first, so that the check does not depend on the order in which the page lists the
    // languages.
    std::sort(kNames.begin(), kNames.end());
    EXPECT_EQ(kNames, (std::vector<std::string>{"Dutch", "English", "French", "German", "Italian", "Spanish",
                                                "US_English"}));
    kManager.OnToolkitItemClicked("French");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "French");
    // Unlike SelectLanguage, a click on an unknown name leaves the current language in place.
    kManager.OnToolkitItemClicked("Nothing");
    EXPECT_EQ(Utf8(kManager.GetText("LANGUAGE")), "French");
}

// Create is repeatable and returns the existing manager. The first expectation holds only if no
// earlier code in the process left a global manager behind, so the test has to end with Destroy.
TEST_F(BrLocaleManagerTest, TheGlobalManagerComesAndGoes) {
    EXPECT_EQ(BrLocaleManager::Get(), nullptr);
    BrLocaleManager* pkManager = BrLocaleManager::Create();
    ASSERT_NE(pkManager, nullptr);
    EXPECT_EQ(BrLocaleManager::Get(), pkManager);
    EXPECT_EQ(BrLocaleManager::Create(), pkManager);
    pkManager->AddGameLanguages();
    EXPECT_EQ(Utf8(BrLocaleManager::Get()->GetText("LANGUAGE")), "English");
    BrLocaleManager::Destroy();
    EXPECT_EQ(BrLocaleManager::Get(), nullptr);
}

}  // namespace
