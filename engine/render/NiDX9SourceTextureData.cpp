#include "engine/render/NiDX9SourceTextureData.h"

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9SourceCubeMapData.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxImageLoader.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVolumeTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Files past this size are not read into memory for the device (the image loader takes
// 32-bit sizes, and no texture of the game comes near it).
constexpr std::size_t kMaxDirectLoadBytes = 256u << 20;

bool IsPowerOfTwo(std::uint32_t uiValue) { return std::has_single_bit(uiValue); }

bool HasDirectLoadExtension(const char* pcName, std::size_t uiLength) {
    static constexpr const char* kExtensions[] = {".bmp", ".tga", ".dds"};
    if (uiLength < 4) return false;
    const char* pcExtension = pcName + uiLength - 4;
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* pcKnown) { return NiStricmp(pcExtension, pcKnown) == 0; });
}

bool IsBumpFormat(std::uint32_t uiFormat) {
    switch (uiFormat) {
        case gfx::kFormatV8U8:
        case gfx::kFormatL6V5U5:
        case gfx::kFormatX8L8V8U8:
        case gfx::kFormatQ8W8V8U8:
        case gfx::kFormatV16U16:
        case gfx::kFormatA2W10V10U10:
        case gfx::kFormatQ16W16V16U16:
        case gfx::kFormatCxV8U8: return true;
        default: return false;
    }
}

// The whole file, or false when it cannot be opened or read or is too large.
bool ReadWholeFile(const char* pcPath, std::vector<std::uint8_t>& rkBytes) {
    std::unique_ptr<NiByteStream> upFile(NiCreateFileObject(pcPath, NI_FILE_READ,
                                                            NiDX9SourceTextureData::kFileBufferSize));
    if (!upFile || !upFile->IsGood()) return false;
    constexpr std::size_t uiChunk = 0x10000;
    rkBytes.clear();
    for (;;) {
        const std::size_t uiUsed = rkBytes.size();
        if (uiUsed >= kMaxDirectLoadBytes) return false;
        rkBytes.resize(uiUsed + uiChunk);
        const unsigned int uiRead = upFile->Read(rkBytes.data() + uiUsed, static_cast<unsigned int>(uiChunk));
        rkBytes.resize(uiUsed + uiRead);
        if (uiRead == 0) break;
    }
    return !rkBytes.empty();
}

}  // namespace

