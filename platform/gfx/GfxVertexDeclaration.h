#pragma once
// The layout of the vertex streams, element by element.

#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxTypes.h"

#include <span>
#include <vector>

namespace gfx {

class GfxVertexDeclaration : public GfxResource {
public:
    // `elements` without the end marker.
    GfxVertexDeclaration(GfxDevice* device, std::span<const GfxVertexElement> elements)
        : GfxResource(device), m_kElements(elements.begin(), elements.end()) {}

    std::uint32_t GetType() const override { return kResourceNone; }
    std::span<const GfxVertexElement> GetElements() const { return m_kElements; }

private:
    std::vector<GfxVertexElement> m_kElements;
};

}  // namespace gfx
