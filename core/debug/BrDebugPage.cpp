/*
 * Holds a debug page's items, bound values and free texts as raw records in lists and draws them
 * through the global overlay. Adding an item or changing its text can enlarge the panel, which
 * Draw paints first, followed by the title, the items and the free texts. DrawItem picks a routine
 * by kind, and its output goes through DrawText, FillRect and DrawLine, which test it against the
 * clip area before the overlay sees it. A bound value points both at its item and at the caller's
 * variable, which is read anew at each draw and so must outlive the item.
 */
#include "core/debug/BrDebugPage.h"

#include "core/debug/BrDebugFont.h"
#include "core/debug/BrDebugOverlay.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The page's lists take their nodes and their records from one slot.
constexpr std::uint32_t kSlotCategory = 1;
constexpr std::uint32_t kSlotSub = 10;

// The character grid: one column per glyph the overlay advances, one row per 16-pixel line,
// and cell (0, 0) below the title at (10, 30).
constexpr auto kCellWidth = static_cast<std::int32_t>(BrDebugFont::kGlyphWidth);
constexpr std::int32_t kCellHeight = 16;
constexpr std::int32_t kGridLeft = 10;
constexpr std::int32_t kGridTop = 30;

// The title and the rule under it; a new panel reaches 10 pixels past both.
constexpr std::int32_t kTitleX = 10;
constexpr std::int32_t kTitleY = 10;
// 10 + 16 = 26, four pixels above the first row of cells at 30.
constexpr std::int32_t kTitleRuleY = kTitleY + kCellHeight;
constexpr std::int32_t kTitlePadding = 10;

// The panel's top-left corner, and how far the panel reaches past an item it grows for.
constexpr std::int32_t kPanelInset = 5;
constexpr std::int32_t kItemMargin = 5;

// A button's box stands this far out from its text on every side.
constexpr std::int32_t kButtonPadding = 5;
// A check box or radio button draws its mark in the item's first two cells and its text
// after them, the mark in a 12-pixel square one pixel inside the cells.
constexpr std::uint32_t kMarkColumns = 2;
constexpr std::int32_t kMarkInset = 1;
constexpr std::int32_t kMarkSize = 12;
// Room a bound value's item keeps after its label for the value.
constexpr std::int32_t kBoundValueRoom = 128;

// Colours are ARGB; the panel and the button faces let the game show through.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;
constexpr std::uint32_t kSeeThroughAlpha = 0x60000000;
constexpr std::uint32_t kPanelColour = kSeeThroughAlpha;
constexpr std::uint32_t kPanelEdgeColour = 0xFF404040;
// Comes to 0x60FFFFFF, white at the panel's own alpha; the dark edge, 0x60000000, is black at that
// alpha.
constexpr std::uint32_t kLightEdgeColour = kSeeThroughAlpha | kRgbMask;
constexpr std::uint32_t kDarkEdgeColour = kSeeThroughAlpha;

// Positions far off the screen are held this far out, so that the small offsets added to
// them never overflow.
constexpr std::int64_t kFarAway = std::int64_t{1} << 24;

// The bound is 2^24 either way, which leaves ample room in 32 bits for paddings and insets. The
// argument is 64-bit so that callers can scale a full unsigned column or row before it is held.
std::int32_t Held(std::int64_t iValue) {
    return static_cast<std::int32_t>(std::clamp(iValue, -kFarAway, kFarAway));
}

// The column is widened before the multiplication, so a huge one ends at 2^24 instead of wrapping
// back onto the screen. Column 3 gives 8 * 3 + 10 = 34.
std::int32_t CellX(std::uint32_t uiColumn) { return Held(kCellWidth * std::int64_t{uiColumn} + kGridLeft); }
std::int32_t CellY(std::uint32_t uiRow) { return Held(kCellHeight * std::int64_t{uiRow} + kGridTop); }

// The text must not be null. DrawText checks its argument first; the other uses pass the page's
// own arrays.
std::uint32_t TextLength(const char* pcText) {
    return static_cast<std::uint32_t>(std::strlen(pcText));
}

// In pixels, for the page's own texts: short enough never to overflow.
std::uint32_t TextWidth(const char* pcText) {
    return kCellWidth * TextLength(pcText);
}

// A null on either side matches nothing, not even another null, so looking up a null name finds no
// item.
bool SameName(const char* pcA, const char* pcB) {
    return pcA != nullptr && pcB != nullptr && BrString::EqualsIgnoreCase(pcA, pcB);
}

