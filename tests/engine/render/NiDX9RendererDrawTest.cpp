// The renderer's draw paths for shapes, strips, skinned partitions and batches, and the
// preloading of geometry, watched on a recording device.

#include "core/stats/BrRenderCounters.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9GeometryGroupManager.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9TextureRendererData.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "engine/render/shaders/NiD3DShader.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingResources.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace gfx;
using render_test::CountCalls;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

// Writes each pipeline step it is asked for; the draw calls made between two steps show as
// "draws=N" on AfterDraw, N counting the device's indexed draws so far.
class PipelineLog : public NiD3DShaderInterface {
public:
    // The device pointer is borrowed and read only to count draws, so it must be the device of the
    // renderer that draws. uiPasses is what StartPasses answers, and so sets how many times the
    // per-pass steps come round.
    PipelineLog(RecordingDevice* pkDevice, std::uint32_t uiPasses) : m_pkDevice(pkDevice), m_uiPasses(uiPasses) {}

    std::uint32_t BeginPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*, const NiActiveProperties*,
                                const NiEffectState*, const NiXform&, const NiSphereBound&) override {
        // This step, like every one that just logs, answers 0. The renderer takes that as leave to
        // go on: the expected step lists of the tests run on past each of them to EndPipeline.
        return Step("BeginPipeline");
    }
    std::uint32_t RefreshPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*, const NiActiveProperties*,
                                  const NiEffectState*, const NiXform&, const NiSphereBound&) override {
        return Step("RefreshPipeline");
    }
    std::uint32_t StartPasses() override {
        Step("StartPasses");
        // Refilled at each start, so one log can serve several pipelines in turn. The batch test
        // runs the same log through two batches and counts on both getting their full number of
        // passes.
        m_uiLeft = m_uiPasses;
        return m_uiPasses;
    }
    std::uint32_t PreparePass(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*, const NiActiveProperties*,
                              const NiEffectState*, const NiXform&, const NiSphereBound&) override {
        return Step("PreparePass");
    }
    std::uint32_t ApplyTransforms(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*, NiDX9GeometryBufferData*,
                                  const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                  const NiSphereBound&) override {
        return Step("ApplyTransforms");
    }
    // The one step that does work besides logging. It packs the geometry through the bound
    // renderer, so BindRenderer has to come before the first draw, and it hands back the buffer
    // data the draw then uses. A failed pack gives null, which tells the caller there is nothing
    // bound to draw from.
    NiDX9GeometryBufferData* BindGeometryBuffers(NiGeometry* pkGeometry, NiSkinPartition::Partition*,
                                                 NiDX9GeometryBufferData* pkBufferData,
                                                 const NiActiveProperties*) override {
        Step("BindGeometryBuffers");
        if (!GetRenderer()->PackGeometryBuffers(pkBufferData, pkGeometry->GetModelData(), nullptr, nullptr, false)) {
            return nullptr;
        }
        return pkBufferData;
    }
    std::uint32_t ApplyPrograms(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*, NiDX9GeometryBufferData*,
                                const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                const NiSphereBound&) override {
        return Step("ApplyPrograms");
    }
    std::uint32_t AfterDraw(NiGeometry*, NiSkinInstance*, NiSkinPartition::Partition*, NiDX9GeometryBufferData*,
                            const NiActiveProperties*, const NiEffectState*, const NiXform&,
                            const NiSphereBound&) override {
        // The count is taken from the device log, which BeginDrawing clears, so it starts again
        // with each frame. A draw made too late or too early would shift the number: after the
        // first pass's single draw the entry must read draws=1, after the second draws=2.
        return Step("AfterDraw draws=" + std::to_string(CountCalls(m_pkDevice->Log(), "DrawIndexedPrimitive")));
    }
    std::uint32_t AdvancePass() override {
        Step("AdvancePass");
        // With two passes this answers 1 and then 0, and 0 ends the loop. The test for zero keeps
        // an extra call from wrapping the unsigned counter round to a huge number of passes.
        return m_uiLeft > 0 ? --m_uiLeft : 0;
    }
    std::uint32_t EndPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*, const NiActiveProperties*,
                              const NiEffectState*, const NiXform&, const NiSphereBound&) override {
        return Step("EndPipeline");
    }

    // Steps pile up over all pipelines this object runs, in call order. A test that draws a second
    // time has to clear the list itself before comparing.
    std::vector<std::string> m_kSteps;

private:
    // Logs one step and supplies the 0 that the overrides return, so that logging and answering
    // stay in one place.
    std::uint32_t Step(const std::string& kName) {
        m_kSteps.push_back(kName);
        return 0;
    }

    RecordingDevice* m_pkDevice;
    std::uint32_t m_uiPasses;
    std::uint32_t m_uiLeft = 0;
};

// A shader of plain passes that, after each draw, reads back the positions the bound
// vertex buffer holds where the draw starts, as the device would draw them.
class DrawnPositions : public NiD3DShader {
public:
    // CreatePass gives a counted reference that belongs to the caller. The shader holds the pass
    // once it is appended, so the local reference is dropped; without that each pass would outlive
    // its shader.
    explicit DrawnPositions(std::uint32_t uiPasses) {
        for (std::uint32_t i = 0; i < uiPasses; ++i) {
            NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
            AppendPass(pkPass);
            pkPass->DropReference();
        }
    }
    // Reading the buffer here, right after the draw, matters for shapes that share a ring: a later
    // shape may write over the same bytes, so a look at the end of the frame could not tell what
    // an earlier draw was given. Each call adds one entry to m_kDraws, in draw order.
    std::uint32_t AfterDraw(NiGeometry* pkGeometry, NiSkinInstance*, NiSkinPartition::Partition*,
                            NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties*, const NiEffectState*,
                            const NiXform&, const NiSphereBound&) override {
        const NiGeometryData* pkData = pkGeometry->GetModelData();
        const NiDX9VertexStream* pkStream = pkBufferData->GetStream(0);
        // Starts as a match and is turned to false by a missing stream, a read past the buffer or
        // the first differing vertex. A geometry with no vertices would thus count as held.
        Draw kDraw{pkGeometry, true};
        if (!pkStream || !pkStream->m_spVB) {
            kDraw.m_bHoldsItsVertices = false;
        } else {
            const auto& kBytes = static_cast<test_support::RecordingVertexBuffer*>(pkStream->m_spVB.Get())->Bytes();
            const std::uint32_t uiStride = pkBufferData->GetVertexStride(0);
            for (std::uint32_t v = 0; v < pkData->GetVertexCount() && kDraw.m_bHoldsItsVertices; ++v) {
                // Byte offset of vertex v of this draw, counted from the base vertex and not from
                // the start of the buffer. With base vertex 3, v = 1 and a stride of 12 it is (3 +
                // 1) * 12 = 48.
                const std::size_t uiAt = std::size_t{pkBufferData->GetBaseVertexIndex() + v} * uiStride;
                NiVec3 kHeld;
                // A base vertex that points beyond the buffer is recorded as a mismatch. Without
                // this check the copies below would read outside the byte vector and could crash
                // the test in place of failing it.
                if (uiAt + sizeof(float) * 3 > kBytes.size()) {
                    kDraw.m_bHoldsItsVertices = false;
                    break;
                }
                // The position is taken to lie at the front of the vertex in stream 0, with x, y
                // and z at bytes 0, 4 and 8. The bytes carry no float type of their own, hence the
                // copies.
                std::memcpy(&kHeld.x, &kBytes[uiAt], sizeof(float));
                std::memcpy(&kHeld.y, &kBytes[uiAt + 4], sizeof(float));
                std::memcpy(&kHeld.z, &kBytes[uiAt + 8], sizeof(float));
                const NiVec3& kWanted = pkData->GetVertices()[v];
                // Exact comparison is right here, because the positions are expected to be copied
                // into the buffer and not computed on the way. The loop condition stops at the
                // first vertex that differs.
                kDraw.m_bHoldsItsVertices = kHeld.x == kWanted.x && kHeld.y == kWanted.y && kHeld.z == kWanted.z;
            }
        }
        m_kDraws.push_back(kDraw);
        return 0;
    }

    struct Draw {
        // Kept to compare identity with the shape a test expects; it holds no reference, so the
        // shapes must outlive the comparison.
        NiGeometry* m_pkGeometry;
        bool m_bHoldsItsVertices;
    };
    std::vector<Draw> m_kDraws;
};

// Three vertices at the origin side by side, one triangle, and the lengths of the strips.
NiPointer<NiTriStripsData> MakeStrips(std::uint16_t usVertices, const std::vector<std::uint16_t>& kLengths) {
    // The three arrays made here are not freed in this function; they go to the NiTriStripsData
    // built at the end. Vertex i lies at (i, 0, 0), so the triangles have no area, which does not
    // matter to tests that look at draw arguments.
    auto* pkVertex = new NiVec3[usVertices];
    for (std::uint16_t i = 0; i < usVertices; ++i) pkVertex[i] = NiVec3(i, 0.0f, 0.0f);
    auto* pusLengths = new std::uint16_t[kLengths.size()];
    std::uint32_t uiEntries = 0, uiTriangles = 0;
    for (std::size_t i = 0; i < kLengths.size(); ++i) {
        pusLengths[i] = kLengths[i];
        uiEntries += kLengths[i];
        // A strip of n indices makes n - 2 triangles, and one shorter than two is counted as none
        // so that the subtraction cannot wrap. Lengths {4, 2, 5} give 2 + 0 + 3 = 5 triangles from
        // 11 entries.
        uiTriangles += kLengths[i] >= 2 ? kLengths[i] - 2u : 0u;
    }
    auto* pusLists = new std::uint16_t[uiEntries];
    // Indices run on through all strips and wrap at the vertex count, so each one names an
    // existing vertex. For 11 entries over 8 vertices the list is 0 to 7 and then 0, 1, 2. The
    // vertex count must not be zero when there are entries.
    for (std::uint32_t i = 0; i < uiEntries; ++i) pusLists[i] = static_cast<std::uint16_t>(i % usVertices);
    return new NiTriStripsData(usVertices, pkVertex, nullptr, nullptr, nullptr, 0, 0,
                               static_cast<std::uint16_t>(uiTriangles), static_cast<std::uint16_t>(kLengths.size()),
                               pusLengths, pusLists);
}

// One bone under a root; the skin instance without partitions.
struct Skin {
    explicit Skin(float fBoneScale = 1.0f) {
        spData = new NiSkinData;
        // The count has to agree with the one-entry bone array passed to the skin instance below.
        spData->SetBoneCount(1);
        spBone = new NiNode;
        // The scale is put straight into the bone's world transform, since no test refreshes these
        // nodes. A scale other than one is what brings the renderer's skinning scale flag into
        // play.
        spBone->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(), fBoneScale));
        spRoot = new NiNode;
        NiAVObject* apkBones[] = {spBone};
        spSkin = new NiSkinInstance(spData, spRoot, apkBones);
    }
    // Partitions over vertices 0..2 of one triangle, each with the given bone count.
    void AddPartitions(const std::vector<std::uint16_t>& kBones, std::uint16_t usFirstVertex = 0) {
        // A new partition object replaces whatever an earlier call left, so tests call this once
        // per skin and then edit single partitions through spPartition.
        spPartition = new NiSkinPartition();
        spPartition->SetPartitionCount(static_cast<std::uint32_t>(kBones.size()));
        for (std::size_t i = 0; i < kBones.size(); ++i) {
            NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[i];
            // The vertex map names three consecutive vertices of the shape while the triangle
            // always uses local indices 0, 1, 2. With usFirstVertex = 7 the map reads 7, 8, 9,
            // which lies outside a three-vertex shape, and such a partition cannot be packed.
            render_test::FillPartition(kPartition,
                                       {usFirstVertex, static_cast<std::uint16_t>(usFirstVertex + 1),
                                        static_cast<std::uint16_t>(usFirstVertex + 2)},
                                       1, {1.0f, 1.0f, 1.0f}, {0, 1, 2});
            // The bone count is what the renderer holds against the device's blend limit, so it
            // can be set freely, even above the single bone the skin has. The index array is
            // zero-filled, so all its entries name bone 0, the one that exists.
            kPartition.m_usBones = kBones[i];
            kPartition.m_pusBones = new std::uint16_t[kBones[i]]();
        }
        // The skin instance and spPartition share the same partition object, so edits made by a
        // test after this call are seen by the renderer.
        spSkin->SetSkinPartition(spPartition);
    }
    NiPointer<NiSkinData> spData;
    NiPointer<NiNode> spBone;
    NiPointer<NiNode> spRoot;
    // Shapes get this instance by SetSkinInstance. Several shapes may share it, as the test with
    // software skinning disabled does with a shape and a strip.
    NiPointer<NiSkinInstance> spSkin;
    NiPointer<NiSkinPartition> spPartition;
};

