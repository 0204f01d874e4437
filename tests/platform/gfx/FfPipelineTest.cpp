// Draws without programs on the OpenGL device, read back and checked against the CPU reference
// (FfReference.h) within 2/255 per channel.

#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/gl/GlDevice.h"
#include "tests/platform/gfx/FfReference.h"
#include "tests/platform/gfx/GlDeviceFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gfx;
namespace r = gfx::ref;

// Field order and size must match kScreenFvf: position with reciprocal w, colour, one pair of
// coordinates, 28 bytes in all. x and y are pixels of the target, so no matrix applies.
struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
constexpr std::uint32_t kScreenFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

// Matches kLitFvf: position, normal, colour, 28 bytes. These vertices go through the matrices and,
// when it is on, lighting.
struct LitVertex {
    float m_fX, m_fY, m_fZ;
    float m_fNx, m_fNy, m_fNz;
    std::uint32_t m_uiColor;
};
constexpr std::uint32_t kLitFvf = kFvfXyz | kFvfNormal | kFvfDiffuse;

constexpr std::uint32_t kBlack = 0xFF000000;
// Width and height of the target. The clip range -1..1 spans 16 pixels, so one clip unit is 8
// pixels, a factor used throughout the expected positions.
constexpr int kSize = 16;

// Render and stage states are 32-bit integers, so float settings such as fog start or depth bias
// travel as their bit pattern: 1.0f becomes 0x3F800000.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Vectors are rows multiplied from the left, so the offset sits in the fourth row. A default
// matrix is the identity; Translation(0, 0, 5) moves a vertex at z 0 to z 5.
GfxMatrix4 Translation(float x, float y, float z) {
    GfxMatrix4 m;
    m.m_aafM[3][0] = x;
    m.m_aafM[3][1] = y;
    m.m_aafM[3][2] = z;
    return m;
}

// Camera x and y in -1..1 fill the viewport; depth 0..10 becomes 0..1; w stays 1, so values
// interpolate linearly on the screen.
GfxMatrix4 FlatProjection() {
    GfxMatrix4 m;
    // Depth 5 becomes 0.5. The fourth column stays 0, 0, 0, 1, so no perspective divide bends the
    // values between vertices.
    m.m_aafM[2][2] = 0.1f;
    return m;
}

// Gives each test a 16 x 16 device with an open scene, helpers to set stages, make textures and
// draw quads, and single-pixel reads. A test sets the same states on the device and in the CPU
// reference, draws, and compares. States stay set between draws within a test, so loops over cases
// must set again whatever an earlier case may have left.
class FfPipelineTest : public GlDeviceFixture {
protected:
    void SetUp() override {
        GlDeviceFixture::SetUp();
        m_spDevice = MakeDevice(kSize, kSize, kFormatA8R8G8B8);
        ASSERT_TRUE(m_spDevice);
        // All four channels are written, alpha included; several tests check the target's alpha.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->BeginScene(), kResultOk);
    }

    // A bound texture holds its device: unbound, the device can go.
    void TearDown() override {
        // The device is null when SetUp stopped before making it.
        if (m_spDevice) {
            for (std::uint32_t stage = 0; stage < 8; ++stage) m_spDevice->SetTexture(stage, nullptr);
        }
    }

    // Writes all the states the reference's stage describes, third arguments included, so nothing
    // of an earlier case remains in them. Coordinate index, transform flags and bump values are
    // not touched; tests that change those set them themselves.
    void SetStage(std::uint32_t stage, const r::Stage& s) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssColorOp, s.m_uiColorOp), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssColorArg1, s.m_uiColorArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssColorArg2, s.m_uiColorArg2), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssAlphaOp, s.m_uiAlphaOp), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssAlphaArg1, s.m_uiAlphaArg1), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssAlphaArg2, s.m_uiAlphaArg2), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssColorArg0, s.m_uiColorArg0), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssAlphaArg0, s.m_uiAlphaArg0), kResultOk);
        // A stage list that leaves the result out means current, so whatever is not the temporary
        // register is sent as current.
        ASSERT_EQ(m_spDevice->SetTextureStageState(stage, kTssResultArg, s.m_uiResultArg == kTaTemp ? kTaTemp : kTaCurrent),
                  kResultOk);
    }

    // Stage 0 passes the diffuse colour on; stage 1 ends the cascade.
    void PassDiffuse() {
        SetStage(0, {kTopSelectArg1, kTaDiffuse, 0, kTopSelectArg1, kTaDiffuse, 0});
        SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    }

    // Makes a texture of one level from texels listed row by row, top left first. From each value
    // the low `bytesPerTexel` bytes are copied, so a two-byte texel is written as 0x0040 with its
    // first byte in the low place. Returns null when creation fails; the caller has to check.
    GfxPtr<GfxTexture> MakeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                   const std::vector<std::uint32_t>& texels, std::uint32_t bytesPerTexel = 4) {
        GfxPtr<GfxTexture> texture;
        EXPECT_EQ(m_spDevice->CreateTexture(width, height, 1, 0, format, kPoolManaged, texture.Receive()), kResultOk);
        if (!texture) return texture;
        GfxLockedRect locked;
        EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), kResultOk);
        for (std::uint32_t y = 0; y < height; ++y) {
            // Rows are placed by the pitch the lock reports, since a row may take more room than
            // its texels.
            auto* row = static_cast<std::uint8_t*>(locked.m_pvBits) + static_cast<std::size_t>(y) * locked.m_iPitch;
            for (std::uint32_t x = 0; x < width; ++x) std::memcpy(row + x * bytesPerTexel, &texels[y * width + x], bytesPerTexel);
        }
        EXPECT_EQ(texture->UnlockRect(0), kResultOk);
        return texture;
    }

    // Four texels, top left first: red, green, blue, white.
    static constexpr std::uint32_t kFourTexels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

    // Stage 0 shows a clamped 2x2 texture of kFourTexels and stage 1 ends the cascade.
    GfxPtr<GfxTexture> ShowFourTexels() {
        // The caller holds the returned texture while it draws. With clamping, coordinates beyond
        // 0..1 take the nearest edge texel.
        GfxPtr<GfxTexture> texture =
            MakeTexture(2, 2, kFormatA8R8G8B8, {kFourTexels[0], kFourTexels[1], kFourTexels[2], kFourTexels[3]});
        EXPECT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
        EXPECT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, kAddressClamp), kResultOk);
        EXPECT_EQ(m_spDevice->SetSamplerState(0, kSampAddressV, kAddressClamp), kResultOk);
        SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
        SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
        return texture;
    }

    void DrawScreenQuad(std::uint32_t color, float u = 0.5f, float v = 0.5f) {
        // Pixel centres lie on whole numbers, so a quad from -0.5 to 15.5 covers pixels 0 to 15
        // exactly. All four corners carry the same colour and coordinates; every pixel therefore
        // gets the same result and one read is enough.
        const float e = static_cast<float>(kSize) - 0.5f;
        DrawVertices<ScreenVertex>(*m_spDevice, kScreenFvf, kPrimitiveTriangleStrip,
                                   {{-0.5f, -0.5f, 0, 1, color, u, v},
                                    {e, -0.5f, 0, 1, color, u, v},
                                    {-0.5f, e, 0, 1, color, u, v},
                                    {e, e, 0, 1, color, u, v}},
                                   2);
    }

    // Reads a rectangle of one pixel; its right and bottom edges are exclusive.
    std::uint32_t Pixel(int x, int y) { return ReadPixels(*m_spDevice, GfxRect{x, y, x + 1, y + 1})[0]; }

    // The camera looks at a quad filling the viewport, `depth` away.
    void LookAtQuadAt(float depth) {
        // The quads lie at world z 0, so the view moves them `depth` along z. The projection keeps
        // x and y, and they fill the viewport at any depth.
        ASSERT_EQ(m_spDevice->SetTransform(kTransformView, Translation(0, 0, depth)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTransform(kTransformProjection, FlatProjection()), kResultOk);
    }

    // Corners in strip order: top left, top right, bottom left, bottom right. Camera y points up,
    // so y = 1 is the top row of the target. Expected corner colours elsewhere use the same order.
    static std::vector<LitVertex> Quad(const r::Vec3& normal, std::uint32_t color) {
        return {{-1, 1, 0, normal.x, normal.y, normal.z, color},
                {1, 1, 0, normal.x, normal.y, normal.z, color},
                {-1, -1, 0, normal.x, normal.y, normal.z, color},
                {1, -1, 0, normal.x, normal.y, normal.z, color}};
    }

    // The reference's pixel (x, y) of a strip quad whose four vertices (top left, top right,
    // bottom left, bottom right) have the colours given.
    static r::Color InterpolatedColor(const std::array<r::Color, 4>& corners, int x, int y) {
        // Corners in pixels. Clip -1 lands on 0 and 1 on 16, and pixel centres are whole numbers,
        // so pixel 8 is exactly halfway.
        const std::array<std::array<float, 2>, 4> screen = {{{0, 0}, {16, 0}, {0, 16}, {16, 16}}};
        // The two triangles of the strip; the second is listed as 1, 3, 2 so that it winds the
        // same way as the first.
        const std::array<std::array<int, 3>, 2> triangles = {{{0, 1, 2}, {1, 3, 2}}};
        for (const auto& t : triangles) {
            const std::array<std::array<float, 2>, 3> points = {screen[t[0]], screen[t[1]], screen[t[2]]};
            float channels[4];
            bool inside = true;
            for (int c = 0; c < 4 && inside; ++c) {
                auto channel = [&](const r::Color& color) { return c == 0 ? color.r : c == 1 ? color.g : c == 2 ? color.b : color.a; };
                // Interpolate says whether the point lies in the triangle and writes one channel.
                // When it does not, the loop stops and the second triangle is tried.
                inside = r::Interpolate(points, {channel(corners[t[0]]), channel(corners[t[1]]), channel(corners[t[2]])},
                                        static_cast<float>(x), static_cast<float>(y), channels[c]);
            }
            // The first triangle containing the pixel wins. On the shared diagonal both give the
            // same value, as it depends there on the two common corners alone.
            if (inside) return {channels[0], channels[1], channels[2], channels[3]};
        }
        // Reached when neither triangle covers the pixel; the pixels asked for lie inside the
        // quad.
        return {};
    }
    static std::uint32_t InterpolatedPixel(const std::array<r::Color, 4>& corners, int x, int y) {
        return r::ToArgb(InterpolatedColor(corners, x, y));
    }

    GfxPtr<GfxDevice> m_spDevice;
};

