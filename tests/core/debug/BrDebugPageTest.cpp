#include "core/debug/BrDebugPage.h"

#include "core/debug/BrDebugOverlay.h"
#include "tests/core/debug/DebugOverlayFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace debug_test;

namespace {

// Uses the overlay fixture too, because pages register with the overlay and draw through it.
class BrDebugPageTest : public DebugOverlayFixture {};

// A page whose items come from its opening, as a manager's page's do, and that lets the
// test call the clipped drawing operations.
class TestPage : public BrDebugPage {
public:
    // Without a log the page stays silent, which suits the tests that do not follow opening and
    // closing.
    explicit TestPage(const char* pcTitle, std::string* pkLog = nullptr) : BrDebugPage(pcTitle), m_pkLog(pkLog) {}
    // The label is added again with the text "ready" on each opening. Tests change that text and
    // look for "ready" to prove a rebuild. A page that is never shown starts without this item.
    void OnOpen() override {
        Log("open");
        AddLabel("status", 1, 1, "ready");
    }
    void OnClose() override { Log("close"); }

    using BrDebugPage::DrawCircle;
    using BrDebugPage::DrawLine;
    using BrDebugPage::DrawText;
    using BrDebugPage::FillRect;

private:
    void Log(const char* pcEvent) {
        if (m_pkLog != nullptr) {
            *m_pkLog += pcEvent;
            *m_pkLog += ';';
        }
    }
    // Not owned; the string must outlive the page.
    std::string* m_pkLog;
};

std::uint32_t ItemCount(const BrDebugPage& kPage) {
    return kPage.GetItems().GetCount();
}

TEST_F(BrDebugPageTest, APanelStartsAtTheTitleWidthAndGrowsOnlyWhereAnItemReachesBeyondIt) {
    TestPage kPage("Textures");
    // Eight title characters of 8 pixels plus 20: 8 * 8 + 20 = 84. A one-letter title gives 28 in
    // the same way.
    EXPECT_EQ(kPage.GetWidth(), 84u);
    EXPECT_EQ(kPage.GetHeight(), 36u);
    ASSERT_TRUE(kPage.AddLabel("abc", 0, 0));
    EXPECT_EQ(kPage.GetWidth(), 84u);
    // Row 0 gives 30 + 16 + 5 = 51, while the label's width stays well inside the 84 of the title.
    EXPECT_EQ(kPage.GetHeight(), 51u);
    // Reaching exactly to the width (26 + 2 + 56 = 84) leaves it; one pixel more grows it.
    ASSERT_TRUE(kPage.AddLabel("fits", 2, 0, "1234567"));
    EXPECT_EQ(kPage.GetWidth(), 84u);
    ASSERT_TRUE(kPage.AddLabel("over", 3, 0, "123456"));
    // The item reaches 34 + 3 + 48 = 85, one past 84, and only then is the margin of 5 added,
    // giving 90. The comparison leaves the margin out, which is why an item reaching exactly 84
    // did not widen the panel to 89.
    EXPECT_EQ(kPage.GetWidth(), 34u + 3u + 48u + 5u);
}

// The sums in the table keep the terms apart. For the label in column 20, row 3: 10 to start, 20 *
// 8 = 160 plus one pixel per column, 3 * 8 = 24 of text and a margin of 5; downwards 30, 3 * 16 =
// 48, a row of 16 and 5. Buttons start 5 earlier and reach further for their frame, check boxes
// and radio buttons add 16 before the text, and a bound float adds 128 after it.
TEST_F(BrDebugPageTest, EachKindOfItemGrowsThePanelByItsOwnRectangle) {
    struct Case {
        const char* m_pcKind;
        std::uint32_t m_uiColumn;
        std::uint32_t m_uiRow;
        std::uint32_t m_uiWidth;
        std::uint32_t m_uiHeight;
    };
    // Texts of three characters on a page titled "T" (28 x 36).
    const Case akCases[] = {
        {"label", 20, 3, 10 + 160 + 20 + 24 + 5, 30 + 48 + 16 + 5},
        {"button", 2, 1, 5 + 16 + 2 + 24 + 10 + 5, 25 + 16 + 26 + 5},
        {"check", 1, 2, 10 + 8 + 1 + 24 + 16 + 5, 30 + 32 + 16 + 5},
        {"radio", 1, 0, 10 + 8 + 1 + 24 + 16 + 5, 30 + 16 + 5},
        {"bound", 0, 0, 10 + 24 + 128 + 5, 30 + 16 + 5},
    };
    // The page is given the address of this value, so it is declared outside the loop and outlives
    // each page.
    const float fValue = 0.0f;
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcKind);
        // A fresh page for each kind, because a panel never shrinks and a larger earlier item
        // would hide a wrong size.
        TestPage kPage("T");
        const std::string kKind = kCase.m_pcKind;
        const std::uint32_t c = kCase.m_uiColumn;
        const std::uint32_t r = kCase.m_uiRow;
        if (kKind == "label") kPage.AddLabel("abc", c, r);
        if (kKind == "button") kPage.AddButton("abc", c, r);
        if (kKind == "check") kPage.AddCheckBox("abc", c, r);
        if (kKind == "radio") kPage.AddRadio("abc", "g", c, r);
        if (kKind == "bound") kPage.AddBoundFloat("abc", &fValue, c, r);
        EXPECT_EQ(kPage.GetWidth(), kCase.m_uiWidth);
        EXPECT_EQ(kPage.GetHeight(), kCase.m_uiHeight);
    }
}

