/*
 * Translates between device format numbers and NiTexelFormat records in both directions. From a
 * device format, a switch finds a constant record, which is copied and then stamped with the
 * device format as its renderer hint. The other way, a set hint is the answer at once; without
 * one, the format code picks a branch that tells formats apart by bits per pixel, channel masks or
 * channel widths. Some device formats share a record, so the hint is what makes the round trip
 * exact. A separate constant table answers for the texture layout entries.
 */
#include "engine/render/NiDX9PixelFormats.h"

#include "platform/gfx/GfxCodes.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace NiDX9PixelFormats {

namespace {

using F = NiTexelFormat;
constexpr std::int32_t N = F::REP_NORM_INT;
constexpr std::int32_t X = F::REP_UNKNOWN;

// Used when FindStaticFormat knows no record, so that the caller's record is still overwritten and
// keeps nothing from earlier use.
constexpr F Unknown() { return F(F::FORMAT_UNKNOWN, F::COMP_EMPTY, X, 0); }

// Device formats the engine's standard list does not have; channels from the low bits up.
constexpr F kR3G3B2(F::FORMAT_RGB, F::COMP_BLUE, N, 2, F::COMP_GREEN, N, 3, F::COMP_RED, N, 3);
// Red fills bits 0 to 9, so its mask is 0x3FF, the value RgbaToD3D looks for.
constexpr F kR10G10B10A2(F::FORMAT_RGBA, F::COMP_RED, N, 10, F::COMP_GREEN, N, 10, F::COMP_BLUE, N, 10,
                         F::COMP_ALPHA, N, 2);
// Blue and green come first and push red up to bits 20 to 29, mask 0x3FF00000; that alone
// separates this record from the one above.
constexpr F kB10G10R10A2(F::FORMAT_RGBA, F::COMP_BLUE, N, 10, F::COMP_GREEN, N, 10, F::COMP_RED, N, 10,
                         F::COMP_ALPHA, N, 2);
// The top byte is filler and not alpha, hence FORMAT_RGB: RgbToD3D finds it by the red mask
// 0x000000FF.
constexpr F kR8G8B8X8(F::FORMAT_RGB, F::COMP_RED, N, 8, F::COMP_GREEN, N, 8, F::COMP_BLUE, N, 8, F::COMP_FILLER,
                      X, 8);
// Green in the low half: red's mask is 0xFFFF0000, which is how the conversion knows it.
constexpr F kG16R16(F::FORMAT_RGB, F::COMP_GREEN, N, 16, F::COMP_RED, N, 16);
// PixelFormatToD3DFormat has no case for this format code, so the way back to A8P8 is the renderer
// hint.
constexpr F kA8P8(F::FORMAT_PALALPHA, F::COMP_INDEX, F::REP_INDEX, 8, F::COMP_ALPHA, N, 8);
// With no red channel, RgbToD3D can tell the luminance formats from colour formats of the same
// size.
constexpr F kL8(F::FORMAT_RGB, F::COMP_LUMINANCE, N, 8);
constexpr F kL16(F::FORMAT_RGB, F::COMP_LUMINANCE, N, 16);
constexpr F kA8L8(F::FORMAT_RGBA, F::COMP_LUMINANCE, N, 8, F::COMP_ALPHA, N, 8);
// Luminance sits in the low four bits, which gives the mask 0x0F that RgbaToD3D tests.
constexpr F kA4L4(F::FORMAT_RGBA, F::COMP_LUMINANCE, N, 4, F::COMP_ALPHA, N, 4);
constexpr F kL6V5U5(F::FORMAT_BUMPLUMA, F::COMP_BUMP_U, N, 5, F::COMP_BUMP_V, N, 5, F::COMP_LUMINANCE, N, 6);
// The last two channels are marked empty but keep their widths, so the four still add up to 32
// bits.
constexpr F kQ8W8V8U8(F::FORMAT_BUMP, F::COMP_BUMP_U, N, 8, F::COMP_BUMP_V, N, 8, F::COMP_EMPTY, X, 8,
                      F::COMP_EMPTY, X, 8);
constexpr F kV16U16(F::FORMAT_BUMP, F::COMP_BUMP_U, N, 16, F::COMP_BUMP_V, N, 16);
constexpr F kA2W10V10U10(F::FORMAT_BUMP, F::COMP_BUMP_U, N, 10, F::COMP_BUMP_V, N, 10, F::COMP_EMPTY, X, 10,
                         F::COMP_ALPHA, N, 2);
constexpr F kQ16W16V16U16(F::FORMAT_BUMP, F::COMP_BUMP_U, N, 16, F::COMP_BUMP_V, N, 16, F::COMP_EMPTY, X, 16,
                          F::COMP_EMPTY, X, 16);
constexpr F kCxV8U8(F::FORMAT_BUMP, F::COMP_BUMP_U, N, 8, F::COMP_BUMP_V, N, 8);
constexpr F kD16(F::FORMAT_DEPTH_STENCIL, F::COMP_DEPTH, N, 16);
constexpr F kD32(F::FORMAT_DEPTH_STENCIL, F::COMP_DEPTH, N, 32);
constexpr F kD15S1(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 1, F::COMP_DEPTH, N, 15);
constexpr F kD24S8(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 8, F::COMP_DEPTH, N, 24);
// The spare byte is filler, so the stencil width reads 0 and DepthToD3D decides by the 24 depth
// bits.
constexpr F kD24X8(F::FORMAT_DEPTH_STENCIL, F::COMP_FILLER, X, 8, F::COMP_DEPTH, N, 24);
constexpr F kD24X4S4(F::FORMAT_DEPTH_STENCIL, F::COMP_STENCIL, N, 4, F::COMP_FILLER, X, 4, F::COMP_DEPTH, N, 24);
constexpr F kD32F(F::FORMAT_DEPTH_STENCIL, F::COMP_DEPTH, F::REP_FLOAT, 32);

// The pointers lead to shared constants, so D3DFormatToPixelFormat copies the record before it
// writes a hint.
const F* FindStaticFormat(std::uint32_t d3dFormat) {
    switch (d3dFormat) {
        case gfx::kFormatR8G8B8: return &F::B8G8R8;
        case gfx::kFormatA8R8G8B8: return &F::B8G8R8A8;
        case gfx::kFormatX8R8G8B8: return &F::B8G8R8X8;
        case gfx::kFormatR5G6B5: return &F::B5G6R5;
        case gfx::kFormatX1R5G5B5: return &F::B5G5R5X1;
        case gfx::kFormatA1R5G5B5: return &F::B5G5R5A1;
        case gfx::kFormatA4R4G4B4: return &F::B4G4R4A4;
        case gfx::kFormatR3G3B2: return &kR3G3B2;
        case gfx::kFormatA8: return &F::A8;
        case gfx::kFormatA8R3G3B2: return &F::B2G3R3A8;
        case gfx::kFormatX4R4G4B4: return &F::B4G4R4X4;
        case gfx::kFormatA2B10G10R10: return &kR10G10B10A2;
        case gfx::kFormatA8B8G8R8: return &F::R8G8B8A8;
        case gfx::kFormatX8B8G8R8: return &kR8G8B8X8;
        case gfx::kFormatG16R16: return &kG16R16;
        case gfx::kFormatA2R10G10B10: return &kB10G10R10A2;
        case gfx::kFormatA16B16G16R16: return &F::R16G16B16A16Half;
        case gfx::kFormatA8P8: return &kA8P8;
        case gfx::kFormatP8: return &F::Pal8;
        case gfx::kFormatL8: return &kL8;
        case gfx::kFormatA8L8: return &kA8L8;
        case gfx::kFormatA4L4: return &kA4L4;
        case gfx::kFormatV8U8: return &F::U8V8;
        case gfx::kFormatL6V5U5: return &kL6V5U5;
        case gfx::kFormatX8L8V8U8: return &F::U8V8L8X8;
        case gfx::kFormatQ8W8V8U8: return &kQ8W8V8U8;
        case gfx::kFormatV16U16: return &kV16U16;
        case gfx::kFormatA2W10V10U10: return &kA2W10V10U10;
        // Shares its record with plain D16 below; the two differ in the hint alone.
        case gfx::kFormatD16Lockable: return &kD16;
        case gfx::kFormatD32: return &kD32;
        case gfx::kFormatD15S1: return &kD15S1;
        case gfx::kFormatD24S8: return &kD24S8;
        case gfx::kFormatD24X8: return &kD24X8;
        case gfx::kFormatD24X4S4: return &kD24X4S4;
        case gfx::kFormatD16: return &kD16;
        case gfx::kFormatL16: return &kL16;
        case gfx::kFormatD32FLockable: return &kD32F;
        // Float depth with stencil shares the float-depth record; the hint tells them apart.
        case gfx::kFormatD24FS8: return &kD32F;
        case gfx::kFormatQ16W16V16U16: return &kQ16W16V16U16;
        case gfx::kFormatR16F: return &F::R16Half;
        case gfx::kFormatG16R16F: return &F::R16G16Half;
        case gfx::kFormatA16B16G16R16F: return &F::R16G16B16A16Half;
        case gfx::kFormatR32F: return &F::R32Float;
        case gfx::kFormatG32R32F: return &F::R32G32Float;
        case gfx::kFormatA32B32G32R32F: return &F::R32G32B32A32Float;
        case gfx::kFormatCxV8U8: return &kCxV8U8;
        case gfx::kFormatDxt1: return &F::Dxt1;
        case gfx::kFormatDxt3: return &F::Dxt3;
        case gfx::kFormatDxt5: return &F::Dxt5;
        default: return nullptr;
    }
}

// FindChannel answers CHANNEL_COUNT for a component the format lacks.
bool HasChannel(const F& kFormat, std::int32_t iComponent) {
    return kFormat.FindChannel(iComponent) != F::CHANNEL_COUNT;
}

// The device format listed for the format's red mask; 0 when none is.
std::uint32_t ByRedMask(const F& kFormat, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> kMasks) {
    // Red is enough to choose by because the formats in one list place it differently: among the
    // 16-bit ones, 0xF800 is 5-6-5, 0x7C00 is 5-5-5 and 0x0F00 is 4-4-4.
    const std::uint32_t uiRed = kFormat.GetChannelMask(F::COMP_RED);
    for (const auto& [uiMask, uiFormat] : kMasks) {
        if (uiRed == uiMask) return uiFormat;
    }
    return 0;
}

// Bits per pixel narrow the choice first, then the red channel settles it. A layout that matches
// no listed mask gives 0, not a near match.
std::uint32_t RgbToD3D(const F& kFormat) {
    switch (kFormat.m_ucBitsPerPixel) {
        case 8:
            if (!HasChannel(kFormat, F::COMP_RED)) return gfx::kFormatL8;
            return ByRedMask(kFormat, {{0xE0, gfx::kFormatR3G3B2}});
        case 16:
            if (!HasChannel(kFormat, F::COMP_RED)) return gfx::kFormatL16;
            return ByRedMask(kFormat, {{0xF800, gfx::kFormatR5G6B5},
                                       {0x7C00, gfx::kFormatX1R5G5B5},
                                       {0x0F00, gfx::kFormatX4R4G4B4}});
        case 24: return gfx::kFormatR8G8B8;
        case 32:
            return ByRedMask(kFormat, {{0x00FF0000, gfx::kFormatX8R8G8B8},
                                       {0x000000FF, gfx::kFormatX8B8G8R8},
                                       {0xFFFF0000, gfx::kFormatG16R16}});
        default: return 0;
    }
}

std::uint32_t RgbaToD3D(const F& kFormat) {
    switch (kFormat.m_ucBitsPerPixel) {
        case 8:
            if (!HasChannel(kFormat, F::COMP_LUMINANCE)) return gfx::kFormatA8;
            // Eight bits with luminance must be four and four; a luminance mask other than 0x0F
            // has no device format here.
            return kFormat.GetChannelMask(F::COMP_LUMINANCE) == 0x0F ? gfx::kFormatA4L4 : 0u;
        case 16:
            if (!HasChannel(kFormat, F::COMP_RED)) return gfx::kFormatA8L8;
            return ByRedMask(kFormat, {{0x7C00, gfx::kFormatA1R5G5B5},
                                       {0x0F00, gfx::kFormatA4R4G4B4},
                                       {0xE0, gfx::kFormatA8R3G3B2}});
        case 32:
            return ByRedMask(kFormat, {{0x00FF0000, gfx::kFormatA8R8G8B8},
                                       {0x3FF, gfx::kFormatA2B10G10R10},
                                       {0xFF, gfx::kFormatA8B8G8R8},
                                       {0x3FF00000, gfx::kFormatA2R10G10B10}});
        // At 64 and 128 bits the width alone decides, with no look at the channels.
        case 64: return gfx::kFormatA16B16G16R16F;
        case 128: return gfx::kFormatA32B32G32R32F;
        default: return 0;
    }
}

// The device format listed for the format's bits per pixel; 0 when none is.
std::uint32_t ByBits(const F& kFormat, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> kFormats) {
    for (const auto& [uiBits, uiFormat] : kFormats) {
        if (kFormat.m_ucBitsPerPixel == uiBits) return uiFormat;
    }
    return 0;
}

// Works from widths alone: 16 bits with 1 stencil bit is D15S1, 32 bits with 8 stencil bits is
// D24S8. Sizes other than 16 and 32 give 0.
std::uint32_t DepthToD3D(const F& kFormat) {
    const std::uint32_t uiStencil = kFormat.GetChannelBits(F::COMP_STENCIL);
    if (kFormat.m_ucBitsPerPixel == 16) return uiStencil == 1 ? gfx::kFormatD15S1 : gfx::kFormatD16;
    if (kFormat.m_ucBitsPerPixel != 32) return 0;
    if (uiStencil == 4) return gfx::kFormatD24X4S4;
    if (uiStencil == 8) return gfx::kFormatD24S8;
    // Tested after the stencil widths, because D24S8 and D24X4S4 have 24 depth bits too and would
    // otherwise be taken for D24X8.
    if (kFormat.GetChannelBits(F::COMP_DEPTH) == 24) return gfx::kFormatD24X8;
    return gfx::kFormatD32;
}

// The position is the entry index, so the two zeros must stay: without them DXT1 would move from
// entry 8 to entry 6.
constexpr std::array<std::uint32_t, kTextureLayoutCount> kTextureLayouts = {
    gfx::kFormatX1R5G5B5, gfx::kFormatR5G6B5,   gfx::kFormatX8R8G8B8,     gfx::kFormatA1R5G5B5,
    gfx::kFormatA4R4G4B4, gfx::kFormatA8R8G8B8, 0,                        0,
    gfx::kFormatDxt1,     gfx::kFormatDxt3,     gfx::kFormatDxt5,         gfx::kFormatV8U8,
    gfx::kFormatL6V5U5,   gfx::kFormatX8L8V8U8, gfx::kFormatL8,           gfx::kFormatA8,
    gfx::kFormatR16F,     gfx::kFormatG16R16F,  gfx::kFormatA16B16G16R16F, gfx::kFormatR32F,
    gfx::kFormatG32R32F,  gfx::kFormatA32B32G32R32F};

}  // namespace

