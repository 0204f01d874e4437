// Particles and lines drawn by the renderer on the recording device: the vertices they
// become, the draws of the default shader's passes and what the statistics count.

#include "core/stats/BrRenderCounters.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

using render_test::CountCalls;

namespace {

// One particle vertex as the renderer writes it.
struct ParticleVertex {
    NiVec3 m_kPosition;
    NiVec3 m_kNormal;
    std::uint32_t m_uiColor;
    float m_afUV[2];
};
// The tests copy raw stream bytes into this struct, so it must have no padding: 12 + 12 + 4 + 8 =
// 36 bytes.
static_assert(sizeof(ParticleVertex) == 36);

// Input for MakeParticles. Half the side of the drawn quad is radius times size, and the angle is
// in radians; it is ignored when the particles are made without angles.
struct Particle {
    NiVec3 m_kPosition;
    float m_fRadius;
    float m_fSize;
    float m_fAngle;
};

// Keeps a frame and the default render target open for the whole test, so a test can draw at once
// and read the recorded calls. SetUp and TearDown start and stop the core library only if it was
// not running before.
class NiDX9RendererParticlesTest : public test_support::ShaderRendererTest {
protected:
    void SetUp() override {
        // The default properties.
        m_bCoreWasStarted = NiCoreLibrary::IsStarted();
        // The core library has to run before the properties below are made. The remembered flag
        // keeps TearDown from shutting down a library that somebody else started.
        if (!m_bCoreWasStarted) NiCoreLibrary::Startup();
        ShaderRendererTest::SetUp();
        ASSERT_TRUE(MakeRenderer());
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
        m_spProperties = new NiActiveProperties();
        // Counters and log are emptied last, so the calls of creating the renderer and opening the
        // frame do not show up in what a test counts.
        g_kRenderCounters.Reset();
        TakeLog();
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so there may be no renderer or no
        // active target group here.
        if (m_spRenderer && m_spRenderer->IsRenderTargetGroupActive()) m_spRenderer->StopUsingRenderTargetGroup();
        // The properties go before the renderer and before the core library that may be shut down
        // below.
        m_spProperties = nullptr;
        ShaderRendererTest::TearDown();
        if (!m_bCoreWasStarted) NiCoreLibrary::Shutdown();
    }

    // Angles only when bAngles; colours only when given.
    static NiPointer<NiParticles> MakeParticles(const std::vector<Particle>& kParticles, bool bAngles,
                                                const std::vector<NiRgba>& kColors = {}) {
        // The count is held in 16 bits, so at most 65535 particles can be asked for.
        const auto usCount = static_cast<std::uint16_t>(kParticles.size());
        // The arrays are handed to the NiParticlesData built below, and this helper does not free
        // them.
        auto* pkPositions = new NiVec3[usCount];
        auto* pfRadii = new float[usCount];
        auto* pfSizes = new float[usCount];
        float* pfAngles = bAngles ? new float[usCount] : nullptr;
        // When colours are given there must be at least one per particle, because the loop reads
        // kColors[i] for each of them.
        NiRgba* pkColors = kColors.empty() ? nullptr : new NiRgba[usCount];
        for (std::uint16_t i = 0; i < usCount; ++i) {
            pkPositions[i] = kParticles[i].m_kPosition;
            pfRadii[i] = kParticles[i].m_fRadius;
            pfSizes[i] = kParticles[i].m_fSize;
            if (pfAngles) pfAngles[i] = kParticles[i].m_fAngle;
            if (pkColors) pkColors[i] = kColors[i];
        }
        return new NiParticles(new NiParticlesData(usCount, pkPositions, nullptr, pkColors, nullptr, 0, 0, pfRadii,
                                                   pfSizes, nullptr, pfAngles, nullptr));
    }
    void Draw(NiGeometry* pkGeometry) {
        // The geometry gets its properties before it is rendered, as no scene traversal does this
        // here.
        pkGeometry->PropagateProperties(m_spProperties);
        pkGeometry->RenderImmediate(m_spRenderer);
    }
    static const std::vector<std::uint8_t>& StreamBytes(NiGeometryData* pkData) {
        // Valid only after a draw that packed the data, because the renderer data is null until
        // then. The casts rely on the recording device having made the buffer.
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        return static_cast<test_support::RecordingVertexBuffer*>(pkBufferData->GetStream(0)->m_spVB.Get())->Bytes();
    }
    // The drawn particle vertices, from the base vertex on.
    static std::vector<ParticleVertex> ParticleVertices(NiGeometryData* pkData, std::uint32_t uiCount) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        const std::vector<std::uint8_t>& kBytes = StreamBytes(pkData);
        std::vector<ParticleVertex> kVertices(uiCount);
        // The data may start anywhere in the shared buffer, so the base vertex is turned into a
        // byte offset: base vertex 4 gives 4 · 36 = 144.
        std::memcpy(kVertices.data(), kBytes.data() + pkBufferData->GetBaseVertexIndex() * 36, uiCount * 36);
        return kVertices;
    }
    static void ExpectNear(const NiVec3& kGot, const NiVec3& kWanted, const char* pcWhat) {
        // Corners go through float sines and products, so they are compared within a tolerance and
        // not exactly.
        EXPECT_NEAR(kGot.x, kWanted.x, 1e-5f) << pcWhat;
        EXPECT_NEAR(kGot.y, kWanted.y, 1e-5f) << pcWhat;
        EXPECT_NEAR(kGot.z, kWanted.z, 1e-5f) << pcWhat;
    }

