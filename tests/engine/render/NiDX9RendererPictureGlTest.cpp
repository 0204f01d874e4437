// Whole pictures drawn by the renderer on headless OpenGL and read back: a lit, textured
// shape loaded from a NIF file against a reference computed here. The same scene on a
// recording device gives the device calls of creation and of the draw.

#include "core/debug/BrScreenshot.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiDrawScene.h"
#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "platform/gfx/GfxCapsLimiter.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gfx;

namespace {

// The camera shows two units across these 64 pixels, so one unit is 32 pixels. The quad
// coordinates and the bounds in Reference are worked out for this size.
constexpr std::uint32_t kSide = 64;
// Must stay equal to the colour MakeRenderer sets on the renderer, because the checks use it to
// recognise background.
constexpr std::uint32_t kClearColor = 0xFF208040;
// The quad covers the pixels 17..48 in both directions: its edges lie half way between
// pixel centres, so no centre is on an edge.
constexpr float kQuadLeft = 16.5f / 32.0f - 1.0f;
// The quad is one unit, or 32 pixels, wide and high. It runs from 16.5 to 48.5 in pixels and takes
// in the whole numbers 17 to 48.
constexpr float kQuadTop = 1.0f - 16.5f / 32.0f;
// Each texel covers 32 / 4 = 8 pixels in both directions, which is the 8 that Reference divides
// by.
constexpr std::uint32_t kTexels = 4;
const NiRgb kDiffuse(0.8f, 0.6f, 0.4f);

// Red grows with x, green falls with y and blue depends on both, so a mirrored or transposed
// picture cannot match. For coordinates 0 to 3 the values stay within 40 to 220 and fit a byte.
std::array<std::uint8_t, 3> Texel(std::uint32_t uiX, std::uint32_t uiY) {
    return {static_cast<std::uint8_t>(40 + 50 * uiX), static_cast<std::uint8_t>(220 - 45 * uiY),
            static_cast<std::uint8_t>(60 + 25 * (uiX + uiY))};
}

// The camera's and the light's rotation: looking down -z with y up and x to the right.
NiMat33 LookingDownZ() {
    // The columns are the view direction, up and right, in this order. The third is the cross
    // product of the first two, so the matrix is a true rotation without mirroring.
    NiMat33 kRotate;
    kRotate.SetColumn(0, NiVec3(0.0f, 0.0f, -1.0f));
    kRotate.SetColumn(1, NiVec3(0.0f, 1.0f, 0.0f));
    kRotate.SetColumn(2, NiVec3(1.0f, 0.0f, 0.0f));
    return kRotate;
}

// A textured quad with a material under one directional light, written to NIF bytes.
std::vector<unsigned char> WriteScene() {
    // The corners are top left, top right, bottom left and bottom right. The texture coordinates
    // below follow the same order, with v = 0 along the top edge.
    auto* pkVertex = new NiVec3[4]{{kQuadLeft, kQuadTop, 0.0f},
                                   {kQuadLeft + 1.0f, kQuadTop, 0.0f},
                                   {kQuadLeft, kQuadTop - 1.0f, 0.0f},
                                   {kQuadLeft + 1.0f, kQuadTop - 1.0f, 0.0f}};
    auto* pkNormal = new NiVec3[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    auto* pkTexture = new NiVec2[4]{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Both triangles run counter-clockwise when seen from +z, where the camera stands. The first
    // goes top left, bottom left, top right.
    auto* pusTriangles = new std::uint16_t[6]{0, 2, 1, 2, 3, 1};
    NiPointer<NiTriShape> spShape =
        new NiTriShape(new NiTriShapeData(4, pkVertex, pkNormal, nullptr, pkTexture, 1, 0, 2, pusTriangles));

    NiPointer<NiPixelData> spPixels = new NiPixelData(kTexels, kTexels, NiTexelFormat::R8G8B8A8, 1);
    for (std::uint32_t uiY = 0; uiY < kTexels; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < kTexels; ++uiX) {
            const auto kTexel = Texel(uiX, uiY);
            std::uint8_t* pucOut = spPixels->GetPixels() + (uiY * kTexels + uiX) * 4;
            std::memcpy(pucOut, kTexel.data(), 3);
            pucOut[3] = 0xFF;
        }
    }
    NiTexturePrefs kPrefs;
    // Without smaller levels, and with nearest filtering below, a pixel shows one unmixed texel,
    // so the expected colour can be computed exactly.
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    pkTexturing->SetBaseMap(new NiTexturingProperty::Map(spTexture, 0, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                                         NiTexturingProperty::FILTER_NEAREST));
    spShape->AttachProperty(pkTexturing);
    auto* pkMaterial = new NiMaterialProperty();
    // Everything but diffuse is black. The light is white and meets the surface head on, so the
    // lit colour is just kDiffuse.
    pkMaterial->SetAmbientColor(NiRgb(0.0f, 0.0f, 0.0f));
    pkMaterial->SetDiffuseColor(kDiffuse);
    pkMaterial->SetSpecularColor(NiRgb(0.0f, 0.0f, 0.0f));
    pkMaterial->SetEmittance(NiRgb(0.0f, 0.0f, 0.0f));
    spShape->AttachProperty(pkMaterial);

    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->AddChild(spShape);
    auto* pkLight = new NiDirectionalLight();
    // The light shines along -z against normals along +z, which makes the cosine 1.
    pkLight->SetRotate(LookingDownZ());
    pkLight->SetDiffuseColor(NiRgb(1.0f, 1.0f, 1.0f));
    pkLight->SetAmbientColor(NiRgb(0.0f, 0.0f, 0.0f));
    pkLight->SetSpecularColor(NiRgb(0.0f, 0.0f, 0.0f));
    pkLight->SetDimmer(1.0f);
    spRoot->AddChild(pkLight);
    // The light is a child of the root, so it is saved with the scene, and it has the root as its
    // target, so that the shape below the root is lit.
    pkLight->AddTarget(spRoot);

    NiObjectStream kStream;
    kStream.AddTopLevelObject(spRoot);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    // The stream allocates the buffer and leaves it to the caller, who copies the bytes and then
    // frees it with delete[].
    EXPECT_TRUE(kStream.SaveToBuffer(pucData, uiSize));
    std::vector<unsigned char> kBytes(pucData, pucData + uiSize);
    delete[] pucData;
    return kBytes;
}

// The lit, modulated texel a pixel shows, or the clear colour off the quad (0xAARRGGBB).
std::uint32_t Reference(std::uint32_t uiX, std::uint32_t uiY) {
    if (uiX < 17 || uiX > 48 || uiY < 17 || uiY > 48) return kClearColor;
    // Pixel 17 gives texel 0 and pixel 48 gives 31 / 8 = 3. The bounds check before it keeps the
    // unsigned subtraction from wrapping around.
    const auto kTexel = Texel((uiX - 17) / 8, (uiY - 17) / 8);
    const float afLit[3] = {kDiffuse.r, kDiffuse.g, kDiffuse.b};
    std::uint32_t uiColor = 0xFF000000;
    for (int i = 0; i < 3; ++i) {
        // Pixel (20, 20) shows texel (40, 220, 60). Times 0.8, 0.6 and 0.4 this is 32, 132 and 24,
        // so the result is 0xFF208418.
        const auto uiChannel = static_cast<std::uint32_t>(std::lround(kTexel[i] * afLit[i]));
        uiColor |= uiChannel << (16 - 8 * i);
    }
    return uiColor;
}

// True on a band two pixels wide along the quad's outline, made of the outermost pixel inside and
// the first one outside. The limits 16 to 49 keep the band from running on across the picture.
bool OnSilhouette(std::uint32_t uiX, std::uint32_t uiY) {
    const auto Near = [](std::uint32_t v) { return v == 16 || v == 17 || v == 48 || v == 49; };
    const bool bInX = uiX >= 16 && uiX <= 49, bInY = uiY >= 16 && uiY <= 49;
    return (Near(uiX) && bInY) || (Near(uiY) && bInX);
}

// Gives the largest difference among red, green and blue. The shifts stop before 24, so alpha
// never counts. Between 0xFF208040 and 0xFF208418 green differs by 4 and blue by 40, so the result
// is 40.
int ChannelDifference(std::uint32_t uiA, std::uint32_t uiB) {
    int iMax = 0;
    for (int iShift = 0; iShift < 24; iShift += 8) {
        iMax = std::max(iMax, std::abs(static_cast<int>((uiA >> iShift) & 0xFF) - static_cast<int>((uiB >> iShift) & 0xFF)));
    }
    return iMax;
}

// Draws with the real graphics system on a headless display. MakeRenderer can be called again
// within a test to go on with a renderer whose device reports lower limits.
class NiDX9RendererPictureGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::UseHeadlessVideo();
    }
    void SetUp() override {
        // An empty factory removes one that an earlier test may have set, so that the real system
        // is created.
        SetSystemFactory({});
        // The stream's creators and the renderer library.
        NiDX9RendererLibrary::Shutdown();
        NiStaticData::Startup();
        // The global converter is replaced for the test. The smart pointer keeps the old one alive
        // until TearDown puts it back.
        m_spPreviousConverter = NiBasicImageConverter::GetGlobal();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    }
    void TearDown() override {
        // The renderer goes first, before Direct3D and the static data it was built on.
        m_spRenderer = nullptr;
        NiDX9Renderer::ReleaseDirect3D();
        SetSystemFactory({});
        NiBasicImageConverter::SetGlobal(m_spPreviousConverter);
        m_spPreviousConverter = nullptr;
        NiStaticData::Shutdown();
    }