// Frees the records, then the nodes. The walk reads its links from the nodes, so Clear has to wait
// until the loop is done. No destructors run, so a record type must not own anything that needs
// one.
template <typename T>
void FreeAll(BrList<T>& rkList) {
    for (auto* pkNode = rkList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrFree(pkNode->m_pkValue, kSlotCategory, kSlotSub);
    }
    rkList.Clear();
}

// The value's text form; false for a kind the page does not know.
bool FormatBoundValue(const BrDebugBoundValue& kBound, char* pcBuffer, std::uint32_t uiSize) {
    // The kind alone decides how the untyped pointer is read, so it must match the variable that
    // was bound. The pointer must not be null; DrawBoundValue skips null ones before calling. For
    // an unknown kind the buffer is left unwritten.
    switch (kBound.m_uiValueKind) {
        case BrDebugBoundValue::FLOAT:
            BrFormat(pcBuffer, uiSize, "%g", static_cast<double>(*static_cast<const float*>(kBound.m_pvValue)));
            return true;
        case BrDebugBoundValue::INT:
        case BrDebugBoundValue::INT32:
            BrFormat(pcBuffer, uiSize, "%d", *static_cast<const std::int32_t*>(kBound.m_pvValue));
            return true;
        case BrDebugBoundValue::TEXT:
            BrFormat(pcBuffer, uiSize, "%s", static_cast<const char*>(kBound.m_pvValue));
            return true;
        default:
            return false;
    }
}

// Whether the rectangle touches the clip area; when it does, its corners are moved into it.
bool Clip(std::int64_t& riX0, std::int64_t& riY0, std::int64_t& riX1, std::int64_t& riY1) {
    // The tests use the smaller and larger of each pair, so the corners may come in either order,
    // and a rectangle that only touches the border counts as inside. On false the corners are left
    // unchanged.
    if (std::max(riX0, riX1) < 0 || std::max(riY0, riY1) < 0 || std::min(riX0, riX1) > BrDebugPage::kClipWidth ||
        std::min(riY0, riY1) > BrDebugPage::kClipHeight) {
        return false;
    }
    // Each coordinate is clamped by itself and the corners are not swapped: x from -20 to 50
    // becomes 0 to 50, and 50 to -20 becomes 50 to 0. Afterwards none is negative, which DrawLine
    // needs for its unsigned casts.
    riX0 = std::clamp<std::int64_t>(riX0, 0, BrDebugPage::kClipWidth);
    riX1 = std::clamp<std::int64_t>(riX1, 0, BrDebugPage::kClipWidth);
    riY0 = std::clamp<std::int64_t>(riY0, 0, BrDebugPage::kClipHeight);
    riY1 = std::clamp<std::int64_t>(riY1, 0, BrDebugPage::kClipHeight);
    return true;
}

}  // namespace

// The size is measured from the stored copy of the title, not from the caller's string. A
// five-letter title gives a width of 10 + 40 + 10 = 60 and a height of 26 + 10 = 36. The page
// joins the overlay last, once its lists and size are set; with no overlay at that moment it is
// not listed here.
BrDebugPage::BrDebugPage(const char* pcTitle)
    : m_kItems(kSlotCategory, kSlotSub),
      m_kFreeTexts(kSlotCategory, kSlotSub),
      m_kBoundValues(kSlotCategory, kSlotSub) {
    BrCopyText64(m_acTitle, pcTitle != nullptr ? pcTitle : "");
    m_uiWidth = kTitleX + TextWidth(m_acTitle) + kTitlePadding;
    m_uiHeight = kTitleRuleY + kTitlePadding;
    if (BrDebugOverlay* pkOverlay = BrDebugOverlay::Get()) {
        pkOverlay->AddPage(this);
    }
}

// The page leaves the overlay before its records are freed, so the overlay no longer lists or
// shows a page whose items are going away.
BrDebugPage::~BrDebugPage() {
    if (BrDebugOverlay* pkOverlay = BrDebugOverlay::Get()) {
        pkOverlay->RemovePage(this);
    }
    ClearItems();
    ClearFreeTexts();
}

// --- Items -----------------------------------------------------------------------------------

