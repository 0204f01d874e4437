#include "engine/core/image/NiRowConverter.h"

#include "engine/core/pixels/NiPalette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace {

using F = NiTexelFormat;
using D = NiChannelDescriptor;

// The byte lanes of a 24-bit format's channel masks.
constexpr std::uint32_t kLowByte = 0x0000FF;
constexpr std::uint32_t kMiddleByte = 0x00FF00;
constexpr std::uint32_t kHighByte = 0xFF0000;

std::uint32_t BytesPerPixel(const F& kFormat) { return kFormat.m_ucBitsPerPixel / 8u; }

// A 24-bit format stores blue first when its red sits in the high byte.
bool RedLast(const F& kFormat) { return kFormat.GetChannelMask(F::COMP_RED) == kHighByte; }

void Store(std::uint8_t* pucOut, std::uint32_t uiValue, std::uint32_t uiBytes) {
    for (std::uint32_t i = 0; i < uiBytes; ++i) pucOut[i] = static_cast<std::uint8_t>(uiValue >> (8 * i));
}

std::uint32_t Load(const std::uint8_t* pucIn, std::uint32_t uiBytes) {
    std::uint32_t uiValue = 0;
    for (std::uint32_t i = 0; i < uiBytes && i < 4; ++i) uiValue |= static_cast<std::uint32_t>(pucIn[i]) << (8 * i);
    return uiValue;
}

// Pixels both levels can hold: a level stored smaller than its size asks (which a
// caller's checks rule out) converts only what fits.
std::size_t Pixels(const NiRowJob& kJob, std::uint32_t uiSourceBytes, std::uint32_t uiDestBytes) {
    std::size_t uiCount = static_cast<std::size_t>(kJob.m_uiWidth) * kJob.m_uiHeight;
    if (uiSourceBytes) uiCount = std::min<std::size_t>(uiCount, kJob.m_uiSourceSize / uiSourceBytes);
    if (uiDestBytes) uiCount = std::min<std::size_t>(uiCount, kJob.m_uiDestSize / uiDestBytes);
    return uiCount;
}

// Palette index i of the source, four or eight bits each; a 4-bit level of an odd pixel
// count has no nibble for its last pixel, which reads as index 0.
std::uint32_t IndexAt(const NiRowJob& kJob, bool bFourBit, std::size_t uiPixel) {
    if (!bFourBit) return kJob.m_pucSource[uiPixel];
    const std::size_t uiByte = uiPixel / 2;
    if (uiByte >= kJob.m_uiSourceSize) return 0;
    const std::uint8_t ucByte = kJob.m_pucSource[uiByte];
    return (uiPixel & 1) ? (ucByte & 0x0F) : (ucByte >> 4);
}

std::size_t IndexCount(const NiRowJob& kJob, bool bFourBit) {
    const std::size_t uiPixels = static_cast<std::size_t>(kJob.m_uiWidth) * kJob.m_uiHeight;
    return bFourBit ? uiPixels : std::min<std::size_t>(uiPixels, kJob.m_uiSourceSize);
}

NiPalette::PaletteEntry EntryOf(const NiPalette* pkPalette, std::uint32_t uiIndex) {
    // Indices past the palette's entries name transparent black.
    if (!pkPalette || uiIndex >= pkPalette->GetNumEntries()) return {};
    return pkPalette->GetEntries()[uiIndex];
}

// Every palette entry packed once per level.
template <bool AlphaFromPalette>
std::array<std::uint32_t, 256> PackedPalette(const NiRowJob& kJob, const D& kDest, std::uint32_t uiEntries) {
    std::array<std::uint32_t, 256> kTable{};
    for (std::uint32_t i = 0; i < uiEntries; ++i) {
        const NiPalette::PaletteEntry kEntry = EntryOf(kJob.m_pkPalette, i);
        kTable[i] = AlphaFromPalette ? kDest.Pack(kEntry.m_ucRed, kEntry.m_ucGreen, kEntry.m_ucBlue, kEntry.m_ucAlpha)
                                     : kDest.PackOpaque(kEntry.m_ucRed, kEntry.m_ucGreen, kEntry.m_ucBlue);
    }
    return kTable;
}