    // With limits the renderer sees a weaker device.
    void MakeRenderer(const GfxCapsLimits* pkLimits = nullptr) {
        // The old renderer is let go before a new one is made, and before Direct3D is released in
        // the branch below.
        m_spRenderer = nullptr;
        if (pkLimits) {
            // Library and Direct3D are taken down so that the next creation asks the factory for a
            // system again; otherwise the limits would have no effect.
            NiDX9RendererLibrary::Shutdown();
            NiDX9Renderer::ReleaseDirect3D();
            // The factory may run after this call has returned, so it holds a copy of the limits
            // and not the caller's pointer.
            const GfxCapsLimits kLimits = *pkLimits;
            SetSystemFactory([kLimits]() -> GfxSystem* {
                // Taken before the factory (and what it holds) goes, so that the real
                // system is made inside.
                const GfxCapsLimits kOwn = kLimits;
                SetSystemFactory({});
                GfxSystem* pkInner = CreateSystem();
                GfxCapsLimiter* pkLimiter = pkInner ? GfxCapsLimiter::Create(pkInner, kOwn) : nullptr;
                // This function's own reference is dropped whether or not a limiter was made. If
                // there is none, null is returned and the inner system is not left behind.
                if (pkInner) pkInner->Release();
                return pkLimiter;
            });
            NiDX9RendererLibrary::Startup();
        }
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = kSide;
        kParams.m_uiHeight = kSide;
        kParams.m_uiFlags = NiDX9Renderer::USE_STENCIL;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        // A failed assertion leaves only this function, and the test that called it goes on
        // without a renderer.
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        m_spRenderer->SetSkippedMipLevels(0);
        // The same bytes as in kClearColor, given as fractions of 255 so that they convert back to
        // 0x20, 0x80 and 0x40.
        m_spRenderer->SetClearColorRGBA(NiRgba(0x20 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f, 1.0f));
    }

