// Vertex layouts of the OpenGL device, as the fixed-function key sees them.

#include "platform/gfx/gl/GlVertexLayout.h"

#include "platform/gfx/GfxCodes.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace gfx;

// The usage index defaults to 0, the first input of a usage; the texture coordinate in the test
// passes 1 instead.
GfxVertexElement Element(std::uint16_t offset, std::uint8_t type, std::uint8_t usage, std::uint8_t usageIndex = 0) {
    GfxVertexElement element;
    element.m_usOffset = offset;
    element.m_ucType = type;
    element.m_ucUsage = usage;
    element.m_ucUsageIndex = usageIndex;
    return element;
}

TEST(GlVertexLayout, ReportsTheComponentsOfEachDeclaredInputPackedColoursAsFour) {
    struct Case {
        std::uint8_t m_ucType;
        std::uint8_t m_ucComponents;
    };
    for (const Case& test : {Case{kDeclFloat1, 1}, Case{kDeclFloat2, 2}, Case{kDeclFloat3, 3}, Case{kDeclFloat4, 4},
                             Case{kDeclShort2N, 2}, Case{kDeclUByte4N, 4}, Case{kDeclColor, 4}}) {
        // The offsets are spaced for the widest type, so one layout serves each case: the position
        // takes bytes 0 to 11, a kDeclFloat4 texture coordinate takes 12 to 27, and the weights
        // start at 28. Narrower types just leave a gap.
        const std::array<GfxVertexElement, 3> elements = {Element(0, kDeclFloat3, kDeclUsagePosition),
                                                          Element(12, test.m_ucType, kDeclUsageTexCoord, 1),
                                                          Element(28, test.m_ucType, kDeclUsageBlendWeight)};
        GlVertexLayout layout;
        ASSERT_TRUE(GlVertexLayoutOfElements(elements, layout)) << int{test.m_ucType};
        const FfVertexInputs inputs = layout.Inputs();
        // Slot 1 matches the usage index given to the texture coordinate element, so a layout that
        // ignored the index and filled slot 0 would fail here.
        EXPECT_EQ(inputs.m_aucTexCoordSizes[1], test.m_ucComponents) << "type " << int{test.m_ucType};
        EXPECT_EQ(inputs.m_ucBlendWeights, test.m_ucComponents) << "type " << int{test.m_ucType};
    }
}

}  // namespace
