/*
 * Shows one debug page at a time and gives it calls for drawing text, glyphs, rectangles and
 * lines. Each event from the overlay source lets the current page draw and then run its frame
 * step. The drawing calls only append quads to a batch for their kind; batches are flushed after
 * each of the two steps, or singly when one fills up. Pages are registered first and then chosen
 * by title, and the current page is held as a pointer to its list node, so it must be cleared
 * before that node goes.
 */
#include "core/debug/BrDebugOverlay.h"

#include "core/debug/BrDebugFont.h"
#include "core/debug/BrDebugPage.h"
#include "core/debug/BrDebugScreen.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/texture/NiSourceTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BrDebugOverlay* BrDebugOverlay::ms_pkInstance = nullptr;

namespace {

constexpr std::uint32_t kPageNodeCategory = 1;
constexpr std::uint32_t kPageNodeSub = 10;

// Z-buffer test off and write on, with test function 3.
constexpr std::uint16_t kZBufferFlags = 2;
constexpr std::uint32_t kZBufferTest = 3;
// Blending on (source factor 6, destination factor 7), alpha test on with function 0.
constexpr std::uint16_t kAlphaFlags = 0x22ED;

// The room of every batch in polygons, vertices and triangles; each grows by as much again
// when full.
constexpr int kBatchPolygons = 100;
constexpr int kBatchVertices = 600;
constexpr int kBatchTriangles = 200;

constexpr std::uint32_t kQuadCorners = 4;
// The depth rectangles and lines are drawn at.
constexpr float kQuadDepth = 1.0f;
// Line ends are taken at the middle of their pixels.
constexpr float kPixelCentre = 0.5f;

// Half of a line's width is laid out this far either side of its direction; the value
// (just above a right angle) is part of the overlay's look and is kept as it is.
constexpr float kLineSideAngle = 1.5728f;

// One 8-bit channel of an ARGB colour as 0 to 1.
float Channel(std::uint32_t uiColour, std::uint32_t uiShift) {
    return static_cast<float>((uiColour >> uiShift) & 0xFF) / 255.0f;
}

// Alpha is the top byte of the colour but comes last in NiRgba: 0x80FF0000 becomes (1, 0, 0, 128 /
// 255), a red at about half opacity.
NiRgba ToRgba(std::uint32_t uiColour) {
    return NiRgba(Channel(uiColour, 16), Channel(uiColour, 8), Channel(uiColour, 0), Channel(uiColour, 24));
}

// The client size is read on each call, so a resize counts from the next quad on. 320 pixels in an
// area 1280 wide give 0.25.
float ScreenX(float fPixels) {
    return fPixels / static_cast<float>(BrDebugScreen::GetWidth());
}

float ScreenY(float fPixels) {
    return fPixels / static_cast<float>(BrDebugScreen::GetHeight());
}

// The cast holds because BuildBatches gives every batch a NiScreenElementsData.
NiScreenElementsData* DataOf(NiScreenElements* pkBatch) {
    return static_cast<NiScreenElementsData*>(pkBatch->GetModelData());
}

void SetQuadColour(NiScreenElementsData* pkData, int iPolygon, const NiRgba& kColour) {
    if (NiRgba* pkColours = pkData->GetPolygonColors(iPolygon)) {
        std::fill_n(pkColours, kQuadCorners, kColour);
    }
}

void SetQuadDepth(NiScreenElementsData* pkData, int iPolygon, float fDepth) {
    if (NiVec3* pkVertices = pkData->GetPolygonVertices(iPolygon)) {
        std::for_each_n(pkVertices, kQuadCorners, [fDepth](NiVec3& rkVertex) { rkVertex.z = fDepth; });
    }
}

}  // namespace

// --- Life --------------------------------------------------------------------------------------

BrDebugOverlay* BrDebugOverlay::Create() {
    if (ms_pkInstance == nullptr) {
        ms_pkInstance = BrNew<BrDebugOverlay>(1, 3);
    }
    return ms_pkInstance;
}

void BrDebugOverlay::Destroy() {
    BrDeleteTyped(1, 3, ms_pkInstance);
}

