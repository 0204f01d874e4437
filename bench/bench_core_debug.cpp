// A screen of debug text through the overlay: 48 lines of 100 characters (4,800 glyphs)
// batched as screen quads and drawn on a recording renderer, against a plain loop writing
// the same positions, texture coordinates and colours into flat arrays.

#include "core/debug/BrDebugOverlay.h"
#include "core/debug/BrDebugScreen.h"
#include "core/events/BrEventSources.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kLines = 48;
constexpr int kColumns = 100;

// Fills one static line with codes from 33 to 126, so every column has a visible character and
// none is a space: column 0 is '!' (33), column 1 is '(' (40). 7 and 94 share no factor, so the
// first 94 columns all differ. The extra last byte stays zero and ends the string.
const char* LineText() {
    static char acLine[kColumns + 1] = {};
    for (int i = 0; i < kColumns; ++i) {
        acLine[i] = static_cast<char>(33 + (i * 7) % 94);
    }
    return acLine;
}

void BM_OverlayTextScreen(benchmark::State& kState) {
    // The start-up order is undone in reverse at the end. The inner block makes the renderer go
    // away before the event sources and static data do, and the overlay is destroyed while the
    // renderer still exists.
    NiStaticData::Startup();
    BrCreateEventSources();
    BrDebugScreen::SetSize(1024, 768);
    {
        test_support::RecordingRenderer kRenderer(1024, 768);
        kRenderer.StartFrame();
        kRenderer.BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL);
        BrDebugOverlay* pkOverlay = BrDebugOverlay::Create();
        const char* pcLine = LineText();
        for (auto _ : kState) {
            for (int iLine = 0; iLine < kLines; ++iLine) {
                pkOverlay->DrawText(10, 30 + 16 * iLine, pcLine, 0xFFFFFFFF);
            }
            // Flushing in every pass puts the drawing of the batched quads inside the measured
            // time, not only their collection.
            pkOverlay->FlushBatches();
            // The recording renderer's lists would otherwise grow with every pass. Clearing them
            // is timed too.
            kRenderer.m_kCalls.clear();
            kRenderer.m_kDrawn.clear();
        }
        kState.SetItemsProcessed(kState.iterations() * kLines * kColumns);
        BrDebugOverlay::Destroy();
    }
    BrDestroyEventSources();
    NiStaticData::Shutdown();
}
BENCHMARK(BM_OverlayTextScreen)->Unit(benchmark::kMicrosecond);

void BM_FlatArrayQuads(benchmark::State& kState) {
    const std::size_t uiQuads = static_cast<std::size_t>(kLines) * kColumns;
    // Four vertices for each of 4,800 quads, 19,200 in all, allocated before the timing so that
    // the loop measures writes alone.
    std::vector<NiVec3> kPositions(4 * uiQuads);
    std::vector<NiVec2> kUVs(4 * uiQuads);
    std::vector<NiRgba> kColours(4 * uiQuads);
    const char* pcLine = LineText();
    for (auto _ : kState) {
        std::size_t uiVertex = 0;
        for (int iLine = 0; iLine < kLines; ++iLine) {
            // Positions are fractions of the 1024 x 768 screen: lines are 16 pixels apart and a
            // glyph covers 15 of them.
            const float fTop = static_cast<float>(30 + 16 * iLine) / 768.0f;
            const float fBottom = fTop + 15.0f / 768.0f;
            for (int iColumn = 0; iColumn < kColumns; ++iColumn) {
                // Glyphs count from the space character and sit 14 to a row in cells of 9 x 16
                // texels on a 128 x 128 texture, of which 8 x 15 are drawn. 'A' (65) is glyph 33,
                // so column 5, row 2, starting at texel (45, 32).
                const std::uint32_t uiGlyph = static_cast<unsigned char>(pcLine[iColumn]) - 32u;
                const float fU0 = static_cast<float>(9 * (uiGlyph % 14)) / 128.0f;
                const float fV0 = static_cast<float>(16 * (uiGlyph / 14)) / 128.0f;
                const float fU1 = fU0 + 8.0f / 128.0f;
                const float fV1 = fV0 + 15.0f / 128.0f;
                const float fLeft = static_cast<float>(10 + 8 * iColumn) / 1024.0f;
                const float fRight = fLeft + 8.0f / 1024.0f;
                // Corners run top left, bottom left, bottom right, top right; the texture
                // coordinates below must keep the same order.
                kPositions[uiVertex] = NiVec3(fLeft, fTop, 0.0f);
                kPositions[uiVertex + 1] = NiVec3(fLeft, fBottom, 0.0f);
                kPositions[uiVertex + 2] = NiVec3(fRight, fBottom, 0.0f);
                kPositions[uiVertex + 3] = NiVec3(fRight, fTop, 0.0f);
                kUVs[uiVertex] = NiVec2(fU0, fV0);
                kUVs[uiVertex + 1] = NiVec2(fU0, fV1);
                kUVs[uiVertex + 2] = NiVec2(fU1, fV1);
                kUVs[uiVertex + 3] = NiVec2(fU1, fV0);
                for (int i = 0; i < 4; ++i) {
                    kColours[uiVertex + i] = NiRgba(1.0f, 1.0f, 1.0f, 1.0f);
                }
                uiVertex += 4;
            }
        }
        // Nothing reads the arrays, so these calls and the clobber keep the compiler from removing
        // the writes.
        benchmark::DoNotOptimize(kPositions.data());
        benchmark::DoNotOptimize(kUVs.data());
        benchmark::DoNotOptimize(kColours.data());
        benchmark::ClobberMemory();
    }
    kState.SetItemsProcessed(kState.iterations() * kLines * kColumns);
}
BENCHMARK(BM_FlatArrayQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