    // One frame of the scene seen by an orthographic camera over [-1, 1]², read back as
    // 0xAARRGGBB rows from the top.
    std::vector<std::uint32_t> DrawFrame(NiNode* pkScene, NiPointer<NiPixelData>* pspPixels = nullptr) {
        // The camera stands at z = 5 and sees depths from 1 to 10, so shapes at z = 0 are well
        // inside. The view is orthographic, so depth does not change where a corner lands on the
        // screen.
        NiPointer<NiCamera> spCamera = new NiCamera();
        spCamera->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
        spCamera->SetTranslate(NiVec3(0.0f, 0.0f, 5.0f));
        spCamera->SetRotate(LookingDownZ());
        spCamera->RefreshWorld(0.0f, false);
        // World transforms, properties and effects are brought up to date before culling and
        // drawing, which work with the results. Without this a newly built or loaded scene would
        // have no valid ones.
        pkScene->RefreshWorld(0.0f, false);
        pkScene->RefreshProperties();
        pkScene->RefreshEffects();

        EXPECT_TRUE(m_spRenderer->StartFrame());
        EXPECT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        // The culler fills this set, and the draw call is given the same one to draw from.
        NiVisibleSet kVisible;
        NiCuller kCuller(&kVisible);
        NiCullAndDrawScene(spCamera, pkScene, kCuller, &kVisible);
        EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        EXPECT_TRUE(m_spRenderer->FinishFrame());
        // The picture is read after the frame is finished but before it is presented, because
        // presenting may leave the back buffer's contents undefined.
        NiPointer<NiPixelData> spPixels = m_spRenderer->ReadTargetPixels(nullptr);
        EXPECT_TRUE(m_spRenderer->PresentFrame());
        // The result has its full size even if reading back fails, so callers can index it after
        // the failure has been recorded.
        std::vector<std::uint32_t> kPixels(kSide * kSide, 0);
        if (!spPixels || spPixels->GetWidth(0) != kSide || spPixels->GetHeight(0) != kSide) {
            ADD_FAILURE() << "no picture read back";
            return kPixels;
        }
        // Copies four bytes per pixel with no gaps between rows, which the size check above makes
        // a match for kPixels.
        std::memcpy(kPixels.data(), spPixels->GetPixels(), kPixels.size() * 4);
        // Alpha is made opaque everywhere, since whole pixel values are compared later on and only
        // the colours are of interest.
        for (std::uint32_t& uiPixel : kPixels) uiPixel |= 0xFF000000;
        if (pspPixels) *pspPixels = spPixels;
        return kPixels;
    }

    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiBasicImageConverter> m_spPreviousConverter;
};

}  // namespace

