#pragma once
// An image in memory: every mipmap level of every face in one pixel buffer, with its
// pixel format and, for palettised formats, a palette. A face holds its levels one after
// the other, the largest first; faces follow one another (six for cube maps).

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/pixels/NiTexelFormat.h"

#include <cstdint>

// Levels of a full mipmap chain: 0 when either side is 0, else 1 + floor(log2) of the
// larger side.
std::uint32_t NiMipLevelCount(std::uint32_t uiWidth, std::uint32_t uiHeight);

class NiPixelData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files from this version on give the face count.
    static constexpr std::uint32_t FACE_COUNT_VERSION = 0x0A030006;   // 10.3.0.6

    // A level count of 0 means the full chain. The pixels start zeroed. A shape whose
    // bytes do not fit the 32-bit offsets (see SizeFits) gives an empty image with no
    // levels and no faces.
    NiPixelData(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                std::uint32_t uiLevels = 1, std::uint32_t uiFaces = 1);
    // Copies the pixels of every face; a palette is copied, not shared.
    NiPixelData(const NiPixelData& kOther);
    NiPixelData& operator=(const NiPixelData&) = delete;
    ~NiPixelData() override;

    // Bytes of one level of `uiWidth` x `uiHeight` in the format: whole 4 x 4 blocks for
    // the block-compressed formats, half a byte per pixel rounded down below 8 bits per
    // pixel, else whole bytes per pixel. The least a stored level must hold.
    static std::uint64_t LevelSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat);
    // What the constructor gives a level: LevelSize, but rounded up below 8 bits per
    // pixel, so that every pixel of an odd pixel count has its nibble.
    static std::uint64_t HeldLevelSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat);
    // Bytes of all faces of an image of that shape as the constructor makes it (level
    // count 0: the full chain).
    static std::uint64_t TotalSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                                   std::uint32_t uiLevels, std::uint32_t uiFaces);
    // Whether the constructor can make an image of that shape.
    static bool SizeFits(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                         std::uint32_t uiLevels, std::uint32_t uiFaces);
    // Bytes per pixel of the format: 0 for block-compressed and sub-byte formats.
    static std::uint32_t StrideOf(const NiTexelFormat& kFormat);

    const NiTexelFormat& GetPixelFormat() const { return m_kPixelFormat; }
    NiPalette* GetPalette() const { return m_spPalette; }
    void SetPalette(NiPalette* pkPalette) { m_spPalette = pkPalette; }

    // Null for a level or face the image does not have.
    std::uint8_t* GetPixels(std::uint32_t uiLevel = 0, std::uint32_t uiFace = 0);
    const std::uint8_t* GetPixels(std::uint32_t uiLevel = 0, std::uint32_t uiFace = 0) const;
    // Null for compressed formats and for a position outside the level.
    std::uint8_t* PixelAddress(std::uint32_t uiX, std::uint32_t uiY, std::uint32_t uiLevel = 0,
                               std::uint32_t uiFace = 0);

    // 0 for a level the image does not have.
    std::uint32_t GetWidth(std::uint32_t uiLevel = 0) const;
    std::uint32_t GetHeight(std::uint32_t uiLevel = 0) const;
    std::uint32_t GetSizeInBytes(std::uint32_t uiLevel = 0) const;
    std::uint32_t GetOffsetInBytes(std::uint32_t uiLevel) const;
    std::uint32_t GetNumMipmapLevels() const { return m_uiMipmapLevels; }
    std::uint32_t GetNumFaces() const { return m_uiFaces; }
    std::uint32_t GetPixelStride() const { return m_uiPixelStride; }
    // The last offset: the bytes of one face.
    std::uint32_t GetFaceSizeInBytes() const { return m_puiOffsetInBytes ? m_puiOffsetInBytes[m_uiMipmapLevels] : 0; }
    std::uint32_t GetTotalSizeInBytes() const { return GetFaceSizeInBytes() * m_uiFaces; }

    std::uint32_t GetRevisionID() const { return m_uiRevID; }
    // Raises the revision so renderer copies know the pixels changed.
    void MarkAsChanged() { ++m_uiRevID; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // For the stream: an empty image.
    NiPixelData();

    // One block for the pixels (padded to 4 bytes) and the three level tables.
    void Allocate(std::uint32_t uiLevels, std::uint32_t uiFaces, std::uint32_t uiFaceSize);
    void Free();
    bool ReadLevelTables(NiObjectStream& kStream);

    NiTexelFormat m_kPixelFormat;
    NiPointer<NiPalette> m_spPalette;
    std::uint8_t* m_pucPixels = nullptr;
    std::uint32_t* m_puiWidth = nullptr;
    std::uint32_t* m_puiHeight = nullptr;
    std::uint32_t* m_puiOffsetInBytes = nullptr;
    std::uint32_t m_uiMipmapLevels = 0;
    std::uint32_t m_uiPixelStride = 0;
    std::uint32_t m_uiRevID = 1;
    std::uint32_t m_uiFaces = 0;
};
