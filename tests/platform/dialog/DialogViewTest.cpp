/*
 * Feeds mouse, wheel and key input to a dialog view and checks the commands that reach the model's
 * handler, the open list's state and the painted pixels. The fixture loads the font, opens the
 * model so its list is filled, and then builds the view from both; the members are declared in
 * that order, so the view is destroyed before what it was built from. Click points come from the
 * view's own rectangles, which keeps the tests independent of the system font's size. The canvas
 * tests at the end need neither font nor model.
 */
#include "platform/dialog/DialogView.h"

#include "platform/dialog/DialogCanvas.h"
#include "platform/dialog/DialogFont.h"
#include "platform/dialog/DialogModel.h"

#include "tests/support/dialog/ListDialogTemplate.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr std::int32_t kList = test_support::kDialogList;
constexpr std::int32_t kBox = test_support::kDialogCheckBox;
// More rows than fit between the field and the dialog's bottom, which the scrolling tests rely on
// and assert.
constexpr std::int32_t kEntries = 30;

// The handler below fills the list with kEntries entries.
DialogTemplate ViewTemplate() {
    return test_support::ListDialogTemplate();
}

class Handler : public DialogHandler {
public:
    std::vector<std::string> m_kLog;
    void OnInitDialog(DialogModel& model) override {
        // Each entry's value equals its index.
        for (std::int32_t i = 0; i < kEntries; ++i) model.AddListItem(kList, "entry " + std::to_string(i), i);
        model.SelectListItem(kList, 0);
    }
    void OnCommand(DialogModel& model, std::int32_t id, std::uint32_t notification) override {
        m_kLog.push_back(std::to_string(id) + "/" + std::to_string(notification) + " sel=" +
                         std::to_string(model.GetListSelection(kList)));
    }
};

// Scans the rectangle row by row and stops at the first dark pixel; an empty rectangle has none.
bool HasDarkPixel(const DialogCanvas& canvas, const DialogRect& rect) {
    for (std::int32_t y = rect.m_iY; y < rect.m_iY + rect.m_iHeight; ++y) {
        for (std::int32_t x = rect.m_iX; x < rect.m_iX + rect.m_iWidth; ++x) {
            // Looks at the blue byte alone. Black text is below 0x60, while the face (F0) and the
            // highlight 0078D7 (blue D7) are above it, so neither passes for text.
            if ((canvas.GetPixel(x, y) & 0xFFu) < 0x60u) return true;
        }
    }
    return false;
}

class DialogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spFont = DialogFont::Load(8);
        // A fatal failure in SetUp keeps the test body from running with a null font.
        ASSERT_NE(m_spFont, nullptr) << "a sans-serif font file of the system";
        m_spModel = std::make_unique<DialogModel>(ViewTemplate(), m_kHandler);
        m_spModel->Open();
        m_spView = std::make_unique<DialogView>(*m_spModel, *m_spFont);
    }

    // Presses two pixels in from the left at half height, a point that also hits the check box and
    // a list row; no release is sent.
    void ClickInside(const DialogRect& rect) { m_spView->MouseDown(rect.m_iX + 2, rect.m_iY + rect.m_iHeight / 2); }

    Handler m_kHandler;
    std::unique_ptr<DialogFont> m_spFont;
    std::unique_ptr<DialogModel> m_spModel;
    std::unique_ptr<DialogView> m_spView;
};

TEST_F(DialogViewTest, DialogUnitsFollowTheFontsAverageWidthAndHeight) {
    const std::int32_t width = m_spFont->GetAverageWidth();
    const std::int32_t height = m_spFont->GetLineHeight();
    // A horizontal unit is a quarter of the average width and a vertical one an eighth of the line
    // height; adding half the divisor rounds to nearest. With an average width of 6, 120 units
    // give 722 / 4 = 180 pixels and 5 units give 32 / 4 = 8.
    EXPECT_EQ(m_spView->GetWidth(), (120 * width + 2) / 4);
    EXPECT_EQ(m_spView->GetHeight(), (80 * height + 4) / 8);
    const DialogRect button = m_spView->GetControlRect(3);
    EXPECT_EQ(button.m_iX, (5 * width + 2) / 4);
    EXPECT_EQ(button.m_iY, (60 * height + 4) / 8);
    EXPECT_EQ(button.m_iHeight, (14 * height + 4) / 8);
    EXPECT_LT(m_spView->GetControlRect(1).m_iHeight, (40 * height + 4) / 8) << "a closed list is one line high";
}