template <bool FourBit, bool AlphaFromPalette>
void PaletteToPacked(const NiRowJob& kJob) {
    const D kDest(*kJob.m_pkDestFormat);
    const auto kTable = PackedPalette<AlphaFromPalette>(kJob, kDest, FourBit ? 16 : 256);
    const std::uint32_t uiBytes = BytesPerPixel(*kJob.m_pkDestFormat);
    const std::size_t uiCount = std::min(IndexCount(kJob, FourBit), Pixels(kJob, 0, uiBytes));
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucOut += uiBytes) Store(pucOut, kTable[IndexAt(kJob, FourBit, i)], uiBytes);
}

// 24-bit destinations take the palette's bytes in their own order.
template <bool FourBit>
void PaletteToRgb24(const NiRowJob& kJob) {
    const bool bBlueFirst = RedLast(*kJob.m_pkDestFormat);
    const std::size_t uiCount = std::min(IndexCount(kJob, FourBit), Pixels(kJob, 0, 3));
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucOut += 3) {
        const NiPalette::PaletteEntry kEntry = EntryOf(kJob.m_pkPalette, IndexAt(kJob, FourBit, i));
        pucOut[0] = bBlueFirst ? kEntry.m_ucBlue : kEntry.m_ucRed;
        pucOut[1] = kEntry.m_ucGreen;
        pucOut[2] = bBlueFirst ? kEntry.m_ucRed : kEntry.m_ucBlue;
    }
}

// A descriptor's packing held in locals: the term of one 8-bit value, the same as Pack's
// for that channel (0 for an absent one, whose mask is 0).
struct PackedChannels {
    explicit PackedChannels(const D& kDest) {
        for (unsigned int c = 0; c < 4; ++c) {
            m_auiMask[c] = kDest.m_auiMask[c];
            // Held below 32, so that no shift of a 32-bit word is undefined.
            m_auiShift[c] = kDest.m_aucShift[c] & 31u;
            m_auiScale[c] = kDest.m_aucScale[c];
        }
    }
    std::uint32_t Term(std::uint8_t ucValue, unsigned int c) const {
        return ((static_cast<std::uint32_t>(ucValue) >> m_auiScale[c]) << m_auiShift[c]) & m_auiMask[c];
    }
    // The same for a vector of 8-bit values.
    template <class Words>
    Words Terms(Words kValues, unsigned int c) const {
        return ((kValues >> m_auiScale[c]) << m_auiShift[c]) & m_auiMask[c];
    }
    std::uint32_t m_auiMask[4];
    std::uint32_t m_auiShift[4];
    std::uint32_t m_auiScale[4];
};

// Packing 8-bit channels into a destination that keeps all eight bits of each (no scale)
// only moves bytes: every channel moving by the same distance is one shift and one mask of
// the whole source word, e.g. RGBA to ARGB keeps green and alpha and moves red and blue.
struct ByteMoves {
    explicit ByteMoves(const PackedChannels& kPack) {
        for (unsigned int c = 0; c < 4; ++c) {
            if (kPack.m_auiMask[c] != 0 && kPack.m_auiScale[c] != 0) return;
        }
        for (unsigned int c = 0; c < 4; ++c) {
            const std::uint32_t uiMask = kPack.m_auiMask[c] & (0xFFu << kPack.m_auiShift[c]);
            if (uiMask == 0) continue;
            const int iDistance = static_cast<int>(kPack.m_auiShift[c]) - static_cast<int>(8 * c);
            std::uint32_t g = 0;
            while (g < m_uiCount && m_aiDistance[g] != iDistance) ++g;
            if (g == m_uiCount) {
                m_aiDistance[g] = iDistance;
                m_auiLeft[g] = iDistance > 0 ? static_cast<std::uint32_t>(iDistance) : 0u;
                m_auiRight[g] = iDistance < 0 ? static_cast<std::uint32_t>(-iDistance) : 0u;
                m_auiMask[g] = 0;
                ++m_uiCount;
            }
            m_auiMask[g] |= uiMask;
        }
        m_bUsable = true;
    }
    template <class Words>
    Words Apply(Words kIn) const {
        Words kOut = (kIn << m_auiLeft[0] >> m_auiRight[0]) & m_auiMask[0];
        for (std::uint32_t g = 1; g < m_uiCount; ++g) kOut |= (kIn << m_auiLeft[g] >> m_auiRight[g]) & m_auiMask[g];
        return kOut;
    }
    bool m_bUsable = false;
    std::uint32_t m_uiCount = 0;
    int m_aiDistance[4] = {};
    std::uint32_t m_auiLeft[4] = {};
    std::uint32_t m_auiRight[4] = {};
    std::uint32_t m_auiMask[4] = {};
};