// Runs each stage list on the device and through the reference's cascade with the same diffuse,
// texel, factor and specular, and compares one pixel. The texel is the same on all stages, so the
// cases differ in operations and arguments alone.
TEST_F(FfPipelineTest, EachStageOperationAndArgumentGivesTheReferencesPixel) {
    struct Case {
        const char* m_pcName;
        // May be shorter than eight; the drawing loop disables the stages after its end.
        std::vector<r::Stage> m_kStages;
        std::uint32_t m_uiDiffuse;
        std::uint32_t m_uiTexel;
        std::uint32_t m_uiFactor;
        // Zero by default, so only the case that reads the specular colour has to give one.
        std::uint32_t m_uiSpecular = 0;
    };
    const std::vector<Case> cases = {
        {"select texture", {{kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse}}, 0xFF204060, 0x80C08040, 0},
        {"select second", {{kTopSelectArg2, kTaTexture, kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse}}, 0x70204060, 0x80C08040, 0},
        {"modulate", {{kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse}}, 0xC080FF40, 0x80C08040, 0},
        {"modulate 2x", {{kTopModulate2x, kTaTexture, kTaDiffuse, kTopModulate2x, kTaTexture, kTaDiffuse}}, 0x60804020, 0x80C08040, 0},
        {"add", {{kTopAdd, kTaTexture, kTaDiffuse, kTopAdd, kTaTexture, kTaDiffuse}}, 0x30604020, 0x40C08040, 0},
        {"texture factor", {{kTopModulate, kTaTFactor, kTaDiffuse, kTopSelectArg1, kTaTFactor, 0}}, 0xFFFF8040, 0, 0x6080C0FF},
        {"blend by texture alpha", {{kTopBlendTextureAlpha, kTaTexture, kTaTFactor, kTopBlendTextureAlpha, kTaTexture, kTaDiffuse}},
         0x20FFFFFF, 0x40FF0000, 0xFF0000FF},
        // Neither argument is the texture, yet its alpha weighs the second.
        {"blend by premultiplied texture alpha",
         {{kTopBlendTextureAlphaPm, kTaTFactor, kTaDiffuse, kTopBlendTextureAlphaPm, kTaTFactor, kTaDiffuse}},
         0x80C08040, 0x40FF0000, 0x20204010},
        {"alpha replicated", {{kTopModulate, kTaTexture | kTaAlphaReplicate, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}},
         0xFFFF8040, 0x80123456, 0},
        {"current carries on",
         {{kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, 0},
          {kTopAdd, kTaCurrent, kTaTFactor, kTopModulate, kTaCurrent, kTaTFactor}},
         0xFF8080FF, 0xC0804020, 0x80201008},
        {"disabled stage ends the cascade",
         {{kTopSelectArg1, kTaTFactor, 0, kTopSelectArg1, kTaTFactor, 0},
          {kTopDisable, 0, 0, kTopDisable, 0, 0},
          {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0}},
         0xFF000000, 0xFFFFFFFF, 0xC0408020},
        {"eight stages",
         std::vector<r::Stage>(8, r::Stage{kTopModulate, kTaCurrent, kTaTexture, kTopModulate, kTaCurrent, kTaTexture}),
         0xFFFFFFFF, 0xF0F8E8FC, 0},
        // The third argument weighs the first against the second, or is added to their product.
        {"lerp by factor", {{kTopLerp, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, 0, kTaTFactor, 0}},
         0xFF0000FF, 0xFFFF0000, 0x40404040},
        {"lerp by factor alpha replicated",
         {{kTopLerp, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, 0, kTaTFactor | kTaAlphaReplicate, 0}},
         0xFF0000FF, 0xFFFF0000, 0xC0FF0000},
        {"lerp by complemented texture",
         {{kTopLerp, kTaTFactor, kTaDiffuse, kTopLerp, kTaTFactor, kTaDiffuse, kTaTexture | kTaComplement,
           kTaTexture | kTaComplement}},
         0x20FF8000, 0x40204080, 0xE00080FF},
        {"multiply add", {{kTopMultiplyAdd, kTaTexture, kTaTFactor, kTopMultiplyAdd, kTaTexture, kTaTFactor, kTaDiffuse, kTaDiffuse}},
         0x20104020, 0x80808080, 0x40FF4080},
        {"multiply add complemented",
         {{kTopMultiplyAdd, kTaTexture, kTaTFactor, kTopSelectArg1, kTaDiffuse, 0, kTaDiffuse | kTaComplement, 0}},
         0x80C0E0F0, 0x80408040, 0x40804020},
        {"multiply add onto current",
         {{kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0},
          {kTopMultiplyAdd, kTaDiffuse, kTaTFactor, kTopMultiplyAdd, kTaDiffuse, kTaTFactor, kTaCurrent, kTaCurrent}},
         0x40808080, 0x20102030, 0x80404040},
        {"modulate 4x", {{kTopModulate4x, kTaTexture, kTaDiffuse, kTopModulate4x, kTaTexture, kTaDiffuse}}, 0x40402010, 0x30204080, 0},
        {"add signed", {{kTopAddSigned, kTaTexture, kTaDiffuse, kTopAddSigned, kTaTexture, kTaDiffuse}}, 0x60804020, 0x80C06090, 0},
        {"add signed 2x", {{kTopAddSigned2x, kTaTexture, kTaDiffuse, kTopAddSigned2x, kTaTexture, kTaDiffuse}}, 0x60804020, 0x80C06090, 0},
        {"subtract", {{kTopSubtract, kTaTexture, kTaDiffuse, kTopSubtract, kTaTexture, kTaDiffuse}}, 0x30204060, 0x80C08070, 0},
        {"add smooth", {{kTopAddSmooth, kTaTexture, kTaDiffuse, kTopAddSmooth, kTaTexture, kTaDiffuse}}, 0x80808080, 0x40C04020, 0},
        // After a first stage current and diffuse differ, so each blend shows whose alpha it weighs by.
        {"blend by diffuse alpha",
         {{kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0},
          {kTopBlendDiffuseAlpha, kTaTFactor, kTaDiffuse, kTopBlendDiffuseAlpha, kTaTFactor, kTaDiffuse}},
         0x4000FF00, 0xC0000000, 0x80FF0000},
        {"blend by current alpha",
         {{kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0},
          {kTopBlendCurrentAlpha, kTaTFactor, kTaDiffuse, kTopBlendCurrentAlpha, kTaTFactor, kTaDiffuse}},
         0x4000FF00, 0xC0000000, 0x80FF0000},
        {"blend by factor alpha", {{kTopBlendFactorAlpha, kTaTexture, kTaDiffuse, kTopBlendFactorAlpha, kTaTexture, kTaDiffuse}},
         0xFF0000FF, 0x80FF0000, 0x40000000},
        {"modulate alpha add colour", {{kTopModulateAlphaAddColor, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}},
         0xFF80C0FF, 0x80402010, 0},
        {"modulate colour add alpha", {{kTopModulateColorAddAlpha, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}},
         0xFF8080FF, 0x40804020, 0},
        {"modulate inverse alpha add colour",
         {{kTopModulateInvAlphaAddColor, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}}, 0xFF8080FF, 0xC0402010, 0},
        {"modulate inverse colour add alpha",
         {{kTopModulateInvColorAddAlpha, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}}, 0xFF80FF80, 0x40C08040, 0},
        {"dot product", {{kTopDotProduct3, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaDiffuse, 0}}, 0xFFA0C060, 0xFFC08040, 0},
        {"specular argument", {{kTopAdd, kTaDiffuse, kTaSpecular, kTopSelectArg1, kTaDiffuse, 0}}, 0xFF402010, 0, 0, 0x00103050},
        // Each stage's result is clamped before the next reads it.
        {"clamped between stages",
         {{kTopAdd, kTaTexture, kTaDiffuse, kTopAdd, kTaTexture, kTaDiffuse},
          {kTopSubtract, kTaCurrent, kTaTFactor, kTopSubtract, kTaCurrent, kTaTFactor}},
         0xC0C0C0C0, 0xC0C0C0C0, 0x80808080},
        // The first stage writes the temporary register and leaves current for the next.
        {"result in the temporary register",
         {{kTopSelectArg1, kTaTFactor, 0, kTopSelectArg1, kTaTFactor, 0, 0, 0, kTaTemp},
          {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0},
          {kTopAdd, kTaCurrent, kTaTemp, kTopAdd, kTaCurrent, kTaTemp}},
         0xFF000000, 0x40204060, 0x20402010},
    };
    // The shared screen vertex has no second colour, so this layout adds it between diffuse and
    // coordinates: 32 bytes, matching the format given to the draw.
    struct SpecularVertex {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiDiffuse, m_uiSpecular;
        float m_fU, m_fV;
    };
    const float e = static_cast<float>(kSize) - 0.5f;
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        // With a single texel the coordinates do not matter, and a filter could not mix in another
        // colour.
        GfxPtr<GfxTexture> texture = MakeTexture(1, 1, kFormatA8R8G8B8, {test.m_uiTexel});
        for (std::uint32_t stage = 0; stage < 8; ++stage) {
            ASSERT_EQ(m_spDevice->SetTexture(stage, texture.Get()), kResultOk);
            // Stages past the list are disabled each time; after the case with eight stages the
            // rest would otherwise go on working in the next case.
            SetStage(stage, stage < test.m_kStages.size() ? test.m_kStages[stage] : r::Stage{kTopDisable, 0, 0, kTopDisable, 0, 0});
        }
        ASSERT_EQ(m_spDevice->SetRenderState(kRsTextureFactor, test.m_uiFactor), kResultOk);
        const std::uint32_t d = test.m_uiDiffuse, sp = test.m_uiSpecular;
        DrawVertices<SpecularVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex1, kPrimitiveTriangleStrip,
                                     {{-0.5f, -0.5f, 0, 1, d, sp, 0.5f, 0.5f},
                                      {e, -0.5f, 0, 1, d, sp, 0.5f, 0.5f},
                                      {-0.5f, e, 0, 1, d, sp, 0.5f, 0.5f},
                                      {e, e, 0, 1, d, sp, 0.5f, 0.5f}},
                                     2);
        // The reference takes one texel for each stage, and all eight stages here have the same
        // texture.
        const std::vector<r::Color> texels(8, r::FromArgb(test.m_uiTexel));
        // For "modulate", red is C0 * 80 / FF = 0x60, green 80 * FF / FF = 0x80, blue 40 * 40 / FF
        // = 0x10 and alpha 80 * C0 / FF = 0x60, so the pixel should be near 0x60608010.
        const r::Color expected = r::Cascade(test.m_kStages, r::FromArgb(test.m_uiDiffuse), r::FromArgb(test.m_uiSpecular),
                                             texels, r::FromArgb(test.m_uiFactor));
        EXPECT_TRUE(Near(Pixel(8, 8), r::ToArgb(expected))) << test.m_pcName;
        // Frees the stages of this case's texture before its last pointer goes at the end of the
        // round.
        for (std::uint32_t stage = 0; stage < 8; ++stage) ASSERT_EQ(m_spDevice->SetTexture(stage, nullptr), kResultOk);
    }
}

