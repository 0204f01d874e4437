// Resources and draws of the OpenGL device, checked by reading pixels back from a headless
// back buffer.

#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxImageLoader.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/gfx/GfxVolumeTexture.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlSystem.h"
#include "platform/image/ImageDxtBlocks.h"
#include "tests/platform/gfx/GlDeviceFixture.h"
#include "tests/support/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gfx;

// The members have to follow the order the vertex format lays down: position with rhw, then
// diffuse colour, then the texture coordinates, 28 bytes in all. Moving one without changing the
// format makes the device read the wrong bytes.
struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
// Positions with rhw are already in target pixels, so no transform applies to them.
constexpr std::uint32_t kScreenFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

// No colour, and three texture coordinates, which form a direction for a cube texture or a
// position for a volume.
struct CubeVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    float m_fS, m_fT, m_fR;
};
// A coordinate set has two floats unless told otherwise; FvfTexCoordSize3(0) makes set 0 three
// long, to match the struct.
constexpr std::uint32_t kCubeFvf = kFvfXyzRhw | kFvfTex1 | FvfTexCoordSize3(0);

// Colours are written as alpha, red, green, blue from the top byte down, the order in which pixels
// are read back, so both compare directly.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// Gives each test a 16 x 16 device whose back buffer has alpha, cleared to black and depth 1, with
// a scene already open. A test that resets the device ends that scene first.
class GlResourcesTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        // Has to come first, because it makes the system that MakeDevice uses.
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(16, 16, kFormatA8R8G8B8);
        ASSERT_TRUE(m_spDevice);
        // Alpha is written too, since the tests compare whole 32-bit pixels.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
    }

    // Hands the vertices to the fixture's helper with this test's device. The primitive count is
    // the caller's to get right: a strip of four vertices makes two triangles.
    template <typename Vertex>
    void Draw(std::uint32_t fvf, std::uint32_t type, const std::vector<Vertex>& vertices, std::uint32_t primitives) {
        DrawVertices(*m_spDevice, fvf, type, vertices, primitives);
    }

    // A rectangle of pixels given by its edges, Direct3D's half-pixel offset applied.
    void DrawRect(float left, float top, float right, float bottom, std::uint32_t color, float z = 0.0f) {
        // Pixel centres lie at whole numbers, so the edges move back by half a pixel: columns 5 to
        // 6 become 4.5 to 5.5, around centre 5 alone. The coordinates run from 0 to 1, so a
        // texture as large as the rectangle is sampled at its texel centres: on a 4-pixel edge the
        // first pixel reads 0.5 / 4 = 0.125, the middle of texel 0. The strip begins clockwise,
        // which counter-clockwise culling keeps.
        Draw<ScreenVertex>(kScreenFvf, kPrimitiveTriangleStrip,
                           {{left - 0.5f, top - 0.5f, z, 1, color, 0, 0},
                            {right - 0.5f, top - 0.5f, z, 1, color, 1, 0},
                            {left - 0.5f, bottom - 0.5f, z, 1, color, 0, 1},
                            {right - 0.5f, bottom - 0.5f, z, 1, color, 1, 1}},
                           2);
    }

    // Reads the pixel back through a lock of its own, so it sees what has been drawn up to this
    // point. It leaves no lock behind and may be mixed with draws.
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
        return ReadPixels(*m_spDevice, GfxRect{x, y, x + 1, y + 1})[0];
    }

    // As a member of the derived class it is released before the fixture's system.
    GfxPtr<GfxDevice> m_spDevice;
};

// All 256 pixels are compared, so a quad that misses its pixel fails, and so does one that spills
// into a neighbour.
TEST_F(GlResourcesTest, APreTransformedUnitQuadCoversExactlyItsPixel) {
    DrawRect(5, 3, 6, 4, kRed);
    const std::vector<std::uint32_t> pixels = ReadPixels(*m_spDevice, GfxRect{0, 0, 16, 16});
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(pixels[static_cast<std::size_t>(y * 16 + x)], x == 5 && y == 3 ? kRed : kBlack) << x << "," << y;
        }
    }
}

TEST_F(GlResourcesTest, CullsTheWindingItIsToldTo) {
    struct Case {
        std::uint32_t m_uiCull;
        bool m_bClockwiseDrawn;
        bool m_bCounterClockwiseDrawn;
    };
    // The mode names the winding that is removed: clockwise culling leaves the counter-clockwise
    // triangle, and the other way round.
    for (const Case& test : {Case{kCullNone, true, true}, Case{kCullClockwise, false, true},
                             Case{kCullCounterClockwise, true, false}}) {
        // Wipes the triangles of the case before, which could otherwise pass for drawn ones.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsCullMode, test.m_uiCull), kResultOk);
        // On the screen, y down: left triangle clockwise, right one counter-clockwise.
        Draw<ScreenVertex>(kScreenFvf, kPrimitiveTriangleList,
                           {{0, 0, 0, 1, kRed, 0, 0}, {8, 0, 0, 1, kRed, 0, 0}, {0, 8, 0, 1, kRed, 0, 0}}, 1);
        Draw<ScreenVertex>(kScreenFvf, kPrimitiveTriangleList,
                           {{8, 0, 0, 1, kGreen, 0, 0}, {8, 8, 0, 1, kGreen, 0, 0}, {16, 0, 0, 1, kGreen, 0, 0}}, 1);
        // Both pixels lie well inside their triangles: (1, 1) is in the left one and (9, 1), one
        // step in from the corner at (8, 0), in the right one.
        EXPECT_EQ(Pixel(1, 1), test.m_bClockwiseDrawn ? kRed : kBlack) << test.m_uiCull;
        EXPECT_EQ(Pixel(9, 1), test.m_bCounterClockwiseDrawn ? kGreen : kBlack) << test.m_uiCull;
    }
}

// The ends of the range are where a small error in the mapping shows, as a quad clipped away or an
// equality missed. The draws build on each other: each is tested against the depth left by the one
// before.
TEST_F(GlResourcesTest, DepthsZeroAndOneBehaveUnderLessEqual) {
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLessEqual), kResultOk);
    DrawRect(0, 0, 4, 4, kRed, 1.0f);   // equal to the cleared 1: passes
    EXPECT_EQ(Pixel(1, 1), kRed);
    DrawRect(0, 0, 4, 4, kGreen, 0.0f);  // nearest: passes
    EXPECT_EQ(Pixel(1, 1), kGreen);
    DrawRect(0, 0, 4, 4, kBlue, 0.5f);   // behind what is there now
    EXPECT_EQ(Pixel(1, 1), kGreen);
    DrawRect(0, 0, 4, 4, kBlue, 0.0f);   // equal to 0: passes
    EXPECT_EQ(Pixel(1, 1), kBlue);
}

