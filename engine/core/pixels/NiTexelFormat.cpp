/*
 * Defines the standard pixel formats as compile-time constants and converts other descriptions of
 * a pixel into the same record. Descriptions reach that record as colour masks through FromMasks,
 * or from a stream, where files before FULL_RECORD_VERSION go through FromOldMasks and newer ones
 * are read field by field. A record stores channel widths but no positions: masks and shifts are
 * worked out on request by adding up the widths of the lower channels, so channel order is part of
 * the data. ReadFromStream and WriteToStream must keep the same field order for the full record.
 */
#include "engine/core/pixels/NiTexelFormat.h"

#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <numeric>

namespace {

using F = NiTexelFormat;

// Works on a by-value copy and changes only the representation and flag. Component and width stay,
// so the bits per pixel summed by the constructor still hold.
constexpr F WithChannel(F kFormat, unsigned int uiIndex, std::int32_t iRepresentation, std::uint8_t ucFlag) {
    kFormat.m_akChannels[uiIndex].m_iRepresentation = iRepresentation;
    kFormat.m_akChannels[uiIndex].m_ucFlag = ucFlag;
    return kFormat;
}

constexpr F Packed(std::int32_t iFormat, std::int32_t iC0, std::uint8_t ucB0, std::int32_t iC1, std::uint8_t ucB1,
                  std::int32_t iC2, std::uint8_t ucB2, std::int32_t iC3, std::uint8_t ucB3) {
    // Filler bits and empty channels carry no representation; every other channel is a
    // normalised integer.
    const auto Rep = [](std::int32_t iComponent) {
        return iComponent == F::COMP_FILLER || iComponent == F::COMP_EMPTY ? F::REP_UNKNOWN : F::REP_NORM_INT;
    };
    return F(iFormat, iC0, Rep(iC0), ucB0, iC1, Rep(iC1), ucB1, iC2, Rep(iC2), ucB2, iC3, Rep(iC3), ucB3);
}

// The single channel has width 0, so the record's bits per pixel come out as 0. Sizes of block
// formats therefore cannot be computed from that field and need a test such as IsCompressed first.
constexpr F Compressed(std::int32_t iFormat) { return F(iFormat, F::COMP_COMPRESSED, F::REP_COMPRESSED, 0); }

// Where a channel starts, counted from the low bits: the bits of the channels before it.
unsigned int BitsBelow(const F& kFormat, unsigned int uiIndex) {
    // The sum starts from an unsigned int, so it does not wrap at 8 bits. For channel 2 of
    // R8G8B8A8 it gives 8 + 8 = 16; for channel 3 of R32G32B32A32Float it gives 96.
    return std::accumulate(kFormat.m_akChannels, kFormat.m_akChannels + uiIndex, 0u,
                           [](unsigned int uiSum, const F::Channel& kChannel) { return uiSum + kChannel.m_ucBits; });
}

}  // namespace

