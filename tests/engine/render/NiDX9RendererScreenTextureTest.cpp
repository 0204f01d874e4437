// Screen textures prepared by the renderer on the recording device: where their rectangles
// land on an 800 x 600 target, their texels, and how far their dirty mask repacks them.

#include "core/stats/BrRenderCounters.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"
#include "tests/support/engine/TestTexture.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using render_test::CountCalls;
using render_test::DebugCapture;

namespace {

// A pre-transformed vertex with a colour and one texture set.
struct ScreenVertex {
    // Vertices copies raw buffer bytes over this struct, so member order is part of the check: 16
    // bytes of position, 4 of colour, 8 of texture coordinates.
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
// Padding or an extra member would shift each vertex after the first in the copy, and the 336
// bytes expected below for 12 vertices also rest on 28.
static_assert(sizeof(ScreenVertex) == 28);

// Keeps the 16-bit pattern of a negative position: -10 becomes 65526. Read back as signed it wraps
// to 790 on a width of 800; read as unsigned it would give 726.
constexpr std::uint16_t Signed(int iValue) { return static_cast<std::uint16_t>(iValue); }

class NiDX9RendererScreenTextureTest : public test_support::ShaderRendererTest {
protected:
    // The order matters: the core library comes first, then the base fixture, then a renderer with
    // an open frame and an active target group. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        // The default properties.
        m_bCoreWasStarted = NiCoreLibrary::IsStarted();
        // Started only when nobody else has done so; the remembered flag keeps TearDown from
        // shutting down a library this fixture did not start.
        if (!m_bCoreWasStarted) NiCoreLibrary::Startup();
        ShaderRendererTest::SetUp();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 800;
        kParams.m_uiHeight = 600;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
        auto* pkTexturing = new NiTexturingProperty();
        // The 64 x 32 size supplies the divisors for the texture coordinates expected below.
        pkTexturing->SetBaseTexture(new test_support::TestTexture(64, 32));
        m_spScreen = new NiScreenTexture(pkTexturing);
        // TakeLog hands over the recorded calls and empties the log, so the tests do not count the
        // calls made during setup.
        TakeLog();
    }
    void TearDown() override {
        // The screen texture is released while the renderer still exists, and the core library
        // goes last. The renderer is tested for null because SetUp may have stopped before
        // creating it.
        m_spScreen = nullptr;
        if (m_spRenderer && m_spRenderer->IsRenderTargetGroupActive()) m_spRenderer->StopUsingRenderTargetGroup();
        ShaderRendererTest::TearDown();
        if (!m_bCoreWasStarted) NiCoreLibrary::Shutdown();
    }

    // What a draw does before its pipeline: the buffer data in the unshared group, prepared.
    NiDX9GeometryBufferData* Prepare() {
        // Repeating this for a screen texture that already has data keeps that data, so tests can
        // call Prepare again and see only what the dirty mask causes.
        m_spRenderer->GetDefaultGeometryGroup()->CreateScreenBufferData(m_spScreen);
        m_spRenderer->PrepareScreenTexture(m_spScreen);
        return static_cast<NiDX9GeometryBufferData*>(m_spScreen->GetRendererData());
    }
    // Returns a snapshot of the first uiCount vertices in stream 0. Prepare must have run, and
    // uiCount must not exceed what the buffer holds, since the copy does not check the size.
    std::vector<ScreenVertex> Vertices(std::uint32_t uiCount) const {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(m_spScreen->GetRendererData());
        const std::vector<std::uint8_t>& kBytes =
            static_cast<test_support::RecordingVertexBuffer*>(pkBufferData->GetStream(0)->m_spVB.Get())->Bytes();
        std::vector<ScreenVertex> kVertices(uiCount);
        std::memcpy(kVertices.data(), kBytes.data(), uiCount * sizeof(ScreenVertex));
        return kVertices;
    }
    // The same kind of snapshot for the index buffer, read as 16-bit indices of 2 bytes each; the
    // same preconditions hold.
    std::vector<std::uint16_t> Indices(std::uint32_t uiCount) const {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(m_spScreen->GetRendererData());
        const std::vector<std::uint8_t>& kBytes =
            static_cast<test_support::RecordingIndexBuffer*>(pkBufferData->GetIndexBuffer())->Bytes();
        std::vector<std::uint16_t> kIndices(uiCount);
        std::memcpy(kIndices.data(), kBytes.data(), uiCount * 2);
        return kIndices;
    }

