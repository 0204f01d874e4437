/*
 * Holds what video decoders share, above all an own copy of the file name, and supplies defaults
 * that decode no frame and make no texture.
 */
#include "shell/video/NiVideoDecoder.h"

#include "engine/core/texture/NiDynamicTexture.h"

#include <cstring>

NiVideoDecoder::NiVideoDecoder(std::uint32_t uiPermission, std::uint32_t uiFlags, const char* pcFileName,
                               bool bOpenOption)
    : m_uiPermission(uiPermission), m_uiFlags(uiFlags), m_ucOpenOption(bOpenOption ? 1 : 0) {
    // A null name leaves the member null; otherwise the extra byte carries the terminator along.
    if (pcFileName != nullptr) {
        const std::size_t uiLength = std::strlen(pcFileName);
        m_pcFileName = new char[uiLength + 1];
        std::memcpy(m_pcFileName, pcFileName, uiLength + 1);
    }
}

NiVideoDecoder::~NiVideoDecoder() { delete[] m_pcFileName; }

bool NiVideoDecoder::DecodeNextFrame(float, NiDynamicTexture*) { return false; }

NiPointer<NiDynamicTexture> NiVideoDecoder::CreateTexture(const NiTexturePrefs&) { return nullptr; }

bool NiVideoDecoder::IsSeekable() const { return false; }