TEST_F(BrDebugPageTest, ANewTextGrowsThePanelButNothingShrinksIt) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddLabel("name", 0, 0, "a"));
    // The label reaches 10 + 8 = 18, inside the title's 28.
    EXPECT_EQ(kPage.GetWidth(), 28u);
    ASSERT_TRUE(kPage.SetItemText("NAME", "a much longer text"));
    // The new text has 18 characters: 10 + 144 + 5 = 159.
    EXPECT_EQ(kPage.GetWidth(), 10u + 8u * 18u + 5u);
    ASSERT_TRUE(kPage.SetItemText("name", "b"));
    EXPECT_EQ(kPage.GetWidth(), 10u + 8u * 18u + 5u);
    kPage.ClearItems();
    // Clearing leaves the size alone too, so a page keeps the largest extent it has reached when
    // its items are built again.
    EXPECT_EQ(kPage.GetWidth(), 10u + 8u * 18u + 5u);
    EXPECT_EQ(kPage.GetHeight(), 51u);
}

TEST_F(BrDebugPageTest, ItemsTakeTheirNameAsTextAndWhiteUnlessGivenOtherwise) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddButton("Reload", 3, 4));
    ASSERT_TRUE(kPage.AddCheckBox("Wire", 0, 1, "Wireframe", true));
    ASSERT_TRUE(kPage.AddLabel("warn", 0, 2, "Low memory", 0xFFFF0000));
    const BrDebugPageItem* pkButton = kPage.FindItem("reload");
    ASSERT_NE(pkButton, nullptr);
    // No text was passed, so the name serves as the text, with its case kept even though the
    // lookup ignores case.
    EXPECT_STREQ(pkButton->m_acText, "Reload");
    EXPECT_EQ(pkButton->m_uiKind, BrDebugPageItem::BUTTON);
    EXPECT_EQ(pkButton->m_uiColumn, 3u);
    EXPECT_EQ(pkButton->m_uiRow, 4u);
    EXPECT_EQ(pkButton->m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(pkButton->m_ucChecked, 0);
    EXPECT_EQ(kPage.FindItem("WIRE")->m_ucChecked, 1);
    EXPECT_EQ(kPage.FindItem("warn")->m_uiColour, 0xFFFF0000u);
}

TEST_F(BrDebugPageTest, OperationsOnANameThePageLacksAreRefusedAndChangeNothing) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddLabel("shown", 0, 0, "x"));
    const std::uint32_t uiWidth = kPage.GetWidth();
    EXPECT_EQ(kPage.FindItem("hidden"), nullptr);
    EXPECT_EQ(kPage.FindItem(nullptr), nullptr);
    // Long enough to widen the panel if it were measured before the name was looked up; the
    // unchanged width below rules that out.
    EXPECT_FALSE(kPage.SetItemText("hidden", "a very long text that would grow the panel"));
    EXPECT_FALSE(kPage.SetItemColour("hidden", 0xFF00FF00));
    EXPECT_FALSE(kPage.SetItemChecked("hidden", 1));
    EXPECT_EQ(kPage.GetWidth(), uiWidth);
    EXPECT_STREQ(kPage.FindItem("shown")->m_acText, "x");
    EXPECT_EQ(kPage.FindItem("shown")->m_uiColour, 0xFFFFFFFFu);
}

TEST_F(BrDebugPageTest, FindingByNameIgnoresCaseAndAnswersTheFirstItemOfThatName) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddLabel("Twin", 0, 0, "first"));
    // A second item of the same name is accepted, ignoring case, but operations by name stop at
    // the first. The later one can be reached only through the item list.
    ASSERT_TRUE(kPage.AddLabel("twin", 0, 1, "second"));
    EXPECT_STREQ(kPage.FindItem("TWIN")->m_acText, "first");
    ASSERT_TRUE(kPage.SetItemColour("twin", 0xFF123456));
    EXPECT_EQ(kPage.GetItems().GetFirst()->m_pkValue->m_uiColour, 0xFF123456u);
    EXPECT_EQ(kPage.GetItems().GetLast()->m_pkValue->m_uiColour, 0xFFFFFFFFu);
}