    NiPointer<NiScreenTexture> m_spScreen;
    bool m_bCoreWasStarted = false;
};

// Covers wrapping on both axes. For example, left -810 needs two widths added to reach 790, top
// 1200 is two whole heights and lands on 0, and 799, 599 is the last pixel and stays put.
TEST_F(NiDX9RendererScreenTextureTest, RectanglesWrapOntoTheTargetAndTakeTheirTexels) {
    struct Case {
        int m_iLeft, m_iTop;
        float m_fLeft, m_fTop;
    };
    // Left and top are signed pixel positions, brought into the 800 x 600 target.
    const Case akCases[] = {
        {-10, 5, 790, 5}, {810, -3, 10, 597}, {-810, 1200, 790, 0}, {799, 599, 799, 599}, {0, -600, 0, 0}};
    for (const Case& kCase : akCases) {
        // Top comes before left, for pixels and texels alike: the rectangle is 20 wide and 10
        // high, and its texels start at top 3, left 2.
        m_spScreen->AddScreenRect(Signed(kCase.m_iTop), Signed(kCase.m_iLeft), 20, 10, 3, 2,
                                  NiRgba(1.0f, 0.0f, 0.5f, 0.25f));
    }
    NiDX9GeometryBufferData* pkBufferData = Prepare();
    ASSERT_NE(pkBufferData, nullptr);
    EXPECT_EQ(pkBufferData->GetVertexFormatKey(), 0x1400000u);
    // In Direct3D 9 terms 0x144 is 0x004 for a pre-transformed position, 0x040 for a diffuse
    // colour and 0x100 for one texture set, which matches ScreenVertex.
    EXPECT_EQ(pkBufferData->GetFVF(), 0x144u);
    // Each rectangle takes 4 vertices, 2 triangles and 6 indices, so five of them give 20, 10 and
    // 30.
    EXPECT_EQ(pkBufferData->GetVertexCount(), 20u);
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 10u);
    EXPECT_EQ(pkBufferData->GetIndexCount(), 30u);
    EXPECT_EQ(m_spScreen->GetDirtyFlags(), 0u);