// A 64 x 64 renderer over a fresh recording system that the system factory serves; pkHalCaps,
// when given, are the caps its hardware device reports.
NiPointer<NiDX9Renderer> CreateRecordedRenderer(RecordingSystem*& rpkSystem, const GfxCaps* pkHalCaps = nullptr) {
    // Anything left over from an earlier test is shut down first, so that the startup further down
    // meets the new recording system through the factory and not one that is still held. The
    // caller receives a reference through rpkSystem and has to release it after the renderer is
    // gone.
    NiDX9RendererLibrary::Shutdown();
    NiDX9Renderer::ReleaseDirect3D();
    rpkSystem = RecordingSystem::Create();
    // The caps must be in place before Create runs, because the renderer decides what its device
    // can do from them.
    if (pkHalCaps != nullptr) rpkSystem->m_kCaps[kDeviceTypeHal] = *pkHalCaps;
    // From here on the system factory gives out this recording system, so the factory has to be
    // cleared again when the system is released; TearDown and the scene destructors do so.
    rpkSystem->ServeFromFactory();
    NiDX9RendererLibrary::Startup();
    NiDX9Renderer::StartupParameters kParams;
    kParams.m_uiWidth = 64;
    kParams.m_uiHeight = 64;
    kParams.m_uiDepthStencilFormat = kFormatD24S8;
    return NiDX9Renderer::Create(kParams);
}

// The fixture gives each test its own recording system and renderer, with BeginDrawing and
// EndDrawing to bracket a frame. The usual course is BeginDrawing, draws, EndDrawing, then a look
// at the device log and the global render counters.
class NiDX9RendererDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        GfxCaps caps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        // Four blend matrices set the border the partition tests work with: partitions of two or
        // four bones can be drawn without a shader, one of six bones cannot.
        caps.m_uiMaxVertexBlendMatrices = 4;
        m_spRenderer = CreateRecordedRenderer(m_pkSystem, &caps);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so the
        // system is released either way.
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        // The counters are global and would otherwise carry over from earlier tests. They are not
        // reset between frames, so a test with several frames reads the sum.
        g_kRenderCounters.Reset();
    }
    void TearDown() override {
        // The switch is static and outlives the renderer; left on, it would make later tests leave
        // out their skinned shapes.
        NiDX9Renderer::SetDisableSoftware(false);
        // The order counts: the renderer lets go of its device first, then the library goes, then
        // the factory stops serving the system, and only then is the fixture's own reference to it
        // released.
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }

    // The cast holds because the renderer was made from a recording system. The pointer belongs to
    // the present renderer and goes stale once a test replaces it, so fetch it again and do not
    // store it.
    RecordingDevice* Device() const { return static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice()); }
    // Returns copies of the log lines that start with the prefix, in call order. Matching at
    // position 0 alone is what separates the two draw calls: the prefix DrawPrimitive does not
    // pick up DrawIndexedPrimitive lines.
    std::vector<std::string> Lines(const std::string& kPrefix) const {
        std::vector<std::string> kLines;
        for (const std::string& kLine : Device()->Log()) {
            if (kLine.rfind(kPrefix, 0) == 0) kLines.push_back(kLine);
        }
        return kLines;
    }
    // Opens a frame on the default targets and then empties the log, so that the setup and clear
    // calls stay out of what a test compares. An ASSERT that fails in here leaves this helper but
    // not the test that called it.
    void BeginDrawing() {
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        Device()->Log().clear();
    }
    // Closes the frame in the reverse order of its opening. The log is left alone, so it can still
    // be read afterwards and holds this frame's draws until the next BeginDrawing.
    void EndDrawing() {
        ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        ASSERT_TRUE(m_spRenderer->FinishFrame());
        ASSERT_TRUE(m_spRenderer->PresentFrame());
    }

    // A plain pointer that owns one reference, given back in TearDown. It must not be overwritten
    // before that reference is released.
    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
};

}  // namespace

// Two passes of a one-triangle shape show the fixed frame of a pipeline: three steps before the
// first pass, then PreparePass to AdvancePass once per pass, then EndPipeline. The draw falls
// between ApplyPrograms and AfterDraw. The same triangle is counted in both passes, hence two
// draws and two triangles.
TEST_F(NiDX9RendererDrawTest, EachPassRunsThePipelineStepsInOrderAroundItsDraw) {
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, false, false, 0));
    NiPointer<PipelineLog> spLog = new PipelineLog(Device(), 2);
    // Needed because the log's BindGeometryBuffers asks its renderer to do the packing.
    spLog->BindRenderer(m_spRenderer);
    spShape->SetShader(spLog);
    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(spLog->m_kSteps,
              (std::vector<std::string>{"BeginPipeline", "RefreshPipeline", "StartPasses", "PreparePass",
                                        "ApplyTransforms", "BindGeometryBuffers", "ApplyPrograms", "AfterDraw draws=1",
                                        "AdvancePass", "PreparePass", "ApplyTransforms", "BindGeometryBuffers",
                                        "ApplyPrograms", "AfterDraw draws=2", "AdvancePass", "EndPipeline"}));
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 2u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 2u);
}

// Geometry objects outlive the renderer that first drew them, while the buffers behind them do
// not. The same objects are drawn by a first and a second renderer, and the two lists of draw
// calls must agree line by line.
TEST_F(NiDX9RendererDrawTest, GeometryARendererThatWentHadFiledIsDrawnByTheNextAsByTheFirst) {
    NiPointer<NiTriShapeData> spStaticData = render_test::MakeShape(4, true, false, 1, 2);
    spStaticData->SetConsistency(NiGeometryData::STATIC);
    const NiPointer<NiGeometry> aspGeometry[] = {new NiTriShape(render_test::MakeShape(3, false, false, 0)),
                                                 new NiTriShape(spStaticData),
                                                 new NiTriStrips(MakeStrips(8, {4, 2, 5}))};
    NiPointer<NiTriShape> spBatched = new NiTriShape(render_test::MakeShape(5, true, true, 0, 3));
    // The draw calls of a frame drawing those at once and the last through a batch.
    auto DrawAll = [&] {
        // Draws three geometries directly and one through a batch, and returns the draw lines
        // alone. They are collected before EndDrawing, while the frame is still open.
        BeginDrawing();
        for (NiGeometry* pkGeometry : aspGeometry) pkGeometry->RenderImmediate(m_spRenderer);
        m_spRenderer->StartBatch(nullptr, nullptr);
        m_spRenderer->QueueShapeForBatch(spBatched);
        m_spRenderer->EndBatch();
        std::vector<std::string> kDraws;
        for (const std::string& kLine : Device()->Log()) {
            if (kLine.rfind("Draw", 0) == 0) kDraws.push_back(kLine);
        }
        EndDrawing();
        return kDraws;
    };
    const std::vector<std::string> kFirst = DrawAll();
    // Five draws: one for each of the two directly drawn shapes, two for the strips, whose
    // two-index strip is skipped, and one for the batched shape. This also makes sure that the
    // comparison at the end is not between two empty lists.
    ASSERT_EQ(kFirst.size(), 5u);

    // The old renderer is let go before the new one is created, so the two never live side by
    // side. The recording system and its factory stay as they were, and the second renderer is
    // served from the same ones.
    m_spRenderer = nullptr;
    NiDX9Renderer::StartupParameters kParams;
    kParams.m_uiWidth = 64;
    kParams.m_uiHeight = 64;
    kParams.m_uiDepthStencilFormat = kFormatD24S8;
    m_spRenderer = NiDX9Renderer::Create(kParams);
    ASSERT_NE(m_spRenderer, nullptr);
    // Equal text means equal base vertices, start indices and counts, so the second renderer must
    // have filed the geometry afresh in the same layout and not drawn from places the first one
    // had given out.
    EXPECT_EQ(DrawAll(), kFirst);
}

// Strips of 4, 2 and 5 indices lie one behind the other in the index buffer. The first draws 2
// triangles from index 0, the second has none and makes no call, and the third draws 3 triangles
// from index 4 + 2 = 6. The skipped strip must still move the start index on.
TEST_F(NiDX9RendererDrawTest, StripsAreDrawnOneByOneFromRunningStartIndicesSkippingThoseWithoutATriangle) {
    NiPointer<NiTriStrips> spStrips = new NiTriStrips(MakeStrips(8, {4, 2, 5}));
    BeginDrawing();
    spStrips->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(Lines("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive(5, 0, 0, 8, 0, 2)",
                                                                         "DrawIndexedPrimitive(5, 0, 0, 8, 6, 3)"}));
    // Two calls are counted for three strips, and the five triangles are those of the two strips
    // that were drawn.
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 2u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 5u);
}

// Without an index list the base vertex cannot be passed as such, since DrawPrimitive has no
// argument for it; the start vertex has to carry it. The third shape puts this to the test by
// lying behind two others in the ring.
TEST_F(NiDX9RendererDrawTest, ShapesFurtherOnInARingAreDrawnFromTheirBaseVertexWithOrWithoutTriangleLists) {
    // Four shapes that change every frame share one ring: the last two have no triangle
    // list, and the last no triangle either.
    const auto Unindexed = [](std::uint16_t usTriangles) {
        // Builds data with positions alone and a null triangle list. With usTriangles = 0 there is
        // nothing to draw even though the vertices exist.
        auto* pkVertex = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
        return NiPointer<NiTriShapeData>(
            new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, usTriangles, nullptr));
    };
    const NiPointer<NiTriShapeData> aspData[] = {render_test::MakeShape(3, false, false, 0),
                                                 render_test::MakeShape(3, false, false, 0), Unindexed(1),
                                                 Unindexed(0)};
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (NiTriShapeData* pkData : aspData) {
        // Volatile data goes to the dynamic group, which is what puts the shapes behind one
        // another in a ring.
        pkData->SetConsistency(NiGeometryData::VOLATILE);
        kShapes.push_back(new NiTriShape(pkData));
    }
    BeginDrawing();
    for (NiTriShape* pkShape : kShapes) pkShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(aspData[i]->GetRendererData());
        ASSERT_NE(pkBufferData, nullptr);
        // Three vertices per shape give base vertices 0, 3 and 6. The fourth shape is left out of
        // the loop because it has no triangle and nothing is asserted about its buffers.
        EXPECT_EQ(pkBufferData->GetBaseVertexIndex(), 3 * i) << i;
    }
    EXPECT_EQ(Lines("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)",
                                                                         "DrawIndexedPrimitive(4, 3, 0, 3, 0, 1)"}));
    // Primitive type 4 is the triangle list, 6 the start vertex of the third shape and 1 its
    // triangle count. With the two indexed draws this makes the three calls counted below; the
    // fourth shape adds none.
    EXPECT_EQ(Lines("DrawPrimitive"), std::vector<std::string>{"DrawPrimitive(4, 6, 1)"});
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 3u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 3u);
}

// Both ways in, the direct draw and the batch, must stop before any buffer data is made. The
// missing renderer data shows that the shape was not filed, and the two log counts show that the
// device was not asked for anything.
TEST_F(NiDX9RendererDrawTest, AShapeWithoutActiveVerticesDrawsNothingAndMakesNoBuffers) {
    NiPointer<NiTriShapeData> spData = new NiTriShapeData(0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    NiPointer<NiTriShape> spShape = new NiTriShape(spData);
    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    m_spRenderer->QueueShapeForBatch(spShape);
    m_spRenderer->EndBatch();
    EndDrawing();
    EXPECT_EQ(spData->GetRendererData(), nullptr);
    EXPECT_EQ(CountCalls(Device()->Log(), "CreateVertexBuffer"), 0u);
    // The short prefix covers indexed and plain draws alike.
    EXPECT_EQ(CountCalls(Device()->Log(), "Draw"), 0u);
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 0u);
}