// Stage 0's texel is an offset rather than a colour: it shifts the coordinates stage 1 looks up
// with. The test works out by hand which of the four target texels the shifted coordinates hit,
// and lets the reference's cascade finish the colour.
TEST_F(FfPipelineTest, BumpStagesMoveTheNextStagesLookupAndScaleItsColourByLuminance) {
    // The next stage's texture: half red and green on the top row, blue and white below; its
    // coordinates (0.25, 0.25) fall on half red until the bump moves them by about 0.5.
    const std::uint32_t targetTexels[4] = {0xFF800000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    GfxPtr<GfxTexture> target =
        MakeTexture(2, 2, kFormatA8R8G8B8, {targetTexels[0], targetTexels[1], targetTexels[2], targetTexels[3]});
    // A shift may push a coordinate out of 0..1. Clamping keeps "moved left stays" on the left
    // texel: 0.25 - 0.504 is below 0 and becomes 0, where wrapping would reach the right one.
    ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressU, kAddressClamp), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressV, kAddressClamp), kResultOk);
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiOperation;
        std::uint32_t m_uiFormat;
        std::uint32_t m_uiBumpTexel;  // V8U8: u low byte; X8L8V8U8: u, v, luminance
        std::uint32_t m_uiBytes;
        float m_fM00;
        // Scale and offset matter only for the luminance operation; the plain bump cases set them
        // to 0.
        float m_fScale, m_fOffset;
        // These come last with defaults, so the cases that use m00 alone need not list them.
        float m_fM01 = 0, m_fM10 = 0, m_fM11 = 0;
    };
    const Case cases[] = {
        {"no movement", kTopBumpEnvMap, kFormatV8U8, 0x0040, 2, 0.0f, 0, 0},
        {"moved right", kTopBumpEnvMap, kFormatV8U8, 0x0040, 2, 1.0f, 0, 0},
        {"moved left stays", kTopBumpEnvMap, kFormatV8U8, 0x00C0, 2, 1.0f, 0, 0},
        {"luminance", kTopBumpEnvMapLuminance, kFormatX8L8V8U8, 0x00800040, 4, 1.0f, 1.0f, 0.25f},
        {"luminance factor held at one", kTopBumpEnvMapLuminance, kFormatX8L8V8U8, 0x00800040, 4, 0.0f, 2.0f, 0.5f},
        // The matrix's first index is the bump component, the second the coordinate it moves.
        {"v through m10 moves right", kTopBumpEnvMap, kFormatV8U8, 0x4000, 2, 0.0f, 0, 0, 0.0f, 1.0f, 0.0f},
        {"u through m01 moves down", kTopBumpEnvMap, kFormatV8U8, 0x0040, 2, 0.0f, 0, 0, 1.0f, 0.0f, 0.0f},
        {"v through m11 moves down", kTopBumpEnvMap, kFormatV8U8, 0x4000, 2, 0.0f, 0, 0, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& test : cases) {
        // The two-byte format holds u and v; the four-byte one adds the luminance in its third
        // byte.
        GfxPtr<GfxTexture> bump = MakeTexture(1, 1, test.m_uiFormat, {test.m_uiBumpTexel}, test.m_uiBytes);
        ASSERT_TRUE(bump) << test.m_pcName;
        ASSERT_EQ(m_spDevice->SetTexture(0, bump.Get()), kResultOk);
        ASSERT_EQ(m_spDevice->SetTexture(1, target.Get()), kResultOk);
        SetStage(0, {test.m_uiOperation, kTaTexture, kTaCurrent, kTopSelectArg1, kTaDiffuse, 0});
        // Stage 1 shows the shifted texel's colour unchanged, so the pixel tells where the lookup
        // fell. Its alpha comes from current, the diffuse alpha that stage 0 passed on.
        SetStage(1, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaCurrent, 0});
        SetStage(2, {kTopDisable, 0, 0, kTopDisable, 0, 0});
        // The four matrix entries are written in each round, since an entry left from the previous
        // case would move the lookup as well.
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvMat00, Bits(test.m_fM00)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvMat01, Bits(test.m_fM01)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvMat10, Bits(test.m_fM10)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvMat11, Bits(test.m_fM11)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvLScale, Bits(test.m_fScale)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssBumpEnvLOffset, Bits(test.m_fOffset)), kResultOk);
        DrawScreenQuad(0xFFFFFFFF, 0.25f, 0.25f);

        // u' = u + m00 du + m10 dv and v' = v + m01 du + m11 dv; the luminance factor is L
        // times scale plus offset, clamped.
        const auto du = static_cast<float>(static_cast<std::int8_t>(test.m_uiBumpTexel & 0xFF)) / 127.0f;
        // The components are signed bytes: 0x40 is 64, or 0.504, and 0xC0 is -64, or -0.504. With
        // m00 = 1 the first gives u = 0.25 + 0.504 = 0.754, the right-hand texel.
        const auto dv = static_cast<float>(static_cast<std::int8_t>((test.m_uiBumpTexel >> 8) & 0xFF)) / 127.0f;
        const float u = std::clamp(0.25f + test.m_fM00 * du + test.m_fM10 * dv, 0.0f, 1.0f);
        const float v = std::clamp(0.25f + test.m_fM01 * du + test.m_fM11 * dv, 0.0f, 1.0f);
        // Point sampling of a 2 x 2 texture: a coordinate of at least 0.5 takes the second column
        // or the lower row. u 0.754 and v 0.25 give index 1, green.
        r::Color texel = r::FromArgb(targetTexels[(v >= 0.5f ? 2 : 0) + (u >= 0.5f ? 1 : 0)]);
        if (test.m_uiOperation == kTopBumpEnvMapLuminance) {
            const float luminance = static_cast<float>((test.m_uiBumpTexel >> 16) & 0xFF) / 255.0f;
            // Luminance 0x80 is 0.502. Scale 1 and offset 0.25 give the factor 0.752; scale 2 and
            // offset 0.5 give 1.504, which is held at 1.
            const float factor = std::clamp(luminance * test.m_fScale + test.m_fOffset, 0.0f, 1.0f);
            // The factor dims the colour channels and leaves alpha alone.
            texel = {texel.r * factor, texel.g * factor, texel.b * factor, texel.a};
        }
        // The reference receives the texel already shifted and dimmed as stage 1's, and an empty
        // one for stage 0, so its cascade has no bump arithmetic left to do.
        const r::Color expected = r::Cascade({{test.m_uiOperation, 0, 0, kTopSelectArg1, kTaDiffuse, 0},
                                              {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaCurrent, 0}},
                                             r::FromArgb(0xFFFFFFFF), {}, {r::Color{}, texel}, {});
        EXPECT_TRUE(Near(Pixel(8, 8), r::ToArgb(expected))) << test.m_pcName;
    }
}

// One lighting set-up. The test fills both the device's lights and the reference's from it, so the
// two cannot drift apart.
struct LightCase {
    const char* m_pcName;
    std::vector<r::Light> m_kLights;  // camera space; the device is given them in world space
    r::Vec3 m_kNormal;
    bool m_bSpecular = false;
    bool m_bLocalViewer = false;
    std::uint32_t m_uiSource = 0;  // material sources of emissive, ambient and diffuse
};

// The base of all the lights here. Diffuse differs from channel to channel, so swapped channels
// would show in the result.
r::Light Directional(r::Vec3 direction) {
    r::Light light;
    light.m_uiType = kLightDirectional;
    light.m_kDirection = direction;
    light.m_kDiffuse = {0.9f, 0.7f, 0.5f, 1};
    light.m_kSpecular = {0.6f, 0.6f, 0.6f, 1};
    light.m_kAmbient = {0.1f, 0.05f, 0.0f, 1};
    return light;
}

// Takes its colours from the directional light and adds distance. The attenuation is 1 / (0.5 +
// 0.2 d + 0.05 d * d), so at distance 2 it is 1 / 1.1 = 0.91; past the range the light gives
// nothing.
r::Light Point(r::Vec3 position, float range) {
    r::Light light = Directional({});
    light.m_uiType = kLightPoint;
    light.m_kPosition = position;
    light.m_fRange = range;
    light.m_fAtt0 = 0.5f;
    light.m_fAtt1 = 0.2f;
    light.m_fAtt2 = 0.05f;
    return light;
}

// Sits at the camera and shines along its axis. The attenuation is constant at 1, so any fall of
// light comes from the cones alone. The two angles are full cone angles: a point at angle a from
// the axis is on the edge when the angle is 2a.
r::Light Spot(float theta, float phi) {
    r::Light light = Point({0, 0, 0}, 100);
    light.m_uiType = kLightSpot;
    light.m_kDirection = {0, 0, 1};
    light.m_fAtt0 = 1;
    light.m_fAtt1 = 0;
    light.m_fAtt2 = 0;
    light.m_fTheta = theta;
    light.m_fPhi = phi;
    light.m_fFalloff = 2;
    return light;
}

TEST_F(FfPipelineTest, LitQuadsMatchTheReferencePerVertexLighting) {
    constexpr float kDepth = 5;
    // The corners of the quad are sqrt(27) from the camera: cos of the angle to the axis 0.962.
    const float corner = std::acos(kDepth / std::sqrt(27.0f));
    // Lighting is worked out at the corners, which all lie at about 0.276 radians from the axis.
    // Each spot case places its cones around twice that angle. With the outer cone just inside the
    // corners, even the middle of the quad on the light's axis stays unlit by it, since it is
    // interpolated from the corners.
    const std::vector<LightCase> cases = {
        {"directional", {Directional({0, 0, 1})}, {0, 0, -1}},
        {"directional at an angle", {Directional({0.6f, 0, 0.8f})}, {0, 0, -1}},
        {"directional given at any length", {Directional({1.8f, 0, 2.4f})}, {0, 0, -1}},
        {"two lights", {Directional({0.6f, 0, 0.8f}), Directional({-0.6f, 0.0f, 0.8f})}, {0, 0, -1}},
        {"point with attenuation", {Point({0.5f, 0.5f, 3}, 10)}, {0, 0, -1}},
        {"point out of range", {Point({0, 0, 3}, 1.5f)}, {0, 0, -1}},
        {"spot inside", {Spot(2 * corner + 0.2f, 2 * corner + 0.6f)}, {0, 0, -1}},
        {"spot between the cones", {Spot(0.0f, 2 * corner + 0.3f)}, {0, 0, -1}},
        {"spot at the outer edge", {Spot(0.0f, 2 * corner)}, {0, 0, -1}},
        {"spot outside", {Spot(0.0f, 2 * corner - 0.2f)}, {0, 0, -1}},
        {"specular", {Directional({0.3f, 0.1f, 0.95f})}, {0, 0, -1}, true},
        {"specular with a local viewer", {Point({0.5f, 0, 3}, 10)}, {0, 0, -1}, true, true},
        {"specular off", {Directional({0.3f, 0.1f, 0.95f})}, {0, 0, -1}, false},
        // Its halfway vector still leans towards the normal, but the light is behind the surface.
        {"no specular from a light behind the surface", {Directional({-1, 0, -0.01f})}, {0, 0, -1}, true},
        {"colours from the vertex", {Directional({0.6f, 0, 0.8f})}, {0, 0, -1}, false, false, 1},
        {"eight lights", std::vector<r::Light>(8, Directional({0.2f, 0.2f, 0.96f})), {0, 0, -1}},
    };
    // Differs from the material's colours in every channel, alpha included, so the case that takes
    // colours from the vertex gives a clearly different pixel.
    constexpr std::uint32_t kVertexColor = 0xC0306090;
    r::Lighting lighting;
    // Must stay equal to the ambient render state set on the device below.
    lighting.m_kGlobalAmbient = r::FromArgb(0xFF201008);
    // A reference into the reference's own settings: the values filled in here serve both sides,
    // once through `lighting` and once through SetMaterial.
    GfxMaterial& material = lighting.m_kMaterial;
    material.m_kDiffuse = {0.8f, 0.6f, 0.4f, 0.75f};
    material.m_kAmbient = {1, 1, 1, 1};
    material.m_kSpecular = {1, 0.5f, 0.25f, 1};
    material.m_kEmissive = {0.05f, 0.1f, 0.0f, 0};
    material.m_fPower = 8;
    ASSERT_EQ(m_spDevice->SetMaterial(material), kResultOk);
    LookAtQuadAt(kDepth);
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 1), kResultOk);
    // Left on for all cases. With source 0 the material is still used, so the vertex colour counts
    // only in the case that names it.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsColorVertex, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbient, 0xFF201008), kResultOk);
    for (const LightCase& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        for (std::uint32_t i = 0; i < 8; ++i) {
            const bool on = i < test.m_kLights.size();
            // Lights past the case's list are switched off; the second light of "two lights" would
            // otherwise still shine on the next case.
            ASSERT_EQ(m_spDevice->LightEnable(i, on), kResultOk);
            if (!on) continue;
            const r::Light& l = test.m_kLights[i];
            GfxLight light;
            light.m_uiType = l.m_uiType;
            light.m_kDiffuse = {l.m_kDiffuse.r, l.m_kDiffuse.g, l.m_kDiffuse.b, l.m_kDiffuse.a};
            light.m_kSpecular = {l.m_kSpecular.r, l.m_kSpecular.g, l.m_kSpecular.b, l.m_kSpecular.a};
            light.m_kAmbient = {l.m_kAmbient.r, l.m_kAmbient.g, l.m_kAmbient.b, l.m_kAmbient.a};
            // The view adds kDepth to z, so a light at camera z 3 has to be placed at world z -2.
            // Its direction needs no change, because the view only shifts.
            light.m_kPosition = {l.m_kPosition.x, l.m_kPosition.y, l.m_kPosition.z - kDepth};
            light.m_kDirection = {l.m_kDirection.x, l.m_kDirection.y, l.m_kDirection.z};
            light.m_fRange = l.m_fRange;
            light.m_fFalloff = l.m_fFalloff;
            light.m_fAttenuation0 = l.m_fAtt0;
            light.m_fAttenuation1 = l.m_fAtt1;
            light.m_fAttenuation2 = l.m_fAtt2;
            light.m_fTheta = l.m_fTheta;
            light.m_fPhi = l.m_fPhi;
            ASSERT_EQ(m_spDevice->SetLight(i, light), kResultOk);
        }
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSpecularEnable, test.m_bSpecular ? 1 : 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLocalViewer, test.m_bLocalViewer ? 1 : 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsEmissiveMaterialSource, test.m_uiSource), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbientMaterialSource, test.m_uiSource), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDiffuseMaterialSource, test.m_uiSource), kResultOk);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad(test.m_kNormal, kVertexColor), 2);

        lighting.m_kLights = test.m_kLights;
        lighting.m_bSpecular = test.m_bSpecular;
        lighting.m_bLocalViewer = test.m_bLocalViewer;
        // One source number drives all three colours, matching the three render states above. The
        // specular source keeps its default.
        lighting.m_uiEmissiveSource = lighting.m_uiAmbientSource = lighting.m_uiDiffuseSource = test.m_uiSource;
        std::array<r::Color, 4> diffuse;
        std::array<r::Color, 4> specular;
        // The corners in camera space, in the same order as Quad; the results must line up with
        // the corner order InterpolatedColor expects.
        const std::array<r::Vec3, 4> positions = {{{-1, 1, kDepth}, {1, 1, kDepth}, {-1, -1, kDepth}, {1, -1, kDepth}}};
        for (int i = 0; i < 4; ++i) {
            // The last argument is the vertex's specular colour, which this vertex format does not
            // have.
            const r::LitVertex lit = r::LightVertex(lighting, positions[i], test.m_kNormal, r::FromArgb(kVertexColor), {});
            diffuse[i] = lit.m_kDiffuse;
            specular[i] = lit.m_kSpecular;
        }
        // Five pixels spread over both triangles, the middle among them. A single pixel could
        // agree by chance if a corner were lit wrongly.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{8, 8}, std::pair{13, 3}, std::pair{3, 12}, std::pair{12, 13}}) {
            // Both colours are interpolated; specular is added per pixel, after the stages.
            r::Color expected = InterpolatedColor(diffuse, x, y);
            if (test.m_bSpecular) {
                const r::Color added = InterpolatedColor(specular, x, y);
                // Alpha comes from the diffuse colour alone; the specular alpha is not added.
                expected = {expected.r + added.r, expected.g + added.g, expected.b + added.b, expected.a};
            }
            EXPECT_TRUE(Near(Pixel(x, y), r::ToArgb(expected))) << test.m_pcName << " at " << x << "," << y;
        }
    }
}