NiDX9TextureRendererData* NiDX9SourceTextureData::Create(NiSourceTexture* pkTexture, NiDX9Renderer* pkRenderer) {
    if (!pkTexture || !pkRenderer) return nullptr;
    if (NiIsKindOf(NiSourceCubeMap::ms_kTypeObject, pkTexture)) {
        return NiDX9SourceCubeMapData::Create(static_cast<NiSourceCubeMap*>(pkTexture), pkRenderer);
    }
    auto upData = std::unique_ptr<NiDX9SourceTextureData>(new NiDX9SourceTextureData(pkTexture, pkRenderer));
    const NiTexturePrefs& kPrefs = pkTexture->GetPrefs();

    // 1. Pixels: the texture's own, the file straight to the device, or the image reader's.
    NiPointer<NiPixelData> spPixels = pkTexture->GetPixelData();
    if (!spPixels && pkTexture->GetFileName()) {
        if (pkTexture->GetDirectLoad() && upData->LoadDirect(pkTexture->GetPlatformFileName(), kPrefs)) {
            NiDX9SourceTextureData* pkData = upData.release();
            pkTexture->SetRendererData(pkData);
            return pkData;
        }
        if (NiBasicImageConverter* pkReader = NiBasicImageConverter::GetGlobal()) {
            spPixels = pkReader->LoadImageFile(pkTexture->GetPlatformFileName(), nullptr);
        }
    }

    // 2. The format, or the code of the replacement image.
    const NiDX9TextureFormatTable& kTable = pkRenderer->GetTextureFormatTable(NiDX9Renderer::TEX_DEFAULT);
    const NiTexelFormat* pkFormat = nullptr;
    std::uint32_t uiReplacement = 0;
    if (!spPixels) {
        NiDX9DebugText::Write("Failed to find texture %s\n", pkTexture->GetFileName() ? pkTexture->GetFileName() : "");
        uiReplacement = NiTexture::FALLBACK_NO_PIXELS;
    } else {
        const std::uint32_t uiCaps = pkRenderer->GetCapabilityBits();
        const bool bPowersOfTwo = IsPowerOfTwo(spPixels->GetWidth(0)) && IsPowerOfTwo(spPixels->GetHeight(0));
        if (bPowersOfTwo || (uiCaps & NiRenderer::CAPS_NONPOW2_TEXT)) {
            pkFormat = FindClosestPixelFormat(spPixels->GetPixelFormat(), kPrefs, kTable);
        } else if (uiCaps & NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT) {
            // Compressed levels need powers of two here: ask for 32-bit colour instead.
            NiTexturePrefs kConditional = kPrefs;
            if (kConditional.m_iPixelLayout == NiTexturePrefs::COMPRESSED) {
                kConditional.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
            }
            pkFormat = FindClosestPixelFormat(spPixels->GetPixelFormat(), kConditional, kTable);
        } else {
            uiReplacement = NiTexture::FALLBACK_NOT_POWER_OF_TWO;
        }
        if (!pkFormat && uiReplacement == 0) uiReplacement = NiTexture::FALLBACK_NO_FORMAT;
    }

    // 4, 5. Mipmaps and conversion; a conversion that fails falls back as no format would.
    bool bMipmapped = uiReplacement == 0 && (kPrefs.m_iMipMapped == NiTexturePrefs::YES ||
                                             (kPrefs.m_iMipMapped == NiTexturePrefs::MIP_DEFAULT &&
                                              NiTexture::GetMipmapByDefault()));
    NiPointer<NiPixelData> spConverted;
    if (uiReplacement == 0) {
        upData->m_kPixelFormat = *pkFormat;
        upData->m_bMipmapped = bMipmapped;
        upData->m_bConvertsWhileCopying = ConvertsWhileCopying(*spPixels, *pkFormat, bMipmapped);
        spConverted = upData->Convert(spPixels);
        if (!spConverted) uiReplacement = NiTexture::FALLBACK_NO_FORMAT;
    }
    if (uiReplacement != 0) {
        bMipmapped = false;
        pkFormat = kTable.GetDefault();
        spPixels = NiTexture::GetFallbackPixelData(pkTexture, uiReplacement);
        spConverted = spPixels;
        upData->m_bReplacement = true;
        upData->m_uiReplacementCode = uiReplacement;
        upData->m_bConvertsWhileCopying = false;
        if (!pkFormat || !spPixels) return nullptr;
    }

    // 3. What was copied.
    upData->m_uiPixelRevision = spPixels->GetRevisionID();
    upData->m_kPixelFormat = *pkFormat;
    upData->SetSize(spPixels->GetWidth(0), spPixels->GetHeight(0));
    upData->m_bMipmapped = bMipmapped;

    // 6, 7.
    if (!upData->GetD3DTexture()) upData->CreateSurf(*spConverted);
    if (upData->GetD3DTexture()) upData->CopyLevels(*spConverted);
    upData->TrackPalette(spPixels);
    upData->m_uiSizeInBytes =
        upData->m_bConvertsWhileCopying
            ? static_cast<std::uint32_t>(NiPixelData::TotalSize(spPixels->GetWidth(0), spPixels->GetHeight(0), *pkFormat,
                                                                spPixels->GetNumMipmapLevels(), 1))
            : spConverted->GetTotalSizeInBytes();
    NiDX9SourceTextureData* pkData = upData.release();
    pkTexture->SetRendererData(pkData);
    return pkData;
}

void NiDX9SourceTextureData::CreateSurf(const NiPixelData& kPixels) {
    const std::uint32_t uiCaps = m_pkRenderer->GetCapabilityBits();
    std::uint32_t uiWidth = kPixels.GetWidth(0);
    std::uint32_t uiHeight = kPixels.GetHeight(0);
    const bool bAnySize = IsPowerOfTwo(uiWidth) && IsPowerOfTwo(uiHeight);
    const std::uint32_t uiLevels =
        bAnySize || (uiCaps & NiRenderer::CAPS_NONPOW2_TEXT) ? std::max(kPixels.GetNumMipmapLevels(), 1u) : 1u;
    m_uiSkippedLevels = std::min(uiLevels - 1, m_pkRenderer->GetSkippedMipLevels());
    for (std::uint32_t i = 0; i < m_uiSkippedLevels; ++i) {
        uiWidth = (uiWidth + uiWidth % 2) / 2;
        uiHeight = (uiHeight + uiHeight % 2) / 2;
    }
    SetSize(uiWidth, uiHeight);
    SetLevels(uiLevels - m_uiSkippedLevels);
    gfx::GfxDevice* pkDevice = m_pkRenderer->GetD3DDevice();
    gfx::GfxPtr<gfx::GfxTexture> spTexture;
    const gfx::GfxResult eResult =
        pkDevice ? pkDevice->CreateTexture(uiWidth, uiHeight, GetLevels(), gfx::kUsageNone,
                                           static_cast<std::uint32_t>(m_kPixelFormat.m_iRendererFormat),
                                           gfx::kPoolManaged, spTexture.Receive())
                 : gfx::kResultInvalidCall;
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceTextureData::CreateSurf> Failed CreateImageSurface - %s\n",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return;
    }
    SetD3DTexture(std::move(spTexture));
}