// A batch turns the loops round: passes are outside, shapes inside. PreparePass and AdvancePass
// thus run once per pass, while transforms, buffers, programs and the draw come round for each
// queued shape.
TEST_F(NiDX9RendererDrawTest, ABatchRunsItsPipelineOncePerPassForAllQueuedShapes) {
    BeginDrawing();
    NiPointer<PipelineLog> spLog = new PipelineLog(Device(), 2);
    spLog->BindRenderer(m_spRenderer);
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (int i = 0; i < 3; ++i) {
        kShapes.push_back(new NiTriShape(render_test::MakeShape(3, false, false, 0)));
        kShapes.back()->SetShader(spLog);
    }
    m_spRenderer->StartBatch(nullptr, nullptr);
    for (NiTriShape* pkShape : kShapes) m_spRenderer->QueueShapeForBatch(pkShape);
    // Queueing merely files nodes, one per unskinned shape; no draw is made until EndBatch, as the
    // log check after this one shows.
    EXPECT_EQ(m_spRenderer->GetBatchNodeCount(), 3u);
    EXPECT_EQ(CountCalls(Device()->Log(), "Draw"), 0u);
    m_spRenderer->EndBatch();
    EndDrawing();

    // The expected list is built in the same nesting as the batch. The draw number runs on over
    // both passes, from 1 to 3 in the first and from 4 to 6 in the second.
    std::vector<std::string> kExpected = {"BeginPipeline", "RefreshPipeline", "StartPasses"};
    std::uint32_t uiDraws = 0;
    for (int iPass = 0; iPass < 2; ++iPass) {
        kExpected.push_back("PreparePass");
        for (int iNode = 0; iNode < 3; ++iNode) {
            kExpected.insert(kExpected.end(), {"ApplyTransforms", "BindGeometryBuffers", "ApplyPrograms",
                                               "AfterDraw draws=" + std::to_string(++uiDraws)});
        }
        kExpected.push_back("AdvancePass");
    }
    kExpected.push_back("EndPipeline");
    EXPECT_EQ(spLog->m_kSteps, kExpected);
    // EndBatch empties the queue, so the next batch starts without nodes of this one.
    EXPECT_EQ(m_spRenderer->GetBatchNodeCount(), 0u);
    // Two passes over three shapes make six draws. This is read before the second batch, since the
    // counters would go on adding up.
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 6u);

    // The batch keeps the first queued shape's shader: shapes queued after it go through its
    // pipeline whatever their own shader.
    spLog->m_kSteps.clear();
    // Shapes 1 and 2 lose their own shader, and shape 0, queued first, keeps the log. Six
    // ApplyTransforms in a single pipeline, 2 passes times 3 shapes, then show that all three
    // shapes went through the shader of the first.
    kShapes[1]->SetShader(nullptr);
    kShapes[2]->SetShader(nullptr);
    BeginDrawing();
    m_spRenderer->StartBatch(nullptr, nullptr);
    for (NiTriShape* pkShape : kShapes) m_spRenderer->QueueShapeForBatch(pkShape);
    m_spRenderer->EndBatch();
    EndDrawing();
    EXPECT_EQ(std::count(spLog->m_kSteps.begin(), spLog->m_kSteps.end(), "ApplyTransforms"), 6);
    EXPECT_EQ(std::count(spLog->m_kSteps.begin(), spLog->m_kSteps.end(), "BeginPipeline"), 1);
}

// Drawing a batch pass by pass means coming back to the first shape after the second has been
// written to the ring. If its vertices were overwritten meanwhile, the second pass would draw the
// wrong ones unless they are packed again.
TEST_F(NiDX9RendererDrawTest, EachPassOfABatchDrawsEveryChangingShapeFromItsOwnVertices) {
    // Both shapes change every frame and share one ring; the second fits behind the first,
    // restarts the ring over it, or outgrows the ring.
    struct Case {
        std::uint16_t m_usFirst;
        std::uint16_t m_usSecond;
    };
    for (const Case& kCase : {Case{3, 3}, Case{100, 100}, Case{3, 200}}) {
        SCOPED_TRACE(std::to_string(kCase.m_usFirst) + " then " + std::to_string(kCase.m_usSecond) + " vertices");
        // A new shader for each case, so the list of recorded draws starts empty.
        NiPointer<DrawnPositions> spShader = new DrawnPositions(2);
        ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
        std::vector<NiPointer<NiTriShape>> kShapes;
        for (std::uint16_t usVertices : {kCase.m_usFirst, kCase.m_usSecond}) {
            NiPointer<NiTriShapeData> spData = render_test::MakeShape(usVertices, false, false, 0);
            // The tag grows with the number of shapes already made: 1000 for the first and 2000
            // for the second. Vertex 2 of the first shape is (1002, 1000, -1000), and no vertex of
            // the second has the same position, so a mix-up cannot pass unseen.
            const float fTag = 1000.0f * static_cast<float>(kShapes.size() + 1);
            for (std::uint16_t i = 0; i < usVertices; ++i) spData->GetVertices()[i] = NiVec3(fTag + i, fTag, -fTag);
            // Volatile data brings both shapes into the dynamic ring; static or mutable data would
            // get places of their own and prove nothing here.
            spData->SetConsistency(NiGeometryData::VOLATILE);
            kShapes.push_back(new NiTriShape(spData));
            kShapes.back()->SetShader(spShader);
        }
        BeginDrawing();
        m_spRenderer->StartBatch(nullptr, nullptr);
        for (NiTriShape* pkShape : kShapes) m_spRenderer->QueueShapeForBatch(pkShape);
        m_spRenderer->EndBatch();
        EndDrawing();

        // Two passes over two shapes give four draws in the order first, second, first, second, so
        // draw i belongs to shape i % 2. Draw 2 is the telling one: it follows the write of the
        // second shape's vertices.
        ASSERT_EQ(spShader->m_kDraws.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            const NiGeometry* pkExpected = kShapes[i % 2];
            EXPECT_EQ(spShader->m_kDraws[i].m_pkGeometry, pkExpected) << "draw " << i;
            EXPECT_TRUE(spShader->m_kDraws[i].m_bHoldsItsVertices) << "draw " << i;
        }
    }
}

// With no shader the device has to blend the bones itself, and it was given four matrices. Of the
// partitions with 2, 6 and 4 bones the first and the third are drawn, and the middle one is passed
// over with one debug text and does not stop the rest.
TEST_F(NiDX9RendererDrawTest, APartitionWithMoreBonesThanTheDeviceBlendsIsSkippedWithItsText) {
    render_test::DebugCapture kCapture;
    Skin kSkin;
    kSkin.AddPartitions({2, 6, 4});
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spShape->SetSkinInstance(kSkin.spSkin);
    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    // Partitions carry their own buffer data, so the shape's geometry data stays without any.
    EXPECT_EQ(spShape->GetModelData()->GetRendererData(), nullptr);
    // Both lines read alike because each partition has its own buffers and starts at vertex 0 and
    // index 0.
    EXPECT_EQ(Lines("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)",
                                                                         "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)"}));
    EXPECT_EQ(render_test::DebugCapture::Texts(),
              (std::vector<std::string>{"DrawSkinnedPrimitive> Cannot render partition with 6 bones without a shader!\n"}));
    EXPECT_EQ(g_kRenderCounters.m_uiDrawCalls, 2u);
    EXPECT_EQ(g_kRenderCounters.m_uiTriangles, 2u);

    // Queued in a batch, the shape becomes one node per partition and the same rule holds.
    render_test::DebugCapture::Texts().clear();
    // The frame's start clears the log, so the counts below belong to the batch alone.
    BeginDrawing();
    m_spRenderer->StartBatch(nullptr, nullptr);
    m_spRenderer->QueueShapeForBatch(spShape);
    // The partition with too many bones is queued as well, as the third node shows; it is left out
    // when the batch is drawn.
    EXPECT_EQ(m_spRenderer->GetBatchNodeCount(), 3u);
    m_spRenderer->EndBatch();
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)"), 2u);
    EXPECT_EQ(render_test::DebugCapture::Texts().size(), 1u);
}

// Whether to draw a list or strips must be decided per partition. A choice taken from the first
// partition and kept for the second would fail in one of the two orders.
TEST_F(NiDX9RendererDrawTest, EachPartitionIsDrawnAsItsOwnListOrStripsWhateverTheFirstOneIs) {
    // The first argument is the primitive type, 4 for a triangle list and 5 for a strip, and the
    // last the number of triangles. The two lines differ in just these.
    const std::string kList = "DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)";
    const std::string kStrip = "DrawIndexedPrimitive(5, 0, 0, 3, 0, 2)";
    struct Case {
        // One flag per partition, true for strips. m_kDraws lists the expected calls in partition
        // order.
        std::vector<bool> m_kStrips;
        std::vector<std::string> m_kDraws;
    };
    for (const Case& kCase : {Case{{false, true}, {kList, kStrip}}, Case{{true, false}, {kStrip, kList}}}) {
        Skin kSkin;
        kSkin.AddPartitions({1, 1});
        for (std::size_t i = 0; i < kCase.m_kStrips.size(); ++i) {
            if (!kCase.m_kStrips[i]) continue;
            // One strip of four indices: two triangles over the same three vertices.
            NiSkinPartition::Partition& kPartition = kSkin.spPartition->GetPartitions()[i];
            // Refills the partition with four indices over the same three vertices. As one strip
            // they make 4 - 2 = 2 triangles, so the triangle count set next has to be 2, and a
            // strip count above zero marks the partition as strips.
            render_test::FillPartition(kPartition, {0, 1, 2}, 1, {1.0f, 1.0f, 1.0f}, {0, 1, 2, 0});
            kPartition.m_usTriangles = 2;
            kPartition.m_usStrips = 1;
            kPartition.m_pusStripLengths = new std::uint16_t[1]{4};
            kPartition.m_pusBones = new std::uint16_t[1]();
        }
        NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, true, false, 0));
        spShape->SetSkinInstance(kSkin.spSkin);
        const std::string kLabel = kCase.m_kStrips[0] ? "strips first" : "list first";

        BeginDrawing();
        spShape->RenderImmediate(m_spRenderer);
        EndDrawing();
        EXPECT_EQ(Lines("DrawIndexedPrimitive"), kCase.m_kDraws) << kLabel << ", drawn at once";

        // The same shape is drawn again from the buffers the direct draw made, this time by way of
        // batch nodes; the calls must come out the same.
        BeginDrawing();
        m_spRenderer->StartBatch(nullptr, nullptr);
        m_spRenderer->QueueShapeForBatch(spShape);
        m_spRenderer->EndBatch();
        EndDrawing();
        EXPECT_EQ(Lines("DrawIndexedPrimitive"), kCase.m_kDraws) << kLabel << ", drawn in a batch";
    }
}

// A draw that gives up in the middle must still run the closing steps of the pipeline, or state
// raised at its start would leak into later draws.
TEST_F(NiDX9RendererDrawTest, APartitionThatCannotBeBoundStillEndsThePipeline) {
    // Scaled bones raise the renderer's normal-renormalising flag while the pipeline runs;
    // the partition's vertex map leaves the geometry, so its buffers cannot be packed.
    Skin kSkin(1.5f);
    // A first vertex of 7 makes the map 7, 8, 9, while the shape below has vertices 0 to 2.
    kSkin.AddPartitions({1, 1}, 7);
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spShape->SetSkinInstance(kSkin.spSkin);
    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    // Looked at while the frame is still open, so it is the end of the pipeline that must have
    // lowered the flag and not the end of the frame.
    EXPECT_FALSE(m_spRenderer->GetRenderState()->GetSkinningScaleFlag());
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive"), 0u);
}

// Dirty bits say which arrays still have to reach the buffers. They may be cleared once all
// partitions have been packed, but not after a draw that gave up, since the change would then
// never be uploaded.
TEST_F(NiDX9RendererDrawTest, APartitionThatCannotBeBoundGivesUpTheRestOfTheDrawAndLeavesTheDataDirty) {
    // The first partition's vertex map leaves the geometry, so it cannot be packed; the
    // second one could be, but the draw has already been given up.
    Skin kBroken;
    kBroken.AddPartitions({1, 1});
    NiSkinPartition::Partition& kOutside = kBroken.spPartition->GetPartitions()[0];
    // Replaces the map of partition 0 alone; partition 1 stays as AddPartitions made it and could
    // be drawn on its own. That no draw at all is logged shows that the failure stops the loop
    // over partitions.
    render_test::FillPartition(kOutside, {7, 8, 9}, 1, {1.0f, 1.0f, 1.0f}, {0, 1, 2});
    kOutside.m_pusBones = new std::uint16_t[1]();
    NiPointer<NiTriShapeData> spBrokenData = render_test::MakeShape(3, true, false, 0);
    NiPointer<NiTriShape> spBrokenShape = new NiTriShape(spBrokenData);
    spBrokenShape->SetSkinInstance(kBroken.spSkin);
    // Cleared first, so that the vertex bit is the only one set and can be compared as a whole
    // after the draw.
    spBrokenData->ClearDirty();
    spBrokenData->MarkDirty(NiGeometryData::DIRTY_VERTICES);
    BeginDrawing();
    spBrokenShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive"), 0u);
    // The mask leaves any other bits of the flag word out of the comparison.
    EXPECT_EQ(spBrokenData->GetDirtyFlags() & NiGeometryData::DIRTY_MASK, NiGeometryData::DIRTY_VERTICES);

    // Sound partitions are all drawn, and the data's dirty bits are cleared after them, whether
    // drawn at once or in a batch.
    Skin kSound;
    kSound.AddPartitions({1, 1});
    NiPointer<NiTriShapeData> spData = render_test::MakeShape(3, true, false, 0);
    NiPointer<NiTriShape> spShape = new NiTriShape(spData);
    spShape->SetSkinInstance(kSound.spSkin);
    spData->MarkDirty(NiGeometryData::DIRTY_VERTICES);
    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(spData->GetDirtyFlags() & NiGeometryData::DIRTY_MASK, 0u);

    // Another bit is raised so that the batch has something of its own to clear; after the direct
    // draw the flags were already zero.
    spData->MarkDirty(NiGeometryData::DIRTY_NORMALS);
    BeginDrawing();
    m_spRenderer->StartBatch(nullptr, nullptr);
    m_spRenderer->QueueShapeForBatch(spShape);
    m_spRenderer->EndBatch();
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(spData->GetDirtyFlags() & NiGeometryData::DIRTY_MASK, 0u);
}

