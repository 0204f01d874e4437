#pragma once
// A named panel of developer information drawn over the game by the debug overlay. A
// manager derives its page from BrDebugPage, adds items when the overlay opens the page and
// keeps the shown values current; closing the page clears its items again.
//
// Items stand on a character grid: column c, row r is the screen pixel (8c + 10, 16r + 30),
// the overlay's 8-pixel glyphs on 16-pixel lines. The panel grows to fit every item added
// and never shrinks.

#include "core/containers/BrList.h"

#include <cstdint>

struct BrDebugPageItem {
    enum Kind : std::uint32_t { LABEL = 0, BUTTON = 1, CHECK_BOX = 2, RADIO = 3, BOUND_VALUE = 4 };

    char m_acName[64];
    std::uint32_t m_uiKind;
    // The shown text: the name when none is given.
    char m_acText[256];
    std::uint32_t m_uiColumn;
    std::uint32_t m_uiRow;
    std::uint8_t m_ucChecked;
    // Radio buttons of one group (case ignored) exclude each other.
    char m_acGroup[16];
    std::uint32_t m_uiColour;
};

struct BrDebugFreeText {
    std::uint32_t m_uiID;
    char m_acText[256];
    std::uint32_t m_uiColumn;
    std::uint32_t m_uiRow;
    std::uint32_t m_uiColour;
};

struct BrDebugBoundValue {
    enum ValueKind : std::uint32_t { FLOAT = 0, INT = 1, INT32 = 2, TEXT = 3 };

    BrDebugPageItem* m_pkItem;
    std::uint32_t m_uiValueKind;
    // Not owned: the page's owner keeps the value alive while the page is open.
    const void* m_pvValue;
};

class BrDebugPage {
public:
    static constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    // The area page drawing is clipped to.
    static constexpr std::int32_t kClipWidth = 1024;
    static constexpr std::int32_t kClipHeight = 768;

    // Joins the overlay's pages when the overlay exists; a page made before it is added by
    // whoever creates the overlay.
    explicit BrDebugPage(const char* pcTitle);
    // Leaves the overlay's pages.
    virtual ~BrDebugPage();

    BrDebugPage(const BrDebugPage&) = delete;
    BrDebugPage& operator=(const BrDebugPage&) = delete;

    // --- Raised by the overlay, in slot order ---------------------------------------------
    virtual void OnOpen() {}
    virtual void OnFrame() {}
    virtual void OnClose() {}
    virtual void OnItemClicked(const char* /*pcItemName*/) {}
    virtual void OnItemToggled(const char* /*pcItemName*/, std::uint8_t /*ucState*/) {}
    // Rebuilds the items (close, clear, open) while the page is shown.
    virtual void Refresh();
    virtual void OnPageEvent() {}
    // The panel, the title, the items and the free texts.
    virtual void Draw();

    // --- Items -----------------------------------------------------------------------------
    // Each adder appends an item (text defaulting to the name, white unless a colour is
    // given, unchecked unless said) and grows the panel for it; false when no memory could
    // be had, and then nothing is added.
    bool AddLabel(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText = nullptr,
                  std::uint32_t uiColour = kWhite);
    bool AddButton(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText = nullptr);
    bool AddCheckBox(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText = nullptr,
                     bool bChecked = false);
    bool AddRadio(const char* pcName, const char* pcGroup, std::uint32_t uiColumn, std::uint32_t uiRow,
                  const char* pcText = nullptr);
    // The value is shown after the label ("%g", "%d", "%s") and read at every draw.
    bool AddBoundFloat(const char* pcName, const float* pfValue, std::uint32_t uiColumn, std::uint32_t uiRow,
                       const char* pcLabel = nullptr);
    bool AddBoundInt(const char* pcName, const std::int32_t* piValue, std::uint32_t uiColumn, std::uint32_t uiRow,
                     const char* pcLabel = nullptr);
    bool AddBoundText(const char* pcName, const char* pcValue, std::uint32_t uiColumn, std::uint32_t uiRow,
                      const char* pcLabel = nullptr);
    // A text that is not an item: kept across ClearItems and never grows the panel.
    bool AddFreeText(std::uint32_t uiID, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText,
                     std::uint32_t uiColour = kWhite);

    // The first item of that name, case ignored; null when the page has none.
    BrDebugPageItem* FindItem(const char* pcName) const;
    // The operations by name do nothing and answer false for a name the page lacks.
    bool SetItemText(const char* pcName, const char* pcText);
    bool SetItemColour(const char* pcName, std::uint32_t uiColour);
    // A radio button is only ever checked (state 1), which unchecks the rest of its group;
    // any other item takes the state as given.
    bool SetItemChecked(const char* pcName, std::uint8_t ucState);
    // Drops the items and bound values; the free texts and the panel size stay.
    void ClearItems();

    const char* GetTitle() const { return m_acTitle; }
    std::uint32_t GetWidth() const { return m_uiWidth; }
    std::uint32_t GetHeight() const { return m_uiHeight; }
    const BrList<BrDebugPageItem>& GetItems() const { return m_kItems; }
    const BrList<BrDebugFreeText>& GetFreeTexts() const { return m_kFreeTexts; }
    const BrList<BrDebugBoundValue>& GetBoundValues() const { return m_kBoundValues; }

protected:
    // --- Drawing through the overlay, clipped to 1024 x 768 ----------------------------------
    // Nothing is drawn when the primitive's rectangle lies wholly off that area; otherwise its
    // corners are kept within it. A text's rectangle is 8 pixels per character by 16.
    void DrawText(std::int32_t iX, std::int32_t iY, const char* pcText, std::uint32_t uiColour);
    void DrawCellText(std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText, std::uint32_t uiColour);
    void FillRect(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                  std::uint32_t uiColour);
    void DrawLine(std::int32_t iX0, std::int32_t iY0, std::int32_t iX1, std::int32_t iY1, std::uint32_t uiColour,
                  std::uint32_t uiWidth);
    void DrawFrame(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                   std::uint32_t uiColour, std::uint32_t uiWidth);
    // A closed polygon of uiSegments sides whose first corner lies at 45 degrees.
    void DrawCircle(std::int32_t iCentreX, std::int32_t iCentreY, float fRadius, std::uint32_t uiSegments,
                    std::uint32_t uiColour, std::uint32_t uiWidth);

private:
    BrDebugPageItem* AddItem(BrDebugPageItem::Kind eKind, const char* pcName, std::uint32_t uiColumn,
                             std::uint32_t uiRow, const char* pcText);
    bool AddBound(BrDebugBoundValue::ValueKind eKind, const char* pcName, const void* pvValue,
                  std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcLabel);
    void GrowFor(const BrDebugPageItem& kItem);
    void DrawItem(const BrDebugPageItem& kItem);
    // (iCellX, iCellY) is the top-left pixel of the item's cell.
    void DrawButton(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY);
    void DrawCheckBox(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY);
    void DrawRadio(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY);
    void DrawBoundValue(const BrDebugPageItem& kItem);
    void ClearFreeTexts();

    BrList<BrDebugPageItem> m_kItems;
    BrList<BrDebugFreeText> m_kFreeTexts;
    BrList<BrDebugBoundValue> m_kBoundValues;
    char m_acTitle[64];
    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
};