BrDebugPageItem* BrDebugPage::AddItem(BrDebugPageItem::Kind eKind, const char* pcName, std::uint32_t uiColumn,
                                      std::uint32_t uiRow, const char* pcText) {
    // The record belongs to the page once it is in the list and is freed by ClearItems; until then
    // a failure must free it here. Names are not checked for duplicates.
    auto* pkItem = static_cast<BrDebugPageItem*>(BrAlloc(sizeof(BrDebugPageItem), kSlotCategory, kSlotSub));
    if (pkItem == nullptr) {
        return nullptr;
    }
    const char* pcSafeName = pcName != nullptr ? pcName : "";
    // Zeroing gives every kind an unchecked state and an empty group, so the Add methods set only
    // what differs.
    std::memset(pkItem, 0, sizeof(BrDebugPageItem));
    BrCopyText64(pkItem->m_acName, pcSafeName);
    pkItem->m_uiKind = eKind;
    // A null text falls back to the name: a button named "Reset" with no text shows "Reset". An
    // empty text is kept as it is.
    BrCopyText256(pkItem->m_acText, pcText != nullptr ? pcText : pcSafeName);
    pkItem->m_uiColumn = uiColumn;
    pkItem->m_uiRow = uiRow;
    pkItem->m_uiColour = kWhite;
    if (m_kItems.PushBack(pkItem) == nullptr) {
        BrFree(pkItem, kSlotCategory, kSlotSub);
        return nullptr;
    }
    // Comes after the kind, text and cell are filled in, since the growth is worked out from them.
    GrowFor(*pkItem);
    return pkItem;
}

bool BrDebugPage::AddLabel(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText,
                           std::uint32_t uiColour) {
    BrDebugPageItem* pkItem = AddItem(BrDebugPageItem::LABEL, pcName, uiColumn, uiRow, pcText);
    if (pkItem != nullptr) {
        // AddItem leaves the item white; the colour can be replaced afterwards because it plays no
        // part in the panel's size.
        pkItem->m_uiColour = uiColour;
    }
    return pkItem != nullptr;
}

bool BrDebugPage::AddButton(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText) {
    return AddItem(BrDebugPageItem::BUTTON, pcName, uiColumn, uiRow, pcText) != nullptr;
}

bool BrDebugPage::AddCheckBox(const char* pcName, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText,
                              bool bChecked) {
    BrDebugPageItem* pkItem = AddItem(BrDebugPageItem::CHECK_BOX, pcName, uiColumn, uiRow, pcText);
    if (pkItem != nullptr) {
        // Stored as 0 or 1 here, while SetItemChecked keeps a check box's byte as given; drawing
        // treats any nonzero value as checked.
        pkItem->m_ucChecked = bChecked ? 1 : 0;
    }
    return pkItem != nullptr;
}

// A new radio button starts unchecked, so a group has none chosen until SetItemChecked picks one.
bool BrDebugPage::AddRadio(const char* pcName, const char* pcGroup, std::uint32_t uiColumn, std::uint32_t uiRow,
                           const char* pcText) {
    BrDebugPageItem* pkItem = AddItem(BrDebugPageItem::RADIO, pcName, uiColumn, uiRow, pcText);
    if (pkItem != nullptr) {
        BrCopyString(pkItem->m_acGroup, sizeof(pkItem->m_acGroup), pcGroup != nullptr ? pcGroup : "");
    }
    return pkItem != nullptr;
}

// The binding is allocated before the item, so running out of memory there leaves nothing to undo.
// The page keeps only the address of the value and does not free it. A null address is accepted
// and shows the label alone.
bool BrDebugPage::AddBound(BrDebugBoundValue::ValueKind eKind, const char* pcName, const void* pvValue,
                           std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcLabel) {
    auto* pkBound = static_cast<BrDebugBoundValue*>(BrAlloc(sizeof(BrDebugBoundValue), kSlotCategory, kSlotSub));
    if (pkBound == nullptr) {
        return false;
    }
    BrDebugPageItem* pkItem = AddItem(BrDebugPageItem::BOUND_VALUE, pcName, uiColumn, uiRow, pcLabel);
    if (pkItem == nullptr) {
        BrFree(pkBound, kSlotCategory, kSlotSub);
        return false;
    }
    pkBound->m_pkItem = pkItem;
    pkBound->m_uiValueKind = eKind;
    pkBound->m_pvValue = pvValue;
    if (m_kBoundValues.PushBack(pkBound) == nullptr) {
        // An item that could not be bound shows no value: take it back out.
        BrFree(pkBound, kSlotCategory, kSlotSub);
        // The last node is the item that AddItem has just appended, as nothing else is added to
        // the list in between. Its record is freed separately once the node is out.
        m_kItems.Remove(m_kItems.GetLast());
        BrFree(pkItem, kSlotCategory, kSlotSub);
        return false;
    }
    return true;
}

