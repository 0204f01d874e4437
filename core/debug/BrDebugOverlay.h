#pragma once
// The screen-space drawer of the debug pages. It keeps the list of pages and shows at most
// one of them: each time the overlay source is raised (after the frame's screen items) the
// current page draws itself, the batches go to the screen, the page's per-frame step runs
// and the batches go out again.
//
// Glyphs of the built-in font, filled rectangles and lines of any width each become one
// four-vertex polygon in one of three pre-sized batches; a batch is drawn with one
// immediate draw when it fills up and when the overlay flushes. Positions are client
// pixels, divided by the client size (BrDebugScreen) into screen fractions; colours are
// 32-bit ARGB.

#include "core/containers/BrList.h"
#include "core/events/BrListener.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class BrDebugPage;
class NiRgba;
class NiScreenElements;
class NiSourceTexture;

class BrDebugOverlayBase {
public:
    BrDebugOverlayBase() = default;
    virtual ~BrDebugOverlayBase() = default;
    BrDebugOverlayBase(const BrDebugOverlayBase&) = delete;
    BrDebugOverlayBase& operator=(const BrDebugOverlayBase&) = delete;
};

class BrDebugOverlay final : public BrDebugOverlayBase, public BrListener {
public:
    enum Batch : std::uint32_t { GLYPH_BATCH, RECT_BATCH, LINE_BATCH, SPARE_BATCH, BATCH_COUNT };

    // A batch holding more polygons than this is drawn before the next one is added.
    static constexpr std::uint16_t kBatchFlushCount = 95;

    // The global overlay, made from slot (1, 3) by the game's creator; Create answers the one
    // that exists when called again.
    static BrDebugOverlay* Create();
    static void Destroy();
    static BrDebugOverlay* Get() { return ms_pkInstance; }

    // Joins the frame clock and the overlay source when they exist.
    BrDebugOverlay();
    ~BrDebugOverlay() override;

    void OnEvent(BrEventSource* pkSource) override;

    // --- Pages -------------------------------------------------------------------------------
    // Pages are shown by title and kept in the order they were added; a page already listed
    // is not added again. The pages belong to their owners.
    bool AddPage(BrDebugPage* pkPage);
    // Removing the shown page leaves no page shown; its OnClose is not raised (the page is
    // usually being destroyed).
    bool RemovePage(BrDebugPage* pkPage);
    // Closes and clears the shown page, then opens the first page of that title (case
    // ignored). False, with no page shown, for an unknown or null title.
    bool ShowPage(const char* pcTitle);
    bool IsCurrentPage(const BrDebugPage* pkPage) const;
    BrDebugPage* GetCurrentPage() const;
    const BrList<BrDebugPage>& GetPages() const { return m_kPages; }

    // --- Drawing -----------------------------------------------------------------------------
    // The font-texture rectangle (left, top) to (right, bottom) at (x, y), tinted.
    void DrawGlyph(std::uint32_t uiLeft, std::uint32_t uiTop, std::uint32_t uiRight, std::uint32_t uiBottom,
                   std::int32_t iX, std::int32_t iY, std::uint32_t uiColour);
    // One glyph per byte, 8 pixels apart; bytes outside 32 to 127 are skipped without
    // advancing.
    void DrawText(std::int32_t iX, std::int32_t iY, const char* pcText, std::uint32_t uiColour);
    // The pixels from left to right and top to bottom, both inclusive; nothing when right is
    // left of left or bottom above top.
    void FillRect(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                  std::uint32_t uiColour);
    void DrawLine(std::uint32_t uiX0, std::uint32_t uiY0, std::uint32_t uiX1, std::uint32_t uiY1,
                  std::uint32_t uiColour, std::uint32_t uiWidth);
    // Draws every batch that holds polygons on the global renderer and empties it.
    void FlushBatches();

    NiScreenElements* GetBatch(Batch eBatch) const;
    NiSourceTexture* GetFontTexture() const { return m_spFontTexture; }

private:
    void BuildFontTexture();
    void BuildBatches();
    // A new polygon of four vertices in the batch, drawn first when the batch is full;
    // -1 when the batch cannot take it.
    int AddQuad(Batch eBatch);
    // The font-texture rectangle at (left, top) of the given size, all in screen fractions.
    void AddGlyph(std::uint32_t uiLeft, std::uint32_t uiTop, std::uint32_t uiRight, std::uint32_t uiBottom,
                  float fLeft, float fTop, float fWidth, float fHeight, const NiRgba& kColour);
    void FlushBatch(Batch eBatch);

    BrList<BrDebugPage>::Node* m_pkCurrentPage = nullptr;
    BrList<BrDebugPage> m_kPages;
    NiPointer<NiSourceTexture> m_spFontTexture;
    NiPointer<NiScreenElements> m_aspBatches[BATCH_COUNT];

    static BrDebugOverlay* ms_pkInstance;
};