// The dynamic group is for vertices that are written again and again: volatile data, and shapes
// whose skin has no partitions and so is worked out on the processor. A partitioned skin leaves
// its vertices as they are and stays in the default group.
TEST_F(NiDX9RendererDrawTest, VolatileDataAndSkinnedShapesWithoutPartitionsArePackedIntoTheDynamicGroup) {
    Skin kSkin;
    Skin kPartitioned;
    kPartitioned.AddPartitions({1});
    NiDX9GeometryGroup* pkDynamic = m_spRenderer->GetDynamicGeometryGroup();
    NiDX9GeometryGroup* pkDefault = m_spRenderer->GetDefaultGeometryGroup();
    // Were both groups the same object, each row of the table would pass whatever the renderer
    // chose.
    ASSERT_NE(pkDynamic, pkDefault);
    const struct {
        const char* m_pcLabel;
        std::uint16_t m_usConsistency;
        NiSkinInstance* m_pkSkin;
        NiDX9GeometryGroup* m_pkGroup;
    } kRows[] = {
        {"mutable", NiGeometryData::MUTABLE, nullptr, pkDefault},
        {"static", NiGeometryData::STATIC, nullptr, pkDefault},
        {"volatile", NiGeometryData::VOLATILE, nullptr, pkDynamic},
        {"skinned without partitions", NiGeometryData::MUTABLE, kSkin.spSkin, pkDynamic},
        {"skinned by partitions", NiGeometryData::MUTABLE, kPartitioned.spSkin, pkDefault},
    };
    for (const auto& kRow : kRows) {
        SCOPED_TRACE(kRow.m_pcLabel);
        NiPointer<NiTriShapeData> spData = render_test::MakeShape(3, true, false, 0);
        spData->SetConsistency(kRow.m_usConsistency);
        NiPointer<NiTriShape> spShape = new NiTriShape(spData);
        // A null skin in the first three rows leaves the shape unskinned.
        spShape->SetSkinInstance(kRow.m_pkSkin);
        BeginDrawing();
        spShape->RenderImmediate(m_spRenderer);
        EndDrawing();
        EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive"), 1u);
        // For the partitioned row the buffer data hangs on the partition, for the others on the
        // geometry data, so the pointer has to be fetched from a different place before its group
        // can be asked for.
        const void* pvRendererData = kRow.m_pkSkin == kPartitioned.spSkin
                                         ? kPartitioned.spPartition->GetPartitions()[0].m_pvRendererData
                                         : spData->GetRendererData();
        ASSERT_NE(pvRendererData, nullptr);
        EXPECT_EQ(static_cast<const NiDX9GeometryBufferData*>(pvRendererData)->GetGeometryGroup(), kRow.m_pkGroup);
    }
}

TEST_F(NiDX9RendererDrawTest, WithoutHardwareSkinningOnlyAVertexShaderDeviceDrawsProgrammedShadersByPartitions) {
    // A shader without passes counts as one whose every pass has a vertex program.
    NiPointer<NiD3DShader> spProgrammed = new NiD3DShader();
    Skin kSkin;
    kSkin.AddPartitions({1});
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spShape->SetSkinInstance(kSkin.spSkin);
    // Version 0 stands for a device without vertex shaders, 1.1 for one with them. All else is the
    // same in both rounds, so a different answer can come from the shader version alone.
    for (const std::uint32_t uiShaderVersion : {0u, gfx::VertexShaderVersion(1, 1)}) {
        SCOPED_TRACE(testing::Message() << "vertex shader version " << uiShaderVersion);
        GfxCaps caps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        // With two matrices the renderer does not use partitions for a null shader, even though
        // the partition here has a single bone.
        caps.m_uiMaxVertexBlendMatrices = 2;
        caps.m_uiVertexShaderVersion = uiShaderVersion;
        // The same order as in TearDown, and for the same reason. The old system must be released
        // here because CreateRecordedRenderer overwrites m_pkSystem, and with it the last way to
        // reach the old one.
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
        m_spRenderer = CreateRecordedRenderer(m_pkSystem, &caps);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        // A programmed shader can skin by partitions if the device runs vertex programs, so the
        // answer is false for version 0 and true for 1.1. With no shader at all it is false on
        // both.
        EXPECT_EQ(m_spRenderer->UseSkinPartitions(spShape, spProgrammed), uiShaderVersion != 0);
        EXPECT_FALSE(m_spRenderer->UseSkinPartitions(spShape, nullptr));
        // Partitions that already have buffer data are drawn by them, whatever the shader.
        NiSkinPartition::Partition& kFirst = kSkin.spPartition->GetPartitions()[0];
        // Gives the partition buffer data by hand, without a draw, to show that its mere presence
        // turns the answer to true.
        m_spRenderer->GetDefaultGeometryGroup()->CreateBufferData(spShape->GetModelData(), &kFirst);
        ASSERT_NE(kFirst.m_pvRendererData, nullptr);
        EXPECT_TRUE(m_spRenderer->UseSkinPartitions(spShape, nullptr));
        // Takes the data off again before this renderer goes, so the next round starts with a
        // partition that has none.
        m_spRenderer->DropSkinPartitionData(kSkin.spPartition);
        EXPECT_EQ(kFirst.m_pvRendererData, nullptr);
    }
}

// The switch stops triangle shapes whose skin would have to be worked out on the processor. Strips
// with the same skin are still drawn, and so is a shape that is skinned by partitions.
TEST_F(NiDX9RendererDrawTest, WithSoftwareSkinningDisabledOnlySkinnedShapesWithoutPartitionsAreLeftOut) {
    // A static setting that applies to all renderers; TearDown turns it off again.
    NiDX9Renderer::SetDisableSoftware(true);
    Skin kSkin;
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spShape->SetSkinInstance(kSkin.spSkin);
    NiPointer<NiTriStrips> spStrips = new NiTriStrips(MakeStrips(3, {3}));
    spStrips->SetSkinInstance(kSkin.spSkin);
    Skin kPartitioned;
    kPartitioned.AddPartitions({1});
    NiPointer<NiTriShape> spPartitioned = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spPartitioned->SetSkinInstance(kPartitioned.spSkin);

    BeginDrawing();
    spShape->RenderImmediate(m_spRenderer);
    EXPECT_EQ(CountCalls(Device()->Log(), "Draw"), 0u);
    spStrips->RenderImmediate(m_spRenderer);
    // The three shapes are drawn in one frame and the log is not cleared between them. The
    // primitive type in the prefix keeps them apart: 5 can come from the strips alone, 4 from a
    // triangle list.
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive(5"), 1u);
    spPartitioned->RenderImmediate(m_spRenderer);
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive(4"), 1u);
    EndDrawing();
    // The shape left out was not even filed in a geometry group.
    EXPECT_EQ(spShape->GetModelData()->GetRendererData(), nullptr);
}

// Preloading leaves requests behind and StartFrame works them off. For shapes that lie in the same
// vertex buffer, the requests should be served under a single lock instead of one lock per shape.
TEST_F(NiDX9RendererDrawTest, PreloadedShapesSharingAVertexBufferArePackedUnderOneLock) {
    NiDX9GeometryGroupManager* pkManager = m_spRenderer->GetGeometryGroupManager();
    NiGeometryGroup* pkShared = pkManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (int i = 0; i < 2; ++i) {
        NiPointer<NiTriShapeData> spData = render_test::MakeShape(4, true, false, 1, 2);
        spData->SetConsistency(NiGeometryData::STATIC);
        // Assigns the data to the shared group before any preload, so both shapes end up in the
        // same buffer. The contents are not written yet; that is what the requests are for.
        ASSERT_TRUE(pkManager->PackGeometry(pkShared, spData, nullptr));
        kShapes.push_back(new NiTriShape(spData));
    }
    Device()->Log().clear();
    for (NiTriShape* pkShape : kShapes) ASSERT_TRUE(m_spRenderer->PreloadGeometry(pkShape));
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 2u);
    // The buffer is made at the first preload and the second shape finds it there, hence one
    // creation for two requests.
    EXPECT_EQ(CountCalls(Device()->Log(), "CreateVertexBuffer"), 1u);
    Device()->Log().clear();

    ASSERT_TRUE(m_spRenderer->StartFrame());  // packs them
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 0u);
    // One lock and one matching unlock for both shapes; a lock left open would show as a
    // difference between these two counts.
    EXPECT_EQ(CountCalls(Device()->Log(), "Lock(VertexBuffer"), 1u);
    EXPECT_EQ(CountCalls(Device()->Log(), "Unlock(VertexBuffer"), 1u);
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    ASSERT_TRUE(m_spRenderer->PresentFrame());
    const auto* pkFirst = static_cast<NiDX9GeometryBufferData*>(kShapes[0]->GetModelData()->GetRendererData());
    const auto* pkSecond = static_cast<NiDX9GeometryBufferData*>(kShapes[1]->GetModelData()->GetRendererData());
    // Confirms that the single lock did cover both shapes, because they hold the very same vertex
    // buffer.
    EXPECT_EQ(pkFirst->GetStream(0)->m_spVB.Get(), pkSecond->GetStream(0)->m_spVB.Get());
    EXPECT_NE(pkFirst->GetIndexBuffer(), nullptr);
    EXPECT_EQ(pkSecond->GetPrimitiveCount(), 2u);

    // Drawn from where they were packed, with nothing packed again.
    BeginDrawing();
    // The draws find the data already packed. A lock of any buffer, vertex or index, would mean
    // that the preload had been wasted.
    for (NiTriShape* pkShape : kShapes) pkShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(CountCalls(Device()->Log(), "Lock("), 0u);
    EXPECT_EQ(CountCalls(Device()->Log(), "DrawIndexedPrimitive(4, "), 2u);
}

// A shared buffer may be filled in several frames. The lock for the later two shapes then starts
// behind a region that is already in use, and offsets must be counted so that each shape lands at
// its own base vertex.
TEST_F(NiDX9RendererDrawTest, ShapesPreloadedBehindARegionAlreadyPackedAreWrittenToTheirOwnPlaces) {
    NiDX9GeometryGroupManager* pkManager = m_spRenderer->GetGeometryGroupManager();
    NiGeometryGroup* pkShared = pkManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (int i = 0; i < 3; ++i) {
        NiPointer<NiTriShapeData> spData = render_test::MakeShape(4, true, false, 1, 2);
        // Shape i has x values from 100 * i to 100 * i + 3, so shape 2 starts at 200. Vertices
        // written to another shape's place are therefore recognised at once.
        for (std::uint16_t v = 0; v < 4; ++v) spData->GetVertices()[v] = NiVec3(100.0f * i + v, 1.0f, 2.0f);
        spData->SetConsistency(NiGeometryData::STATIC);
        // Static data drops its arrays after packing. The positions are kept here because the end
        // of the test compares the buffer with them.
        spData->SetKeepFlags(NiGeometryData::KEEP_XYZ);
        ASSERT_TRUE(pkManager->PackGeometry(pkShared, spData, nullptr));
        kShapes.push_back(new NiTriShape(spData));
    }
    // The first shape's region is packed a frame before the other two.
    ASSERT_TRUE(m_spRenderer->PreloadGeometry(kShapes[0]));
    // The empty frame serves to work off the first request, so that the other two are packed by a
    // separate StartFrame.
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    ASSERT_TRUE(m_spRenderer->PresentFrame());
    for (int i = 1; i < 3; ++i) ASSERT_TRUE(m_spRenderer->PreloadGeometry(kShapes[i]));
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    ASSERT_TRUE(m_spRenderer->PresentFrame());

    for (int i = 0; i < 3; ++i) {
        const auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(kShapes[i]->GetModelData()->GetRendererData());
        const NiDX9VertexStream* pkStream = pkBufferData->GetStream(0);
        ASSERT_NE(pkStream, nullptr);
        const auto& kBytes = static_cast<test_support::RecordingVertexBuffer*>(pkStream->m_spVB.Get())->Bytes();
        for (std::uint16_t v = 0; v < 4; ++v) {
            // Counted in whole vertices from the start of the buffer and then turned into bytes by
            // the stride. For base vertex 4 and v = 1 this is 5 strides.
            const std::size_t uiAt = std::size_t{pkBufferData->GetBaseVertexIndex() + v} * pkBufferData->GetVertexStride(0);
            // Fatal, because the copy below would otherwise read past the end of the recorded
            // bytes.
            ASSERT_LE(uiAt + 12, kBytes.size());
            NiVec3 kHeld;
            // Copies 12 bytes over the whole vector, which relies on NiVec3 being three floats in
            // a row with nothing before them.
            std::memcpy(&kHeld, &kBytes[uiAt], 12);
            EXPECT_EQ(kHeld, kShapes[i]->GetModelData()->GetVertices()[v]) << "shape " << i << ", vertex " << v;
        }
    }
}

