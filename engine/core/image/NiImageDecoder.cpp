/*
 * Shared helpers for the image readers: matching a file extension, finding an image to decode
 * into, and building a palette from a decoded colour table. A reader calls MakeTarget once the
 * header has given the size and format, and fills the returned pixels itself.
 */
#include "engine/core/image/NiImageDecoder.h"

#include "engine/core/pixels/NiPalette.h"
#include "engine/core/system/NiSystem.h"

namespace {

bool CanReuse(const NiPixelData& kReuse, std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
              std::uint32_t uiLevels, std::uint32_t uiFaces, bool bMatchLevelsAndFaces) {
    if (kReuse.GetWidth(0) != uiWidth || kReuse.GetHeight(0) != uiHeight ||
        !kReuse.GetPixelFormat().Equals(kFormat) || kReuse.GetNumFaces() < 1) {
        return false;
    }
    // Without the match flag, level and face counts are ignored, so a reuse image with a full
    // mipmap chain is accepted for a single-level file and keeps its other levels as they were.
    return !bMatchLevelsAndFaces || (kReuse.GetNumMipmapLevels() == uiLevels && kReuse.GetNumFaces() == uiFaces);
}

}  // namespace

bool NiImageDecoder::ExtensionIn(const char* pcExtension, const char* const* ppcExtensions) {
    if (!pcExtension) return false;
    // The list has no length and must end with a null entry, which stops the loop.
    for (; *ppcExtensions; ++ppcExtensions) {
        if (NiStricmp(pcExtension, *ppcExtensions) == 0) return true;
    }
    return false;
}

NiPointer<NiPixelData> NiImageDecoder::MakeTarget(NiPixelData* pkReuse, std::uint32_t uiWidth,
                                                  std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                                                  std::uint32_t uiLevels, std::uint32_t uiFaces,
                                                  bool bMatchLevelsAndFaces) {
    if (pkReuse && CanReuse(*pkReuse, uiWidth, uiHeight, kFormat, uiLevels, uiFaces, bMatchLevelsAndFaces)) {
        pkReuse->MarkAsChanged();
        return pkReuse;
    }
    // Sizes come from file headers, so they are checked before the allocation; callers must handle
    // null.
    if (!NiPixelData::SizeFits(uiWidth, uiHeight, kFormat, uiLevels, uiFaces)) return nullptr;
    return new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels, uiFaces);
}

NiPointer<NiPalette> NiImageDecoder::MakePalette(bool bAlpha, const std::vector<platform::ImageRgba>& kTable) {
    std::vector<NiPalette::PaletteEntry> kEntries;
    kEntries.reserve(kTable.size());
    for (const platform::ImageRgba& kEntry : kTable) {
        kEntries.push_back({kEntry.m_ucRed, kEntry.m_ucGreen, kEntry.m_ucBlue, kEntry.m_ucAlpha});
    }
    return new NiPalette(bAlpha, static_cast<std::uint32_t>(kEntries.size()), kEntries.data());
}
