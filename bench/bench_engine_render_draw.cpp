// Drawing 5000 static textured, lit shapes a frame through the renderer's shape path (shader
// pipeline, state cache, packed buffers) on a device that does nothing with its calls,
// against issuing the device calls a draw ends in straight to the same device (the lower
// bound). The same scene on headless OpenGL gives frames per second for the record.

#include "core/stats/BrRenderCounters.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9SourceTextureData.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/NullDevice.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace gfx;

namespace {

constexpr std::uint32_t kShapes = 5000;
constexpr std::uint32_t kTextures = 16;

// Accepts every call and does nothing, but makes its resources on a recording device, so
// that the renderer can pack buffers and make textures once before the frames are timed.
class ResourceNullDevice final : public test_support::NullDevice {
public:
    // Takes over the caller's reference to pkInner, which the destructor releases. The base class
    // gets the capable hardware caps, so the renderer picks its paths as it would on the recording
    // device.
    explicit ResourceNullDevice(test_support::RecordingDevice* pkInner)
        : NullDevice(test_support::RecordingSystem::CapableCaps(kDeviceTypeHal)), m_pkInner(pkInner) {}
    ~ResourceNullDevice() override { m_pkInner->Release(); }

    // The surface and resource calls below go to the inner device because the renderer needs real
    // objects back from them. Calls not overridden here stay with NullDevice, which is what keeps
    // the cost of a draw down to the renderer's own work.
    GfxResult GetBackBuffer(std::uint32_t uiIndex, GfxSurface** ppkSurface) override {
        return m_pkInner->GetBackBuffer(uiIndex, ppkSurface);
    }
    GfxResult GetDepthStencilSurface(GfxSurface** ppkSurface) override {
        return m_pkInner->GetDepthStencilSurface(ppkSurface);
    }
    GfxResult CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t l, std::uint32_t u, std::uint32_t f,
                            std::uint32_t p, GfxTexture** ppkTexture) override {
        return m_pkInner->CreateTexture(w, h, l, u, f, p, ppkTexture);
    }
    GfxResult CreateVertexBuffer(std::uint32_t s, std::uint32_t u, std::uint32_t f, std::uint32_t p,
                                 GfxVertexBuffer** ppkBuffer) override {
        return m_pkInner->CreateVertexBuffer(s, u, f, p, ppkBuffer);
    }
    GfxResult CreateIndexBuffer(std::uint32_t s, std::uint32_t u, std::uint32_t f, std::uint32_t p,
                                GfxIndexBuffer** ppkBuffer) override {
        return m_pkInner->CreateIndexBuffer(s, u, f, p, ppkBuffer);
    }

protected:
    // Gives the same caps as the constructor, so both routes to them agree.
    GfxResult ReadDeviceCaps(GfxCaps& caps) override {
        caps = test_support::RecordingSystem::CapableCaps(kDeviceTypeHal);
        return kResultOk;
    }

private:
    test_support::RecordingDevice* m_pkInner;
};

// The recording system's adapters and answers; its devices become null devices.
class NullDeviceSystem final : public GfxSystem {
public:
    // Holds the one reference that Create returns, until the destructor releases it. The query
    // methods below pass their arguments through unchanged, so the renderer sees the adapters,
    // modes and formats of the recording system.
    NullDeviceSystem() : m_pkInner(test_support::RecordingSystem::Create()) {}
    ~NullDeviceSystem() override { m_pkInner->Release(); }

