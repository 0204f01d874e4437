/*
 * Builds a baseline capability record by filling a zero-initialised GfxCaps field by field and
 * returning it by value, with no device queried and no state kept between calls.
 */
#include "platform/gfx/GfxCaps.h"

#include "platform/gfx/GfxCodes.h"

namespace gfx {

// Fields not assigned here keep their zero defaults, so both shader versions stay 0 and a caller
// that knows better must set them afterwards. Passing 0 as deviceType gives a record that reads as
// unusable, however full the rest is.
GfxCaps CapableFixedFunctionCaps(std::uint32_t deviceType) {
    GfxCaps caps;
    caps.m_uiDeviceType = deviceType;
    caps.m_uiCaps2 = kCaps2DynamicTextures;
    caps.m_uiPresentationIntervals = kPresentIntervalImmediate | kPresentIntervalOne | kPresentIntervalTwo |
                                     kPresentIntervalThree | kPresentIntervalFour;
    caps.m_uiDevCaps = kDevCapsHwTransformAndLight | kDevCapsPureDevice;
    caps.m_uiPrimitiveMiscCaps = kPrimitiveMiscMrtIndependentBitDepths | kPrimitiveMiscMrtPostPixelShaderBlending;
    caps.m_uiRasterCaps = kRasterCapsFogVertex | kRasterCapsFogTable | kRasterCapsFogRange | kRasterCapsWFog;
    caps.m_uiZCmpCaps = 0xFF;
    caps.m_uiAlphaCmpCaps = 0xFF;
    caps.m_uiSrcBlendCaps = 0x3FFF;
    caps.m_uiDestBlendCaps = 0x3FFF;
    caps.m_uiTextureCaps = kTextureCapsAlpha | kTextureCapsProjected | kTextureCapsCubeMap | kTextureCapsVolumeMap |
                           kTextureCapsMipMap | kTextureCapsMipCubeMap;
    caps.m_uiTextureAddressCaps = kTextureAddressCapsWrap | kTextureAddressCapsMirror | kTextureAddressCapsClamp |
                                  kTextureAddressCapsBorder;
    caps.m_uiMaxTextureWidth = 4096;
    caps.m_uiMaxTextureHeight = 4096;
    caps.m_uiMaxVolumeExtent = 256;
    caps.m_uiMaxAnisotropy = 16;
    // Each operation ORs in its own bit, which relies on the mask starting at zero. The bound is
    // inclusive, so kTopLerp is reported too; codes above it are not.
    for (std::uint32_t op = kTopDisable; op <= kTopLerp; ++op) {
        caps.m_uiTextureOpCaps |= TextureOpCapsBit(op);
    }
    caps.m_uiMaxTextureBlendStages = 8;
    caps.m_uiMaxSimultaneousTextures = 8;
    caps.m_uiMaxActiveLights = 8;
    caps.m_uiMaxUserClipPlanes = 6;
    caps.m_uiMaxVertexBlendMatrices = 4;
    caps.m_uiMaxVertexBlendMatrixIndex = 0;
    caps.m_fMaxPointSize = 64.0f;
    // 0xFFFFF is 1048575, the largest 20-bit value.
    caps.m_uiMaxPrimitiveCount = 0xFFFFF;
    caps.m_uiMaxVertexIndex = 0xFFFFF;
    caps.m_uiMaxStreams = kMaxStreams;
    caps.m_uiMaxStreamStride = 255;
    caps.m_uiNumSimultaneousRts = kMaxRenderTargets;
    return caps;
}

}  // namespace gfx
