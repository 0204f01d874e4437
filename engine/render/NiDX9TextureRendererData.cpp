/*
 * Chooses texel formats for device textures, describes textures made elsewhere and copies engine
 * pixels into locked levels. The choice turns the source format and the preferences into an
 * ordered candidate list, and the first entry that the table holds and the converter can reach
 * wins. Copying either moves bytes of equal format or runs a row converter, and
 * ConvertsWhileCopying answers beforehand whether one of these two ways will do. The helpers keep
 * no state between calls; only the member functions touch the data or the engine's texture list.
 */
#include "engine/render/NiDX9TextureRendererData.h"

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/image/NiRowConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVolumeTexture.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using F = NiTexelFormat;

// Entries of the renderer's format tables.
enum Entry : std::uint32_t {
    RGB555 = 0, RGB565 = 1, RGB888 = 2, ARGB1555 = 3, ARGB4444 = 4, ARGB8888 = 5,
    // Entries 6 and 7 have no name here, so no order offers them. The three DXT entries must stay
    // consecutive, because BuildOrder reaches them by adding a distance to DXT1.
    DXT1 = 8, DXT3 = 9, DXT5 = 10, BUMP = 11, BUMPLUMA16 = 12, BUMPLUMA32 = 13,
    MONO8 = 14, ALPHA8 = 15, R16F = 16, RG16F = 17, RGBA16F = 18, R32F = 19, RG32F = 20, RGBA32F = 21,
};

constexpr std::int32_t kLayoutHighColor = NiTexturePrefs::HIGH_COLOR_16;
constexpr std::int32_t kLayoutTrueColor = NiTexturePrefs::TRUE_COLOR_32;
constexpr std::int32_t kLayoutCompressed = NiTexturePrefs::COMPRESSED;
constexpr std::int32_t kLayoutBump = NiTexturePrefs::BUMPMAP;
constexpr std::int32_t kAlphaBinary = NiTexturePrefs::BINARY;
constexpr std::int32_t kAlphaSmooth = NiTexturePrefs::SMOOTH;
// The highest code BuildOrder accepts, itself included.
constexpr std::int32_t kFormatCodeLimit = 14;
// Codes between the named formats that no image has: such a source gets no format.
constexpr std::int32_t kUnusedFormatCode7 = 7;
constexpr std::int32_t kUnusedFormatCode10 = 10;

// Candidates in the order they are tried.
class CandidateOrder {
public:
    // Repeats are kept. An entry listed twice costs only a second try, since the first success
    // ends the search.
    void Add(std::initializer_list<std::uint32_t> kEntries) { m_kEntries.insert(m_kEntries.end(), kEntries); }
    const std::vector<std::uint32_t>& Entries() const { return m_kEntries; }

private:
    std::vector<std::uint32_t> m_kEntries;
};

// Counts up to the first empty channel, so a used channel behind a gap would not be counted.
std::uint32_t ChannelCount(const NiTexelFormat& kFormat) {
    std::uint32_t uiCount = 0;
    while (uiCount < NiTexelFormat::CHANNEL_COUNT && kFormat.m_akChannels[uiCount].m_iComponent != F::COMP_EMPTY) {
        ++uiCount;
    }
    return uiCount;
}