BrDebugOverlay::BrDebugOverlay() : m_kPages(kPageNodeCategory, kPageNodeSub) {
    // A source that does not exist yet is skipped and not tried again, so the sources have to be
    // made before the overlay if it is to hear them.
    if (g_pkClock != nullptr) {
        g_pkClock->AddListener(this);
    }
    if (g_pkOverlaySource != nullptr) {
        g_pkOverlaySource->AddListener(this);
    }
    // The texture comes first because BuildBatches puts it into the glyph batch's texturing
    // property.
    BuildFontTexture();
    BuildBatches();
}

BrDebugOverlay::~BrDebugOverlay() {
    m_spFontTexture = nullptr;
    for (NiPointer<NiScreenElements>& rspBatch : m_aspBatches) {
        rspBatch = nullptr;
    }
    // The sources hold this object as a listener, so it signs off before it is gone.
    if (g_pkClock != nullptr) {
        g_pkClock->RemoveListener(this);
    }
    if (g_pkOverlaySource != nullptr) {
        g_pkOverlaySource->RemoveListener(this);
    }
    // Points to a node of the list, so it is dropped before the nodes are.
    m_pkCurrentPage = nullptr;
    m_kPages.Clear();
}

void BrDebugOverlay::BuildFontTexture() {
    constexpr std::uint32_t kSize = BrDebugFont::kTextureSize;
    NiPointer<NiPixelData> spPixels = new NiPixelData(kSize, kSize, NiTexelFormat::B8G8R8A8, 1, 1);
    std::uint8_t* pucPixels = spPixels->GetPixels();
    if (pucPixels == nullptr) {
        return;
    }
    // Set bits are opaque white, clear bits transparent black.
    for (std::uint32_t uiY = 0; uiY < kSize; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < kSize; ++uiX) {
            const std::uint8_t ucValue = BrDebugFont::IsPixelSet(uiX, uiY) ? 0xFF : 0x00;
            // The four bytes of a pixel are equal, so their channel order does not matter. Rows
            // follow each other without padding: pixel (3, 2) starts at byte 4 * (2 * 128 + 3) =
            // 1036.
            std::memset(pucPixels + 4 * (uiY * kSize + uiX), ucValue, 4);
        }
    }
    spPixels->MarkAsChanged();
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    // The texels are either fully opaque or fully transparent, so one-bit alpha loses nothing.
    kPrefs.m_iAlphaFormat = NiTexturePrefs::BINARY;
    kPrefs.m_iMipMapped = NiTexturePrefs::MIP_DEFAULT;
    m_spFontTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
}

void BrDebugOverlay::BuildBatches() {
    // One set of these properties serves all the batches, so a change to one of them shows in
    // every batch.
    NiPointer<NiZBufferProperty> spZBuffer = new NiZBufferProperty();
    spZBuffer->SetFlags(kZBufferFlags);
    spZBuffer->SetTestFunction(kZBufferTest);
    NiPointer<NiVertexColorProperty> spVertexColour = new NiVertexColorProperty();
    spVertexColour->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    spVertexColour->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty();
    spAlpha->SetFlags(kAlphaFlags);
    NiPointer<NiStencilProperty> spStencil = new NiStencilProperty();
    spStencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);

    NiPointer<NiTexturingProperty> spFontTexturing = new NiTexturingProperty();
    spFontTexturing->SetBaseMap(new NiTexturingProperty::Map(m_spFontTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                             NiTexturingProperty::FILTER_BILERP));
    NiPointer<NiTexturingProperty> spEmptyTexturing = new NiTexturingProperty();

    for (std::uint32_t uiBatch = 0; uiBatch < BATCH_COUNT; ++uiBatch) {
        auto* pkData = new NiScreenElementsData(false, true, 1, kBatchPolygons, kBatchPolygons, kBatchVertices,
                                                kBatchVertices, kBatchTriangles, kBatchTriangles);
        NiPointer<NiScreenElements> spBatch = new NiScreenElements(pkData);
        spBatch->AttachProperty(spZBuffer);
        spBatch->AttachProperty(spVertexColour);
        spBatch->AttachProperty(spAlpha);
        spBatch->AttachProperty(spStencil);
        // Only the glyph batch samples the font. Rectangles and lines get no texturing property
        // and show their vertex colours alone.
        if (uiBatch == GLYPH_BATCH) {
            spBatch->AttachProperty(spFontTexturing);
        } else if (uiBatch == SPARE_BATCH) {
            spBatch->AttachProperty(spEmptyTexturing);
        }
        // Has to follow the attaching, so that the batch's render state takes in the properties
        // above.
        spBatch->RefreshProperties();
        spBatch->RefreshEffects();
        m_aspBatches[uiBatch] = spBatch;
    }
    m_aspBatches[SPARE_BATCH]->RefreshWorld(0.0f, false);
}

