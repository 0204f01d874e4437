/*
 * Turns a whole image file in memory into a texture, cube texture or volume texture on a device.
 * The create calls differ in the resource kind and in two lambdas, one that creates and one that
 * fills a level. Load() runs the shared path: Read() checks and decodes the file,
 * CreateWithStandIn() finds a format the device takes, then each level of each face is locked,
 * copied and unlocked. The GfxImageFile passed along carries the pixels and their current format.
 */
#include "platform/gfx/GfxImageLoader.h"

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVolumeTexture.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

const char* KindName(std::uint32_t uiType) {
    switch (uiType) {
        case kResourceCubeTexture: return "cube texture";
        case kResourceVolumeTexture: return "volume texture";
        default: return "texture";
    }
}

// Length of a side at a mipmap level: halved per level, rounded down, and held at 1 so a narrow
// image keeps a pixel. A side of 5 gives 5, 2, 1, 1.
std::uint32_t Side(std::uint32_t uiSide, std::uint32_t uiLevel) { return std::max(uiSide >> uiLevel, 1u); }

// Rows of `uiRowBytes` from tightly packed `pucSource` into rows `iPitch` bytes apart.
void CopyRows(std::uint8_t* pucTarget, std::int32_t iPitch, const std::uint8_t* pucSource, std::uint32_t uiRowBytes,
              std::uint32_t uiRows) {
    // The target's pitch may be wider than a row, so source and target step separately and any
    // padding stays untouched. With 12-byte rows and a pitch of 16, row 2 is read at byte 24 and
    // written at byte 32.
    for (std::uint32_t r = 0; r < uiRows; ++r) {
        std::memcpy(pucTarget + static_cast<std::ptrdiff_t>(r) * iPitch, pucSource + static_cast<std::size_t>(r) * uiRowBytes,
                    uiRowBytes);
    }
}

// Fills level `uiLevel` of a 2D image through a rectangle lock.
template <class Lock, class Unlock>
GfxResult FillLevel(const GfxImageFile& kFile, std::uint32_t uiFace, std::uint32_t uiLevel, Lock&& kLock,
                    Unlock&& kUnlock) {
    const GfxFormatInfo* pkFormat = FindFormatInfo(kFile.Format());
    GfxLockedRect kLocked;
    const GfxResult eLock = kLock(kLocked);
    if (Failed(eLock)) return eLock;
    const std::uint32_t uiWidth = Side(kFile.Info().m_uiWidth, uiLevel);
    const std::uint32_t uiHeight = Side(kFile.Info().m_uiHeight, uiLevel);
    CopyRows(static_cast<std::uint8_t*>(kLocked.m_pvBits), kLocked.m_iPitch, kFile.Level(uiFace, uiLevel).data(),
             pkFormat->RowBytes(uiWidth), pkFormat->BlockRows(uiHeight));
    return kUnlock();
}

// Fills level `uiLevel` of a volume, slice by slice, through a box lock.
GfxResult FillVolumeLevel(GfxVolumeTexture& kTexture, const GfxImageFile& kFile, std::uint32_t uiLevel) {
    const GfxImageInfo& kInfo = kFile.Info();
    const GfxFormatInfo* pkFormat = FindFormatInfo(kFile.Format());
    GfxLockedBox kLocked;
    const GfxResult eLock = kTexture.LockBox(uiLevel, kLocked, nullptr, 0);
    if (Failed(eLock)) return eLock;
    const std::uint32_t uiRowBytes = pkFormat->RowBytes(Side(kInfo.m_uiWidth, uiLevel));
    const std::uint32_t uiRows = pkFormat->BlockRows(Side(kInfo.m_uiHeight, uiLevel));
    const std::size_t uiSliceBytes = static_cast<std::size_t>(uiRowBytes) * uiRows;
    const std::uint8_t* pucSource = kFile.Level(0, uiLevel).data();
    auto* pucTarget = static_cast<std::uint8_t*>(kLocked.m_pvBits);
    // Depth shrinks with the level as well: a volume 4 slices deep has 2 at level 1. The source
    // slices follow each other without gaps, while the target steps by the lock's slice pitch.
    for (std::uint32_t z = 0; z < Side(kInfo.m_uiDepth, uiLevel); ++z) {
        CopyRows(pucTarget + static_cast<std::ptrdiff_t>(z) * kLocked.m_iSlicePitch, kLocked.m_iRowPitch,
                 pucSource + z * uiSliceBytes, uiRowBytes, uiRows);
    }
    return kTexture.UnlockBox(uiLevel);
}

}  // namespace

