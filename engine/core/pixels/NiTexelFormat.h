#pragma once
// A pixel-format record: format code, bits per pixel and four channel descriptions
// listed from the least significant bits of the packed pixel upwards. A plain value,
// copied whole; the standard formats below are the records the engine compares against
// and copies from.

#include <cstdint>

class NiObjectStream;

class NiTexelFormat {
public:
    enum Format : std::int32_t {
        FORMAT_RGB = 0,
        FORMAT_RGBA = 1,
        FORMAT_PAL = 2,
        FORMAT_PALALPHA = 3,
        FORMAT_DXT1 = 4,
        FORMAT_DXT3 = 5,
        FORMAT_DXT5 = 6,
        FORMAT_BUMP = 8,
        FORMAT_BUMPLUMA = 9,
        FORMAT_ONE_CHANNEL = 11,
        FORMAT_TWO_CHANNEL = 12,
        // Only in records a renderer builds from its own surface formats.
        FORMAT_WIDE_COLOR = 14,
        FORMAT_DEPTH_STENCIL = 15,
        // An old stream form whose masks match no standard format.
        FORMAT_UNKNOWN = 16,
    };

    enum Component : std::int32_t {
        COMP_RED = 0,
        COMP_GREEN = 1,
        COMP_BLUE = 2,
        COMP_ALPHA = 3,
        COMP_COMPRESSED = 4,
        COMP_BUMP_U = 5,
        COMP_BUMP_V = 6,
        COMP_LUMINANCE = 9,
        COMP_FILLER = 14,
        COMP_MONO = 15,
        COMP_INDEX = 16,
        COMP_DEPTH = 17,
        COMP_STENCIL = 18,
        COMP_EMPTY = 19,
    };

    enum Representation : std::int32_t {
        REP_NORM_INT = 0,
        REP_HALF = 1,
        REP_FLOAT = 2,
        REP_INDEX = 3,
        REP_COMPRESSED = 4,
        REP_UNKNOWN = 5,
    };

    static constexpr std::uint8_t FLAG_LITTLE_ENDIAN = 0x01;
    static constexpr std::int32_t NO_RENDERER_FORMAT = -1;
    static constexpr unsigned int CHANNEL_COUNT = 4;

    // Files from this version on carry the full record; older ones give masks.
    static constexpr std::uint32_t FULL_RECORD_VERSION = 0x0A030003;   // 10.3.0.3
    // Old mask forms from this version on carry one more ignored value.
    static constexpr std::uint32_t OLD_EXTRA_VALUE_VERSION = 0x0A00010B;   // 10.0.1.11

    struct Channel {
        std::int32_t m_iComponent = COMP_EMPTY;
        std::int32_t m_iRepresentation = REP_UNKNOWN;
        std::uint8_t m_ucBits = 0;
        std::uint8_t m_ucFlag = 1;

        constexpr bool operator==(const Channel&) const = default;
    };

    // The Pal8 record.
    constexpr NiTexelFormat() : NiTexelFormat(FORMAT_PAL, COMP_INDEX, REP_INDEX, 8) {}
    // Up to four channels as (component, representation, bits) from the low bits up; the
    // bits per pixel are their sum and every channel flag is 1.
    constexpr NiTexelFormat(std::int32_t iFormat, std::int32_t iComp0, std::int32_t iRep0, std::uint8_t ucBits0,
                            std::int32_t iComp1 = COMP_EMPTY, std::int32_t iRep1 = REP_UNKNOWN,
                            std::uint8_t ucBits1 = 0, std::int32_t iComp2 = COMP_EMPTY,
                            std::int32_t iRep2 = REP_UNKNOWN, std::uint8_t ucBits2 = 0,
                            std::int32_t iComp3 = COMP_EMPTY, std::int32_t iRep3 = REP_UNKNOWN,
                            std::uint8_t ucBits3 = 0)
        : m_ucBitsPerPixel(static_cast<std::uint8_t>(ucBits0 + ucBits1 + ucBits2 + ucBits3)),
          m_iFormat(iFormat),
          m_akChannels{{iComp0, iRep0, ucBits0, 1},
                       {iComp1, iRep1, ucBits1, 1},
                       {iComp2, iRep2, ucBits2, 1},
                       {iComp3, iRep3, ucBits3, 1}} {}