// --- Events ------------------------------------------------------------------------------------

void BrDebugOverlay::OnEvent(BrEventSource* pkSource) {
    // Only the overlay source sets off drawing; events from another source, the clock included,
    // end here, as do all events while no page is shown.
    if (pkSource == nullptr || pkSource != g_pkOverlaySource || m_pkCurrentPage == nullptr) {
        return;
    }
    BrDebugPage* pkPage = m_pkCurrentPage->m_pkValue;
    pkPage->Draw();
    // Draws what the page collected before its frame step adds more, so the quads of OnFrame come
    // on top in drawing order.
    FlushBatches();
    // The page may have been switched or removed by its own drawing.
    if (m_pkCurrentPage != nullptr && m_pkCurrentPage->m_pkValue == pkPage) {
        pkPage->OnFrame();
    }
    // Runs even if the page was closed meanwhile, so nothing collected is carried over to the next
    // event.
    FlushBatches();
}

// --- Pages -------------------------------------------------------------------------------------

bool BrDebugOverlay::AddPage(BrDebugPage* pkPage) {
    // The same page is refused a second time, but titles are not compared: of two pages with one
    // title, ShowPage finds the one added first.
    if (pkPage == nullptr || m_kPages.Contains(pkPage)) {
        return false;
    }
    return m_kPages.PushBack(pkPage) != nullptr;
}

bool BrDebugOverlay::RemovePage(BrDebugPage* pkPage) {
    BrList<BrDebugPage>::Node* pkNode = m_kPages.Find(pkPage);
    if (pkNode == nullptr) {
        return false;
    }
    // The current page is a pointer to this very node and would dangle after Remove. Unlike a
    // switch through ShowPage, removal calls neither OnClose nor ClearItems.
    if (pkNode == m_pkCurrentPage) {
        m_pkCurrentPage = nullptr;
    }
    m_kPages.Remove(pkNode);
    return true;
}

bool BrDebugOverlay::ShowPage(const char* pcTitle) {
    // The shown page is closed before the title is looked at, so a null or unknown title hides the
    // overlay and returns false. Asking for the page already shown closes it and opens it anew.
    if (m_pkCurrentPage != nullptr) {
        BrDebugPage* pkShown = m_pkCurrentPage->m_pkValue;
        // Cleared ahead of OnClose, so that the page no longer counts as current while it closes.
        m_pkCurrentPage = nullptr;
        pkShown->OnClose();
        pkShown->ClearItems();
    }
    if (pcTitle == nullptr) {
        return false;
    }
    for (BrList<BrDebugPage>::Node* pkNode = m_kPages.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (BrString::EqualsIgnoreCase(pkNode->m_pkValue->GetTitle(), pcTitle)) {
            // Set ahead of OnOpen, so that IsCurrentPage already holds for the page while it
            // opens.
            m_pkCurrentPage = pkNode;
            pkNode->m_pkValue->OnOpen();
            return true;
        }
    }
    return false;
}

bool BrDebugOverlay::IsCurrentPage(const BrDebugPage* pkPage) const {
    return m_pkCurrentPage != nullptr && pkPage != nullptr && m_pkCurrentPage->m_pkValue == pkPage;
}

BrDebugPage* BrDebugOverlay::GetCurrentPage() const {
    return m_pkCurrentPage != nullptr ? m_pkCurrentPage->m_pkValue : nullptr;
}

// --- Drawing -----------------------------------------------------------------------------------

NiScreenElements* BrDebugOverlay::GetBatch(Batch eBatch) const {
    // The range check makes BATCH_COUNT or above give null here; AddQuad and FlushBatch index the
    // array directly and need a valid batch.
    return eBatch < BATCH_COUNT ? m_aspBatches[eBatch].Get() : nullptr;
}

// Returns the handle of a new four-cornered polygon whose position and colour the caller has yet
// to fill in, or -1 when there is no batch.
int BrDebugOverlay::AddQuad(Batch eBatch) {
    NiScreenElements* pkBatch = m_aspBatches[eBatch];
    if (pkBatch == nullptr) {
        return -1;
    }
    // Only the full batch is drawn. Quads waiting in the other batches stay there and are drawn
    // later, even if they were added earlier.
    if (DataOf(pkBatch)->GetNumPolygons() > kBatchFlushCount) {
        FlushBatch(eBatch);
    }
    return DataOf(pkBatch)->AddPolygon(4);
}

