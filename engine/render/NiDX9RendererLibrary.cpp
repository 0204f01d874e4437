/*
 * Brings up and takes down what the renderer shares across the whole program: display formats,
 * shader pools and tables, and the creators that turn program files into shaders. Startup and
 * Shutdown are guarded by one started flag, so a repeated call does nothing and a start after a
 * shut-down works. The creators are owned here, while the loader's table holds plain pointers to
 * them, which fixes the order of both sequences.
 */
#include "engine/render/NiDX9RendererLibrary.h"

#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DAssemblyProgramCreator.h"
#include "engine/render/shaders/NiD3DCompiledProgramCreator.h"
#include "engine/render/shaders/NiD3DHLSLProgramCreator.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DShaderRegistry.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"
#include "engine/render/shaders/NiD3DVertexConversionTable.h"
#include "platform/gfx/GfxCodes.h"

#include <initializer_list>
#include <memory>

// Set at compile time, so hooks in other source files that run during static initialisation
// already find it at zero.
constinit std::uint32_t NiDX9RendererLibrary::ms_uiHookCount = 0;

namespace {

bool s_bStarted = false;
// The program creators, owned by the library and filed under their extensions.
std::unique_ptr<NiD3DAssemblyProgramCreator> s_upAssemblyCreator;
std::unique_ptr<NiD3DCompiledProgramCreator> s_upCompiledCreator;
std::unique_ptr<NiD3DHLSLProgramCreator> s_upHlslCreator;

template <class Creator>
void FileCreator(std::unique_ptr<Creator>& rupCreator, std::initializer_list<const char*> kExtensions) {
    // One creator serves all its extensions; the table must already exist.
    rupCreator = std::make_unique<Creator>();
    for (const char* pcExtension : kExtensions) NiD3DProgramLoader::RegisterCreator(pcExtension, rupCreator.get());
}

template <class Creator>
void RemoveCreator(std::unique_ptr<Creator>& rupCreator) {
    // Taken out of the table before it is destroyed, or the loader would keep a dangling pointer.
    NiD3DProgramLoader::UnregisterCreator(rupCreator.get());
    rupCreator.reset();
}

}  // namespace

void NiDX9RendererLibrary::Startup() {
    if (s_bStarted) return;
    s_bStarted = true;
    AddDisplayFormat(gfx::kFormatX8R8G8B8);
    AddDisplayFormat(gfx::kFormatR5G6B5);
    AddDisplayFormat(gfx::kFormatX1R5G5B5);
    NiD3DShaderSystem::CreatePools();
    NiD3DVertexConversionTable::Create();
    NiD3DShaderRegistry::Create();
    NiD3DProgramLoader::CreateCreatorTable();
    FileCreator(s_upAssemblyCreator, {"vsh", "psh"});
    FileCreator(s_upCompiledCreator, {"vso", "pso"});
    FileCreator(s_upHlslCreator, {"hlsl"});
    NiD3DTextureEffectGenerators::Install();
}

void NiDX9RendererLibrary::Shutdown() {
    if (!s_bStarted) return;
    s_bStarted = false;
    // Creators go while their table still exists.
    RemoveCreator(s_upHlslCreator);
    RemoveCreator(s_upCompiledCreator);
    RemoveCreator(s_upAssemblyCreator);
    NiD3DProgramCreator::SetRenderer(nullptr);
    NiD3DProgramLoader::DestroyCreatorTable();
    NiD3DShaderRegistry::Destroy();
    NiD3DVertexConversionTable::Destroy();
    NiD3DShaderSystem::DestroyPools();
    NiDX9Renderer::ReleaseDirect3D();
}

bool NiDX9RendererLibrary::IsStarted() { return s_bStarted; }

void NiDX9RendererLibrary::AddDisplayFormat(std::uint32_t uiD3DFormat) {
    NiDX9AdapterCatalog::AddDisplayFormat(uiD3DFormat);
}