// Each compare function against the stored depth: the incoming depth is on the left.
TEST_F(GlResourcesTest, TheDepthTestComparesTheIncomingDepthWithTheStoredOne) {
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    // With writes off, a stored depth comes from the clear and not from a draw, which the last
    // check of this test depends on.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 0), kResultOk);
    struct Case {
        float m_fStored, m_fIncoming;  // below, equal to and above the stored depth
    };
    // The incoming depth is below, equal at the far end, equal at the near end and above. Zero and
    // one are held exactly by the depth buffer, so the equal cases do not hang on rounding.
    const Case cases[] = {{1.0f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}};
    // Walks the functions by number, so it needs them to be consecutive from never to always.
    for (std::uint32_t func = kCmpNever; func <= kCmpAlways; ++func) {
        ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, func), kResultOk);
        for (const Case& test : cases) {
            // The clear has to set the stored depth although depth writes are off. OpenGL's own
            // clear obeys the depth mask, so the device must lift it for this.
            ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, test.m_fStored, 0), kResultOk);
            DrawRect(0, 0, 4, 4, kRed, test.m_fIncoming);
            const int order = test.m_fIncoming < test.m_fStored ? -1 : test.m_fIncoming > test.m_fStored ? 1 : 0;
            // One entry per function in numeric order: never, less, equal, less or equal, greater,
            // not equal, greater or equal, always. For 0.5 against 1 the order is -1, so less,
            // less or equal, not equal and always pass.
            const bool passes[] = {false, order < 0, order == 0, order <= 0, order > 0, order != 0, order >= 0, true};
            EXPECT_EQ(Pixel(1, 1), passes[func - kCmpNever] ? kRed : kBlack)
                << "function " << func << ": " << test.m_fIncoming << " against " << test.m_fStored;
        }
    }
    // With depth writes off a passing draw leaves the stored depth as it was.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
    // Passes against 1 without being stored. Had 0.5 been written, the green quad at 0.75 would
    // fail against it.
    DrawRect(0, 0, 4, 4, kRed, 0.5f);
    DrawRect(0, 0, 4, 4, kGreen, 0.75f);
    EXPECT_EQ(Pixel(1, 1), kGreen);
}

// The reference (masked) is compared with the stored value (masked), then the operation of the
// outcome writes through the write mask.
TEST_F(GlResourcesTest, TheStencilTestAndItsOperationsFollowEachState) {
    // One draw over a stencil value put there by a clear: the test's settings, one operation for
    // each outcome, and what must be left behind.
    struct Case {
        const char* m_pcName;
        // The value the clear writes across the stencil before the draw.
        std::uint32_t m_uiStored;
        std::uint32_t m_uiFunc, m_uiRef, m_uiMask, m_uiWriteMask;
        // In order: the stencil test fails, it passes but the depth test fails, both pass. One of
        // the three runs for a pixel.
        std::uint32_t m_uiFail, m_uiZFail, m_uiPass;
        bool m_bDepthFails;
        bool m_bDrawn;
        // The stencil value expected after the operation, probed by a second draw.
        std::uint32_t m_uiAfter;
    };
    constexpr std::uint32_t kKeep = kStencilOpKeep;
    // Some results worked out: "greater" asks whether 4 > 5, fails and inverts 0x05 to 0xFA. With
    // mask 0x0F the reference 0x15 becomes 5 and equals the stored 5, which then goes to 6. With
    // write mask 0x0F, replacing 0x35 by 0xCA keeps the high 3 and takes the low A, giving 0x3A.
    const Case cases[] = {
        {"always replaces", 5, kCmpAlways, 9, 0xFF, 0xFF, kKeep, kKeep, kStencilOpReplace, false, true, 9},
        {"never takes the fail operation", 5, kCmpNever, 9, 0xFF, 0xFF, kStencilOpIncrSat, kKeep, kKeep, false, false, 6},
        {"equal passes and increments", 5, kCmpEqual, 5, 0xFF, 0xFF, kKeep, kKeep, kStencilOpIncrSat, false, true, 6},
        {"less: reference below the stored value", 5, kCmpLess, 4, 0xFF, 0xFF, kKeep, kKeep, kStencilOpDecrSat, false, true, 4},
        {"greater fails and inverts", 5, kCmpGreater, 4, 0xFF, 0xFF, kStencilOpInvert, kKeep, kKeep, false, false, 0xFA},
        {"not equal fails on equal", 5, kCmpNotEqual, 5, 0xFF, 0xFF, kStencilOpZero, kKeep, kKeep, false, false, 0},
        {"less or equal passes on equal", 5, kCmpLessEqual, 5, 0xFF, 0xFF, kKeep, kKeep, kStencilOpZero, false, true, 0},
        {"greater or equal fails below", 5, kCmpGreaterEqual, 4, 0xFF, 0xFF, kStencilOpReplace, kKeep, kKeep, false, false, 4},
        {"saturating increment stops at 255", 255, kCmpAlways, 0, 0xFF, 0xFF, kKeep, kKeep, kStencilOpIncrSat, false, true, 255},
        {"wrapping increment", 255, kCmpAlways, 0, 0xFF, 0xFF, kKeep, kKeep, kStencilOpIncr, false, true, 0},
        {"saturating decrement stops at 0", 0, kCmpAlways, 0, 0xFF, 0xFF, kKeep, kKeep, kStencilOpDecrSat, false, true, 0},
        {"wrapping decrement", 0, kCmpAlways, 0, 0xFF, 0xFF, kKeep, kKeep, kStencilOpDecr, false, true, 255},
        {"depth failure takes its own operation", 5, kCmpAlways, 7, 0xFF, 0xFF, kStencilOpZero, kStencilOpReplace,
         kStencilOpIncrSat, true, false, 7},
        {"the mask applies to both sides", 5, kCmpEqual, 0x15, 0x0F, 0xFF, kKeep, kKeep, kStencilOpIncrSat, false, true, 6},
        {"the write mask keeps the other bits", 0x35, kCmpAlways, 0xCA, 0xFF, 0x0F, kKeep, kKeep, kStencilOpReplace, false,
         true, 0x3A},
    };
    for (const Case& test : cases) {
        // The quad is drawn at depth 0.5 under "less", so a cleared depth of 1 lets it pass and 0
        // makes it fail. From the second case on the stencil write mask is still 0 from the last
        // probe, so the clear has to write the stencil regardless of that mask.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, kBlack,
                                    test.m_bDepthFails ? 0.0f : 1.0f, test.m_uiStored),
                  kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilEnable, 1), kResultOk);
        // Switched on again for each case, because the probe at the end turns the depth test off.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilFunc, test.m_uiFunc), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilRef, test.m_uiRef), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilMask, test.m_uiMask), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilWriteMask, test.m_uiWriteMask), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilFail, test.m_uiFail), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilZFail, test.m_uiZFail), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilPass, test.m_uiPass), kResultOk);
        DrawRect(0, 0, 4, 4, kRed, 0.5f);
        // Shows where the colour went; the stencil may change even when nothing is drawn.
        EXPECT_EQ(Pixel(1, 1), test.m_bDrawn ? kRed : kBlack) << test.m_pcName;
        // The value left: a draw passing only where the stencil equals it shows.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 0), kResultOk);
        // The depth test is off by now, so the stencil alone decides whether the probe appears.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilFunc, kCmpEqual), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilRef, test.m_uiAfter), kResultOk);
        // The full mask compares the whole byte; a mask left over from the case could hide wrong
        // high bits.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilMask, 0xFF), kResultOk);
        // The case's operations are still set, and a write mask of 0 keeps them from altering the
        // value being probed.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsStencilWriteMask, 0), kResultOk);
        DrawRect(0, 0, 4, 4, kGreen);
        EXPECT_EQ(Pixel(1, 1), kGreen) << test.m_pcName << ": the stencil is not " << test.m_uiAfter;
    }
}