void BrDebugOverlay::DrawGlyph(std::uint32_t uiLeft, std::uint32_t uiTop, std::uint32_t uiRight,
                               std::uint32_t uiBottom, std::int32_t iX, std::int32_t iY, std::uint32_t uiColour) {
    // Subtracted as floats because the unsigned difference would wrap: a left of 10 and a right of
    // 8 give -2 and not a huge width. One font texel covers one client pixel.
    const float fWidth = static_cast<float>(uiRight) - static_cast<float>(uiLeft);
    const float fHeight = static_cast<float>(uiBottom) - static_cast<float>(uiTop);
    AddGlyph(uiLeft, uiTop, uiRight, uiBottom, ScreenX(static_cast<float>(iX)), ScreenY(static_cast<float>(iY)),
             ScreenX(fWidth), ScreenY(fHeight), ToRgba(uiColour));
}

void BrDebugOverlay::AddGlyph(std::uint32_t uiLeft, std::uint32_t uiTop, std::uint32_t uiRight,
                              std::uint32_t uiBottom, float fLeft, float fTop, float fWidth, float fHeight,
                              const NiRgba& kColour) {
    const int iPolygon = AddQuad(GLYPH_BATCH);
    if (iPolygon < 0) {
        return;
    }
    // Texture coordinates are fractions of the 128-pixel texture. 'A' (code 65) is glyph 33, in
    // column 5 of row 2, with the rectangle (45, 32) to (53, 47); that gives u from 45 / 128 to 53
    // / 128 and v from 0.25 to 47 / 128.
    constexpr float kTexels = static_cast<float>(BrDebugFont::kTextureSize);
    const float fU0 = static_cast<float>(uiLeft) / kTexels;
    const float fV0 = static_cast<float>(uiTop) / kTexels;
    const float fU1 = static_cast<float>(uiRight) / kTexels;
    const float fV1 = static_cast<float>(uiBottom) / kTexels;
    // In the rectangle's corner order: top left, bottom left, bottom right, top right.
    const NiVec2 akUVs[4] = {NiVec2(fU0, fV0), NiVec2(fU0, fV1), NiVec2(fU1, fV1), NiVec2(fU1, fV0)};
    DataOf(m_aspBatches[GLYPH_BATCH])->FillRectangle(iPolygon, fLeft, fTop, fWidth, fHeight, kColour, akUVs);
}

void BrDebugOverlay::DrawText(std::int32_t iX, std::int32_t iY, const char* pcText, std::uint32_t uiColour) {
    if (pcText == nullptr) {
        return;
    }
    const NiRgba kColour = ToRgba(uiColour);
    // Every glyph of the font has the same size, and a line one top: only the left edge
    // needs dividing per glyph.
    const float fTop = ScreenY(static_cast<float>(iY));
    const float fWidth = ScreenX(static_cast<float>(BrDebugFont::kGlyphWidth));
    const float fHeight = ScreenY(static_cast<float>(BrDebugFont::kGlyphHeight));
    for (const char* pcChar = pcText; *pcChar != '\0'; ++pcChar) {
        BrDebugFont::GlyphRect kRect{};
        // The cast keeps character codes in 0 to 255 where char is signed. Codes without a glyph,
        // a line feed among them, are skipped and take no room, so the text stays on one line:
        // "A\nB" at x = 10 puts A at 10 and B at 18.
        if (!BrDebugFont::GetGlyphRect(static_cast<unsigned char>(*pcChar), kRect)) {
            continue;
        }
        AddGlyph(kRect.m_uiLeft, kRect.m_uiTop, kRect.m_uiRight, kRect.m_uiBottom, ScreenX(static_cast<float>(iX)),
                 fTop, fWidth, fHeight, kColour);
        iX += static_cast<std::int32_t>(BrDebugFont::kGlyphWidth);
    }
}

