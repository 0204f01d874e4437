#include "engine/core/image/NiDxtDecoder.h"

#include "engine/core/pixels/NiPixelData.h"

#include "platform/image/ImageDxtBlocks.h"

using platform::DxtEndpoints;
using platform::DxtKind;
using platform::ImageDxtBlocks;

void NiDxtDecoder::DecodeDxt1Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt1, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

void NiDxtDecoder::DecodeDxt3Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt3, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

void NiDxtDecoder::DecodeDxt5Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt5, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

NiPointer<NiPixelData> NiDxtDecoder::Decode(const NiPixelData& kSource) const {
    DxtKind eKind = DxtKind::kDxt1;
    switch (kSource.GetPixelFormat().m_iFormat) {
        case NiTexelFormat::FORMAT_DXT1: eKind = DxtKind::kDxt1; break;
        case NiTexelFormat::FORMAT_DXT3: eKind = DxtKind::kDxt3; break;
        case NiTexelFormat::FORMAT_DXT5: eKind = DxtKind::kDxt5; break;
        default: return nullptr;
    }
    const std::uint32_t uiLevels = kSource.GetNumMipmapLevels();
    const std::uint32_t uiFaces = kSource.GetNumFaces();
    if (uiLevels == 0 || !NiPixelData::SizeFits(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8,
                                                uiLevels, uiFaces)) {
        return nullptr;
    }
    NiPointer<NiPixelData> spImage =
        new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8, uiLevels, uiFaces);
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        if (spImage->GetWidth(i) != kSource.GetWidth(i) || spImage->GetHeight(i) != kSource.GetHeight(i)) {
            return nullptr;
        }
    }
    for (std::uint32_t f = 0; f < uiFaces; ++f) {
        for (std::uint32_t i = 0; i < uiLevels; ++i) {
            const std::uint32_t uiWidth = spImage->GetWidth(i);
            ImageDxtBlocks::DecodeLevel(eKind, DxtEndpoints::kShifted, kSource.GetPixels(i, f), spImage->GetPixels(i, f),
                                        uiWidth, spImage->GetHeight(i), static_cast<std::size_t>(uiWidth) * 4);
        }
    }
    return spImage;
}