// With constinit these records are filled in before any run-time initialisation, so static objects
// in other source files may copy them whatever their start-up order.
constinit const F F::Pal4(FORMAT_PAL, COMP_INDEX, REP_INDEX, 4);
// Differs from Pal4 in the format code alone; the index channel and the 4 bits per pixel are the
// same.
constinit const F F::Pal4Alpha(FORMAT_PALALPHA, COMP_INDEX, REP_INDEX, 4);
constinit const F F::Pal8(FORMAT_PAL, COMP_INDEX, REP_INDEX, 8);
constinit const F F::Pal8Alpha(FORMAT_PALALPHA, COMP_INDEX, REP_INDEX, 8);
constinit const F F::R8G8B8A8 = Packed(FORMAT_RGBA, COMP_RED, 8, COMP_GREEN, 8, COMP_BLUE, 8, COMP_ALPHA, 8);
constinit const F F::R8G8B8 = Packed(FORMAT_RGB, COMP_RED, 8, COMP_GREEN, 8, COMP_BLUE, 8, COMP_EMPTY, 0);
constinit const F F::R5G5B5A1 = Packed(FORMAT_RGBA, COMP_RED, 5, COMP_GREEN, 5, COMP_BLUE, 5, COMP_ALPHA, 1);
constinit const F F::B5G5R5A1 = Packed(FORMAT_RGBA, COMP_BLUE, 5, COMP_GREEN, 5, COMP_RED, 5, COMP_ALPHA, 1);
constinit const F F::U8V8 = Packed(FORMAT_BUMP, COMP_BUMP_U, 8, COMP_BUMP_V, 8, COMP_EMPTY, 0, COMP_EMPTY, 0);
// The luminance and filler channels of this one format carry a cleared channel flag.
constinit const F F::U8V8L8X8 = WithChannel(
    WithChannel(Packed(FORMAT_BUMPLUMA, COMP_BUMP_U, 8, COMP_BUMP_V, 8, COMP_LUMINANCE, 8, COMP_FILLER, 8), 2,
                REP_NORM_INT, 0),
    3, REP_UNKNOWN, 0);
constinit const F F::Dxt1 = Compressed(FORMAT_DXT1);
constinit const F F::Dxt3 = Compressed(FORMAT_DXT3);
constinit const F F::Dxt5 = Compressed(FORMAT_DXT5);
// The widths add up to 128, which still fits the 8-bit bits-per-pixel field.
constinit const F F::R32G32B32A32Float(FORMAT_RGBA, COMP_RED, REP_FLOAT, 32, COMP_GREEN, REP_FLOAT, 32, COMP_BLUE,
                                       REP_FLOAT, 32, COMP_ALPHA, REP_FLOAT, 32);
constinit const F F::R16G16B16A16Half(FORMAT_RGBA, COMP_RED, REP_HALF, 16, COMP_GREEN, REP_HALF, 16, COMP_BLUE,
                                      REP_HALF, 16, COMP_ALPHA, REP_HALF, 16);
constinit const F F::R32Float(FORMAT_ONE_CHANNEL, COMP_RED, REP_FLOAT, 32);
constinit const F F::R16G16Half(FORMAT_TWO_CHANNEL, COMP_RED, REP_HALF, 16, COMP_GREEN, REP_HALF, 16);
constinit const F F::R32G32Float(FORMAT_TWO_CHANNEL, COMP_RED, REP_FLOAT, 32, COMP_GREEN, REP_FLOAT, 32);
constinit const F F::R16Half(FORMAT_ONE_CHANNEL, COMP_RED, REP_HALF, 16);
// Mono8 and A8 have the same format code and width. Only the channel's component separates them,
// so a comparison that skipped the channels would mix them up.
constinit const F F::Mono8(FORMAT_ONE_CHANNEL, COMP_MONO, REP_NORM_INT, 8);
constinit const F F::A8(FORMAT_ONE_CHANNEL, COMP_ALPHA, REP_NORM_INT, 8);
constinit const F F::B2G3R3X2 = Packed(FORMAT_RGB, COMP_BLUE, 2, COMP_GREEN, 3, COMP_RED, 3, COMP_FILLER, 2);
constinit const F F::B2G3R3A8 = Packed(FORMAT_RGBA, COMP_BLUE, 2, COMP_GREEN, 3, COMP_RED, 3, COMP_ALPHA, 8);
constinit const F F::R5G5B5X1 = Packed(FORMAT_RGB, COMP_RED, 5, COMP_GREEN, 5, COMP_BLUE, 5, COMP_FILLER, 1);
constinit const F F::B5G5R5X1 = Packed(FORMAT_RGB, COMP_BLUE, 5, COMP_GREEN, 5, COMP_RED, 5, COMP_FILLER, 1);
// Blue takes bits 0 to 4, green 5 to 10 and red 11 to 15. That gives the masks 0x001F, 0x07E0 and
// 0xF800, the same ones FromOldMasks matches for this format.
constinit const F F::B5G6R5 = Packed(FORMAT_RGB, COMP_BLUE, 5, COMP_GREEN, 6, COMP_RED, 5, COMP_EMPTY, 0);
constinit const F F::B4G4R4A4 = Packed(FORMAT_RGBA, COMP_BLUE, 4, COMP_GREEN, 4, COMP_RED, 4, COMP_ALPHA, 4);
// Unlike the other fillers, this one is described as a normalised integer.
constinit const F F::B4G4R4X4 =
    WithChannel(Packed(FORMAT_RGB, COMP_BLUE, 4, COMP_GREEN, 4, COMP_RED, 4, COMP_FILLER, 4), 3, REP_NORM_INT, 1);
