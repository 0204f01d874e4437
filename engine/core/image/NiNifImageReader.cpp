/*
 * Loads a NIF stream and answers its single top-level object when that is pixel data. DecodeFile
 * and DecodeHeader take the lock and both go through Load, which uses the shared object stream
 * without locking.
 */
#include "engine/core/image/NiNifImageReader.h"

namespace {
const char* const kExtensions[] = {".nif", nullptr};
}  // namespace

bool NiNifImageReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

NiPointer<NiPixelData> NiNifImageReader::Load(NiByteStream& kFile) {
    m_kStream.ClearTopLevelObjects();
    NiPointer<NiPixelData> spImage;
    if (m_kStream.LoadFromByteStream(&kFile) && m_kStream.GetTopLevelObjectCount() == 1) {
        // The smart pointer takes its reference before the stream's list is cleared below, which
        // keeps the image alive.
        spImage = NiDynamicCast<NiPixelData>(m_kStream.GetTopLevelObjectAt(0));
    }
    // The stream keeps nothing between reads.
    m_kStream.ClearTopLevelObjects();
    return spImage;
}

NiPointer<NiPixelData> NiNifImageReader::DecodeFile(NiByteStream& kFile, NiPixelData*) {
    platform::ScopedLock kGuard(m_kLock);
    return Load(kFile);
}

bool NiNifImageReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                                    NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    platform::ScopedLock kGuard(m_kLock);
    // The header query loads the whole image and drops it on return.
    NiPointer<NiPixelData> spImage = Load(kFile);
    if (!spImage) return false;
    ruiWidth = spImage->GetWidth(0);
    ruiHeight = spImage->GetHeight(0);
    rkFormat = spImage->GetPixelFormat();
    rbMipmaps = spImage->GetNumMipmapLevels() > 1;
    ruiFaces = spImage->GetNumFaces();
    return true;
}