// Source 0x60C04080 over 0x80408040, both factors one unless the case says otherwise.
TEST_F(GlResourcesTest, BlendOperationsAndSeparateAlphaBlendingCombineAsTheySay) {
    // No channel is equal in both colours, so taking the operands the wrong way round shows up.
    constexpr std::uint32_t kClear = 0x80408040, kSource = 0x60C04080;
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiOp;
        bool m_bSeparate;
        // These matter when alpha is blended separately. In the other cases they are 0 and must be
        // ignored, or the expected alpha would not come out.
        std::uint32_t m_uiSrcAlpha, m_uiDestAlpha, m_uiOpAlpha;
        std::uint32_t m_uiExpected;
    };
    // Channels saturate at both ends. Adding gives alpha 0x60 + 0x80 = 0xE0, red 0xC0 + 0x40 held
    // at 0xFF, and green and blue 0xC0. Subtracting gives alpha 0, red 0x80, green 0 and blue
    // 0x40. With its own operation, alpha becomes 0x80 - 0x60 = 0x20 while the colours still add.
    const Case cases[] = {
        {"add", kBlendOpAdd, false, 0, 0, 0, 0xE0FFC0C0},
        {"subtract: source less destination", kBlendOpSubtract, false, 0, 0, 0, 0x00800040},
        {"reverse subtract: destination less source", kBlendOpRevSubtract, false, 0, 0, 0, 0x20004000},
        {"minimum", kBlendOpMin, false, 0, 0, 0, 0x60404040},
        {"maximum", kBlendOpMax, false, 0, 0, 0, 0x80C08080},
        {"alpha by its own factors", kBlendOpAdd, true, kBlendZero, kBlendOne, kBlendOpAdd, 0x80FFC0C0},
        {"alpha by its own operation", kBlendOpAdd, true, kBlendOne, kBlendOne, kBlendOpRevSubtract, 0x20FFC0C0},
    };
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaBlendEnable, 1), kResultOk);
    // Factors of one on both sides keep the alpha of the source out of the colour arithmetic.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsSrcBlend, kBlendOne), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsDestBlend, kBlendOne), kResultOk);
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsBlendOp, test.m_uiOp), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSeparateAlphaBlendEnable, test.m_bSeparate ? 1 : 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSrcBlendAlpha, test.m_uiSrcAlpha), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDestBlendAlpha, test.m_uiDestAlpha), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsBlendOpAlpha, test.m_uiOpAlpha), kResultOk);
        DrawRect(0, 0, 4, 4, kSource);
        // Compared within 2 a channel, as blending may round.
        EXPECT_TRUE(Near(Pixel(1, 1), test.m_uiExpected)) << test.m_pcName;
    }
}

// Two separate checks: which channels a draw may change, and which pixels a triangle covers in
// each fill mode.
TEST_F(GlResourcesTest, ColourWritesReachOnlyTheEnabledChannelsAndFillModesLeaveTheInsideEmpty) {
    struct Case {
        std::uint32_t m_uiMask;
        std::uint32_t m_uiExpected;
    };
    // Bits 1 red, 2 green, 4 blue, 8 alpha.
    for (const Case& test : {Case{0x1, 0x00C00000}, Case{0x2, 0x00008000}, Case{0x4, 0x00000040}, Case{0x8, 0x20000000},
                             Case{0x9, 0x20C00000}}) {
        // Opened before the clear, so that a channel closed by the case before starts from zero
        // again, whichever way a clear treats the mask.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, 0x00000000, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, test.m_uiMask), kResultOk);
        DrawRect(0, 0, 4, 4, 0x20C08040);
        // The draw is alpha 0x20, red 0xC0, green 0x80, blue 0x40. Mask 0x9 lets red and alpha
        // through, hence 0x20C00000, and the closed channels keep the cleared 0.
        EXPECT_EQ(Pixel(1, 1), test.m_uiExpected) << test.m_uiMask;
    }
    // The last mask shut out green and blue; the fill checks need all channels again.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
    for (const std::uint32_t fill : {kFillPoint, kFillWireframe, kFillSolid}) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFillMode, fill), kResultOk);
        Draw<ScreenVertex>(kScreenFvf, kPrimitiveTriangleList,
                           {{0, 0, 0, 1, kRed, 0, 0}, {15, 0, 0, 1, kRed, 0, 0}, {0, 15, 0, 1, kRed, 0, 0}}, 1);
        // Pixel (4, 4) is inside the triangle and away from its corners and edges, the nearest
        // part of the slanted edge running through x + y = 15. Points and lines therefore leave it
        // black.
        EXPECT_EQ(Pixel(4, 4), fill == kFillSolid ? kRed : kBlack) << fill;
    }
}

// Depths are written within the viewport's depth range.
TEST_F(GlResourcesTest, TheViewportsDepthRangeScalesTheDepthWritten) {
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    // A depth z is stored as 0.5 + z * (1.0 - 0.5).
    ASSERT_EQ(m_spDevice->SetViewport(GfxViewport{0, 0, 16, 16, 0.5f, 1.0f}), kResultOk);
    DrawRect(0, 0, 4, 4, kRed, 0.0f);  // written as 0.5
    // Back to the full range, so that the depths of the next two quads are compared as given.
    ASSERT_EQ(m_spDevice->SetViewport(GfxViewport{0, 0, 16, 16, 0.0f, 1.0f}), kResultOk);
    // The two quads close in on the stored 0.5 from both sides: 0.6 has to fail and 0.4 has to
    // pass. Were the range ignored, 0 would be stored and the blue quad would fail too.
    DrawRect(0, 0, 4, 4, kGreen, 0.6f);
    EXPECT_EQ(Pixel(1, 1), kRed);
    DrawRect(0, 0, 4, 4, kBlue, 0.4f);
    EXPECT_EQ(Pixel(1, 1), kBlue);
}

// One format with the raw bytes of a texel or block and the pixel it must turn into on an A8R8G8B8
// target.
struct FormatCase {
    const char* m_pcName;
    std::uint32_t m_uiFormat;
    // Bytes of the whole 4x4 level: one texel (or one block) repeated.
    std::vector<std::uint8_t> m_kUnit;
    // Narrow channels widen to eight bits. The R5G6B5 bytes 1F F8 form 0xF81F, which is red 31,
    // green 0, blue 31, read as 0xFFFF00FF; in A4R4G4B4 an alpha of 8 becomes 0x88. Channels a
    // format lacks read as 1 or 0 depending on the format: A8 gives black colours, R32F gives 1 in
    // green, blue and alpha.
    std::uint32_t m_uiExpected;
};

// Hand-written texels and blocks with the colours Direct3D reads from them.
const FormatCase kFormatCases[] = {
    {"A8R8G8B8", kFormatA8R8G8B8, {0x30, 0x60, 0x90, 0xC0}, 0xC0906030},
    {"X8R8G8B8 reads alpha 1", kFormatX8R8G8B8, {0x30, 0x60, 0x90, 0x00}, 0xFF906030},
    {"R5G6B5", kFormatR5G6B5, {0x1F, 0xF8}, 0xFFFF00FF},
    {"X1R5G5B5 reads alpha 1", kFormatX1R5G5B5, {0xE0, 0x03}, 0xFF00FF00},
    {"A1R5G5B5", kFormatA1R5G5B5, {0x1F, 0x80}, 0xFF0000FF},
    {"A4R4G4B4", kFormatA4R4G4B4, {0x0F, 0x8F}, 0x88FF00FF},
    {"L8", kFormatL8, {0x80}, 0xFF808080},
    {"A8", kFormatA8, {0x80}, 0x80000000},
    {"A8L8", kFormatA8L8, {0x40, 0xC0}, 0xC0404040},
    {"DXT1 colour 0", kFormatDxt1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000},
    {"DXT1 colour 1", kFormatDxt1, {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55}, 0xFF0000FF},
    {"DXT3 explicit alpha", kFormatDxt3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0},
     0x8800FF00},
    {"DXT5 interpolated alpha", kFormatDxt5, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0},
     0xFFFF0000},
    {"16-bit float four channels", kFormatA16B16G16R16F, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}, 0xFFFF8000},
    {"32-bit float one channel reads 1 elsewhere", kFormatR32F, {0x00, 0x00, 0x00, 0x3F}, 0xFF80FFFF},
    {"V16U16 reads 1 in blue and alpha", kFormatV16U16, {0xFF, 0x7F, 0x00, 0x00}, 0xFFFF00FF},
    {"Q16W16V16U16", kFormatQ16W16V16U16, {0xFF, 0x7F, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F}, 0xFFFF00FF},
};