TEST_F(BrDebugPageTest, CheckingARadioButtonUnchecksOnlyTheRestOfItsGroup) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddRadio("low", "Detail", 0, 0));
    // The groups "Detail" and "detail" are one, since group names ignore case as well.
    ASSERT_TRUE(kPage.AddRadio("high", "detail", 0, 1));
    ASSERT_TRUE(kPage.AddRadio("fast", "speed", 0, 2));
    ASSERT_TRUE(kPage.SetItemChecked("low", 1));
    // In another group, so it has to stay checked when "high" is checked below.
    ASSERT_TRUE(kPage.SetItemChecked("fast", 1));

    ASSERT_TRUE(kPage.SetItemChecked("high", 1));
    EXPECT_EQ(kPage.FindItem("low")->m_ucChecked, 0);
    EXPECT_EQ(kPage.FindItem("high")->m_ucChecked, 1);
    EXPECT_EQ(kPage.FindItem("fast")->m_ucChecked, 1);

    // A radio button is never unchecked by hand, and only a state of 1 checks it.
    EXPECT_TRUE(kPage.SetItemChecked("high", 0));
    EXPECT_EQ(kPage.FindItem("high")->m_ucChecked, 1);
    EXPECT_TRUE(kPage.SetItemChecked("low", 2));
    EXPECT_EQ(kPage.FindItem("low")->m_ucChecked, 0);
    EXPECT_EQ(kPage.FindItem("high")->m_ucChecked, 1);
    // Other kinds of item are in no group, even where their empty group matches a radio's.
    ASSERT_TRUE(kPage.AddCheckBox("ticked", 0, 4, nullptr, true));
    // An empty group is a group like any other for radio buttons, so the kind must be tested as
    // well as the group name, or checking this one would clear "ticked".
    ASSERT_TRUE(kPage.AddRadio("alone", "", 0, 5));
    ASSERT_TRUE(kPage.SetItemChecked("alone", 1));
    EXPECT_EQ(kPage.FindItem("alone")->m_ucChecked, 1);
    EXPECT_EQ(kPage.FindItem("ticked")->m_ucChecked, 1);
    // Any other item takes the state.
    ASSERT_TRUE(kPage.AddCheckBox("box", 0, 3));
    ASSERT_TRUE(kPage.SetItemChecked("box", 2));
    // Stored as given: 2 stays 2 and is not reduced to 1.
    EXPECT_EQ(kPage.FindItem("box")->m_ucChecked, 2);
}

TEST_F(BrDebugPageTest, ClearingDropsItemsAndBoundValuesButKeepsFreeTexts) {
    TestPage kPage("T");
    const std::int32_t iValue = 3;
    ASSERT_TRUE(kPage.AddBoundInt("beds", &iValue, 0, 0));
    ASSERT_TRUE(kPage.AddFreeText(7, 0, 5, "note", 0xFF00FF00));
    EXPECT_EQ(ItemCount(kPage), 1u);
    EXPECT_EQ(kPage.GetBoundValues().GetCount(), 1u);
    // A bound value points at the item that shows it. Clearing must drop both together, or the
    // value would be left pointing at a removed item.
    EXPECT_EQ(kPage.GetBoundValues().GetFirst()->m_pkValue->m_pkItem, kPage.FindItem("beds"));
    // 30 + 16 + 5 from the bound item in row 0. The free text in row 5 lies lower but does not
    // grow the panel.
    EXPECT_EQ(kPage.GetHeight(), 51u);
    kPage.ClearItems();
    EXPECT_EQ(ItemCount(kPage), 0u);
    EXPECT_EQ(kPage.GetBoundValues().GetCount(), 0u);
    ASSERT_EQ(kPage.GetFreeTexts().GetCount(), 1u);
    EXPECT_EQ(kPage.GetFreeTexts().GetFirst()->m_pkValue->m_uiID, 7u);
}

TEST_F(BrDebugPageTest, PagesJoinTheOverlayWhenMadeAndLeaveItWhenDestroyed) {
    auto* pkOverlay = BrDebugOverlay::Get();
    {
        TestPage kFirst("First");
        TestPage kSecond("Second");
        ASSERT_EQ(pkOverlay->GetPages().GetCount(), 2u);
        EXPECT_EQ(pkOverlay->GetPages().GetFirst()->m_pkValue, &kFirst);
        // The constructor has already added the page; a second attempt is refused and the list
        // stays as it was.
        EXPECT_FALSE(pkOverlay->AddPage(&kFirst));
        EXPECT_EQ(pkOverlay->GetPages().GetCount(), 2u);
        ASSERT_TRUE(pkOverlay->ShowPage("second"));
    }
    EXPECT_EQ(pkOverlay->GetPages().GetCount(), 0u);
    // Destroying the shown page must also clear the current page, or the event below would call
    // into a destroyed object.
    EXPECT_EQ(pkOverlay->GetCurrentPage(), nullptr);
    // With no page shown the overlay event draws nothing.
    g_pkOverlaySource->Notify();
}

TEST_F(BrDebugPageTest, ShowingAPageClosesAndClearsTheShownOneAndSwitchingBackRebuildsItsItems) {
    std::string kLog;
    TestPage kFirst("First", &kLog);
    TestPage kSecond("Second", &kLog);
    auto* pkOverlay = BrDebugOverlay::Get();

    ASSERT_TRUE(pkOverlay->ShowPage("FIRST"));
    EXPECT_TRUE(pkOverlay->IsCurrentPage(&kFirst));
    EXPECT_FALSE(pkOverlay->IsCurrentPage(&kSecond));
    ASSERT_NE(kFirst.FindItem("status"), nullptr);
    // A change that must not survive the page being closed and opened again.
    ASSERT_TRUE(kFirst.SetItemText("status", "changed"));

    ASSERT_TRUE(pkOverlay->ShowPage("Second"));
    EXPECT_EQ(ItemCount(kFirst), 0u);
    EXPECT_TRUE(pkOverlay->IsCurrentPage(&kSecond));

    ASSERT_TRUE(pkOverlay->ShowPage("First"));
    ASSERT_EQ(ItemCount(kFirst), 1u);
    EXPECT_STREQ(kFirst.FindItem("status")->m_acText, "ready");
    // Both pages write to one log. First opens; First closes and Second opens; Second closes and
    // First opens.
    EXPECT_EQ(kLog, "open;close;open;close;open;");

    // An unknown title still closes and clears the shown page. The call fails and no page is
    // current afterwards, rather than the old one staying up.
    EXPECT_FALSE(pkOverlay->ShowPage("Nowhere"));
    EXPECT_EQ(pkOverlay->GetCurrentPage(), nullptr);
    EXPECT_EQ(ItemCount(kFirst), 0u);
    EXPECT_EQ(kLog, "open;close;open;close;open;close;");
}