// Once static data is in the buffers, the arrays in main memory are not needed for drawing and are
// freed unless a keep flag names them. Vertex count and bound have to survive, since drawing and
// culling still ask for them.
TEST_F(NiDX9RendererDrawTest, AfterPreloadingStaticDataKeepsOnlyTheArraysItsKeepFlagsName) {
    const struct {
        std::uint8_t m_ucKeep;
        std::uint16_t m_usConsistency;
        // One column per array, true if it must still be there after the preload. A row with no
        // flags expects all five to be gone.
        bool m_bVertices, m_bNormals, m_bColors, m_bTextures, m_bTriangles;
    } kRows[] = {
        {0, NiGeometryData::STATIC, false, false, false, false, false},
        {NiGeometryData::KEEP_XYZ | NiGeometryData::KEEP_INDICES, NiGeometryData::STATIC, true, false, false, false,
         true},
        {NiGeometryData::KEEP_NORM | NiGeometryData::KEEP_UV, NiGeometryData::STATIC, false, true, false, true, false},
        {NiGeometryData::KEEP_COLOR, NiGeometryData::STATIC, false, false, true, false, false},
        // Data that may still change keeps everything.
        {0, NiGeometryData::MUTABLE, true, true, true, true, true},
    };
    for (const auto& kRow : kRows) {
        SCOPED_TRACE(testing::Message() << "keep " << int(kRow.m_ucKeep) << " consistency " << kRow.m_usConsistency);
        // The data has all five arrays to begin with, as the last row proves by expecting each of
        // them to be kept.
        NiPointer<NiTriShapeData> spData = render_test::MakeShape(4, true, true, 1, 2);
        spData->SetKeepFlags(kRow.m_ucKeep);
        spData->SetConsistency(kRow.m_usConsistency);
        // Copied beforehand for comparison, because the positions it could be worked out from may
        // be gone after the frame.
        const NiSphereBound kBound = spData->GetBound();
        NiPointer<NiTriShape> spShape = new NiTriShape(spData);
        ASSERT_TRUE(m_spRenderer->PreloadGeometry(spShape));
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->FinishFrame());
        ASSERT_TRUE(m_spRenderer->PresentFrame());
        EXPECT_EQ(spData->GetVertices() != nullptr, kRow.m_bVertices);
        EXPECT_EQ(spData->GetNormals() != nullptr, kRow.m_bNormals);
        EXPECT_EQ(spData->GetColors() != nullptr, kRow.m_bColors);
        EXPECT_EQ(spData->GetTextures() != nullptr, kRow.m_bTextures);
        EXPECT_EQ(spData->GetTriList() != nullptr, kRow.m_bTriangles);
        EXPECT_EQ(spData->GetVertexCount(), 4u);
        EXPECT_EQ(spData->GetBound().m_fRadius, kBound.m_fRadius);

        // Packed once: drawing it again draws from the buffers.
        Device()->Log().clear();
        BeginDrawing();
        spShape->RenderImmediate(m_spRenderer);
        // For the rows without positions a second packing would have nothing to read from, so a
        // lock here would be an error and not just a waste.
        EXPECT_EQ(CountCalls(Device()->Log(), "Lock("), 0u);
        // The draw takes 4 vertices and 2 triangles from the buffers, even in the rows where the
        // triangle list has been freed.
        EXPECT_EQ(Lines("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"}));
        EndDrawing();
    }
}

// A request that outlived its data would make the next StartFrame pack from something that is
// gone. Dropping the data therefore has to take the request back as well.
TEST_F(NiDX9RendererDrawTest, DroppedGeometryLeavesNoPreloadRequestBehind) {
    NiPointer<NiTriShapeData> spData = render_test::MakeShape(4, true, false, 1, 2);
    spData->SetConsistency(NiGeometryData::STATIC);
    NiPointer<NiTriShape> spShape = new NiTriShape(spData);
    ASSERT_TRUE(m_spRenderer->PreloadGeometry(spShape));
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 1u);
    m_spRenderer->DropGeometryData(spData);
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 0u);
    EXPECT_EQ(spData->GetRendererData(), nullptr);
    Device()->Log().clear();
    ASSERT_TRUE(m_spRenderer->StartFrame());
    // StartFrame found no request and so locked nothing.
    EXPECT_EQ(CountCalls(Device()->Log(), "Lock("), 0u);
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    // Volatile data has nothing to preload.
    spData->SetConsistency(NiGeometryData::VOLATILE);
    // Volatile data is packed at each draw, so a preload would be pointless. It counts as success
    // all the same and leaves no request, while a null shape is refused with false.
    EXPECT_TRUE(m_spRenderer->PreloadGeometry(spShape));
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 0u);
    EXPECT_FALSE(m_spRenderer->PreloadGeometry(nullptr));
}

TEST_F(NiDX9RendererDrawTest, PreloadedPartitionsArePackedEvenWhenTheirSkinIsLetGoOfBeforeTheFrame) {
    NiPointer<NiTriShapeData> spData = render_test::MakeShape(3, true, false, 0);
    spData->SetConsistency(NiGeometryData::STATIC);
    NiPointer<NiTriShape> spShape = new NiTriShape(spData);
    {
        // The inner scope ends the life of this Skin and of all its references before the frame
        // starts. The shape lets go of the skin instance in its last line.
        Skin kSkin;
        kSkin.AddPartitions({1, 1});
        spShape->SetSkinInstance(kSkin.spSkin);
        ASSERT_TRUE(m_spRenderer->PreloadGeometry(spShape));
        // One request per partition, not one per shape.
        EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 2u);
        spShape->SetSkinInstance(nullptr);
    }
    // The requests now hold the only references to the skin and its partitions.
    Device()->Log().clear();
    ASSERT_TRUE(m_spRenderer->StartFrame());
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 0u);
    // Two unlocks show that both partitions were written although nobody but the requests had been
    // holding them.
    EXPECT_EQ(CountCalls(Device()->Log(), "Unlock(VertexBuffer"), 2u);
    ASSERT_TRUE(m_spRenderer->FinishFrame());

    // Dropping the partitions takes their requests back.
    Skin kSkin;
    kSkin.AddPartitions({1});
    NiPointer<NiTriShape> spOther = new NiTriShape(render_test::MakeShape(3, true, false, 0));
    spOther->SetSkinInstance(kSkin.spSkin);
    ASSERT_TRUE(m_spRenderer->PreloadGeometry(spOther));
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 1u);
    // Partitions are dropped by way of their skin partition object, and as with geometry data the
    // open requests go with them.
    m_spRenderer->DropSkinPartitionData(kSkin.spPartition);
    EXPECT_EQ(m_spRenderer->GetPrecacheRequestCount(), 0u);
}

TEST_F(NiDX9RendererDrawTest, KeptStagesShowEachShapesTextureAndKeepNoneAliveThatItsHoldersLetGo) {
    // Shapes alike but for their base textures: after the first draw the default shader keeps
    // its passes and only gives the stage the next shape's texture.
    auto MakeTexture = []() {
        // A single level is asked for, so the textures differ in nothing but their identity, and
        // changing from one to the next needs no other state calls.
        NiTexturePrefs kPrefs;
        kPrefs.m_iMipMapped = NiTexturePrefs::NO;
        return NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kPrefs);
    };
    auto MakeShape = [](NiTexture* pkTexture) {
        NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, false, false, 1));
        auto* pkTexturing = new NiTexturingProperty();
        pkTexturing->SetBaseMap(new NiTexturingProperty::Map(pkTexture, 0));
        spShape->AttachProperty(pkTexturing);
        // An attached property takes effect on the shape's property state with this call.
        spShape->RefreshProperties();
        return spShape;
    };
    auto BaseMap = [](NiTriShape* pkShape) {
        return static_cast<NiTexturingProperty*>(pkShape->FindProperty(NiProperty::TEXTURING))->GetBaseMap();
    };
    auto DeviceLabel = [](NiTexture* pkTexture) {
        // Textures are told apart in the log by the label of their recording texture, which is
        // found through the renderer data. One without renderer data is labelled none, so the
        // lookup never goes through a null pointer.
        auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
        return pkData ? static_cast<test_support::RecordingTexture*>(pkData->GetD3DTexture())->Label() : "none";
    };
    auto ListedTextures = []() {
        // Walks the global list of living textures. A texture leaves it when its last reference
        // goes, so a drop in the count proves that no one, the shader's stages included, still
        // holds it.
        std::uint32_t uiCount = 0;
        for (NiTexture* pkTexture = NiTexture::GetListHead(); pkTexture; pkTexture = pkTexture->GetListNext()) ++uiCount;
        return uiCount;
    };
    std::vector<NiPointer<NiSourceTexture>> kTextures;
    for (int i = 0; i < 4; ++i) kTextures.push_back(MakeTexture());
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (int i = 0; i < 3; ++i) kShapes.push_back(MakeShape(kTextures[i]));

    BeginDrawing();
    for (NiTriShape* pkShape : kShapes) pkShape->RenderImmediate(m_spRenderer);
    EndDrawing();
    // One call per shape, in draw order: the kept stage must be given each new texture even though
    // nothing else in the pass has changed.
    EXPECT_EQ(Lines("SetTexture(0, "),
              (std::vector<std::string>{"SetTexture(0, " + DeviceLabel(kTextures[0]) + ")",
                                        "SetTexture(0, " + DeviceLabel(kTextures[1]) + ")",
                                        "SetTexture(0, " + DeviceLabel(kTextures[2]) + ")"}));

    // The first two textures lose every holder: the first shape goes, and the second shape's
    // map takes the fourth texture. No stage keeps them, and the later draws never read them.
    const std::uint32_t uiListed = ListedTextures();
    // The erase moves the others down, so kShapes[0] is now the second shape and kShapes[1] the
    // third. The indices further down are to be read that way.
    kShapes.erase(kShapes.begin());
    // Replaces the map's hold on texture 1 with one on texture 3. The local references to textures
    // 0 and 1 are dropped next, and those were the last.
    BaseMap(kShapes[0])->SetTexture(kTextures[3]);
    kTextures[0] = nullptr;
    kTextures[1] = nullptr;
    // Exactly two fewer than before. A stage that still held the texture it last showed would keep
    // the count too high.
    EXPECT_EQ(ListedTextures(), uiListed - 2);

    BeginDrawing();
    kShapes[0]->RenderImmediate(m_spRenderer);
    kShapes[1]->RenderImmediate(m_spRenderer);
    kShapes[0]->RenderImmediate(m_spRenderer);
    EndDrawing();
    // The draws go second shape, third shape, second shape, which now carry textures 3, 2 and 3.
    EXPECT_EQ(Lines("SetTexture(0, "),
              (std::vector<std::string>{"SetTexture(0, " + DeviceLabel(kTextures[3]) + ")",
                                        "SetTexture(0, " + DeviceLabel(kTextures[2]) + ")",
                                        "SetTexture(0, " + DeviceLabel(kTextures[3]) + ")"}));

    // The same when the texture on show goes while its shape stays.
    BaseMap(kShapes[0])->SetTexture(kTextures[2]);
    // At this point texture 3 is the one the stage was given last, so this is the harder case: the
    // shape stays, and just its map and this reference let go.
    kTextures[3] = nullptr;
    // Still measured against the first count, so two from before and one now make three.
    EXPECT_EQ(ListedTextures(), uiListed - 3);
    BeginDrawing();
    kShapes[0]->RenderImmediate(m_spRenderer);
    EndDrawing();
    EXPECT_EQ(Lines("SetTexture(0, "), (std::vector<std::string>{"SetTexture(0, " + DeviceLabel(kTextures[2]) + ")"}));
}

