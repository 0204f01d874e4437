/*
 * Looks up how OpenGL holds a format and supplies what an upload of it needs. The data is one
 * constant table; FindGlFormat gives a pointer into it, and the other steps work from that entry.
 * Where the entry names a conversion, GlConvertPixels rewrites the rows as floats and
 * UploadPixelBytes tells the size of a rewritten pixel; otherwise the bytes fit the entry's pixel
 * format and type as they are. SampledLayout may replace that layout for textures that are only
 * sampled, and GlSwizzleValues turns the swizzle that comes with it into OpenGL's values. Nothing
 * here calls OpenGL or keeps state.
 */
#include "platform/gfx/gl/GlFormats.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <array>

namespace gfx {

namespace {

// The DXT entries spell out their uses instead of taking this mask, because it would also offer
// them for volume textures.
constexpr std::uint32_t kColorUses = kGlUseTexture | kGlUseCubeTexture | kGlUseVolumeTexture;
constexpr std::uint32_t kScreenUses = kGlUseBackBuffer | kColorUses | kGlUseRenderTarget;

// Channels as the formats lay them out in little-endian memory: A8R8G8B8 is B, G, R, A bytes.
constexpr std::array kGlFormats = {
    GlFormat{kFormatA8R8G8B8, kScreenUses, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    GlFormat{kFormatX8R8G8B8, kScreenUses, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kGlSwizzleRgb1},
    GlFormat{kFormatR5G6B5, kScreenUses, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    GlFormat{kFormatX1R5G5B5, kScreenUses, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kGlSwizzleRgb1},
    GlFormat{kFormatA1R5G5B5, kScreenUses, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    GlFormat{kFormatA4R4G4B4, kColorUses | kGlUseRenderTarget, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    GlFormat{kFormatA8, kColorUses, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kGlSwizzle000R},
    GlFormat{kFormatA2B10G10R10, kColorUses | kGlUseRenderTarget, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    GlFormat{kFormatA8B8G8R8, kColorUses | kGlUseRenderTarget, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    GlFormat{kFormatX8B8G8R8, kColorUses | kGlUseRenderTarget, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kGlSwizzleRgb1},
    GlFormat{kFormatG16R16, kColorUses | kGlUseRenderTarget, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, kGlSwizzleRg11},
    GlFormat{kFormatA16B16G16R16, kColorUses | kGlUseRenderTarget, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
    GlFormat{kFormatL8, kColorUses, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kGlSwizzleRrr1},
    GlFormat{kFormatA8L8, kColorUses, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, kGlSwizzleRrrg},
    GlFormat{kFormatV8U8, kColorUses, GL_RG8_SNORM, GL_RG, GL_BYTE, kGlSwizzleRg11},
    GlFormat{kFormatL6V5U5, kColorUses, GL_RGBA32F, GL_RGBA, GL_FLOAT, kGlSwizzleRgba, kGlConvertL6V5U5},
    GlFormat{kFormatX8L8V8U8, kColorUses, GL_RGBA32F, GL_RGBA, GL_FLOAT, kGlSwizzleRgba, kGlConvertX8L8V8U8},
    GlFormat{kFormatQ8W8V8U8, kColorUses, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    GlFormat{kFormatV16U16, kColorUses, GL_RG16_SNORM, GL_RG, GL_SHORT, kGlSwizzleRg11},
    GlFormat{kFormatQ16W16V16U16, kColorUses, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT},
    GlFormat{kFormatD16Lockable, kGlUseDepthStencil, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    GlFormat{kFormatD24S8, kGlUseDepthStencil, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    GlFormat{kFormatD24X8, kGlUseDepthStencil, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    GlFormat{kFormatD24X4S4, kGlUseDepthStencil, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    GlFormat{kFormatD16, kGlUseDepthStencil, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    GlFormat{kFormatD32, kGlUseDepthStencil, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    GlFormat{kFormatL16, kColorUses, GL_R16, GL_RED, GL_UNSIGNED_SHORT, kGlSwizzleRrr1},
    GlFormat{kFormatD32FLockable, kGlUseDepthStencil, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    GlFormat{kFormatD24FS8, kGlUseDepthStencil, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
             GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    GlFormat{kFormatR16F, kColorUses | kGlUseRenderTarget, GL_R16F, GL_RED, GL_HALF_FLOAT, kGlSwizzleR111},
    GlFormat{kFormatG16R16F, kColorUses | kGlUseRenderTarget, GL_RG16F, GL_RG, GL_HALF_FLOAT, kGlSwizzleRg11},
    GlFormat{kFormatA16B16G16R16F, kColorUses | kGlUseRenderTarget, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    GlFormat{kFormatR32F, kColorUses | kGlUseRenderTarget, GL_R32F, GL_RED, GL_FLOAT, kGlSwizzleR111},
    GlFormat{kFormatG32R32F, kColorUses | kGlUseRenderTarget, GL_RG32F, GL_RG, GL_FLOAT, kGlSwizzleRg11},
    GlFormat{kFormatA32B32G32R32F, kColorUses | kGlUseRenderTarget, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    GlFormat{kFormatDxt1, kGlUseTexture | kGlUseCubeTexture | kGlUseBlocks, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    GlFormat{kFormatDxt3, kGlUseTexture | kGlUseCubeTexture | kGlUseBlocks, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    GlFormat{kFormatDxt5, kGlUseTexture | kGlUseCubeTexture | kGlUseBlocks, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
};

// Two's complement has one more negative step than positive ones: 0x80 is -128, and -128 / 127 is
// about -1.008, so it is held at -1. 0x81 gives exactly -1 and 0x7F gives 1.
float SignedByte(std::uint8_t value) { return std::max(-1.0f, static_cast<float>(static_cast<std::int8_t>(value)) / 127.0f); }

}  // namespace

// Call this only for an entry with a conversion: whatever is not L6V5U5 is read as four bytes U,
// V, L, X. The result is tightly packed, so the source pitch no longer applies to it; zero rows or
// width give an empty vector.
std::vector<float> GlConvertPixels(const GlFormat& format, const std::uint8_t* bytes, std::uint32_t pitch,
                                   std::uint32_t width, std::uint32_t rows) {
    // The width is widened first so that the product is not taken in 32 bits, where 32768 x 32768
    // x 4 would wrap to 0.
    std::vector<float> out(static_cast<std::size_t>(width) * rows * 4);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            float* pixel = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            if (format.m_eConversion == kGlConvertL6V5U5) {
                // Put together byte by byte, low byte first, so the row needs no 16-bit alignment.
                // U is in bits 0 to 4, V in 5 to 9 and L in 10 to 15: 0xFC1F gives U bits 31, V
                // bits 0 and L 63, which become -1/15, 0 and 1.
                const std::uint32_t value = row[x * 2] | (row[x * 2 + 1] << 8);
                const auto u = static_cast<std::int32_t>(value & 0x1F);
                const auto v = static_cast<std::int32_t>((value >> 5) & 0x1F);
                // U and V are signed five-bit numbers.
                pixel[0] = std::max(-1.0f, static_cast<float>(u >= 16 ? u - 32 : u) / 15.0f);
                pixel[1] = std::max(-1.0f, static_cast<float>(v >= 16 ? v - 32 : v) / 15.0f);
                // L is unsigned and needs no mask, since the value has only 16 bits and the shift
                // leaves at most 63.
                pixel[2] = static_cast<float>(value >> 10) / 63.0f;
            } else {
                pixel[0] = SignedByte(row[x * 4]);
                pixel[1] = SignedByte(row[x * 4 + 1]);
                pixel[2] = static_cast<float>(row[x * 4 + 2]) / 255.0f;
            }
            // Both layouts lack alpha, so it is filled in as opaque; the X byte of X8L8V8U8 is
            // dropped.
            pixel[3] = 1.0f;
        }
    }
    return out;
}

// For converted formats this differs from the size in the source: an L6V5U5 pixel is read from 2
// bytes but goes up as four floats, 16 bytes. A format missing from the format information also
// answers 0, so 0 does not prove a block format.
std::uint32_t GlFormat::UploadPixelBytes() const {
    switch (m_eConversion) {
    case kGlConvertL6V5U5:
    case kGlConvertX8L8V8U8: return 16;
    case kGlConvertNone: break;
    }
    const GfxFormatInfo* info = FindFormatInfo(m_uiFormat);
    return info && !info->IsBlockFormat() ? info->m_ucBlockBytes : 0;
}

GlUploadLayout SampledLayout(const GlFormat& format) {
    // The bytes B, G, R, A land in OpenGL's red, green, blue and alpha unchanged, so the swizzle
    // has to exchange red and blue: for bytes 10 20 30 FF the stored blue, 30, is read as red. A
    // swizzle acts on sampling and not on drawing, so a render target must keep the table's own
    // layout.
    if (format.m_uiFormat == kFormatA8R8G8B8) return {GL_RGBA, GL_UNSIGNED_BYTE, kGlSwizzleBgra};
    if (format.m_uiFormat == kFormatX8R8G8B8) return {GL_RGBA, GL_UNSIGNED_BYTE, kGlSwizzleBgr1};
    return {format.m_ePixelFormat, format.m_ePixelType, format.m_eSwizzle};
}

void GlSwizzleValues(GlSwizzle swizzle, GLint values[4]) {
    // Indexed by the enum value without a check, so the rows must stay in the order of GlSwizzle
    // and a new swizzle needs its row at the same place. For example kGlSwizzleRrrg is 4, and row
    // 4 reads luminance from red and alpha from green.
    static constexpr GLint kTable[][4] = {
        {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
        {GL_RED, GL_RED, GL_RED, GL_ONE},      {GL_RED, GL_RED, GL_RED, GL_GREEN},  {GL_RED, GL_GREEN, GL_ONE, GL_ONE},
        {GL_RED, GL_ONE, GL_ONE, GL_ONE},      {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    };
    std::copy(std::begin(kTable[swizzle]), std::end(kTable[swizzle]), values);
}

const GlFormat* FindGlFormat(std::uint32_t format) {
    // A linear search where the first match wins. The pointer stays valid for the whole run, as
    // the table is a constant.
    const auto found = std::ranges::find(kGlFormats, format, &GlFormat::m_uiFormat);
    return found == kGlFormats.end() ? nullptr : &*found;
}

}  // namespace gfx