    const std::vector<ScreenVertex> kVertices = Vertices(20);
    for (std::uint32_t uiRect = 0; uiRect < std::size(akCases); ++uiRect) {
        const Case& kCase = akCases[uiRect];
        const std::string kWhat = "left " + std::to_string(kCase.m_iLeft) + ", top " + std::to_string(kCase.m_iTop);
        // Top left, bottom left, top right, bottom right, half a pixel up and left.
        const float afX[4] = {kCase.m_fLeft - 0.5f, kCase.m_fLeft - 0.5f, kCase.m_fLeft + 19.5f, kCase.m_fLeft + 19.5f};
        // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel shift lines texels
        // up with pixels. Top 597 with height 10 runs from 596.5 to 606.5: only the corner is
        // wrapped, and the rectangle may hang over the edge.
        const float afY[4] = {kCase.m_fTop - 0.5f, kCase.m_fTop + 9.5f, kCase.m_fTop - 0.5f, kCase.m_fTop + 9.5f};
        for (std::uint32_t c = 0; c < 4; ++c) {
            const ScreenVertex& kVertex = kVertices[uiRect * 4 + c];
            EXPECT_EQ(kVertex.m_fX, afX[c]) << kWhat << ", corner " << c;
            EXPECT_EQ(kVertex.m_fY, afY[c]) << kWhat << ", corner " << c;
            EXPECT_EQ(kVertex.m_fZ, 0.0f);
            EXPECT_EQ(kVertex.m_fRhw, 1.0f);
            // Packed as alpha, red, green, blue with rounding: 0.25 * 255 = 63.75 gives 0x40, and
            // 0.5 * 255 = 127.5 gives 0x80.
            EXPECT_EQ(kVertex.m_uiColor, 0x40FF0080u);
        }
    }
    // Texel left 2 and top 3 of 64 x 32, 20 x 10 texels.
    const float afU[4] = {2.0f / 64, 2.0f / 64, 22.0f / 64, 22.0f / 64};
    const float afV[4] = {3.0f / 32, 13.0f / 32, 3.0f / 32, 13.0f / 32};
    for (std::uint32_t c = 0; c < 4; ++c) {
        // Exact comparison works because dividing small whole numbers by 64 or 32 loses nothing in
        // a float.
        EXPECT_EQ(kVertices[c].m_fU, afU[c]) << c;
        EXPECT_EQ(kVertices[c].m_fV, afV[c]) << c;
    }
    // The two triangles of a rectangle share the edge from bottom left to top right and wind the
    // same way; the second rectangle repeats the pattern with 4 added.
    EXPECT_EQ(Indices(12), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
}

TEST_F(NiDX9RendererScreenTextureTest, TheDirtyMaskSaysHowMuchIsRepacked) {
    m_spScreen->AddScreenRect(10, 20, 4, 4, 0, 0, NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    Prepare();
    TakeLog();

    // Mask 0 on an intact buffer: nothing is locked.
    m_spScreen->GetScreenRect(0)->m_usPixLeft = 40;
    // Writing to the rectangle directly does not mark it dirty, so the new left of 40 is not
    // picked up and the vertex stays at 20 - 0.5.
    Prepare();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Vertices(1)[0].m_fX, 19.5f);

    // Colours only: the vertex buffer is rewritten in place, positions stay, indices stay.
    m_spScreen->GetScreenRect(0)->m_kColor = NiRgba(0.0f, 0.0f, 1.0f, 1.0f);
    m_spScreen->SetDirtyFlags(0x04);
    Prepare();
    const std::vector<std::string> kLog = TakeLog();
    EXPECT_EQ(CountCalls(kLog, "Lock(VertexBuffer"), 1u);
    EXPECT_EQ(CountCalls(kLog, "Lock(IndexBuffer"), 0u);
    EXPECT_EQ(CountCalls(kLog, "Create"), 0u);
    EXPECT_EQ(Vertices(1)[0].m_uiColor, 0xFF0000FFu);
    // The rectangle already says 40, so an unchanged 19.5 proves that the colour pass left the
    // positions alone.
    EXPECT_EQ(Vertices(1)[0].m_fX, 19.5f);
    EXPECT_EQ(m_spScreen->GetDirtyFlags(), 0u);

    // Positions: now they move.
    m_spScreen->SetDirtyFlags(0x01);
    Prepare();
    EXPECT_EQ(Vertices(1)[0].m_fX, 39.5f);
}

// Growing from one rectangle to three outgrows both buffers. The new ones start without contents,
// so positions and colours must be written even though the mask names neither.
TEST_F(NiDX9RendererScreenTextureTest, MoreRectanglesThanTheBufferHoldsRepackEverythingIntoNewBuffers) {
    m_spScreen->AddScreenRect(0, 0, 4, 4, 0, 0);
    Prepare();
    TakeLog();
    m_spScreen->AddScreenRect(0, 100, 4, 4, 0, 0, NiRgba(0.0f, 1.0f, 0.0f, 1.0f));
    m_spScreen->AddScreenRect(0, 200, 4, 4, 0, 0);
    // The count alone: the buffer is too small, so everything is written.
    m_spScreen->SetDirtyFlags(0x08);
    NiDX9GeometryBufferData* pkBufferData = Prepare();
    const std::vector<std::string> kLog = TakeLog();
    EXPECT_EQ(CountCalls(kLog, "CreateVertexBuffer(336,"), 1u) << "12 vertices of 28 bytes";
    // Three rectangles of 6 indices at 2 bytes each.
    EXPECT_EQ(CountCalls(kLog, "CreateIndexBuffer(36,"), 1u);
    EXPECT_EQ(pkBufferData->GetVertexCount(), 12u);
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 6u);
    const std::vector<ScreenVertex> kVertices = Vertices(12);
    EXPECT_EQ(kVertices[4].m_fX, 99.5f);
    EXPECT_EQ(kVertices[4].m_uiColor, 0xFF00FF00u);
    // Vertex 11 is the bottom right corner of the third rectangle: 200 + 4 - 0.5.
    EXPECT_EQ(kVertices[11].m_fX, 203.5f);
    EXPECT_EQ(Indices(18)[17], 11);
}