// The scene is drawn from its loaded copy and not from the objects WriteScene built. What gets
// lost in saving or loading therefore shows in the picture as well.
TEST_F(NiDX9RendererPictureGl, ALitTexturedShapeFromAFileLooksAsTheReferenceSays) {
    MakeRenderer();
    const std::vector<unsigned char> kFile = WriteScene();
    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kFile.data(), static_cast<std::uint32_t>(kFile.size())))
        << kStream.GetErrorText();
    ASSERT_EQ(kStream.GetTopLevelObjectCount(), 1u);
    NiPointer<NiNode> spScene = NiDynamicCast<NiNode>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(spScene, nullptr);

    NiPointer<NiPixelData> spPixels;
    const std::vector<std::uint32_t> kPixels = DrawFrame(spScene, &spPixels);
    std::uint32_t uiWrong = 0;
    for (std::uint32_t uiY = 0; uiY < kSide; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < kSide; ++uiX) {
            const std::uint32_t uiGot = kPixels[uiY * kSide + uiX];
            const std::uint32_t uiExpected = Reference(uiX, uiY);
            // The silhouette may move by one pixel: either side's colour is right there.
            if (OnSilhouette(uiX, uiY) && (ChannelDifference(uiGot, kClearColor) <= 2 ||
                                            ChannelDifference(uiGot, Reference(std::clamp(uiX, 17u, 48u),
                                                                               std::clamp(uiY, 17u, 48u))) <= 2)) {
                continue;
            }
            // Two steps per channel are allowed for rounding. The count goes up for each wrong
            // pixel, but only the first eight are reported, so a wholly wrong picture does not
            // flood the output.
            if (ChannelDifference(uiGot, uiExpected) > 2 && ++uiWrong <= 8) {
                ADD_FAILURE() << "pixel (" << uiX << ", " << uiY << ") is " << std::hex << uiGot << ", expected "
                              << uiExpected;
            }
        }
    }
    EXPECT_EQ(uiWrong, 0u);
    // For a person to look at.
    EXPECT_TRUE(BrScreenshot::WriteTga("NiDX9RendererFirstPicture.tga", *spPixels));
}