constinit const F F::B8G8R8 = Packed(FORMAT_RGB, COMP_BLUE, 8, COMP_GREEN, 8, COMP_RED, 8, COMP_EMPTY, 0);
constinit const F F::B8G8R8A8 = Packed(FORMAT_RGBA, COMP_BLUE, 8, COMP_GREEN, 8, COMP_RED, 8, COMP_ALPHA, 8);
constinit const F F::B8G8R8X8 = Packed(FORMAT_RGB, COMP_BLUE, 8, COMP_GREEN, 8, COMP_RED, 8, COMP_FILLER, 8);

// The table holds addresses of the static records, so the pointers stay valid for the whole run.
// The count follows the table's size, but a new standard format has to be added to the table by
// hand to be listed.
const NiTexelFormat* const* NiTexelFormat::GetStandardFormats(unsigned int& ruiCount) {
    static const NiTexelFormat* const s_apkFormats[] = {
        &Pal4,     &Pal4Alpha, &Pal8,        &Pal8Alpha,         &R8G8B8A8,         &R8G8B8,   &R5G5B5A1,
        &B5G5R5A1, &U8V8,      &U8V8L8X8,    &Dxt1,              &Dxt3,             &Dxt5,     &R32G32B32A32Float,
        &R16G16B16A16Half,     &R32Float,    &R16G16Half,        &R32G32Float,      &R16Half,  &Mono8,
        &A8,       &B2G3R3X2,  &B2G3R3A8,    &R5G5B5X1,          &B5G5R5X1,         &B5G6R5,   &B4G4R4A4,
        &B4G4R4X4, &B8G8R8,    &B8G8R8A8,    &B8G8R8X8};
    ruiCount = static_cast<unsigned int>(std::size(s_apkFormats));
    return s_apkFormats;
}

// Only the order and the width of each mask are kept, and positions are later derived from the
// widths. The masks should therefore be disjoint and follow one another from bit 0. For red
// 0xF800, green 0x07E0, blue 0x001F, alpha 0 and 16 bits, sorting gives blue 5, green 6, red 5,
// and the result equals B5G6R5.
NiTexelFormat NiTexelFormat::FromMasks(std::uint8_t ucBitsPerPixel, std::uint32_t uiRed, std::uint32_t uiGreen,
                                       std::uint32_t uiBlue, std::uint32_t uiAlpha) {
    struct Entry {
        std::int32_t iComponent;
        std::uint32_t uiMask;
    };
    Entry akColours[3] = {{COMP_RED, uiRed}, {COMP_GREEN, uiGreen}, {COMP_BLUE, uiBlue}};
    // Stable: equal masks keep red, green, blue order.
    std::stable_sort(std::begin(akColours), std::end(akColours),
                     [](const Entry& kA, const Entry& kB) { return kA.uiMask < kB.uiMask; });
    // Starts as the Pal8 record, whose first channel is a palette index. Every channel is
    // overwritten below, either by Add or by the final fill.
    NiTexelFormat kFormat;
    kFormat.m_iFormat = uiAlpha != 0 ? FORMAT_RGBA : FORMAT_RGB;
    // Taken as given, not summed from the masks. With 32 bits and three 8-bit colour masks the
    // record says 32, and its fourth channel is empty, not filler, so it does not equal B8G8R8X8.
    kFormat.m_ucBitsPerPixel = ucBitsPerPixel;
    unsigned int uiChannel = 0;
    const auto Add = [&](std::int32_t iComponent, std::uint32_t uiMask) {
        // An absent colour takes no slot, so the used channels stay packed at the front. With at
        // most four calls to Add, the index cannot run past the channel array.
        if (uiMask == 0) return;
        const auto ucBits = static_cast<std::uint8_t>(std::popcount(uiMask));
        kFormat.m_akChannels[uiChannel++] = {iComponent, REP_NORM_INT, ucBits, 1};
    };
    for (const Entry& kEntry : akColours) Add(kEntry.iComponent, kEntry.uiMask);
    Add(COMP_ALPHA, uiAlpha);
    std::fill(kFormat.m_akChannels + uiChannel, std::end(kFormat.m_akChannels), Channel{});
    return kFormat;
}