    std::uint32_t GetAdapterCount() override { return m_pkInner->GetAdapterCount(); }
    GfxResult GetAdapterIdentifier(std::uint32_t a, std::uint32_t f, GfxAdapterInfo& i) override {
        return m_pkInner->GetAdapterIdentifier(a, f, i);
    }
    std::uint32_t GetAdapterModeCount(std::uint32_t a, std::uint32_t f) override {
        return m_pkInner->GetAdapterModeCount(a, f);
    }
    GfxResult EnumAdapterModes(std::uint32_t a, std::uint32_t f, std::uint32_t i, GfxModeInfo& m) override {
        return m_pkInner->EnumAdapterModes(a, f, i, m);
    }
    GfxResult GetAdapterDisplayMode(std::uint32_t a, GfxModeInfo& m) override {
        return m_pkInner->GetAdapterDisplayMode(a, m);
    }
    GfxResult CheckDeviceType(std::uint32_t a, std::uint32_t t, std::uint32_t d, std::uint32_t b, bool w) override {
        return m_pkInner->CheckDeviceType(a, t, d, b, w);
    }
    GfxResult CheckDeviceFormat(std::uint32_t a, std::uint32_t t, std::uint32_t af, std::uint32_t u, std::uint32_t r,
                                std::uint32_t f) override {
        return m_pkInner->CheckDeviceFormat(a, t, af, u, r, f);
    }
    GfxResult CheckDeviceMultiSampleType(std::uint32_t a, std::uint32_t t, std::uint32_t f, bool w, std::uint32_t m,
                                         std::uint32_t* q) override {
        return m_pkInner->CheckDeviceMultiSampleType(a, t, f, w, m, q);
    }
    GfxResult CheckDepthStencilMatch(std::uint32_t a, std::uint32_t t, std::uint32_t af, std::uint32_t r,
                                     std::uint32_t d) override {
        return m_pkInner->CheckDepthStencilMatch(a, t, af, r, d);
    }
    GfxResult GetDeviceCaps(std::uint32_t a, std::uint32_t t, GfxCaps& c) override {
        return m_pkInner->GetDeviceCaps(a, t, c);
    }
    // The inner device is created into a local pointer and then wrapped, so *ppkDevice is written
    // only on success. The wrapper takes over the reference to the inner device.
    GfxResult CreateDevice(std::uint32_t a, std::uint32_t t, GfxWindowHandle w, std::uint32_t b, GfxPresentParams& p,
                           GfxDevice** ppkDevice) override {
        GfxDevice* pkInner = nullptr;
        const GfxResult eResult = m_pkInner->CreateDevice(a, t, w, b, p, &pkInner);
        // A failure keeps its own code. A success that yields no device is turned into
        // kResultInvalidCall, so the caller cannot take it for a usable one.
        if (Failed(eResult) || !pkInner) return Failed(eResult) ? eResult : kResultInvalidCall;
        *ppkDevice = new ResourceNullDevice(static_cast<test_support::RecordingDevice*>(pkInner));
        return kResultOk;
    }

private:
    test_support::RecordingSystem* m_pkInner;
};

// Each column is where a local axis ends up: x goes to world -z, y stays up and z goes to world
// +x. The cross product of the first two columns gives the third, so this is a proper rotation
// without mirroring. The light and the camera share it, so the light shines along the view
// direction.
NiMat33 LookingDownZ() {
    NiMat33 kRotate;
    kRotate.SetColumn(0, NiVec3(0.0f, 0.0f, -1.0f));
    kRotate.SetColumn(1, NiVec3(0.0f, 1.0f, 0.0f));
    kRotate.SetColumn(2, NiVec3(1.0f, 0.0f, 0.0f));
    return kRotate;
}

// Owns a renderer and a finished scene. m_kShapes repeats the shapes of the tree as a flat list,
// so a frame walks a vector and not the node hierarchy.
struct Scene {
    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiNode> m_spRoot;
    NiPointer<NiCamera> m_spCamera;
    std::vector<NiPointer<NiTriShape>> m_kShapes;

