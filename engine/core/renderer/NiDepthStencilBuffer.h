#pragma once
// The depth and stencil surface of a render-target group.

#include "engine/core/renderer/Ni2DBuffer.h"

class NiDepthStencilBuffer : public Ni2DBuffer {
public:
    NI_DECLARE_TYPE

    // No check: the renderer makes these from surfaces it knows to be depth surfaces.
    static NiDepthStencilBuffer* Create(std::uint32_t uiWidth, std::uint32_t uiHeight, RendererData* pkData);

protected:
    using Ni2DBuffer::Ni2DBuffer;
};