bool BrDebugPage::AddBoundFloat(const char* pcName, const float* pfValue, std::uint32_t uiColumn, std::uint32_t uiRow,
                                const char* pcLabel) {
    return AddBound(BrDebugBoundValue::FLOAT, pcName, pfValue, uiColumn, uiRow, pcLabel);
}

bool BrDebugPage::AddBoundInt(const char* pcName, const std::int32_t* piValue, std::uint32_t uiColumn,
                              std::uint32_t uiRow, const char* pcLabel) {
    return AddBound(BrDebugBoundValue::INT32, pcName, piValue, uiColumn, uiRow, pcLabel);
}

// The address is kept, not the characters: the buffer must stay valid and terminated while the
// item exists, and edits made in place show at the next draw.
bool BrDebugPage::AddBoundText(const char* pcName, const char* pcValue, std::uint32_t uiColumn, std::uint32_t uiRow,
                               const char* pcLabel) {
    return AddBound(BrDebugBoundValue::TEXT, pcName, pcValue, uiColumn, uiRow, pcLabel);
}

// The ID is stored without being compared, so a second text with the same ID is added beside the
// first. Unlike items, free texts do not enlarge the panel.
bool BrDebugPage::AddFreeText(std::uint32_t uiID, std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText,
                              std::uint32_t uiColour) {
    auto* pkText = static_cast<BrDebugFreeText*>(BrAlloc(sizeof(BrDebugFreeText), kSlotCategory, kSlotSub));
    if (pkText == nullptr) {
        return false;
    }
    pkText->m_uiID = uiID;
    BrCopyText256(pkText->m_acText, pcText != nullptr ? pcText : "");
    pkText->m_uiColumn = uiColumn;
    pkText->m_uiRow = uiRow;
    pkText->m_uiColour = uiColour;
    if (m_kFreeTexts.PushBack(pkText) == nullptr) {
        BrFree(pkText, kSlotCategory, kSlotSub);
        return false;
    }
    return true;
}

// Searches in the order of adding and ignores case. With duplicate names the first item wins, so
// the setters, which all look up through here, cannot reach the later ones.
BrDebugPageItem* BrDebugPage::FindItem(const char* pcName) const {
    for (auto* pkNode = m_kItems.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (SameName(pkNode->m_pkValue->m_acName, pcName)) {
            return pkNode->m_pkValue;
        }
    }
    return nullptr;
}

bool BrDebugPage::SetItemText(const char* pcName, const char* pcText) {
    BrDebugPageItem* pkItem = FindItem(pcName);
    if (pkItem == nullptr) {
        return false;
    }
    // Null empties the text here, whereas in AddItem it falls back to the name. The panel may grow
    // for a longer text but does not shrink for a shorter one.
    BrCopyText256(pkItem->m_acText, pcText != nullptr ? pcText : "");
    GrowFor(*pkItem);
    return true;
}

bool BrDebugPage::SetItemColour(const char* pcName, std::uint32_t uiColour) {
    BrDebugPageItem* pkItem = FindItem(pcName);
    if (pkItem == nullptr) {
        return false;
    }
    pkItem->m_uiColour = uiColour;
    return true;
}

bool BrDebugPage::SetItemChecked(const char* pcName, std::uint8_t ucState) {
    BrDebugPageItem* pkItem = FindItem(pcName);
    if (pkItem == nullptr) {
        return false;
    }
    // Items of the other kinds take the byte as given; only radio buttons follow the group rule
    // below.
    if (pkItem->m_uiKind != BrDebugPageItem::RADIO) {
        pkItem->m_ucChecked = ucState;
        return true;
    }
    // A radio button reacts only to the value 1 while unchecked. Any other request changes nothing
    // yet still answers true, so a chosen button is cleared by choosing another in its group.
    if (ucState == 1 && pkItem->m_ucChecked == 0) {
        // Group names are compared without case, so "Mode" and "mode" are one group. The pass also
        // covers the item itself, which is why its own mark is set after the loop.
        for (auto* pkNode = m_kItems.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            BrDebugPageItem* pkOther = pkNode->m_pkValue;
            if (pkOther->m_uiKind == BrDebugPageItem::RADIO && SameName(pkOther->m_acGroup, pkItem->m_acGroup)) {
                pkOther->m_ucChecked = 0;
            }
        }
        pkItem->m_ucChecked = 1;
    }
    return true;
}

