#pragma once
// The renderer's data behind an engine 2D buffer: one device surface, its texel format, and
// how to bind it as a colour target or as the depth/stencil target.
//
// Binding goes through a process-wide cache of the surface last bound at each of the four
// colour-target indices and as depth target, so binding what is bound already costs no device
// call; the cache is forgotten with the device (ResetBindingCache). Data of additional
// depth/stencil buffers is registered under a lock so that a device reset can release and
// recreate every surface (ReleaseAllSurfaceObjects before, RecreateAllSurfaces after).
// Between the two a data has no surface and every bind answers false.

#include "engine/core/object/NiTypeObject.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/renderer/Ni2DBuffer.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTexture.h"

#include <cstdint>
#include <memory>

class NiDX92DBufferData : public Ni2DBuffer::RendererData {
public:
    static const NiTypeObject ms_kTypeObject;
    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }

    ~NiDX92DBufferData() override;

    // The owning buffer's size.
    virtual std::uint32_t GetSurfaceWidth() const;
    virtual std::uint32_t GetSurfaceHeight() const;
    const NiTexelFormat* GetPixelFormat() const override { return m_pkPixelFormat.get(); }
    virtual bool IsPresentable() const { return false; }
    virtual bool PresentSurface() { return false; }
    virtual bool ReleaseSurfaceObjects();
    virtual bool RecreateSurface(gfx::GfxDevice* pkDevice);
    // False without a surface or for an index past the renderer's targets per group.
    virtual bool BindAsColorTarget(gfx::GfxDevice* pkDevice, std::uint32_t uiIndex);
    virtual bool BindAsDepthTarget(gfx::GfxDevice* pkDevice);

    // Index 0 is never unbound.
    static bool UnbindColorTarget(gfx::GfxDevice* pkDevice, std::uint32_t uiIndex);
    static bool UnbindDepthTarget(gfx::GfxDevice* pkDevice);
    static void ResetBindingCache();
    // Walk the registry of additional depth/stencil data under its lock.
    static void ReleaseAllSurfaceObjects();
    static void RecreateAllSurfaces(gfx::GfxDevice* pkDevice);

    gfx::GfxSurface* GetSurface() const { return m_spSurface.Get(); }
    Ni2DBuffer* GetBuffer() const { return m_pkBuffer; }
    bool HasDepth() const;
    bool HasStencil() const;

protected:
    NiDX92DBufferData() = default;
    // Takes the surface's reference and makes the texel format from its format; false when
    // its description cannot be read.
    bool AdoptSurface(gfx::GfxSurface* pkSurface);
    // AdoptSurface on a remade surface, giving the owning buffer the surface's size.
    bool AdoptResizedSurface(gfx::GfxSurface* pkSurface);
    virtual void FreeSurface();
    // Makes `pkBuffer` hold this data, or a new buffer of the surface's size when null.
    void AttachTo(Ni2DBuffer* pkBuffer, bool bDepthStencil);

    Ni2DBuffer* m_pkBuffer = nullptr;  // the buffer holds this data
    gfx::GfxPtr<gfx::GfxSurface> m_spSurface;
    std::unique_ptr<NiTexelFormat> m_pkPixelFormat;
    std::uint32_t m_uiSurfaceWidth = 0;
    std::uint32_t m_uiSurfaceHeight = 0;
};

// Level 0 of a render-target texture, or one face of a render-target cube texture.
class NiDX9TextureBufferData : public NiDX92DBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

    // Null on failure; `rpkBuffer` gets the data, or a new buffer when null.
    static NiDX9TextureBufferData* Create(gfx::GfxTexture* pkTexture, Ni2DBuffer*& rpkBuffer);
    static NiDX9TextureBufferData* CreateCubeFace(gfx::GfxCubeTexture* pkTexture, std::uint32_t uiFace,
                                                  Ni2DBuffer*& rpkBuffer);

protected:
    void FreeSurface() override;

private:
    // Takes the level's surface (the result of asking the texture for it) and keeps the texture.
    static NiDX9TextureBufferData* FromLevel(gfx::GfxResult eResult, gfx::GfxSurface* pkSurface,
                                             gfx::GfxResource* pkTexture, Ni2DBuffer*& rpkBuffer);

    gfx::GfxPtr<gfx::GfxResource> m_spTexture;
};

class NiDX9DepthStencilBufferData : public NiDX92DBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    bool BindAsDepthTarget(gfx::GfxDevice* pkDevice) override;
};

// The device's automatic depth/stencil surface.
class NiDX9ImplicitDepthStencilBufferData : public NiDX9DepthStencilBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

    // Null when the device has none; the surface is recorded as the bound depth target.
    static NiDX9ImplicitDepthStencilBufferData* Create(gfx::GfxDevice* pkDevice, NiDepthStencilBuffer*& rpkBuffer);
    bool RecreateSurface(gfx::GfxDevice* pkDevice) override;
};

// A depth/stencil surface the renderer makes; keeps its device format to remake it.
class NiDX9AdditionalDepthStencilBufferData : public NiDX9DepthStencilBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

    // Null without a device format for `pkFormat`, when the device refuses it as depth/stencil
    // format, or when the surface cannot be made. Needs the renderer.
    static NiDX9AdditionalDepthStencilBufferData* Create(gfx::GfxDevice* pkDevice, Ni2DBuffer* pkBuffer,
                                                         const NiTexelFormat* pkFormat);
    ~NiDX9AdditionalDepthStencilBufferData() override;
    bool Recreate(gfx::GfxDevice* pkDevice);
    bool RecreateSurface(gfx::GfxDevice* pkDevice) override { return Recreate(pkDevice); }

private:
    NiDX9AdditionalDepthStencilBufferData();
    bool MakeSurface(gfx::GfxDevice* pkDevice, std::uint32_t uiFormat, const char* pcFailure);

    std::uint32_t m_uiD3DFormat = 0;
    NiDX9AdditionalDepthStencilBufferData* m_pkNext = nullptr;
    NiDX9AdditionalDepthStencilBufferData* m_pkPrevious = nullptr;
    friend class NiDX92DBufferData;
};

class NiDX9OnscreenBufferData : public NiDX92DBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
};

// The device's back buffer 0.
class NiDX9ImplicitBufferData : public NiDX9OnscreenBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

    // Null when render target 0 cannot be read. The first one reads the renderer's targets
    // per group and mixed bit depths into the binding cache.
    static NiDX9ImplicitBufferData* Create(gfx::GfxDevice* pkDevice, const gfx::GfxPresentParams& kParams,
                                           Ni2DBuffer*& rpkBuffer);
    bool IsPresentable() const override { return true; }
    bool PresentSurface() override;
    // Takes the new device's render target 0 and gives the owning buffer its size.
    bool RecreateSurface(gfx::GfxDevice* pkDevice) override;
    // What the device is reset with.
    const gfx::GfxPresentParams& GetPresentParams() const { return m_kPresentParams; }
    void SetPresentParams(const gfx::GfxPresentParams& kParams) { m_kPresentParams = kParams; }

protected:
    void FreeSurface() override;

private:
    gfx::GfxPresentParams m_kPresentParams;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
};

// The surfaces of additional swap chains: this system makes none; the kinds exist so that
// type checks name them.
class NiDX9SwapChainBufferData : public NiDX9OnscreenBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

private:
    NiDX9SwapChainBufferData() = default;
};
class NiDX9SwapChainDepthStencilBufferData : public NiDX9DepthStencilBufferData {
public:
    static const NiTypeObject ms_kTypeObject;
    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

private:
    NiDX9SwapChainDepthStencilBufferData() = default;
};
