#pragma once
// One image file format: which extensions it serves, its header, and the image as
// NiPixelData. Each reader holds its own lock for the whole of a read.
//
// Readers treat files as untrusted: header fields, offsets, palette indices, colour
// counts and level tables are checked against the file's size before anything is sized
// from them, and a truncated or damaged file gives the reader's failure (false or null).

#include "engine/core/image/NiImageInput.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPixelData.h"

#include "platform/PlatformLock.h"
#include "platform/image/ImageLayout.h"

#include <cstdint>
#include <vector>

class NiByteStream;
class NiPalette;

class NiImageDecoder {
public:
    NiImageDecoder() = default;
    virtual ~NiImageDecoder() = default;
    NiImageDecoder(const NiImageDecoder&) = delete;
    NiImageDecoder& operator=(const NiImageDecoder&) = delete;

    // The extension with its dot, compared without regard to case.
    virtual bool AcceptsExtension(const char* pcExtension) const = 0;
    // The image, or null when the reader refuses the file. `pkReuse` is filled and
    // answered instead of a new image when its level-0 size and format fit.
    virtual NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) = 0;
    virtual bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                              NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) = 0;

protected:
    // Whether `pcExtension` is one of the null-terminated list, ignoring case.
    static bool ExtensionIn(const char* pcExtension, const char* const* ppcExtensions);
    // `pkReuse` when it has that level-0 size and format (and, when asked, that level
    // and face count), else a new image of one face with `uiLevels` levels.
    static NiPointer<NiPixelData> MakeTarget(NiPixelData* pkReuse, std::uint32_t uiWidth, std::uint32_t uiHeight,
                                             const NiTexelFormat& kFormat, std::uint32_t uiLevels = 1,
                                             std::uint32_t uiFaces = 1, bool bMatchLevelsAndFaces = false);
    // The palette of a decoded colour table.
    static NiPointer<NiPalette> MakePalette(bool bAlpha, const std::vector<platform::ImageRgba>& kTable);

    // The header query of a format whose files hold one image of one level and one face,
    // under the reader's lock: the reader's ReadHeader, and the size from the header's
    // fields. The reader names NiImageDecoder a friend.
    template <class Reader, class Header, class Size>
    bool DecodeSingleImageHeader(NiByteStream& kFile, Size Header::*pWidth, Size Header::*pHeight,
                                 std::uint32_t& ruiWidth, std::uint32_t& ruiHeight, NiTexelFormat& rkFormat,
                                 bool& rbMipmaps, std::uint32_t& ruiFaces) {
        platform::ScopedLock kGuard(m_kLock);
        NiImageInput kInput(kFile);
        Header kHeader;
        if (!Reader::ReadHeader(kInput, kHeader, rkFormat)) return false;
        ruiWidth = kHeader.*pWidth;
        ruiHeight = kHeader.*pHeight;
        rbMipmaps = false;
        ruiFaces = 1;
        return true;
    }

    platform::RecursiveLock m_kLock;
};