TEST_F(NiDX9RendererScreenTextureTest, RectanglesOfSoftwareProcessedDataGetIndicesForSoftwareProcessing) {
    m_spScreen->AddScreenRect(0, 0, 4, 4, 0, 0);
    // The data is created ahead of Prepare so that the software flag is already set when the index
    // buffer is first made.
    m_spRenderer->GetDefaultGeometryGroup()->CreateScreenBufferData(m_spScreen);
    static_cast<NiDX9GeometryBufferData*>(m_spScreen->GetRendererData())->SetSoftwareVP(true);
    TakeLog();
    Prepare();
    // 12 bytes hold the 6 indices of one rectangle; 0x10 is the Direct3D 9 usage for software
    // processing and 101 its 16-bit index format.
    EXPECT_EQ(CountCalls(TakeLog(), "CreateIndexBuffer(12, 0x10, 101, 1)"), 1u);
}

TEST_F(NiDX9RendererScreenTextureTest, RectanglesWhoseIndicesFailToPackAreNotDrawnAndArePackedNextTime) {
    m_spScreen->AddScreenRect(0, 0, 4, 4, 0, 0);
    Prepare();
    m_spScreen->AddScreenRect(0, 100, 4, 4, 0, 0);
    m_spScreen->AddScreenRect(0, 200, 4, 4, 0, 0);
    m_spScreen->SetDirtyFlags(0x08);
    // The failure hits one call: the next Prepare creates the index buffer without anything being
    // reset here.
    Device()->FailCall("CreateIndexBuffer", gfx::kResultOutOfVideoMemory);
    NiDX9GeometryBufferData* pkBufferData = Prepare();
    // The index buffer still holds one rectangle: drawing three would read past it.
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 0u);
    TakeLog();

    // No dirty flag is set in between, so the failed pass itself must leave the indices due for
    // packing.
    pkBufferData = Prepare();
    EXPECT_EQ(CountCalls(TakeLog(), "CreateIndexBuffer(36,"), 1u);
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 6u);
    EXPECT_EQ(pkBufferData->GetIndexCount(), 18u);
    EXPECT_EQ(Indices(18)[17], 11);
    EXPECT_EQ(m_spScreen->GetDirtyFlags(), 0u);
}

// 16384 rectangles use 65536 vertices, and the last index, 65535, is the largest that 16 bits
// hold. One more rectangle would need indices that wrap around to the first vertices.
TEST_F(NiDX9RendererScreenTextureTest, RectanglesBeyond16384AreCutWithADebugLine) {
    DebugCapture kCapture;
    for (std::uint32_t i = 0; i < 16385; ++i) m_spScreen->AddScreenRect(0, 0, 1, 1, 0, 0);
    NiDX9GeometryBufferData* pkBufferData = Prepare();
    EXPECT_EQ(pkBufferData->GetVertexCount(), 65536u);
    EXPECT_EQ(pkBufferData->GetIndexCount(), 98304u);
    EXPECT_EQ(Indices(98304).back(), 65535);
    EXPECT_EQ(DebugCapture::Texts(),
              std::vector<std::string>{"NiDX9Renderer::PackScreenTexture> 16385 rectangles, only the first 16384 "
                                       "are drawn\n"});
}

