/*
 * Takes the renderer library through a shut-down without a start, a start, a repeated start, a
 * shut-down and a restart, checking the static objects it makes and frees along the way. These
 * live in process-wide state, so the test first forces a shut-down and releases Direct3D, and it
 * ends with a shut-down too. ExpectStarted states what holds in a started library and runs after
 * each of the three start-ups, with the display formats expected at that point. The live-object
 * count taken at the beginning must come back after the shut-downs that follow a start.
 */
#include "engine/render/NiDX9RendererLibrary.h"

#include "engine/core/object/NiRefObject.h"
#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "engine/render/shaders/NiD3DAssemblyProgramCreator.h"
#include "engine/render/shaders/NiD3DCompiledProgramCreator.h"
#include "engine/render/shaders/NiD3DHLSLProgramCreator.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DShaderRegistry.h"
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "engine/render/shaders/NiD3DVertexConversionTable.h"
#include "platform/gfx/GfxCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Formats = std::vector<std::uint32_t>;

// What start-up makes, in its order: display formats, pools, the vertex data conversion table,
// the shader registry (also the engine's global one, unbound), the program creators filed by
// extension, the texture-effect generators.
void ExpectStarted(const Formats& kFormats) {
    EXPECT_TRUE(NiDX9RendererLibrary::IsStarted());
    EXPECT_EQ(NiDX9AdapterCatalog::GetDisplayFormats(), kFormats);
    EXPECT_NE(NiD3DShaderPass::GetPool(), nullptr);
    EXPECT_NE(NiD3DTextureStage::GetPool(), nullptr);
    EXPECT_NE(NiD3DTextureStageStates::GetPool(), nullptr);
    EXPECT_NE(NiD3DRenderStateGroup::GetGroupPool(), nullptr);
    EXPECT_NE(NiD3DRenderStateGroup::GetNodePool(), nullptr);
    EXPECT_TRUE(NiD3DVertexConversionTable::IsBuilt());
    EXPECT_NE(NiD3DVertexConversionTable::GetConverter(2, 3), nullptr);
    ASSERT_NE(NiD3DShaderRegistry::Get(), nullptr);
    EXPECT_EQ(NiShaderRegistry::GetRegistry(), NiD3DShaderRegistry::Get());
    // One creator serves both extensions of a pair, so the second lookup must give the same
    // pointer. A dynamic_cast of null is null, so a missing creator fails like one of the wrong
    // type.
    NiD3DProgramCreator* pkAssembly = NiD3DProgramLoader::FindCreator("vsh");
    NiD3DProgramCreator* pkCompiled = NiD3DProgramLoader::FindCreator("vso");
    EXPECT_NE(dynamic_cast<NiD3DAssemblyProgramCreator*>(pkAssembly), nullptr);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("psh"), pkAssembly);
    EXPECT_NE(dynamic_cast<NiD3DCompiledProgramCreator*>(pkCompiled), nullptr);
    EXPECT_EQ(NiD3DProgramLoader::FindCreator("pso"), pkCompiled);
    EXPECT_NE(dynamic_cast<NiD3DHLSLProgramCreator*>(NiD3DProgramLoader::FindCreator("hlsl")), nullptr);
    EXPECT_EQ(NiD3DShaderRegistry::Get()->GetRenderer(), nullptr);
    for (std::uint32_t uiKind = 0; uiKind < NiD3DTextureEffectGenerators::kCount; ++uiKind) {
        EXPECT_NE(NiD3DTextureEffectGenerators::Get(uiKind), nullptr) << uiKind;
    }
}

}  // namespace

TEST(NiDX9RendererLibraryTest, StartsOnceShutsDownOnlyAfterAStartAndLeavesNoObjects) {
    NiDX9RendererLibrary::Shutdown();
    NiDX9Renderer::ReleaseDirect3D();
    // Objects that other code in the process already holds are part of this count, so later checks
    // compare with it and not with zero.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();

    // Without a start-up, shut-down leaves the catalog's list alone.
    NiDX9RendererLibrary::AddDisplayFormat(gfx::kFormatR5G6B5);
    NiDX9RendererLibrary::Shutdown();
    EXPECT_EQ(NiDX9AdapterCatalog::GetDisplayFormats(), Formats{gfx::kFormatR5G6B5});
    EXPECT_EQ(NiD3DShaderRegistry::Get(), nullptr);

    // A listed format is not added twice; X8R8G8B8 (22), R5G6B5 (23), X1R5G5B5 (24).
    NiDX9RendererLibrary::Startup();
    // R5G6B5 keeps the first place it got before the start. The start then appends 22, skips 23
    // and appends 24.
    const Formats kStarted{23, 22, 24};
    ExpectStarted(kStarted);
    NiD3DShaderRegistry* pkRegistry = NiD3DShaderRegistry::Get();

    // The second start-up does nothing.
    NiDX9RendererLibrary::Startup();
    ExpectStarted(kStarted);
    // An unchanged address shows that the second start-up did not replace the registry.
    EXPECT_EQ(NiD3DShaderRegistry::Get(), pkRegistry);

    NiDX9RendererLibrary::Shutdown();
    EXPECT_FALSE(NiDX9RendererLibrary::IsStarted());
    EXPECT_EQ(NiD3DShaderRegistry::Get(), nullptr);
    EXPECT_EQ(NiShaderRegistry::GetRegistry(), nullptr);
    EXPECT_EQ(NiD3DShaderPass::GetPool(), nullptr);
    EXPECT_EQ(NiD3DRenderStateGroup::GetNodePool(), nullptr);
    EXPECT_FALSE(NiD3DVertexConversionTable::IsBuilt());
    EXPECT_FALSE(NiD3DProgramLoader::HasCreatorTable());
    // A shut-down after a start does empty the list, unlike the one before it. That is why the
    // restart below gives 22, 23, 24 with no early entry in front.
    EXPECT_TRUE(NiDX9AdapterCatalog::GetDisplayFormats().empty());
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);

    // And it starts again in full.
    NiDX9RendererLibrary::Startup();
    ExpectStarted({22, 23, 24});
    NiDX9RendererLibrary::Shutdown();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}