GfxResult GfxImageLoader::Fail(GfxResult eResult, const std::string& kWhy) {
    m_kFailure = kWhy;
    return eResult;
}

GfxResult GfxImageLoader::GetImageInfo(const void* pvData, std::uint32_t uiSize, GfxImageInfo& rkInfo) {
    m_kFailure.clear();
    GfxImageFile kFile;
    // rkInfo is written only after a successful read, so on failure the caller's value stays as it
    // was.
    if (!kFile.ReadInfo(pvData, uiSize)) return Fail(kResultInvalidData, kFile.Failure());
    rkInfo = kFile.Info();
    return kResultOk;
}

GfxResult GfxImageLoader::Read(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize, std::uint32_t uiType,
                               GfxImageFile& kFile) {
    m_kFailure.clear();
    // Header first, pixels last: a file of the wrong kind or too large for the device is refused
    // before its pixels are read.
    if (!kFile.ReadInfo(pvData, uiSize)) return Fail(kResultInvalidData, kFile.Failure());
    const GfxImageInfo& kInfo = kFile.Info();
    if (kInfo.m_uiResourceType != uiType) {
        return Fail(kResultInvalidCall, std::string("the file holds a ") + KindName(kInfo.m_uiResourceType) + ", not a " +
                                            KindName(uiType));
    }
    GfxCaps kCaps;
    const GfxResult eCaps = kDevice.GetDeviceCaps(kCaps);
    if (Failed(eCaps)) return Fail(eCaps, "the device answers no caps");
    // A volume has one limit for all three sides, so its longest side decides: 64 x 64 x 300 fails
    // against a limit of 256. Textures and cube faces are checked against separate width and
    // height limits.
    const bool bTooLarge = uiType == kResourceVolumeTexture
                               ? std::max({kInfo.m_uiWidth, kInfo.m_uiHeight, kInfo.m_uiDepth}) > kCaps.m_uiMaxVolumeExtent
                               : kInfo.m_uiWidth > kCaps.m_uiMaxTextureWidth || kInfo.m_uiHeight > kCaps.m_uiMaxTextureHeight;
    if (bTooLarge) {
        return Fail(kResultInvalidCall, "the image is " + std::to_string(kInfo.m_uiWidth) + " x " +
                                            std::to_string(kInfo.m_uiHeight) + ", larger than the device's textures");
    }
    if (!kFile.Read(pvData, uiSize)) return Fail(kResultInvalidData, kFile.Failure());
    return kResultOk;
}

template <class Create>
GfxResult GfxImageLoader::CreateWithStandIn(GfxImageFile& kFile, Create&& kCreate) {
    // Kept because ConvertToStandIn() changes what Format() answers, and the message below names
    // both formats.
    const std::uint32_t uiOwnFormat = kFile.Format();
    const GfxResult eOwn = kCreate(uiOwnFormat);
    if (Succeeded(eOwn)) return eOwn;
    if (!kFile.ConvertToStandIn()) return Fail(eOwn, kFile.Failure());
    const GfxResult eStandIn = kCreate(kFile.Format());
    if (Failed(eStandIn)) {
        return Fail(eStandIn, std::string("the device holds neither a ") + FindFormatInfo(uiOwnFormat)->m_pcName +
                                  " nor a " + FindFormatInfo(kFile.Format())->m_pcName + " texture of this size");
    }
    return eStandIn;
}

