/*
 * Implements a surface object whose real storage belongs to the concrete renderer. The buffer
 * holds its size and a pointer to the renderer data, and passes copies and surface creation on to
 * the global renderer. Copies first go through a shared check that both ends have data; without it
 * or a renderer they answer false.
 */
#include "engine/core/renderer/Ni2DBuffer.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(Ni2DBuffer, NiObject);

Ni2DBuffer* Ni2DBuffer::Create(std::uint32_t uiWidth, std::uint32_t uiHeight, RendererData* pkData) {
    // Data is tested before its format is asked for. A refusal leaves the passed data unattached
    // to any buffer.
    if (!pkData || !pkData->GetPixelFormat()) return nullptr;
    return new Ni2DBuffer(uiWidth, uiHeight, pkData);
}

Ni2DBuffer::Ni2DBuffer(std::uint32_t uiWidth, std::uint32_t uiHeight, RendererData* pkData)
    : m_uiWidth(uiWidth), m_uiHeight(uiHeight), m_spRendererData(pkData) {}

Ni2DBuffer::~Ni2DBuffer() = default;

const NiTexelFormat* Ni2DBuffer::GetPixelFormat() const {
    return m_spRendererData ? m_spRendererData->GetPixelFormat() : nullptr;
}

namespace {

// The renderer to copy between the buffers with: null when there is none, or when either
// buffer is missing or has no surface.
NiRenderer* CopyingRenderer(const Ni2DBuffer& kSource, const Ni2DBuffer* pkDest) {
    if (!pkDest || !kSource.GetRendererData() || !pkDest->GetRendererData()) return nullptr;
    return NiRenderer::GetRenderer();
}

}  // namespace

bool Ni2DBuffer::FastCopyTo(Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect, std::uint32_t uiX,
                            std::uint32_t uiY) {
    NiRenderer* pkRenderer = CopyingRenderer(*this, pkDest);
    // A null renderer ends the expression with false, so pkDest is known to be non-null and to
    // have data when the copy runs.
    return pkRenderer && pkRenderer->FastCopy(this, pkDest, pkSourceRect, uiX, uiY);
}

bool Ni2DBuffer::CopyTo(Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect, const NiPixelRect* pkDestRect,
                        CopyFilter eFilter) {
    NiRenderer* pkRenderer = CopyingRenderer(*this, pkDest);
    return pkRenderer && pkRenderer->Copy(this, pkDest, pkSourceRect, pkDestRect, eFilter);
}

bool Ni2DBuffer::BuildRendererData(const NiTexelFormat* pkFormat) {
    // Existing data is kept and pkFormat is not compared with it, so true does not promise that
    // format.
    if (m_spRendererData) return true;
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    // Without a renderer this answers true and creates nothing, so GetRendererData can still be
    // null after success.
    return !pkRenderer || pkRenderer->BuildDepthStencilData(this, pkFormat);
}

// Buffers are made by the renderer, never read from or written to files.
void Ni2DBuffer::ResolveLinks(NiObjectStream&) {}

void Ni2DBuffer::WriteToStream(NiObjectStream&) {}

void Ni2DBuffer::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    // NiDepthStencilBuffer inherits this method, and the name is asked of GetTypeObject instead of
    // the static type object.
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
}