// R8G8B8 and R8G8B8A8 sources into 16 or 32-bit packed destinations.
template <bool SourceAlpha>
void BytesToPacked(const NiRowJob& kJob) {
    const D kDest(*kJob.m_pkDestFormat);
    const std::uint32_t uiIn = SourceAlpha ? 4 : 3;
    const std::uint32_t uiOut = BytesPerPixel(*kJob.m_pkDestFormat);
    const std::size_t uiCount = Pixels(kJob, uiIn, uiOut);
    const std::uint8_t* pucIn = kJob.m_pucSource;
    std::uint8_t* pucOut = kJob.m_pucDest;
    if (uiOut == 4) {
        // The common case (a texture's upload): the channels packed without branches, an
        // absent one through its zero mask, each pixel stored as one word.
        static_assert(std::endian::native == std::endian::little);
        const PackedChannels kPack(kDest);
        const std::uint32_t uiOpaque = SourceAlpha ? 0u : kDest.m_auiMask[D::ALPHA];
        std::size_t i = 0;
        if constexpr (SourceAlpha) {
            // Four pixels at a time: every shift count is the same for all four.
            using Words = std::uint32_t __attribute__((vector_size(16)));
            const ByteMoves kMoves(kPack);
            if (kMoves.m_bUsable) {
                for (; i + 4 <= uiCount; i += 4, pucIn += 16, pucOut += 16) {
                    Words kIn;
                    std::memcpy(&kIn, pucIn, 16);
                    const Words kOut = kMoves.Apply(kIn);
                    std::memcpy(pucOut, &kOut, 16);
                }
            }
            for (; i + 4 <= uiCount; i += 4, pucIn += 16, pucOut += 16) {
                Words kIn;
                std::memcpy(&kIn, pucIn, 16);
                Words kOut = kPack.Terms(kIn & 0xFFu, 0) | kPack.Terms((kIn >> 8) & 0xFFu, 1) |
                             kPack.Terms((kIn >> 16) & 0xFFu, 2) | kPack.Terms(kIn >> 24, 3);
                std::memcpy(pucOut, &kOut, 16);
            }
        }
        for (; i < uiCount; ++i, pucIn += uiIn, pucOut += 4) {
            std::uint32_t uiValue = kPack.Term(pucIn[0], 0) | kPack.Term(pucIn[1], 1) | kPack.Term(pucIn[2], 2) |
                                    (SourceAlpha ? kPack.Term(pucIn[uiIn - 1], 3) : uiOpaque);
            std::memcpy(pucOut, &uiValue, 4);
        }
        return;
    }
    for (std::size_t i = 0; i < uiCount; ++i, pucIn += uiIn, pucOut += uiOut) {
        const std::uint32_t uiValue = SourceAlpha ? kDest.Pack(pucIn[0], pucIn[1], pucIn[2], pucIn[3])
                                                  : kDest.PackOpaque(pucIn[0], pucIn[1], pucIn[2]);
        Store(pucOut, uiValue, uiOut);
    }
}

// Three colour bytes per pixel into a 24-bit destination, exchanging red and blue when
// the two orders differ. `uiIn` is 3 or 4 (the alpha byte is dropped).
void BytesToRgb24(const NiRowJob& kJob, std::uint32_t uiIn, bool bSwap) {
    const std::size_t uiCount = Pixels(kJob, uiIn, 3);
    if (uiIn == 3 && !bSwap) {
        std::memcpy(kJob.m_pucDest, kJob.m_pucSource, uiCount * 3);
        return;
    }
    const std::uint8_t* pucIn = kJob.m_pucSource;
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucIn += uiIn, pucOut += 3) {
        pucOut[0] = bSwap ? pucIn[2] : pucIn[0];
        pucOut[1] = pucIn[1];
        pucOut[2] = bSwap ? pucIn[0] : pucIn[2];
    }
}