// Appends floating-point entries when the first channel is half or float, then compressed ones
// when asked for, and in every case the three ARGB entries as a fallback. Only the first channel
// decides representation and width; the others are merely counted.
void AddGeneralOrder(const NiTexelFormat& kSource, const NiTexturePrefs& kPrefs, CandidateOrder& kOrder) {
    const NiTexelFormat::Channel& kFirst = kSource.m_akChannels[0];
    const std::uint32_t uiChannels = ChannelCount(kSource);
    if (kFirst.m_iRepresentation == F::REP_HALF || kFirst.m_iRepresentation == F::REP_FLOAT) {
        if (kFirst.m_ucBits == 16) {
            // Entries with fewer channels than the source are left out. One 16-bit channel gives
            // R16F, R32F, RG16F, RG32F, RGBA16F, RGBA32F, while three channels give only the last
            // two.
            if (uiChannels == 1) kOrder.Add({R16F, R32F});
            if (uiChannels <= 2) kOrder.Add({RG16F, RG32F});
            kOrder.Add({RGBA16F, RGBA32F});
        } else if (kFirst.m_ucBits == 32) {
            // All 32-bit entries come before any 16-bit one, so precision is given up only when
            // none of them passes. Two channels give RG32F, RGBA32F, RG16F, RGBA16F.
            if (uiChannels == 1) kOrder.Add({R32F});
            if (uiChannels <= 2) kOrder.Add({RG32F});
            kOrder.Add({RGBA32F});
            if (uiChannels == 1) kOrder.Add({R16F});
            if (uiChannels <= 2) kOrder.Add({RG16F});
            kOrder.Add({RGBA16F});
        }
    }
    const bool bBinaryAlpha = kPrefs.m_iAlphaFormat == kAlphaBinary;
    if (kPrefs.m_iPixelLayout == kLayoutCompressed) {
        // DXT1 holds at most one bit of alpha, so it leads only when binary alpha is enough and
        // comes last otherwise.
        if (bBinaryAlpha) {
            kOrder.Add({DXT1, DXT3, DXT5});
        } else {
            kOrder.Add({DXT3, DXT5, DXT1});
        }
    }
    if (kPrefs.m_iPixelLayout != kLayoutHighColor) {
        kOrder.Add({ARGB8888});
        if (bBinaryAlpha) {
            kOrder.Add({ARGB1555, ARGB4444});
        } else {
            kOrder.Add({ARGB4444, ARGB1555});
        }
    } else if (bBinaryAlpha) {
        kOrder.Add({ARGB1555, ARGB4444, ARGB8888});
    } else {
        // The 32-bit entry goes ahead of ARGB1555 despite the 16-bit wish, because a single alpha
        // bit would lose the gradations.
        kOrder.Add({ARGB4444, ARGB8888, ARGB1555});
    }
}

// False when the source's format allows no entry at all.
bool BuildOrder(const NiTexelFormat& kSource, const NiTexturePrefs& kPrefs, CandidateOrder& kOrder) {
    const std::int32_t iCode = kSource.m_iFormat;
    const std::int32_t iLayout = kPrefs.m_iPixelLayout;
    // The bump layout is served before the code is checked, so it yields candidates even for codes
    // refused below.
    if (iLayout == kLayoutBump) {
        if (iCode == F::FORMAT_BUMPLUMA || iCode == F::FORMAT_RGBA) {
            kOrder.Add({BUMPLUMA32, BUMPLUMA16, BUMP});
        } else {
            kOrder.Add({BUMP, BUMPLUMA32, BUMPLUMA16});
        }
        return true;
    }
    if (iCode < 0 || iCode > kFormatCodeLimit) return false;
    switch (iCode) {
        case F::FORMAT_RGB:
        case F::FORMAT_PAL:
            // DXT1 leads whatever the alpha wish, as it takes half the bytes per block of the
            // other two.
            if (iLayout == kLayoutCompressed) kOrder.Add({DXT1, DXT3, DXT5});
            if (iLayout == kLayoutHighColor) {
                kOrder.Add({RGB565, RGB555, RGB888, ARGB8888});
            } else {
                kOrder.Add({RGB888, ARGB8888, RGB565, RGB555});
            }
            kOrder.Add({ARGB1555, ARGB4444});
            return true;
        case F::FORMAT_DXT1:
        case F::FORMAT_DXT3:
        case F::FORMAT_DXT5:
            // A compressed source keeps its own compression unless the preferences name one of the
            // two uncompressed layouts.
            if (iLayout != kLayoutHighColor && iLayout != kLayoutTrueColor) {
                // A code one above FORMAT_DXT1 gives 8 + 1 = 9, the DXT3 entry.
                kOrder.Add({static_cast<std::uint32_t>(DXT1 + (iCode - F::FORMAT_DXT1))});
            }
            // Still appended after the exact match, so that a table without that entry can offer
            // another format.
            AddGeneralOrder(kSource, kPrefs, kOrder);
            return true;
        case kUnusedFormatCode7:
        case kUnusedFormatCode10: return false;
        case F::FORMAT_BUMP: kOrder.Add({BUMP, BUMPLUMA32, BUMPLUMA16}); return true;
        case F::FORMAT_BUMPLUMA: kOrder.Add({BUMPLUMA16, BUMPLUMA32, BUMP}); return true;
        case F::FORMAT_ONE_CHANNEL:
            // One channel carries no hint whether it means alpha or brightness, so the alpha
            // preference settles it.
            kOrder.Add({kPrefs.m_iAlphaFormat == kAlphaSmooth ? ALPHA8 : MONO8});
            AddGeneralOrder(kSource, kPrefs, kOrder);
            return true;
        default: AddGeneralOrder(kSource, kPrefs, kOrder); return true;
    }
}

