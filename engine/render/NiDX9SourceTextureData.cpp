/*
 * Turns a source texture's pixels or file into a managed device texture and keeps it current.
 * Create takes the pixels the texture holds, else loads the file straight to the device if asked,
 * else reads it through the global image converter; when none of this gives usable pixels and a
 * format, a replacement image steps in. Convert then brings the pixels to the chosen format,
 * CreateSurf makes the texture and CopyLevels fills it level by level. The format and the two
 * flags for mipmaps and converting while copying live in the object and must be set before these
 * steps read them. Update runs the same steps again when the pixel revision or the palette differs
 * from the one last copied.
 */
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
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Files past this size are not read into memory for the device (the image loader takes
// 32-bit sizes, and no texture of the game comes near it).
constexpr std::size_t kMaxDirectLoadBytes = 256u << 20;

// Compares the last four characters without regard to case, so "a.DDS" (length 5) is tested from
// offset 1. The name must end at uiLength, because the tail is compared as a terminated string.
bool HasDirectLoadExtension(const char* pcName, std::size_t uiLength) {
    static constexpr const char* kExtensions[] = {".bmp", ".tga", ".dds"};
    // Keeps the subtraction below from pointing before the start of the name.
    if (uiLength < 4) return false;
    const char* pcExtension = pcName + uiLength - 4;
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* pcKnown) { return NiStricmp(pcExtension, pcKnown) == 0; });
}

// The signed formats that satisfy a BUMPMAP layout wish; LoadDirect turns down a file in another
// format when that wish is set.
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
    // A file object can exist and still not be readable, so both are tested.
    if (!upFile || !upFile->IsGood()) return false;
    constexpr std::size_t kChunkBytes = 0x10000;
    rkBytes.clear();
    for (;;) {
        const std::size_t uiUsed = rkBytes.size();
        // Tested before each growth, so a file that reaches exactly 256 MiB is refused too. The
        // limit also keeps the size within the 32 bits the loader is given.
        if (uiUsed >= kMaxDirectLoadBytes) return false;
        rkBytes.resize(uiUsed + kChunkBytes);
        const unsigned int uiRead = upFile->Read(rkBytes.data() + uiUsed, static_cast<unsigned int>(kChunkBytes));
        // Cuts the buffer back to what was really read. A short read is not taken as the end; the
        // loop stops only on a read of zero bytes.
        rkBytes.resize(uiUsed + uiRead);
        if (uiRead == 0) break;
    }
    // An empty file counts as a failure, as there is nothing to decode.
    return !rkBytes.empty();
}

// The image loader's texture of one resource type, held as a base texture.
template <class Texture>
gfx::GfxResult CreateFromFile(gfx::GfxImageLoader& kLoader,
                              gfx::GfxResult (gfx::GfxImageLoader::*pfnCreate)(gfx::GfxDevice&, const void*,
                                                                               std::uint32_t, Texture**),
                              gfx::GfxDevice& kDevice, const std::vector<std::uint8_t>& kBytes,
                              gfx::GfxPtr<gfx::GfxBaseTexture>& rspTexture) {
    gfx::GfxPtr<Texture> spMade;
    // The member pointer selects the loader call, and the typed pointer receives its texture
    // before it is moved into the base pointer. The result code is returned separately, and
    // LoadDirect checks both.
    const gfx::GfxResult eResult =
        (kLoader.*pfnCreate)(kDevice, kBytes.data(), static_cast<std::uint32_t>(kBytes.size()), spMade.Receive());
    rspTexture = std::move(spMade);
    return eResult;
}

