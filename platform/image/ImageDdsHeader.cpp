/*
 * Reads the fixed header of a DDS file into plain fields and works out from them how many faces
 * and levels follow. Read must come first, as it takes the fields in stored order and may switch
 * the input's byte order on the way; the face and level queries use only what it filled in.
 * ImageMaskChannel stands apart from the header: built from one channel mask, it extracts that
 * channel from packed pixels.
 */
#include "platform/image/ImageDdsHeader.h"

#include <algorithm>
#include <bit>

namespace platform {
namespace {

// Words of the header nothing reads: eleven reserved after the mipmap count, and the third
// and fourth caps with the last reserved word at the end.
constexpr std::uint32_t kReservedAfterMipCount = 11 * 4;
constexpr std::uint32_t kUnreadAfterCaps = 3 * 4;

}  // namespace

bool ImageDdsHeader::Read(ImageInput& kInput) {
    std::uint32_t uiMagic = 0;
    if (!kInput.ReadU32(uiMagic)) return false;
    if (uiMagic != MAGIC) {
        // A magic that matches only when swapped marks a byte-reversed file. The input must be
        // switched before the next read, or the header size would already fail its test.
        if (__builtin_bswap32(uiMagic) != MAGIC) return false;
        kInput.SetBigEndian(true);
    }
    std::uint32_t uiSize = 0;
    if (!kInput.ReadU32(uiSize) || uiSize != HEADER_SIZE) return false;
    if (!kInput.ReadU32(m_uiFlags) || (m_uiFlags & FLAGS_REQUIRED) != FLAGS_REQUIRED) return false;
    if (!kInput.ReadU32(m_uiHeight) || !kInput.ReadU32(m_uiWidth) || !kInput.ReadU32(m_uiPitch) ||
        !kInput.ReadU32(m_uiDepth) || !kInput.ReadU32(m_uiMipCount) || !kInput.Skip(kReservedAfterMipCount) ||
        !kInput.ReadU32(m_uiFormatSize) || !kInput.ReadU32(m_uiFormatFlags) || !kInput.ReadU32(m_uiFourCC) ||
        !kInput.ReadU32(m_uiBitCount)) {
        return false;
    }
    for (std::uint32_t& ruiMask : m_auiMasks) {
        if (!kInput.ReadU32(ruiMask)) return false;
    }
    if (!kInput.ReadU32(m_uiCaps1) || !kInput.ReadU32(m_uiCaps2) || !kInput.Skip(kUnreadAfterCaps)) return false;
    return (m_uiCaps1 & (CAPS_COMPLEX | CAPS_TEXTURE | CAPS_MIPMAP)) != 0;
}

std::uint32_t ImageDdsHeader::FaceCount() const {
    if (!(m_uiCaps2 & CAPS2_CUBEMAP)) return 1;
    return (m_uiCaps2 & CAPS2_ALL_FACES) == CAPS2_ALL_FACES ? 6 : 0;
}

bool ImageDdsHeader::HasMipmaps() const {
    // A count of 0 passes as mipmapped, because LevelCount takes it to mean the full chain.
    return (m_uiCaps1 & CAPS_COMPLEX) && (m_uiCaps1 & CAPS_MIPMAP) && m_uiMipCount != 1;
}

std::uint32_t ImageDdsHeader::LevelCount(std::uint32_t uiFullChain) const {
    if (!HasMipmaps()) return 1;
    const std::uint32_t uiLevels = m_uiMipCount == 0 ? uiFullChain : m_uiMipCount;
    return uiLevels > uiFullChain ? 0 : uiLevels;
}

std::uint32_t ImageDdsHeader::FullChain(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiDepth) {
    if (uiWidth == 0 || uiHeight == 0 || uiDepth == 0) return 0;
    // The longest side decides: 256 x 64 has bit width 9, for sides 256 down to 1, and a side of 5
    // gives 3 levels (5, 2, 1).
    return static_cast<std::uint32_t>(std::bit_width(std::max({uiWidth, uiHeight, uiDepth})));
}

std::uint32_t ImageDdsHeader::LevelSide(std::uint32_t uiSide, std::uint32_t uiLevel) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are answered
    // directly.
    return uiLevel >= 32 ? 1 : std::max(uiSide >> uiLevel, 1u);
}

// The bit count uses m_uiShift, so the shift must stay declared before it in the class. Mask
// 0xF800 gives shift 11 and 5 bits; a mask of 0 gives 0 bits, an absent channel.
ImageMaskChannel::ImageMaskChannel(std::uint32_t uiMask)
    : m_uiMask(uiMask),
      m_uiShift(uiMask ? static_cast<std::uint32_t>(std::countr_zero(uiMask)) : 0),
      m_uiBits(uiMask ? static_cast<std::uint32_t>(std::bit_width(uiMask >> m_uiShift)) : 0) {}

std::uint8_t ImageMaskChannel::Expand(std::uint32_t uiPixel) const {
    if (m_uiBits == 0) return 0;
    const std::uint32_t uiValue = (uiPixel & m_uiMask) >> m_uiShift;
    if (m_uiBits >= 8) return static_cast<std::uint8_t>(uiValue >> (m_uiBits - 8));
    std::uint32_t uiOut = 0;
    // Copies of the value are laid from the top bit down until the byte is full, the last one cut
    // off by a right shift. Three bits 101 go to shifts 5, 2 and -1: 160 | 20 | 2 = 182, so all
    // ones always widen to 255.
    for (int iShift = 8 - static_cast<int>(m_uiBits); iShift > -static_cast<int>(m_uiBits);
         iShift -= static_cast<int>(m_uiBits)) {
        uiOut |= iShift >= 0 ? uiValue << iShift : uiValue >> -iShift;
    }
    return static_cast<std::uint8_t>(uiOut);
}

}  // namespace platform