    // bOnGl: the OpenGL system; else the null-device system.
    explicit Scene(bool bOnGl) {
        NiStaticData::Startup();
        // What an earlier scene left behind is torn down before the factory is replaced, and the
        // library starts again only after that. Both kinds of scene can therefore follow each
        // other in one process.
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        if (bOnGl) {
            // SDL's dummy video driver needs no display. The last argument overwrites a value
            // already in the environment.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SetSystemFactory({});
        } else {
            SetSystemFactory([]() -> GfxSystem* { return new NullDeviceSystem(); });
        }
        NiDX9RendererLibrary::Startup();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 256;
        kParams.m_uiHeight = 256;
        kParams.m_uiDepthStencilFormat = kFormatD24S8;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        // Without a renderer there is nothing to measure, and the code below would use a null
        // pointer.
        if (!m_spRenderer) std::abort();

        std::vector<NiPointer<NiSourceTexture>> kMade;
        for (std::uint32_t t = 0; t < kTextures; ++t) {
            NiPointer<NiPixelData> spPixels = new NiPixelData(8, 8, NiTexelFormat::R8G8B8A8, 1);
            // 8 x 8 texels of 4 bytes make 256 bytes. The cast wraps at 256, and adding t makes
            // the textures differ: byte 40 is 280 + t, so 24 in texture 0 and 25 in texture 1.
            for (std::uint32_t i = 0; i < 64 * 4; ++i) spPixels->GetPixels()[i] = static_cast<std::uint8_t>(i * 7 + t);
            NiTexturePrefs kPrefs;
            kPrefs.m_iMipMapped = NiTexturePrefs::NO;
            kMade.push_back(NiSourceTexture::CreateFromPixelData(spPixels, kPrefs));
        }
        // One material serves all the shapes, while each shape gets a texturing property of its
        // own.
        NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
        spMaterial->SetDiffuseColor(NiRgb(0.8f, 0.7f, 0.6f));

        m_spRoot = new NiNode(kShapes);
        for (std::uint32_t i = 0; i < kShapes; ++i) {
            // A quad 0.02 wide and high, hanging down and right from its origin. Both triangles
            // wind counter-clockwise seen from +z, which agrees with the normals. The arrays are
            // made anew for each shape and given to its data, so no two shapes share geometry.
            auto* pkVertex = new NiVec3[4]{{0, 0, 0}, {0.02f, 0, 0}, {0, -0.02f, 0}, {0.02f, -0.02f, 0}};
            auto* pkNormal = new NiVec3[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            auto* pkTexture = new NiVec2[4]{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            auto* pusTriangles = new std::uint16_t[6]{0, 2, 1, 2, 3, 1};
            auto* pkData = new NiTriShapeData(4, pkVertex, pkNormal, nullptr, pkTexture, 1, 0, 2, pusTriangles);
            pkData->SetConsistency(NiGeometryData::STATIC);
            NiPointer<NiTriShape> spShape = new NiTriShape(pkData);
            // The grid has 70 columns. Shape 75 is in column 5 of row 1, at x = -0.865 and y =
            // 0.973. The step of 0.027 is more than the quad's 0.02, so quads do not overlap. The
            // last column ends at 0.883 and the last row, 71, at -0.937, so all 5000 lie inside
            // the -1 to 1 view volume.
            spShape->SetTranslate(NiVec3(-1.0f + 0.027f * static_cast<float>(i % 70),
                                         1.0f - 0.027f * static_cast<float>(i / 70), 0.0f));
            auto* pkTexturing = new NiTexturingProperty();
            // Textures rotate with the index, so neighbouring shapes use different ones. The last
            // shape uses texture 7 and the first texture 0, so the change also holds from one
            // frame to the next, and no draw can reuse the texture bound before it.
            pkTexturing->SetBaseMap(new NiTexturingProperty::Map(kMade[i % kTextures], 0));
            spShape->AttachProperty(pkTexturing);
            spShape->AttachProperty(spMaterial);
            m_spRoot->AddChild(spShape);
            m_kShapes.push_back(spShape);
        }
        auto* pkLight = new NiDirectionalLight();
        pkLight->SetRotate(LookingDownZ());
        m_spRoot->AddChild(pkLight);
        // Targeting the root lets the light reach the shapes below it once the effects are
        // refreshed.
        pkLight->AddTarget(m_spRoot);
        // The shapes are drawn one by one without an update of the tree, so transforms, properties
        // and effects must be pushed down here, after the last child, property and light target is
        // attached. A later change to the tree would need these calls again.
        m_spRoot->RefreshWorld(0.0f, false);
        m_spRoot->RefreshProperties();
        m_spRoot->RefreshEffects();

        m_spCamera = new NiCamera();
        // An orthographic box from -1 to 1 in x and y, with near 1 and far 10. The camera stands
        // at z = 5, so the quads at z = 0 lie at depth 5, between the two planes.
        m_spCamera->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
        m_spCamera->SetTranslate(NiVec3(0.0f, 0.0f, 5.0f));
        m_spCamera->SetRotate(LookingDownZ());
        m_spCamera->RefreshWorld(0.0f, false);
        // The first frame packs every shape and makes every texture's data.
        DrawFrame();
    }
    // Shapes and tree go first, while the renderer that made their buffers and texture data still
    // exists. Then come the renderer, the library and the Direct3D object, and the factory is
    // reset last, when nothing made through it is in use here.
    ~Scene() {
        m_kShapes.clear();
        m_spRoot = nullptr;
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        SetSystemFactory({});
    }

    // One frame from start to present. Every shape in the list is rendered without culling, so a
    // frame costs the same each time.
    void DrawFrame() {
        m_spRenderer->StartFrame();
        m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL);
        m_spRenderer->SetCamera(m_spCamera);
        for (NiTriShape* pkShape : m_kShapes) pkShape->RenderImmediate(m_spRenderer);
        m_spRenderer->StopUsingRenderTargetGroup();
        m_spRenderer->FinishFrame();
        m_spRenderer->PresentFrame();
    }
};

void RendererDrawsShapes(benchmark::State& state) {
    Scene kScene(false);
    // The scene's constructor has already drawn a frame. Resetting here keeps its draws out of the
    // average.
    g_kRenderCounters.Reset();
    for (auto _ : state) kScene.DrawFrame();
    // Shows whether the shapes really reached a draw call: a value under 5000 would mean that
    // us_per_draw divides by draws that did not happen.
    state.counters["draws_per_frame"] =
        static_cast<double>(g_kRenderCounters.m_uiDrawCalls) / static_cast<double>(state.iterations());
    // The inverted rate is time / (iterations * 0.005), which comes out in microseconds per shape.
    // A frame of 2 ms gives 0.002 / 0.005 = 0.4.
    state.counters["us_per_draw"] = benchmark::Counter(
        static_cast<double>(kShapes) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RendererDrawsShapes)->Unit(benchmark::kMillisecond);

// Exactly the device calls a steady frame of the renderer makes (recorded on the recording
// device): the frame's own calls, then per shape its texture, world matrix, buffers and the
// draw. The vertex format is the same for every shape, so the renderer sets it once and never
// again in later frames.
void DeviceCallsDirectly(benchmark::State& state) {
    // The scene is built in full because its first frame makes the buffers and textures that the
    // loop below collects.
    Scene kScene(false);
    // The pointers are borrowed. The scene owns what they point to and lives until the function
    // returns.
    struct Draw {
        GfxMatrix4 m_kWorld;
        GfxBaseTexture* m_pkTexture;
        GfxVertexBuffer* m_pkVB;
        GfxIndexBuffer* m_pkIB;
        std::uint32_t m_uiStride;
    };
    std::vector<Draw> kDraws;
    // Collecting everything ahead of time leaves only device calls in the timed loop, with no
    // property lookup and no matrix conversion.
    for (NiTriShape* pkShape : kScene.m_kShapes) {
        auto* pkBuffers = static_cast<NiDX9GeometryBufferData*>(pkShape->GetModelData()->GetRendererData());
        auto* pkTexturing = static_cast<NiTexturingProperty*>(pkShape->FindProperty(NiProperty::TEXTURING));
        auto* pkTextureData = static_cast<NiDX9TextureRendererData*>(
            pkTexturing->GetBaseMap()->GetTexture()->GetRendererData());
        kDraws.push_back({NiDX9Renderer::MakeD3DMatrix(pkShape->GetWorldTransform()), pkTextureData->GetD3DTexture(),
                          pkBuffers->GetStream(0)->m_spVB.Get(), pkBuffers->GetIndexBuffer(),
                          pkBuffers->GetVertexStride(0)});
    }
    // The camera's view and projection (looking down -z from z = 5, orthographic, near 1, far 10).
    GfxMatrix4 kView;
    // Vectors are rows and the translation sits in row 3, so view depth is 5 - z: a quad at z = 0
    // gets 5, and a point at z = 4 would lie on the near plane.
    kView.m_aafM[2][2] = -1.0f;
    kView.m_aafM[3][0] = -0.0f;
    kView.m_aafM[3][1] = -0.0f;
    kView.m_aafM[3][2] = 5.0f;
    GfxMatrix4 kProjection;
    // Maps depth d to (d - 1) / 9, so near 1 becomes 0, far 10 becomes 1 and the quads at 5 come
    // to about 0.44. The volume already spans -1 to 1 in x and y, so those axes need no scaling
    // here.
    kProjection.m_aafM[2][2] = 1.0f / 9.0f;
    kProjection.m_aafM[3][0] = -0.0f;
    kProjection.m_aafM[3][1] = -0.0f;
    kProjection.m_aafM[3][2] = -1.0f / 9.0f;
    const GfxViewport kViewport{0, 0, 256, 256, 0.0f, 1.0f};
    const GfxRect kWhole{0, 0, 256, 256};
    // The same device object the renderer draws on, so both benchmarks pay the same price for a
    // call and differ only in the work around it.
    GfxDevice* pkDevice = kScene.m_spRenderer->GetD3DDevice();
    for (auto _ : state) {
        pkDevice->TestCooperativeLevel();
        pkDevice->LightEnable(0, false);
        pkDevice->BeginScene();
        pkDevice->SetViewport(kViewport);
        pkDevice->Clear(1, &kWhole, kClearTarget | kClearZBuffer | kClearStencil, 0xFF808080u, 1.0f, 0);
        pkDevice->SetTransform(kTransformView, kView);
        pkDevice->SetTransform(kTransformProjection, kProjection);
        // The viewport is set a second time and light 0 goes off and on again because the list
        // follows the renderer's frame call by call. Dropping the repeats would make the baseline
        // cheaper than the sequence it stands for.
        pkDevice->SetViewport(kViewport);
        pkDevice->LightEnable(0, true);
        for (const Draw& kDraw : kDraws) {
            pkDevice->SetTexture(0, kDraw.m_pkTexture);
            pkDevice->SetTransform(kTransformWorld, kDraw.m_kWorld);
            pkDevice->SetStreamSource(0, kDraw.m_pkVB, 0, kDraw.m_uiStride);
            pkDevice->SetIndices(kDraw.m_pkIB);
            // 4 vertices and 2 triangles from index 0, which is one whole quad, as built in Scene.
            pkDevice->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 4, 0, 2);
        }
        pkDevice->EndScene();
        pkDevice->Present();
        benchmark::ClobberMemory();
    }
    // Same formula as in RendererDrawsShapes, so the difference of the two figures is the
    // renderer's own cost per shape.
    state.counters["us_per_draw"] = benchmark::Counter(
        static_cast<double>(kShapes) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DeviceCallsDirectly)->Unit(benchmark::kMillisecond);

// For the record: whole frames of the same scene on headless OpenGL (llvmpipe).
void FramesOnOpenGl(benchmark::State& state) {
    Scene kScene(true);
    for (auto _ : state) kScene.DrawFrame();
    // One frame per iteration, so the rate is frames per second: 20 frames in 2 s give 10.
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
// The count is fixed so that slow software rendering cannot stretch the run.
BENCHMARK(FramesOnOpenGl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