// The format and pixel count of one level of a 2D, cube or volume texture; false when the
// texture cannot describe it.
bool DescribeLevel(gfx::GfxBaseTexture* pkTexture, std::uint32_t uiType, std::uint32_t uiLevel,
                   std::uint32_t& ruiFormat, std::uint64_t& rulPixels) {
    // Volume textures describe a level with a structure of their own that adds a depth, so they
    // are handled before the shared surface path.
    if (uiType == gfx::kResourceVolumeTexture) {
        gfx::GfxVolumeDesc kDesc;
        if (gfx::Failed(static_cast<gfx::GfxVolumeTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc))) return false;
        ruiFormat = kDesc.m_uiFormat;
        // Widened before multiplying: a product such as 65536 x 65536 would wrap to 0 in 32 bits.
        rulPixels = std::uint64_t{kDesc.m_uiWidth} * kDesc.m_uiHeight * kDesc.m_uiDepth;
        return true;
    }
    gfx::GfxSurfaceDesc kDesc;
    // Starts as a failure, so a resource type that matches neither branch below makes the function
    // return false.
    gfx::GfxResult eResult = gfx::kResultInvalidCall;
    if (uiType == gfx::kResourceTexture) {
        eResult = static_cast<gfx::GfxTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc);
    } else if (uiType == gfx::kResourceCubeTexture) {
        eResult = static_cast<gfx::GfxCubeTexture*>(pkTexture)->GetLevelDesc(uiLevel, kDesc);
    }
    if (gfx::Failed(eResult)) return false;
    ruiFormat = kDesc.m_uiFormat;
    rulPixels = std::uint64_t{kDesc.m_uiWidth} * kDesc.m_uiHeight;
    return true;
}

// The device format chosen for a texture's pixels, or the code of the replacement image
// when there is none.
struct FormatChoice {
    const NiTexelFormat* m_pkFormat = nullptr;
    std::uint32_t m_uiReplacement = 0;
};

// Power-of-two sizes, and any size on a device with full support, use the wishes unchanged. With
// conditional support a 640x480 image that asks for COMPRESSED is looked up as TRUE_COLOR_32. With
// neither, the answer is the replacement code for a size that is not a power of two.
FormatChoice ChooseFormat(const NiPixelData& kPixels, const NiTexturePrefs& kPrefs,
                          const NiDX9TextureFormatTable& kTable, std::uint32_t uiCaps) {
    // Turns a failed lookup into the no-format code, so a zero m_uiReplacement guarantees a
    // non-null m_pkFormat. Create dereferences the format on that promise.
    const auto Found = [](const NiTexelFormat* pkFormat) {
        return FormatChoice{pkFormat, pkFormat ? 0u : static_cast<std::uint32_t>(NiTexture::FALLBACK_NO_FORMAT)};
    };
    if (NiDX9TextureRendererData::BothPowersOfTwo(kPixels.GetWidth(0), kPixels.GetHeight(0)) ||
        (uiCaps & NiRenderer::CAPS_NONPOW2_TEXT)) {
        return Found(NiDX9TextureRendererData::FindClosestPixelFormat(kPixels.GetPixelFormat(), kPrefs, kTable));
    }
    if (uiCaps & NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT) {
        // Compressed levels need powers of two here: ask for 32-bit colour instead.
        NiTexturePrefs kConditional = kPrefs;
        if (kConditional.m_iPixelLayout == NiTexturePrefs::COMPRESSED) {
            kConditional.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
        }
        return Found(NiDX9TextureRendererData::FindClosestPixelFormat(kPixels.GetPixelFormat(), kConditional, kTable));
    }
    return {nullptr, NiTexture::FALLBACK_NOT_POWER_OF_TWO};
}

// An explicit YES wins; the global default is asked only when the texture leaves the choice open.
bool WantsMipmaps(const NiTexturePrefs& kPrefs) {
    return kPrefs.m_iMipMapped == NiTexturePrefs::YES ||
           (kPrefs.m_iMipMapped == NiTexturePrefs::MIP_DEFAULT && NiTexture::GetMipmapByDefault());
}

}  // namespace