void Rgb8ToPacked(const NiRowJob& kJob) { BytesToPacked<false>(kJob); }
void Rgba8ToPacked(const NiRowJob& kJob) { BytesToPacked<true>(kJob); }
void Rgb8ToRgb24(const NiRowJob& kJob) { BytesToRgb24(kJob, 3, RedLast(*kJob.m_pkDestFormat)); }
void Rgba8ToRgb24(const NiRowJob& kJob) { BytesToRgb24(kJob, 4, RedLast(*kJob.m_pkDestFormat)); }
// Other 24-bit sources: their red mask tells their byte order.
void Rgb24ToRgb8(const NiRowJob& kJob) { BytesToRgb24(kJob, 3, RedLast(*kJob.m_pkSourceFormat)); }

void Rgb24ToRgba8(const NiRowJob& kJob) {
    const bool bSwap = RedLast(*kJob.m_pkSourceFormat);
    const std::size_t uiCount = Pixels(kJob, 3, 4);
    const std::uint8_t* pucIn = kJob.m_pucSource;
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucIn += 3, pucOut += 4) {
        pucOut[0] = bSwap ? pucIn[2] : pucIn[0];
        pucOut[1] = pucIn[1];
        pucOut[2] = bSwap ? pucIn[0] : pucIn[2];
        pucOut[3] = 255;
    }
}

// Other 16 and 32-bit sources unpacked channel by channel.
template <bool KeepAlpha>
void PackedToBytes(const NiRowJob& kJob) {
    const D kSource(*kJob.m_pkSourceFormat);
    const std::uint32_t uiIn = BytesPerPixel(*kJob.m_pkSourceFormat);
    const std::uint32_t uiOut = KeepAlpha ? 4 : 3;
    const bool bHasAlpha = kSource.Has(D::ALPHA);
    const std::size_t uiCount = Pixels(kJob, uiIn, uiOut);
    const std::uint8_t* pucIn = kJob.m_pucSource;
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucIn += uiIn, pucOut += uiOut) {
        const std::uint32_t uiPixel = Load(pucIn, uiIn);
        pucOut[0] = kSource.Unpack(uiPixel, D::RED);
        pucOut[1] = kSource.Unpack(uiPixel, D::GREEN);
        pucOut[2] = kSource.Unpack(uiPixel, D::BLUE);
        if (KeepAlpha) pucOut[3] = bHasAlpha ? kSource.Unpack(uiPixel, D::ALPHA) : 255;
    }
}

// Bump maps: U and V (and luminance) bytes packed into the destination's slots.
template <bool Luminance>
void BumpToPacked(const NiRowJob& kJob) {
    const D kDest = D::ForBumpMap(*kJob.m_pkDestFormat);
    const std::uint32_t uiIn = Luminance ? 4 : 2;
    const std::uint32_t uiOut = BytesPerPixel(*kJob.m_pkDestFormat);
    const std::size_t uiCount = Pixels(kJob, uiIn, uiOut);
    const std::uint8_t* pucIn = kJob.m_pucSource;
    std::uint8_t* pucOut = kJob.m_pucDest;
    for (std::size_t i = 0; i < uiCount; ++i, pucIn += uiIn, pucOut += uiOut) {
        const std::uint32_t uiValue = Luminance ? kDest.Pack(pucIn[0], pucIn[1], 0, pucIn[2])
                                                : kDest.PackOpaque(pucIn[0], pucIn[1], 0);
        Store(pucOut, uiValue, uiOut);
    }
}