// A vertex is moved by its world matrix first and the view after it.
TEST_F(FfPipelineTest, VerticesGoThroughTheWorldMatrixBeforeTheView) {
    GfxMatrix4 view = Translation(0, 0, 5);
    view.m_aafM[0][0] = view.m_aafM[1][1] = 0.5f;
    ASSERT_EQ(m_spDevice->SetTransform(kTransformView, view), kResultOk);
    ASSERT_EQ(m_spDevice->SetTransform(kTransformProjection, FlatProjection()), kResultOk);
    // The order shows in the position. World first gives (x + 0.4) / 2. View first would give x /
    // 2 + 0.4, with the edges at pixels 7.2 and 15.2, and pixel 6 below would be black.
    ASSERT_EQ(m_spDevice->SetTransform(kTransformWorld, Translation(0.4f, 0, 0)), kResultOk);
    PassDiffuse();
    DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad({0, 0, -1}, 0xFFFFFFFF), 2);
    // x becomes (x + 0.4) / 2: edges at camera x -0.3 and 0.7, pixels 5.6 and 13.6.
    EXPECT_EQ(Pixel(5, 8), kBlack);
    // The first whole pixel past 5.6; pixel 13 is likewise the last one before 13.6, so both edges
    // are checked from both sides.
    EXPECT_EQ(Pixel(6, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(13, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(14, 8), kBlack);
}

// Normals turn by the inverse transpose of the world-view matrix and keep the length that
// gives them unless normalizing is on.
TEST_F(FfPipelineTest, NormalsTurnByTheInverseTransposeOfTheWorldViewMatrix) {
    struct Case {
        const char* m_pcName;
        GfxMatrix4 m_kWorld;
        r::Vec3 m_kNormal;        // as the vertex gives it
        bool m_bNormalize;
        r::Vec3 m_kCameraNormal;  // what lighting sees
    };
    // Doubling x halves a normal's x under the inverse transpose: 0.6 becomes 0.3. The length is
    // then sqrt(0.09 + 0.64) = 0.8544, the divisor in the normalized case.
    GfxMatrix4 stretch;
    stretch.m_aafM[0][0] = 2;
    // The inverse transpose of this shear takes half of the normal's x off its y, so y goes from 0
    // to -0.3 while x and z stay.
    GfxMatrix4 shear;  // x gains half of y
    shear.m_aafM[1][0] = 0.5f;
    const Case cases[] = {
        {"stretched, not normalized", stretch, {0.6f, 0, -0.8f}, false, {0.3f, 0, -0.8f}},
        {"stretched, normalized", stretch, {0.6f, 0, -0.8f}, true, {0.3f / 0.8544f, 0, -0.8f / 0.8544f}},
        {"sheared", shear, {0.6f, 0, -0.8f}, false, {0.6f, -0.3f, -0.8f}},
    };
    // The light comes in at a slant in y, so the sheared normal's y counts: 0.8 * 0.8 - 0.6 * 0.3
    // = 0.46. A normal left unturned would give 0.64.
    r::Light light = Directional({0, -0.6f, 0.8f});
    light.m_kDiffuse = {0.5f, 0.5f, 0.5f, 1};
    // Without ambient from the light or from the render state, the pixel is the diffuse term alone
    // and follows the normal directly.
    light.m_kAmbient = {};
    r::Lighting lighting;
    lighting.m_kLights = {light};
    lighting.m_kMaterial.m_kDiffuse = {1, 1, 1, 1};
    ASSERT_EQ(m_spDevice->SetMaterial(lighting.m_kMaterial), kResultOk);
    // The same light again in the device's own type; a change to direction or colour has to be
    // made in both.
    GfxLight device;
    device.m_uiType = kLightDirectional;
    device.m_kDirection = {0, -0.6f, 0.8f};
    device.m_kDiffuse = {0.5f, 0.5f, 0.5f, 1};
    ASSERT_EQ(m_spDevice->SetLight(0, device), kResultOk);
    ASSERT_EQ(m_spDevice->LightEnable(0, true), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbient, 0), kResultOk);
    LookAtQuadAt(5);
    PassDiffuse();
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        // Stretching and shearing also move the quad's edges, but the centre stays at the origin,
        // so pixel (8, 8) is covered in every case.
        ASSERT_EQ(m_spDevice->SetTransform(kTransformWorld, test.m_kWorld), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsNormalizeNormals, test.m_bNormalize ? 1 : 0), kResultOk);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad(test.m_kNormal, 0xFFFFFFFF), 2);
        // The reference is handed the camera-space normal that is expected, so it does no turning
        // of its own. One point stands for the whole quad, since a directional light's diffuse
        // term does not depend on position.
        const r::LitVertex lit = r::LightVertex(lighting, {0, 0, 5}, test.m_kCameraNormal, {}, {});
        EXPECT_TRUE(Near(Pixel(8, 8), r::ToArgb(lit.m_kDiffuse))) << test.m_pcName;
    }
}

// Each material colour comes from the vertex colour its source names when colour-vertex is
// on and the vertex has that colour, else from the material.
TEST_F(FfPipelineTest, MaterialColoursComeFromTheVertexColoursTheirSourcesName) {
    // The lit vertex with a second colour after the first, 32 bytes, in the order the format with
    // kFvfSpecular gives.
    struct TwoColourVertex {
        float m_fX, m_fY, m_fZ;
        float m_fNx, m_fNy, m_fNz;
        std::uint32_t m_uiDiffuse, m_uiSpecular;
    };
    // Two clearly different colours, with different alphas too, so taking one for the other
    // changes the pixel.
    constexpr std::uint32_t kVertexDiffuse = 0xC0306090, kVertexSpecular = 0x80905020;
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiDiffuse, m_uiAmbient, m_uiEmissive, m_uiSpecular;
        bool m_bColorVertex;
        // Chooses the vertex format: when false the vertex has no second colour, and sources that
        // name it have nothing to read.
        bool m_bVertexSpecular;
    };
    const Case cases[] = {
        {"all from the material", kMcsMaterial, kMcsMaterial, kMcsMaterial, kMcsMaterial, true, true},
        {"diffuse from the vertex specular", kMcsColor2, kMcsMaterial, kMcsMaterial, kMcsMaterial, true, true},
        {"ambient from the vertex diffuse, emissive from its specular", kMcsMaterial, kMcsColor1, kMcsColor2, kMcsMaterial,
         true, true},
        {"specular from the vertex diffuse", kMcsMaterial, kMcsMaterial, kMcsMaterial, kMcsColor1, true, true},
        {"specular from the vertex specular", kMcsMaterial, kMcsMaterial, kMcsMaterial, kMcsColor2, true, true},
        {"colour-vertex off", kMcsColor2, kMcsColor1, kMcsColor2, kMcsColor1, false, true},
        {"no vertex specular", kMcsColor2, kMcsColor2, kMcsColor2, kMcsColor2, true, false},
    };
    // A light with both diffuse and specular parts, so that, with the ambient state and the
    // emissive colour, all four material colours have a share in the pixel.
    r::Light light = Directional({0.3f, 0.1f, 0.95f});
    r::Lighting lighting;
    lighting.m_kLights = {light};
    lighting.m_kGlobalAmbient = r::FromArgb(0xFF402010);
    lighting.m_bSpecular = true;
    GfxMaterial& material = lighting.m_kMaterial;
    material.m_kDiffuse = {0.5f, 0.4f, 0.3f, 0.6f};
    material.m_kAmbient = {0.3f, 0.6f, 0.9f, 1};
    material.m_kSpecular = {0.2f, 0.9f, 0.4f, 1};
    material.m_kEmissive = {0.1f, 0.0f, 0.2f, 0};
    material.m_fPower = 4;
    ASSERT_EQ(m_spDevice->SetMaterial(material), kResultOk);
    GfxLight device;
    device.m_uiType = kLightDirectional;
    // Copied field by field from the reference's light, because the two sides use different types.
    device.m_kDirection = {light.m_kDirection.x, light.m_kDirection.y, light.m_kDirection.z};
    device.m_kDiffuse = {light.m_kDiffuse.r, light.m_kDiffuse.g, light.m_kDiffuse.b, light.m_kDiffuse.a};
    device.m_kSpecular = {light.m_kSpecular.r, light.m_kSpecular.g, light.m_kSpecular.b, light.m_kSpecular.a};
    device.m_kAmbient = {light.m_kAmbient.r, light.m_kAmbient.g, light.m_kAmbient.b, light.m_kAmbient.a};
    ASSERT_EQ(m_spDevice->SetLight(0, device), kResultOk);
    ASSERT_EQ(m_spDevice->LightEnable(0, true), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsSpecularEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbient, 0xFF402010), kResultOk);
    LookAtQuadAt(5);
    PassDiffuse();
    const r::Vec3 normal{0, 0, -1};
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        // All five settings are written for each case, as each case gives its own mix of them.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsColorVertex, test.m_bColorVertex ? 1 : 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDiffuseMaterialSource, test.m_uiDiffuse), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbientMaterialSource, test.m_uiAmbient), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsEmissiveMaterialSource, test.m_uiEmissive), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSpecularMaterialSource, test.m_uiSpecular), kResultOk);
        if (test.m_bVertexSpecular) {
            std::vector<TwoColourVertex> quad;
            // Takes positions and normals from the common quad and adds the second colour to each
            // vertex.
            for (const LitVertex& v : Quad(normal, kVertexDiffuse)) {
                quad.push_back({v.m_fX, v.m_fY, v.m_fZ, v.m_fNx, v.m_fNy, v.m_fNz, kVertexDiffuse, kVertexSpecular});
            }
            DrawVertices<TwoColourVertex>(*m_spDevice, kLitFvf | kFvfSpecular, kPrimitiveTriangleStrip, quad, 2);
        } else {
            DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad(normal, kVertexDiffuse), 2);
        }
        // A source naming a colour the vertex lacks, or any source with colour-vertex off, is the material.
        auto source = [&](std::uint32_t which) {
            // In "no vertex specular" all four sources name the second colour; the vertex lacks
            // it, so the reference is told the material for all four. A source naming the first
            // colour is passed on, since both layouts carry that one.
            if (!test.m_bColorVertex || (which == kMcsColor2 && !test.m_bVertexSpecular)) return std::uint32_t{kMcsMaterial};
            return which;
        };
        lighting.m_uiDiffuseSource = source(test.m_uiDiffuse);
        lighting.m_uiAmbientSource = source(test.m_uiAmbient);
        lighting.m_uiEmissiveSource = source(test.m_uiEmissive);
        lighting.m_uiSpecularSource = source(test.m_uiSpecular);
        // Both vertex colours are handed over even when the format has no specular colour; the
        // sources resolved above keep the reference from reading the one that is absent.
        const r::LitVertex lit =
            r::LightVertex(lighting, {0, 0, 5}, normal, r::FromArgb(kVertexDiffuse), r::FromArgb(kVertexSpecular));
        // The specular part is added after the stages, which pass on diffuse only, and it leaves
        // alpha alone.
        const r::Color expected = {lit.m_kDiffuse.r + lit.m_kSpecular.r, lit.m_kDiffuse.g + lit.m_kSpecular.g,
                                   lit.m_kDiffuse.b + lit.m_kSpecular.b, lit.m_kDiffuse.a};
        EXPECT_TRUE(Near(Pixel(8, 8), r::ToArgb(expected))) << test.m_pcName;
    }
}

