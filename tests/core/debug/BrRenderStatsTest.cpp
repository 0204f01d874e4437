/*
 * Checks the render statistics page from counter to screen: the tests bump the global
 * g_kRenderCounters, let the page draw or the overlay source notify, and read the text back from
 * the glyph batch. The counters are shared by all tests, and what is counted stays until the page
 * clears it. The page must be shown and a frame opened before drawn text can be read.
 */
#include "core/debug/BrRenderStats.h"

#include "core/stats/BrRenderCounters.h"
#include "tests/core/debug/DebugOverlayFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace debug_test;

namespace {

class BrRenderStatsTest : public DebugOverlayFixture {
protected:
    // The text of every glyph batch drawn so far and of the one still filling.
    std::string AllGlyphText() const {
        // Drawn batches come first and the pending one last, which keeps the text in drawing
        // order. Texture cells are 9 by 16 pixels, 14 to a row, starting at code 32: left 54 and
        // top 32 give 32 + 2 * 14 + 6 = 66, a 'B'.
        std::string kText;
        const void* pvGlyphBatch = BatchObject(BrDebugOverlay::GLYPH_BATCH);
        for (std::size_t i = 0; i < m_pkRenderer->m_kCaptured.size(); ++i) {
            // Entry i of both lists must be the same draw, which holds because OpenFrame clears
            // them together.
            if (m_pkRenderer->m_kDrawn[i] != pvGlyphBatch) continue;
            for (const Quad& kQuad : m_pkRenderer->m_kCaptured[i]) {
                const long lLeft = std::lround(kQuad.m_akUVs[0].x * 128.0f);
                const long lTop = std::lround(kQuad.m_akUVs[0].y * 128.0f);
                kText += static_cast<char>(32 + (lTop / 16) * 14 + lLeft / 9);
            }
        }
        return kText + GlyphText(ReadGlyphs());
    }

    void CountAFrame() {
        // Triangles add up to 12 + 30 = 42. The four totals 2, 42, 3 and 1 differ, so a swapped
        // pair would show.
        g_kRenderCounters.AddDrawCall(12);
        g_kRenderCounters.AddDrawCall(30);
        g_kRenderCounters.AddTextureBind();
        g_kRenderCounters.AddTextureBind();
        g_kRenderCounters.AddTextureBind();
        g_kRenderCounters.AddTextureClear();
    }
};

TEST_F(BrRenderStatsTest, OpeningListsTheFourCountsAsBoundIntegersInColumnZero) {
    // Leaves one draw call and five triangles behind, so the zeros below show that creating the
    // page clears old counts.
    g_kRenderCounters.AddDrawCall(5);
    BrRenderStats* pkStats = BrRenderStats::Create();
    ASSERT_NE(pkStats, nullptr);
    EXPECT_EQ(BrRenderStats::Create(), pkStats);
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 0u);
    EXPECT_STREQ(pkStats->GetTitle(), "BrRenderStats");

    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("BrRenderStats"));
    const char* apcLabels[] = {"Number of draw calls:", "Number of triangles:", "Number of texture binds:",
                               "Number of texture clears:"};
    ASSERT_EQ(pkStats->GetItems().GetCount(), 4u);
    ASSERT_EQ(pkStats->GetBoundValues().GetCount(), 4u);
    std::uint32_t uiRow = 0;
    // uiRow also indexes apcLabels, which the count of four asserted above keeps in range.
    for (auto* pkNode = pkStats->GetItems().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext, ++uiRow) {
        const BrDebugPageItem& kItem = *pkNode->m_pkValue;
        EXPECT_EQ(kItem.m_uiKind, BrDebugPageItem::BOUND_VALUE);
        EXPECT_STREQ(kItem.m_acText, apcLabels[uiRow]);
        EXPECT_EQ(kItem.m_uiColumn, 0u);
        EXPECT_EQ(kItem.m_uiRow, uiRow);
    }
    BrRenderStats::Destroy();
    EXPECT_EQ(BrRenderStats::Get(), nullptr);
}

TEST_F(BrRenderStatsTest, DrawingShowsTheCountsOfTheFrameAndTheFrameStepStartsTheNextCount) {
    BrRenderStats kStats;
    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("BrRenderStats"));
    OpenFrame();
    CountAFrame();
    kStats.Draw();
    EXPECT_EQ(AllGlyphText(),
              "BrRenderStats"
              "Number of draw calls:2"
              "Number of triangles:42"
              "Number of texture binds:3"
              "Number of texture clears:1");
    // The live counters return to zero while GetShown still holds the 42 triangles that were
    // drawn.
    kStats.OnFrame();
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 0u);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureBinds, 0u);
    EXPECT_EQ(g_kRenderCounters.m_uiTextureClears, 0u);
    EXPECT_EQ(kStats.GetShown().m_uiTriangles, 42u);
}

TEST_F(BrRenderStatsTest, EachOverlayEventShowsTheFrameDrawnSinceTheLastOne) {
    BrRenderStats kStats;
    ASSERT_TRUE(BrDebugOverlay::Get()->ShowPage("BrRenderStats"));
    OpenFrame();
    CountAFrame();
    g_pkOverlaySource->Notify();
    EXPECT_EQ(kStats.GetShown().m_uiDrawCalls, 2u);
    EXPECT_EQ(kStats.GetShown().m_uiTextureClears, 1u);
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u);

    // The second frame has a single bind; draw calls falling from 2 to 0 shows that an event
    // replaces the shown counts rather than adding to them.
    g_kRenderCounters.AddTextureBind();
    g_pkOverlaySource->Notify();
    EXPECT_EQ(kStats.GetShown().m_uiDrawCalls, 0u);
    EXPECT_EQ(kStats.GetShown().m_uiTextureBinds, 1u);
}

}  // namespace