namespace {

// A strip of 3 x 2 vertices over two bones: the left column follows bone 0, the right one
// bone 1 and the middle one both by halves. Bone 1 is moved down and to the right.
struct SkinnedStrip {
    SkinnedStrip() {
        auto* pkVertex = new NiVec3[6];
        auto* pkNormal = new NiVec3[6];
        for (std::uint16_t i = 0; i < 6; ++i) {
            // The column is i % 3, at x = -0.6, -0.1 or 0.4; the first three vertices form the
            // upper row and the last three the lower.
            pkVertex[i] = NiVec3(-0.6f + 0.5f * (i % 3), i < 3 ? 0.4f : -0.4f, 0.0f);
            pkNormal[i] = NiVec3(0.0f, 0.0f, 1.0f);
        }
        // Counter-clockwise on screen.
        auto* pusTriangles = new std::uint16_t[12]{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
        spShape = new NiTriShape(new NiTriShapeData(6, pkVertex, pkNormal, nullptr, nullptr, 0, 0, 4, pusTriangles));
        auto* pkMaterial = new NiMaterialProperty();
        // With diffuse and ambient black the colour comes from emittance alone. The strip is
        // evenly coloured without a light, and only its outline depends on the skinning.
        pkMaterial->SetEmittance(NiRgb(0.9f, 0.5f, 0.2f));
        pkMaterial->SetDiffuseColor(NiRgb(0.0f, 0.0f, 0.0f));
        pkMaterial->SetAmbientColor(NiRgb(0.0f, 0.0f, 0.0f));
        spShape->AttachProperty(pkMaterial);

        spSkinData = new NiSkinData();
        spSkinData->SetBoneCount(2);
        // Each entry is a vertex index and a weight. The middle vertices 1 and 4 stand in both
        // lists with 0.5, so the weights of a vertex add up to 1.
        const NiSkinData::BoneVertData akLeft[] = {{0, 1.0f}, {3, 1.0f}, {1, 0.5f}, {4, 0.5f}};
        const NiSkinData::BoneVertData akRight[] = {{2, 1.0f}, {5, 1.0f}, {1, 0.5f}, {4, 0.5f}};
        spSkinData->SetBoneWeights(0, akLeft, 4);
        spSkinData->SetBoneWeights(1, akRight, 4);
        // The bound the culler sees comes from the bones' bounds.
        for (std::uint32_t i = 0; i < 2; ++i) spSkinData->GetBoneData()[i].m_kBound = NiSphereBound(NiVec3(), 2.0f);
        for (auto& spBone : aspBones) spBone = new NiNode();
        // Vertices of the right column move by the full offset and the middle ones by half, (0.1,
        // -0.15). The bottom right corner goes from (0.4, -0.4) to (0.6, -0.7).
        aspBones[1]->SetTranslate(NiVec3(0.2f, -0.3f, 0.0f));
        spRoot = new NiNode();
        spRoot->AddChild(spShape);
        spRoot->AddChild(aspBones[0]);
        spRoot->AddChild(aspBones[1]);
        // The order must match the bone numbers used for the weights: entry 0 is the bone that
        // stays and entry 1 the one that is moved.
        NiAVObject* apkBones[] = {aspBones[0], aspBones[1]};
        spSkin = new NiSkinInstance(spSkinData, spRoot, apkBones);

        // One partition of both bones, two weights a vertex.
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
        spPartition->SetPartitionCount(1);
        NiSkinPartition::Partition& kPartition = spPartition->GetPartitions()[0];
        // The partition states the same weights again, as pairs for bone 0 and bone 1 in vertex
        // order. They must agree with the bone lists above, or the two ways of skinning would draw
        // different shapes.
        render_test::FillPartition(kPartition, {0, 1, 2, 3, 4, 5}, 2,
                                   {1, 0, 0.5f, 0.5f, 0, 1, 1, 0, 0.5f, 0.5f, 0, 1},
                                   {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5});
        kPartition.m_usBones = 2;
        kPartition.m_pusBones = new std::uint16_t[2]{0, 1};
        // Two entries per vertex, one for each weight, that pick from the partition's bones. The
        // pair is always 0, 1, so a weight of zero switches off the bone a vertex does not follow.
        kPartition.m_pucBonePalette = new std::uint8_t[12]{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
        spSkin->SetSkinPartition(spPartition);
        spShape->SetSkinInstance(spSkin);
    }
    NiPointer<NiTriShape> spShape;
    NiPointer<NiSkinData> spSkinData;
    NiPointer<NiNode> aspBones[2];
    NiPointer<NiNode> spRoot;
    NiPointer<NiSkinInstance> spSkin;
};

// Pixels of one picture that differ from the other by more than 2/255 in a channel, unless
// a neighbour in the other picture matches (an edge moved by at most one pixel).
std::uint32_t CountDifferences(const std::vector<std::uint32_t>& kA, const std::vector<std::uint32_t>& kB) {
    // The comparison is one-sided. A one-pixel line found only in kB goes unnoticed, since pixels
    // of kA still find background next to it. Callers therefore run it both ways round.
    std::uint32_t uiDifferent = 0;
    for (std::uint32_t uiY = 0; uiY < kSide; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < kSide; ++uiX) {
            const std::uint32_t uiGot = kA[uiY * kSide + uiX];
            bool bMatched = false;
            for (int iDy = -1; iDy <= 1 && !bMatched; ++iDy) {
                for (int iDx = -1; iDx <= 1 && !bMatched; ++iDx) {
                    // Signed coordinates are needed here: at the border they become -1, which the
                    // next line skips, where an unsigned value would wrap around.
                    const int iX = static_cast<int>(uiX) + iDx, iY = static_cast<int>(uiY) + iDy;
                    if (iX < 0 || iY < 0 || iX >= static_cast<int>(kSide) || iY >= static_cast<int>(kSide)) continue;
                    const bool bCentre = iDx == 0 && iDy == 0;
                    const std::uint32_t uiOther = kB[static_cast<std::uint32_t>(iY) * kSide + static_cast<std::uint32_t>(iX)];
                    bMatched = ChannelDifference(uiGot, uiOther) <= 2 && (bCentre || uiGot != kB[uiY * kSide + uiX]);
                }
            }
            uiDifferent += bMatched ? 0 : 1;
        }
    }
    return uiDifferent;
}

}  // namespace

// The two pictures come from different code paths that must agree. The renderer data left after a
// draw tells which path ran, so the test cannot pass by drawing twice the same way.
TEST_F(NiDX9RendererPictureGl, ASkinnedShapeLooksTheSameDrawnByPartitionsAndInSoftware) {
    MakeRenderer();
    ASSERT_NE(m_spRenderer->GetCapabilityBits() & NiRenderer::CAPS_HARDWARESKINNING, 0u);
    SkinnedStrip kByPartitions;
    const std::vector<std::uint32_t> kHardware = DrawFrame(kByPartitions.spRoot);
    // Hardware skinning packs the partition's vertices and leaves the shape's own data unpacked.
    // In software it is the shape's data that gets packed, as checked further down.
    ASSERT_NE(kByPartitions.spSkin->GetSkinPartition()->GetPartitions()[0].m_pvRendererData, nullptr);
    EXPECT_EQ(kByPartitions.spShape->GetModelData()->GetRendererData(), nullptr);

    GfxCapsLimits kNoBlending;
    // With no blend matrices the renderer must not report hardware skinning, which the assertion
    // after creation confirms before anything is drawn.
    kNoBlending.m_uiMaxVertexBlendMatrices = 0;
    MakeRenderer(&kNoBlending);
    ASSERT_EQ(m_spRenderer->GetCapabilityBits() & NiRenderer::CAPS_HARDWARESKINNING, 0u);
    // A newly built strip has no renderer data yet, so the check after this draw speaks for the
    // second renderer only.
    SkinnedStrip kInSoftware;
    const std::vector<std::uint32_t> kSoftware = DrawFrame(kInSoftware.spRoot);
    EXPECT_NE(kInSoftware.spShape->GetModelData()->GetRendererData(), nullptr);

    // The moved bone shows: the bottom right corner left the unmoved rectangle.
    const auto Covered = [](const std::vector<std::uint32_t>& kPixels, std::uint32_t uiX, std::uint32_t uiY) {
        return ChannelDifference(kPixels[uiY * kSide + uiX], kClearColor) > 2;
    };
    // The moved corner (0.6, -0.7) lands near pixel (51, 54), while the unmoved rectangle ends
    // near 45 in both directions. Pixel (50, 52) is thus covered only if the bone moved. The right
    // column's upper end sinks to about row 29, so (50, 18) stays background.
    EXPECT_TRUE(Covered(kSoftware, 50, 52));
    EXPECT_FALSE(Covered(kSoftware, 50, 18));
    EXPECT_EQ(CountDifferences(kHardware, kSoftware), 0u);
    EXPECT_EQ(CountDifferences(kSoftware, kHardware), 0u);
}

namespace {

// A 4x4 texture whose texel (x, y) has the channels the function gives.
template <class Channels>
NiPointer<NiSourceTexture> MakeTexture(Channels&& kChannels) {
    // Same layout as the base texture in WriteScene: four bytes a texel, rows from the top, opaque
    // alpha and no smaller levels. The function passed in returns red, green and blue for a texel.
    NiPointer<NiPixelData> spPixels = new NiPixelData(kTexels, kTexels, NiTexelFormat::R8G8B8A8, 1);
    for (std::uint32_t uiY = 0; uiY < kTexels; ++uiY) {
        for (std::uint32_t uiX = 0; uiX < kTexels; ++uiX) {
            const std::array<std::uint8_t, 3> kTexel = kChannels(uiX, uiY);
            std::uint8_t* pucOut = spPixels->GetPixels() + (uiY * kTexels + uiX) * 4;
            std::memcpy(pucOut, kTexel.data(), 3);
            pucOut[3] = 0xFF;
        }
    }
    NiTexturePrefs kPrefs;
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    return NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
}

// Nearest filtering and clamping keep neighbouring texels from mixing, so the number of passes is
// not hidden behind filtering differences. The new map is meant to be given straight to a
// texturing property.
NiTexturingProperty::Map* PointMap(NiTexture* pkTexture) {
    return new NiTexturingProperty::Map(pkTexture, 0, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                        NiTexturingProperty::FILTER_NEAREST);
}

// The lit quad with a base, a dark and a detail map under a projected light of one even
// colour. Every product stays below 1, so passes blended in the frame buffer give what
// stages give in one pass.
NiPointer<NiNode> MakeMappedScene() {
    // The scene is loaded anew on each call, so it carries no data from a renderer used before.
    const std::vector<unsigned char> kFile = WriteScene();
    NiObjectStream kStream;
    EXPECT_TRUE(kStream.LoadFromBuffer(kFile.data(), static_cast<std::uint32_t>(kFile.size())));
    NiPointer<NiNode> spScene = NiDynamicCast<NiNode>(kStream.GetTopLevelObjectAt(0));
    // The shape is the first child because WriteScene adds it before the light. If a step of this
    // chain fails, the pointers stay null and the scene is returned without its extra maps, with a
    // failure recorded.
    auto* pkShape = spScene ? NiDynamicCast<NiTriShape>(spScene->GetAt(0)) : nullptr;
    auto* pkTexturing = pkShape ? static_cast<NiTexturingProperty*>(pkShape->FindProperty(NiProperty::TEXTURING))
                                : nullptr;
    if (!pkTexturing) {
        ADD_FAILURE() << "the scene lost its texturing";
        return spScene;
    }
    // The dark map varies with x and y in its channels, with values from 170 to 255. A map that is
    // left out or mirrored in one of the pictures would therefore show.
    pkTexturing->SetDarkMap(PointMap(MakeTexture([](std::uint32_t uiX, std::uint32_t uiY) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(255 - 20 * uiY), static_cast<std::uint8_t>(200 + 10 * uiX),
                                           static_cast<std::uint8_t>(230 - 10 * (uiX + uiY))};
    })));
    pkTexturing->SetDetailMap(PointMap(MakeTexture([](std::uint32_t uiX, std::uint32_t uiY) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(100 + 5 * uiX), static_cast<std::uint8_t>(120 - 5 * uiY),
                                           static_cast<std::uint8_t>(110)};
    })));
    auto* pkEffect = new NiTextureEffect();
    pkEffect->SetTextureType(NiTextureEffect::PROJECTED_LIGHT);
    pkEffect->SetTextureCoordGen(NiTextureEffect::WORLD_PARALLEL);
    // The same colour everywhere makes the result independent of where the projection lands on the
    // quad, so only the blending is tested.
    pkEffect->SetEffectTexture(MakeTexture([](std::uint32_t, std::uint32_t) {
        return std::array<std::uint8_t, 3>{40, 40, 40};
    }));
    pkEffect->SetTextureFilter(NiTexturingProperty::FILTER_NEAREST);
    pkEffect->SetTextureClamp(NiTexturingProperty::CLAMP_S_CLAMP_T);
    spScene->AddChild(pkEffect);
    pkEffect->AddTarget(spScene);
    return spScene;
}

}  // namespace

