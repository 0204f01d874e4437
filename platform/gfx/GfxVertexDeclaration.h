#pragma once
// The layout of the vertex streams, element by element.

#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxTypes.h"

#include <span>
#include <vector>

namespace gfx {

// Elements a declaration may hold, the end marker not counted.
inline constexpr std::uint32_t kMaxDeclarationElements = 64;

class GfxVertexDeclaration : public GfxResource {
public:
    // Counts the elements before the end marker; false when there is none within the
    // capacity, or an element names an unknown type or a stream past the last.
    static bool CountElements(const GfxVertexElement* elements, std::uint32_t& count) {
        count = 0;
        for (; elements && count < kMaxDeclarationElements; ++count) {
            if (elements[count].m_usStream == kDeclEndStream) return true;
            if (elements[count].m_ucType >= kDeclUnused || elements[count].m_usStream >= kMaxStreams) return false;
        }
        return false;
    }

    // `elements` without the end marker.
    GfxVertexDeclaration(GfxDevice* device, std::span<const GfxVertexElement> elements)
        : GfxResource(device), m_kElements(elements.begin(), elements.end()) {}

    std::uint32_t GetType() const override { return kResourceNone; }
    std::span<const GfxVertexElement> GetElements() const { return m_kElements; }

private:
    std::vector<GfxVertexElement> m_kElements;
};

}  // namespace gfx
