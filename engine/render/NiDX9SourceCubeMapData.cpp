/*
 * Builds the device cube texture for a source cube map and refreshes it when the source pixels
 * change. Create picks a device format, converts the image to it, makes the texture and copies
 * every face and level. An image that is absent, badly shaped or not convertible is swapped for a
 * fallback image instead of failing. Update later compares the recorded pixel revision and palette
 * with the source, and converts and copies again into the same texture, so format and mipmap
 * choice stay as Create set them.
 */
#include "engine/render/NiDX9SourceCubeMapData.h"

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "platform/gfx/GfxCubeTexture.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace {

// Entries may be null, so the table counts as usable as soon as one is set.
bool HasAnyEntry(const NiDX9TextureFormatTable& kTable) {
    for (std::uint32_t i = 0; i < NiDX9TextureFormatTable::kEntryCount; ++i) {
        if (kTable.GetEntry(i)) return true;
    }
    return false;
}

// The cube map's own pixels, else those of its file.
NiPointer<NiPixelData> SourcePixelsOf(NiSourceCubeMap* pkTexture) {
    // Pixels already in memory win over the file. The result is null when there is neither, or no
    // global converter to read with, and ShapeReplacement turns that into a fallback code.
    NiPointer<NiPixelData> spPixels = pkTexture->GetPixelData();
    if (!spPixels && pkTexture->GetFileName()) {
        if (NiBasicImageConverter* pkReader = NiBasicImageConverter::GetGlobal()) {
            spPixels = pkReader->LoadImageFile(pkTexture->GetPlatformFileName(), nullptr);
        }
    }
    return spPixels;
}

// The replacement an image's shape calls for (0 for none): faces must be square powers of two.
std::uint32_t ShapeReplacement(const NiPixelData* pkPixels) {
    if (!pkPixels) return NiTexture::FALLBACK_CUBE_NO_PIXELS;
    const std::uint32_t uiWidth = pkPixels->GetWidth(0);
    // A 256 by 256 image passes, 256 by 128 does not. A width of 0 fails too, since zero has no
    // bit set.
    const bool bSquarePowerOfTwo = uiWidth == pkPixels->GetHeight(0) && std::has_single_bit(uiWidth);
    return bSquarePowerOfTwo ? 0u : NiTexture::FALLBACK_CUBE_NOT_SQUARE;
}

}  // namespace

NiDX9SourceCubeMapData* NiDX9SourceCubeMapData::Create(NiSourceCubeMap* pkTexture, NiDX9Renderer* pkRenderer) {
    if (!pkTexture || !pkRenderer) return nullptr;
    const NiDX9TextureFormatTable& kCubeTable = pkRenderer->GetTextureFormatTable(NiDX9Renderer::TEX_CUBE);
    if (!HasAnyEntry(kCubeTable)) {
        NiDX9DebugText::Write("NiDX9SourceCubeMapData::Create> No Cube Map texture formats supported\n");
        return nullptr;
    }
    // Held by the unique_ptr until the end, so each early return below frees the half-made data
    // and leaves the texture's renderer data as it was.
    auto upData = std::unique_ptr<NiDX9SourceCubeMapData>(new NiDX9SourceCubeMapData(pkTexture, pkRenderer));
    const NiTexturePrefs& kPrefs = pkTexture->GetPrefs();

    NiPointer<NiPixelData> spPixels = SourcePixelsOf(pkTexture);
    std::uint32_t uiReplacement = ShapeReplacement(spPixels);
    const NiTexelFormat* pkFormat = nullptr;
    if (uiReplacement == 0) {
        pkFormat = FindClosestPixelFormat(spPixels->GetPixelFormat(), kPrefs, kCubeTable);
        // A palettised image takes the replacement even when a close format was found.
        if (!pkFormat || spPixels->GetPixelFormat().IsPalettised()) uiReplacement = NiTexture::FALLBACK_CUBE_NO_FORMAT;
    }

    const bool bCubeMipmaps = pkRenderer->GetMipmapCubeMaps();
    // An explicit YES holds whatever the device offers, and the level count below is then cut to
    // one if need be. The default setting needs both the global default and device support.
    bool bMipmapped = kPrefs.m_iMipMapped == NiTexturePrefs::YES ||
                      (kPrefs.m_iMipMapped == NiTexturePrefs::MIP_DEFAULT && NiTexture::GetMipmapByDefault() &&
                       bCubeMipmaps);
    NiPointer<NiPixelData> spConverted;
    if (uiReplacement == 0) {
        NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
        spConverted = pkConverter ? pkConverter->ConvertImage(spPixels, *pkFormat, nullptr, bMipmapped) : nullptr;
        // A missing converter and a failed conversion end in the same fallback as a missing
        // format. From here on a zero code means that both pkFormat and spConverted are set.
        if (!spConverted) uiReplacement = NiTexture::FALLBACK_CUBE_NO_FORMAT;
    }
    // A replacement is one flat image in the ordinary default format, shown on every face.
    if (uiReplacement != 0) {
        bMipmapped = false;
        pkFormat = pkRenderer->GetTextureFormatTable(NiDX9Renderer::TEX_DEFAULT).GetDefault();
        // Pixels and converted image become the same object, as the fallback is copied without
        // conversion. Its revision is then the one recorded below.
        spPixels = NiTexture::GetFallbackPixelData(pkTexture, uiReplacement);
        spConverted = spPixels;
        upData->m_bReplacement = true;
        upData->m_uiReplacementCode = uiReplacement;
        if (!pkFormat || !spPixels) return nullptr;
    }
    upData->m_kPixelFormat = *pkFormat;
    upData->m_bMipmapped = bMipmapped;
    // One face's size is counted six times even for a replacement, because the texture stores the
    // flat image on every face.
    upData->m_uiSizeInBytes = spConverted->GetFaceSizeInBytes() * kFaceCount;
    upData->m_uiPixelRevision = spPixels->GetRevisionID();
    // Without mipmapped cube maps on the device only the top level is made.
    const std::uint32_t uiLevels = bCubeMipmaps ? std::max(spConverted->GetNumMipmapLevels(), 1u) : 1u;

    if (!upData->CreateCubeMap(spConverted->GetWidth(0), uiLevels)) return nullptr;
    // The level count set by CreateCubeMap bounds this copy, so the texture has to be made first.
    upData->CopyFaces(*spConverted);
    upData->TrackPalette(spPixels);
    // Ownership leaves the unique_ptr only here, when nothing further can fail.
    NiDX9SourceCubeMapData* pkData = upData.release();
    pkTexture->SetRendererData(pkData);
    return pkData;
}