// Base, dark, detail and projected light are four textures. A device limited to two stages cannot
// combine them in one pass, so the shader has to split them, and the picture must not change.
TEST_F(NiDX9RendererPictureGl, ManyMapsLookTheSameInOnePassAndInSeveralOnAWeakDevice) {
    MakeRenderer();
    NiPointer<NiNode> spScene = MakeMappedScene();
    const std::vector<std::uint32_t> kOnePass = DrawFrame(spScene);
    EXPECT_EQ(m_spRenderer->GetDefaultShader()->GetPassCount(), 1u);

    GfxCapsLimits kTwoStages;
    kTwoStages.m_uiMaxTextureBlendStages = 2;
    kTwoStages.m_uiMaxSimultaneousTextures = 2;
    // The scene is let go while the first renderer still exists, since what it drew with belongs
    // to that renderer.
    spScene = nullptr;
    MakeRenderer(&kTwoStages);
    spScene = MakeMappedScene();
    const std::vector<std::uint32_t> kPasses = DrawFrame(spScene);
    // Makes sure that the limits really led to several passes; otherwise the comparison would set
    // one pass against one pass.
    EXPECT_GT(m_spRenderer->GetDefaultShader()->GetPassCount(), 1u);

    // Drawn, and not as the base map alone would be.
    EXPECT_GT(ChannelDifference(kOnePass[32 * kSide + 32], kClearColor), 2);
    // Reference knows the base map and the light only, so a difference shows that the other maps
    // took part.
    EXPECT_GT(ChannelDifference(kOnePass[20 * kSide + 20], Reference(20, 20)), 2);
    EXPECT_EQ(CountDifferences(kOnePass, kPasses), 0u);
    EXPECT_EQ(CountDifferences(kPasses, kOnePass), 0u);
}