void NiDX9SourceTextureData::CopyLevels(const NiPixelData& kPixels) {
    if (!GetD3DTexture() || GetD3DTexture()->GetType() != gfx::kResourceTexture || GetLevels() == 0) return;
    auto* pkTexture = static_cast<gfx::GfxTexture*>(GetD3DTexture());
    for (std::uint32_t uiLevel = 0; uiLevel < GetLevels(); ++uiLevel) {
        gfx::GfxPtr<gfx::GfxSurface> spSurface;
        const gfx::GfxResult eResult = pkTexture->GetSurfaceLevel(uiLevel, spSurface.Receive());
        if (gfx::Failed(eResult)) {
            NiDX9DebugText::Write("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s",
                                  static_cast<int>(uiLevel), NiDX9Formats::GetD3DErrorName(eResult));
            continue;
        }
        CopyDataToSurface(kPixels, uiLevel + m_uiSkippedLevels, spSurface.Get(), 0);
    }
}

void NiDX9SourceTextureData::CopyDataToSurface(const NiPixelData& kPixels, std::uint32_t uiLevel,
                                               gfx::GfxSurface* pkSurface, std::uint32_t uiFace) {
    gfx::GfxSurfaceDesc kDesc;
    gfx::GfxResult eResult = pkSurface->GetDesc(kDesc);
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceTextureData::CopyDataToSurface> Failed GetDesc - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return;
    }
    gfx::GfxLockedRect kLocked;
    eResult = pkSurface->LockRect(kLocked, nullptr, 0);
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return;
    }
    CopyLevel(kPixels, uiLevel, uiFace, kLocked, kDesc.m_uiHeight, m_bConvertsWhileCopying ? &m_kPixelFormat : nullptr);
    pkSurface->UnlockRect();
}

bool NiDX9SourceTextureData::LoadDirect(const char* pcFileName, const NiTexturePrefs& kPrefs) {
    gfx::GfxDevice* pkDevice = m_pkRenderer ? m_pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice || !pcFileName) return false;
    const std::size_t uiLength = strnlen(pcFileName, kMaxPathLength + 1);
    if (uiLength > kMaxPathLength || !HasDirectLoadExtension(pcFileName, uiLength)) return false;
    char acPath[kMaxPathLength + 1];
    std::memcpy(acPath, pcFileName, uiLength + 1);

    std::vector<std::uint8_t> kBytes;
    if (!ReadWholeFile(acPath, kBytes)) return false;
    const auto uiSize = static_cast<std::uint32_t>(kBytes.size());

    gfx::GfxImageLoader kLoader;
    gfx::GfxImageInfo kInfo;
    if (gfx::Failed(kLoader.GetImageInfo(kBytes.data(), uiSize, kInfo))) return false;
    if (kPrefs.m_iPixelLayout == NiTexturePrefs::BUMPMAP && !IsBumpFormat(kInfo.m_uiFormat)) return false;

    gfx::GfxPtr<gfx::GfxBaseTexture> spTexture;
    gfx::GfxResult eResult = gfx::kResultInvalidCall;
    switch (kInfo.m_uiResourceType) {
        case gfx::kResourceTexture: {
            gfx::GfxPtr<gfx::GfxTexture> spMade;
            eResult = kLoader.CreateTexture(*pkDevice, kBytes.data(), uiSize, spMade.Receive());
            spTexture = std::move(spMade);
            break;
        }
        case gfx::kResourceCubeTexture: {
            gfx::GfxPtr<gfx::GfxCubeTexture> spMade;
            eResult = kLoader.CreateCubeTexture(*pkDevice, kBytes.data(), uiSize, spMade.Receive());
            spTexture = std::move(spMade);
            break;
        }
        case gfx::kResourceVolumeTexture: {
            gfx::GfxPtr<gfx::GfxVolumeTexture> spMade;
            eResult = kLoader.CreateVolumeTexture(*pkDevice, kBytes.data(), uiSize, spMade.Receive());
            spTexture = std::move(spMade);
            break;
        }
        default: break;
    }
    kBytes = {};
    if (gfx::Failed(eResult) || !spTexture) return false;
    return InitializeFromD3DTexture(spTexture.Get());
}