// Sources are tried in order of cost, and each failure passes on to the next. The new object
// belongs to upData until Attach hands it to the texture, so the early null return destroys it and
// leaves the texture without renderer data.
NiDX9TextureRendererData* NiDX9SourceTextureData::Create(NiSourceTexture* pkTexture, NiDX9Renderer* pkRenderer) {
    if (!pkTexture || !pkRenderer) return nullptr;
    // Cube maps need six faces and another format table, so they leave before any 2D data is made.
    if (NiIsKindOf(NiSourceCubeMap::ms_kTypeObject, pkTexture)) {
        return NiDX9SourceCubeMapData::Create(static_cast<NiSourceCubeMap*>(pkTexture), pkRenderer);
    }
    auto upData = std::unique_ptr<NiDX9SourceTextureData>(new NiDX9SourceTextureData(pkTexture, pkRenderer));
    const auto Attach = [&] {
        NiDX9SourceTextureData* pkData = upData.release();
        pkTexture->SetRendererData(pkData);
        return pkData;
    };
    const NiTexturePrefs& kPrefs = pkTexture->GetPrefs();

    // The pixels: the texture's own, the file straight to the device, or the image reader's.
    NiPointer<NiPixelData> spPixels = pkTexture->GetPixelData();
    // Pixels already in memory take precedence over the file.
    if (!spPixels && pkTexture->GetFileName()) {
        // A successful direct load is complete in itself: format choice, conversion and level copy
        // are all skipped. A refused one falls through to the image reader.
        if (pkTexture->GetDirectLoad() && upData->LoadDirect(pkTexture->GetPlatformFileName(), kPrefs)) return Attach();
        if (NiBasicImageConverter* pkReader = NiBasicImageConverter::GetGlobal()) {
            spPixels = pkReader->LoadImageFile(pkTexture->GetPlatformFileName(), nullptr);
        }
    }

    const NiDX9TextureFormatTable& kTable = pkRenderer->GetTextureFormatTable(NiDX9Renderer::TEX_DEFAULT);
    FormatChoice kChoice;
    if (!spPixels) {
        NiDX9DebugText::Write("Failed to find texture %s\n", pkTexture->GetFileName() ? pkTexture->GetFileName() : "");
        kChoice.m_uiReplacement = NiTexture::FALLBACK_NO_PIXELS;
    } else {
        kChoice = ChooseFormat(*spPixels, kPrefs, kTable, pkRenderer->GetCapabilityBits());
    }

    // A conversion that fails falls back as no format would.
    bool bMipmapped = false;
    NiPointer<NiPixelData> spConverted;
    if (kChoice.m_uiReplacement == 0) {
        bMipmapped = WantsMipmaps(kPrefs);
        // Convert reads these three members, so they are filled in before it is called.
        upData->m_kPixelFormat = *kChoice.m_pkFormat;
        upData->m_bMipmapped = bMipmapped;
        upData->m_bConvertsWhileCopying = ConvertsWhileCopying(*spPixels, *kChoice.m_pkFormat, bMipmapped);
        spConverted = upData->Convert(spPixels);
        if (!spConverted) kChoice.m_uiReplacement = NiTexture::FALLBACK_NO_FORMAT;
    }
    // Reached for missing pixels, no format, a refused size or a failed conversion. The image
    // serves as both source and converted pixels, so it is copied without conversion and without
    // mipmaps, and m_bReplacement keeps Update from touching it later.
    if (kChoice.m_uiReplacement != 0) {
        bMipmapped = false;
        kChoice.m_pkFormat = kTable.GetDefault();
        spPixels = NiTexture::GetFallbackPixelData(pkTexture, kChoice.m_uiReplacement);
        spConverted = spPixels;
        upData->m_bReplacement = true;
        upData->m_uiReplacementCode = kChoice.m_uiReplacement;
        upData->m_bConvertsWhileCopying = false;
        if (!kChoice.m_pkFormat || !spPixels) return nullptr;
    }

    upData->CopyPixels(*spPixels, *spConverted, *kChoice.m_pkFormat, bMipmapped);
    return Attach();
}