NiTexelFormat NiTexelFormat::FromOldMasks(std::int32_t iFormat, std::uint8_t ucBitsPerPixel, std::uint32_t uiRed,
                                          std::uint32_t uiGreen, std::uint32_t uiBlue, std::uint32_t uiAlpha) {
    const auto Masks = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
        return uiRed == r && uiGreen == g && uiBlue == b && uiAlpha == a;
    };
    // Masks decide only for the RGB and RGBA codes. Palette codes look at the bits per pixel
    // alone, and the block-compressed and bump codes are accepted without checking either.
    switch (iFormat) {
        case FORMAT_RGB:
            if (ucBitsPerPixel == 16 && Masks(0xF800, 0x07E0, 0x001F, 0)) return B5G6R5;
            if (ucBitsPerPixel == 24 && Masks(0x0000FF, 0x00FF00, 0xFF0000, 0)) return R8G8B8;
            if (ucBitsPerPixel == 24 && Masks(0xFF0000, 0x00FF00, 0x0000FF, 0)) return B8G8R8;
            break;
        case FORMAT_RGBA:
            // A red mask of 0x001F puts red in the lowest five bits, hence the name that starts
            // with R; the next line has red and blue swapped.
            if (ucBitsPerPixel == 16 && Masks(0x001F, 0x03E0, 0x7C00, 0x8000)) return R5G5B5A1;
            if (ucBitsPerPixel == 16 && Masks(0x7C00, 0x03E0, 0x001F, 0x8000)) return B5G5R5A1;
            if (ucBitsPerPixel == 16 && Masks(0x0F00, 0x00F0, 0x000F, 0xF000)) return B4G4R4A4;
            if (ucBitsPerPixel == 32 && Masks(0xFF0000, 0xFF00, 0xFF, 0xFF000000)) return B8G8R8A8;
            // Takes every other 32-bit RGBA layout whatever its masks, so it must stay after the
            // B8G8R8A8 test, which it would otherwise hide.
            if (ucBitsPerPixel == 32) return R8G8B8A8;
            break;
        case FORMAT_PAL:
            if (ucBitsPerPixel == 8) return Pal8;
            break;
        case FORMAT_PALALPHA:
            if (ucBitsPerPixel == 8) return Pal8Alpha;
            break;
        case FORMAT_DXT1: return Dxt1;
        case FORMAT_DXT3: return Dxt3;
        case FORMAT_DXT5: return Dxt5;
        case FORMAT_BUMP: return U8V8;
        case FORMAT_BUMPLUMA: return U8V8L8X8;
        default: break;
    }
    NiTexelFormat kUnknown;
    kUnknown.m_iFormat = FORMAT_UNKNOWN;
    kUnknown.m_ucBitsPerPixel = ucBitsPerPixel;
    // The default record begins with a palette index channel; without this reset an unknown format
    // would still answer FindChannel for COMP_INDEX.
    for (Channel& kChannel : kUnknown.m_akChannels) kChannel = Channel{COMP_EMPTY, REP_UNKNOWN, 0, 1};
    return kUnknown;
}