    NiPointer<NiActiveProperties> m_spProperties;
    bool m_bCoreWasStarted = false;
};

// Covers the whole way of a particle: its corners from camera axes, radius, size and angle, its
// normal, colour and texture coordinates, and the one draw that holds all three quads.
TEST_F(NiDX9RendererParticlesTest, ThreeParticlesBecomeTwelveCameraFacingVerticesInOneCountedDraw) {
    // The initial camera: right R = (0, 0, 1), up U = (0, 1, 0); normal R × U = (-1, 0, 0).
    const NiVec3 kR(0, 0, 1);
    const NiVec3 kU(0, 1, 0);
    const float fQuarter = std::numbers::pi_v<float> / 2;
    NiPointer<NiParticles> spParticles = MakeParticles(
        {{NiVec3(0, 0, 0), 1, 1, 0}, {NiVec3(5, 0, 0), 2, 0.5f, fQuarter}, {NiVec3(0, 3, 0), 0.5f, 3, 0}}, true);
    Draw(spParticles);

    const std::vector<std::string> kLog = TakeLog();
    EXPECT_EQ(CountCalls(kLog, "DrawIndexedPrimitive("), 1u);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spParticles->GetModelData()->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    // Three particles give 3 · 4 = 12 vertices and 3 · 2 = 6 triangles. With the call count of one
    // above, this line must be the only draw.
    const std::string kDraw = "DrawIndexedPrimitive(4, " + std::to_string(pkBufferData->GetBaseVertexIndex()) +
                              ", 0, 12, 0, 6)";
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), kDraw), kLog.end()) << kDraw;
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetFvf(0x152)"), kLog.end());
    EXPECT_EQ(pkBufferData->GetVertexStride(0), 36u);
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 1u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 6u);

    // Four vertices follow one another per particle: 0 to 3, 4 to 7 and 8 to 11.
    const std::vector<ParticleVertex> kVertices = ParticleVertices(spParticles->GetModelData(), 12);
    // Size 1, rotation 0 at the origin: -(U + R), -(U - R), U + R, U - R.
    ExpectNear(kVertices[0].m_kPosition, (kU + kR) * -1.0f, "corner 0");
    ExpectNear(kVertices[1].m_kPosition, (kU - kR) * -1.0f, "corner 1");
    ExpectNear(kVertices[2].m_kPosition, kU + kR, "corner 2");
    ExpectNear(kVertices[3].m_kPosition, kU - kR, "corner 3");
    // Size 2 · 0.5 turned a quarter: A = 1, B = -1, V1 = R - U, V2 = U + R.
    const NiVec3 kP1(5, 0, 0);
    // In numbers, R - U is (0, -1, 1), so this corner lies at (5, 1, -1). The quarter turn moves
    // the corners on by one place around the quad.
    ExpectNear(kVertices[4].m_kPosition, kP1 - (kR - kU), "turned corner 0");
    ExpectNear(kVertices[5].m_kPosition, kP1 - (kU + kR), "turned corner 1");
    ExpectNear(kVertices[6].m_kPosition, kP1 + (kR - kU), "turned corner 2");
    ExpectNear(kVertices[7].m_kPosition, kP1 + (kU + kR), "turned corner 3");
    // Size 0.5 · 3 = 1.5.
    ExpectNear(kVertices[10].m_kPosition, NiVec3(0, 3, 0) + (kU + kR) * 1.5f, "scaled corner 2");
    // The texture coordinates repeat for each quad, so i % 4 picks the corner. They are exactly 0
    // or 1 and can be compared without a tolerance.
    const float afUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (std::uint32_t i = 0; i < 12; ++i) {
        ExpectNear(kVertices[i].m_kNormal, NiVec3(-1, 0, 0), "normal");
        EXPECT_EQ(kVertices[i].m_uiColor, 0xFFFFFFFFu) << "no colours: opaque white";
        EXPECT_EQ(kVertices[i].m_afUV[0], afUV[i % 4][0]) << i;
        EXPECT_EQ(kVertices[i].m_afUV[1], afUV[i % 4][1]) << i;
    }
}