TEST_F(GlResourcesTest, EachFormatDrawsItsTexelsOneToOne) {
    // Point filtering takes one texel per pixel, so a wrong texel is not smoothed over by its
    // neighbours.
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMagFilter, kFilterPoint), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMinFilter, kFilterPoint), kResultOk);
    for (const FormatCase& test : kFormatCases) {
        SCOPED_TRACE(test.m_pcName);
        GfxPtr<GfxTexture> texture;
        ASSERT_EQ(m_spDevice->CreateTexture(4, 4, 1, 0, test.m_uiFormat, kPoolManaged, texture.Receive()), kResultOk);
        GfxLockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), kResultOk);
        // A block format stores the 4 x 4 level as a single block, so there is one row of data to
        // write where the plain formats have four.
        const bool block = test.m_uiFormat == kFormatDxt1 || test.m_uiFormat == kFormatDxt3 || test.m_uiFormat == kFormatDxt5;
        // A block row is the unit itself, 8 bytes for DXT1 and 16 for DXT3 and DXT5. A plain row
        // is four texels, so 16 bytes for A8R8G8B8 and 4 for L8.
        const std::size_t rowBytes = block ? test.m_kUnit.size() : test.m_kUnit.size() * 4;
        for (std::size_t row = 0; row < (block ? 1u : 4u); ++row) {
            // Rows are stepped by the pitch reported by the lock, which may be larger than the
            // bytes used.
            auto* out = static_cast<std::uint8_t*>(locked.m_pvBits) + row * static_cast<std::size_t>(locked.m_iPitch);
            for (std::size_t i = 0; i < rowBytes; ++i) out[i] = test.m_kUnit[i % test.m_kUnit.size()];
        }
        ASSERT_EQ(texture->UnlockRect(0), kResultOk);
        ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
        // Cleared to zero in alpha as well, so a draw that never happened cannot pass for a texel
        // with alpha.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kResultOk);
        // A quad as large as the texture puts one texel on each pixel, and white leaves the
        // texel's colour as it is when the two are multiplied.
        DrawRect(4, 4, 8, 8, kWhite);
        // Unbound before the texture pointer goes out of scope at the end of the pass.
        ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
        const std::vector<std::uint32_t> pixels = ReadPixels(*m_spDevice, GfxRect{4, 4, 8, 8});
        for (const std::uint32_t pixel : pixels) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int got = static_cast<int>((pixel >> shift) & 0xFF);
                const int want = static_cast<int>((test.m_uiExpected >> shift) & 0xFF);
                // One step either way is allowed for rounding: a half in a float format is 127.5
                // of 255 and may come out as 0x7F or 0x80.
                EXPECT_LE(std::abs(got - want), 1) << std::hex << pixel << " for " << test.m_uiExpected;
            }
        }
    }
}

// One block named twice, as the device's format and as the software decoder's kind. The two must
// agree, or the test compares different readings of the same bytes.
struct DxtCase {
    const char* m_pcName;
    std::uint32_t m_uiFormat;
    platform::DxtKind m_eKind;
    // 8 bytes for DXT1, 16 for DXT3 and DXT5.
    std::vector<std::uint8_t> m_kBlock;
};

// Blocks whose texels each take another entry: both DXT1 modes (the three-colour one with its
// transparent black), DXT3's explicit alphas, and DXT5's eight- and six-alpha ramps.
const DxtCase kDxtCases[] = {
    {"DXT1 four colours", kFormatDxt1, platform::DxtKind::kDxt1, {0x08, 0xFA, 0x41, 0x08, 0x1B, 0x6C, 0xB1, 0xC6}},
    {"DXT1 three colours and transparent", kFormatDxt1, platform::DxtKind::kDxt1,
     {0x41, 0x08, 0x08, 0xFA, 0xE4, 0x1B, 0x4E, 0xB1}},
    {"DXT3", kFormatDxt3, platform::DxtKind::kDxt3,
     {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xEF, 0x7B, 0x1F, 0x00, 0x1B, 0xE4, 0x39, 0x93}},
    {"DXT5 eight alphas", kFormatDxt5, platform::DxtKind::kDxt5,
     {0xF0, 0x10, 0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77, 0xE0, 0xFF, 0xFF, 0x07, 0x4E, 0xB1, 0xE4, 0x1B}},
    {"DXT5 six alphas, 0 and 255", kFormatDxt5, platform::DxtKind::kDxt5,
     {0x20, 0xE0, 0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77, 0x00, 0xF8, 0x1F, 0x00, 0x93, 0x39, 0xE4, 0x1B}},
};

// The expected pixels come from the software decoder, not from a table, and the drawn ones must
// match whether the block goes up compressed or is decoded first.
TEST_F(GlResourcesTest, DxtBlocksDrawAsTheSoftwareDecodeSaysWithAndWithoutS3tc) {
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMagFilter, kFilterPoint), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMinFilter, kFilterPoint), kResultOk);
    // The switch belongs to the OpenGL system and not to the general interface, hence the cast.
    auto* system = static_cast<GlSystem*>(m_spSystem.Get());
    for (const bool compressed : {true, false}) {
        // Set before the textures of this round are created and filled, so that they take the path
        // being tested.
        system->SetUploadsCompressed(compressed);
        for (const DxtCase& test : kDxtCases) {
            SCOPED_TRACE(std::string(test.m_pcName) + (compressed ? ", compressed" : ", decoded by the layer"));
            GfxPtr<GfxTexture> texture;
            ASSERT_EQ(m_spDevice->CreateTexture(4, 4, 1, 0, test.m_uiFormat, kPoolManaged, texture.Receive()), kResultOk);
            GfxLockedRect locked;
            ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), kResultOk);
            // A 4 x 4 level is one block in one row, so a single copy fills it and the pitch does
            // not matter.
            std::memcpy(locked.m_pvBits, test.m_kBlock.data(), test.m_kBlock.size());
            ASSERT_EQ(texture->UnlockRect(0), kResultOk);
            std::uint8_t texels[16 * 4];
            // Writes sixteen texels of four bytes, red first, row by row. Replicated endpoints
            // widen 5- and 6-bit colours by repeating their top bits.
            platform::ImageDxtBlocks::DecodeBlock(test.m_eKind, platform::DxtEndpoints::kReplicated, test.m_kBlock.data(),
                                                  texels);
            ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
            ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kResultOk);
            DrawRect(4, 4, 8, 8, kWhite);
            ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
            const std::vector<std::uint32_t> pixels = ReadPixels(*m_spDevice, GfxRect{4, 4, 8, 8});
            // The rectangle read back is four pixels wide, so pixel i and texel i are the same
            // place.
            for (std::size_t i = 0; i < 16; ++i) {
                const std::uint8_t* texel = texels + i * 4;
                // Reordered to match the shifts below: c = 0 takes the lowest byte of the pixel,
                // which is blue.
                const int want[4] = {texel[2], texel[1], texel[0], texel[3]};   // blue, green, red, alpha bytes
                for (int c = 0; c < 4; ++c) {
                    const int got = static_cast<int>((pixels[i] >> (8 * c)) & 0xFF);
                    EXPECT_LE(std::abs(got - want[c]), 1) << "texel " << i << " channel " << c << ": " << std::hex << pixels[i];
                }
            }
        }
    }
    system->SetUploadsCompressed(true);
}