void BrDebugOverlay::FillRect(std::int32_t iLeft, std::int32_t iTop, std::int32_t iRight, std::int32_t iBottom,
                              std::uint32_t uiColour) {
    // Equal edges pass, since they still cover one pixel.
    if (iRight < iLeft || iBottom < iTop) {
        return;
    }
    const int iPolygon = AddQuad(RECT_BATCH);
    if (iPolygon < 0) {
        return;
    }
    NiScreenElementsData* pkData = DataOf(m_aspBatches[RECT_BATCH]);
    // Right and bottom are the last pixels covered, hence the 1: from 10 to 19 is 10 pixels wide.
    const float fWidth = static_cast<float>(iRight) - static_cast<float>(iLeft) + 1.0f;
    const float fHeight = static_cast<float>(iBottom) - static_cast<float>(iTop) + 1.0f;
    pkData->FillRectangle(iPolygon, ScreenX(static_cast<float>(iLeft)), ScreenY(static_cast<float>(iTop)),
                          ScreenX(fWidth), ScreenY(fHeight), ToRgba(uiColour), nullptr);
    SetQuadDepth(pkData, iPolygon, kQuadDepth);
}

void BrDebugOverlay::DrawLine(std::uint32_t uiX0, std::uint32_t uiY0, std::uint32_t uiX1, std::uint32_t uiY1,
                              std::uint32_t uiColour, std::uint32_t uiWidth) {
    const int iPolygon = AddQuad(LINE_BATCH);
    if (iPolygon < 0) {
        return;
    }
    NiScreenElementsData* pkData = DataOf(m_aspBatches[LINE_BATCH]);
    NiVec3* pkCorners = pkData->GetPolygonVertices(iPolygon);
    if (pkCorners == nullptr) {
        return;
    }
    const float fX0 = static_cast<float>(uiX0);
    const float fY0 = static_cast<float>(uiY0);
    const float fX1 = static_cast<float>(uiX1);
    const float fY1 = static_cast<float>(uiY1);
    // With x as the first argument the angle is measured from the +y axis, which is why sine gives
    // x and cosine gives y below. Subtracting and adding kLineSideAngle points to the two sides of
    // the line, and each offset is half the width long.
    const float fAngle = std::atan2(fX1 - fX0, fY1 - fY0);
    const float fHalf = static_cast<float>(uiWidth) / 2.0f;
    const float fB = fAngle - kLineSideAngle;
    const float fC = fAngle + kLineSideAngle;
    const float fBx = fHalf * std::sin(fB);
    const float fBy = fHalf * std::cos(fB);
    const float fCx = fHalf * std::sin(fC);
    const float fCy = fHalf * std::cos(fC);
    const auto Corner = [](float fX, float fY) {
        return NiVec3(ScreenX(fX + kPixelCentre), ScreenY(fY + kPixelCentre), kQuadDepth);
    };
    // The corners go round the outline. A line from (10, 10) to (20, 10) of width 4 has an angle
    // of about 1.571, so B is about (0, 2) and C about (0, -2); the corners are near (20, 12),
    // (10, 12), (10, 8), (20, 8) before the half pixel is added. A line with equal ends has no
    // area.
    pkCorners[0] = Corner(fX1 + fBx, fY1 + fBy);
    pkCorners[1] = Corner(fX0 + fBx, fY0 + fBy);
    pkCorners[2] = Corner(fX0 + fCx, fY0 + fCy);
    pkCorners[3] = Corner(fX1 + fCx, fY1 + fCy);
    SetQuadColour(pkData, iPolygon, ToRgba(uiColour));
}

void BrDebugOverlay::FlushBatch(Batch eBatch) {
    NiScreenElements* pkBatch = m_aspBatches[eBatch];
    if (pkBatch == nullptr) {
        return;
    }
    NiScreenElementsData* pkData = DataOf(pkBatch);
    if (pkData->GetNumPolygons() == 0) {
        return;
    }
    // Screen quads are drawn where they are, never culled, so the bound is left to be
    // refitted by whoever asks for it.
    pkData->MarkDirty(NiGeometryData::DIRTY_MASK);
    if (NiRenderer* pkRenderer = NiRenderer::GetRenderer()) {
        pkBatch->RenderImmediate(pkRenderer);
    }
    // Done even when there was no renderer to draw with, so the batch does not keep growing from
    // event to event.
    pkData->RemoveAllPolygons();
}

void BrDebugOverlay::FlushBatches() {
    // Batches are drawn in the order of their enum values and not in the order of the drawing
    // calls, so that order decides what lies on top.
    for (std::uint32_t uiBatch = 0; uiBatch < BATCH_COUNT; ++uiBatch) {
        FlushBatch(static_cast<Batch>(uiBatch));
    }
}