TEST_F(BrDebugPageTest, RefreshRebuildsOnlyTheShownPage) {
    std::string kLog;
    TestPage kPage("Page", &kLog);
    // The page is not shown, so nothing is closed or opened and the log stays empty.
    kPage.Refresh();
    EXPECT_EQ(kLog, "");
    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("Page"));
    ASSERT_TRUE(kPage.SetItemText("status", "stale"));
    kPage.Refresh();
    EXPECT_EQ(kLog, "open;close;open;");
    // OnOpen adds a label each time and duplicate names are accepted, so a count of 1 shows that
    // the old items were cleared before the page was opened again.
    ASSERT_EQ(ItemCount(kPage), 1u);
    EXPECT_STREQ(kPage.FindItem("status")->m_acText, "ready");
}

TEST_F(BrDebugPageTest, DrawingPutsThePanelUnderTheTitleAndItemsAndShowsBoundValues) {
    OpenFrame();
    TestPage kPage("Stats");
    // The page gets the addresses of these variables and turns their contents into text when it
    // draws.
    const float fSpeed = 1.5f;
    const std::int32_t iBeds = -12;
    const char acWard[] = "Ward A";
    ASSERT_TRUE(kPage.AddBoundFloat("speed", &fSpeed, 0, 0, "Speed "));
    ASSERT_TRUE(kPage.AddBoundInt("beds", &iBeds, 0, 1, "Beds "));
    ASSERT_TRUE(kPage.AddBoundText("ward", acWard, 0, 2, "In "));
    ASSERT_TRUE(kPage.AddFreeText(1, 3, 4, "free", 0xFF00FF00));
    kPage.Draw();

    // The panel and its outline went to the screen first, alone.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{BatchObject(BrDebugOverlay::RECT_BATCH),
                                                 BatchObject(BrDebugOverlay::LINE_BATCH)}));
    const std::vector<Glyph> kGlyphs = ReadGlyphs();
    // The order is title, then items each followed by its value, then free texts. Spaces count as
    // glyphs, which the indices below depend on.
    EXPECT_EQ(GlyphText(kGlyphs), "StatsSpeed 1.5Beds -12In Ward Afree");
    EXPECT_EQ(kGlyphs[0].m_iX, 10);
    EXPECT_EQ(kGlyphs[0].m_iY, 10);
    // "Speed " is 6 characters: the value stands in column 6 of row 0.
    EXPECT_EQ(kGlyphs[11].m_iX, 8 * 6 + 10);
    EXPECT_EQ(kGlyphs[11].m_iY, 30);
    // Glyphs 11 to 13 are "1.5", so glyph 14 is the 'B' of "Beds" in row 1.
    EXPECT_EQ(kGlyphs[14].m_iY, 16 + 30);
    // The last letter of "free" stands three glyphs, 24 pixels, after the text's start in column
    // 3.
    EXPECT_EQ(kGlyphs.back().m_iX, 8 * 3 + 10 + 24);
    EXPECT_EQ(kGlyphs.back().m_iY, 16 * 4 + 30);
    // Items and titles in white, the free text in its own colour.
    const std::vector<Quad> kGlyphQuads = ReadQuads(BrDebugOverlay::GLYPH_BATCH);
    EXPECT_EQ(ToArgb(kGlyphQuads.front().m_kColour), 0xFFFFFFFFu);
    EXPECT_EQ(ToArgb(kGlyphQuads.back().m_kColour), 0xFF00FF00u);

    // The title's underline, white and one pixel wide, from (10, 26) to (50, 26).
    const std::vector<Quad> kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    ASSERT_EQ(kLines.size(), 1u);
    EXPECT_NEAR(kLines[0].m_akCorners[1].x, 10.5f, 0.01f);
    EXPECT_NEAR(kLines[0].m_akCorners[0].x, 50.5f, 0.01f);
    // 26 plus half a pixel to the centre plus half the width of 1 gives 27.
    EXPECT_NEAR(kLines[0].m_akCorners[0].y, 27.0f, 0.01f);
}

// A line's end points, read back from its corners: each end lies between two corners, moved
// by half a pixel.
struct Segment {
    float fX0, fY0, fX1, fY1;
};

Segment SegmentOf(const Quad& kLine) {
    // Corners 1 and 2 lie on opposite sides of the start point, so their average cancels the
    // width: y of 21.5 and 19.5 gives 20.5, less the half pixel 20. The slight lean of the corners
    // remains, at most 0.004 for a width of 4, which the tolerance of 0.01 used with these values
    // allows for.
    return Segment{(kLine.m_akCorners[1].x + kLine.m_akCorners[2].x) / 2.0f - 0.5f,
                   (kLine.m_akCorners[1].y + kLine.m_akCorners[2].y) / 2.0f - 0.5f,
                   (kLine.m_akCorners[0].x + kLine.m_akCorners[3].x) / 2.0f - 0.5f,
                   (kLine.m_akCorners[0].y + kLine.m_akCorners[3].y) / 2.0f - 0.5f};
}