TEST_F(DialogViewTest, ClickingAListOpensItBelowAndARowChoosesIt) {
    ClickInside(m_spView->GetControlRect(1));
    ASSERT_EQ(m_spView->GetOpenList(), kList);
    const DialogRect field = m_spView->GetControlRect(1);
    const DialogRect first = m_spView->GetListRowRect(0);
    EXPECT_EQ(first.m_iY, field.m_iY + field.m_iHeight);
    ClickInside(m_spView->GetListRowRect(2));
    EXPECT_EQ(m_spView->GetOpenList(), kDialogIdNone);
    // Opening the list sent nothing; the single entry comes from choosing the row.
    EXPECT_EQ(m_kHandler.m_kLog, (std::vector<std::string>{"100/1 sel=2"}));

    // A click outside the open list only closes it.
    ClickInside(field);
    // This point is on a push button, yet the click is used up by closing the list: the log does
    // not grow.
    ClickInside(m_spView->GetControlRect(3));
    EXPECT_EQ(m_spView->GetOpenList(), kDialogIdNone);
    EXPECT_EQ(m_kHandler.m_kLog.size(), 1u);
}

TEST_F(DialogViewTest, TheOpenListEndsAtTheDialogsBottomAndScrolls) {
    ClickInside(m_spView->GetControlRect(1));
    // Rows are numbered from the first visible one and a row that is not shown has height 0, so
    // the loop counts the visible rows.
    std::int32_t shown = 0;
    while (m_spView->GetListRowRect(shown).m_iHeight > 0) ++shown;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, kEntries);
    const DialogRect last = m_spView->GetListRowRect(shown - 1);
    EXPECT_LE(last.m_iY + last.m_iHeight, m_spView->GetHeight());

    // Negative steps scroll towards the end. With 8 rows visible the scroll stops at 30 - 8 = 22.
    m_spView->Wheel(-1000);
    EXPECT_EQ(m_spView->GetListScroll(), kEntries - shown) << "no further than the last entry";
    m_spView->Wheel(1);
    EXPECT_EQ(m_spView->GetListScroll(), kEntries - shown - 1);
    // Row 0 is the first visible row, so it chooses the entry whose index is the scroll position,
    // 21 in the example of 8 rows.
    ClickInside(m_spView->GetListRowRect(0));
    EXPECT_EQ(m_kHandler.m_kLog.back(), "100/1 sel=" + std::to_string(kEntries - shown - 1));
}

TEST_F(DialogViewTest, AWheelTurnOfAnySizeScrollsTheOpenListToAnEnd) {
    ClickInside(m_spView->GetControlRect(1));
    std::int32_t shown = 0;
    while (m_spView->GetListRowRect(shown).m_iHeight > 0) ++shown;
    const std::int32_t last = kEntries - shown;
    struct Case {
        std::int32_t from;  // rows scrolled before the turn
        std::int32_t steps;
        std::int32_t scroll;
    };
    // The extremes of the type catch plain arithmetic on the steps: the smallest value has no
    // positive counterpart, and 1 row plus the largest value does not fit 32 bits.
    const Case cases[] = {
        {0, std::numeric_limits<std::int32_t>::min(), last},
        {1, -std::numeric_limits<std::int32_t>::max(), last},
        {last, std::numeric_limits<std::int32_t>::max(), 0},
        {last, std::numeric_limits<std::int32_t>::min(), last},
    };
    for (const Case& c : cases) {
        // Thirty steps up reach the top from any position; the turn down then sets the starting
        // row of this case.
        m_spView->Wheel(kEntries);
        m_spView->Wheel(-c.from);
        ASSERT_EQ(m_spView->GetListScroll(), c.from);
        m_spView->Wheel(c.steps);
        EXPECT_EQ(m_spView->GetListScroll(), c.scroll) << c.steps << " from " << c.from;
    }
}

TEST_F(DialogViewTest, KeysMoveTheOpenListAndOtherwiseSendOkAndCancel) {
    // The list opens with entry 0 selected; down, down, up leads to entry 1. The moves log
    // nothing, Return alone sends the command.
    ClickInside(m_spView->GetControlRect(1));
    m_spView->KeyDown(DialogKey::Down);
    m_spView->KeyDown(DialogKey::Down);
    m_spView->KeyDown(DialogKey::Up);
    m_spView->KeyDown(DialogKey::Return);
    EXPECT_EQ(m_kHandler.m_kLog, (std::vector<std::string>{"100/1 sel=1"}));
    ClickInside(m_spView->GetControlRect(1));
    m_spView->KeyDown(DialogKey::Escape);
    EXPECT_EQ(m_spView->GetOpenList(), kDialogIdNone) << "Escape closes an open list first";
    // With no list open, Escape sends Cancel and Return sends OK. This handler does not end the
    // dialog, so the second key still gets through.
    m_spView->KeyDown(DialogKey::Escape);
    m_spView->KeyDown(DialogKey::Return);
    EXPECT_EQ(m_kHandler.m_kLog, (std::vector<std::string>{"100/1 sel=1", "2/0 sel=1", "1/0 sel=1"}));
}

