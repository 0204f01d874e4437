#pragma once
// What a device type on an adapter can do, as the renderer reads it. Bit fields use the
// bits of GfxCodes.h (kTextureCaps..., kRasterCaps..., TextureOpCapsBit, BlendCapsBit).

#include <cstdint>

namespace gfx {

// Limits of version-2 shaders.
struct GfxShader2Caps {
    std::uint32_t m_uiCaps = 0;
    std::int32_t m_iDynamicFlowControlDepth = 0;
    std::int32_t m_iNumTemps = 0;
    std::int32_t m_iStaticFlowControlDepth = 0;
    std::int32_t m_iNumInstructionSlots = 0;
};

struct GfxCaps {
    // 0 marks caps that could not be read: the device type is unusable.
    std::uint32_t m_uiDeviceType = 0;
    std::uint32_t m_uiAdapterOrdinal = 0;

    std::uint32_t m_uiCaps = 0;
    std::uint32_t m_uiCaps2 = 0;
    std::uint32_t m_uiCaps3 = 0;
    std::uint32_t m_uiPresentationIntervals = 0;
    std::uint32_t m_uiDevCaps = 0;
    std::uint32_t m_uiPrimitiveMiscCaps = 0;
    std::uint32_t m_uiRasterCaps = 0;
    std::uint32_t m_uiZCmpCaps = 0;
    std::uint32_t m_uiSrcBlendCaps = 0;
    std::uint32_t m_uiDestBlendCaps = 0;
    std::uint32_t m_uiAlphaCmpCaps = 0;
    std::uint32_t m_uiShadeCaps = 0;
    std::uint32_t m_uiTextureCaps = 0;
    std::uint32_t m_uiTextureFilterCaps = 0;
    std::uint32_t m_uiCubeTextureFilterCaps = 0;
    std::uint32_t m_uiVolumeTextureFilterCaps = 0;
    std::uint32_t m_uiTextureAddressCaps = 0;
    std::uint32_t m_uiVolumeTextureAddressCaps = 0;
    std::uint32_t m_uiLineCaps = 0;
    std::uint32_t m_uiMaxTextureWidth = 0;
    std::uint32_t m_uiMaxTextureHeight = 0;
    std::uint32_t m_uiMaxVolumeExtent = 0;
    std::uint32_t m_uiMaxTextureRepeat = 0;
    std::uint32_t m_uiMaxTextureAspectRatio = 0;
    std::uint32_t m_uiMaxAnisotropy = 0;
    float m_fMaxVertexW = 0.0f;
    std::uint32_t m_uiStencilCaps = 0;
    std::uint32_t m_uiFvfCaps = 0;
    std::uint32_t m_uiTextureOpCaps = 0;
    std::uint32_t m_uiMaxTextureBlendStages = 0;
    std::uint32_t m_uiMaxSimultaneousTextures = 0;
    std::uint32_t m_uiVertexProcessingCaps = 0;
    std::uint32_t m_uiMaxActiveLights = 0;
    std::uint32_t m_uiMaxUserClipPlanes = 0;
    std::uint32_t m_uiMaxVertexBlendMatrices = 0;
    std::uint32_t m_uiMaxVertexBlendMatrixIndex = 0;
    float m_fMaxPointSize = 0.0f;
    std::uint32_t m_uiMaxPrimitiveCount = 0;
    std::uint32_t m_uiMaxVertexIndex = 0;
    std::uint32_t m_uiMaxStreams = 0;
    std::uint32_t m_uiMaxStreamStride = 0;
    std::uint32_t m_uiVertexShaderVersion = 0;
    std::uint32_t m_uiMaxVertexShaderConst = 0;
    std::uint32_t m_uiPixelShaderVersion = 0;
    float m_fPixelShader1xMaxValue = 0.0f;
    std::uint32_t m_uiDevCaps2 = 0;
    std::uint32_t m_uiNumSimultaneousRts = 0;
    std::uint32_t m_uiStretchRectFilterCaps = 0;
    GfxShader2Caps m_kVs20Caps;
    GfxShader2Caps m_kPs20Caps;
    std::uint32_t m_uiVertexTextureFilterCaps = 0;
    std::uint32_t m_uiMaxVShaderInstructionsExecuted = 0;
    std::uint32_t m_uiMaxPShaderInstructionsExecuted = 0;
    std::uint32_t m_uiMaxVertexShader30InstructionSlots = 0;
    std::uint32_t m_uiMaxPixelShader30InstructionSlots = 0;
};

// Caps of a capable fixed-function device of `deviceType`: every texture operation and
// presentation interval, 8 blend stages, textures and lights, 4 blend matrices, 6 clip planes,
// 16 streams, 4 render targets, textures up to 4096, no shaders. Devices start from these and
// change what they know better.
GfxCaps CapableFixedFunctionCaps(std::uint32_t deviceType);

}  // namespace gfx