TEST_F(BrDebugPageTest, ThePanelIsTranslucentBlackFromFiveFiveOutlinedInGreyAndDrawnBeforeTheItems) {
    OpenFrame();
    TestPage kPage("Textures");
    kPage.Draw();
    // The batches are emptied once drawn, so the panel's polygons are read from the renderer's
    // capture: entry 0 is the rectangle, entry 1 the outline.
    const auto& kCaptured = m_pkRenderer->m_kCaptured;
    ASSERT_EQ(kCaptured.size(), 2u);
    ASSERT_EQ(kCaptured[0].size(), 1u);
    const Quad& kPanel = kCaptured[0][0];
    EXPECT_FLOAT_EQ(kPanel.Left(), 5.0f);
    EXPECT_FLOAT_EQ(kPanel.Top(), 5.0f);
    // The panel runs from 5 to 5 + 84 = 89 with both edges included, hence 85 pixels, and 37 down
    // from 5 to 41.
    EXPECT_FLOAT_EQ(kPanel.Width(), 85.0f);
    EXPECT_FLOAT_EQ(kPanel.Height(), 37.0f);
    EXPECT_EQ(ToArgb(kPanel.m_kColour), 0x60000000u);
    ASSERT_EQ(kCaptured[1].size(), 4u);
    for (const Quad& kLine : kCaptured[1]) {
        EXPECT_EQ(ToArgb(kLine.m_kColour), 0xFF404040u);
    }
    // The top edge runs from (5, 5) to (89, 5).
    EXPECT_NEAR(kCaptured[1][0].m_akCorners[1].x, 5.5f, 0.01f);
    EXPECT_NEAR(kCaptured[1][0].m_akCorners[0].x, 89.5f, 0.01f);
    EXPECT_NEAR(kCaptured[1][0].m_akCorners[0].y, 6.0f, 0.01f);
    // The four edges join the corners (5, 5), (89, 5), (89, 41) and (5, 41) all round, in
    // either direction.
    const float afCorners[4][2] = {{5.0f, 5.0f}, {89.0f, 5.0f}, {89.0f, 41.0f}, {5.0f, 41.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Segment kEdge = SegmentOf(kCaptured[1][i]);
        const float* pfA = afCorners[i];
        // Wraps round, so the last edge joins (5, 41) back to (5, 5).
        const float* pfB = afCorners[(i + 1) % 4];
        // Edge i must be the i-th line drawn; only its direction is left open.
        const bool bForward = std::fabs(kEdge.fX0 - pfA[0]) < 0.01f && std::fabs(kEdge.fY0 - pfA[1]) < 0.01f &&
                              std::fabs(kEdge.fX1 - pfB[0]) < 0.01f && std::fabs(kEdge.fY1 - pfB[1]) < 0.01f;
        const bool bBackward = std::fabs(kEdge.fX0 - pfB[0]) < 0.01f && std::fabs(kEdge.fY0 - pfB[1]) < 0.01f &&
                               std::fabs(kEdge.fX1 - pfA[0]) < 0.01f && std::fabs(kEdge.fY1 - pfA[1]) < 0.01f;
        EXPECT_TRUE(bForward || bBackward) << "edge " << i << ": (" << kEdge.fX0 << ", " << kEdge.fY0 << ") to ("
                                           << kEdge.fX1 << ", " << kEdge.fY1 << ")";
    }
}

TEST_F(BrDebugPageTest, ButtonEdgesAndCheckBoxMarksStandOnTheirPixels) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddButton("go", 1, 1, "Go"));
    kPage.Draw();
    std::vector<Quad> kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    // The title's underline and two lines for each of the four sides, the second one pixel further
    // in.
    ASSERT_EQ(kLines.size(), 9u);
    // Top at y = 41 and 42, left at x = 13 and 14, bottom at y = 67 and 66, right at x = 39 and 38.
    struct Edge {
        bool bHorizontal;
        float fAt;
    };
    const Edge akEdges[8] = {{true, 41.0f},  {true, 42.0f},  {false, 13.0f}, {false, 14.0f},
                             {true, 67.0f},  {true, 66.0f},  {false, 39.0f}, {false, 38.0f}};
    for (std::size_t i = 0; i < 8; ++i) {
        // Index 0 is the underline, so the button's lines start at 1.
        const Segment kSegment = SegmentOf(kLines[i + 1]);
        // Compares the coordinate that stays constant along the edge, y for a horizontal one and x
        // for a vertical one, at both ends.
        const float fStart = akEdges[i].bHorizontal ? kSegment.fY0 : kSegment.fX0;
        const float fEnd = akEdges[i].bHorizontal ? kSegment.fY1 : kSegment.fX1;
        EXPECT_NEAR(fStart, akEdges[i].fAt, 0.01f) << "edge line " << i;
        EXPECT_NEAR(fEnd, akEdges[i].fAt, 0.01f) << "edge line " << i;
    }
    // Empties the batches so that the check box page is counted by itself.
    BrDebugOverlay::Get()->FlushBatches();

    TestPage kBoxPage("T");
    ASSERT_TRUE(kBoxPage.AddCheckBox("on", 1, 1, "On", true));
    kBoxPage.Draw();
    kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    ASSERT_EQ(kLines.size(), 7u);
    // The box from (19, 47) to (31, 59); the cross from (21, 49) to (29, 57) and from
    // (21, 57) to (29, 49).
    const Segment kTop = SegmentOf(kLines[1]);
    EXPECT_NEAR(kTop.fX0, 19.0f, 0.01f);
    EXPECT_NEAR(kTop.fY0, 47.0f, 0.01f);
    EXPECT_NEAR(kTop.fX1, 31.0f, 0.01f);
    const Segment akCross[2] = {SegmentOf(kLines[5]), SegmentOf(kLines[6])};
    const Segment akExpected[2] = {{21.0f, 49.0f, 29.0f, 57.0f}, {21.0f, 57.0f, 29.0f, 49.0f}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Quad& kLine = kLines[5 + i];
        // Corners 1 and 2 share the start point on either side of the line, so their distance is
        // its width, whatever its slope.
        EXPECT_NEAR(std::hypot(kLine.m_akCorners[2].x - kLine.m_akCorners[1].x,
                               kLine.m_akCorners[2].y - kLine.m_akCorners[1].y),
                    2.0f, 0.01f)
            << "cross line " << i;
        EXPECT_NEAR(akCross[i].fX0, akExpected[i].fX0, 0.01f) << i;
        EXPECT_NEAR(akCross[i].fY0, akExpected[i].fY0, 0.01f) << i;
        EXPECT_NEAR(akCross[i].fX1, akExpected[i].fX1, 0.01f) << i;
        EXPECT_NEAR(akCross[i].fY1, akExpected[i].fY1, 0.01f) << i;
    }
}