TEST_F(FfPipelineTest, LightingOffPassesTheVertexColourAndFlatShadingTakesTheFirstVertex) {
    LookAtQuadAt(5);
    PassDiffuse();
    std::vector<LitVertex> quad = Quad({0, 0, -1}, 0xFF00FF00);
    // Only the top left corner is red; the other three stay green, so any pixel's share of red
    // tells the weight of that corner.
    quad[0].m_uiColor = 0xFFFF0000;
    DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, quad, 2);
    const std::array<r::Color, 4> corners = {r::FromArgb(0xFFFF0000), r::FromArgb(0xFF00FF00), r::FromArgb(0xFF00FF00),
                                             r::FromArgb(0xFF00FF00)};
    // At (3, 3) the red corner weighs 1 - 3/16 - 3/16 = 0.625, so red is about 159 and green about
    // 96.
    EXPECT_TRUE(Near(Pixel(3, 3), InterpolatedPixel(corners, 3, 3)));

    ASSERT_EQ(m_spDevice->SetRenderState(kRsShadeMode, kShadeFlat), kResultOk);
    DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, quad, 2);
    // Flat shading takes the first vertex of the triangle, the red one. OpenGL's own default is
    // the last vertex, which would make this pixel green.
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
    // The second triangle of the strip starts at its second vertex.
    EXPECT_EQ(Pixel(14, 14), 0xFF00FF00u);
}

// Draws the quad at known depths and compares with the reference's fog factor and mix. The table
// modes work from depth; the vertex mode works from depth or, with range fog, from the distance to
// the camera.
TEST_F(FfPipelineTest, FogAtKnownDepthsInEachMode) {
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiTableMode;
        // Takes effect only while the table mode is none, as the choice of `mode` below shows.
        std::uint32_t m_uiVertexMode;
        bool m_bRange;
        float m_fDepth;
    };
    const Case cases[] = {
        {"table linear near", kFogLinear, kFogNone, false, 3},
        {"table linear middle", kFogLinear, kFogNone, false, 6},
        {"table linear past the end", kFogLinear, kFogNone, false, 9.5f},
        {"table exp", kFogExp, kFogNone, false, 6},
        {"table exp2", kFogExp2, kFogNone, false, 6},
        {"vertex linear", kFogNone, kFogLinear, false, 6},
        {"vertex linear on distance", kFogNone, kFogLinear, true, 6},
    };
    // The linear factor is (9 - d) / 7: 0.857 at depth 3, 0.429 at 6, and held at 0 for 9.5. At
    // depth 6 the exponent is 0.9, so exp gives 0.407 and exp2 0.445.
    constexpr float kStart = 2, kEnd = 9, kDensity = 0.15f;
    // Fog leaves alpha alone, so the two alphas differ.
    constexpr std::uint32_t kFogColor = 0x202040FF, kColor = 0xC0FF8000;
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogColor, kFogColor), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogStart, Bits(kStart)), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnd, Bits(kEnd)), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogDensity, Bits(kDensity)), kResultOk);
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogTableMode, test.m_uiTableMode), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogVertexMode, test.m_uiVertexMode), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsRangeFogEnable, test.m_bRange ? 1 : 0), kResultOk);
        // The depths stay below 10, where the projection reaches depth 1; a quad beyond it would
        // be clipped away.
        LookAtQuadAt(test.m_fDepth);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad({0, 0, -1}, kColor), 2);
        // Every corner is at the same depth and distance, so the factor is the same everywhere.
        const float distance = test.m_bRange ? std::sqrt(2 + test.m_fDepth * test.m_fDepth) : test.m_fDepth;
        // A table mode takes precedence over the vertex mode. One of the two is set in every case,
        // so the reference does not see fog switched off.
        const std::uint32_t mode = test.m_uiTableMode != kFogNone ? test.m_uiTableMode : test.m_uiVertexMode;
        // With range fog at depth 6 the corner distance is sqrt(38) = 6.16 and the factor 0.405
        // instead of 0.429, far enough apart for the tolerance to tell them.
        const float factor = r::FogFactor(mode, kStart, kEnd, kDensity, distance);
        const std::uint32_t expected = r::ToArgb(r::ApplyFog(r::FromArgb(kColor), r::FromArgb(kFogColor), factor));
        EXPECT_TRUE(Near(Pixel(8, 8), expected)) << test.m_pcName;
    }
    // Pre-transformed vertices are never fogged.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogTableMode, kFogLinear), kResultOk);
    DrawScreenQuad(kColor);
    // Compared exactly, with fog still enabled: any mixing with the fog colour would change the
    // channels.
    EXPECT_EQ(Pixel(8, 8), kColor);
}

TEST_F(FfPipelineTest, AlphaTestKeepsPixelsAsEachCompareFunctionSays) {
    constexpr std::uint32_t kReference = 0x80;
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaTestEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, kReference), kResultOk);
    // Relies on the compare functions being numbered without gaps from never to always.
    for (std::uint32_t func = kCmpNever; func <= kCmpAlways; ++func) {
        // One below, equal and one above the reference value. Together they tell all the functions
        // apart: less passes the first alone, less-or-equal the first two.
        for (const std::uint32_t alpha : {kReference - 1, kReference, kReference + 1}) {
            ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
            ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaFunc, func), kResultOk);
            const std::uint32_t color = (alpha << 24) | 0x00FF00;
            DrawScreenQuad(color);
            // An exact comparison, since a pixel is either the drawn colour unchanged or, when
            // rejected, the clear colour.
            EXPECT_EQ(Pixel(8, 8), r::AlphaTestPasses(func, alpha, kReference) ? color : kBlack)
                << "function " << func << " alpha " << alpha;
        }
    }
}

// Tries every source factor with every destination factor over the same clear colour, comparing
// with the reference's blend.
TEST_F(FfPipelineTest, EveryBlendPairOverAKnownClearColour) {
    // Both alphas lie well away from 0 and 1; at those ends several factors would come out equal
    // and could not be told apart.
    constexpr std::uint32_t kClear = 0x80408040, kSource = 0x60C04080;
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaBlendEnable, 1), kResultOk);
    for (std::uint32_t source = kBlendZero; source <= kBlendSrcAlphaSat; ++source) {
        // Source-alpha-saturate is a source factor only.
        for (std::uint32_t destination = kBlendZero; destination < kBlendSrcAlphaSat; ++destination) {
            // Blending reads what is already in the target, so each pair needs the known colour
            // back first.
            ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
            ASSERT_EQ(m_spDevice->SetRenderState(kRsSrcBlend, source), kResultOk);
            ASSERT_EQ(m_spDevice->SetRenderState(kRsDestBlend, destination), kResultOk);
            DrawScreenQuad(kSource);
            // With source alpha and inverse source alpha, red is C0 * 60 / FF + 40 * 9F / FF = 72
            // + 40 = 112, or 0x70.
            const r::Color expected = r::Blend(r::FromArgb(kSource), r::FromArgb(kClear), source, destination);
            EXPECT_TRUE(Near(Pixel(8, 8), r::ToArgb(expected))) << source << " " << destination;
        }
    }
}

// Both-alpha sources choose the destination factor too; the blend factor comes from its state.
TEST_F(FfPipelineTest, BothAlphaAndBlendFactorPairsOverAKnownClearColour) {
    constexpr std::uint32_t kClear = 0x80408040, kSource = 0x60C04080, kFactor = 0x40806020;
    struct Case {
        // Here the expected pixels are given as numbers and do not come from the reference.
        std::uint32_t m_uiSource, m_uiDestination, m_uiExpected;
    };
    // The first two cases set a destination factor that must be ignored. Both-source-alpha uses 1
    // - 0x60 / FF for the destination: red is 72 + 40 = 0x70. The inverse form swaps the weights:
    // red is 120 + 24 = 0x90. With the blend factor as source factor, red is C0 * 80 / FF = 0x60.
    const Case cases[] = {
        {kBlendBothSrcAlpha, kBlendZero, 0x74706858},        {kBlendBothInvSrcAlpha, kBlendOne, 0x6C905868},
        {kBlendBlendFactor, kBlendZero, 0x18601810},         {kBlendInvBlendFactor, kBlendOne, 0xC8A0A8B0},
        {kBlendOne, kBlendBlendFactor, 0x80E07088},          {kBlendZero, kBlendInvBlendFactor, 0x60205038},
    };
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaBlendEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsBlendFactor, kFactor), kResultOk);
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kClear, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSrcBlend, test.m_uiSource), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDestBlend, test.m_uiDestination), kResultOk);
        DrawScreenQuad(kSource);
        EXPECT_TRUE(Near(Pixel(8, 8), test.m_uiExpected)) << test.m_uiSource << " " << test.m_uiDestination;
    }
}

TEST_F(FfPipelineTest, BorderAddressingSamplesTheBorderColourOutsideTheTexture) {
    constexpr std::uint32_t kTexel = 0xC0306090;
    // All four texels are equal, so a pixel is either this colour or the border's, wherever inside
    // the texture the lookup falls.
    GfxPtr<GfxTexture> texture = MakeTexture(2, 2, kFormatA8R8G8B8, {kTexel, kTexel, kTexel, kTexel});
    ASSERT_TRUE(texture);
    ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
    SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, kAddressBorder), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressV, kAddressBorder), kResultOk);
    struct Case {
        std::uint32_t m_uiBorder;
        float m_fU, m_fV;
        std::uint32_t m_uiExpected;
    };
    // Outside to the right, outside above, outside both ways with a transparent border, and last a
    // point inside, where the border colour must not appear.
    const Case cases[] = {
        {0x80FF4020, 1.5f, 0.5f, 0x80FF4020}, {0xFF00FF80, 0.5f, -0.5f, 0xFF00FF80},
        {0x00000000, 2.5f, 2.5f, 0x00000000}, {0x80FF4020, 0.5f, 0.5f, kTexel},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampBorderColor, test.m_uiBorder), kResultOk);
        // The clear colour differs from all the expected ones, so a draw that does nothing would
        // fail each case.
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        DrawScreenQuad(0xFFFFFFFF, test.m_fU, test.m_fV);
        EXPECT_TRUE(Near(Pixel(8, 8), test.m_uiExpected)) << std::hex << test.m_uiBorder << " at " << test.m_fU << ", " << test.m_fV;
    }
}

TEST_F(FfPipelineTest, MirrorAddressingReflectsEveryOtherRepeatOfTheTexture) {
    // Left texel red, right texel blue.
    GfxPtr<GfxTexture> texture = MakeTexture(2, 1, kFormatA8R8G8B8, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(texture);
    ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
    SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    // The texture is one texel high and v stays at 0.5, so only the u direction needs its mode
    // set.
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, kAddressMirror), kResultOk);
    struct Case {
        float m_fU;
        std::uint32_t m_uiExpected;
    };
    // Odd repeats run backwards: 1.25 reflects to 0.75, the blue texel, and 2.25 is 0.25 again.
    // Below zero, -0.25 reflects to 0.25, red, and -1.25 to 0.75, blue.
    for (const Case& test : {Case{0.25f, 0xFFFF0000}, Case{1.25f, 0xFF0000FF}, Case{2.25f, 0xFFFF0000},
                             Case{-0.25f, 0xFFFF0000}, Case{-1.25f, 0xFF0000FF}}) {
        DrawScreenQuad(0xFFFFFFFF, test.m_fU, 0.5f);
        EXPECT_EQ(Pixel(8, 8), test.m_uiExpected) << test.m_fU;
    }
}

// Anisotropic filtering blends neighbouring texels at least as linear filtering does.
TEST_F(FfPipelineTest, AnisotropicFilteringBlendsNeighbouringTexels) {
    GfxPtr<GfxTexture> texture = MakeTexture(2, 1, kFormatA8R8G8B8, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(texture);
    ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
    SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, kAddressClamp), kResultOk);
    // Linear comes first as the known result; anisotropic has to give the same. The coordinates
    // are equal at all corners, so a pixel's footprint has no direction to stretch in.
    for (const std::uint32_t filter : {kFilterLinear, kFilterAnisotropic}) {
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMagFilter, filter), kResultOk);
        // Both filters are set, so the result does not hang on whether the lookup counts as
        // enlarging or shrinking.
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampMinFilter, filter), kResultOk);
        // Halfway between the two texel centres.
        DrawScreenQuad(0xFFFFFFFF, 0.5f, 0.5f);
        // The texel centres are at 0.25 and 0.75, so u 0.5 weighs red and blue equally: FF / 2 in
        // each, about 0x80.
        EXPECT_TRUE(Near(Pixel(8, 8), 0xFF800080)) << filter;
    }
}

