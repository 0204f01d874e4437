#pragma once
// The image converter the engine starts with: it reads only NIF pixel-data files and
// converts nothing (a conversion to the same format is a copy). The application
// replaces it with NiPixelConverter, which reads every image format and converts
// between the standard pixel formats.
//
// One converter is the global one, held counted.

#include "engine/core/image/NiNifImageReader.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiPixelData;
class NiTexelFormat;

class NiBasicImageConverter : public NiRefObject {
public:
    NiBasicImageConverter() = default;
    ~NiBasicImageConverter() override = default;

    virtual bool ReadImageHeader(const char* pcPath, NiTexelFormat& rkFormat, bool& rbMipmaps,
                                 std::uint32_t& ruiWidth, std::uint32_t& ruiHeight, std::uint32_t& ruiFaces);
    virtual NiPointer<NiPixelData> LoadImageFile(const char* pcPath, NiPixelData* pkReuse);
    virtual bool CanConvertImage(const NiTexelFormat& kSource, const NiTexelFormat& kDest);
    // Null when the formats differ; otherwise the source itself when it is the reuse
    // object, the reuse object filled with the source's pixels and palette when it has
    // the same format, level-0 size and no more levels, else a new copy.
    virtual NiPointer<NiPixelData> ConvertImage(NiPixelData* pkSource, const NiTexelFormat& kDest,
                                                NiPixelData* pkReuse, bool bMipmaps);

    static NiBasicImageConverter* GetGlobal() { return ms_pkGlobal; }
    // Holds a reference to the new converter; null releases the global one.
    static void SetGlobal(NiBasicImageConverter* pkConverter);

protected:
    NiNifImageReader m_kNifReader;

private:
    static NiBasicImageConverter* ms_pkGlobal;
};