// Size and format of level 0 of a flat, cube or volume texture; a failure for any other kind.
gfx::GfxResult DescribeTopLevel(gfx::GfxBaseTexture& kTexture, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                                std::uint32_t& ruiFormat) {
    // Generic because surface and volume descriptions are different types; a volume's depth is not
    // kept. It runs before the result is looked at, so the outputs count only when the returned
    // result is a success.
    const auto Keep = [&](const auto& kDesc) {
        ruiWidth = kDesc.m_uiWidth;
        ruiHeight = kDesc.m_uiHeight;
        ruiFormat = kDesc.m_uiFormat;
    };
    gfx::GfxResult eResult = gfx::kResultInvalidCall;
    switch (kTexture.GetType()) {
        case gfx::kResourceTexture: {
            gfx::GfxSurfaceDesc kDesc;
            eResult = static_cast<gfx::GfxTexture&>(kTexture).GetLevelDesc(0, kDesc);
            Keep(kDesc);
            break;
        }
        case gfx::kResourceCubeTexture: {
            gfx::GfxSurfaceDesc kDesc;
            eResult = static_cast<gfx::GfxCubeTexture&>(kTexture).GetLevelDesc(0, kDesc);
            Keep(kDesc);
            break;
        }
        case gfx::kResourceVolumeTexture: {
            gfx::GfxVolumeDesc kDesc;
            eResult = static_cast<gfx::GfxVolumeTexture&>(kTexture).GetLevelDesc(0, kDesc);
            Keep(kDesc);
            break;
        }
        default: break;
    }
    return eResult;
}

// Converts up to uiRows rows of a level into the locked rows on the way, cutting rows wider
// than the locked pitch.
void ConvertRows(const NiPixelData& kPixels, std::uint32_t uiLevel, const std::uint8_t* pucSource,
                 std::uint8_t* pucDest, std::size_t uiPitch, std::uint32_t uiRows, const NiTexelFormat& kDestFormat) {
    const NiTexelFormat& kFormat = kPixels.GetPixelFormat();
    const NiRowConverterFunction pfnConvert = NiFindRowConverter(kFormat, kDestFormat);
    const std::size_t uiDestBytes = kDestFormat.m_ucBitsPerPixel / 8u;
    // Leaves the locked rows untouched when no converter fits. The second test also keeps the
    // division below from a zero divisor, which a format under 8 bits per pixel would give.
    if (!pfnConvert || uiDestBytes == 0) return;
    const std::uint32_t uiWidth = kPixels.GetWidth(uiLevel);
    const std::size_t uiLevelBytes = kPixels.GetSizeInBytes(uiLevel);
    // A pitch of 1000 bytes holds 250 pixels of 4 bytes, so a row of 256 is cut to 250.
    const auto uiPixels = static_cast<std::uint32_t>(std::min<std::size_t>(uiWidth, uiPitch / uiDestBytes));
    const std::size_t uiSourceRow = std::size_t{kPixels.GetPixelStride()} * uiWidth;
    NiRowJob kJob;
    kJob.m_pkSourceFormat = &kFormat;
    kJob.m_pkDestFormat = &kDestFormat;
    kJob.m_pkPalette = kPixels.GetPalette();
    kJob.m_uiWidth = uiPixels;
    // One job over the whole level when its rows lie side by side, else one per row.
    const bool bWhole = uiPixels == uiWidth && uiPitch == uiDestBytes * uiWidth;
    // With 64 pixels of 4 bytes, a pitch of 256 makes one job of all rows, while a pitch of 512
    // makes one job per row so that the padding is stepped over.
    const std::uint32_t uiJobs = bWhole ? 1u : uiRows;
    kJob.m_uiHeight = bWhole ? uiRows : 1u;
    for (std::uint32_t uiJob = 0; uiJob < uiJobs; ++uiJob) {
        const std::size_t uiOffset = uiJob * uiSourceRow;
        // Ends the copy when the source runs out, and keeps the unsigned subtraction below from
        // wrapping.
        if (uiOffset >= uiLevelBytes) break;
        kJob.m_pucSource = pucSource + uiOffset;
        // The source bound is everything left of the level, while the destination bound covers
        // just this job's rows.
        kJob.m_uiSourceSize = static_cast<std::uint32_t>(uiLevelBytes - uiOffset);
        kJob.m_pucDest = pucDest + uiJob * uiPitch;
        kJob.m_uiDestSize = static_cast<std::uint32_t>(uiPitch * kJob.m_uiHeight);
        pfnConvert(kJob);
    }
}

}  // namespace