bool NiDX9SourceTextureData::InitializeFromD3DTexture(gfx::GfxBaseTexture* pkTexture) {
    if (!pkTexture) return false;
    const std::uint32_t uiLevels = pkTexture->GetLevelCount();
    const std::uint32_t uiType = pkTexture->GetType();
    std::uint64_t ulBits = 0;
    for (std::uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel) {
        std::uint32_t uiFormat = 0;
        std::uint64_t ulPixels = 0;
        if (uiType == gfx::kResourceVolumeTexture) {
            gfx::GfxVolumeDesc kDesc;
            if (gfx::Failed(static_cast<gfx::GfxVolumeTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc))) {
                return false;
            }
            uiFormat = kDesc.m_uiFormat;
            ulPixels = std::uint64_t{kDesc.m_uiWidth} * kDesc.m_uiHeight * kDesc.m_uiDepth;
        } else {
            gfx::GfxSurfaceDesc kDesc;
            const gfx::GfxResult eResult =
                uiType == gfx::kResourceTexture
                    ? static_cast<gfx::GfxTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc)
                : uiType == gfx::kResourceCubeTexture
                    ? static_cast<gfx::GfxCubeTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc)
                    : gfx::kResultInvalidCall;
            if (gfx::Failed(eResult)) return false;
            uiFormat = kDesc.m_uiFormat;
            ulPixels = std::uint64_t{kDesc.m_uiWidth} * kDesc.m_uiHeight;
        }
        if (uiLevel == 0 && (uiFormat == gfx::kFormatP8 || uiFormat == gfx::kFormatA8P8)) return false;
        const std::int32_t iBits = NiDX9Formats::D3DFormatBits(uiFormat);
        ulBits += static_cast<std::uint64_t>(std::max(iBits, 0)) * ulPixels;
    }
    if (!NiDX9TextureRendererData::InitializeFromD3DTexture(pkTexture)) return false;
    const std::uint64_t ulBytes = ulBits / 8 * (uiType == gfx::kResourceCubeTexture ? 6 : 1);
    m_uiSizeInBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(ulBytes, UINT32_MAX));
    m_bMipmapped = uiLevels != 1;
    return true;
}

NiPixelData* NiDX9SourceTextureData::GetSourcePixels() const {
    return static_cast<NiSourceTexture*>(m_pkTexture)->GetPixelData();
}

void NiDX9SourceTextureData::TrackPalette(const NiPixelData* pkPixels) {
    m_spPalette = pkPixels ? pkPixels->GetPalette() : nullptr;
    m_uiPaletteRevision = m_spPalette ? m_spPalette->GetRevisionID() : 0;
}

bool NiDX9SourceTextureData::PaletteChanged(const NiPixelData* pkPixels) const {
    NiPalette* pkPalette = pkPixels->GetPalette();
    return pkPalette != m_spPalette || (pkPalette && pkPalette->GetRevisionID() != m_uiPaletteRevision);
}

void NiDX9SourceTextureData::Update() {
    NiPixelData* pkPixels = m_bReplacement ? nullptr : GetSourcePixels();
    if (!pkPixels) return;
    if (pkPixels->GetRevisionID() == m_uiPixelRevision && !PaletteChanged(pkPixels)) return;
    NiPointer<NiPixelData> spConverted = Convert(pkPixels);
    if (!spConverted) return;
    m_uiPixelRevision = pkPixels->GetRevisionID();
    TrackPalette(pkPixels);
    if (!GetD3DTexture()) CreateSurf(*spConverted);
    CopyLevels(*spConverted);
}

NiPointer<NiPixelData> NiDX9SourceTextureData::Convert(NiPixelData* pkPixels) {
    if (m_bConvertsWhileCopying) return pkPixels;
    NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
    return pkConverter ? pkConverter->ConvertImage(pkPixels, m_kPixelFormat, nullptr, m_bMipmapped) : nullptr;
}
