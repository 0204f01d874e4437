/*
 * Opens the locale page by title through the shared overlay, which finds it once it has been
 * constructed, and checks its language buttons and what a click does to the manager.
 */
#include "core/debug/BrLocaleToolkitPage.h"

#include "core/locale/BrLocaleManager.h"
#include "core/locale/BrStringTable.h"
#include "tests/core/debug/DebugOverlayFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace debug_test;

namespace {

class BrLocaleToolkitPageTest : public DebugOverlayFixture {};

// A missing current table reads as an empty name, so a comparison fails instead of dereferencing
// null.
std::string CurrentLanguage(const BrLocaleManager& kManager) {
    return kManager.GetCurrentTable() != nullptr ? kManager.GetCurrentTable()->GetLanguageName() : "";
}

TEST_F(BrLocaleToolkitPageTest, OpeningListsALanguageButtonPerLanguageAndAClickSwitchesToIt) {
    BrLocaleManager kManager;
    kManager.AddLanguage("English", "GameData/NoEnglish.csv");
    kManager.AddLanguage("German", "GameData/NoGerman.csv");
    BrLocaleToolkitPage kPage(&kManager);
    EXPECT_STREQ(kPage.GetTitle(), "Locale Toolkit");

    // The title is matched without regard to case.
    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("locale toolkit"));
    ASSERT_EQ(kPage.GetItems().GetCount(), 2u);
    // Two rows per button: the two languages sit on rows 4 and 6.
    std::uint32_t uiRow = 4;
    for (auto* pkNode = kPage.GetItems().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        const BrDebugPageItem& kItem = *pkNode->m_pkValue;
        EXPECT_EQ(kItem.m_uiKind, BrDebugPageItem::BUTTON);
        EXPECT_STREQ(kItem.m_acText, kItem.m_acName);
        EXPECT_EQ(kItem.m_uiColumn, 1u);
        EXPECT_EQ(kItem.m_uiRow, uiRow);
        uiRow += 2;
    }
    ASSERT_NE(kPage.FindItem("German"), nullptr);

    EXPECT_EQ(CurrentLanguage(kManager), "English");
    kPage.OnItemClicked("German");
    EXPECT_EQ(CurrentLanguage(kManager), "German");
    // An unknown name leaves German current.
    kPage.OnItemClicked("Klingon");
    EXPECT_EQ(CurrentLanguage(kManager), "German");
}

TEST_F(BrLocaleToolkitPageTest, WithoutAManagerThePageOpensEmpty) {
    BrLocaleToolkitPage kPage;
    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("Locale Toolkit"));
    EXPECT_EQ(kPage.GetItems().GetCount(), 0u);
    // The click has no manager to reach and must simply return.
    kPage.OnItemClicked("English");
}

}  // namespace