namespace {

// While it lives, a converter that makes the textures' pixels in the device's format, so that
// each is made at its own size and levels: without one, every test texture becomes the 32x32
// fallback. The previous one comes back at the end.
struct DevicePixelConverter {
    // The initialiser runs before the constructor body, so it catches the converter that was in
    // force before the new one is installed.
    NiPointer<NiBasicImageConverter> m_spPrevious = NiBasicImageConverter::GetGlobal();
    DevicePixelConverter() { NiBasicImageConverter::SetGlobal(new NiPixelConverter()); }
    ~DevicePixelConverter() { NiBasicImageConverter::SetGlobal(m_spPrevious); }
    // A copy would put the previous converter back a second time, possibly in the middle of
    // another object's life, so copying is ruled out.
    DevicePixelConverter(const DevicePixelConverter&) = delete;
    DevicePixelConverter& operator=(const DevicePixelConverter&) = delete;
};

// A lit, textured shape of the record scenes: its own base map, the scenes' one material, the
// i-th along x under the root.
NiTriShape* AddTexturedShape(NiNode* pkRoot, NiTriShapeData* pkData, NiSourceTexture* pkTexture,
                             NiMaterialProperty* pkMaterial, std::uint32_t i) {
    // The root's child link keeps the shape alive after the return; the pointer handed back is for
    // the caller's convenience and has to be stored in a counted one if it should outlive the
    // root.
    auto* pkShape = new NiTriShape(pkData);
    // Shape 0 stands at (0, 0.5, 0) and shape 1 at (0.25, 0.5, 0). The case that puts both shapes
    // at one place relies on these numbers when it moves shape 1 to (0, 0.5, 0).
    pkShape->SetTranslate(NiVec3(0.25f * static_cast<float>(i), 0.5f, 0.0f));
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseMap(new NiTexturingProperty::Map(pkTexture, 0));
    pkShape->AttachProperty(pkTexturing);
    pkShape->AttachProperty(pkMaterial);
    pkRoot->AddChild(pkShape);
    return pkShape;
}

// The directional light over the root and the camera the record scenes draw with.
void AddLightAndCamera(NiNode* pkRoot, NiPointer<NiDirectionalLight>& spLight, NiPointer<NiCamera>& spCamera) {
    spLight = new NiDirectionalLight();
    // As a child the light gets its world transform along with the scene, and as a target the root
    // is what it shines on. Both links are made, since one does not stand in for the other.
    pkRoot->AddChild(spLight);
    spLight->AddTarget(pkRoot);
    // The camera is not hung under the root, so it has to be refreshed separately, which
    // RefreshScene does.
    spCamera = new NiCamera();
    spCamera->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
    spCamera->SetTranslate(NiVec3(0.0f, 0.0f, 5.0f));
}

// Brings transforms, properties and effects up to date after a change in the scene graph. Cases
// that change a property in place leave this call out on purpose, to see whether the renderer
// notices the change without it.
void RefreshScene(NiNode* pkRoot, NiCamera* pkCamera) {
    pkRoot->RefreshWorld(0.0f, false);
    pkRoot->RefreshProperties();
    pkRoot->RefreshEffects();
    pkCamera->RefreshWorld(0.0f, false);
}

// Two lit, textured shapes under a camera, on a renderer of their own: sharing one geometry
// data (so one buffer data and its records), mutable or static, or each with static data of
// its own. A static shape drawn again with its records holding takes the steady draw.
struct RecordScene {
    // Tells how the two shapes share data. With the ONE_ kinds both draw from a single buffer data
    // and so overwrite each other's draw records; with OWN_STATIC each shape has records of its
    // own.
    enum Data { ONE_MUTABLE, ONE_STATIC, OWN_STATIC };

    // First, so that it outlives the textures.
    DevicePixelConverter m_kConverter;
    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiNode> m_spRoot;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiDirectionalLight> m_spLight;
    NiPointer<NiTriShape> m_aspShapes[2];
    // The first two are bound to the shapes by the constructor. The third is a spare that the
    // cases swap in, use as a dark map or replace.
    NiPointer<NiSourceTexture> m_aspTextures[3];
    NiPointer<NiMaterialProperty> m_spMaterial;
    // Null except in the case with the projected light, whose setup fills it.
    NiPointer<NiTextureEffect> m_spEffect;

    // bConditionalNonPow2: the device takes textures of a side not a power of two only clamped.
    explicit RecordScene(Data eData, bool bConditionalNonPow2 = false) {
        GfxCaps kCaps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        // Set before the renderer is made, because the caps are read from the system at creation.
        if (bConditionalNonPow2) kCaps.m_uiTextureCaps |= kTextureCapsPow2 | kTextureCapsNonPow2Conditional;
        m_spRenderer = CreateRecordedRenderer(m_pkSystem, &kCaps);

        for (NiPointer<NiSourceTexture>& spTexture : m_aspTextures) {
            NiTexturePrefs kPrefs;
            kPrefs.m_iMipMapped = NiTexturePrefs::NO;
            spTexture = NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kPrefs);
        }
        m_spMaterial = new NiMaterialProperty();
        m_spRoot = new NiNode(2);
        NiPointer<NiTriShapeData> spData;
        for (std::uint32_t i = 0; i < 2; ++i) {
            // The first round makes data in any case. The second makes its own for OWN_STATIC
            // alone and otherwise uses that of the first again, so both shapes point at one
            // object.
            if (!spData || eData == OWN_STATIC) {
                spData = render_test::MakeShape(4, true, false, 1, 2);
                if (eData != ONE_MUTABLE) spData->SetConsistency(NiGeometryData::STATIC);
            }
            m_aspShapes[i] = AddTexturedShape(m_spRoot, spData, m_aspTextures[i], m_spMaterial, i);
        }
        AddLightAndCamera(m_spRoot, m_spLight, m_spCamera);
        Refresh();
    }
    // Shapes, root, light and effect go while the renderer still lives. The renderer follows, then
    // the library, the factory and the system. Textures, material and camera are released with the
    // members after this body, and the converter, declared first, is the last to go.
    ~RecordScene() {
        for (NiPointer<NiTriShape>& spShape : m_aspShapes) spShape = nullptr;
        m_spRoot = nullptr;
        m_spLight = nullptr;
        m_spEffect = nullptr;
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }
    void Refresh() { RefreshScene(m_spRoot, m_spCamera); }
    NiTexturingProperty* Texturing(std::uint32_t i) const {
        return static_cast<NiTexturingProperty*>(m_aspShapes[i]->FindProperty(NiProperty::TEXTURING));
    }
    // The device calls of one frame drawing shape 0, shape 1, then shape 0 twice more (a draw
    // right after one of the same shape finds its records as that one left them); with
    // bForget, every draw is made as if none had come before it. pfnBeforeLast runs before
    // the last draw.
    std::vector<std::string> DrawFrame(bool bForget = false, void (*pfnBeforeLast)(RecordScene&) = nullptr) {
        auto* pkDevice = static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice());
        m_spRenderer->StartFrame();
        m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL);
        // The camera is set before the log is cleared, so the calls it makes do not count towards
        // the comparison.
        m_spRenderer->SetCamera(m_spCamera);
        pkDevice->Log().clear();
        // Two shapes in turn test records left by the other shape, and the repeated shape 0 at the
        // end tests records left by itself. The last draw is also the one that changes in
        // mid-frame are aimed at.
        const std::uint32_t auiOrder[] = {0, 1, 0, 0};
        for (std::uint32_t uiDraw = 0; uiDraw < std::size(auiOrder); ++uiDraw) {
            const std::uint32_t i = auiOrder[uiDraw];
            // True for uiDraw = 3, the last of four. The hook runs before the records are
            // forgotten, so with bForget the last draw still starts from nothing.
            if (pfnBeforeLast && uiDraw + 1 == std::size(auiOrder)) pfnBeforeLast(*this);
            if (bForget) ForgetRecords();
            m_aspShapes[i]->RenderImmediate(m_spRenderer);
        }
        // Copied before the frame is closed, which keeps the calls of its end out of the result.
        std::vector<std::string> kCalls = pkDevice->Log();
        m_spRenderer->StopUsingRenderTargetGroup();
        m_spRenderer->FinishFrame();
        m_spRenderer->PresentFrame();
        return kCalls;
    }
    // Empties both records kept with the buffer data, the applied state and the kept build, so
    // that the next draw has to work everything out again. Shapes that have not been drawn yet
    // have no buffer data and are skipped. If both shapes share their data it is emptied twice,
    // which does no harm.
    void ForgetRecords() {
        for (NiTriShape* pkShape : m_aspShapes) {
            auto* pkBuffers = static_cast<NiDX9GeometryBufferData*>(pkShape->GetModelData()->GetRendererData());
            if (!pkBuffers) continue;
            pkBuffers->GetAppliedState() = {};
            pkBuffers->GetKeptBuildRecord() = {};
        }
    }
    // The caller has to name a Property that fits eType, since the cast is not checked. The
    // property must have been attached beforehand, which is why the cases that use this have a
    // setup.
    template <class Property>
    Property* Find(std::uint32_t i, NiProperty::PropertyType eType) const {
        return static_cast<Property*>(m_aspShapes[i]->FindProperty(eType));
    }
    // Static, so that its address fits the plain function pointer of a case's setup. Fog is
    // switched on from the first frame, and the fog cases then change one thing about it.
    static void AttachFog(RecordScene& kScene) {
        auto* pkFog = new NiFogProperty();
        pkFog->SetFog(true);
        kScene.m_aspShapes[0]->AttachProperty(pkFog);
    }
};

}  // namespace