// Two file kinds with different row orders must give the same four pixels, which catches a loader
// that ignores the order a file is stored in.
TEST_F(GlResourcesTest, TexturesLoadedFromFilesDrawTheirPixels) {
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMagFilter, kFilterPoint), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMinFilter, kFilterPoint), kResultOk);
    // 2 x 2 R8G8B8 (which OpenGL holds as X8R8G8B8): red, green over blue, white, in B, G, R bytes.
    test_support::DdsSpec rgb;
    rgb.formatFlags = 0x40;
    rgb.bitCount = 24;
    // Red has the highest mask, so in memory it is the last of the three bytes: 00 00 FF is a red
    // texel.
    rgb.masks[0] = 0xFF0000;
    rgb.masks[1] = 0xFF00;
    rgb.masks[2] = 0xFF;
    rgb.width = 2;
    rgb.height = 2;
    // The length is given because the data holds zero bytes, at which a plain C string would stop.
    rgb.data = std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\xFF", 12);
    // The same picture as a TGA file, bottom row first.
    test_support::TgaSpec tga;
    tga.width = 2;
    tga.height = 2;
    // Bottom row first means blue and white, then red and green, each texel again in the order
    // blue, green, red.
    tga.pixels = std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00\xFF\x00\xFF\x00", 12);
    GfxImageLoader loader;
    for (const std::string& file : {test_support::DdsFile(rgb), test_support::TgaFile(tga)}) {
        GfxPtr<GfxTexture> texture;
        // The loader takes the file as bytes in memory and tells the cause through Failure, which
        // is printed if this fails.
        ASSERT_EQ(loader.CreateTexture(*m_spDevice, file.data(), static_cast<std::uint32_t>(file.size()), texture.Receive()),
                  kResultOk)
            << loader.Failure();
        ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
        DrawRect(0, 0, 2, 2, kWhite);
        ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
        // Rows top first: red and green, then blue and white. The vertex colour is white, so the
        // texels arrive unchanged.
        EXPECT_EQ(ReadPixels(*m_spDevice, GfxRect{0, 0, 2, 2}), (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kWhite}));
    }
}

// The refusals cover an unsupported format, a render target in the managed pool and a width of
// zero; none of them may hand out a texture.
TEST_F(GlResourcesTest, RefusesFormatsItCannotSample) {
    GfxPtr<GfxTexture> texture;
    EXPECT_EQ(m_spDevice->CreateTexture(4, 4, 1, 0, kFormatP8, kPoolManaged, texture.Receive()), kResultInvalidCall);
    EXPECT_EQ(m_spDevice->CreateTexture(4, 4, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolManaged, texture.Receive()),
              kResultInvalidCall);
    EXPECT_EQ(m_spDevice->CreateTexture(0, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, texture.Receive()), kResultInvalidCall);
    EXPECT_FALSE(texture);
    // A level count of 0 asks for the full chain. Each side halves down to 1, so 8 x 2 goes to 4 x
    // 1, 2 x 1 and 1 x 1, four levels in all.
    ASSERT_EQ(m_spDevice->CreateTexture(8, 2, 0, 0, kFormatA8R8G8B8, kPoolManaged, texture.Receive()), kResultOk);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    GfxSurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(3, desc), kResultOk);
    EXPECT_EQ(desc.m_uiWidth, 1u);
    EXPECT_EQ(desc.m_uiHeight, 1u);
    EXPECT_EQ(desc.m_uiPool, static_cast<std::uint32_t>(kPoolManaged));
}

// OpenGL keeps the rows of a target bottom first, so drawing, locking, sampling and copying each
// have to agree on which way is up. A single red pixel in the corner shows a flip in any of these.
TEST_F(GlResourcesTest, AMarkerDrawnTopLeftIntoATargetIsTopLeftWhenThatTextureIsDrawn) {
    GfxPtr<GfxTexture> target;
    ASSERT_EQ(m_spDevice->CreateTexture(8, 8, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault, target.Receive()),
              kResultOk);
    GfxPtr<GfxSurface> level;
    ASSERT_EQ(target->GetSurfaceLevel(0, level.Receive()), kResultOk);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(m_spDevice->GetBackBuffer(0, backBuffer.Receive()), kResultOk);

    // From here on clears and draws go to the texture until the back buffer is set again.
    ASSERT_EQ(m_spDevice->SetRenderTarget(0, level.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kWhite, 1.0f, 0), kResultOk);
    DrawRect(0, 0, 1, 1, kRed);
    GfxLockedRect locked;
    ASSERT_EQ(level->LockRect(locked, nullptr, kLockReadOnly), kResultOk);
    // Index 0 is the top left texel and index 1 its right neighbour. With the rows flipped, the
    // first value would be white.
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.m_pvBits)[0], kRed);
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.m_pvBits)[1], kWhite);
    ASSERT_EQ(level->UnlockRect(), kResultOk);

    // The back buffer comes back before the texture is bound, because sampling a texture while
    // drawing into it is undefined.
    ASSERT_EQ(m_spDevice->SetRenderTarget(0, backBuffer.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(0, target.Get()), kResultOk);
    // Eight pixels for eight texels, so the marker belongs at (8, 8) exactly; upside down it would
    // appear at (8, 15).
    DrawRect(8, 8, 16, 16, kWhite);
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    EXPECT_EQ(Pixel(8, 8), kRed);
    EXPECT_EQ(Pixel(9, 8), kWhite);
    EXPECT_EQ(Pixel(15, 15), kWhite);

    // The copy back keeps the marker where it is.
    const GfxRect corner{0, 0, 2, 2};
    // Source and destination are the same size and place, so the copy neither scales nor moves. It
    // takes the red corner over the black of the back buffer.
    ASSERT_EQ(m_spDevice->StretchRect(level.Get(), &corner, backBuffer.Get(), &corner, kFilterPoint), kResultOk);
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(1, 1), kWhite);
    ASSERT_EQ(m_spDevice->SetRenderTarget(0, backBuffer.Get()), kResultOk);
}