// The format must be stored before CreateSurf, which passes its renderer format to the device. If
// no texture can be made the copy is skipped, but the revision and palette are still recorded.
void NiDX9SourceTextureData::CopyPixels(const NiPixelData& kPixels, const NiPixelData& kConverted,
                                        const NiTexelFormat& kFormat, bool bMipmapped) {
    m_uiPixelRevision = kPixels.GetRevisionID();
    m_kPixelFormat = kFormat;
    SetSize(kPixels.GetWidth(0), kPixels.GetHeight(0));
    m_bMipmapped = bMipmapped;
    if (!GetD3DTexture()) CreateSurf(kConverted);
    if (GetD3DTexture()) CopyLevels(kConverted);
    TrackPalette(&kPixels);
    // When rows are converted during the copy, kConverted is still in the source format, so its
    // own size would be wrong; the size is worked out from the device format instead.
    m_uiSizeInBytes = m_bConvertsWhileCopying
                          ? static_cast<std::uint32_t>(NiPixelData::TotalSize(kPixels.GetWidth(0), kPixels.GetHeight(0),
                                                                              kFormat, kPixels.GetNumMipmapLevels(), 1))
                          : kConverted.GetTotalSizeInBytes();
}

// Picks the level count and the top size, then asks the device for the texture. For 256x128 pixels
// with 9 levels and a skip setting of 2, the texture becomes 64x32 with 7 levels.
void NiDX9SourceTextureData::CreateSurf(const NiPixelData& kPixels) {
    const std::uint32_t uiCaps = m_pkRenderer->GetCapabilityBits();
    std::uint32_t uiWidth = kPixels.GetWidth(0);
    std::uint32_t uiHeight = kPixels.GetHeight(0);
    // Other sizes get mipmaps only where the device takes them for any size.
    const std::uint32_t uiLevels = BothPowersOfTwo(uiWidth, uiHeight) || (uiCaps & NiRenderer::CAPS_NONPOW2_TEXT)
                                       ? std::max(kPixels.GetNumMipmapLevels(), 1u)
                                       : 1u;
    // At least one level is left whatever the setting says. uiLevels is 1 or more here, so the
    // subtraction cannot wrap.
    m_uiSkippedLevels = std::min(uiLevels - 1, m_pkRenderer->GetSkippedMipLevels());
    // Each skipped level halves the sides, rounding up.
    for (std::uint32_t i = 0; i < m_uiSkippedLevels; ++i) {
        // Rounding up keeps a side of 1 at 1 instead of 0; a side of 5 becomes 3.
        uiWidth = (uiWidth + uiWidth % 2) / 2;
        uiHeight = (uiHeight + uiHeight % 2) / 2;
    }
    // Replaces the size of the source pixels, set by CopyPixels, with that of the texture's own
    // top level.
    SetSize(uiWidth, uiHeight);
    SetLevels(uiLevels - m_uiSkippedLevels);
    gfx::GfxDevice* pkDevice = m_pkRenderer->GetD3DDevice();
    gfx::GfxPtr<gfx::GfxTexture> spTexture;
    // A missing device takes the same path as a refused creation: a debug message and no texture,
    // which callers detect through GetD3DTexture.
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
    // The texture may also be a cube or volume from a direct load, so the type is checked before
    // the cast to a 2D texture.
    if (!GetD3DTexture() || GetD3DTexture()->GetType() != gfx::kResourceTexture || GetLevels() == 0) return;
    auto* pkTexture = static_cast<gfx::GfxTexture*>(GetD3DTexture());
    for (std::uint32_t uiLevel = 0; uiLevel < GetLevels(); ++uiLevel) {
        gfx::GfxPtr<gfx::GfxSurface> spSurface;
        const gfx::GfxResult eResult = pkTexture->GetSurfaceLevel(uiLevel, spSurface.Receive());
        if (gfx::Failed(eResult)) {
            NiDX9DebugText::Write("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel (%d)- %s",
                                  static_cast<int>(uiLevel), NiDX9Formats::GetD3DErrorName(eResult));
            // One level that cannot be reached does not keep the others from being filled.
            continue;
        }
        // Device levels count from the first level kept: with 2 skipped, device level 0 takes
        // pixel level 2.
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
    // No rectangle means the whole surface. Each successful lock must be paired with the unlock
    // below.
    eResult = pkSurface->LockRect(kLocked, nullptr, 0);
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9SourceTextureData::CopyDataToSurface> Failed GetSurfaceLevel - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return;
    }
    // The target format is passed only when the rows still have to be converted; null means they
    // already have the device's layout.
    CopyLevel(kPixels, uiLevel, uiFace, kLocked, kDesc.m_uiHeight, m_bConvertsWhileCopying ? &m_kPixelFormat : nullptr);
    pkSurface->UnlockRect();
}