namespace {

// Device calls from the device's creation on, each run of one call as "Name xCount".
std::vector<std::string> CondensedCalls(const std::vector<std::string>& kLog) {
    // For example, two SetRenderState calls followed by one SetLight become "SetRenderState x2"
    // and "SetLight x1". Arguments are dropped, so the result shows the order and number of calls
    // but not their values.
    std::vector<std::string> kRuns;
    std::string kLast;
    std::uint32_t uiCount = 0;
    bool bStarted = false;
    const auto Flush = [&]() {
        // Nothing is counted before the first call, and this check keeps an empty run out of the
        // result.
        if (uiCount) kRuns.push_back(kLast + " x" + std::to_string(uiCount));
    };
    for (const std::string& kLine : kLog) {
        const std::string kName = kLine.substr(0, kLine.find('('));
        // Stays true once device creation has been seen, so calls made on the system before it are
        // left out.
        bStarted = bStarted || kName == "CreateDevice";
        if (!bStarted) continue;
        if (kName != kLast) {
            Flush();
            kLast = kName;
            uiCount = 0;
        }
        ++uiCount;
    }
    // The loop writes a run only when another name follows, so the last one has to be written
    // here.
    Flush();
    return kRuns;
}

// Creates the renderer on a recording system in place of a real one. The log then holds the exact
// calls from creation on, and a test can compare it line by line.
class NiDX9RendererGoldenLog : public ::testing::Test {
protected:
    void SetUp() override {
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        NiStaticData::Startup();
        m_pkSystem = test_support::RecordingSystem::Create();
        // The recording system has to be served before the renderer is created, or creation would
        // get a real device. Library and Direct3D were taken down above for the same reason.
        m_pkSystem->ServeFromFactory();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = kSide;
        kParams.m_uiHeight = kSide;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    }
    void TearDown() override {
        // The renderer goes before the static data and before the system it was created from. The
        // fixture's own reference to the system is released last.
        m_spRenderer = nullptr;
        NiStaticData::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }
    test_support::RecordingDevice* Device() const {
        // The cast holds because the renderer's device was made by the recording system.
        return static_cast<test_support::RecordingDevice*>(m_spRenderer->GetD3DDevice());
    }

    test_support::RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
};

}  // namespace

TEST_F(NiDX9RendererGoldenLog, CreationSetsTheDeviceUpInItsStepOrder) {
    // The counts are part of the expectation: a default state added or dropped during set-up
    // changes a number here, and a moved step breaks the order.
    const std::vector<std::string> kExpected = {
        "CreateDevice x1", "GetDeviceCaps x1",
        // Texture defaults: the format tables, then the 2x1 texture.
        "CheckDeviceFormat x80", "CreateTexture x1", "CheckDeviceFormat x1", "LockRect x1", "UnlockRect x1",
        // The state cache's device defaults: render states, then each of 8 stages.
        "SetRenderState x103", "SetTextureStageState x17", "SetSamplerState x13", "SetTextureStageState x17",
        "SetSamplerState x13", "SetTextureStageState x17", "SetSamplerState x13", "SetTextureStageState x17",
        "SetSamplerState x13", "SetTextureStageState x17", "SetSamplerState x13", "SetTextureStageState x17",
        "SetSamplerState x13", "SetTextureStageState x17", "SetSamplerState x13", "SetTextureStageState x17",
        "SetSamplerState x13",
        // The shader system's initial render states, the default shader's caps, the light
        // manager's reset and the initial camera.
        "SetRenderState x111", "GetDeviceCaps x1", "SetRenderState x2", "SetTransform x2", "SetViewport x1"};
    EXPECT_EQ(CondensedCalls(Device()->Log()), kExpected);
    const std::vector<std::string>& kLog = Device()->Log();
    // Keeps the unsigned subtractions below from wrapping around on a short log.
    ASSERT_GE(kLog.size(), 3u);
    // Looking along +x from the origin, near 0.1 and far 1, over the whole target.
    EXPECT_EQ(kLog[kLog.size() - 3], "SetTransform(2, [0 0 1 0 0 1 0 0 1 0 0 0 -0 -0 -0 1])");
    // With near 0.1 and far 1 the depth terms are 1 / (1 - 0.1) = 1.11111 and -0.1 / 0.9 =
    // -0.111111.
    EXPECT_EQ(kLog[kLog.size() - 2], "SetTransform(3, [1 0 0 0 0 1 0 0 -0 -0 1.11111 1 0 0 -0.111111 0])");
    EXPECT_EQ(kLog.back(), "SetViewport(0, 0, 64, 64, 0, 1)");
}

