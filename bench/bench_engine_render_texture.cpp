// Making a source texture's device texture from its pixel data, in bytes of all levels per
// second, against memcpy of the same level bytes, the baseline: a 2048 x 2048 32-bit image
// with its full mipmap chain (converted from RGBA to the device's ARGB on the way), and a
// DXT5 one (copied as it is). The renderer runs on headless OpenGL, so the time includes
// the upload.

#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9SourceTextureData.h"
#include "platform/gfx/GfxSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kEdge = 2048;

// The renderer, made once and kept to the end of the process.
NiDX9Renderer* Renderer() {
    static NiDX9Renderer* s_pkRenderer = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        gfx::SetSystemFactory({});
        NiDX9RendererLibrary::Startup();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        return NiDX9Renderer::Create(kParams);
    }();
    return s_pkRenderer;
}

NiPointer<NiPixelData> Image(const NiTexelFormat& kFormat) {
    NiPointer<NiPixelData> spPixels = new NiPixelData(kEdge, kEdge, kFormat, 0);
    std::uint8_t* pucBytes = spPixels->GetPixels();
    for (std::uint32_t i = 0; i < spPixels->GetTotalSizeInBytes(); ++i) pucBytes[i] = static_cast<std::uint8_t>(i * 31);
    return spPixels;
}

NiTexturePrefs Prefs(std::int32_t iLayout) {
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = iLayout;
    kPrefs.m_iMipMapped = NiTexturePrefs::YES;
    return kPrefs;
}

void MakeTextures(benchmark::State& state, const NiTexelFormat& kFormat, std::int32_t iLayout,
                  std::int32_t iDeviceFormat) {
    if (!Renderer()) {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    NiPointer<NiPixelData> spPixels = Image(kFormat);
    for (auto _ : state) {
        NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels, Prefs(iLayout));
        auto* pkData = spTexture ? static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData()) : nullptr;
        if (!pkData || !pkData->GetD3DTexture() || pkData->GetPixelFormat()->m_iRendererFormat != iDeviceFormat ||
            pkData->GetLevels() != spPixels->GetNumMipmapLevels()) {
            state.SkipWithError("the texture was not made as asked");
            return;
        }
        benchmark::DoNotOptimize(pkData);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * spPixels->GetTotalSizeInBytes());
}

void Memcpy(benchmark::State& state, const NiTexelFormat& kFormat) {
    NiPointer<NiPixelData> spPixels = Image(kFormat);
    std::vector<std::uint8_t> kDest(spPixels->GetTotalSizeInBytes());
    for (auto _ : state) {
        for (std::uint32_t uiLevel = 0; uiLevel < spPixels->GetNumMipmapLevels(); ++uiLevel) {
            std::memcpy(kDest.data() + spPixels->GetOffsetInBytes(uiLevel), spPixels->GetPixels(uiLevel),
                        spPixels->GetSizeInBytes(uiLevel));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * spPixels->GetTotalSizeInBytes());
}

void BM_SourceTexture32BitWithMipmaps(benchmark::State& state) {
    MakeTextures(state, NiTexelFormat::R8G8B8A8, NiTexturePrefs::TRUE_COLOR_32, gfx::kFormatA8R8G8B8);
}
BENCHMARK(BM_SourceTexture32BitWithMipmaps)->Unit(benchmark::kMillisecond);

void BM_Memcpy32BitLevels(benchmark::State& state) { Memcpy(state, NiTexelFormat::R8G8B8A8); }
BENCHMARK(BM_Memcpy32BitLevels)->Unit(benchmark::kMillisecond);

void BM_SourceTextureDxt5WithMipmaps(benchmark::State& state) {
    MakeTextures(state, NiTexelFormat::Dxt5, NiTexturePrefs::COMPRESSED, gfx::kFormatDxt5);
}
BENCHMARK(BM_SourceTextureDxt5WithMipmaps)->Unit(benchmark::kMillisecond);

void BM_MemcpyDxt5Levels(benchmark::State& state) { Memcpy(state, NiTexelFormat::Dxt5); }
BENCHMARK(BM_MemcpyDxt5Levels)->Unit(benchmark::kMillisecond);

}  // namespace