bool NiDX9SourceTextureData::LoadDirect(const char* pcFileName, const NiTexturePrefs& kPrefs) {
    gfx::GfxDevice* pkDevice = m_pkRenderer ? m_pkRenderer->GetD3DDevice() : nullptr;
    if (!pkDevice || !pcFileName) return false;
    // Looks at no more than 260 characters, so an overlong name gives 260 and is refused. A name
    // of 259 just fits the local buffer with its terminator.
    const std::size_t uiLength = strnlen(pcFileName, kMaxPathLength + 1);
    if (uiLength > kMaxPathLength || !HasDirectLoadExtension(pcFileName, uiLength)) return false;
    char acPath[kMaxPathLength + 1];
    std::memcpy(acPath, pcFileName, uiLength + 1);

    std::vector<std::uint8_t> kBytes;
    if (!ReadWholeFile(acPath, kBytes)) return false;

    gfx::GfxImageLoader kLoader;
    gfx::GfxImageInfo kInfo;
    // The header is examined first because its resource type decides which loader call is used.
    if (gfx::Failed(kLoader.GetImageInfo(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()), kInfo))) {
        return false;
    }
    // Refused here, the file can still go through the image reader and be converted to a bump
    // format.
    if (kPrefs.m_iPixelLayout == NiTexturePrefs::BUMPMAP && !IsBumpFormat(kInfo.m_uiFormat)) return false;

    gfx::GfxPtr<gfx::GfxBaseTexture> spTexture;
    gfx::GfxResult eResult = gfx::kResultInvalidCall;
    switch (kInfo.m_uiResourceType) {
        case gfx::kResourceTexture:
            eResult = CreateFromFile(kLoader, &gfx::GfxImageLoader::CreateTexture, *pkDevice, kBytes, spTexture);
            break;
        case gfx::kResourceCubeTexture:
            eResult = CreateFromFile(kLoader, &gfx::GfxImageLoader::CreateCubeTexture, *pkDevice, kBytes, spTexture);
            break;
        case gfx::kResourceVolumeTexture:
            eResult = CreateFromFile(kLoader, &gfx::GfxImageLoader::CreateVolumeTexture, *pkDevice, kBytes, spTexture);
            break;
        // Other resource types keep the initial failure code and are refused below.
        default: break;
    }
    // Freed now: the device texture holds its own copy.
    kBytes = {};
    if (gfx::Failed(eResult) || !spTexture) return false;
    return InitializeFromD3DTexture(spTexture.Get());
}

