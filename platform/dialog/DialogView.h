#pragma once
// How a dialog looks and answers the mouse and keys, without a display: the template's
// controls laid out in pixels from the font's size, painted into a canvas, and clicks and
// keys turned into the model's ChooseListItem, Click and SendCommand. A combo box's list
// drops down under its field when the field is clicked and covers what lies below it, down
// to the dialog's bottom edge; it scrolls with the wheel and the arrow keys.

#include "platform/dialog/DialogCanvas.h"
#include "platform/dialog/DialogModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class DialogFont;

enum class DialogKey { Escape, Return, Up, Down };

class DialogView {
public:
    DialogView(DialogModel& model, const DialogFont& font);

    std::int32_t GetWidth() const { return m_iWidth; }
    std::int32_t GetHeight() const { return m_iHeight; }
    // Where a control lies (a combo box: its closed field).
    DialogRect GetControlRect(std::size_t index) const;
    // The open list's id, or kDialogIdNone.
    std::int32_t GetOpenList() const { return m_iOpenList; }
    // A row of the open list as shown (0 is the top row shown); empty when not shown.
    DialogRect GetListRowRect(std::int32_t shownRow) const;
    std::int32_t GetListScroll() const { return m_iScroll; }

    void Paint(DialogCanvas& canvas) const;
    void MouseDown(std::int32_t x, std::int32_t y);
    // Positive steps scroll the open list up.
    void Wheel(std::int32_t steps);
    void KeyDown(DialogKey key);

private:
    std::int32_t UnitsAcross(std::int32_t units) const;
    std::int32_t UnitsDown(std::int32_t units) const;
    std::int32_t RowHeight() const;
    std::int32_t ShownRows() const;
    std::int32_t OpenListIndex() const;
    void OpenList(std::int32_t id);
    void CloseList() { m_iOpenList = kDialogIdNone; }
    // The scroll that shows the open list's last row at the bottom (0 when every row shows).
    std::int32_t LastScroll() const;
    void ScrollTo(std::int32_t row);
    void PaintControl(DialogCanvas& canvas, const DialogControl& control, const DialogRect& rect) const;
    void PaintOpenList(DialogCanvas& canvas) const;

    DialogModel& m_rkModel;
    const DialogFont& m_rkFont;
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    std::vector<DialogRect> m_kRects;
    std::int32_t m_iOpenList = kDialogIdNone;
    std::int32_t m_iScroll = 0;
    std::int32_t m_iHot = 0;
};

}  // namespace platform