// Each face gets a colour of its own and is then looked up by the direction of its axis, so
// swapped faces or a wrong sign show at once.
TEST_F(GlResourcesTest, EachCubeFaceAnswersItsOwnDirection) {
    const std::array<std::uint32_t, 6> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // In the order of Direct3D's faces: +x, -x, +y, -y, +z, -z. The index is also the face number
    // in the lock below.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    GfxPtr<GfxCubeTexture> cube;
    ASSERT_EQ(m_spDevice->CreateCubeTexture(2, 1, 0, kFormatA8R8G8B8, kPoolManaged, cube.Receive()), kResultOk);
    for (std::uint32_t face = 0; face < 6; ++face) {
        GfxLockedRect locked;
        ASSERT_EQ(cube->LockRect(face, 0, locked, nullptr, 0), kResultOk);
        for (int row = 0; row < 2; ++row) {
            // The pitch counts bytes, so the row offset is added before the cast to 32-bit texels.
            auto* texels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.m_pvBits) + row * locked.m_iPitch);
            texels[0] = texels[1] = colours[face];
        }
        ASSERT_EQ(cube->UnlockRect(face, 0), kResultOk);
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, cube.Get()), kResultOk);
    for (std::uint32_t face = 0; face < 6; ++face) {
        const float* d = directions[face];
        // Every face has its own two columns, face 5 taking 10 and 11, with the half-pixel offset
        // included.
        const float x = static_cast<float>(face * 2) - 0.5f;
        // All four corners carry the same direction, so the whole quad samples the middle of one
        // face, away from the edges between faces.
        Draw<CubeVertex>(kCubeFvf, kPrimitiveTriangleStrip,
                         {{x, -0.5f, 0, 1, d[0], d[1], d[2]}, {x + 2, -0.5f, 0, 1, d[0], d[1], d[2]},
                          {x, 1.5f, 0, 1, d[0], d[1], d[2]}, {x + 2, 1.5f, 0, 1, d[0], d[1], d[2]}},
                         2);
        EXPECT_EQ(Pixel(static_cast<std::int32_t>(face * 2), 0), colours[face]) << "face " << face;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
}

// One texel wide and high and two deep, so the third coordinate is what picks the colour.
TEST_F(GlResourcesTest, AVolumeTextureAnswersEachSliceThroughItsDepth) {
    GfxPtr<GfxVolumeTexture> volume;
    ASSERT_EQ(m_spDevice->CreateVolumeTexture(1, 1, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, volume.Receive()), kResultOk);
    GfxLockedBox locked;
    ASSERT_EQ(volume->LockBox(0, locked, nullptr, 0), kResultOk);
    *static_cast<std::uint32_t*>(locked.m_pvBits) = kRed;
    *reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.m_pvBits) + locked.m_iSlicePitch) = kGreen;
    ASSERT_EQ(volume->UnlockBox(0), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(0, volume.Get()), kResultOk);
    // With two slices the centres lie at (0 + 0.5) / 2 = 0.25 and (1 + 0.5) / 2 = 0.75. There the
    // colour is pure, with nothing blended in from the other slice.
    for (const auto& [depth, colour] : {std::pair{0.25f, kRed}, std::pair{0.75f, kGreen}}) {
        Draw<CubeVertex>(kCubeFvf, kPrimitiveTriangleStrip,
                         {{-0.5f, -0.5f, 0, 1, 0.5f, 0.5f, depth}, {1.5f, -0.5f, 0, 1, 0.5f, 0.5f, depth},
                          {-0.5f, 1.5f, 0, 1, 0.5f, 0.5f, depth}, {1.5f, 1.5f, 0, 1, 0.5f, 0.5f, depth}},
                         2);
        // The two quads cover the same pixels, so the second has to replace the first.
        EXPECT_EQ(Pixel(0, 0), colour) << depth;
    }
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    // Volumes cannot be drawn into, even in the default pool, where an ordinary texture may be.
    EXPECT_EQ(m_spDevice->CreateVolumeTexture(4, 4, 4, 1, kUsageRenderTarget, kFormatA8R8G8B8, kPoolDefault,
                                              volume.Receive()),
              kResultInvalidCall);
}

TEST_F(GlResourcesTest, RefusesVolumesWithASideOfZeroOrPastTheVolumeExtent) {
    GfxCaps caps;
    ASSERT_EQ(m_spDevice->GetDeviceCaps(caps), kResultOk);
    const std::uint32_t past = caps.m_uiMaxVolumeExtent + 1;
    // Makes sure the refusals below come from the volume limit: were the texture width the smaller
    // one, a general size check could cause them.
    ASSERT_LE(past, caps.m_uiMaxTextureWidth) << "the volume extent is what limits here";
    struct Case {
        std::uint32_t m_uiWidth, m_uiHeight, m_uiDepth;
    };
    // Each side in turn is zero and then one past the limit, the other two staying at a valid 4.
    for (const Case& test : {Case{0, 4, 4}, Case{4, 0, 4}, Case{4, 4, 0}, Case{past, 4, 4}, Case{4, past, 4},
                             Case{4, 4, past}}) {
        // The rule must hold in system memory too, where no OpenGL texture might be there to
        // refuse the size.
        for (const std::uint32_t pool : {kPoolSystemMem, kPoolDefault}) {
            GfxPtr<GfxVolumeTexture> volume;
            EXPECT_EQ(m_spDevice->CreateVolumeTexture(test.m_uiWidth, test.m_uiHeight, test.m_uiDepth, 1, 0,
                                                      kFormatA8R8G8B8, pool, volume.Receive()),
                      kResultInvalidCall)
                << test.m_uiWidth << "x" << test.m_uiHeight << "x" << test.m_uiDepth << " pool " << pool;
            EXPECT_FALSE(volume);
        }
    }
    GfxPtr<GfxVolumeTexture> volume;
    // The largest size allowed still works. The other sides are 1, so it costs a single row of
    // texels.
    EXPECT_EQ(m_spDevice->CreateVolumeTexture(past - 1, 1, 1, 1, 0, kFormatA8R8G8B8, kPoolSystemMem, volume.Receive()),
              kResultOk)
        << "the extent itself is taken";
}

