/*
 * Lays a dialog template out in pixels, paints it and routes mouse and key input to the model. The
 * constructor works the rectangles out once, in template order, so one index serves both them and
 * the model's controls. The open list's id, its scroll and its highlighted entry are the only
 * state that changes afterwards, and the id decides whether input goes to the list or to the
 * dialog. Texts, selections and checks are read from the model at each Paint, so what the handler
 * changes shows the next time.
 */
#include "platform/dialog/DialogView.h"

#include "platform/dialog/DialogFont.h"

#include <algorithm>
#include <string>

namespace platform {
namespace {

// Colours are alpha, red, green and blue from the top byte down, the ARGB8888 layout the SDL
// runner copies from.
constexpr std::uint32_t kFace = 0xFFF0F0F0u;
constexpr std::uint32_t kField = 0xFFFFFFFFu;
constexpr std::uint32_t kEdge = 0xFF7A7A7Au;
constexpr std::uint32_t kButtonFace = 0xFFE1E1E1u;
constexpr std::uint32_t kText = 0xFF000000u;
constexpr std::uint32_t kHighlight = 0xFF0078D7u;
constexpr std::uint32_t kHighlightText = 0xFFFFFFFFu;
constexpr std::int32_t kPadding = 3;
// The combo box's drop-down arrow: a triangle of rows, each two pixels narrower.
constexpr std::int32_t kArrowRows = 4;
// Four rows give widths of 8, 6, 4 and 2 pixels.
constexpr std::int32_t kArrowWidth = 2 * kArrowRows;
// The check mark's gap inside the check box.
constexpr std::int32_t kCheckInset = 3;

}  // namespace

// The view keeps references to the model and the font, so both must outlive it.
DialogView::DialogView(DialogModel& model, const DialogFont& font) : m_rkModel(model), m_rkFont(font) {
    const DialogTemplate& dialog = model.GetTemplate();
    m_iWidth = UnitsAcross(dialog.m_sWidth);
    m_iHeight = UnitsDown(dialog.m_sHeight);
    for (std::size_t i = 0; i < model.GetControlCount(); ++i) {
        const DialogControl& control = model.GetControl(i);
        DialogRect rect{UnitsAcross(control.m_sX), UnitsDown(control.m_sY), UnitsAcross(control.m_sWidth),
                        UnitsDown(control.m_sHeight)};
        // A drop-down list's height in the template is that of its dropped list; the field
        // itself is one line high.
        if (KindOfControl(control) == DialogControlKind::ComboBox) rect.m_iHeight = RowHeight() + 2 * kPadding;
        m_kRects.push_back(rect);
    }
}

std::int32_t DialogView::UnitsAcross(std::int32_t units) const {
    // Adding half the divisor rounds to the nearest pixel: 5 units at an average width of 7 are
    // (35 + 2) / 4 = 9, for 8.75.
    return (units * m_rkFont.GetAverageWidth() + 2) / 4;
}

std::int32_t DialogView::UnitsDown(std::int32_t units) const { return (units * m_rkFont.GetLineHeight() + 4) / 8; }

// The two extra pixels leave one above and one below the text; PaintOpenList draws one pixel down
// to match.
std::int32_t DialogView::RowHeight() const { return m_rkFont.GetLineHeight() + 2; }

DialogRect DialogView::GetControlRect(std::size_t index) const {
    return index < m_kRects.size() ? m_kRects[index] : DialogRect{};
}

// The open list is remembered by id, so its place is searched for each time; the first combo box
// with that id counts.
std::int32_t DialogView::OpenListIndex() const {
    for (std::size_t i = 0; i < m_rkModel.GetControlCount(); ++i) {
        const DialogControl& control = m_rkModel.GetControl(i);
        if (control.m_iId == m_iOpenList && KindOfControl(control) == DialogControlKind::ComboBox) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t DialogView::ShownRows() const {
    const std::int32_t index = OpenListIndex();
    if (index < 0) return 0;
    const DialogRect& field = m_kRects[static_cast<std::size_t>(index)];
    // Whole rows between the field and the dialog's bottom edge. With 80 pixels left and rows of
    // 15, a list of 9 entries shows 5 and a list of 3 shows 3. A filled list shows at least one
    // row even where there is no room.
    const std::int32_t room = (m_iHeight - (field.m_iY + field.m_iHeight)) / RowHeight();
    return std::clamp(m_rkModel.GetListCount(m_iOpenList), 0, std::max(room, 1));
}

DialogRect DialogView::GetListRowRect(std::int32_t shownRow) const {
    const std::int32_t index = OpenListIndex();
    if (index < 0 || shownRow < 0 || shownRow >= ShownRows()) return {};
    const DialogRect& field = m_kRects[static_cast<std::size_t>(index)];
    return {field.m_iX, field.m_iY + field.m_iHeight + shownRow * RowHeight(), field.m_iWidth, RowHeight()};
}

void DialogView::OpenList(std::int32_t id) {
    if (m_rkModel.GetListCount(id) == 0) return;
    // The id must be set before ScrollTo, which measures the open list. The highlight starts on
    // the selection, or on the first entry when there is none, and the scroll left by an earlier
    // list is dropped.
    m_iOpenList = id;
    m_iHot = std::max(m_rkModel.GetListSelection(id), 0);
    m_iScroll = 0;
    ScrollTo(m_iHot);
}

std::int32_t DialogView::LastScroll() const {
    return std::max(m_rkModel.GetListCount(m_iOpenList) - ShownRows(), 0);
}

void DialogView::ScrollTo(std::int32_t row) {
    // Scrolls no further than needed to show the row. With 5 rows shown from entry 0, entry 7
    // gives 7 - 5 + 1 = 3, so entries 3 to 7 show.
    const std::int32_t shown = ShownRows();
    if (row < m_iScroll) m_iScroll = row;
    if (row >= m_iScroll + shown) m_iScroll = row - shown + 1;
    m_iScroll = std::clamp(m_iScroll, 0, LastScroll());
}

void DialogView::MouseDown(std::int32_t x, std::int32_t y) {
    if (m_iOpenList != kDialogIdNone) {
        // CloseList overwrites the open id, so it is kept here for ChooseListItem.
        const std::int32_t id = m_iOpenList;
        for (std::int32_t row = 0; row < ShownRows(); ++row) {
            if (GetListRowRect(row).Contains(x, y)) {
                // Closed before the choice, so the handler is notified with no list open;
                // m_iScroll survives the closing and still maps the row to its entry.
                CloseList();
                m_rkModel.ChooseListItem(id, m_iScroll + row);
                return;
            }
        }
        // A click beside the list only closes it and does not reach the control under the pointer.
        CloseList();
        return;
    }
    for (std::size_t i = 0; i < m_kRects.size(); ++i) {
        if (!m_kRects[i].Contains(x, y)) continue;
        const DialogControl& control = m_rkModel.GetControl(i);
        switch (KindOfControl(control)) {
        case DialogControlKind::ComboBox: OpenList(control.m_iId); return;
        case DialogControlKind::CheckBox:
        case DialogControlKind::PushButton: m_rkModel.Click(control.m_iId); return;
        // This leaves the switch, not the loop, so a label does not hide a clickable control that
        // overlaps it later in the template.
        default: break;
        }
    }
}

void DialogView::Wheel(std::int32_t steps) {
    if (m_iOpenList == kDialogIdNone) return;
    // Worked out wide: a turn of any size stops at an end of the list.
    const std::int64_t scroll = std::int64_t{m_iScroll} - steps;
    // The highlight stays on its entry even when that scrolls out of sight; the next arrow key
    // brings it back into view.
    m_iScroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(scroll, 0, LastScroll()));
}

void DialogView::KeyDown(DialogKey key) {
    if (m_iOpenList == kDialogIdNone) {
        if (key == DialogKey::Escape) m_rkModel.SendCommand(kDialogIdCancel);
        if (key == DialogKey::Return) m_rkModel.SendCommand(kDialogIdOk);
        return;
    }
    const std::int32_t id = m_iOpenList;
    switch (key) {
    // Escape closes just the list here; a second one would send Cancel.
    case DialogKey::Escape: CloseList(); break;
    case DialogKey::Return:
        CloseList();
        m_rkModel.ChooseListItem(id, m_iHot);
        break;
    case DialogKey::Up:
    case DialogKey::Down:
        // The highlight stops at both ends instead of wrapping round. The clamp needs a list with
        // entries, which OpenList checks for.
        m_iHot = std::clamp(m_iHot + (key == DialogKey::Up ? -1 : 1), 0, m_rkModel.GetListCount(id) - 1);
        ScrollTo(m_iHot);
        break;
    }
}

void DialogView::Paint(DialogCanvas& canvas) const {
    // The canvas is used again for each frame, so the whole of it is cleared first.
    canvas.Fill({0, 0, canvas.GetWidth(), canvas.GetHeight()}, kFace);
    for (std::size_t i = 0; i < m_kRects.size(); ++i) PaintControl(canvas, m_rkModel.GetControl(i), m_kRects[i]);
    // Painted last because the open list covers the controls below its field.
    PaintOpenList(canvas);
}

void DialogView::PaintControl(DialogCanvas& canvas, const DialogControl& control, const DialogRect& rect) const {
    const std::int32_t right = rect.m_iX + rect.m_iWidth;
    const std::int32_t lineHeight = m_rkFont.GetLineHeight();
    switch (KindOfControl(control)) {
    case DialogControlKind::Static:
        m_rkFont.Draw(canvas, rect.m_iX, rect.m_iY, control.m_kText, kText, right);
        break;
    case DialogControlKind::ComboBox: {
        canvas.Fill(rect, kField);
        canvas.Frame(rect, kEdge);
        // The arrow sits centred on a square at the field's right end.
        const std::int32_t arrowX = right - rect.m_iHeight / 2 - kArrowWidth / 2;
        const std::int32_t arrowY = rect.m_iY + rect.m_iHeight / 2 - kArrowRows / 2;
        for (std::int32_t row = 0; row < kArrowRows; ++row) {
            canvas.Fill({arrowX + row, arrowY + row, kArrowWidth - 2 * row, 1}, kText);
        }
        const std::int32_t selection = m_rkModel.GetListSelection(control.m_iId);
        if (selection >= 0) {
            m_rkFont.Draw(canvas, rect.m_iX + kPadding, rect.m_iY + kPadding,
                          m_rkModel.GetListText(control.m_iId, selection), kText, arrowX - kPadding);
        }
        break;
    }
    case DialogControlKind::CheckBox: {
        const std::int32_t box = lineHeight;
        const DialogRect square{rect.m_iX, rect.m_iY + (rect.m_iHeight - box) / 2, box, box};
        canvas.Fill(square, kField);
        canvas.Frame(square, kEdge);
        if (m_rkModel.IsChecked(control.m_iId)) {
            // A line height of 13 gives a 13 pixel box and a mark of 13 - 6 = 7 pixels.
            const std::int32_t mark = box - 2 * kCheckInset;
            canvas.Fill({square.m_iX + kCheckInset, square.m_iY + kCheckInset, mark, mark}, kText);
        }
        m_rkFont.Draw(canvas, rect.m_iX + box + kPadding + 1, rect.m_iY + (rect.m_iHeight - lineHeight) / 2,
                      control.m_kText, kText, right);
        break;
    }
    case DialogControlKind::PushButton: {
        canvas.Fill(rect, kButtonFace);
        canvas.Frame(rect, kEdge);
        // A label wider than its button starts at the left edge instead of outside it.
        const std::int32_t textX = rect.m_iX + std::max((rect.m_iWidth - m_rkFont.Measure(control.m_kText)) / 2, 0);
        m_rkFont.Draw(canvas, textX, rect.m_iY + (rect.m_iHeight - lineHeight) / 2, control.m_kText, kText, right);
        break;
    }
    case DialogControlKind::Unknown: break;
    }
}

void DialogView::PaintOpenList(DialogCanvas& canvas) const {
    const std::int32_t shown = ShownRows();
    // No rows means that no list is open or that it has no entries.
    if (shown == 0) return;
    const DialogRect first = GetListRowRect(0);
    const DialogRect area{first.m_iX, first.m_iY, first.m_iWidth, shown * RowHeight()};
    canvas.Fill(area, kField);
    for (std::int32_t row = 0; row < shown; ++row) {
        const DialogRect rect = GetListRowRect(row);
        const std::int32_t item = m_iScroll + row;
        const bool hot = item == m_iHot;
        if (hot) canvas.Fill(rect, kHighlight);
        m_rkFont.Draw(canvas, rect.m_iX + kPadding, rect.m_iY + 1, m_rkModel.GetListText(m_iOpenList, item),
                      hot ? kHighlightText : kText, rect.m_iX + rect.m_iWidth - kPadding);
    }
    // The frame comes after the rows, as a highlight fills the full width and would paint over the
    // edge.
    canvas.Frame(area, kEdge);
}

}  // namespace platform