TEST_F(NiDX9RendererParticlesTest, ParticleColoursArePackedAsRoundedArgb) {
    NiPointer<NiParticles> spParticles =
        MakeParticles({{NiVec3(), 1, 1, 0}, {NiVec3(), 1, 1, 0}}, false,
                      {NiRgba(1.0f, 0.5f, 0.25f, 0.75f), NiRgba(0.0f, 1.0f, 2.0f, -1.0f)});
    Draw(spParticles);
    const std::vector<ParticleVertex> kVertices = ParticleVertices(spParticles->GetModelData(), 8);
    // 0.75 · 255 = 191.25, 0.5 · 255 = 127.5, 0.25 · 255 = 63.75; out of range is clamped.
    EXPECT_EQ(kVertices[0].m_uiColor, 0xBFFF8040u);
    // The rounded channels are 191 (BF), 255 (FF), 128 (80) and 64 (40), with alpha on top. Vertex
    // 3 is the last corner of the first particle, so one colour covers the quad from its first to
    // its last vertex.
    EXPECT_EQ(kVertices[3].m_uiColor, 0xBFFF8040u);
    // Alpha -1 is clamped to 0 and blue 2 to 255, while red 0 and green 1 are the ends of the
    // range themselves.
    EXPECT_EQ(kVertices[4].m_uiColor, 0x0000FFFFu);
}

// A quad takes four vertices, so 16384 quads use exactly the indices 0 to 65535. One particle more
// would need an index that 16 bits cannot hold.
TEST_F(NiDX9RendererParticlesTest, MoreThan16384ParticlesAreDrawnInChunksThatKeepIndicesIn16Bits) {
    std::vector<Particle> kParticles(20000, Particle{NiVec3(), 1, 1, 0});
    NiPointer<NiParticles> spParticles = MakeParticles(kParticles, false);
    Draw(spParticles);

    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spParticles->GetModelData()->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    const std::uint32_t uiBase = pkBufferData->GetBaseVertexIndex();
    std::vector<std::string> kDraws;
    std::vector<std::string> kIndexBuffers;
    for (const std::string& kLine : TakeLog()) {
        // rfind with position 0 looks at the start of the string only, so this is a starts-with
        // test.
        if (kLine.rfind("DrawIndexedPrimitive(", 0) == 0) kDraws.push_back(kLine);
        if (kLine.rfind("CreateIndexBuffer(", 0) == 0) kIndexBuffers.push_back(kLine);
    }
    // The second chunk has 20000 - 16384 = 3616 particles, which is 14464 vertices and 7232
    // triangles. Only the base vertex moves on, by 65536; the indices start at 0 again, so one
    // index buffer serves both draws.
    EXPECT_EQ(kDraws, (std::vector<std::string>{
                          "DrawIndexedPrimitive(4, " + std::to_string(uiBase) + ", 0, 65536, 0, 32768)",
                          "DrawIndexedPrimitive(4, " + std::to_string(uiBase + 65536) + ", 0, 14464, 0, 7232)"}));
    // Quads for one chunk: 16384 · 6 indices of 2 bytes.
    EXPECT_EQ(kIndexBuffers, std::vector<std::string>{"CreateIndexBuffer(196608, 0x0, 101, 1) -> IndexBuffer#1"});
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 2u);
    // The statistics add the chunks up: 32768 + 7232 triangles, two for each of the 20000
    // particles.
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 40000u);
    // The last particle's first corner, at the end of the second chunk.
    EXPECT_EQ(ParticleVertices(spParticles->GetModelData(), 80000).back().m_afUV[0], 0.0f);
}