TEST_F(BrDebugPageTest, ACheckedRadioButtonDrawsItsRingThickRingAndDotAroundOnePoint) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddRadio("one", "g", 1, 1, "One"));
    ASSERT_TRUE(kPage.SetItemChecked("one", 1));
    kPage.Draw();
    const std::vector<Quad> kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    // The underline, two rings of 16 sides and a dot made of 4 sides.
    ASSERT_EQ(kLines.size(), 1u + 16u + 16u + 4u);
    // Around (25, 53): radii 6, 3 and 1, each first corner at 45 degrees rounded to the
    // nearest pixel, in widths 1, 2 and 4.
    struct Ring {
        std::size_t uiFirstLine;
        float fX, fY, fWidth;
    };
    // Each part starts where the one before ends: 1, 1 + 16 = 17 and 17 + 16 = 33. The corner
    // offsets are 6 * 0.707 = 4.24, 3 * 0.707 = 2.12 and 0.707, rounded to 4, 2 and 1. Cutting off
    // the fraction instead would put the dot's corner at (25, 53).
    const Ring akRings[3] = {{1, 29.0f, 57.0f, 1.0f}, {17, 27.0f, 55.0f, 2.0f}, {33, 26.0f, 54.0f, 4.0f}};
    for (const Ring& kRing : akRings) {
        const Quad& kLine = kLines[kRing.uiFirstLine];
        const Segment kSide = SegmentOf(kLine);
        EXPECT_NEAR(kSide.fX0, kRing.fX, 0.01f) << kRing.uiFirstLine;
        EXPECT_NEAR(kSide.fY0, kRing.fY, 0.01f) << kRing.uiFirstLine;
        const float fWidth = std::hypot(kLine.m_akCorners[2].x - kLine.m_akCorners[1].x,
                                        kLine.m_akCorners[2].y - kLine.m_akCorners[1].y);
        EXPECT_NEAR(fWidth, kRing.fWidth, 0.01f) << kRing.uiFirstLine;
    }
}

TEST_F(BrDebugPageTest, ButtonsCheckBoxesAndRadioButtonsDrawTheirShapes) {
    struct Case {
        const char* m_pcKind;
        bool m_bChecked;
        std::uint32_t m_uiRects;
        std::uint32_t m_uiLines;
        std::string m_kText;
    };
    // Every page draws its title underline as one line.
    const Case akCases[] = {
        {"button", false, 1, 1 + 8, "TGo"},
        {"check", false, 0, 1 + 4, "TOn"},
        {"check", true, 0, 1 + 4 + 2, "TOn"},
        {"radio", false, 0, 1 + 16, "TOne"},
        {"radio", true, 0, 1 + 16 + 16 + 4, "TOne"},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(std::string(kCase.m_pcKind) + (kCase.m_bChecked ? " checked" : ""));
        TestPage kPage("T");
        const std::string kKind = kCase.m_pcKind;
        if (kKind == "button") kPage.AddButton("go", 1, 1, "Go");
        if (kKind == "check") kPage.AddCheckBox("on", 1, 1, "On", kCase.m_bChecked);
        if (kKind == "radio") {
            kPage.AddRadio("one", "g", 1, 1, "One");
            if (kCase.m_bChecked) kPage.SetItemChecked("one", 1);
        }
        kPage.Draw();
        // The panel's rectangle and outline have left the batches by now, so only the title's
        // underline and the item's own shapes are counted.
        EXPECT_EQ(PolygonCount(BrDebugOverlay::RECT_BATCH), kCase.m_uiRects);
        EXPECT_EQ(PolygonCount(BrDebugOverlay::LINE_BATCH), kCase.m_uiLines);
        const std::vector<Glyph> kGlyphs = ReadGlyphs();
        EXPECT_EQ(GlyphText(kGlyphs), kCase.m_kText);
        // Check boxes and radio buttons put their text two columns in.
        const int iTextColumn = kKind == "button" ? 1 : 3;
        // Glyph 0 is the title's "T", so glyph 1 is the first letter of the item's text.
        EXPECT_EQ(kGlyphs[1].m_iX, 8 * iTextColumn + 10);
        EXPECT_EQ(kGlyphs[1].m_iY, 16 + 30);
        // The batches would otherwise carry this case's polygons into the next case's counts.
        BrDebugOverlay::Get()->FlushBatches();
    }
}

