/*
 * Connects the shader classes to a renderer, disconnects them again, and makes and frees their
 * object pools. Start binds six modules, resets the render states, passes the renderer to the
 * shader registry and creates the program loader. Stop undoes the bindings that belong to the
 * given renderer and leaves those of another renderer in place. The renderer held in each module's
 * binding is the shared state by which Stop decides what to clear.
 */
#include "engine/render/shaders/NiD3DShaderSystem.h"

#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DProgram.h"
#include "engine/render/shaders/NiD3DProgramCreator.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "engine/render/shaders/NiD3DShaderRegistry.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"

#include <array>

namespace {

// Start and Stop both walk this one list, so a module added here is bound and cleared alike. The
// pointers refer to the classes' own bindings, not to copies.
std::array<NiD3DModuleBinding*, 6> Bindings() {
    return {&NiD3DShaderPass::GetBinding(),         &NiD3DTextureStage::GetBinding(),
            &NiD3DTextureStageStates::GetBinding(), &NiD3DProgram::GetBinding(),
            &NiD3DProgramCreator::GetBinding(),     &NiD3DRenderStateGroup::GetBinding()};
}

}  // namespace

std::uint32_t NiD3DShaderSystem::Start(NiDX9Renderer* pkRenderer) {
    for (NiD3DModuleBinding* pkBinding : Bindings()) pkBinding->Bind(pkRenderer);
    // A null renderer, or one without a render state object, skips this step; the bindings and the
    // registry still receive the pointer as given.
    if (pkRenderer && pkRenderer->GetRenderState()) pkRenderer->GetRenderState()->InitRenderStates();
    if (NiD3DShaderRegistry* pkRegistry = NiD3DShaderRegistry::Get()) pkRegistry->SetRenderer(pkRenderer);
    // Without the loader program files are not found and lost device shaders are not remade.
    if (!NiD3DProgramLoader::Create()) NiDX9DebugChannel::Output("Failed to create shader program factory!");
    return 0;
}

std::uint32_t NiD3DShaderSystem::Stop(NiDX9Renderer* pkRenderer) {
    // The cache is cleared whichever renderer is stopping, unlike the steps below, which compare
    // it first.
    NiShaderRegistry::ClearCacheGlobal();
    if (NiD3DShaderRegistry* pkRegistry = NiD3DShaderRegistry::Get(); pkRegistry && pkRegistry->GetRenderer() == pkRenderer) {
        pkRegistry->SetRenderer(nullptr);
    }
    // This test must come before the loop, which may clear the very binding it reads.
    if (NiD3DProgramCreator::GetBinding().m_pkRenderer == pkRenderer) NiD3DProgramLoader::Destroy();
    // Another renderer's binding stays: its classes still work for it.
    for (NiD3DModuleBinding* pkBinding : Bindings()) {
        if (pkBinding->m_pkRenderer == pkRenderer) pkBinding->Clear();
    }
    return 0;
}

void NiD3DShaderSystem::CreatePools() {
    NiD3DShaderPass::CreatePool();
    NiD3DTextureStage::CreatePool();
    NiD3DTextureStageStates::CreatePool();
    NiD3DRenderStateGroup::CreatePools();
}

void NiD3DShaderSystem::DestroyPools() {
    // Passes hold stages and groups, stages hold sets: holders go first.
    NiD3DShaderPass::DestroyPool();
    NiD3DTextureStage::DestroyPool();
    NiD3DTextureStageStates::DestroyPool();
    NiD3DRenderStateGroup::DestroyPools();
}