// Uses the buffers as a streaming renderer does: parts of one buffer are filled and drawn in turn,
// then triangles are picked out of it through an index buffer.
TEST_F(GlResourcesTest, RingWritesPartialLocksBaseVertexAndStartIndexDrawTheirTriangles) {
    GfxPtr<GfxVertexBuffer> ring;
    const std::uint32_t stride = sizeof(ScreenVertex);
    // Room for six vertices of 28 bytes, 168 in all: two triangles.
    ASSERT_EQ(m_spDevice->CreateVertexBuffer(stride * 6, kUsageDynamic | kUsageWriteOnly, kScreenFvf, kPoolDefault,
                                             ring.Receive()),
              kResultOk);
    GfxVertexBufferDesc desc;
    ASSERT_EQ(ring->GetDesc(desc), kResultOk);
    EXPECT_EQ(desc.m_uiFormat, 100u);
    EXPECT_EQ(desc.m_uiType, static_cast<std::uint32_t>(kResourceVertexBuffer));
    EXPECT_EQ(desc.m_uiUsage, static_cast<std::uint32_t>(kUsageDynamic | kUsageWriteOnly));
    EXPECT_EQ(desc.m_uiPool, static_cast<std::uint32_t>(kPoolDefault));
    EXPECT_EQ(desc.m_uiSize, stride * 6);
    EXPECT_EQ(desc.m_uiFvf, kScreenFvf);

    // Four pixels along the top and four down the left side, so the pixel one step in from its
    // corner is covered.
    const auto triangle = [](float left, std::uint32_t color) {
        return std::array<ScreenVertex, 3>{ScreenVertex{left, 0, 0, 1, color, 0, 0}, ScreenVertex{left + 4, 0, 0, 1, color, 0, 0},
                                           ScreenVertex{left, 4, 0, 1, color, 0, 0}};
    };
    // Format and stream are set by hand here, since the Draw helper would bring a buffer of its
    // own.
    ASSERT_EQ(m_spDevice->SetFvf(kScreenFvf), kResultOk);
    ASSERT_EQ(m_spDevice->SetStreamSource(0, ring.Get(), 0, stride), kResultOk);
    void* data = nullptr;
    ASSERT_EQ(ring->Lock(0, stride * 3, &data, kLockDiscard), kResultOk);
    std::memcpy(data, triangle(0, kRed).data(), stride * 3);
    ASSERT_EQ(ring->Unlock(), kResultOk);
    ASSERT_EQ(m_spDevice->DrawPrimitive(kPrimitiveTriangleList, 0, 1), kResultOk);
    // Promises not to touch vertices already handed to a draw. It keeps the promise by writing the
    // second half, bytes 84 to 167, while the red triangle occupies the first.
    ASSERT_EQ(ring->Lock(stride * 3, stride * 3, &data, kLockNoOverwrite), kResultOk);
    std::memcpy(data, triangle(4, kGreen).data(), stride * 3);
    ASSERT_EQ(ring->Unlock(), kResultOk);
    // Starts at vertex 3, the first one of the second half.
    ASSERT_EQ(m_spDevice->DrawPrimitive(kPrimitiveTriangleList, 3, 1), kResultOk);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(5, 1), kGreen);

    // Discarding starts the ring over: what the first draws read stays drawn.
    ASSERT_EQ(ring->Lock(0, stride * 3, &data, kLockDiscard), kResultOk);
    std::memcpy(data, triangle(8, kBlue).data(), stride * 3);
    ASSERT_EQ(ring->Unlock(), kResultOk);

    GfxPtr<GfxIndexBuffer> indices;
    ASSERT_EQ(m_spDevice->CreateIndexBuffer(12, 0, kFormatIndex16, kPoolManaged, indices.Receive()), kResultOk);
    GfxIndexBufferDesc indexDesc;
    ASSERT_EQ(indices->GetDesc(indexDesc), kResultOk);
    EXPECT_EQ(indexDesc.m_uiFormat, 101u);
    EXPECT_EQ(indexDesc.m_uiSize, 12u);
    // Offsets and sizes are in bytes: 6 to 11 hold indices 3 to 5 of 16 bits each. Indices 0 to 2
    // are never written, so the draws below must not use them.
    ASSERT_EQ(indices->Lock(6, 6, &data, 0), kResultOk);
    const std::uint16_t second[3] = {0, 1, 2};
    std::memcpy(data, second, sizeof(second));
    ASSERT_EQ(indices->Unlock(), kResultOk);
    // Bytes 8 to 13 would run past the twelve the buffer has.
    EXPECT_EQ(indices->Lock(8, 6, &data, 0), kResultInvalidCall);
    ASSERT_EQ(m_spDevice->SetIndices(indices.Get()), kResultOk);
    // Base vertex 3 reads the green triangle through indices 3..5 of the buffer.
    ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
    // Starting at index 3 the buffer gives 0, 1, 2, and the base vertex turns these into vertices
    // 3, 4, 5. They must still be green although the first half was locked with discard since, so
    // discarding may not lose what lies outside the locked range.
    ASSERT_EQ(m_spDevice->DrawIndexedPrimitive(kPrimitiveTriangleList, 3, 0, 3, 3, 1), kResultOk);
    EXPECT_EQ(Pixel(5, 1), kGreen);
    EXPECT_EQ(Pixel(9, 1), kBlack);
    // The same indices with base vertex 0 reach vertices 0 to 2, which hold blue since the
    // discard.
    ASSERT_EQ(m_spDevice->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 3, 3, 1), kResultOk);
    EXPECT_EQ(Pixel(9, 1), kBlue);
    // Buffers are unbound before their pointers go out of scope.
    ASSERT_EQ(m_spDevice->SetIndices(nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetStreamSource(0, nullptr, 0, 0), kResultOk);
}

// The buffer has 16 bytes. Offset 15 with size 0 locks the last byte and offset 16 locks nothing
// yet is allowed; 16 with size 1 and offset 17 go past the end.
TEST_F(GlResourcesTest, BufferLocksFollowTheSharedRangeRulesUpToTheEnd) {
    struct Case {
        std::uint32_t m_uiOffset, m_uiSize, m_uiFlags;
        GfxResult m_eResult;
    };
    // Size 0 runs from the offset to the end: from the end itself that is an empty lock.
    for (const Case& test : {Case{16, 0, 0, kResultOk}, Case{16, 0, kLockReadOnly, kResultOk},
                             Case{16, 0, kLockDiscard, kResultOk}, Case{15, 0, 0, kResultOk},
                             Case{16, 1, 0, kResultInvalidCall}, Case{17, 0, 0, kResultInvalidCall}}) {
        SCOPED_TRACE(testing::Message() << "offset " << test.m_uiOffset << " size " << test.m_uiSize << " flags "
                                        << test.m_uiFlags);
        GfxPtr<GfxVertexBuffer> buffer;
        ASSERT_EQ(m_spDevice->CreateVertexBuffer(16, 0, 0, kPoolManaged, buffer.Receive()), kResultOk);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(test.m_uiOffset, test.m_uiSize, &data, test.m_uiFlags), test.m_eResult);
        // Even an empty lock gives a pointer, so a caller may take null as the sign of failure. A
        // refused one leaves the pointer null.
        EXPECT_EQ(data != nullptr, test.m_eResult == kResultOk);
        // A refused lock holds nothing, so there is nothing to unlock.
        if (test.m_eResult == kResultOk) {
            EXPECT_EQ(buffer->Unlock(), kResultOk);
        }
        // The buffer locks again afterwards.
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), kResultOk);
        EXPECT_EQ(buffer->Unlock(), kResultOk);
    }
}

// The two pools differ over a reset: a default-pool resource still held blocks it, while a managed
// texture may be held throughout and keeps its contents.
TEST_F(GlResourcesTest, ResetWaitsForDefaultPoolResourcesAndManagedTexturesKeepTheirPixels) {
    // Closes the scene that SetUp opened, before the device is reset.
    ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
    GfxPtr<GfxTexture> managed;
    ASSERT_EQ(m_spDevice->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolManaged, managed.Receive()), kResultOk);
    GfxLockedRect locked;
    ASSERT_EQ(managed->LockRect(0, locked, nullptr, 0), kResultOk);
    for (int row = 0; row < 4; ++row) {
        auto* texels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.m_pvBits) + row * locked.m_iPitch);
        for (int x = 0; x < 4; ++x) texels[x] = kGreen;
    }
    ASSERT_EQ(managed->UnlockRect(0), kResultOk);
    // Never filled or drawn; it is there to stand in the way of the reset.
    GfxPtr<GfxTexture> live;
    ASSERT_EQ(m_spDevice->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolDefault, live.Receive()), kResultOk);

    GfxPresentParams params;
    params.m_uiBackBufferWidth = 16;
    params.m_uiBackBufferHeight = 16;
    params.m_uiBackBufferFormat = kFormatA8R8G8B8;
    params.m_bEnableAutoDepthStencil = true;
    params.m_uiAutoDepthStencilFormat = kFormatD24S8;
    // The settings are those of the present device, so the live texture is the cause of the
    // refusal.
    EXPECT_EQ(m_spDevice->Reset(params), kResultInvalidCall);
    live.Reset();
    ASSERT_EQ(m_spDevice->Reset(params), kResultOk);

    // A reset returns the states to their defaults and no scene is open after it, so both are set
    // up again as in SetUp.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
    ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(0, managed.Get()), kResultOk);
    // The texture was not written again after the reset, so green here means its pixels were kept.
    DrawRect(0, 0, 4, 4, kWhite);
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    EXPECT_EQ(Pixel(2, 2), kGreen);
}

