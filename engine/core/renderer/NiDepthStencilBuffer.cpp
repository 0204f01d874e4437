/*
 * Makes depth and stencil buffers; unlike Ni2DBuffer::Create it accepts null data, giving a buffer
 * without a surface.
 */
#include "engine/core/renderer/NiDepthStencilBuffer.h"

NI_IMPLEMENT_TYPE(NiDepthStencilBuffer, Ni2DBuffer);

NiDepthStencilBuffer* NiDepthStencilBuffer::Create(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                                   RendererData* pkData) {
    return new NiDepthStencilBuffer(uiWidth, uiHeight, pkData);
}