unsigned int NiTexelFormat::FindChannel(std::int32_t iComponent) const {
    const auto HasComponent = [iComponent](const Channel& kChannel) { return kChannel.m_iComponent == iComponent; };
    const Channel* pkFound = std::find_if(std::begin(m_akChannels), std::end(m_akChannels), HasComponent);
    // When nothing matches, the search ends one past the array and the difference is 4, which is
    // CHANNEL_COUNT. Callers must test for that before indexing.
    return static_cast<unsigned int>(pkFound - m_akChannels);
}

std::uint8_t NiTexelFormat::GetChannelBits(std::int32_t iComponent) const {
    const unsigned int uiIndex = FindChannel(iComponent);
    return uiIndex < CHANNEL_COUNT ? m_akChannels[uiIndex].m_ucBits : 0;
}

std::uint8_t NiTexelFormat::GetChannelShift(std::int32_t iComponent) const {
    const unsigned int uiIndex = FindChannel(iComponent);
    // A missing channel gives 0, just as a channel in the lowest bits does; FindChannel tells the
    // two apart.
    if (uiIndex == CHANNEL_COUNT) return 0;
    unsigned int uiShift = BitsBelow(*this, uiIndex);
    // Big-endian records count from the other end. Red of R8G8B8A8 has 0 bits below it and gets
    // the shift 32 - 8 - 0 = 24.
    if (!IsLittleEndian()) uiShift = m_ucBitsPerPixel - m_akChannels[uiIndex].m_ucBits - uiShift;
    return static_cast<std::uint8_t>(uiShift);
}

std::uint32_t NiTexelFormat::GetChannelMask(std::int32_t iComponent) const {
    const unsigned int uiIndex = FindChannel(iComponent);
    if (uiIndex == CHANNEL_COUNT) return 0;
    const unsigned int uiShift = BitsBelow(*this, uiIndex);
    const unsigned int uiBits = m_akChannels[uiIndex].m_ucBits;
    // Wide channels of the float formats reach past 32 bits; the mask keeps the low word.
    const std::uint64_t ulOnes = uiBits >= 64 ? ~0ull : (1ull << uiBits) - 1;
    // Green of B5G6R5 has 5 bits below it and 6 of its own: 0x3F shifted by 5 is 0x07E0. Shifting
    // a 64-bit value by 64 or more is undefined, and blue of R32G32B32A32Float starts at 64, so
    // such channels give 0.
    const std::uint32_t uiMask = uiShift >= 64 ? 0 : static_cast<std::uint32_t>(ulOnes << uiShift);
    if (IsLittleEndian()) return uiMask;
    // After the byte swap the pixel's bytes sit at the top of the word, and the unused low part is
    // shifted out. For red of big-endian R8G8B8, 0xFF becomes 0xFF000000 and then, shifted by 8,
    // 0xFF0000. A record of 0 bits per pixel would need a shift by 32, which is undefined, so it
    // returns 0.
    const unsigned int uiDrop = m_ucBitsPerPixel <= 32 ? 32u - m_ucBitsPerPixel : 0u;
    return uiDrop >= 32 ? 0 : __builtin_bswap32(uiMask) >> uiDrop;
}

// Because NO_RENDERER_FORMAT matches anything, equality is not transitive: records with renderer
// formats 5 and 7 both equal one with -1 but not each other. Do not use it to group records or as
// a key for lookup.
bool NiTexelFormat::Equals(const NiTexelFormat& kOther) const {
    if (m_iFormat != kOther.m_iFormat || m_ucFlags != kOther.m_ucFlags || m_iExtra != kOther.m_iExtra ||
        m_ucBitsPerPixel != kOther.m_ucBitsPerPixel) {
        return false;
    }
    if (m_iRendererFormat != kOther.m_iRendererFormat && m_iRendererFormat != NO_RENDERER_FORMAT &&
        kOther.m_iRendererFormat != NO_RENDERER_FORMAT) {
        return false;
    }
    return std::equal(std::begin(m_akChannels), std::end(m_akChannels), std::begin(kOther.m_akChannels));
}

