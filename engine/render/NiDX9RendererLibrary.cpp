#include "engine/render/NiDX9RendererLibrary.h"

#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DShaderRegistry.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"
#include "platform/gfx/GfxCodes.h"

constinit std::uint32_t NiDX9RendererLibrary::ms_uiHookCount = 0;

namespace {
bool s_bStarted = false;
}

void NiDX9RendererLibrary::Startup() {
    if (s_bStarted) return;
    s_bStarted = true;
    AddDisplayFormat(gfx::kFormatX8R8G8B8);
    AddDisplayFormat(gfx::kFormatR5G6B5);
    AddDisplayFormat(gfx::kFormatX1R5G5B5);
    NiD3DShaderSystem::CreatePools();
    NiD3DShaderRegistry::Create();
    NiD3DTextureEffectGenerators::Install();
}

void NiDX9RendererLibrary::Shutdown() {
    if (!s_bStarted) return;
    s_bStarted = false;
    NiD3DShaderRegistry::Destroy();
    NiD3DShaderSystem::DestroyPools();
    NiDX9Renderer::ReleaseDirect3D();
}

bool NiDX9RendererLibrary::IsStarted() { return s_bStarted; }

void NiDX9RendererLibrary::AddDisplayFormat(std::uint32_t uiD3DFormat) {
    NiDX9AdapterCatalog::AddDisplayFormat(uiD3DFormat);
}