// Walks through the whole cycle: usable, lost, waiting for a reset, usable again. The device must
// not report itself usable before it has been reset.
TEST_F(GlResourcesTest, ALostDeviceAsksForAResetOnceUsableAgain) {
    ASSERT_EQ(m_spDevice->EndScene(), kResultOk);
    EXPECT_EQ(m_spDevice->TestCooperativeLevel(), kResultOk);
    // A real loss cannot be brought about on demand, so the OpenGL device has a call for it,
    // outside the general interface.
    static_cast<GlDevice*>(m_spDevice.Get())->SimulateLoss();
    // The two codes are Direct3D's own: 0x88760868 says the device is lost, 0x88760869 that it can
    // now be reset. The first must be seen before the second, since a caller waits through one and
    // acts on the other.
    EXPECT_EQ(m_spDevice->TestCooperativeLevel(), static_cast<GfxResult>(0x88760868));
    EXPECT_EQ(m_spDevice->Present(), kResultDeviceLost);
    EXPECT_EQ(m_spDevice->TestCooperativeLevel(), static_cast<GfxResult>(0x88760869));
    GfxPresentParams params;
    params.m_uiBackBufferWidth = 16;
    params.m_uiBackBufferHeight = 16;
    params.m_uiBackBufferFormat = kFormatA8R8G8B8;
    ASSERT_EQ(m_spDevice->Reset(params), kResultOk);
    EXPECT_EQ(m_spDevice->TestCooperativeLevel(), kResultOk);
    // Success of a reset alone would not show that presenting works again.
    EXPECT_EQ(m_spDevice->Present(), kResultOk);
}

// A multisampled depth surface behind the single-sampled back buffer: the two cannot be
// drawn into together.
GfxPtr<GfxSurface> MismatchedDepth(GfxDevice& device) {
    GfxPtr<GfxSurface> depth;
    // The size equals the back buffer's, so the four samples are what does not fit. The check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value; callers test
    // the pointer.
    EXPECT_EQ(device.CreateDepthStencilSurface(16, 16, kFormatD24S8, 4, 0, false, depth.Receive()), kResultOk);
    return depth;
}

// One triangle of `buffer`, whatever the draw answers.
GfxResult DrawTriangle(GfxDevice& device, GfxVertexBuffer* buffer) {
    // The vertices may be left unwritten, as both callers do, because they expect the draw to be
    // refused.
    EXPECT_EQ(device.SetFvf(kScreenFvf), kResultOk);
    EXPECT_EQ(device.SetStreamSource(0, buffer, 0, sizeof(ScreenVertex)), kResultOk);
    // Kept until the stream is unbound, so a refused draw leaves no buffer attached either.
    const GfxResult result = device.DrawPrimitive(kPrimitiveTriangleList, 0, 1);
    EXPECT_EQ(device.SetStreamSource(0, nullptr, 0, 0), kResultOk);
    return result;
}

// A framebuffer that OpenGL finds incomplete is the caller's mistake. If it were reported as a
// loss, the caller would go into its reset loop over a device that is fine.
TEST_F(GlResourcesTest, TargetsThatCannotBeDrawnIntoTogetherAnswerInvalidCallNotALostDevice) {
    GfxPtr<GfxVertexBuffer> buffer;
    ASSERT_EQ(m_spDevice->CreateVertexBuffer(3 * sizeof(ScreenVertex), 0, kScreenFvf, kPoolManaged, buffer.Receive()),
              kResultOk);
    GfxPtr<GfxSurface> depth = MismatchedDepth(*m_spDevice);
    ASSERT_TRUE(depth);
    // Setting the surface succeeds; the mismatch is found when something is to be drawn or
    // cleared.
    ASSERT_EQ(m_spDevice->SetDepthStencilSurface(depth.Get()), kResultOk);
    EXPECT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kRed, 1.0f, 0), kResultInvalidCall) << "clear";
    EXPECT_EQ(DrawTriangle(*m_spDevice, buffer.Get()), kResultInvalidCall) << "draw";
    ASSERT_EQ(m_spDevice->SetDepthStencilSurface(nullptr), kResultOk);
    // The refusals must not have marked the device as lost.
    EXPECT_EQ(m_spDevice->TestCooperativeLevel(), kResultOk);
}

// A refused draw may have begun to pass states on to OpenGL. If it marked them as done without
// applying them, the next draw would run with old ones, which the two cases make visible.
TEST_F(GlResourcesTest, StatesSetBeforeARefusedDrawApplyOnceTheTargetsDrawAgain) {
    GfxPtr<GfxVertexBuffer> buffer;
    ASSERT_EQ(m_spDevice->CreateVertexBuffer(3 * sizeof(ScreenVertex), 0, kScreenFvf, kPoolManaged, buffer.Receive()),
              kResultOk);
    // Held so that the device's own depth surface can be put back after the mismatched one.
    GfxPtr<GfxSurface> own;
    ASSERT_EQ(m_spDevice->GetDepthStencilSurface(own.Receive()), kResultOk);
    GfxPtr<GfxSurface> mismatched = MismatchedDepth(*m_spDevice);
    ASSERT_TRUE(mismatched);
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiColorWrites;
        GfxViewport m_kViewport;
        std::int32_t m_iRedX;    // where the right half drawn red shows, -1 nowhere
        std::int32_t m_iBlackX;  // where it must not show
    };
    // In the first case the right half must stay black, since colour writes are off. In the second
    // the viewport starts at column 8, yet vertices given in target pixels do not move with it:
    // red still lands on column 9, and column 2 stays black.
    for (const Case& test : {Case{"colour writes off", 0, {0, 0, 16, 16, 0.0f, 1.0f}, -1, 9},
                             Case{"viewport on the right half", 0xF, {8, 0, 8, 16, 0.0f, 1.0f}, 9, 2}}) {
        // Undoes the states of the case before, so that the clear reaches the whole target.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->SetViewport(GfxViewport{0, 0, 16, 16, 0.0f, 1.0f}), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        DrawRect(0, 0, 1, 1, kBlack);  // every state applied
        // States change while the targets still fit, and the mismatched surface is set after them,
        // so the refused draw is the first to meet the new values.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, test.m_uiColorWrites), kResultOk);
        ASSERT_EQ(m_spDevice->SetViewport(test.m_kViewport), kResultOk);
        ASSERT_EQ(m_spDevice->SetDepthStencilSurface(mismatched.Get()), kResultOk);
        EXPECT_NE(DrawTriangle(*m_spDevice, buffer.Get()), kResultOk) << test.m_pcName;
        ASSERT_EQ(m_spDevice->SetDepthStencilSurface(own.Get()), kResultOk);
        // The first draw after the targets fit again; nothing sets the states a second time before
        // it.
        DrawRect(8, 0, 16, 16, kRed);
        if (test.m_iRedX >= 0) {
            EXPECT_EQ(Pixel(test.m_iRedX, 1), kRed) << test.m_pcName;
        }
        EXPECT_EQ(Pixel(test.m_iBlackX, 1), kBlack) << test.m_pcName;
    }
}

// The amount is a setting and is not measured: 512 MiB until it is changed, then exactly what was
// set. OpenGL itself has no standard query for it.
TEST_F(GlResourcesTest, AnswersTheConfiguredTextureMemory) {
    EXPECT_EQ(m_spDevice->GetAvailableTextureMem(), 512u * 1024u * 1024u);
    static_cast<GlDevice*>(m_spDevice.Get())->SetAvailableTextureMem(64u * 1024u * 1024u);
    EXPECT_EQ(m_spDevice->GetAvailableTextureMem(), 64u * 1024u * 1024u);
}

}  // namespace