// Bindings go first because they point at items. Free texts and the panel's size stay as they are,
// and pointers obtained from FindItem are no longer valid afterwards.
void BrDebugPage::ClearItems() {
    FreeAll(m_kBoundValues);
    FreeAll(m_kItems);
}

void BrDebugPage::ClearFreeTexts() {
    FreeAll(m_kFreeTexts);
}

// Does nothing unless this page is the one shown. Clearing between the two calls keeps the items
// that OnOpen adds from piling up on the earlier ones; free texts survive a refresh.
void BrDebugPage::Refresh() {
    BrDebugOverlay* pkOverlay = BrDebugOverlay::Get();
    if (pkOverlay != nullptr && pkOverlay->IsCurrentPage(this)) {
        OnClose();
        ClearItems();
        OnOpen();
    }
}

// Works out the item's right and bottom edges and raises the panel's size when they lie beyond it;
// the size is never lowered. A label of five letters at column 3, row 2 has left 34, top 62 and
// extent 3 + 40 = 43, so it ends at 77 and 78; a smaller panel becomes 82 by 83.
void BrDebugPage::GrowFor(const BrDebugPageItem& kItem) {
    const std::uint32_t c = kItem.m_uiColumn;
    const std::uint32_t r = kItem.m_uiRow;
    std::uint32_t uiLeft = kCellWidth * c + kGridLeft;
    std::uint32_t uiTop = kCellHeight * r + kGridTop;
    // The column adds to the extent unscaled (c, not 8c): every page's panel size rests on it.
    std::uint32_t uiExtent = c + TextWidth(kItem.m_acText);
    std::uint32_t uiHeight = kCellHeight;
    switch (kItem.m_uiKind) {
        case BrDebugPageItem::BUTTON:
            // The box starts 5 pixels before the text and ends 5 after it, hence twice the padding
            // in the extents. Even in cell (0, 0) the unsigned subtraction cannot wrap: 10 - 5 and
            // 30 - 5.
            uiLeft -= kButtonPadding;
            uiTop -= kButtonPadding;
            uiExtent += 2 * kButtonPadding;
            uiHeight += 2 * kButtonPadding;
            break;
        case BrDebugPageItem::CHECK_BOX:
        case BrDebugPageItem::RADIO:
            uiExtent += kMarkColumns * kCellWidth;
            break;
        case BrDebugPageItem::BOUND_VALUE:
            // 128 pixels hold 16 glyphs. The value itself is not measured, here or when it
            // changes.
            uiExtent += kBoundValueRoom;
            break;
        default:
            break;
    }
    // The margin is added only when the panel grows: at width 82, an item ending at 80 changes
    // nothing, while one ending at 90 makes it 95.
    if (m_uiWidth < uiLeft + uiExtent) {
        m_uiWidth = uiLeft + uiExtent + kItemMargin;
    }
    if (m_uiHeight < uiTop + uiHeight) {
        m_uiHeight = uiTop + uiHeight + kItemMargin;
    }
}

// --- Drawing -----------------------------------------------------------------------------------

void BrDebugPage::DrawText(std::int32_t iX, std::int32_t iY, const char* pcText, std::uint32_t uiColour) {
    BrDebugOverlay* pkOverlay = BrDebugOverlay::Get();
    if (pkOverlay == nullptr || pcText == nullptr) {
        return;
    }
    std::int64_t iX0 = iX;
    std::int64_t iY0 = iY;
    // Summed in 64 bits, so a position near the 32-bit limit plus the text's width cannot
    // overflow.
    std::int64_t iX1 = iX0 + kCellWidth * std::int64_t{TextLength(pcText)};
    std::int64_t iY1 = iY0 + kCellHeight;
    // Clip serves only as a visibility test here. The text is drawn from its original position, so
    // a string that is partly off the screen keeps its place instead of sliding to the border.
    if (Clip(iX0, iY0, iX1, iY1)) {
        pkOverlay->DrawText(iX, iY, pcText, uiColour);
    }
}

void BrDebugPage::DrawCellText(std::uint32_t uiColumn, std::uint32_t uiRow, const char* pcText,
                               std::uint32_t uiColour) {
    DrawText(CellX(uiColumn), CellY(uiRow), pcText, uiColour);
}

