#pragma once
// The records the graphics layer's calls fill in or take.

#include "platform/gfx/GfxCodes.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>

namespace gfx {

// The window a device presents into; a null handle makes a headless device.
using GfxWindowHandle = platform::WindowHandle;

// Pixel rectangle: left and top inclusive, right and bottom exclusive; y counts downwards.
struct GfxRect {
    std::int32_t m_iLeft = 0;
    std::int32_t m_iTop = 0;
    std::int32_t m_iRight = 0;
    std::int32_t m_iBottom = 0;
};

struct GfxBox {
    std::uint32_t m_uiLeft = 0;
    std::uint32_t m_uiTop = 0;
    std::uint32_t m_uiRight = 0;
    std::uint32_t m_uiBottom = 0;
    std::uint32_t m_uiFront = 0;
    std::uint32_t m_uiBack = 0;
};

struct GfxViewport {
    std::uint32_t m_uiX = 0;
    std::uint32_t m_uiY = 0;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    float m_fMinZ = 0.0f;
    float m_fMaxZ = 1.0f;
};

// 4x4 matrix for row vectors: a point transforms as p * M, translation in row 3.
struct GfxMatrix4 {
    float m_aafM[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct GfxColorValue {
    float m_fR = 0.0f;
    float m_fG = 0.0f;
    float m_fB = 0.0f;
    float m_fA = 0.0f;
};

struct GfxVector3 {
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;
};

struct GfxLight {
    std::uint32_t m_uiType = kLightPoint;
    GfxColorValue m_kDiffuse;
    GfxColorValue m_kSpecular;
    GfxColorValue m_kAmbient;
    GfxVector3 m_kPosition;
    GfxVector3 m_kDirection;
    float m_fRange = 0.0f;
    float m_fFalloff = 0.0f;
    float m_fAttenuation0 = 0.0f;
    float m_fAttenuation1 = 0.0f;
    float m_fAttenuation2 = 0.0f;
    float m_fTheta = 0.0f;
    float m_fPhi = 0.0f;
};

struct GfxMaterial {
    GfxColorValue m_kDiffuse;
    GfxColorValue m_kAmbient;
    GfxColorValue m_kSpecular;
    GfxColorValue m_kEmissive;
    float m_fPower = 0.0f;
};

// One element of a vertex declaration; a declaration ends with {kDeclEndStream, 0, kDeclUnused}.
struct GfxVertexElement {
    std::uint16_t m_usStream = 0;
    std::uint16_t m_usOffset = 0;
    std::uint8_t m_ucType = kDeclUnused;
    std::uint8_t m_ucMethod = kDeclMethodDefault;
    std::uint8_t m_ucUsage = kDeclUsagePosition;
    std::uint8_t m_ucUsageIndex = 0;
};

inline constexpr std::uint32_t kAdapterTextLength = 512;
inline constexpr std::uint32_t kAdapterNameLength = 32;

struct GfxAdapterInfo {
    char m_acDriver[kAdapterTextLength] = {};
    char m_acDescription[kAdapterTextLength] = {};
    char m_acDeviceName[kAdapterNameLength] = {};
    std::uint64_t m_ulDriverVersion = 0;
    std::uint32_t m_uiVendorId = 0;
    std::uint32_t m_uiDeviceId = 0;
    std::uint32_t m_uiSubSysId = 0;
    std::uint32_t m_uiRevision = 0;
};

struct GfxModeInfo {
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiRefreshRate = 0;
    std::uint32_t m_uiFormat = kFormatUnknown;
};

struct GfxPresentParams {
    std::uint32_t m_uiBackBufferWidth = 0;
    std::uint32_t m_uiBackBufferHeight = 0;
    std::uint32_t m_uiBackBufferFormat = kFormatUnknown;
    std::uint32_t m_uiBackBufferCount = 0;
    std::uint32_t m_uiMultiSampleType = kMultisampleNone;
    std::uint32_t m_uiMultiSampleQuality = 0;
    std::uint32_t m_uiSwapEffect = kSwapDiscard;
    GfxWindowHandle m_hDeviceWindow;
    bool m_bWindowed = true;
    bool m_bEnableAutoDepthStencil = false;
    std::uint32_t m_uiAutoDepthStencilFormat = kFormatUnknown;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiFullScreenRefreshRate = 0;
    std::uint32_t m_uiPresentationInterval = kPresentIntervalDefault;
};

struct GfxSurfaceDesc {
    std::uint32_t m_uiFormat = kFormatUnknown;
    std::uint32_t m_uiType = kResourceSurface;
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiPool = kPoolDefault;
    std::uint32_t m_uiMultiSampleType = kMultisampleNone;
    std::uint32_t m_uiMultiSampleQuality = 0;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;

    // A depth/stencil surface of the default pool, as CreateDepthStencilSurface makes it.
    static GfxSurfaceDesc DepthStencil(std::uint32_t format, std::uint32_t multiSample, std::uint32_t quality,
                                       std::uint32_t width, std::uint32_t height) {
        return {.m_uiFormat = format,
                .m_uiUsage = kUsageDepthStencil,
                .m_uiMultiSampleType = multiSample,
                .m_uiMultiSampleQuality = quality,
                .m_uiWidth = width,
                .m_uiHeight = height};
    }

    // The back buffer a device makes for `params`.
    static GfxSurfaceDesc BackBuffer(const GfxPresentParams& params) {
        return {.m_uiFormat = params.m_uiBackBufferFormat,
                .m_uiUsage = kUsageRenderTarget,
                .m_uiMultiSampleType = params.m_uiMultiSampleType,
                .m_uiMultiSampleQuality = params.m_uiMultiSampleQuality,
                .m_uiWidth = params.m_uiBackBufferWidth,
                .m_uiHeight = params.m_uiBackBufferHeight};
    }

    // The depth/stencil surface a device makes for `params` beside its back buffer: same size
    // and multisampling.
    static GfxSurfaceDesc AutoDepthStencil(const GfxPresentParams& params) {
        return DepthStencil(params.m_uiAutoDepthStencilFormat, params.m_uiMultiSampleType,
                            params.m_uiMultiSampleQuality, params.m_uiBackBufferWidth, params.m_uiBackBufferHeight);
    }

    // The top level of a texture or cube texture, as CreateTexture and CreateCubeTexture make it.
    static GfxSurfaceDesc TextureTop(std::uint32_t format, std::uint32_t usage, std::uint32_t pool,
                                     std::uint32_t width, std::uint32_t height) {
        return {.m_uiFormat = format, .m_uiUsage = usage, .m_uiPool = pool, .m_uiWidth = width, .m_uiHeight = height};
    }
};

struct GfxVolumeDesc {
    std::uint32_t m_uiFormat = kFormatUnknown;
    std::uint32_t m_uiType = kResourceVolume;
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiPool = kPoolDefault;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiDepth = 0;

    // The top level of a volume texture, as CreateVolumeTexture makes it.
    static GfxVolumeDesc TextureTop(std::uint32_t format, std::uint32_t usage, std::uint32_t pool, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t depth) {
        return {.m_uiFormat = format,
                .m_uiUsage = usage,
                .m_uiPool = pool,
                .m_uiWidth = width,
                .m_uiHeight = height,
                .m_uiDepth = depth};
    }
};

struct GfxVertexBufferDesc {
    std::uint32_t m_uiFormat = kFormatVertexData;
    std::uint32_t m_uiType = kResourceVertexBuffer;
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiPool = kPoolDefault;
    std::uint32_t m_uiSize = 0;
    std::uint32_t m_uiFvf = 0;

    // As CreateVertexBuffer makes it.
    static GfxVertexBufferDesc Of(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::uint32_t pool) {
        return {.m_uiUsage = usage, .m_uiPool = pool, .m_uiSize = length, .m_uiFvf = fvf};
    }
};

struct GfxIndexBufferDesc {
    std::uint32_t m_uiFormat = kFormatIndex16;
    std::uint32_t m_uiType = kResourceIndexBuffer;
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiPool = kPoolDefault;
    std::uint32_t m_uiSize = 0;

    // As CreateIndexBuffer makes it.
    static GfxIndexBufferDesc Of(std::uint32_t length, std::uint32_t usage, std::uint32_t format, std::uint32_t pool) {
        return {.m_uiFormat = format, .m_uiUsage = usage, .m_uiPool = pool, .m_uiSize = length};
    }
};

// What a rectangle lock hands out: rows `m_iPitch` bytes apart, first row topmost.
struct GfxLockedRect {
    std::int32_t m_iPitch = 0;
    void* m_pvBits = nullptr;
};

struct GfxLockedBox {
    std::int32_t m_iRowPitch = 0;
    std::int32_t m_iSlicePitch = 0;
    void* m_pvBits = nullptr;
};

}  // namespace gfx