// The same texture on two stages: each stage samples with its own sampler's states.
TEST_F(FfPipelineTest, ATextureOnTwoStagesSamplesWithEachStagesOwnSamplerStates) {
    // Two pairs of coordinates, one for each stage, 36 bytes in all as the format with kFvfTex2
    // has it.
    struct TwoSetVertex {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_fU0, m_fV0, m_fU1, m_fV1;
    };
    // Left texel red, right texel blue.
    GfxPtr<GfxTexture> texture = MakeTexture(2, 1, kFormatA8R8G8B8, {0xFF800000, 0xFF000080});
    ASSERT_TRUE(texture);
    SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    // Adds its own sample to stage 0's, so the pixel shows both lookups at once. The texels are at
    // half brightness: red plus blue stays apart, while the same texel twice reaches full
    // brightness.
    SetStage(1, {kTopAdd, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, 0});
    SetStage(2, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    // Stage 1 reads the second coordinate pair. Both pairs hold the same values, so the addressing
    // mode is the only difference between the stages.
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssTexCoordIndex, 1), kResultOk);
    for (std::uint32_t stage = 0; stage < 2; ++stage) ASSERT_EQ(m_spDevice->SetTexture(stage, texture.Get()), kResultOk);
    struct Case {
        std::uint32_t m_uiAddress0, m_uiAddress1;
        std::uint32_t m_uiExpected;
    };
    // At u = 1.25 clamping takes the right texel, wrapping the left one.
    const Case cases[] = {
        {kAddressClamp, kAddressWrap, 0xFF800080},
        {kAddressWrap, kAddressClamp, 0xFF800080},
        {kAddressWrap, kAddressWrap, 0xFFFF0000},
        {kAddressClamp, kAddressClamp, 0xFF0000FF},
    };
    const float e = static_cast<float>(kSize) - 0.5f;
    for (const Case& test : cases) {
        // In OpenGL a texture object carries sampling settings of its own. If these states were
        // kept there, the later stage's mode would apply to both, and the two mixed cases would
        // fail.
        ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, test.m_uiAddress0), kResultOk);
        ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressU, test.m_uiAddress1), kResultOk);
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        DrawVertices<TwoSetVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex2, kPrimitiveTriangleStrip,
                                   {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f},
                                    {e, -0.5f, 0, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f},
                                    {-0.5f, e, 0, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f},
                                    {e, e, 0, 1, 0xFFFFFFFF, 1.25f, 0.5f, 1.25f, 0.5f}},
                                   2);
        EXPECT_TRUE(Near(Pixel(8, 8), test.m_uiExpected)) << test.m_uiAddress0 << " " << test.m_uiAddress1;
    }
}

// Moves a quad by a weighted mix of up to four world matrices that only shift along x. The mix is
// then a plain weighted sum of shifts, and it can be read from where the quad's edges fall.
TEST_F(FfPipelineTest, VertexBlendingMovesVerticesByTheWeightedWorldMatrices) {
    struct BlendVertex {
        float m_fX, m_fY, m_fZ;
        // Every vertex carries three weights whatever the blend state uses; the state decides how
        // many of them are read.
        float m_afWeights[3];
        std::uint32_t m_uiColor;
    };
    constexpr std::uint32_t kFvf = kFvfXyzB3 | kFvfDiffuse;
    // Shifts of each world matrix, in pixels (2 clip units are 16 pixels).
    const float shifts[4] = {0.3f, 2.1f, 4.7f, 6.2f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A shift in pixels divided by 8 is a shift in clip units: 2.1 pixels are 0.2625.
        ASSERT_EQ(m_spDevice->SetTransform(TransformWorldMatrix(i), Translation(shifts[i] / 8.0f, 0, 0)), kResultOk);
    }
    LookAtQuadAt(5);
    PassDiffuse();
    struct Case {
        std::uint32_t m_uiBlend;
        std::array<float, 3> m_afWeights;
    };
    // The first case has the same weights with blending off, where only the first matrix may
    // count. The next two differ in the first weight alone.
    const Case cases[] = {{kVbfDisable, {0.25f, 0.5f, 0.1f}},
                          {kVbf1Weights, {0.25f, 0.5f, 0.1f}},
                          {kVbf1Weights, {0.75f, 0.5f, 0.1f}},
                          {kVbf2Weights, {0.25f, 0.5f, 0.1f}},
                          {kVbf3Weights, {0.25f, 0.25f, 0.25f}}};
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsVertexBlend, test.m_uiBlend), kResultOk);
        const auto& w = test.m_afWeights;
        // The left half of the viewport before it is moved.
        const std::vector<BlendVertex> quad = {{-1, 1, 0, {w[0], w[1], w[2]}, 0xFFFFFFFF},
                                               {0, 1, 0, {w[0], w[1], w[2]}, 0xFFFFFFFF},
                                               {-1, -1, 0, {w[0], w[1], w[2]}, 0xFFFFFFFF},
                                               {0, -1, 0, {w[0], w[1], w[2]}, 0xFFFFFFFF}};
        DrawVertices<BlendVertex>(*m_spDevice, kFvf, kPrimitiveTriangleStrip, quad, 2);
        // Without blending the shift is that of the first matrix, 0.3 pixels.
        float shift = shifts[0];
        // The blend state's number is the number of weights read, and one matrix more takes part:
        // its weight is whatever is left to 1. For two weights 0.25 and 0.5 the shift is 0.25 *
        // 0.3 + 0.5 * 2.1 + 0.25 * 4.7 = 2.3 pixels.
        if (test.m_uiBlend != kVbfDisable) {
            float last = 1;
            shift = 0;
            for (std::uint32_t i = 0; i < test.m_uiBlend; ++i) {
                shift += w[i] * shifts[i];
                last -= w[i];
            }
            shift += last * shifts[test.m_uiBlend];
        }
        // Edges at shift and 8 + shift; pixel centres lie on whole numbers.
        const int first = static_cast<int>(std::ceil(shift));
        // With a shift of 2.3 the quad runs from 2.3 to 10.3 and covers pixels 3 to 10. Reading
        // one pixel on either side of both edges pins the shift down to less than a pixel.
        const int last = static_cast<int>(std::ceil(8 + shift)) - 1;
        EXPECT_EQ(Pixel(first - 1, 8), kBlack) << test.m_uiBlend << " shift " << shift;
        EXPECT_EQ(Pixel(first, 8), 0xFFFFFFFFu) << test.m_uiBlend << " shift " << shift;
        EXPECT_EQ(Pixel(last, 8), 0xFFFFFFFFu) << test.m_uiBlend << " shift " << shift;
        EXPECT_EQ(Pixel(last + 1, 8), kBlack) << test.m_uiBlend << " shift " << shift;
    }
}

// The first part lets the stage make its coordinates from the camera-space position, normal or
// reflection vector and compares the texel hit with the reference's. The second part gives three
// coordinates in the vertex and has the stage divide by the last.
TEST_F(FfPipelineTest, GeneratedAndProjectedCoordinatesLookUpTheReferencesTexel) {
    // The texels are plain, distinct colours and are compared exactly: a pixel names the quarter
    // of the texture that was hit.
    const std::uint32_t* texels = kFourTexels;
    const GfxPtr<GfxTexture> texture = ShowFourTexels();
    ASSERT_TRUE(texture);
    constexpr float kDepth = 5;
    LookAtQuadAt(kDepth);
    // u = x / 2 + 0.5 and v = 0.5 - y / 2 of the generated vector.
    GfxMatrix4 toTexture;
    toTexture.m_aafM[0][0] = 0.5f;
    toTexture.m_aafM[1][1] = -0.5f;
    toTexture.m_aafM[2][2] = 0.0f;
    toTexture.m_aafM[3][0] = 0.5f;
    toTexture.m_aafM[3][1] = 0.5f;
    ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0, toTexture), kResultOk);
    // Two coordinates leave the matrix, so what it does to z has no effect on the lookup.
    ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTextureTransformFlags, kTtfCount2), kResultOk);
    struct Case {
        const char* m_pcName;
        // Chooses which generated vector takes the place of the vertex's own coordinates; the
        // vertex format used here has none.
        std::uint32_t m_uiIndex;
        r::Vec3 m_kNormal;
        bool m_bLocalViewer;
    };
    const Case cases[] = {
        {"camera-space position", kTciCameraSpacePosition, {0, 0, -1}, false},
        {"camera-space normal to the upper right", kTciCameraSpaceNormal, {0.6f, 0.6f, -0.53f}, false},
        {"camera-space normal to the lower left", kTciCameraSpaceNormal, {-0.6f, -0.6f, -0.53f}, false},
        {"reflection vector", kTciCameraSpaceReflectionVector, {0.6f, 0, -0.8f}, false},
        {"reflection vector, local viewer", kTciCameraSpaceReflectionVector, {-0.3f, 0.3f, -0.9f}, true},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTexCoordIndex, test.m_uiIndex), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLocalViewer, test.m_bLocalViewer ? 1 : 0), kResultOk);
        // The normals are given to two digits and are not exactly of length 1. The device
        // normalizes them, and the reference's side does the same by dividing by `length`.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsNormalizeNormals, 1), kResultOk);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad(test.m_kNormal, 0xFFFFFFFF), 2);
        // One pixel in each quarter of the target.
        for (const auto& [x, y] : {std::pair{4, 4}, std::pair{12, 4}, std::pair{4, 12}, std::pair{12, 12}}) {
            // Values vary linearly between the corners only for position; the others are constant
            // across the quad, or for the local viewer nearly so: a pixel away from the texel edges is read.
            const r::Vec3 position{static_cast<float>(x) / 8.0f - 1.0f, 1.0f - static_cast<float>(y) / 8.0f, kDepth};
            // For the normal to the upper right, x and y of about 0.6 give u = 0.8 and v = 0.2, so
            // all four pixels show the top right texel.
            const float length = std::sqrt(test.m_kNormal.x * test.m_kNormal.x + test.m_kNormal.y * test.m_kNormal.y +
                                           test.m_kNormal.z * test.m_kNormal.z);
            const r::Vec3 normal{test.m_kNormal.x / length, test.m_kNormal.y / length, test.m_kNormal.z / length};
            const auto coords = r::TransformCoords(r::Generate(test.m_uiIndex, position, normal, test.m_bLocalViewer),
                                                   toTexture, 2, false);
            // Two texels each way: the doubled coordinate's whole part is the column. The clamp
            // does what the sampler's clamping does, for instance for a coordinate of exactly 1.
            const int column = std::clamp(static_cast<int>(std::floor(coords[0] * 2)), 0, 1);
            const int row = std::clamp(static_cast<int>(std::floor(coords[1] * 2)), 0, 1);
            EXPECT_EQ(Pixel(x, y), texels[row * 2 + column]) << test.m_pcName << " at " << x << "," << y;
        }
    }

    // Projected: (s, t, q) given per vertex, three coordinates through the identity, divided by q.
    struct ProjectedVertex {
        float m_fX, m_fY, m_fZ, m_fRhw;
        std::uint32_t m_uiColor;
        float m_fS, m_fT, m_fQ;
    };
    ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0, GfxMatrix4{}), kResultOk);
    // Returns the stage to the vertex's own first set; the loop left it on a generated vector.
    ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTexCoordIndex, 0), kResultOk);
    ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTextureTransformFlags, kTtfCount3 | kTtfProjected), kResultOk);
    const float e = static_cast<float>(kSize) - 0.5f;
    // Without the divide (1.5, 0.5) would clamp to the lower right texel.
    const float s = 1.5f, t = 0.5f, q = 2.0f;
    // The extra flag says the first set has three components. Without it the set would be read as
    // two, and the stride would not match this vertex.
    DrawVertices<ProjectedVertex>(*m_spDevice, kFvfXyzRhw | kFvfDiffuse | kFvfTex1 | FvfTexCoordSize3(0),
                                  kPrimitiveTriangleStrip,
                                  {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, s, t, q},
                                   {e, -0.5f, 0, 1, 0xFFFFFFFF, s, t, q},
                                   {-0.5f, e, 0, 1, 0xFFFFFFFF, s, t, q},
                                   {e, e, 0, 1, 0xFFFFFFFF, s, t, q}},
                                  2);
    // The divide gives (0.75, 0.25): row 0, column 1, the green texel. The values already lie
    // within 0..1, so no clamp is needed here.
    const auto coords = r::TransformCoords({s, t, q, 1}, GfxMatrix4{}, 3, true);
    EXPECT_EQ(Pixel(8, 8), texels[static_cast<int>(coords[1] * 2) * 2 + static_cast<int>(coords[0] * 2)]);
}