void BrDebugPage::FillRect(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                           std::uint32_t uiColour) {
    BrDebugOverlay* pkOverlay = BrDebugOverlay::Get();
    std::int64_t iX0 = iLeft;
    std::int64_t iY0 = iTop;
    std::int64_t iX1 = iRight;
    std::int64_t iY1 = iBottom;
    if (pkOverlay != nullptr && Clip(iX0, iY0, iX1, iY1)) {
        // The clamped corners are passed on, so a rectangle hanging over the left border is cut at
        // x = 0.
        pkOverlay->FillRect(static_cast<std::int32_t>(iX0), static_cast<std::int32_t>(iY0),
                            static_cast<std::int32_t>(iX1), static_cast<std::int32_t>(iY1), uiColour);
    }
}

void BrDebugPage::DrawLine(std::int32_t iX0, std::int32_t iY0, std::int32_t iX1, std::int32_t iY1,
                           std::uint32_t uiColour, std::uint32_t uiWidth) {
    BrDebugOverlay* pkOverlay = BrDebugOverlay::Get();
    std::int64_t iLeft = iX0;
    std::int64_t iTop = iY0;
    std::int64_t iRight = iX1;
    std::int64_t iBottom = iY1;
    if (pkOverlay != nullptr && Clip(iLeft, iTop, iRight, iBottom)) {
        // The casts keep their values because Clip has brought every coordinate to zero or above;
        // a negative one would turn into a huge pixel position.
        pkOverlay->DrawLine(static_cast<std::uint32_t>(iLeft), static_cast<std::uint32_t>(iTop),
                            static_cast<std::uint32_t>(iRight), static_cast<std::uint32_t>(iBottom), uiColour, uiWidth);
    }
}

// Goes round the corners from the top left. Each side is clipped by itself, so a side wholly
// outside the clip area is dropped while the others are still drawn.
void BrDebugPage::DrawFrame(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                            std::uint32_t uiColour, std::uint32_t uiWidth) {
    DrawLine(iLeft, iTop, iRight, iTop, uiColour, uiWidth);
    DrawLine(iRight, iTop, iRight, iBottom, uiColour, uiWidth);
    DrawLine(iRight, iBottom, iLeft, iBottom, uiColour, uiWidth);
    DrawLine(iLeft, iBottom, iLeft, iTop, uiColour, uiWidth);
}

void BrDebugPage::DrawCircle(std::int32_t iCentreX, std::int32_t iCentreY, float fRadius, std::uint32_t uiSegments,
                             std::uint32_t uiColour, std::uint32_t uiWidth) {
    // Fewer than two segments enclose nothing, and zero would divide by zero below. An infinite or
    // NaN radius would give corners that cannot be turned into pixels.
    if (uiSegments < 2 || !std::isfinite(fRadius)) {
        return;
    }
    // Starting at 45 degrees makes a four-sided circle an upright square. With radius 1 the
    // offsets of 0.707 round to one pixel, so the corners lie at plus and minus 1 around the
    // centre.
    constexpr float kFirstAngle = 0.78539816f;  // 45 degrees
    constexpr float kFullTurn = 6.2831853f;
    const float fStep = kFullTurn / static_cast<float>(uiSegments);
    // Corner i, rounded to the nearest pixel; the last side closes on corner 0.
    auto Corner = [&](std::uint32_t uiIndex, std::int32_t& riX, std::int32_t& riY) {
        // The remainder maps the last index back to 0, so the closing side ends on exactly the
        // first corner's pixel, with no rounding difference after a full turn.
        const float fAngle = kFirstAngle + fStep * static_cast<float>(uiIndex % uiSegments);
        const float fX = std::floor(static_cast<float>(iCentreX) + fRadius * std::cos(fAngle) + 0.5f);
        const float fY = std::floor(static_cast<float>(iCentreY) + fRadius * std::sin(fAngle) + 0.5f);
        constexpr float kLimit = static_cast<float>(kFarAway);
        // Clamped while still a float, because converting an out-of-range float to an integer is
        // undefined. The limit, 2^24, is exact in a float.
        riX = static_cast<std::int32_t>(std::clamp(fX, -kLimit, kLimit));
        riY = static_cast<std::int32_t>(std::clamp(fY, -kLimit, kLimit));
    };
    std::int32_t iX0 = 0;
    std::int32_t iY0 = 0;
    Corner(0, iX0, iY0);
    for (std::uint32_t i = 1; i <= uiSegments; ++i) {
        std::int32_t iX1 = 0;
        std::int32_t iY1 = 0;
        Corner(i, iX1, iY1);
        DrawLine(iX0, iY0, iX1, iY1, uiColour, uiWidth);
        iX0 = iX1;
        iY0 = iY1;
    }
}