// R5G5B5A1 and B5G5R5A1 into each other: red and blue change places, green and alpha stay.
void Swap555(const NiRowJob& kJob) {
    const F& kSource = *kJob.m_pkSourceFormat;
    const F& kDest = *kJob.m_pkDestFormat;
    const std::uint32_t uiKeep = kSource.GetChannelMask(F::COMP_GREEN) | kSource.GetChannelMask(F::COMP_ALPHA);
    const std::uint32_t uiRedMask = kSource.GetChannelMask(F::COMP_RED);
    const std::uint32_t uiBlueMask = kSource.GetChannelMask(F::COMP_BLUE);
    const std::uint8_t ucRedIn = kSource.GetChannelShift(F::COMP_RED);
    const std::uint8_t ucBlueIn = kSource.GetChannelShift(F::COMP_BLUE);
    const std::uint8_t ucRedOut = kDest.GetChannelShift(F::COMP_RED);
    const std::uint8_t ucBlueOut = kDest.GetChannelShift(F::COMP_BLUE);
    const std::size_t uiCount = Pixels(kJob, 2, 2);
    for (std::size_t i = 0; i < uiCount; ++i) {
        const std::uint32_t uiPixel = Load(kJob.m_pucSource + i * 2, 2);
        const std::uint32_t uiValue = (uiPixel & uiKeep) | ((uiPixel & uiRedMask) >> ucRedIn << ucRedOut) |
                                      ((uiPixel & uiBlueMask) >> ucBlueIn << ucBlueOut);
        Store(kJob.m_pucDest + i * 2, uiValue, 2);
    }
}

bool IsColour(const F& kFormat) {
    return kFormat.m_iFormat == F::FORMAT_RGB || kFormat.m_iFormat == F::FORMAT_RGBA;
}

bool IsBump(const F& kFormat) {
    return kFormat.m_iFormat == F::FORMAT_BUMP || kFormat.m_iFormat == F::FORMAT_BUMPLUMA;
}

}  // namespace

// --- Channel descriptor -----------------------------------------------------------------------

NiChannelDescriptor::NiChannelDescriptor(const NiTexelFormat& kFormat) {
    Set(RED, kFormat, F::COMP_RED);
    Set(GREEN, kFormat, F::COMP_GREEN);
    Set(BLUE, kFormat, F::COMP_BLUE);
    Set(ALPHA, kFormat, F::COMP_ALPHA);
}

NiChannelDescriptor NiChannelDescriptor::ForBumpMap(const NiTexelFormat& kFormat) {
    NiChannelDescriptor kDescriptor;
    const auto Either = [&](std::int32_t iColour, std::int32_t iBump) {
        return kFormat.FindChannel(iColour) < F::CHANNEL_COUNT ? iColour : iBump;
    };
    kDescriptor.Set(RED, kFormat, Either(F::COMP_RED, F::COMP_BUMP_U));
    kDescriptor.Set(GREEN, kFormat, Either(F::COMP_GREEN, F::COMP_BUMP_V));
    kDescriptor.Set(ALPHA, kFormat, Either(F::COMP_ALPHA, F::COMP_LUMINANCE));
    return kDescriptor;
}

void NiChannelDescriptor::Set(Channel eChannel, const NiTexelFormat& kFormat, std::int32_t iComponent) {
    m_auiMask[eChannel] = kFormat.GetChannelMask(iComponent);
    m_aucShift[eChannel] = kFormat.GetChannelShift(iComponent);
    const std::uint8_t ucBits = kFormat.GetChannelBits(iComponent);
    // 8 - bits: an absent channel scales by 8, one of 8 bits or more by nothing.
    m_aucScale[eChannel] = static_cast<std::uint8_t>(ucBits == 0 ? 8 : (ucBits >= 8 ? 0 : 8 - ucBits));
}

std::uint32_t NiChannelDescriptor::Pack(std::uint8_t ucRed, std::uint8_t ucGreen, std::uint8_t ucBlue,
                                        std::uint8_t ucAlpha) const {
    const std::uint8_t aucValues[4] = {ucRed, ucGreen, ucBlue, ucAlpha};
    std::uint32_t uiPixel = 0;
    for (unsigned int c = 0; c < 4; ++c) {
        if (m_auiMask[c] == 0) continue;
        uiPixel |= (static_cast<std::uint32_t>(aucValues[c] >> m_aucScale[c]) << m_aucShift[c]) & m_auiMask[c];
    }
    return uiPixel;
}

std::uint32_t NiChannelDescriptor::PackOpaque(std::uint8_t ucRed, std::uint8_t ucGreen, std::uint8_t ucBlue) const {
    return Pack(ucRed, ucGreen, ucBlue, 0) | m_auiMask[ALPHA];
}