TEST_F(NiDX9RendererGoldenLog, TheFirstDrawSetsItsStatesPacksItsBuffersAndDrawsOnce) {
    const std::vector<unsigned char> kFile = WriteScene();
    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kFile.data(), static_cast<std::uint32_t>(kFile.size())));
    NiPointer<NiNode> spScene = NiDynamicCast<NiNode>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(spScene, nullptr);
    NiPointer<NiCamera> spCamera = new NiCamera();
    // The same camera as in DrawFrame, so these are the device calls behind the picture that the
    // headless test checks.
    spCamera->SetViewVolume(NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 10.0f, true));
    spCamera->SetTranslate(NiVec3(0.0f, 0.0f, 5.0f));
    spCamera->SetRotate(LookingDownZ());
    spCamera->RefreshWorld(0.0f, false);
    spScene->RefreshWorld(0.0f, false);
    spScene->RefreshProperties();
    spScene->RefreshEffects();
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // Emptied after the target has been cleared, so the expected list starts with the camera.
    Device()->Log().clear();
    NiVisibleSet kVisible;
    NiCuller kCuller(&kVisible);
    NiCullAndDrawScene(spCamera, spScene, kCuller, &kVisible);
    // The whole log is compared, so an extra or repeated call fails as much as a missing one. Four
    // vertices of 32 bytes make the 128 of the vertex buffer, and six 2-byte indices make the 12
    // of the index buffer. The depth terms are those of near 1 and far 10: 1 / 9 and -1 / 9.
    const std::vector<std::string> kExpected = {
        // The camera.
        "SetTransform(2, [1 0 0 0 0 1 0 0 0 0 -1 0 -0 -0 5 1])",
        "SetTransform(3, [1 0 0 0 0 1 0 0 0 0 0.111111 0 -0 -0 -0.111111 1])",
        "SetViewport(0, 0, 64, 64, 0, 1)",
        // Pipeline start: properties, the light, the base map's stage.
        "SetRenderState(22, 2)",
        "SetMaterial()",
        "SetRenderState(137, 1)",
        "SetLight(0, 3)",
        "LightEnable(0, 1)",
        "SetRenderState(139, 4278190080)",
        "SetTextureStageState(0, 3, 0)",
        "SetTextureStageState(0, 4, 4)",
        "SetTextureStageState(0, 6, 0)",
        "SetSamplerState(0, 1, 3)",
        "SetSamplerState(0, 2, 3)",
        "SetTexture(0, Texture#3)",
        // The pass: world transform, buffers packed on the first draw and bound, the draw.
        "SetTransform(256, [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1])",
        "CreateVertexBuffer(128, 0x8, 0x112, 1) -> VertexBuffer#1",
        "Lock(VertexBuffer#1, 0, 128, 0x0)",
        "Unlock(VertexBuffer#1)",
        "CreateIndexBuffer(12, 0x0, 101, 1) -> IndexBuffer#1",
        "Lock(IndexBuffer#1, 0, 12, 0x0)",
        "Unlock(IndexBuffer#1)",
        "SetStreamSource(0, VertexBuffer#1, 0, 32)",
        "SetIndices(IndexBuffer#1)",
        "SetFvf(0x112)",
        "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"};
    EXPECT_EQ(Device()->Log(), kExpected);

    // A second draw reuses the packed buffers and sends only what changed.
    Device()->Log().clear();
    NiCullAndDrawScene(spCamera, spScene, kCuller, &kVisible);
    EXPECT_EQ(render_test::CountCalls(Device()->Log(), "CreateVertexBuffer"), 0u);
    EXPECT_EQ(render_test::CountCalls(Device()->Log(), "Lock("), 0u);
    EXPECT_EQ(render_test::CountCalls(Device()->Log(), "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"), 1u);
    // Closes the target group and the frame opened by this test, as TearDown only lets the
    // renderer go.
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
}