// Normalizing normals and the local viewer shape generated coordinates whether or not lighting
// is on.
TEST_F(FfPipelineTest, GeneratedCoordinatesFollowTheNormalizeAndLocalViewerSettingsWithLightingOff) {
    const std::uint32_t* texels = kFourTexels;
    const GfxPtr<GfxTexture> texture = ShowFourTexels();
    ASSERT_TRUE(texture);
    constexpr float kDepth = 5;
    LookAtQuadAt(kDepth);
    // u = x + 0.25 and v = 0.25 - y of the generated vector: the texel changes at x = 0.25 and
    // y = -0.25, so the length of the vector matters.
    GfxMatrix4 toTexture;
    // x keeps the identity's factor of 1 and y is turned over. With factors of 0.5, as when a unit
    // vector is mapped onto the whole texture, the length would matter less.
    toTexture.m_aafM[1][1] = -1.0f;
    toTexture.m_aafM[2][2] = 0.0f;
    toTexture.m_aafM[3][0] = 0.25f;
    toTexture.m_aafM[3][1] = 0.25f;
    ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0, toTexture), kResultOk);
    ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTextureTransformFlags, kTtfCount2), kResultOk);
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiIndex;
        r::Vec3 m_kNormal;
        bool m_bNormalize;
        bool m_bLocalViewer;
    };
    const Case cases[] = {
        {"short normal, normalized", kTciCameraSpaceNormal, {0.2f, -0.2f, -0.3f}, true, false},
        {"short normal as given", kTciCameraSpaceNormal, {0.2f, -0.2f, -0.3f}, false, false},
        {"reflection vector, distant viewer", kTciCameraSpaceReflectionVector, {0.1f, 0, -0.995f}, true, false},
        {"reflection vector, local viewer", kTciCameraSpaceReflectionVector, {0.1f, 0, -0.995f}, true, true},
    };
    // The whole set runs with lighting off and then on, and the expected texel does not depend on
    // it. With lighting off nothing else asks for the normal, and the generated coordinates must
    // still honour both settings.
    for (const std::uint32_t lighting : {0u, 1u}) {
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, lighting), kResultOk);
        for (const Case& test : cases) {
            ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTexCoordIndex, test.m_uiIndex), kResultOk);
            ASSERT_EQ(m_spDevice->SetRenderState(kRsLocalViewer, test.m_bLocalViewer ? 1 : 0), kResultOk);
            // Set for each case, since the first two cases differ in this setting alone.
            ASSERT_EQ(m_spDevice->SetRenderState(kRsNormalizeNormals, test.m_bNormalize ? 1 : 0), kResultOk);
            DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad(test.m_kNormal, 0xFFFFFFFF), 2);
            // Without normalizing the divisor is 1 and the normal counts as given. The short
            // normal has length 0.412: normalized, x is 0.485 and u 0.735, the right column; as
            // given, u is 0.45, the left one. The rows differ in the same way.
            const float length = test.m_bNormalize ? std::sqrt(test.m_kNormal.x * test.m_kNormal.x +
                                                               test.m_kNormal.y * test.m_kNormal.y +
                                                               test.m_kNormal.z * test.m_kNormal.z)
                                                   : 1.0f;
            const r::Vec3 normal{test.m_kNormal.x / length, test.m_kNormal.y / length, test.m_kNormal.z / length};
            // Again one pixel in each quarter. For the local viewer the reflection vector depends
            // on the position, so the expected texel is worked out for every pixel.
            for (const auto& [x, y] : {std::pair{3, 4}, std::pair{12, 4}, std::pair{3, 12}, std::pair{12, 12}}) {
                const r::Vec3 position{(static_cast<float>(x) + 0.5f) / 8.0f - 1.0f,
                                       1.0f - (static_cast<float>(y) + 0.5f) / 8.0f, kDepth};
                const auto coords = r::TransformCoords(r::Generate(test.m_uiIndex, position, normal, test.m_bLocalViewer),
                                                       toTexture, 2, false);
                const int column = std::clamp(static_cast<int>(std::floor(coords[0] * 2)), 0, 1);
                const int row = std::clamp(static_cast<int>(std::floor(coords[1] * 2)), 0, 1);
                // The message names the lighting pass too, since the same case and pixel are
                // checked twice.
                EXPECT_EQ(Pixel(x, y), texels[row * 2 + column])
                    << test.m_pcName << (lighting != 0 ? ", lit," : ", unlit,") << " at " << x << "," << y;
            }
        }
    }
}

// Pre-transformed coordinates are interpolated by the reciprocal w each vertex gives, as a
// perspective view would have them.
TEST_F(FfPipelineTest, PreTransformedVerticesInterpolateCoordinatesPerspectiveCorrectly) {
    GfxPtr<GfxTexture> texture = MakeTexture(2, 1, kFormatA8R8G8B8, {0xFFFF0000, 0xFF00FF00});
    ASSERT_TRUE(texture);
    ASSERT_EQ(m_spDevice->SetTexture(0, texture.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(0, kSampAddressU, kAddressClamp), kResultOk);
    SetStage(0, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    SetStage(1, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    // Reciprocals of w 1 on the left and w 4 on the right: the right edge counts as four times as
    // far away, so the texture's left half takes up most of the quad.
    constexpr float kLeftRhw = 1.0f, kRightRhw = 0.25f;
    const float e = static_cast<float>(kSize) - 0.5f;
    DrawVertices<ScreenVertex>(*m_spDevice, kScreenFvf, kPrimitiveTriangleStrip,
                               {{-0.5f, -0.5f, 0, kLeftRhw, 0xFFFFFFFF, 0, 0.5f},
                                {e, -0.5f, 0, kRightRhw, 0xFFFFFFFF, 1, 0.5f},
                                {-0.5f, e, 0, kLeftRhw, 0xFFFFFFFF, 0, 0.5f},
                                {e, e, 0, kRightRhw, 0xFFFFFFFF, 1, 0.5f}},
                               2);
    // Pixels 8 to 11 would read green were u interpolated on the screen.
    for (const int x : {2, 8, 9, 11, 14}) {
        // The quad begins at -0.5 and is 16 wide, so the centre of pixel x lies x + 0.5 pixels
        // from its left edge.
        const float t = (static_cast<float>(x) + 0.5f) / static_cast<float>(kSize);
        // u times the reciprocal w and the reciprocal w itself are linear on the screen; their
        // quotient is u. The left corner's u is 0, so its term drops out of the numerator. Halfway
        // across, u is 0.125 / 0.625 = 0.2, and it passes 0.5 only at t = 0.8, between pixels 12
        // and 13.
        const float u = t * kRightRhw / ((1 - t) * kLeftRhw + t * kRightRhw);
        EXPECT_EQ(Pixel(x, 8), u >= 0.5f ? 0xFF00FF00u : 0xFFFF0000u) << "x " << x << " u " << u;
    }
}

// Coordinates with fewer than four components take 1 for the first one missing and 0 after
// it before the texture matrix: two coordinates are moved by the matrix's third row, three by
// its fourth, one by its second.
TEST_F(FfPipelineTest, ShortTextureCoordinatesAreCompletedBeforeTheTextureMatrix) {
    const std::uint32_t* texels = kFourTexels;
    const GfxPtr<GfxTexture> texture = ShowFourTexels();
    ASSERT_TRUE(texture);
    ASSERT_EQ(m_spDevice->SetTextureStageState(0, kTssTextureTransformFlags, kTtfCount2), kResultOk);
    // A pair (0.25, 0.25) is completed to (0.25, 0.25, 1, 0), so 0.5 in the third row moves u to
    // 0.75. A triple becomes (0.25, 0.25, 0.25, 1): the fourth row moves it in full, the third
    // only by 0.25 * 0.5 = 0.125, which stays on the same texel. A single value becomes (0.25, 1,
    // 0, 0) and so looks up the bottom row.
    struct Case {
        const char* m_pcName;
        std::uint32_t m_uiSize;
        // An entry in column 2 changes only the third result, which the stage does not use with
        // two coordinates: that case tests the completed v alone.
        int m_iRow, m_iColumn;  // the one matrix entry set to 0.5 besides the identity
        std::uint32_t m_uiExpected;
    };
    // Coordinates (0.25, 0.25, 0, 0) as far as the size reaches.
    const Case cases[] = {
        {"two read the third row", 2, 2, 0, texels[1]},
        {"two ignore the fourth row", 2, 3, 0, texels[0]},
        {"three read the fourth row", 3, 3, 1, texels[2]},
        {"three scale the third row by their own", 3, 2, 1, texels[0]},
        {"one has v 1", 1, 0, 2, texels[2]},
        {"one reads the second row", 1, 1, 0, texels[3]},
    };
    const float e = static_cast<float>(kSize) - 0.5f;
    for (const Case& test : cases) {
        GfxMatrix4 matrix;
        // The default matrix is the identity and the chosen entries lie off its diagonal, so each
        // goes from 0 to 0.5.
        matrix.m_aafM[test.m_iRow][test.m_iColumn] += 0.5f;
        ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0, matrix), kResultOk);
        std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
        // A set has two components unless a size flag says otherwise, so size 2 needs no flag.
        if (test.m_uiSize == 1) fvf |= FvfTexCoordSize1(0);
        if (test.m_uiSize == 3) fvf |= FvfTexCoordSize3(0);
        // Position, rhw, colour, then `size` coordinates.
        std::vector<float> packed;
        for (const auto& [x, y] : {std::pair{-0.5f, -0.5f}, std::pair{e, -0.5f}, std::pair{-0.5f, e}, std::pair{e, e}}) {
            // The colour travels as the bits of a float, here a NaN. It may be copied but not
            // computed with, and both the vector and memcpy just copy it.
            packed.insert(packed.end(), {x, y, 0.0f, 1.0f, std::bit_cast<float>(0xFFFFFFFFu)});
            for (std::uint32_t c = 0; c < test.m_uiSize; ++c) packed.push_back(0.25f);
        }
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0), kResultOk);
        // The vertex size varies with the case, so the buffer is filled here by hand where other
        // tests pass a vertex type to DrawVertices.
        GfxPtr<GfxVertexBuffer> buffer;
        const auto bytes = static_cast<std::uint32_t>(packed.size() * sizeof(float));
        ASSERT_EQ(m_spDevice->CreateVertexBuffer(bytes, kUsageWriteOnly, fvf, kPoolManaged, buffer.Receive()), kResultOk);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), kResultOk);
        std::memcpy(data, packed.data(), bytes);
        ASSERT_EQ(buffer->Unlock(), kResultOk);
        ASSERT_EQ(m_spDevice->SetFvf(fvf), kResultOk);
        // The stride is five values for position, rhw and colour plus the coordinates, four bytes
        // each: 28 bytes for a pair, 24 for a single value.
        ASSERT_EQ(m_spDevice->SetStreamSource(0, buffer.Get(), 0, (5 + test.m_uiSize) * 4), kResultOk);
        EXPECT_EQ(m_spDevice->DrawPrimitive(kPrimitiveTriangleStrip, 0, 2), kResultOk);
        // Takes the buffer off the stream before the local pointer gives it up at the end of the
        // round.
        ASSERT_EQ(m_spDevice->SetStreamSource(0, nullptr, 0, 0), kResultOk);
        EXPECT_EQ(Pixel(8, 8), test.m_uiExpected) << test.m_pcName;
    }

    // Each stage has its own matrix: stage 1 reads the matrix of texture 1, not of texture 0.
    ASSERT_EQ(m_spDevice->SetTexture(0, nullptr), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(1, texture.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressU, kAddressClamp), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressV, kAddressClamp), kResultOk);
    // Stage 0 has no texture now and passes diffuse on, so the cascade reaches stage 1, whose
    // lookup alone decides the pixel.
    SetStage(0, {kTopSelectArg1, kTaDiffuse, 0, kTopSelectArg1, kTaDiffuse, 0});
    SetStage(1, {kTopSelectArg1, kTaTexture, 0, kTopSelectArg1, kTaTexture, 0});
    SetStage(2, {kTopDisable, 0, 0, kTopDisable, 0, 0});
    // Stage 1 reads the vertex's first set, the only one there is, while still using the matrix of
    // its own number.
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssTexCoordIndex, 0), kResultOk);
    ASSERT_EQ(m_spDevice->SetTextureStageState(1, kTssTextureTransformFlags, kTtfCount2), kResultOk);
    GfxMatrix4 down;
    down.m_aafM[2][1] = 0.5f;
    GfxMatrix4 right;
    right.m_aafM[2][0] = 0.5f;
    // The two matrices move the lookup in different directions, which tells them apart. The right
    // one gives (0.75, 0.6), white; the one for texture 0 would give v 1.1 and leave u at 0.25,
    // the blue texel.
    ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0, down), kResultOk);
    ASSERT_EQ(m_spDevice->SetTransform(kTransformTexture0 + 1, right), kResultOk);
    DrawScreenQuad(0xFFFFFFFF, 0.25f, 0.6f);
    EXPECT_EQ(Pixel(8, 8), texels[3]);
    ASSERT_EQ(m_spDevice->SetTexture(1, nullptr), kResultOk);
}