// The renderer remembers what it last applied and leaves out work that has not changed. Each case
// makes one change and draws the same frame twice in separate scenes, once with the memory and
// once with it wiped before each draw. Differing device calls mean that a change was missed, or
// that something was set needlessly.
TEST(NiDX9RendererDrawRecordTest, AChangeBetweenFramesGivesTheCallsOfADrawThatRemembersNothing) {
    struct Case {
        const char* m_pcName;
        void (*m_pfnChange)(RecordScene&);
        // Before the first frame, when the scene needs more.
        void (*m_pfnSetup)(RecordScene&) = nullptr;
        // A change made in place needs no refresh, and gets none: the shapes keep their
        // property states.
        bool m_bInPlace = false;
        // A change in the middle of the second frame, before its last draw.
        void (*m_pfnBeforeLastDraw)(RecordScene&) = nullptr;
        bool m_bConditionalNonPow2 = false;
    };
    // For the cases that leave the time between the frames alone and act just before the last
    // draw.
    const auto Nothing = [](RecordScene&) {};
    // Puts a texture 3 pixels wide under shape 0. The new texture is stored in the spare slot, so
    // the scene holds it as well as the map. On a device that takes such sizes only clamped, the
    // sampler's address mode is affected too.
    const auto NonPow2TextureInPlace = [](RecordScene& k) {
        NiTexturePrefs kPrefs;
        kPrefs.m_iMipMapped = NiTexturePrefs::NO;
        k.m_aspTextures[2] = NiSourceTexture::CreateFromPixelData(new NiPixelData(3, 4, NiTexelFormat::R8G8B8A8), kPrefs);
        k.Texturing(0)->GetBaseMap()->SetTexture(k.m_aspTextures[2]);
    };
    const auto MipmappedTextureInPlace = [](RecordScene& k) {
        // Empty braces give default preferences in place of the scenes' usual wish for no mipmaps.
        // The size stays 4 by 4, so the mipmaps are the point of this change.
        k.m_aspTextures[2] = NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), {});
        k.Texturing(1)->GetBaseMap()->SetTexture(k.m_aspTextures[2]);
    };
    // A row reads: name, change between the frames, setup before the first frame, whether the
    // change is in place, action before the last draw, and the restricted texture sizes. Trailing
    // fields left out keep their defaults, which means that the scene is refreshed after the
    // change.
    const Case akCases[] = {
        {"nothing", [](RecordScene&) {}},
        {"translate", [](RecordScene& k) { k.m_aspShapes[0]->SetTranslate(NiVec3(-0.5f, 0.0f, 0.0f)); }},
        {"translate to -0", [](RecordScene& k) { k.m_aspShapes[0]->SetTranslate(NiVec3(-0.0f, 0.5f, 0.0f)); }},
        {"rotate",
         [](RecordScene& k) {
             // A turn about z keeps position and scale, so the rotation is the only part of the
             // transform to differ.
             NiMat33 kTurn;
             kTurn.MakeZRotation(0.5f);
             k.m_aspShapes[0]->SetRotate(kTurn);
         }},
        {"scale", [](RecordScene& k) { k.m_aspShapes[0]->SetScale(2.0f); }},
        {"parent moves", [](RecordScene& k) { k.m_spRoot->SetTranslate(NiVec3(0.0f, 0.0f, 1.0f)); }},
        {"both shapes at one place", [](RecordScene& k) { k.m_aspShapes[1]->SetTranslate(NiVec3(0.0f, 0.5f, 0.0f)); }},
        {"texture", [](RecordScene& k) { k.Texturing(0)->GetBaseMap()->SetTexture(k.m_aspTextures[2]); }},
        {"apply mode", [](RecordScene& k) { k.Texturing(0)->SetApplyMode(NiTexturingProperty::APPLY_REPLACE); }},
        {"alpha",
         [](RecordScene& k) {
             auto* pkAlpha = new NiAlphaProperty();
             pkAlpha->SetAlphaBlending(true);
             k.m_aspShapes[0]->AttachProperty(pkAlpha);
         }},
        {"fog",
         [](RecordScene& k) {
             auto* pkFog = new NiFogProperty();
             pkFog->SetFog(true);
             k.m_spRoot->AttachProperty(pkFog);
         }},
        {"material", [](RecordScene& k) { k.m_spMaterial->SetDiffuseColor(NiRgb(0.1f, 0.2f, 0.3f)); }},
        {"material revision",
         [](RecordScene& k) {
             // Colour and revision change together and no refresh follows. The case before this
             // one sets the same colour without raising the revision, but has the scene refreshed.
             k.m_spMaterial->SetDiffuseColor(NiRgb(0.1f, 0.2f, 0.3f));
             k.m_spMaterial->IncrementRevisionID();
         },
         nullptr, true},
        {"alpha in place", [](RecordScene& k) { k.Find<NiAlphaProperty>(0, NiProperty::ALPHA)->SetAlphaBlending(true); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiAlphaProperty()); }, true},
        {"alpha test reference in place",
         [](RecordScene& k) { k.Find<NiAlphaProperty>(0, NiProperty::ALPHA)->SetTestRef(77); },
         [](RecordScene& k) {
             // Testing is already on in the first frame, so the reference value is all that the
             // later change touches.
             auto* pkAlpha = new NiAlphaProperty();
             pkAlpha->SetAlphaTesting(true);
             k.m_aspShapes[0]->AttachProperty(pkAlpha);
         },
         true},
        {"other shape's alpha in place",
         [](RecordScene& k) { k.Find<NiAlphaProperty>(1, NiProperty::ALPHA)->SetAlphaBlending(true); },
         [](RecordScene& k) {
             // Both shapes get a property of their own, and the change is made to that of shape 1.
             // If the two share buffer data, the records that shape 1 leaves behind are what shape
             // 0 meets next.
             for (NiTriShape* pkShape : k.m_aspShapes) pkShape->AttachProperty(new NiAlphaProperty());
         },
         true},
        {"fog colour in place",
         [](RecordScene& k) { k.Find<NiFogProperty>(0, NiProperty::FOG)->SetFogColor(NiRgb(0.5f, 0.25f, 1.0f)); },
         &RecordScene::AttachFog, true},
        {"fog depth in place", [](RecordScene& k) { k.Find<NiFogProperty>(0, NiProperty::FOG)->SetDepth(0.5f); },
         &RecordScene::AttachFog, true},
        {"fog off in place", [](RecordScene& k) { k.Find<NiFogProperty>(0, NiProperty::FOG)->SetFog(false); },
         &RecordScene::AttachFog, true},
        {"camera depth under fog",
         [](RecordScene& k) {
             // Moves the depth range from 1 to 10 to one of 2 to 20 without touching the fog
             // property. Fog distances follow from the camera's range, so remembered fog values
             // would be out of date.
             k.m_spCamera->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 2.0f, 20.0f, true));
         },
         &RecordScene::AttachFog, true},
        {"fog limit under fog", [](RecordScene& k) { k.m_spRenderer->SetFogLimit(0.5f); }, &RecordScene::AttachFog, true},
        {"stencil draw mode in place",
         [](RecordScene& k) { k.Find<NiStencilProperty>(0, NiProperty::STENCIL)->SetDrawMode(NiStencilProperty::DRAW_BOTH); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiStencilProperty()); }, true},
        {"z-buffer in place",
         [](RecordScene& k) { k.Find<NiZBufferProperty>(0, NiProperty::ZBUFFER)->SetZBufferWrite(false); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiZBufferProperty()); }, true},
        {"wireframe in place",
         [](RecordScene& k) { k.Find<NiWireframeProperty>(0, NiProperty::WIREFRAME)->SetWireframe(true); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiWireframeProperty()); }, true},
        {"texture in place",
         [](RecordScene& k) { k.Texturing(0)->GetBaseMap()->SetTexture(k.m_aspTextures[2]); }, nullptr, true},
        {"texture removed in place", [](RecordScene& k) { k.Texturing(0)->GetBaseMap()->SetTexture(nullptr); },
         nullptr, true},
        {"apply mode in place",
         [](RecordScene& k) { k.Texturing(0)->SetApplyMode(NiTexturingProperty::APPLY_DECAL); }, nullptr, true},
        {"clamp mode in place",
         [](RecordScene& k) { k.Texturing(0)->GetBaseMap()->SetClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T); },
         nullptr, true},
        {"dark map added in place",
         [](RecordScene& k) { k.Texturing(0)->SetDarkMap(new NiTexturingProperty::Map(k.m_aspTextures[2], 0)); },
         nullptr, true},
        {"fog on in place", [](RecordScene& k) { k.Find<NiFogProperty>(0, NiProperty::FOG)->SetFog(true); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiFogProperty()); }, true},
        {"other shape's apply mode in place",
         [](RecordScene& k) { k.Texturing(1)->SetApplyMode(NiTexturingProperty::APPLY_REPLACE); }, nullptr, true},
        {"every shape's apply mode in place",
         [](RecordScene& k) {
             // With both shapes changed alike, shape 0 cannot be put right by chance through a
             // difference from its neighbour.
             k.Texturing(0)->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
             k.Texturing(1)->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
         },
         nullptr, true},
        {"apply mode in place of a shape with geometry of its own",
         [](RecordScene& k) { k.Texturing(1)->SetApplyMode(NiTexturingProperty::APPLY_REPLACE); },
         [](RecordScene& k) { k.m_aspShapes[1]->SetModelData(render_test::MakeShape(4, true, false, 1, 2)); }, true},
        {"projected light switched on",
         [](RecordScene& k) { k.m_spEffect->SetSwitch(true); },
         [](RecordScene& k) {
             // The effect is hung into the scene switched off, so the refresh after the setup
             // already knows of it. The case then merely turns the switch, with no new refresh of
             // the effects.
             k.m_spEffect = new NiTextureEffect();
             k.m_spEffect->SetTextureType(NiTextureEffect::PROJECTED_LIGHT);
             k.m_spEffect->SetEffectTexture(k.m_aspTextures[2]);
             k.m_spEffect->SetSwitch(false);
             k.m_spRoot->AddChild(k.m_spEffect);
             k.m_spEffect->AddTarget(k.m_spRoot);
         },
         true},
        {"stage limits",
         [](RecordScene&) {
             // Shape 0 has a base map and, from the setup, a dark map. A limit of one texture at a
             // time falls below these two, so the passes have to be split differently than in the
             // first frame.
             NiDX9Renderer::StageLimits kLimits = NiDX9Renderer::GetStageLimits();
             kLimits.m_uiMaxSimultaneousTextures = 1;
             NiDX9Renderer::SetStageLimits(kLimits);
         },
         [](RecordScene& k) { k.Texturing(0)->SetDarkMap(new NiTexturingProperty::Map(k.m_aspTextures[2], 0)); },
         true},
        {"cull swap", [](RecordScene& k) { k.m_spRenderer->SetCullSwap(true); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiStencilProperty()); }, true},
        {"render state set between frames",
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetRenderState(kRsFillMode, kFillWireframe); },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiWireframeProperty()); }, true},
        {"texture data dropped", [](RecordScene& k) { k.m_spRenderer->DropTextureData(k.m_aspTextures[0]); }, nullptr,
         true},
        {"texture pixels of a texture not static",
         [](RecordScene& k) {
             // New pixels for the same texture object: the map's pointer stays as it was, so
             // comparing pointers would not reveal the change. The setup marks the texture as not
             // static, which lets its contents be replaced.
             NiPointer<NiPixelData> spPixels = new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8);
             spPixels->GetPixels()[0] = 9;
             k.m_aspTextures[0]->SetPixelData(spPixels);
         },
         [](RecordScene& k) { k.m_aspTextures[0]->SetStatic(false); }, true},
        {"texture of a side not a power of two in place", NonPow2TextureInPlace, nullptr, true},
        {"texture of a side not a power of two in place, taken only clamped", NonPow2TextureInPlace, nullptr, true,
         nullptr, true},
        {"mipmapped texture in place", MipmappedTextureInPlace, nullptr, true},
        {"mipmapped texture in place under trilinear filtering", MipmappedTextureInPlace,
         [](RecordScene& k) { k.Texturing(1)->GetBaseMap()->SetFilterMode(NiTexturingProperty::FILTER_TRILERP); }, true},
        {"vertex colours in place",
         [](RecordScene& k) {
             // Changes the lighting mode alone; the property was attached before the first frame.
             k.Find<NiVertexColorProperty>(0, NiProperty::VERTEX_COLOR)
                 ->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
         },
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiVertexColorProperty()); }, true},
        {"device reset", [](RecordScene& k) { EXPECT_TRUE(k.m_spRenderer->ResetDevice()); }, nullptr, true},
        {"other shape's vertex colours in place",
         [](RecordScene& k) {
             // Two settings of one property are changed together, on the shape whose records the
             // other may share.
             auto* pkColors = k.Find<NiVertexColorProperty>(1, NiProperty::VERTEX_COLOR);
             pkColors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
             pkColors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
         },
         [](RecordScene& k) { k.m_aspShapes[1]->AttachProperty(new NiVertexColorProperty()); }, true},
        {"render state set before the last draw", Nothing,
         [](RecordScene& k) { k.m_aspShapes[0]->AttachProperty(new NiWireframeProperty()); }, true,
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetRenderState(kRsFillMode, kFillWireframe); }},
        {"vertex blend set before the last draw", Nothing, nullptr, true,
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetRenderState(kRsVertexBlend, 1); }},
        {"state of a used stage set before the last draw", Nothing, nullptr, true,
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetTextureStageState(0, kTssColorOp, kTopAdd); }},
        {"state of an unused stage set before the last draw", Nothing, nullptr, true,
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetTextureStageState(1, kTssColorOp, kTopAdd); }},
        {"texture unbound before the last draw", Nothing, nullptr, true,
         [](RecordScene& k) { k.m_spRenderer->GetRenderState()->SetTexture(0, nullptr); }},
        {"camera", [](RecordScene& k) { k.m_spCamera->SetTranslate(NiVec3(0.5f, 0.0f, 4.0f)); }},
        {"light",
         [](RecordScene& k) {
             // The turn reaches the light's world transform through the refresh that follows,
             // since this case is not marked as in place.
             NiMat33 kTurn;
             kTurn.MakeYRotation(0.75f);
             k.m_spLight->SetRotate(kTurn);
         }},
    };
    for (const Case& kCase : akCases) {
        // Each case runs with all three ways of sharing data, because shared records, records of
        // one's own and the steady draw of static data can each miss a change in a different way.
        for (const RecordScene::Data eData : {RecordScene::ONE_MUTABLE, RecordScene::ONE_STATIC, RecordScene::OWN_STATIC}) {
            SCOPED_TRACE(std::string(kCase.m_pcName) + ", data kind " + std::to_string(eData));
            std::vector<std::string> akFrames[2];
            for (std::uint32_t uiForget = 0; uiForget < 2; ++uiForget) {
                // A new scene for each run, so that neither starts with what the other has left in
                // the renderer or the records.
                RecordScene kScene(eData, kCase.m_bConditionalNonPow2);
                ASSERT_NE(kScene.m_spRenderer, nullptr);
                if (kCase.m_pfnSetup) {
                    kCase.m_pfnSetup(kScene);
                    // A setup is always followed by a refresh, even for cases in place: it belongs
                    // to the starting point and not to the change under test.
                    kScene.Refresh();
                }
                // Packs the geometry and fills the records. It is drawn with the memory at work in
                // both runs, so these differ in the second frame alone.
                kScene.DrawFrame();
                kCase.m_pfnChange(kScene);
                if (!kCase.m_bInPlace) kScene.Refresh();
                akFrames[uiForget] = kScene.DrawFrame(uiForget != 0, kCase.m_pfnBeforeLastDraw);
            }
            // Two empty logs would be equal and prove nothing.
            EXPECT_FALSE(akFrames[0].empty());
            EXPECT_EQ(akFrames[0], akFrames[1]);
        }
    }
}

namespace {

// Lit, textured shapes, each with static data of its own, drawn one by one in an order a case
// chooses. With bForget, the default shader forgets its steady-draw proof before every draw,
// so that each steady draw sets every state itself.
struct ProofScene {
    // First, so that it outlives the textures.
    DevicePixelConverter m_kConverter;
    // Holds one reference, which the destructor gives back after the renderer has gone.
    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiNode> m_spRoot;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiDirectionalLight> m_spLight;
    NiPointer<NiTriShape> m_aspShapes[3];
    // Two of a side a power of two, unmipmapped; one of a side not a power of two; one
    // mipmapped.
    NiPointer<NiSourceTexture> m_aspTextures[4];
    // Chosen once for the whole scene, so the body of a case is written the same for both runs.
    bool m_bForget = false;