TEST_F(BrDebugPageTest, AButtonIsItsColourAtAlpha0x60WithLightTopLeftAndDarkBottomRightEdges) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddButton("go", 1, 1, "Go"));
    ASSERT_TRUE(kPage.SetItemColour("go", 0xFF3366CC));
    kPage.Draw();
    const std::vector<Quad> kRects = ReadQuads(BrDebugOverlay::RECT_BATCH);
    ASSERT_EQ(kRects.size(), 1u);
    // From (8 + 5, 16 + 25) to (8 * 3 + 15, 16 + 51), both inclusive.
    EXPECT_FLOAT_EQ(kRects[0].Left(), 13.0f);
    EXPECT_FLOAT_EQ(kRects[0].Top(), 41.0f);
    // 39 - 13 + 1 = 27, and 67 - 41 + 1 = 27 for the height.
    EXPECT_FLOAT_EQ(kRects[0].Width(), 27.0f);
    EXPECT_FLOAT_EQ(kRects[0].Height(), 27.0f);
    // The item's alpha of 0xFF is replaced by 0x60, while its red, green and blue are kept.
    EXPECT_EQ(ToArgb(kRects[0].m_kColour), 0x603366CCu);
    const std::vector<Quad> kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    ASSERT_EQ(kLines.size(), 9u);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(ToArgb(kLines[i].m_kColour), 0x60FFFFFFu) << i;
    }
    for (std::size_t i = 5; i < 9; ++i) {
        EXPECT_EQ(ToArgb(kLines[i].m_kColour), 0x60000000u) << i;
    }
}

TEST_F(BrDebugPageTest, ARadioCircleHasSixteenSidesStartingAtFortyFiveDegrees) {
    TestPage kPage("T");
    kPage.DrawCircle(100, 100, 6.0f, 16, 0xFFFFFFFF, 1);
    const std::vector<Quad> kLines = ReadQuads(BrDebugOverlay::LINE_BATCH);
    ASSERT_EQ(kLines.size(), 16u);
    // The first side runs from the corner at 45 degrees, (100 + 4.24, 100 + 4.24) rounded to
    // (104, 104); a line's second corner lies on its start point, moved by half its width
    // and half a pixel.
    const float fStartX = (kLines[0].m_akCorners[1].x + kLines[0].m_akCorners[2].x) / 2.0f - 0.5f;
    const float fStartY = (kLines[0].m_akCorners[1].y + kLines[0].m_akCorners[2].y) / 2.0f - 0.5f;
    EXPECT_NEAR(fStartX, 104.0f, 0.01f);
    EXPECT_NEAR(fStartY, 104.0f, 0.01f);
    // The last side closes the circle there.
    const float fEndX = (kLines[15].m_akCorners[0].x + kLines[15].m_akCorners[3].x) / 2.0f - 0.5f;
    const float fEndY = (kLines[15].m_akCorners[0].y + kLines[15].m_akCorners[3].y) / 2.0f - 0.5f;
    EXPECT_NEAR(fEndX, 104.0f, 0.01f);
    EXPECT_NEAR(fEndY, 104.0f, 0.01f);
    // The corner at 112.5 degrees, (97.70, 105.54), rounds to the nearest pixel.
    const Segment kFourth = SegmentOf(kLines[3]);
    EXPECT_NEAR(kFourth.fX0, 98.0f, 0.01f);
    EXPECT_NEAR(kFourth.fY0, 106.0f, 0.01f);
}

