#pragma once
// A two-dimensional surface the renderer draws into or copies between: a colour buffer of
// a render-target group, or (NiDepthStencilBuffer) its depth and stencil surface. The
// concrete renderer makes the surface and hangs it off the buffer as renderer data.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiTexelFormat;

// A rectangle of pixels: left and top included, right and bottom excluded.
struct NiPixelRect {
    std::uint32_t m_uiLeft = 0;
    std::uint32_t m_uiTop = 0;
    std::uint32_t m_uiRight = 0;
    std::uint32_t m_uiBottom = 0;
};

class Ni2DBuffer : public NiObject {
public:
    NI_DECLARE_TYPE

    // The concrete renderer's surface behind a buffer.
    class RendererData : public NiRefObject {
    public:
        // Null when the surface has no format the engine knows.
        virtual const NiTexelFormat* GetPixelFormat() const = 0;
    };

    enum CopyFilter : std::uint32_t { COPY_FILTER_NONE = 0, COPY_FILTER_POINT = 1, COPY_FILTER_LINEAR = 2 };

    // Null when the data is null or names no pixel format.
    static Ni2DBuffer* Create(std::uint32_t uiWidth, std::uint32_t uiHeight, RendererData* pkData);

    ~Ni2DBuffer() override;

    std::uint32_t GetWidth() const { return m_uiWidth; }
    std::uint32_t GetHeight() const { return m_uiHeight; }
    // The concrete renderer corrects the size after it re-created the surface.
    void SetSize(std::uint32_t uiWidth, std::uint32_t uiHeight) {
        m_uiWidth = uiWidth;
        m_uiHeight = uiHeight;
    }
    RendererData* GetRendererData() const { return m_spRendererData; }
    void SetRendererData(RendererData* pkData) { m_spRendererData = pkData; }
    const NiTexelFormat* GetPixelFormat() const;

    // Both need renderer data on both buffers and a global renderer; they answer the
    // renderer's copy with this buffer as the source. A null source rectangle is the
    // whole buffer.
    virtual bool FastCopyTo(Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect, std::uint32_t uiX,
                            std::uint32_t uiY);
    virtual bool CopyTo(Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect, const NiPixelRect* pkDestRect,
                        CopyFilter eFilter);
    // True when the data is there or there is no renderer to make it; else the renderer's
    // answer for a depth/stencil surface of `pkFormat`.
    virtual bool BuildRendererData(const NiTexelFormat* pkFormat);

    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    Ni2DBuffer(std::uint32_t uiWidth, std::uint32_t uiHeight, RendererData* pkData);

private:
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    NiPointer<RendererData> m_spRendererData;
};