// No Prepare here: DrawScreenTexture creates and packs the buffer data itself, then restores the
// properties and effects that StartBatch made current.
TEST_F(NiDX9RendererScreenTextureTest, ADrawUsesTheScreenStatesAndGivesTheCurrentOnesBack) {
    m_spScreen->AddScreenRect(10, 20, 4, 4, 0, 0, NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    m_spScreen->AddScreenRect(30, 40, 4, 4, 0, 0, NiRgba(1.0f, 1.0f, 1.0f, 1.0f));
    NiPointer<NiActiveProperties> spCurrent = new NiActiveProperties();
    NiPointer<NiEffectState> spEffects = new NiEffectState;
    m_spRenderer->StartBatch(spCurrent, spEffects);
    g_kRenderCounters.Reset();

    m_spRenderer->DrawScreenTexture(m_spScreen);
    std::vector<std::string> kLog = TakeLog();
    // Primitive type 4 is a triangle list; both rectangles go out in a single call with 8 vertices
    // and 4 triangles.
    EXPECT_EQ(CountCalls(kLog, "DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)"), 1u);
    EXPECT_EQ(CountCalls(kLog, "SetFvf(0x144)"), 1u);
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 1u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 4u);
    EXPECT_EQ(m_spRenderer->GetCurrentProperties(), spCurrent.Get());
    EXPECT_EQ(m_spRenderer->GetCurrentEffects(), spEffects.Get());

    // The screen states: emissive vertex colours, alpha blending, no depth; the texturing
    // slot back at the default between draws.
    NiActiveProperties* pkScreen = m_spRenderer->GetScreenProperties();
    ASSERT_NE(pkScreen, nullptr);
    EXPECT_EQ(pkScreen->GetVertexColor()->GetSourceMode(), NiVertexColorProperty::SOURCE_EMISSIVE);
    EXPECT_EQ(pkScreen->GetVertexColor()->GetLightingMode(), NiVertexColorProperty::LIGHTING_E);
    EXPECT_TRUE(pkScreen->GetAlpha()->GetAlphaBlending());
    EXPECT_EQ(pkScreen->GetAlpha()->GetSrcBlendMode(), NiAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_EQ(pkScreen->GetAlpha()->GetDestBlendMode(), NiAlphaProperty::ALPHA_INVSRCALPHA);
    EXPECT_FALSE(pkScreen->GetZBuffer()->GetZBufferTest());
    EXPECT_FALSE(pkScreen->GetZBuffer()->GetZBufferWrite());
    // The screen's own texturing property does not stay in these shared states, so they hold no
    // reference to it after the draw.
    EXPECT_EQ(pkScreen->GetTexturing(), NiGetDefaultProperty(NiProperty::TEXTURING));

    // Dirty mask 0 and the buffer intact: drawn again without a lock.
    m_spRenderer->DrawScreenTexture(m_spScreen);
    kLog = TakeLog();
    EXPECT_EQ(CountCalls(kLog, "DrawIndexedPrimitive("), 1u);
    EXPECT_EQ(CountCalls(kLog, "Lock("), 0u);
    // The counters were reset once before the first draw, so they add up across both.
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 2u);

    // Without a texturing property nothing is drawn.
    m_spScreen->SetTexturingProperty(nullptr);
    m_spRenderer->DrawScreenTexture(m_spScreen);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(NiDX9RendererScreenTextureTest, DroppingTheDataGivesItsBuffersBack) {
    m_spScreen->AddScreenRect(0, 0, 4, 4, 0, 0);
    NiDX9GeometryBufferData* pkBufferData = Prepare();
    ASSERT_NE(pkBufferData, nullptr);
    NiDX9GeometryGroup* pkGroup = m_spRenderer->GetDefaultGeometryGroup();
    // Counted after Prepare, so the number includes this screen texture's data and must fall by
    // exactly one.
    const std::uint32_t uiMembers = pkGroup->GetBufferDataCount();
    m_spRenderer->DropScreenTextureData(m_spScreen);
    EXPECT_EQ(m_spScreen->GetRendererData(), nullptr);
    EXPECT_EQ(pkGroup->GetBufferDataCount(), uiMembers - 1);
    // A second drop finds nothing.
    m_spRenderer->DropScreenTextureData(m_spScreen);
    EXPECT_EQ(pkGroup->GetBufferDataCount(), uiMembers - 1);
}

}  // namespace