TEST_F(BrDebugPageTest, DrawingIsClippedTo1024By768) {
    TestPage kPage("T");
    // Column 200 starts at 8 * 200 + 10 = 1610, past the right edge, and row 50 below at 16 * 50 +
    // 30 = 830, past the bottom.
    ASSERT_TRUE(kPage.AddLabel("far", 200, 0, "gone"));
    ASSERT_TRUE(kPage.AddLabel("low", 0, 50, "gone"));
    // Starts at 8 * 126 + 10 = 1018, inside the area, so the whole text is drawn although it runs
    // on to 1050.
    ASSERT_TRUE(kPage.AddLabel("edge", 126, 0, "seen"));
    // In wrapping 32-bit arithmetic, 8 * 0xFFFFFFFF + 10 comes to 2 and 16 * 0xFFFFFFFF + 30 to
    // 14, which is back on screen. The button must count as far outside instead.
    ASSERT_TRUE(kPage.AddButton("lost", 0xFFFFFFFF, 0xFFFFFFFF, "gone"));
    ASSERT_TRUE(kPage.AddRadio("lost too", "g", 0xFFFFFFF0, 3, "gone"));
    kPage.Draw();
    EXPECT_EQ(GlyphText(ReadGlyphs()), "Tseen");
    EXPECT_EQ(PolygonCount(BrDebugOverlay::RECT_BATCH), 0u);
    // The remaining line is the title's underline.
    EXPECT_EQ(PolygonCount(BrDebugOverlay::LINE_BATCH), 1u);

    kPage.FillRect(-10, 700, 2000, 900, 0xFFFFFFFF);
    kPage.FillRect(-40, 10, -1, 20, 0xFFFFFFFF);
    kPage.FillRect(10, 769, 20, 800, 0xFFFFFFFF);
    const std::vector<Quad> kRects = ReadQuads(BrDebugOverlay::RECT_BATCH);
    ASSERT_EQ(kRects.size(), 1u);
    EXPECT_FLOAT_EQ(kRects[0].Left(), 0.0f);
    EXPECT_FLOAT_EQ(kRects[0].Top(), 700.0f);
    // Clipped to columns 0 to 1024 with both included, so 1025 wide; rows 700 to 768 give 69. The
    // other two rectangles lie wholly outside, one ending at x = -1 and one starting at y = 769.
    EXPECT_FLOAT_EQ(kRects[0].Width(), 1025.0f);
    EXPECT_NEAR(kRects[0].Height(), 69.0f, 1e-3f);

    // The count before the lines below, as the batch still holds the underline.
    const std::uint32_t uiLines = PolygonCount(BrDebugOverlay::LINE_BATCH);
    // Both ends lie beyond the top left corner, so the line is dropped.
    kPage.DrawLine(-5, -5, -1, -9, 0xFFFFFFFF, 1);
    kPage.DrawText(1100, 10, "x", 0xFFFFFFFF);
    EXPECT_EQ(PolygonCount(BrDebugOverlay::LINE_BATCH), uiLines);
    kPage.DrawLine(-5, 10, 20, 10, 0xFFFFFFFF, 1);
    ASSERT_EQ(PolygonCount(BrDebugOverlay::LINE_BATCH), uiLines + 1);
    // The start moved in to x = 0.
    const NiVec3* pkCorners = BatchData(BrDebugOverlay::LINE_BATCH)->GetPolygonVertices(static_cast<int>(uiLines));
    // Stored positions are fractions of the client size, so they are scaled back to pixels. Column
    // 0 plus the half pixel gives 0.5.
    EXPECT_NEAR(pkCorners[1].x * kScreenWidth, 0.5f, 0.01f);
}

TEST_F(BrDebugPageTest, PrimitivesTouchingTheClipEdgesAreDrawnAndOnesJustPastThemAreNot) {
    TestPage kPage("T");
    kPage.DrawText(1024, 100, "a", 0xFFFFFFFF);  // starts on the right edge
    kPage.DrawText(10, 768, "b", 0xFFFFFFFF);    // starts on the bottom edge
    kPage.DrawText(-8, 100, "c", 0xFFFFFFFF);    // ends on the left edge
    kPage.DrawText(1025, 100, "x", 0xFFFFFFFF);
    kPage.DrawText(10, 769, "x", 0xFFFFFFFF);
    // A glyph is 8 wide, so this one ends at -9 + 8 = -1, one pixel short of the left edge that
    // "c" just touches.
    kPage.DrawText(-9, 100, "x", 0xFFFFFFFF);
    kPage.DrawText(10, -17, "x", 0xFFFFFFFF);
    EXPECT_EQ(GlyphText(ReadGlyphs()), "abc");

    // Columns 1024 to 1030 and rows 768 to 770 are cut down to the single pixel (1024, 768).
    kPage.FillRect(1024, 768, 1030, 770, 0xFFFFFFFF);
    // Here the right and bottom edges touch 0, and the pixel (0, 0) is what remains.
    kPage.FillRect(-6, -6, 0, 0, 0xFFFFFFFF);
    // Starts one pixel past the right edge; the next rectangle ends one pixel above the top.
    // Neither leaves a polygon.
    kPage.FillRect(1025, 10, 1030, 20, 0xFFFFFFFF);
    kPage.FillRect(10, -6, 20, -1, 0xFFFFFFFF);
    const std::vector<Quad> kRects = ReadQuads(BrDebugOverlay::RECT_BATCH);
    ASSERT_EQ(kRects.size(), 2u);
    EXPECT_FLOAT_EQ(kRects[0].Left(), 1024.0f);
    EXPECT_FLOAT_EQ(kRects[0].Top(), 768.0f);
    EXPECT_NEAR(kRects[0].Width(), 1.0f, 1e-3f);
    EXPECT_NEAR(kRects[0].Height(), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(kRects[1].Left(), 0.0f);
    EXPECT_FLOAT_EQ(kRects[1].Top(), 0.0f);
    EXPECT_NEAR(kRects[1].Width(), 1.0f, 1e-3f);
    EXPECT_NEAR(kRects[1].Height(), 1.0f, 1e-3f);
}

TEST_F(BrDebugPageTest, APageDrawsNothingWithoutAnOverlay) {
    TestPage kPage("T");
    ASSERT_TRUE(kPage.AddLabel("a", 0, 0));
    // The page outlives the overlay, so from here on it has to cope with Get answering null, up to
    // and including its own destructor.
    BrDebugOverlay::Destroy();
    kPage.Draw();
    // Items belong to the page, so changing one still succeeds with the overlay gone.
    ASSERT_TRUE(kPage.SetItemText("a", "b"));
    // Without an overlay the page cannot be the shown one. Nothing is asserted here or after Draw;
    // reaching the end without touching a null overlay is the check.
    kPage.Refresh();
}

}  // namespace