void BrDebugPage::Draw() {
    BrDebugOverlay* pkOverlay = BrDebugOverlay::Get();
    if (pkOverlay == nullptr) {
        return;
    }
    // The panel starts at 5 and its far edges are the stored size plus 5, so a width of 60 spans 5
    // to 65.
    const auto iRight = static_cast<std::int32_t>(m_uiWidth + kPanelInset);
    const auto iBottom = static_cast<std::int32_t>(m_uiHeight + kPanelInset);
    FillRect(kPanelInset, kPanelInset, iRight, iBottom, kPanelColour);
    DrawFrame(kPanelInset, kPanelInset, iRight, iBottom, kPanelEdgeColour, 1);
    // The panel goes to the screen before anything on it.
    pkOverlay->FlushBatches();

    // Glyphs, rectangles and lines collect in separate batches, so call order alone would not keep
    // the panel underneath; the flush above does. What follows waits in those batches until one
    // fills up or the overlay flushes.
    DrawText(kTitleX, kTitleY, m_acTitle, kWhite);
    DrawLine(kTitleX, kTitleRuleY, static_cast<std::int32_t>(kTitleX + TextWidth(m_acTitle)), kTitleRuleY, kWhite, 1);

    for (auto* pkNode = m_kItems.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        DrawItem(*pkNode->m_pkValue);
    }
    for (auto* pkNode = m_kFreeTexts.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        const BrDebugFreeText& kText = *pkNode->m_pkValue;
        DrawCellText(kText.m_uiColumn, kText.m_uiRow, kText.m_acText, kText.m_uiColour);
    }
}

void BrDebugPage::DrawItem(const BrDebugPageItem& kItem) {
    // The top-left pixel of the item's cell; a cell far off the screen is held out there.
    const std::int32_t iCellX = Held(kCellWidth * std::int64_t{kItem.m_uiColumn}) + kGridLeft;
    // The grid offset is added after the holding, so the result can pass 2^24 by at most 30, still
    // far from overflow once the button and mark offsets are added.
    const std::int32_t iCellY = Held(kCellHeight * std::int64_t{kItem.m_uiRow}) + kGridTop;
    switch (kItem.m_uiKind) {
        case BrDebugPageItem::LABEL:
            DrawCellText(kItem.m_uiColumn, kItem.m_uiRow, kItem.m_acText, kItem.m_uiColour);
            break;
        case BrDebugPageItem::BUTTON:
            DrawButton(kItem, iCellX, iCellY);
            break;
        case BrDebugPageItem::CHECK_BOX:
            DrawCheckBox(kItem, iCellX, iCellY);
            break;
        case BrDebugPageItem::RADIO:
            DrawRadio(kItem, iCellX, iCellY);
            break;
        case BrDebugPageItem::BOUND_VALUE:
            // The label is drawn even when the binding has a null address or an unknown kind; only
            // the value is then left out.
            DrawCellText(kItem.m_uiColumn, kItem.m_uiRow, kItem.m_acText, kItem.m_uiColour);
            DrawBoundValue(kItem);
            break;
        default:
            break;
    }
}

void BrDebugPage::DrawButton(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY) {
    const std::uint32_t k = kItem.m_uiColour;
    const std::int32_t iLeft = iCellX - kButtonPadding;
    const std::int32_t iTop = iCellY - kButtonPadding;
    const std::int32_t iRight = iCellX + static_cast<std::int32_t>(TextWidth(kItem.m_acText)) + kButtonPadding;
    const std::int32_t iBottom = iCellY + kCellHeight + kButtonPadding;
    // The face takes the item's colour with its alpha replaced: opaque white 0xFFFFFFFF becomes
    // 0x60FFFFFF. The text below keeps the colour unchanged. For five letters at cell pixel (34,
    // 62) the box runs from (29, 57) to (79, 83).
    FillRect(iLeft, iTop, iRight, iBottom, (k & kRgbMask) | kSeeThroughAlpha);
    // A raised edge two pixels deep: light along the top and left, dark along the bottom
    // and right. Each side is its outer line, then the one (iStepX, iStepY) inside it.
    const auto DrawEdge = [&](std::int32_t iX0, std::int32_t iY0, std::int32_t iX1, std::int32_t iY1,
                              std::int32_t iStepX, std::int32_t iStepY, std::uint32_t uiColour) {
        DrawLine(iX0, iY0, iX1, iY1, uiColour, 1);
        DrawLine(iX0 + iStepX, iY0 + iStepY, iX1 + iStepX, iY1 + iStepY, uiColour, 1);
    };
    // The steps point into the box: plus one from the top and left sides, minus one from the
    // bottom and right.
    DrawEdge(iLeft, iTop, iRight, iTop, 0, 1, kLightEdgeColour);
    DrawEdge(iLeft, iTop, iLeft, iBottom, 1, 0, kLightEdgeColour);
    DrawEdge(iLeft, iBottom, iRight, iBottom, 0, -1, kDarkEdgeColour);
    DrawEdge(iRight, iTop, iRight, iBottom, -1, 0, kDarkEdgeColour);
    DrawCellText(kItem.m_uiColumn, kItem.m_uiRow, kItem.m_acText, k);
}

