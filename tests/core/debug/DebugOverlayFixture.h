/*
 * Builds the surroundings for debug overlay tests and decodes what the overlay draws. Batches
 * store corners as fractions of the screen; ReadQuads scales them to pixels, and ReadGlyphs turns
 * texture coordinates back into character codes. CapturingRenderer copies a batch at the moment it
 * is drawn, while the free readers look at a batch as it stands now through BrDebugOverlay::Get(),
 * so the overlay must exist when they are called.
 */
#pragma once
// A debug overlay on a recording renderer with an open frame, and readers that turn the
// overlay's batches back into pixel rectangles and text.

#include "core/debug/BrDebugFont.h"
#include "core/debug/BrDebugOverlay.h"
#include "core/debug/BrDebugScreen.h"
#include "core/events/BrEventSources.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/screen/NiScreenElements.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace debug_test {

// Both sizes must match what SetUp gives BrDebugScreen and the renderer, or the pixel positions
// read back are off.
constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;

// One polygon of a batch in client pixels.
struct Quad {
    NiVec3 m_akCorners[4];
    NiVec2 m_akUVs[4];
    NiRgba m_kColour;

    // Corner 0 is taken as the top left and corner 2 as the one diagonally opposite; the sizes
    // below rest on that order.
    float Left() const { return m_akCorners[0].x; }
    float Top() const { return m_akCorners[0].y; }
    float Width() const { return m_akCorners[2].x - m_akCorners[0].x; }
    float Height() const { return m_akCorners[2].y - m_akCorners[0].y; }
};

// A glyph read back from its texture coordinates.
struct Glyph {
    char m_cCode;
    int m_iX;
    int m_iY;
};

inline NiScreenElementsData* BatchData(BrDebugOverlay::Batch eBatch) {
    return static_cast<NiScreenElementsData*>(BrDebugOverlay::Get()->GetBatch(eBatch)->GetModelData());
}

inline std::uint32_t PolygonCount(BrDebugOverlay::Batch eBatch) {
    return BatchData(eBatch)->GetNumPolygons();
}

inline std::vector<Quad> ReadQuads(const NiScreenElementsData* pkData) {
    // Holds copies, so later changes to the batch do not reach the result. A corner at 0.5, 0.5
    // becomes 512, 384; z is passed on unscaled.
    std::vector<Quad> kQuads;
    for (int i = 0; i < pkData->GetNumPolygons(); ++i) {
        Quad kQuad{};
        const NiVec3* pkVertices = pkData->GetPolygonVertices(i);
        const NiVec2* pkUVs = pkData->GetPolygonUVs(i, 0);
        for (int j = 0; j < 4; ++j) {
            kQuad.m_akCorners[j] =
                NiVec3(pkVertices[j].x * kScreenWidth, pkVertices[j].y * kScreenHeight, pkVertices[j].z);
            kQuad.m_akUVs[j] = pkUVs[j];
        }
        // The first corner's colour stands for the whole polygon.
        kQuad.m_kColour = pkData->GetPolygonColors(i)[0];
        kQuads.push_back(kQuad);
    }
    return kQuads;
}

inline std::vector<Quad> ReadQuads(BrDebugOverlay::Batch eBatch) {
    return ReadQuads(BatchData(eBatch));
}

// Keeps what each drawn batch held when it reached the renderer.
class CapturingRenderer : public test_support::RecordingRenderer {
public:
    using RecordingRenderer::RecordingRenderer;
    // The base class records the draw and the quads are copied after it, one entry a draw. The
    // cast holds only for shapes whose data are screen elements.
    void DrawTriShape(NiTriShape* pkShape) override {
        RecordingRenderer::DrawTriShape(pkShape);
        m_kCaptured.push_back(ReadQuads(static_cast<NiScreenElementsData*>(pkShape->GetModelData())));
    }
    std::vector<std::vector<Quad>> m_kCaptured;
};

// The glyph batch as characters at their pixel positions.
inline std::vector<Glyph> ReadGlyphs() {
    std::vector<Glyph> kGlyphs;
    for (const Quad& kQuad : ReadQuads(BrDebugOverlay::GLYPH_BATCH)) {
        const int iLeft = static_cast<int>(std::lround(kQuad.m_akUVs[0].x * 128.0f));
        const int iTop = static_cast<int>(std::lround(kQuad.m_akUVs[0].y * 128.0f));
        // Rounding before the integer division matters: a left edge of 8.9999 cut to 8 would land
        // in column 0 instead of 1. Left 9 and top 32 give 32 + 28 + 1 = 61, a '='.
        const int iCode = 32 + (iTop / 16) * 14 + iLeft / 9;
        kGlyphs.push_back(Glyph{static_cast<char>(iCode), static_cast<int>(std::lround(kQuad.Left())),
                                static_cast<int>(std::lround(kQuad.Top()))});
    }
    return kGlyphs;
}

inline std::string GlyphText(const std::vector<Glyph>& kGlyphs) {
    std::string kText;
    for (const Glyph& kGlyph : kGlyphs) {
        kText += kGlyph.m_cCode;
    }
    return kText;
}

// Channels must lie in 0 to 1, as a larger one would spill into its neighbour's byte. Alpha 1, red
// 1, green 0.5 and blue 0 give 0xFFFF8000, since 127.5 rounds to 128.
inline std::uint32_t ToArgb(const NiRgba& kColour) {
    auto Byte = [](float f) { return static_cast<std::uint32_t>(std::lround(f * 255.0f)); };
    return (Byte(kColour.a) << 24) | (Byte(kColour.r) << 16) | (Byte(kColour.g) << 8) | Byte(kColour.b);
}

class DebugOverlayFixture : public ::testing::Test {
protected:
    // The static data come up before any engine object, and the overlay last, once event sources,
    // screen size and renderer are there.
    void SetUp() override {
        NiStaticData::Startup();
        ASSERT_TRUE(BrCreateEventSources());
        ASSERT_TRUE(BrDebugScreen::SetSize(1024, 768));
        m_pkRenderer = std::make_unique<CapturingRenderer>(1024, 768);
        ASSERT_NE(BrDebugOverlay::Create(), nullptr);
    }

    // The overlay goes first and the static data last. GoogleTest calls this even after a failed
    // assertion in SetUp.
    void TearDown() override {
        BrDebugOverlay::Destroy();
        BrDestroyEventSources();
        m_pkRenderer.reset();
        NiStaticData::Shutdown();
    }

    // Draws reach the renderer only inside a frame with a target group in use.
    void OpenFrame() {
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(m_pkRenderer->StartFrame());
        ASSERT_TRUE(m_pkRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        // Dropping earlier draws from both lists keeps their indices paired.
        m_pkRenderer->m_kDrawn.clear();
        m_pkRenderer->m_kCaptured.clear();
    }

    std::vector<const void*> Drawn() const { return m_pkRenderer->m_kDrawn; }
    // The address serves as an identity to compare with the pointers in m_kDrawn.
    const void* BatchObject(BrDebugOverlay::Batch eBatch) const { return BrDebugOverlay::Get()->GetBatch(eBatch); }

    std::unique_ptr<CapturingRenderer> m_pkRenderer;
};

}  // namespace debug_test