bool NiDX9SourceCubeMapData::CreateCubeMap(std::uint32_t uiEdge, std::uint32_t uiLevels) {
    gfx::GfxDevice* pkDevice = m_pkRenderer->GetD3DDevice();
    gfx::GfxPtr<gfx::GfxCubeTexture> spTexture;
    const gfx::GfxResult eResult =
        pkDevice ? pkDevice->CreateCubeTexture(uiEdge, uiLevels, gfx::kUsageNone,
                                               static_cast<std::uint32_t>(m_kPixelFormat.m_iRendererFormat),
                                               gfx::kPoolManaged, spTexture.Receive())
                 : gfx::kResultInvalidCall;
    // A null device was given an error code above, so it takes the same path as a failed creation.
    // Texture, size and levels are set only on success.
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceCubeMapData::CreateCubeMap> Failed CreateCubeTexture - %s\n",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    SetD3DTexture(std::move(spTexture));
    SetSize(uiEdge, uiEdge);
    SetLevels(uiLevels);
    return true;
}

void NiDX9SourceCubeMapData::CopyFaces(const NiPixelData& kPixels) {
    for (std::uint32_t uiFace = 0; uiFace < kFaceCount; ++uiFace) {
        // The bound is the texture's level count, not the image's: a mipmapped image on a device
        // without cube mipmaps has only its level 0 copied.
        for (std::uint32_t uiLevel = 0; uiLevel < GetLevels(); ++uiLevel) CopyDataToSurface(kPixels, uiLevel, uiFace);
    }
}

void NiDX9SourceCubeMapData::CopyDataToSurface(const NiPixelData& kPixels, std::uint32_t uiLevel,
                                               std::uint32_t uiFace) {
    auto* pkTexture = static_cast<gfx::GfxCubeTexture*>(GetD3DTexture());
    gfx::GfxPtr<gfx::GfxSurface> spSurface;
    // Each step runs only if the one before succeeded, and eResult keeps the first error. A
    // failure skips just this face and level, as CopyFaces goes on with the next, and the unlock
    // is reached only after a successful lock.
    gfx::GfxResult eResult = pkTexture->GetCubeMapSurface(uiFace, uiLevel, spSurface.Receive());
    gfx::GfxSurfaceDesc kDesc;
    if (gfx::Succeeded(eResult)) eResult = spSurface->GetDesc(kDesc);
    gfx::GfxLockedRect kLocked;
    if (gfx::Succeeded(eResult)) eResult = spSurface->LockRect(kLocked, nullptr, 0);
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceCubeMapData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s",
                              static_cast<int>(uiLevel), NiDX9Formats::GetD3DErrorName(eResult));
        return;
    }
    // An image of one face (a replacement) shows on all six.
    const std::uint32_t uiSourceFace = std::min(uiFace, std::max(kPixels.GetNumFaces(), 1u) - 1);
    CopyLevel(kPixels, uiLevel, uiSourceFace, kLocked, kDesc.m_uiHeight);
    spSurface->UnlockRect();
}

void NiDX9SourceCubeMapData::Update() {
    // A replacement is never refreshed here, even if the source has pixels by now.
    NiPixelData* pkPixels = m_bReplacement ? nullptr : GetSourcePixels();
    if (!pkPixels || !GetD3DTexture()) return;
    // The palette is checked apart from the revision, so a change in either one alone leads to a
    // new copy.
    if (pkPixels->GetRevisionID() == m_uiPixelRevision && !PaletteChanged(pkPixels)) return;
    NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
    NiPointer<NiPixelData> spConverted =
        pkConverter ? pkConverter->ConvertImage(pkPixels, m_kPixelFormat, nullptr, m_bMipmapped) : nullptr;
    if (!spConverted) return;
    // Recorded only after the conversion worked, so a failed one leaves the old revision in place
    // and the next Update tries again.
    m_uiPixelRevision = pkPixels->GetRevisionID();
    TrackPalette(pkPixels);
    CopyFaces(*spConverted);
}
