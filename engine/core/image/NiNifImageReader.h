#pragma once
// NIF files that hold a single NiPixelData as their only top-level object.

#include "engine/core/image/NiImageDecoder.h"
#include "engine/core/stream/NiObjectStream.h"

class NiNifImageReader : public NiImageDecoder {
public:
    bool AcceptsExtension(const char* pcExtension) const override;
    // The reuse argument is ignored: the stream makes its own objects.
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

private:
    NiPointer<NiPixelData> Load(NiByteStream& kFile);

    NiObjectStream m_kStream;
};