TEST_F(DialogViewTest, ButtonsAndTheCheckBoxAnswerClicks) {
    ClickInside(m_spView->GetControlRect(2));
    EXPECT_TRUE(m_spModel->IsChecked(kBox));
    ClickInside(m_spView->GetControlRect(4));
    ClickInside(m_spView->GetControlRect(0));  // a static text takes no click
    EXPECT_EQ(m_kHandler.m_kLog, (std::vector<std::string>{"101/0 sel=0", "2/0 sel=0"}));
}

TEST_F(DialogViewTest, PaintingShowsTextsTheSelectionAndTheCheck) {
    DialogCanvas canvas(m_spView->GetWidth(), m_spView->GetHeight());
    m_spView->Paint(canvas);
    EXPECT_EQ(canvas.GetPixel(1, 1), 0xFFF0F0F0u) << "the dialog's face";
    EXPECT_TRUE(HasDarkPixel(canvas, m_spView->GetControlRect(0))) << "the static's text";
    const DialogRect field = m_spView->GetControlRect(1);
    // The area leaves out three pixels on each side and the right half, so dark pixels at the
    // field's edge do not count as text.
    EXPECT_TRUE(HasDarkPixel(canvas, {field.m_iX + 3, field.m_iY + 3, field.m_iWidth / 2, field.m_iHeight - 6}))
        << "the selected entry's text";
    const DialogRect box = m_spView->GetControlRect(2);
    const std::int32_t edge = m_spFont->GetLineHeight();
    // The box is a square as high as a text line, centred vertically in the control. Four pixels
    // are left out on each side, so its outline is not taken for a check mark.
    const DialogRect inside{box.m_iX + 4, box.m_iY + (box.m_iHeight - edge) / 2 + 4, edge - 8, edge - 8};
    EXPECT_FALSE(HasDarkPixel(canvas, inside));
    m_spModel->SetChecked(kBox, true);
    m_spView->Paint(canvas);
    EXPECT_TRUE(HasDarkPixel(canvas, inside)) << "the check mark";

    ClickInside(field);
    m_spView->Paint(canvas);
    const DialogRect hot = m_spView->GetListRowRect(0);
    // Near the row's right end and top, clear of the entry's text, so the plain highlight colour
    // is read.
    EXPECT_EQ(canvas.GetPixel(hot.m_iX + hot.m_iWidth - 3, hot.m_iY + 1), 0xFF0078D7u) << "the selection highlighted";
}

TEST(DialogCanvasTest, DrawingIsCutAtTheEdgesAndBlendsByCoverage) {
    DialogCanvas canvas(4, 3);
    // Starts outside and ends outside; the part inside covers all 4 x 3 pixels.
    canvas.Fill({-2, -2, 10, 10}, 0xFF000000u);
    canvas.Fill({1, 1, 2, 1}, 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.GetPixel(2, 1), 0xFFFFFFFFu);
    // The first column past the right edge; reading outside gives 0.
    EXPECT_EQ(canvas.GetPixel(4, 0), 0u);
    canvas.Blend(0, 0, 0xFFFFFFFFu, 128);
    // White over black at coverage 128 of 255 gives 255 * 128 / 255 = 128, hence 0x80 in each
    // colour channel.
    EXPECT_EQ(canvas.GetPixel(0, 0), 0xFF808080u);
    canvas.Blend(9, 9, 0xFFFFFFFFu, 255);
    canvas.Frame({0, 0, 4, 3}, 0xFF102030u);
    EXPECT_EQ(canvas.GetPixel(3, 2), 0xFF102030u);
    // The outline is one pixel wide: in a 4 x 3 frame the inner pixels keep the earlier white.
    EXPECT_EQ(canvas.GetPixel(1, 1), 0xFFFFFFFFu);
}

TEST(DialogCanvasTest, AnEmptyRectangleGetsNoOutline) {
    for (const DialogRect& rect : {DialogRect{1, 1, 3, 0}, DialogRect{1, 1, 0, 3}, DialogRect{1, 1, 3, -2},
                                   DialogRect{2, 2, -2, 2}, DialogRect{0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << rect.m_iX << "," << rect.m_iY << " " << rect.m_iWidth << "x" << rect.m_iHeight);
        // A new canvas reads 0 everywhere, so a pixel that differs was drawn by Frame.
        DialogCanvas canvas(5, 5);
        canvas.Frame(rect, 0xFF102030u);
        for (std::int32_t y = 0; y < 5; ++y) {
            for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(canvas.GetPixel(x, y), 0u) << x << "," << y;
        }
    }
}

}  // namespace