void BrDebugPage::DrawCheckBox(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY) {
    // The tick is a cross of thick lines two pixels inside the box.
    constexpr std::int32_t kCrossInset = 2;
    constexpr std::uint32_t kCrossWidth = 2;
    const std::uint32_t k = kItem.m_uiColour;
    // For a cell at (10, 30) the box runs from (11, 31) to (23, 43), and the cross from (13, 33)
    // to (21, 41).
    const std::int32_t iLeft = iCellX + kMarkInset;
    const std::int32_t iTop = iCellY + kMarkInset;
    const std::int32_t iRight = iLeft + kMarkSize;
    const std::int32_t iBottom = iTop + kMarkSize;
    DrawFrame(iLeft, iTop, iRight, iBottom, k, 1);
    // Two columns along, the text starts at x = 26 for that cell, three pixels right of the box.
    DrawCellText(kItem.m_uiColumn + kMarkColumns, kItem.m_uiRow, kItem.m_acText, k);
    if (kItem.m_ucChecked != 0) {
        DrawLine(iLeft + kCrossInset, iTop + kCrossInset, iRight - kCrossInset, iBottom - kCrossInset, k, kCrossWidth);
        DrawLine(iLeft + kCrossInset, iBottom - kCrossInset, iRight - kCrossInset, iTop + kCrossInset, k, kCrossWidth);
    }
}

void BrDebugPage::DrawRadio(const BrDebugPageItem& kItem, std::int32_t iCellX, std::int32_t iCellY) {
    // A ring filling the mark's square; checked, a thick ring and a dot inside it fill the
    // middle.
    constexpr float kRingRadius = kMarkSize / 2;
    constexpr std::uint32_t kRingSides = 16;
    const std::uint32_t k = kItem.m_uiColour;
    // For a cell at (10, 30) the centre is (17, 37). The ring's 16 sides step 22.5 degrees from
    // 45, so corners fall on the axes and it reaches x = 11 and 23, the same span as a check box.
    const std::int32_t iCentreX = iCellX + kMarkInset + kMarkSize / 2;
    const std::int32_t iCentreY = iCellY + kMarkInset + kMarkSize / 2;
    DrawCircle(iCentreX, iCentreY, kRingRadius, kRingSides, k, 1);
    DrawCellText(kItem.m_uiColumn + kMarkColumns, kItem.m_uiRow, kItem.m_acText, k);
    if (kItem.m_ucChecked != 0) {
        constexpr float kInnerRingRadius = 3.0f;
        constexpr std::uint32_t kInnerRingWidth = 2;
        constexpr float kDotRadius = 1.0f;
        constexpr std::uint32_t kDotSides = 4;
        constexpr std::uint32_t kDotWidth = 4;
        DrawCircle(iCentreX, iCentreY, kInnerRingRadius, kRingSides, k, kInnerRingWidth);
        // Four sides at radius 1 form a square two pixels across, and lines four pixels wide fill
        // it in.
        DrawCircle(iCentreX, iCentreY, kDotRadius, kDotSides, k, kDotWidth);
    }
}

void BrDebugPage::DrawBoundValue(const BrDebugPageItem& kItem) {
    for (auto* pkNode = m_kBoundValues.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        const BrDebugBoundValue& kBound = *pkNode->m_pkValue;
        // Bindings are matched by the item's address, not its name, so items with the same name
        // each show their own value.
        if (kBound.m_pkItem != &kItem || kBound.m_pvValue == nullptr) {
            continue;
        }
        char acValue[256];
        if (!FormatBoundValue(kBound, acValue, sizeof(acValue))) {
            continue;
        }
        // The value starts in the cell right after the label, with no gap: a six-letter label at
        // column 3 puts it at column 9, x = 82. A label that wants a space must end in one.
        DrawCellText(kItem.m_uiColumn + TextLength(kItem.m_acText), kItem.m_uiRow, acValue, kItem.m_uiColour);
        return;
    }
}