NiDX9TextureRendererData::~NiDX9TextureRendererData() {
    if (m_spD3DTexture && m_pkRenderer) {
        // Must come before the Reset below: the cache is given a raw pointer, which could dangle
        // once this reference is gone.
        if (NiD3DStateCache* pkCache = m_pkRenderer->GetRenderState()) pkCache->RemoveTexture(m_spD3DTexture.Get());
    }
    m_spD3DTexture.Reset();
}

bool NiDX9TextureRendererData::InitializeFromD3DTexture(gfx::GfxBaseTexture* pkTexture) {
    if (!pkTexture) return false;
    std::uint32_t uiWidth = 0, uiHeight = 0, uiFormat = 0;
    // No member is written before this test, so a refused texture leaves the data as it was.
    if (gfx::Failed(DescribeTopLevel(*pkTexture, uiWidth, uiHeight, uiFormat))) return false;
    SetLevels(pkTexture->GetLevelCount());
    SetSize(uiWidth, uiHeight);
    NiDX9PixelFormats::D3DFormatToPixelFormat(uiFormat, m_kPixelFormat);
    SetD3DTexture(gfx::GfxPtr<gfx::GfxBaseTexture>::Share(pkTexture));
    return true;
}

const NiTexelFormat* NiDX9TextureRendererData::FindClosestPixelFormat(const NiTexelFormat& kSource,
                                                                      const NiTexturePrefs& kPrefs,
                                                                      const NiDX9TextureFormatTable& kTable) {
    NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
    // A source with a nonzero m_iExtra gets no format, and neither does any source while there is
    // no global converter.
    if (kSource.m_iExtra != 0 || !pkConverter) return nullptr;
    CandidateOrder kOrder;
    if (!BuildOrder(kSource, kPrefs, kOrder)) return nullptr;
    for (const std::uint32_t uiEntry : kOrder.Entries()) {
        const NiTexelFormat* pkEntry = kTable.GetEntry(uiEntry);
        // List position alone decides: a later entry is never compared with an earlier one that
        // passed.
        if (pkEntry && pkConverter->CanConvertImage(kSource, *pkEntry)) return pkEntry;
    }
    return nullptr;
}

void NiDX9TextureRendererData::ReleaseAll() {
    // Held for the whole walk, because the next link is read only after the current texture's data
    // has been dropped.
    NiEngineLockGuard kGuard(NiTexture::GetListLock());
    for (NiTexture* pkTexture = NiTexture::GetListHead(); pkTexture; pkTexture = pkTexture->GetListNext()) {
        pkTexture->SetRendererData(nullptr);
    }
}

bool NiDX9TextureRendererData::ConvertsWhileCopying(const NiPixelData& kPixels, const NiTexelFormat& kDest,
                                                    bool bMipmapped) {
    const NiTexelFormat& kSource = kPixels.GetPixelFormat();
    // Pixels of no level have nothing to copy: the converter refuses them.
    if (kPixels.GetNumMipmapLevels() == 0) return false;
    if (bMipmapped && kPixels.GetNumMipmapLevels() < 2) return false;
    // Cube maps and pixels in the other byte order are turned away even when the formats match.
    if (kPixels.GetNumFaces() != 1 || !kSource.IsLittleEndian()) return false;
    // Comes before the compression test, so DXT1 pixels still go straight into a DXT1 texture
    // although no row converter handles them.
    if (kSource.Equals(kDest)) return true;
    if (kSource.IsCompressed() || kSource.IsPalettised() || kDest.IsCompressed() || kDest.IsPalettised() ||
        kDest.m_iFormat == F::FORMAT_BUMP || kDest.m_iFormat == F::FORMAT_BUMPLUMA) {
        return false;
    }
    // ConvertRows counts in whole destination bytes: 16 bits per pixel give 2, but 12 would be
    // rounded down to 1 and misplace the pixels.
    return NiPixelData::StrideOf(kSource) != 0 && kDest.m_ucBitsPerPixel % 8 == 0 &&
           NiFindRowConverter(kSource, kDest) != nullptr;
}