    // bConditionalNonPow2: the device takes textures of a side not a power of two only clamped.
    ProofScene(bool bForget, bool bConditionalNonPow2) : m_bForget(bForget) {
        GfxCaps kCaps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        if (bConditionalNonPow2) kCaps.m_uiTextureCaps |= kTextureCapsPow2 | kTextureCapsNonPow2Conditional;
        m_spRenderer = CreateRecordedRenderer(m_pkSystem, &kCaps);
        NiTexturePrefs kFlat;
        kFlat.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
        kFlat.m_iMipMapped = NiTexturePrefs::NO;
        // A copy with one field changed, so that the mipmapped texture differs from the flat ones
        // of its size in the levels alone.
        NiTexturePrefs kMipmapped = kFlat;
        kMipmapped.m_iMipMapped = NiTexturePrefs::YES;
        m_aspTextures[0] = NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kFlat);
        m_aspTextures[1] = NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kFlat);
        m_aspTextures[2] = NiSourceTexture::CreateFromPixelData(new NiPixelData(3, 4, NiTexelFormat::R8G8B8A8), kFlat);
        m_aspTextures[3] =
            NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8), kMipmapped);
        NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
        m_spRoot = new NiNode(3);
        for (std::uint32_t i = 0; i < std::size(m_aspShapes); ++i) {
            NiPointer<NiTriShapeData> spData = render_test::MakeShape(4, true, false, 1, 2);
            spData->SetConsistency(NiGeometryData::STATIC);
            // Textures go by i % 2: shapes 0 and 2 show texture 0 and shape 1 shows texture 1.
            // Textures 2 and 3 are bound by the cases that need them.
            m_aspShapes[i] = AddTexturedShape(m_spRoot, spData, m_aspTextures[i % 2], spMaterial, i);
        }
        AddLightAndCamera(m_spRoot, m_spLight, m_spCamera);
        Refresh();
    }
    // Here the textures too are let go explicitly, after the renderer and before the library. The
    // converter, declared first, still outlives them all.
    ~ProofScene() {
        for (NiPointer<NiTriShape>& spShape : m_aspShapes) spShape = nullptr;
        m_spRoot = nullptr;
        m_spLight = nullptr;
        m_spRenderer = nullptr;
        for (NiPointer<NiSourceTexture>& spTexture : m_aspTextures) spTexture = nullptr;
        NiDX9RendererLibrary::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }
    void Refresh() { RefreshScene(m_spRoot, m_spCamera); }
    RecordingDevice* Device() const { return static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice()); }
    // Cases use the cache to play another part of the renderer that sets a state between two
    // draws. What the shader has proven about that state then no longer holds, and it must notice.
    NiD3DStateCache* Cache() const { return m_spRenderer->GetRenderState(); }
    NiTexturingProperty::Map* BaseMap(std::uint32_t i) const {
        return static_cast<NiTexturingProperty*>(m_aspShapes[i]->FindProperty(NiProperty::TEXTURING))->GetBaseMap();
    }
    // Opening and closing a frame are separate from drawing, so that a case can end one frame and
    // begin the next in the middle of its run.
    void BeginFrame() {
        m_spRenderer->StartFrame();
        m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL);
        m_spRenderer->SetCamera(m_spCamera);
    }
    void EndFrame() {
        m_spRenderer->StopUsingRenderTargetGroup();
        m_spRenderer->FinishFrame();
        m_spRenderer->PresentFrame();
    }
    // Draws the shapes in the given order, repeats included. In the reference scene the proof is
    // forgotten before each draw and not once per frame, since every draw would otherwise build it
    // up again for the next.
    void Draw(std::initializer_list<std::uint32_t> kOrder) {
        for (const std::uint32_t i : kOrder) {
            if (m_bForget) m_spRenderer->GetDefaultShader()->ForgetSteadyProof();
            m_aspShapes[i]->RenderImmediate(m_spRenderer);
        }
    }
};

}  // namespace

// After a steady draw the default shader keeps a proof of which states are already set and skips
// them in the next. The scene that forgets the proof sets them all, and as both must give the same
// device calls, skipping may save work but must not lose a change.
TEST(NiDX9RendererDrawRecordTest, ASteadyDrawThatSkipsProvenSetsMakesTheCallsOfOneThatSetsThemAll) {
    struct Case {
        const char* m_pcName;
        // Runs within a frame begun after a first frame that packed every shape.
        void (*m_pfnRun)(ProofScene&);
        bool m_bConditionalNonPow2 = false;
    };
    // The rows follow a few patterns: draw, disturb something and draw again; or bind an unusual
    // texture first and then run through the orders in which shapes can follow one another, both
    // changes and repeats.
    const Case akCases[] = {
        {"same build, shape after shape", [](ProofScene& k) { k.Draw({0, 1, 0, 1, 1, 0}); }},
        {"texture swapped in place",
         [](ProofScene& k) {
             // The two draws set up the proof, then shape 0 is given the texture of shape 1. From
             // there on both shapes show the same texture, and the last three draws must cope with
             // the change and then with none.
             k.Draw({0, 1});
             k.BaseMap(0)->SetTexture(k.m_aspTextures[1]);
             k.Draw({0, 1, 0});
         }},
        {"texture of a side not a power of two between",
         [](ProofScene& k) {
             // The texture is changed before the first draw of the run. The order 0, 1, 0, 1, 1, 0
             // contains the steps from the ordinary texture to the odd-sized one, back again, and
             // from the odd-sized one to itself.
             k.BaseMap(1)->SetTexture(k.m_aspTextures[2]);
             k.Draw({0, 1, 0, 1, 1, 0});
         }},
        {"texture of a side not a power of two between, taken only clamped",
         [](ProofScene& k) {
             // Begins with shape 0 twice, so a proof from two equal draws exists before the
             // clamped texture comes in. Going back to shape 0 has to undo the clamping.
             k.BaseMap(1)->SetTexture(k.m_aspTextures[2]);
             k.Draw({0, 0, 1, 0, 1, 1, 0});
         },
         true},
        {"mip filter set by another path before a mipmapped texture",
         [](ProofScene& k) {
             k.BaseMap(1)->SetTexture(k.m_aspTextures[3]);
             k.Draw({0, 1});
             // Written to the cache after the mipmapped texture was drawn. The next draw is of
             // that same texture, so nothing but the changed sampler state tells the shader to
             // act.
             k.Cache()->SetSamplerState(0, kSampMipFilter, 2);
             k.Draw({1, 0});
         }},
        {"unmipmapped texture after a mipmapped one, filtered with mipmaps",
         [](ProofScene& k) {
             // Both maps ask for filtering between mip levels, but just one texture has them. The
             // filter that reaches the sampler thus depends on the texture and not on the map
             // alone, and it must be looked at anew at each change between them.
             k.BaseMap(0)->SetFilterMode(NiTexturingProperty::FILTER_TRILERP);
             k.BaseMap(1)->SetFilterMode(NiTexturingProperty::FILTER_TRILERP);
             k.BaseMap(1)->SetTexture(k.m_aspTextures[3]);
             k.Draw({1, 1, 0, 1, 1, 0, 0});
         }},
        {"mipmapped texture between",
         [](ProofScene& k) {
             k.BaseMap(1)->SetTexture(k.m_aspTextures[3]);
             k.Draw({0, 1, 0, 1, 1, 0});
         }},
        {"texture removed in place",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // Shape 1 stays in the scene with its map but with no texture in it, so the stage
             // must not go on showing what shape 0 left there.
             k.BaseMap(1)->SetTexture(nullptr);
             k.Draw({0, 1, 0});
         }},
        {"vertex blend set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             k.Cache()->SetRenderState(kRsVertexBlend, 1);
             k.Draw({0, 1});
         }},
        {"lighting set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // The lit shapes need lighting on, so the draws that follow have to set it again.
             k.Cache()->SetRenderState(kRsLighting, 0);
             k.Draw({0, 1});
         }},
        {"state of the used stage set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // Stage 0 is the one the base map uses, so its colour operation is a state the steady
             // draw counts on.
             k.Cache()->SetTextureStageState(0, kTssColorOp, kTopAdd);
             k.Draw({0, 1});
         }},
        {"coordinate index set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             k.Cache()->SetTextureStageState(0, kTssTexCoordIndex, 1);
             k.Draw({0, 1});
         }},
        {"mip filter set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             k.Cache()->SetSamplerState(0, kSampMipFilter, 2);
             k.Draw({0, 1});
         }},
        {"state of an unused stage set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // The shapes have a base map only, so stage 1 takes no part in their draws. Whatever
             // the shader does about such a stage, it has to be the same with and without the
             // proof.
             k.Cache()->SetTextureStageState(1, kTssColorOp, kTopAdd);
             k.Draw({0, 1});
         }},
        {"vertex format set by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             k.Cache()->SetFVF(NiD3DStateCache::kFvfPositionOnly);
             k.Draw({0, 1});
         }},
        {"render state added to the shader",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // Goes to the shader itself and not to the cache: it alters what the shader wants
             // set, where the cases before it altered what is set.
             k.m_spRenderer->GetDefaultShader()->SetRenderState(kRsFillMode, kFillWireframe, true);
             k.Draw({0, 1, 0});
         }},
        {"lights switched off by another path",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // Starts the light manager's frame over while the renderer's frame is still running,
             // so the lights that the earlier draws had switched on cannot be taken for granted.
             k.m_spRenderer->GetLightManager()->BeginFrame();
             k.Draw({0, 1});
         }},
        {"device reset between",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // The reset falls inside an open frame. Device state is lost with it, so a proof from
             // before says nothing about the device afterwards.
             EXPECT_TRUE(k.m_spRenderer->ResetDevice());
             k.Draw({0, 1, 0});
         }},
        {"another build between",
         [](ProofScene& k) {
             // Shape 2 alone gets another apply mode and with it another build of the passes. The
             // order 0, 1, 2, 0, 1, 2, 1 goes into that build from shape 1 and leaves it for shape
             // 0 as well as for shape 1.
             static_cast<NiTexturingProperty*>(k.m_aspShapes[2]->FindProperty(NiProperty::TEXTURING))
                 ->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
             k.Draw({0, 1, 2, 0, 1, 2, 1});
         }},
        {"vertex colours of one shape",
         [](ProofScene& k) {
             auto* pkColors = new NiVertexColorProperty();
             pkColors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
             k.m_aspShapes[1]->AttachProperty(pkColors);
             // The property is newly attached and not changed in place, so the shapes need a
             // refresh before they know of it.
             k.Refresh();
             k.Draw({0, 1, 0, 0, 1, 1});
         }},
        {"a scale far from one",
         [](ProofScene& k) {
             // A scale of 2 lengthens the normals that lighting works with, so shape 1 may need
             // states that shape 0, at scale one, does not.
             k.m_aspShapes[1]->SetScale(2.0f);
             k.Refresh();
             k.Draw({0, 1, 0, 1});
         }},
        {"next frame",
         [](ProofScene& k) {
             k.Draw({0, 1});
             // The log is not cleared between the frames, so the calls that close one and open the
             // next are compared along with the draws.
             k.EndFrame();
             k.BeginFrame();
             k.Draw({0, 1});
         }},
        {"light turned between frames",
         [](ProofScene& k) {
             k.Draw({0, 1});
             k.EndFrame();
             NiMat33 kTurn;
             kTurn.MakeYRotation(0.75f);
             // The light is turned while no frame is open, and the refresh carries the turn into
             // its world transform before the next frame begins.
             k.m_spLight->SetRotate(kTurn);
             k.Refresh();
             k.BeginFrame();
             k.Draw({0, 1});
         }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        std::vector<std::string> akCalls[2];
        for (std::uint32_t uiForget = 0; uiForget < 2; ++uiForget) {
            ProofScene kScene(uiForget != 0, kCase.m_bConditionalNonPow2);
            ASSERT_NE(kScene.m_spRenderer, nullptr);
            kScene.BeginFrame();
            // Packs all three shapes first, so that the frame under test holds steady draws and no
            // buffer writes.
            kScene.Draw({0, 1, 2});
            kScene.EndFrame();
            kScene.BeginFrame();
            // Cleared after the frame has been opened, so that the log starts with the case's own
            // calls.
            kScene.Device()->Log().clear();
            kCase.m_pfnRun(kScene);
            // Taken before EndFrame, for the closing calls of the frame are no part of the case.
            akCalls[uiForget] = kScene.Device()->Log();
            kScene.EndFrame();
        }
        // Guards against a case that draws nothing and would pass by comparing two empty logs.
        EXPECT_FALSE(akCalls[0].empty());
        EXPECT_EQ(akCalls[0], akCalls[1]);
    }
}