// The output pointer is nulled before the file is read and set only after the last level is
// filled, so a caller gets either a filled texture or null.
template <class Texture, class Create, class Fill>
GfxResult GfxImageLoader::Load(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize, std::uint32_t uiType,
                               Texture** ppkTexture, Create&& kCreate, Fill&& kFill) {
    if (!ppkTexture) return Fail(kResultInvalidCall, "no texture to answer");
    *ppkTexture = nullptr;
    GfxImageFile kFile;
    const GfxResult eRead = Read(kDevice, pvData, uiSize, uiType, kFile);
    if (Failed(eRead)) return eRead;
    GfxPtr<Texture> spTexture;
    const GfxResult eCreate =
        CreateWithStandIn(kFile, [&](std::uint32_t uiFormat) { return kCreate(kFile, uiFormat, spTexture.Receive()); });
    if (Failed(eCreate)) return eCreate;
    for (std::uint32_t f = 0; f < kFile.FaceCount(); ++f) {
        for (std::uint32_t i = 0; i < kFile.LevelCount(); ++i) {
            const GfxResult eFill = kFill(*spTexture, kFile, f, i);
            if (Failed(eFill)) return Fail(eFill, "a level of the new texture does not lock");
        }
    }
    *ppkTexture = spTexture.Detach();
    return kResultOk;
}

// The texture is asked for with as many levels as the file object holds, which is also what the
// fill loop in Load() walks. The face argument is ignored, as a plain texture is filled from face
// 0.
GfxResult GfxImageLoader::CreateTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize,
                                        GfxTexture** ppkTexture) {
    return Load(
        kDevice, pvData, uiSize, kResourceTexture, ppkTexture,
        [&](const GfxImageFile& kFile, std::uint32_t uiFormat, GfxTexture** ppkMade) {
            return kDevice.CreateTexture(kFile.Info().m_uiWidth, kFile.Info().m_uiHeight, kFile.LevelCount(), 0, uiFormat,
                                         kPoolManaged, ppkMade);
        },
        [](GfxTexture& kTexture, const GfxImageFile& kFile, std::uint32_t, std::uint32_t uiLevel) {
            return FillLevel(
                kFile, 0, uiLevel, [&](GfxLockedRect& rkLocked) { return kTexture.LockRect(uiLevel, rkLocked, nullptr, 0); },
                [&] { return kTexture.UnlockRect(uiLevel); });
        });
}

// A cube face is square, so the width alone gives its size. Each face and level is locked on its
// own, hence the face index passed to LockRect() and UnlockRect().
GfxResult GfxImageLoader::CreateCubeTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize,
                                            GfxCubeTexture** ppkTexture) {
    return Load(
        kDevice, pvData, uiSize, kResourceCubeTexture, ppkTexture,
        [&](const GfxImageFile& kFile, std::uint32_t uiFormat, GfxCubeTexture** ppkMade) {
            return kDevice.CreateCubeTexture(kFile.Info().m_uiWidth, kFile.LevelCount(), 0, uiFormat, kPoolManaged,
                                             ppkMade);
        },
        [](GfxCubeTexture& kTexture, const GfxImageFile& kFile, std::uint32_t uiFace, std::uint32_t uiLevel) {
            return FillLevel(
                kFile, uiFace, uiLevel,
                [&](GfxLockedRect& rkLocked) { return kTexture.LockRect(uiFace, uiLevel, rkLocked, nullptr, 0); },
                [&] { return kTexture.UnlockRect(uiFace, uiLevel); });
        });
}

// Slices are part of a level here, not faces, so the face argument goes unused and one box lock
// covers all slices of a level.
GfxResult GfxImageLoader::CreateVolumeTexture(GfxDevice& kDevice, const void* pvData, std::uint32_t uiSize,
                                              GfxVolumeTexture** ppkTexture) {
    return Load(
        kDevice, pvData, uiSize, kResourceVolumeTexture, ppkTexture,
        [&](const GfxImageFile& kFile, std::uint32_t uiFormat, GfxVolumeTexture** ppkMade) {
            const GfxImageInfo& kInfo = kFile.Info();
            return kDevice.CreateVolumeTexture(kInfo.m_uiWidth, kInfo.m_uiHeight, kInfo.m_uiDepth, kFile.LevelCount(), 0,
                                               uiFormat, kPoolManaged, ppkMade);
        },
        [](GfxVolumeTexture& kTexture, const GfxImageFile& kFile, std::uint32_t, std::uint32_t uiLevel) {
            return FillVolumeLevel(kTexture, kFile, uiLevel);
        });
}

}  // namespace gfx