std::uint32_t PixelFormatToD3DFormat(const NiTexelFormat& kFormat) {
    // A set hint wins over the channels. Code that changes the channels of a record must therefore
    // reset the hint, or it gets the old device format back.
    if (kFormat.m_iRendererFormat != F::NO_RENDERER_FORMAT) {
        return static_cast<std::uint32_t>(kFormat.m_iRendererFormat);
    }
    switch (kFormat.m_iFormat) {
        case F::FORMAT_RGB: return RgbToD3D(kFormat);
        case F::FORMAT_RGBA: return RgbaToD3D(kFormat);
        case F::FORMAT_PAL: return gfx::kFormatP8;
        case F::FORMAT_DXT1: return gfx::kFormatDxt1;
        case F::FORMAT_DXT3: return gfx::kFormatDxt3;
        case F::FORMAT_DXT5: return gfx::kFormatDxt5;
        case F::FORMAT_BUMP: return gfx::kFormatV8U8;
        case F::FORMAT_BUMPLUMA: return ByBits(kFormat, {{16, gfx::kFormatL6V5U5}, {32, gfx::kFormatX8L8V8U8}});
        case F::FORMAT_ONE_CHANNEL:
            // A8 and L8 are both one 8-bit channel; a nonzero alpha width is what marks A8.
            if (kFormat.m_ucBitsPerPixel == 8) {
                return kFormat.GetChannelBits(F::COMP_ALPHA) != 0 ? gfx::kFormatA8 : gfx::kFormatL8;
            }
            return ByBits(kFormat, {{16, gfx::kFormatR16F}, {32, gfx::kFormatR32F}});
        case F::FORMAT_TWO_CHANNEL:
            return ByBits(kFormat, {{16, gfx::kFormatA8L8}, {32, gfx::kFormatG16R16F}, {64, gfx::kFormatG32R32F}});
        case F::FORMAT_WIDE_COLOR:
            return ByBits(kFormat,
                          {{32, gfx::kFormatA8R8G8B8}, {64, gfx::kFormatA16B16G16R16F}, {128, gfx::kFormatA32B32G32R32F}});
        case F::FORMAT_DEPTH_STENCIL: return DepthToD3D(kFormat);
        default: return 0;
    }
}

void D3DFormatToPixelFormat(std::uint32_t d3dFormat, NiTexelFormat& kFormat) {
    const F* pkStatic = FindStaticFormat(d3dFormat);
    kFormat = pkStatic ? *pkStatic : Unknown();
    // Written after the copy, which replaces the whole record, hint included. A code without a
    // record gets the hint as well.
    kFormat.m_iRendererFormat = static_cast<std::int32_t>(d3dFormat);
    kFormat.m_iRendererExtra = 0;
}

// The caller owns the record, which exists even for an unknown device format.
std::unique_ptr<NiTexelFormat> NewPixelFormatFromD3DFormat(std::uint32_t d3dFormat) {
    auto pkFormat = std::make_unique<NiTexelFormat>();
    D3DFormatToPixelFormat(d3dFormat, *pkFormat);
    return pkFormat;
}

std::uint32_t TextureLayoutD3DFormat(std::uint32_t entry) {
    // An entry past the table gives 0, the same answer as entries 6 and 7.
    return entry < kTextureLayoutCount ? kTextureLayouts[entry] : 0u;
}

}  // namespace NiDX9PixelFormats
