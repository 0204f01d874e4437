#pragma once
// A whole ".bmp", ".tga" or ".dds" file in memory, read into the levels a texture is made
// from. The file is untrusted: every header field, size and offset is checked against the
// bytes there are before anything is sized from it, and a file that is cut short or damaged
// is refused with a sentence saying why (Failure()).
//
// DDS files keep their own format, levels, faces and slices; a format a device may lack has
// a stand-in (R8G8B8 -> X8R8G8B8, DXT1/3/5 -> A8R8G8B8 decoded). TGA and BMP files come out
// as A8R8G8B8 (with alpha) or X8R8G8B8 with a full mipmap chain, each level the 2 x 2 box
// average of the one above, while Info() answers the format the file stores.

#include "platform/gfx/GfxCodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// File kinds as the image information reports them.
enum GfxImageFileFormat : std::uint32_t {
    kImageFileBmp = 0,
    kImageFileTga = 2,
    kImageFileDds = 4,
};

struct GfxImageInfo {
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiDepth = 1;
    std::uint32_t m_uiMipLevels = 1;
    // The format the file stores its pixels in.
    std::uint32_t m_uiFormat = kFormatUnknown;
    // kResourceTexture, kResourceCubeTexture or kResourceVolumeTexture.
    std::uint32_t m_uiResourceType = kResourceTexture;
    std::uint32_t m_uiImageFileFormat = kImageFileBmp;
};

class GfxImageFile {
public:
    // Reads the header and checks that the file holds every pixel it describes.
    bool ReadInfo(const void* pvData, std::uint64_t ulSize);
    // Reads header and pixels.
    bool Read(const void* pvData, std::uint64_t ulSize);

    const GfxImageInfo& Info() const { return m_kInfo; }
    // Why the last read or conversion failed.
    const std::string& Failure() const { return m_kFailure; }

    // What Read produced: the format of the pixels, levels (with the mipmap chain of TGA
    // and BMP files) and faces (6 for cube maps, in +X, -X, +Y, -Y, +Z, -Z order).
    std::uint32_t Format() const { return m_uiFormat; }
    std::uint32_t LevelCount() const { return m_uiLevels; }
    std::uint32_t FaceCount() const { return m_uiFaces; }
    // The pixels of one level of one face: rows of pixels (of blocks) without padding, the
    // slices of a volume one after the other.
    const std::vector<std::uint8_t>& Level(std::uint32_t uiFace, std::uint32_t uiLevel) const {
        return m_kLevels[uiFace * m_uiLevels + uiLevel];
    }

    // Turns the pixels into the stand-in of their format; false when it has none.
    bool ConvertToStandIn();

private:
    bool Fail(const std::string& kWhy);
    bool ReadFile(const void* pvData, std::uint64_t ulSize, bool bPixels);
    bool ReadDds(const void* pvData, std::uint64_t ulSize, bool bPixels);
    bool ReadTga(const void* pvData, std::uint64_t ulSize, bool bPixels);
    bool ReadBmp(const void* pvData, std::uint64_t ulSize, bool bPixels);
    // Makes the pixels one face of this top level in A8R8G8B8 or X8R8G8B8 with its chain.
    void TakeTopLevel(std::uint32_t uiFormat, std::vector<std::uint8_t> kBgra);
    // The top level in A8R8G8B8 or X8R8G8B8 is there; adds the rest of the chain.
    void AddMipChain();

    GfxImageInfo m_kInfo;
    std::string m_kFailure;
    std::uint32_t m_uiFormat = kFormatUnknown;
    std::uint32_t m_uiLevels = 0;
    std::uint32_t m_uiFaces = 0;
    std::vector<std::vector<std::uint8_t>> m_kLevels;
};

}  // namespace gfx