// Two systems are drawn one after the other, so that the second does not begin at vertex 0 of the
// shared buffer. Only then do a wrong base vertex and a wrong stream offset become visible.
TEST_F(NiDX9RendererParticlesTest, ParticlesFurtherOnInTheRingAreBoundAtItsStartInTheirWorldWithoutVertexBlending) {
    NiPointer<NiParticles> spFirst = MakeParticles({{NiVec3(), 1, 1, 0}}, false);
    NiPointer<NiParticles> spSecond =
        MakeParticles({{NiVec3(), 1, 1, 0}, {NiVec3(1, 0, 0), 1, 1, 0}, {NiVec3(2, 0, 0), 1, 1, 0}}, false);
    // Set before the draw, because the active count decides how many quads are drawn, while the
    // full count still sizes the data.
    static_cast<NiParticlesData*>(spSecond->GetModelData())->SetActiveVertexCount(2);
    spSecond->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(1, 2, 3), 1.0f));
    Draw(spFirst);
    // A skinned draw before may leave vertex blending on.
    m_spRenderer->GetRenderState()->SetVertexBlend(2);
    // Drops the calls of the first draw and of switching blending on, so the log read below
    // belongs to the second draw alone.
    TakeLog();
    Draw(spSecond);

    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spSecond->GetModelData()->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    // Two active particles of three: the counts of their quads, one strip.
    EXPECT_EQ(pkBufferData->GetVertexCount(), 12u);
    // Two active particles give 2 · 4 = 8 vertices and 2 · 2 = 4 triangles. The totals beside them
    // come from three: 12 and 6.
    EXPECT_EQ(pkBufferData->GetActiveVertexCount(), 8u);
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 4u);
    EXPECT_EQ(pkBufferData->GetMaxPrimitiveCount(), 6u);
    EXPECT_EQ(pkBufferData->GetStripCount(), 1u);
    // Whatever arrays the data has, the vertex holds a normal, a colour and one texture set.
    EXPECT_EQ(pkBufferData->GetVertexFormatKey(), 0x1C00000u);
    // Behind the first system's four vertices in the same ring.
    EXPECT_EQ(pkBufferData->GetBaseVertexIndex(), 4u);

    const std::vector<std::string> kLog = TakeLog();
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetRenderState(151, 0)"), kLog.end()) << "vertex blending off";
    // The translation (1, 2, 3) stands in the last row of the matrix.
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetTransform(256, [1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1])"),
              kLog.end());
    // The base vertex finds the quads: the stream itself is bound from its first byte.
    std::vector<std::string> kStreams;
    std::copy_if(kLog.begin(), kLog.end(), std::back_inserter(kStreams),
                 [](const std::string& kLine) { return kLine.rfind("SetStreamSource(0, VertexBuffer", 0) == 0; });
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(kStreams.empty());
    for (const std::string& kLine : kStreams) EXPECT_TRUE(kLine.ends_with(", 0, 36)")) << kLine;
    // The quads are found through base vertex 4, with 8 vertices and 4 triangles for the two
    // active particles.
    EXPECT_EQ(CountCalls(kLog, "DrawIndexedPrimitive(4, 4, 0, 8, 0, 4)"), 1u);
}