// Every level is described before the base class takes the texture over, so an unsuitable one is
// refused first. The byte size adds up all levels.
bool NiDX9SourceTextureData::InitializeFromD3DTexture(gfx::GfxBaseTexture* pkTexture) {
    if (!pkTexture) return false;
    const std::uint32_t uiLevels = pkTexture->GetLevelCount();
    const std::uint32_t uiType = pkTexture->GetType();
    std::uint64_t ulBits = 0;
    for (std::uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel) {
        std::uint32_t uiFormat = 0;
        std::uint64_t ulPixels = 0;
        if (!DescribeLevel(pkTexture, uiType, uiLevel, uiFormat, ulPixels)) return false;
        // Palettised textures are not taken from the device.
        if (uiLevel == 0 && (uiFormat == gfx::kFormatP8 || uiFormat == gfx::kFormatA8P8)) return false;
        const std::int32_t iBits = NiDX9Formats::D3DFormatBits(uiFormat);
        // A negative bit count is raised to 0, as the cast would otherwise make it huge. Bits are
        // summed over all levels and divided by 8 once, so a 1x1 level of 4 bits is not rounded
        // away by itself.
        ulBits += static_cast<std::uint64_t>(std::max(iBits, 0)) * ulPixels;
    }
    if (!NiDX9TextureRendererData::InitializeFromD3DTexture(pkTexture)) return false;
    // A level description covers one face, hence the factor six: a one-level cube of edge 64 at 32
    // bits takes 16384 bytes a face, 98304 in all.
    const std::uint64_t ulBytes = ulBits / 8 * (uiType == gfx::kResourceCubeTexture ? 6 : 1);
    // Held at the 32-bit maximum instead of wrapping.
    m_uiSizeInBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(ulBytes, UINT32_MAX));
    m_bMipmapped = uiLevels != 1;
    return true;
}

NiPixelData* NiDX9SourceTextureData::GetSourcePixels() const {
    return static_cast<NiSourceTexture*>(m_pkTexture)->GetPixelData();
}

// Holding the palette itself, not just its address, means a new palette cannot appear at the old
// address and pass for it in PaletteChanged.
void NiDX9SourceTextureData::TrackPalette(const NiPixelData* pkPixels) {
    m_spPalette = pkPixels ? pkPixels->GetPalette() : nullptr;
    m_uiPaletteRevision = m_spPalette ? m_spPalette->GetRevisionID() : 0;
}

// True for another palette object, including one gained or lost, and for the same object with a
// new revision. pkPixels must not be null.
bool NiDX9SourceTextureData::PaletteChanged(const NiPixelData* pkPixels) const {
    NiPalette* pkPalette = pkPixels->GetPalette();
    return pkPalette != m_spPalette || (pkPalette && pkPalette->GetRevisionID() != m_uiPaletteRevision);
}

void NiDX9SourceTextureData::Update() {
    NiPixelData* pkPixels = m_bReplacement ? nullptr : GetSourcePixels();
    if (!pkPixels) return;
    // Palette edits do not have to show in the pixel revision, so both are compared.
    if (pkPixels->GetRevisionID() == m_uiPixelRevision && !PaletteChanged(pkPixels)) return;
    // Decided again for these pixels: they may have replaced others of another format or
    // level count, which the row copy cannot take.
    m_bConvertsWhileCopying = ConvertsWhileCopying(*pkPixels, m_kPixelFormat, m_bMipmapped);
    NiPointer<NiPixelData> spConverted = Convert(pkPixels);
    // Leaves the recorded revision and palette as they were, so the next call tries again; the
    // device texture keeps its earlier content.
    if (!spConverted) return;
    m_uiPixelRevision = pkPixels->GetRevisionID();
    TrackPalette(pkPixels);
    // An existing texture is refilled in place; one is made only if creation failed before.
    if (!GetD3DTexture()) CreateSurf(*spConverted);
    CopyLevels(*spConverted);
}

// Null when there is no converter or it fails. Create then turns to a replacement image, while
// Update keeps what it has.
NiPointer<NiPixelData> NiDX9SourceTextureData::Convert(NiPixelData* pkPixels) {
    if (m_bConvertsWhileCopying) return pkPixels;
    NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
    return pkConverter ? pkConverter->ConvertImage(pkPixels, m_kPixelFormat, nullptr, m_bMipmapped) : nullptr;
}