std::uint8_t NiChannelDescriptor::Unpack(std::uint32_t uiPixel, Channel eChannel) const {
    if (m_auiMask[eChannel] == 0) return 0;
    return static_cast<std::uint8_t>(((uiPixel & m_auiMask[eChannel]) >> m_aucShift[eChannel]) << m_aucScale[eChannel]);
}

// --- Converter choice -------------------------------------------------------------------------

bool NiIsWritable24BitFormat(const NiTexelFormat& kFormat) {
    if (kFormat.m_ucBitsPerPixel != 24) return true;
    const std::uint32_t uiRed = kFormat.GetChannelMask(F::COMP_RED);
    return kFormat.GetChannelMask(F::COMP_GREEN) == kMiddleByte && (uiRed == kLowByte || uiRed == kHighByte);
}

NiRowConverterFunction NiFindRowConverter(const NiTexelFormat& kSource, const NiTexelFormat& kDest) {
    // Pixels are loaded and stored as little-endian words, and the channel shifts of a
    // record stored the other way round count from its top bits.
    if (!kSource.IsLittleEndian() || !kDest.IsLittleEndian()) return nullptr;
    if (kDest.IsCompressed() || kDest.IsPalettised() || !NiIsWritable24BitFormat(kDest)) return nullptr;
    const std::uint8_t ucDestBits = kDest.m_ucBitsPerPixel;
    const bool bDestColour = IsColour(kDest);

    if (kSource.Equals(F::Pal4) || kSource.Equals(F::Pal4Alpha)) {
        if (!bDestColour) return nullptr;
        const bool bAlpha = kSource.Equals(F::Pal4Alpha);
        if (ucDestBits == 24) return &PaletteToRgb24<true>;
        if (ucDestBits == 32) return bAlpha ? &PaletteToPacked<true, true> : &PaletteToPacked<true, false>;
        return nullptr;
    }
    if (kSource.Equals(F::Pal8) || kSource.Equals(F::Pal8Alpha)) {
        if (!bDestColour) return nullptr;
        const bool bAlpha = kSource.Equals(F::Pal8Alpha);
        if (ucDestBits == 24) return &PaletteToRgb24<false>;
        if (ucDestBits == 16 || ucDestBits == 32) {
            return bAlpha ? &PaletteToPacked<false, true> : &PaletteToPacked<false, false>;
        }
        return nullptr;
    }
    if (kSource.Equals(F::R8G8B8) || kSource.Equals(F::R8G8B8A8)) {
        if (!bDestColour) return nullptr;
        const bool bAlpha = kSource.Equals(F::R8G8B8A8);
        if (ucDestBits == 24) return bAlpha ? &Rgba8ToRgb24 : &Rgb8ToRgb24;
        if (ucDestBits == 16 || ucDestBits == 32) return bAlpha ? &Rgba8ToPacked : &Rgb8ToPacked;
        return nullptr;
    }
    if (kSource.Equals(F::U8V8) || kSource.Equals(F::U8V8L8X8)) {
        if (!IsBump(kDest) || (ucDestBits != 16 && ucDestBits != 32)) return nullptr;
        return kSource.Equals(F::U8V8L8X8) ? &BumpToPacked<true> : &BumpToPacked<false>;
    }
    if ((kSource.Equals(F::R5G5B5A1) && kDest.Equals(F::B5G5R5A1)) ||
        (kSource.Equals(F::B5G5R5A1) && kDest.Equals(F::R5G5B5A1))) {
        return &Swap555;
    }
    if (IsColour(kSource) && (kDest.Equals(F::R8G8B8A8) || kDest.Equals(F::R8G8B8))) {
        const bool bAlpha = kDest.Equals(F::R8G8B8A8);
        switch (kSource.m_ucBitsPerPixel) {
            case 16:
            case 32: return bAlpha ? &PackedToBytes<true> : &PackedToBytes<false>;
            case 24: return bAlpha ? &Rgb24ToRgba8 : &Rgb24ToRgb8;
            default: return nullptr;
        }
    }
    return nullptr;
}
