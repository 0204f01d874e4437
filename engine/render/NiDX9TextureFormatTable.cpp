/*
 * Records which texel formats a device accepts for one kind of texture and picks among them. Fill
 * must run before any lookup can succeed; it asks the caller's check about each layout and then
 * settles the default and its image. ChooseFormatForPrefs walks fixed priority lists over the
 * entries present, so its answer depends on both the wishes and the last Fill.
 */
#include "engine/render/NiDX9TextureFormatTable.h"

#include "engine/core/texture/NiTexture.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr std::uint32_t kPalettizedEntry = 6;
constexpr std::uint32_t kPalettizedAlphaEntry = 7;
constexpr std::uint32_t kDefaultImageSize = 4;

}  // namespace

void NiDX9TextureFormatTable::Fill(const FormatCheck& kAccepts) {
    for (std::uint32_t uiIndex = 0; uiIndex < kEntryCount; ++uiIndex) {
        // Skipped entries stay absent, so palette wishes move on to the compressed and 16-bit
        // lists.
        if (uiIndex == kPalettizedEntry || uiIndex == kPalettizedAlphaEntry) continue;
        const std::uint32_t uiCode = NiDX9PixelFormats::TextureLayoutD3DFormat(uiIndex);
        NiTexelFormat kFormat;
        NiDX9PixelFormats::D3DFormatToPixelFormat(uiCode, kFormat);
        // Lets a format handed out by the table be traced back to its entry.
        kFormat.m_iRendererExtra = static_cast<std::int32_t>(uiIndex);
        if (kAccepts(uiCode)) {
            m_akEntries[uiIndex] = kFormat;
        } else {
            // Drops what an earlier Fill may have left, so the table can be refilled with another
            // check.
            m_akEntries[uiIndex].reset();
        }
    }
    // Cleared first: if none of the six candidates is present, GetDefault returns null and no
    // image is made.
    m_uiDefault = kNoDefault;
    m_spDefaultImage = nullptr;
    // The order is the priority: a device that refuses 1 and 0 but takes 2 gets 2. Entries past 5
    // are not considered.
    for (const std::uint32_t uiIndex : {1u, 0u, 2u, 4u, 3u, 5u}) {
        if (m_akEntries[uiIndex]) {
            m_uiDefault = uiIndex;
            break;
        }
    }
    if (const NiTexelFormat* pkDefault = GetDefault()) {
        m_spDefaultImage = new NiPixelData(kDefaultImageSize, kDefaultImageSize, *pkDefault, 1, 1);
        if (std::uint8_t* pucPixels = m_spDefaultImage->GetPixels()) {
            std::memset(pucPixels, 0xFF, m_spDefaultImage->GetSizeInBytes());
        }
    }
}

void NiDX9TextureFormatTable::Clear() {
    for (auto& kEntry : m_akEntries) kEntry.reset();
    m_uiDefault = kNoDefault;
    m_spDefaultImage = nullptr;
}

// The pointer leads into the table itself, so a later Fill or Clear changes what it refers to;
// copy the format to keep it. The bound check also covers kNoDefault, which equals kEntryCount.
const NiTexelFormat* NiDX9TextureFormatTable::GetEntry(std::uint32_t uiIndex) const {
    return uiIndex < kEntryCount && m_akEntries[uiIndex] ? &*m_akEntries[uiIndex] : nullptr;
}

// Earlier blocks rewrite iLayout when their entries are absent, and the switch decides last.
// PALETTIZED_8 with alpha 1 tries 7, then 8, then 3, 4 and 5 as HIGH_COLOR_16.
const NiTexelFormat* NiDX9TextureFormatTable::ChooseFormatForPrefs(const NiTexturePrefs& kPrefs) const {
    std::int32_t iLayout = kPrefs.m_iPixelLayout == NiTexturePrefs::PIX_DEFAULT ? NiTexturePrefs::TRUE_COLOR_32
                                                                                 : kPrefs.m_iPixelLayout;
    const std::int32_t iAlpha = kPrefs.m_iAlphaFormat == NiTexturePrefs::ALPHA_DEFAULT ? 0 : kPrefs.m_iAlphaFormat;

    const auto First = [this](std::initializer_list<std::uint32_t> kOrder) -> const NiTexelFormat* {
        for (const std::uint32_t uiIndex : kOrder) {
            if (const NiTexelFormat* pkEntry = GetEntry(uiIndex)) return pkEntry;
        }
        return nullptr;
    };
    const NiTexelFormat* pkFound = nullptr;

    if (iLayout == NiTexturePrefs::PALETTIZED_8 || iLayout == NiTexturePrefs::PALETTIZED_4) {
        if (iAlpha == 0) pkFound = First({kPalettizedEntry});
        if (iAlpha == 1 || iAlpha == 2) pkFound = First({kPalettizedAlphaEntry});
        if (pkFound) return pkFound;
    }
    if (iLayout == NiTexturePrefs::PALETTIZED_8 || iLayout == NiTexturePrefs::COMPRESSED ||
        iLayout == NiTexturePrefs::PALETTIZED_4) {
        // Alpha 0 and 1 share entry 8; only alpha 2 needs 9.
        if (iAlpha == 0 || iAlpha == 1) pkFound = First({8});
        if (iAlpha == 2) pkFound = First({9});
        if (pkFound) return pkFound;
        iLayout = NiTexturePrefs::HIGH_COLOR_16;
    }
    if (iLayout == NiTexturePrefs::BUMPMAP) {
        // Entry 13 comes first either way; alpha only decides whether 11 or 12 follows.
        pkFound = iAlpha == 0 ? First({13, 11, 12}) : First({13, 12, 11});
        if (pkFound) return pkFound;
        iLayout = NiTexturePrefs::TRUE_COLOR_32;
    }
    switch (iLayout) {
        case NiTexturePrefs::HIGH_COLOR_16:
            // With alpha 0 entries with alpha are a last resort; alpha 2 leaves out entry 3, which
            // alpha 1 accepts.
            if (iAlpha == 0) return First({1, 0, 2, 5, 3, 4});
            if (iAlpha == 1) return First({3, 4, 5});
            if (iAlpha == 2) return First({4, 5});
            return nullptr;
        case NiTexturePrefs::TRUE_COLOR_32:
            if (iAlpha == 0) return First({2, 5, 1, 0, 3, 4});
            if (iAlpha == 1) return First({5, 3, 4});
            if (iAlpha == 2) return First({5, 4});
            return nullptr;
        case 7:
            if (iAlpha == 0) return First({14, 1, 0, 2, 5, 3, 4});
            return First({15, 3, 4, 5});
        // From here on alpha is ignored and the lists stay within 16 to 21, so a device with none
        // of the listed entries gives null, not an ordinary colour format.
        case 8: return First({16, 19, 17, 20, 18, 21});
        case 9: return First({19, 20, 21, 16, 17, 18});
        case 10: return First({17, 20, 18, 21});
        case 11: return First({20, 21, 17, 18});
        case NiTexturePrefs::FLOAT_COLOR_64: return First({18, 21});
        case NiTexturePrefs::FLOAT_COLOR_128: return First({21, 18});
        default: return nullptr;
    }
}
