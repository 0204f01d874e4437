#pragma once
// The bounded image input (platform::ImageInput) over an engine byte stream: memory and
// file streams tell their size and are read as they go; any other stream is read whole
// into memory first.

#include "platform/image/ImageInput.h"

#include <cstdint>
#include <vector>

class NiByteStream;

class NiImageInput : public platform::ImageInput {
public:
    // Reads `kFile` from where it stands.
    explicit NiImageInput(NiByteStream& kFile);

protected:
    std::uint64_t ReadSource(void* pvBuffer, std::uint64_t ulByteCount) override;

private:
    NiByteStream* m_pkFile = nullptr;
    // The whole file, for streams that cannot tell their size.
    std::vector<std::uint8_t> m_kCopy;
};