void NiDX9TextureRendererData::CopyLevel(const NiPixelData& kPixels, std::uint32_t uiLevel, std::uint32_t uiFace,
                                         const gfx::GfxLockedRect& kLocked, std::uint32_t uiSurfaceHeight,
                                         const NiTexelFormat* pkConvertTo) {
    const std::uint8_t* pucSource = kPixels.GetPixels(uiLevel, uiFace);
    auto* pucDest = static_cast<std::uint8_t*>(kLocked.m_pvBits);
    // Without source pixels or locked bits nothing is copied. The pitch must be positive, or the
    // cast below would turn it into a huge unsigned value.
    if (!pucSource || !pucDest || kLocked.m_iPitch <= 0) return;
    const std::size_t uiPitch = static_cast<std::size_t>(kLocked.m_iPitch);
    const NiTexelFormat& kFormat = kPixels.GetPixelFormat();
    std::uint32_t uiRows = std::min(kPixels.GetHeight(uiLevel), uiSurfaceHeight);
    // An equal format falls through to the plain copy, which is also the only way here for
    // compressed pixels.
    if (pkConvertTo && !kFormat.Equals(*pkConvertTo)) {
        ConvertRows(kPixels, uiLevel, pucSource, pucDest, uiPitch, uiRows, *pkConvertTo);
        return;
    }

    const std::size_t uiLevelBytes = kPixels.GetSizeInBytes(uiLevel);
    const std::uint32_t uiWidth = kPixels.GetWidth(uiLevel);
    std::size_t uiRowBytes = 0;
    std::size_t uiDestRows = uiSurfaceHeight;
    if (kFormat.IsCompressed()) {
        // One row here is a row of 4x4 blocks, as the locked level lays them out.
        constexpr std::uint32_t kBlockEdge = 4;
        const std::size_t uiBlockBytes = kFormat.m_iFormat == F::FORMAT_DXT1 ? 8 : 16;
        // Partial blocks count as whole ones: 10 pixels make (10 + 3) / 4 = 3 blocks, 24 bytes in
        // DXT1, and a level 1 pixel wide still takes one block.
        uiRowBytes = ((uiWidth + kBlockEdge - 1) / kBlockEdge) * uiBlockBytes;
        uiRows = (uiRows + kBlockEdge - 1) / kBlockEdge;
        uiDestRows = (uiSurfaceHeight + kBlockEdge - 1) / kBlockEdge;
    } else {
        uiRowBytes = static_cast<std::size_t>(kPixels.GetPixelStride()) * uiWidth;
    }
    const std::size_t uiCopyRows = std::min<std::size_t>(uiRows, uiDestRows);
    // Equal row size and pitch mean no padding on either side, so one copy does the level.
    if (uiRowBytes == uiPitch) {
        std::memcpy(pucDest, pucSource, std::min(uiCopyRows * uiRowBytes, uiLevelBytes));
        return;
    }
    // Source and destination advance by different steps. Three 3-byte pixels with a pitch of 12
    // copy 9 bytes per row, step the source by 9 and the destination by 12, and leave the padding
    // alone.
    const std::size_t uiCopyBytes = std::min(uiRowBytes, uiPitch);
    for (std::size_t uiRow = 0; uiRow < uiCopyRows; ++uiRow) {
        const std::size_t uiOffset = uiRow * uiRowBytes;
        if (uiOffset >= uiLevelBytes) break;
        std::memcpy(pucDest + uiRow * uiPitch, pucSource + uiOffset, std::min(uiCopyBytes, uiLevelBytes - uiOffset));
    }
}
