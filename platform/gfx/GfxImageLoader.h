#pragma once
// Textures made from whole ".bmp", ".tga" or ".dds" files in memory: the image information
// of a file, and a texture, cube texture or volume texture made from it on a device, in the
// managed pool with every level the file holds (TGA and BMP images get a full mipmap
// chain). The texture takes the file's own format where the device holds it, else its
// stand-in (GfxImageFile); the information always answers the file's own format, so a
// caller can tell the bump formats apart.
//
// A damaged or cut-short file answers kResultInvalidData, a file of another resource kind
// (a cube map asked for as a texture) or larger than the device's textures kResultInvalidCall,
// and a device's refusal its own result; Failure() then says why in a sentence.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxImageFile.h"

#include <cstdint>
#include <string>

namespace gfx {

class GfxCubeTexture;
class GfxDevice;
class GfxTexture;
class GfxVolumeTexture;

class GfxImageLoader {
public:
    GfxResult GetImageInfo(const void* pvData, std::uint32_t uiSize, GfxImageInfo& rkInfo);
    GfxResult CreateTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize, GfxTexture** ppkTexture);
    GfxResult CreateCubeTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize,
                                GfxCubeTexture** ppkTexture);
    GfxResult CreateVolumeTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize,
                                  GfxVolumeTexture** ppkTexture);

    // Why the last call failed; empty after a success.
    const std::string& Failure() const { return m_kFailure; }

private:
    // Reads the file for a resource of `uiType` the device can hold.
    GfxResult Read(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize, std::uint32_t uiType,
                   GfxImageFile& kFile);
    // Calls `kCreate(format)` with the file's format, then with its stand-in.
    template <class Create>
    GfxResult CreateWithStandIn(GfxImageFile& kFile, Create&& kCreate);
    // The steps every kind shares: read, create (with the stand-in), fill each level of
    // each face through `kFill(texture, file, face, level)`.
    template <class Texture, class Create, class Fill>
    GfxResult Load(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize, std::uint32_t uiType,
                   Texture** ppkTexture, Create&& kCreate, Fill&& kFill);
    GfxResult Fail(GfxResult eResult, const std::string& kWhy);

    std::string m_kFailure;
};

}  // namespace gfx