// Overwrites the record as it reads, and a false result does not bring the former contents back.
bool NiTexelFormat::ReadFromStream(NiObjectStream& kStream) {
    if (kStream.GetFileVersion() < FULL_RECORD_VERSION) {
        std::uint32_t uiFormat = 0;
        std::uint32_t auiMasks[4] = {};
        std::uint32_t uiBitsPerPixel = 0;
        std::uint32_t auiIgnored[3] = {};
        kStream.ReadValue(uiFormat);
        kStream.ReadArray(auiMasks, 4);
        kStream.ReadValue(uiBitsPerPixel);
        // The ignored values still have to be read, in the right number for the version, or
        // whatever follows the record would be read from the wrong place.
        const std::uint32_t uiIgnored = kStream.GetFileVersion() >= OLD_EXTRA_VALUE_VERSION ? 3 : 2;
        const bool bRead = kStream.ReadArray(auiIgnored, uiIgnored);
        *this = FromOldMasks(static_cast<std::int32_t>(uiFormat), static_cast<std::uint8_t>(uiBitsPerPixel),
                             auiMasks[0], auiMasks[1], auiMasks[2], auiMasks[3]);
        return bRead;
    }
    std::uint32_t uiValue = 0;
    kStream.ReadValue(uiValue);
    // Signed fields pass through an unsigned value and are cast back, so NO_RENDERER_FORMAT
    // travels as 0xFFFFFFFF and returns as -1.
    m_iFormat = static_cast<std::int32_t>(uiValue);
    kStream.ReadValue(m_ucBitsPerPixel);
    kStream.ReadValue(uiValue);
    m_iRendererFormat = static_cast<std::int32_t>(uiValue);
    kStream.ReadValue(uiValue);
    m_iRendererExtra = static_cast<std::int32_t>(uiValue);
    kStream.ReadValue(m_ucFlags);
    kStream.ReadValue(uiValue);
    m_iExtra = static_cast<std::int32_t>(uiValue);
    bool bRead = true;
    for (Channel& kChannel : m_akChannels) {
        kStream.ReadValue(uiValue);
        kChannel.m_iComponent = static_cast<std::int32_t>(uiValue);
        kStream.ReadValue(uiValue);
        kChannel.m_iRepresentation = static_cast<std::int32_t>(uiValue);
        kStream.ReadValue(kChannel.m_ucBits);
        bRead = kStream.ReadValue(kChannel.m_ucFlag);
        // Channels are compared field by field, flag included, so any non-zero byte becomes 1 to
        // match the flag the constructors set.
        kChannel.m_ucFlag = kChannel.m_ucFlag != 0 ? 1 : 0;
    }
    return bRead;
}

// Does not look at the stream's version, so what it writes can be read back only under a file
// version of at least FULL_RECORD_VERSION.
void NiTexelFormat::WriteToStream(NiObjectStream& kStream) const {
    kStream.WriteValue(static_cast<std::uint32_t>(m_iFormat));
    kStream.WriteValue(m_ucBitsPerPixel);
    kStream.WriteValue(static_cast<std::uint32_t>(m_iRendererFormat));
    kStream.WriteValue(static_cast<std::uint32_t>(m_iRendererExtra));
    kStream.WriteValue(m_ucFlags);
    kStream.WriteValue(static_cast<std::uint32_t>(m_iExtra));
    for (const Channel& kChannel : m_akChannels) {
        kStream.WriteValue(static_cast<std::uint32_t>(kChannel.m_iComponent));
        kStream.WriteValue(static_cast<std::uint32_t>(kChannel.m_iRepresentation));
        kStream.WriteValue(kChannel.m_ucBits);
        kStream.WriteValue(kChannel.m_ucFlag);
    }
}