    // A record for uncompressed surfaces described by masks: RGBA when the alpha mask is
    // not 0; red, green and blue ordered by ascending mask, alpha last; each channel as
    // many bits as its mask has set.
    static NiTexelFormat FromMasks(std::uint8_t ucBitsPerPixel, std::uint32_t uiRed, std::uint32_t uiGreen,
                                   std::uint32_t uiBlue, std::uint32_t uiAlpha);
    // The standard format an old stream form names, or a FORMAT_UNKNOWN record keeping
    // the given bits per pixel.
    static NiTexelFormat FromOldMasks(std::int32_t iFormat, std::uint8_t ucBitsPerPixel, std::uint32_t uiRed,
                                      std::uint32_t uiGreen, std::uint32_t uiBlue, std::uint32_t uiAlpha);

    // The channel's bits in the packed pixel; 0 when no channel has the component.
    std::uint32_t GetChannelMask(std::int32_t iComponent) const;
    std::uint8_t GetChannelShift(std::int32_t iComponent) const;
    std::uint8_t GetChannelBits(std::int32_t iComponent) const;
    // The index of the first channel with the component, or CHANNEL_COUNT.
    unsigned int FindChannel(std::int32_t iComponent) const;

    bool IsCompressed() const {
        return m_iFormat == FORMAT_DXT1 || m_iFormat == FORMAT_DXT3 || m_iFormat == FORMAT_DXT5;
    }
    bool IsPalettised() const { return m_iFormat == FORMAT_PAL || m_iFormat == FORMAT_PALALPHA; }
    bool IsLittleEndian() const { return (m_ucFlags & FLAG_LITTLE_ENDIAN) != 0; }

    // Renderer formats match when equal or when either is NO_RENDERER_FORMAT; the renderer
    // extra is not compared.
    bool Equals(const NiTexelFormat& kOther) const;
    bool Differs(const NiTexelFormat& kOther) const { return !Equals(kOther); }
    bool operator==(const NiTexelFormat& kOther) const { return Equals(kOther); }

    // The form of the stream's version; false when the stream ran out.
    bool ReadFromStream(NiObjectStream& kStream);
    // Always the full record.
    void WriteToStream(NiObjectStream& kStream) const;

    // The standard formats.
    static const NiTexelFormat Pal4;
    static const NiTexelFormat Pal4Alpha;
    static const NiTexelFormat Pal8;
    static const NiTexelFormat Pal8Alpha;
    static const NiTexelFormat R8G8B8A8;
    static const NiTexelFormat R8G8B8;
    static const NiTexelFormat R5G5B5A1;
    static const NiTexelFormat B5G5R5A1;
    static const NiTexelFormat U8V8;
    static const NiTexelFormat U8V8L8X8;
    static const NiTexelFormat Dxt1;
    static const NiTexelFormat Dxt3;
    static const NiTexelFormat Dxt5;
    static const NiTexelFormat R32G32B32A32Float;
    static const NiTexelFormat R16G16B16A16Half;
    static const NiTexelFormat R32Float;
    static const NiTexelFormat R16G16Half;
    static const NiTexelFormat R32G32Float;
    static const NiTexelFormat R16Half;
    static const NiTexelFormat Mono8;
    static const NiTexelFormat A8;
    static const NiTexelFormat B2G3R3X2;
    static const NiTexelFormat B2G3R3A8;
    static const NiTexelFormat R5G5B5X1;
    static const NiTexelFormat B5G5R5X1;
    static const NiTexelFormat B5G6R5;
    static const NiTexelFormat B4G4R4A4;
    static const NiTexelFormat B4G4R4X4;
    static const NiTexelFormat B8G8R8;
    static const NiTexelFormat B8G8R8A8;
    static const NiTexelFormat B8G8R8X8;

    // Every standard format once, in the order above.
    static const NiTexelFormat* const* GetStandardFormats(unsigned int& ruiCount);

    // Fields in record order; the record is a plain value.
    std::uint8_t m_ucFlags = FLAG_LITTLE_ENDIAN;
    std::uint8_t m_ucBitsPerPixel = 0;
    std::int32_t m_iFormat = FORMAT_UNKNOWN;
    std::int32_t m_iExtra = 0;
    std::int32_t m_iRendererFormat = NO_RENDERER_FORMAT;
    std::int32_t m_iRendererExtra = 0;
    Channel m_akChannels[CHANNEL_COUNT];
};
