#pragma once
// The row converters of the image converter: each turns one level of one face from a
// source pixel format into a destination format, a whole level at a time, never reading
// or writing past the two levels' sizes.

#include "engine/core/pixels/NiTexelFormat.h"

#include <cstdint>

class NiPalette;

// Where red, green, blue and alpha lie in a packed pixel. An 8-bit value v packs as
// ((v >> scale) << shift) & mask and unpacks as ((pixel & mask) >> shift) << scale; an
// absent channel has mask 0 and scale 8.
class NiChannelDescriptor {
public:
    enum Channel : unsigned int { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3 };

    // From the red, green, blue and alpha components of the format.
    explicit NiChannelDescriptor(const NiTexelFormat& kFormat);
    // For bump maps: red from the U channel, green from V, alpha from luminance, each
    // taken from the colour component of the same slot when the format has one.
    static NiChannelDescriptor ForBumpMap(const NiTexelFormat& kFormat);

    std::uint32_t Pack(std::uint8_t ucRed, std::uint8_t ucGreen, std::uint8_t ucBlue, std::uint8_t ucAlpha) const;
    // Alpha, when the format has it, gets all ones.
    std::uint32_t PackOpaque(std::uint8_t ucRed, std::uint8_t ucGreen, std::uint8_t ucBlue) const;
    std::uint8_t Unpack(std::uint32_t uiPixel, Channel eChannel) const;
    bool Has(Channel eChannel) const { return m_auiMask[eChannel] != 0; }

    std::uint32_t m_auiMask[4] = {};
    std::uint8_t m_aucShift[4] = {};
    std::uint8_t m_aucScale[4] = {8, 8, 8, 8};

private:
    NiChannelDescriptor() = default;
    void Set(Channel eChannel, const NiTexelFormat& kFormat, std::int32_t iComponent);
};

// One level of one face to convert.
struct NiRowJob {
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint8_t* m_pucDest = nullptr;
    std::uint32_t m_uiDestSize = 0;
    const std::uint8_t* m_pucSource = nullptr;
    std::uint32_t m_uiSourceSize = 0;
    const NiPalette* m_pkPalette = nullptr;
    const NiTexelFormat* m_pkSourceFormat = nullptr;
    const NiTexelFormat* m_pkDestFormat = nullptr;
};

using NiRowConverterFunction = void (*)(const NiRowJob& kJob);

// The converter from `kSource` to `kDest`, or null when the pair has none. Palettised
// destinations have none: palette-only changes are the image converter's own; nor has a
// record whose pixels are not little-endian.
NiRowConverterFunction NiFindRowConverter(const NiTexelFormat& kSource, const NiTexelFormat& kDest);

// A 24-bit destination must have green 0x00FF00 and red 0x0000FF or 0xFF0000; others
// have no rule.
bool NiIsWritable24BitFormat(const NiTexelFormat& kFormat);