// Covers two ways of drawing nothing: no active particle, through the usual path, and a lost
// device, by calling the renderer directly. The log was last emptied in SetUp, so the one check at
// the end holds for both.
TEST_F(NiDX9RendererParticlesTest, NoActiveParticlesAndALostDeviceDrawNothing) {
    NiPointer<NiParticles> spNone = MakeParticles({{NiVec3(), 1, 1, 0}}, false);
    static_cast<NiParticlesData*>(spNone->GetModelData())->SetActiveVertexCount(0);
    Draw(spNone);
    // No vertices were packed either, so the data never got its renderer part.
    EXPECT_EQ(spNone->GetModelData()->GetRendererData(), nullptr);

    NiPointer<NiParticles> spParticles = MakeParticles({{NiVec3(), 1, 1, 0}}, false);
    m_spRenderer->SetDeviceLost(true);
    m_spRenderer->DrawParticles(spParticles);
    // The flag is taken back so that TearDown can close the target group on a working device.
    m_spRenderer->SetDeviceLost(false);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u);
}

// --- Lines --------------------------------------------------------------------------------

struct LineVertex {
    NiVec3 m_kPosition;
    std::uint32_t m_uiColor;
};
// Position and colour follow without padding, 12 + 4 bytes. There is no normal in a line vertex.
static_assert(sizeof(LineVertex) == 16);

// Makes one vertex per flag. A non-zero flag i joins vertex i to vertex i + 1, and the last flag
// joins the last vertex back to vertex 0. Vertex i lies at i · (1, 2, 3), so its position tells
// which vertex a test has read.
NiPointer<NiLines> MakeLines(std::vector<std::uint8_t> kFlags, bool bColors, bool bTextures) {
    const auto usCount = static_cast<std::uint16_t>(kFlags.size());
    auto* pkPositions = new NiVec3[usCount];
    NiRgba* pkColors = bColors ? new NiRgba[usCount] : nullptr;
    NiVec2* pkTextures = bTextures ? new NiVec2[usCount] : nullptr;
    auto* pucFlags = new std::uint8_t[usCount];
    for (std::uint16_t i = 0; i < usCount; ++i) {
        pkPositions[i] = NiVec3(i, 2.0f * i, 3.0f * i);
        if (pkColors) pkColors[i] = NiRgba(0.0f, 0.0f, 1.0f, 1.0f);
        if (pkTextures) pkTextures[i] = NiVec2(0.5f * i, 1.0f);
        pucFlags[i] = kFlags[i];
    }
    // The number of texture sets must agree with the array: one with coordinates, none when the
    // pointer is null.
    return new NiLines(
        new NiLinesData(usCount, pkPositions, pkColors, pkTextures, bTextures ? 1 : 0, 0, pucFlags));
}

// The third flag is 7 and joins its vertices just as a 1 does. Three non-zero flags among four
// vertices give the 4 and the 3 of the expected draw.
TEST_F(NiDX9RendererParticlesTest, LinesDrawTheSegmentsOfTheirConnectFlagsUncounted) {
    // Flags 1, 0, 1, 1: (0, 1), (2, 3) and the closing (3, 0).
    NiPointer<NiLines> spLines = MakeLines({1, 0, 7, 1}, true, false);
    Draw(spLines);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spLines->GetModelData()->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    const std::vector<std::string> kLog = TakeLog();
    const std::string kDraw =
        "DrawIndexedPrimitive(2, " + std::to_string(pkBufferData->GetBaseVertexIndex()) + ", 0, 4, 0, 3)";
    EXPECT_EQ(CountCalls(kLog, "DrawIndexedPrimitive("), 1u);
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), kDraw), kLog.end()) << kDraw;
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetFvf(0x42)"), kLog.end());
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u) << "lines are not counted";

    const std::vector<std::uint8_t>& kBytes = StreamBytes(spLines->GetModelData());
    LineVertex kLast{};
    // Reads vertex 3, counted from the base vertex at 16 bytes each. Its position is 3 · (1, 2,
    // 3), and opaque blue is packed with alpha in the top byte.
    std::memcpy(&kLast, kBytes.data() + (pkBufferData->GetBaseVertexIndex() + 3) * 16, 16);
    EXPECT_EQ(kLast.m_kPosition, NiVec3(3, 6, 9));
    EXPECT_EQ(kLast.m_uiColor, 0xFF0000FFu);
}