// Pre-transformed vertices are in pixels of the render target, wherever the viewport lies.
TEST_F(FfPipelineTest, PreTransformedVerticesKeepTheirTargetPixelsUnderAnOffsetViewport) {
    PassDiffuse();
    // Covers pixels 6 to 13 across and 4 to 13 down, which holds the small quad entirely, so the
    // viewport cuts nothing off it.
    ASSERT_EQ(m_spDevice->SetViewport(GfxViewport{6, 4, 8, 10, 0.0f, 1.0f}), kResultOk);
    // Pixels 9 to 11 across and 7 to 9 down.
    DrawVertices<ScreenVertex>(*m_spDevice, kScreenFvf, kPrimitiveTriangleStrip,
                               {{8.5f, 6.5f, 0, 1, 0xFFFF0000, 0, 0},
                                {11.5f, 6.5f, 0, 1, 0xFFFF0000, 0, 0},
                                {8.5f, 9.5f, 0, 1, 0xFFFF0000, 0, 0},
                                {11.5f, 9.5f, 0, 1, 0xFFFF0000, 0, 0}},
                               2);
    // The whole target becomes the viewport again before the pixels are read.
    ASSERT_EQ(m_spDevice->SetViewport(GfxViewport{0, 0, kSize, kSize, 0.0f, 1.0f}), kResultOk);
    // Reads the quad with a margin of two pixels around it. Were the viewport's corner added to
    // the positions, the quad would begin at pixel 15 across and this area would stay black.
    for (int y = 5; y <= 11; ++y) {
        for (int x = 7; x <= 13; ++x) {
            const bool inside = x >= 9 && x <= 11 && y >= 7 && y <= 9;
            EXPECT_EQ(Pixel(x, y), inside ? 0xFFFF0000u : kBlack) << x << "," << y;
        }
    }
}

TEST_F(FfPipelineTest, DrawsDifferingOnlyInUniformsShareOneProgram) {
    // The program count is asked of the OpenGL device itself, so the pointer is cast down; the
    // fixture has to make a device of that type.
    auto* device = static_cast<GlDevice*>(m_spDevice.Get());
    LookAtQuadAt(5);
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsFogTableMode, kFogLinear), kResultOk);
    GfxLight light;
    light.m_uiType = kLightPoint;
    // Range and attenuation give the light a real effect. Its kind is not changed in the loop,
    // since another kind would need another program.
    light.m_fRange = 100;
    light.m_fAttenuation0 = 1;
    ASSERT_EQ(m_spDevice->LightEnable(0, true), kResultOk);
    DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad({0, 0, -1}, 0xFFFFFFFF), 2);
    // Taken after the first draw, which compiles the program that all later draws should find
    // again.
    const std::uint32_t compiled = device->CompiledProgramCount();
    for (int i = 0; i < 20; ++i) {
        const float f = static_cast<float>(i);
        light.m_kDiffuse = {f / 20, 0.5f, 0.25f, 1};
        // Position, colours, power, fog, ambient, factor and world matrix all change in each
        // round; a single one of them built into the program's text would raise the count by up to
        // 20.
        light.m_kPosition = {f, -f, 2};
        ASSERT_EQ(m_spDevice->SetLight(0, light), kResultOk);
        GfxMaterial material;
        material.m_kDiffuse = {1, f / 20, 0, 1};
        material.m_fPower = f;
        ASSERT_EQ(m_spDevice->SetMaterial(material), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogColor, 0xFF000000u + static_cast<std::uint32_t>(i)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogStart, Bits(f)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbient, static_cast<std::uint32_t>(i) * 0x010101u), kResultOk);
        // No stage reads the texture factor here, as the stages pass diffuse on; changing it must
        // not bring about a new program either.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsTextureFactor, static_cast<std::uint32_t>(i)), kResultOk);
        ASSERT_EQ(m_spDevice->SetTransform(kTransformWorld, Translation(f / 100, 0, 0)), kResultOk);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad({0, 0, -1}, 0xFFFFFFFF), 2);
    }
    EXPECT_EQ(device->CompiledProgramCount(), compiled);
}

// The constant bias moves every pixel; the slope-scaled one moves a pixel by its depth's rate of
// change across the screen, so it leaves a quad facing the camera where it was.
TEST_F(FfPipelineTest, DepthBiasLetsACoplanarDrawPassTheDepthTest) {
    PassDiffuse();
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZWriteEnable, 1), kResultOk);
    // Less, not less-or-equal: a second draw at exactly the same depth fails, so it can only show
    // through when the bias moves it nearer.
    ASSERT_EQ(m_spDevice->SetRenderState(kRsZFunc, kCmpLess), kResultOk);
    struct Case {
        const char* m_pcName;
        // Negative values move the depth towards the camera. The slope factor is multiplied by the
        // depth's change per pixel: on the sloped quad 0.6 / 16 = 0.0375, on the one facing the
        // camera 0.
        float m_fBias, m_fSlope;
        float m_fLeftZ, m_fRightZ;  // the depth rises 0.6 / 16 a pixel on the sloped quad
        bool m_bPasses;
    };
    const Case cases[] = {
        {"no bias", 0.0f, 0.0f, 0.5f, 0.5f, false},
        {"constant bias", -0.001f, 0.0f, 0.5f, 0.5f, true},
        {"slope bias on a sloped quad", 0.0f, -1.0f, 0.2f, 0.8f, true},
        {"slope bias on a quad facing the camera", 0.0f, -1.0f, 0.5f, 0.5f, false},
        {"no bias on a sloped quad", 0.0f, 0.0f, 0.2f, 0.8f, false},
    };
    for (const Case& test : cases) {
        ASSERT_EQ(m_spDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0), kResultOk);
        // The red quad is drawn without bias. The values of the previous case would still be set
        // and would shift the depths that the green quad is tested against.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDepthBias, 0), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSlopeScaleDepthBias, 0), kResultOk);
        const float e = static_cast<float>(kSize) - 0.5f;
        const std::vector<ScreenVertex> quad = {{-0.5f, -0.5f, test.m_fLeftZ, 1, 0xFFFF0000, 0, 0},
                                                {e, -0.5f, test.m_fRightZ, 1, 0xFFFF0000, 0, 0},
                                                {-0.5f, e, test.m_fLeftZ, 1, 0xFFFF0000, 0, 0},
                                                {e, e, test.m_fRightZ, 1, 0xFFFF0000, 0, 0}};
        DrawVertices<ScreenVertex>(*m_spDevice, kScreenFvf, kPrimitiveTriangleStrip, quad, 2);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsDepthBias, Bits(test.m_fBias)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsSlopeScaleDepthBias, Bits(test.m_fSlope)), kResultOk);
        std::vector<ScreenVertex> green = quad;
        // Same positions in another colour: both draws produce the same depths before bias, and
        // the colour tells which one won.
        for (ScreenVertex& vertex : green) vertex.m_uiColor = 0xFF00FF00;
        DrawVertices<ScreenVertex>(*m_spDevice, kScreenFvf, kPrimitiveTriangleStrip, green, 2);
        // Three places across the quad, because on the sloped one every column has a different
        // depth.
        for (const int x : {3, 8, 12}) {
            EXPECT_EQ(Pixel(x, 8), test.m_bPasses ? 0xFF00FF00u : 0xFFFF0000u) << test.m_pcName << " at " << x;
        }
    }
}

// Draws 2000 times with states picked from a repeatable sequence and checks that the number of
// programs is bounded by the states that shape them, not by the number of draws. A uniform that
// found its way into the key would push the count far past the limit.
TEST_F(FfPipelineTest, WalkingThousandsOfStateCombinationsCompilesABoundedNumberOfPrograms) {
    auto* device = static_cast<GlDevice*>(m_spDevice.Get());
    LookAtQuadAt(5);
    // The test counts the increase from here, so programs the device may already have compiled do
    // not matter.
    const std::uint32_t before = device->CompiledProgramCount();
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        // A linear congruential generator from a fixed seed: every run walks through the same
        // states. The arithmetic wraps at 32 bits, which is well defined for unsigned numbers.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so they are shifted out before
        // the remainder is taken.
        return (seed >> 8) % range;
    };
    ASSERT_EQ(m_spDevice->LightEnable(0, true), kResultOk);
    for (int i = 0; i < 2000; ++i) {
        // Five states that shape the program, two ways or three each: at most 48 programs.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, next(2)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogEnable, next(2)), kResultOk);
        // The test stays enabled, so its function counts among the states that shape the program.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaTestEnable, 1), kResultOk);
        // Three neighbouring functions starting at less. Together with lighting, fog and the two
        // stages below this makes 2 * 2 * 3 * 2 * 2 = 48 combinations.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaFunc, kCmpLess + next(3)), kResultOk);
        SetStage(0, {next(2) != 0 ? kTopModulate : kTopSelectArg1, kTaDiffuse, kTaTFactor, kTopSelectArg1, kTaDiffuse, 0});
        // When this stage adds, the cascade goes on to stage 2, which is disabled in every round,
        // so stage 3 is out of reach either way.
        SetStage(1, {next(2) != 0 ? kTopDisable : kTopAdd, kTaCurrent, kTaTFactor, kTopSelectArg1, kTaCurrent, 0});
        // Everything else is a uniform, or a stage past the cascade's end.
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogTableMode, kFogLinear), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogStart, Bits(static_cast<float>(next(100)))), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsFogColor, next(0x1000000)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsTextureFactor, next(0x1000000)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAlphaRef, next(256)), kResultOk);
        ASSERT_EQ(m_spDevice->SetRenderState(kRsAmbient, next(0x1000000)), kResultOk);
        // The values within braces are evaluated from left to right, so the sequence of random
        // numbers does not depend on the compiler.
        SetStage(2, {kTopDisable, next(4), next(4), kTopDisable, next(4), next(4)});
        SetStage(3, {kTopAdd + next(3), kTaTexture, next(4), kTopModulate, next(4), kTaDiffuse});
        // Switches between the vertex's own coordinates and generated ones. In a stage that is in
        // use this would change the program; here it must not.
        ASSERT_EQ(m_spDevice->SetTextureStageState(3, kTssTexCoordIndex, next(2) * kTciCameraSpaceNormal), kResultOk);
        GfxMaterial material;
        material.m_kDiffuse = {static_cast<float>(next(10)) / 10, 0.5f, 0.5f, 1};
        ASSERT_EQ(m_spDevice->SetMaterial(material), kResultOk);
        ASSERT_EQ(m_spDevice->SetTransform(kTransformWorld, Translation(static_cast<float>(next(10)) / 100, 0, 0)), kResultOk);
        DrawVertices<LitVertex>(*m_spDevice, kLitFvf, kPrimitiveTriangleStrip, Quad({0, 0, -1}, 0xFFFFFFFF), 2);
    }
    // An upper limit and not an exact count, since the key may well treat some combinations as
    // equal.
    EXPECT_LE(device->CompiledProgramCount() - before, 48u);
}

}  // namespace