// The last flag is zero, so the line stays open and two segments remain. The flags 2 and 0x80 have
// their lowest bit clear, so testing only that bit would lose both segments.
TEST_F(NiDX9RendererParticlesTest, LinesAreDrawnInTheirWorldAndAnyNonZeroFlagConnects) {
    // Flags 2, 0, 0x80, 0: the segments (0, 1) and (2, 3), no closing one.
    NiPointer<NiLines> spLines = MakeLines({2, 0, 0x80, 0}, false, false);
    spLines->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(4, 5, 6), 1.0f));
    Draw(spLines);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spLines->GetModelData()->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    const std::vector<std::string> kLog = TakeLog();
    const std::string kDraw =
        "DrawIndexedPrimitive(2, " + std::to_string(pkBufferData->GetBaseVertexIndex()) + ", 0, 4, 0, 2)";
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), kDraw), kLog.end()) << kDraw;
    EXPECT_NE(std::find(kLog.begin(), kLog.end(), "SetTransform(256, [1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1])"),
              kLog.end());
}

// A line vertex holds only what the arrays provide: 12 bytes of position, 4 more with colours and
// 8 more with texture coordinates. That gives the strides 12, 16, 20 and 24.
TEST_F(NiDX9RendererParticlesTest, LineLayoutsFollowTheArraysTheLinesHave) {
    struct Case {
        bool m_bColors;
        bool m_bTextures;
        const char* m_pcFvf;
        std::uint32_t m_uiStride;
        // What the shader may read: colours, and the texture sets it may set stages up for.
        std::uint32_t m_uiKey;
    };
    for (const Case& kCase :
         {Case{false, false, "SetFvf(0x2)", 12, 0}, Case{true, false, "SetFvf(0x42)", 16, 0x400000},
          Case{false, true, "SetFvf(0x102)", 20, 0x1000000}, Case{true, true, "SetFvf(0x142)", 24, 0x1400000}}) {
        // Two vertices with flags 1 and 0 make one segment, the least that is still drawn.
        NiPointer<NiLines> spLines = MakeLines({1, 0}, kCase.m_bColors, kCase.m_bTextures);
        Draw(spLines);
        const std::vector<std::string> kLog = TakeLog();
        EXPECT_NE(std::find(kLog.begin(), kLog.end(), kCase.m_pcFvf), kLog.end()) << kCase.m_pcFvf;
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spLines->GetModelData()->GetRendererData());
        EXPECT_EQ(pkBufferData->GetVertexStride(0), kCase.m_uiStride) << kCase.m_pcFvf;
        EXPECT_EQ(pkBufferData->GetVertexFormatKey(), kCase.m_uiKey) << kCase.m_pcFvf;
        // The texture coordinates are the last 8 bytes of a vertex in both layouts that have them.
        // Vertex 1 is read, whose coordinates are (0.5 · 1, 1); those of vertex 0 would start with
        // 0 and say less.
        if (kCase.m_bTextures) {
            float afUV[2] = {};
            std::memcpy(afUV, StreamBytes(spLines->GetModelData()).data() +
                                  (pkBufferData->GetBaseVertexIndex() + 1) * kCase.m_uiStride + kCase.m_uiStride - 8,
                        8);
            EXPECT_EQ(afUV[0], 0.5f);
            EXPECT_EQ(afUV[1], 1.0f);
        }
    }
}

// Only the absence of a draw is demanded here; other device calls may still be in the log.
TEST_F(NiDX9RendererParticlesTest, LinesWithoutSegmentsDrawNothing) {
    NiPointer<NiLines> spLines = MakeLines({0, 0, 0}, false, false);
    Draw(spLines);
    EXPECT_EQ(CountCalls(TakeLog(), "DrawIndexedPrimitive("), 0u);
}

}  // namespace
