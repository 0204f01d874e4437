#include "platform/gfx/gl/GlVertexLayout.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlFunctions.h"

namespace gfx {

namespace {

struct DeclFormat {
    std::int32_t m_iSize;
    GLenum m_eType;
    bool m_bNormalized;
};

bool DeclFormatOf(std::uint32_t type, DeclFormat& format) {
    switch (type) {
    case kDeclFloat1: format = {1, GL_FLOAT, false}; return true;
    case kDeclFloat2: format = {2, GL_FLOAT, false}; return true;
    case kDeclFloat3: format = {3, GL_FLOAT, false}; return true;
    case kDeclFloat4: format = {4, GL_FLOAT, false}; return true;
    case kDeclColor: format = {GL_BGRA, GL_UNSIGNED_BYTE, true}; return true;
    case kDeclUByte4: format = {4, GL_UNSIGNED_BYTE, false}; return true;
    case kDeclShort2: format = {2, GL_SHORT, false}; return true;
    case kDeclShort4: format = {4, GL_SHORT, false}; return true;
    case kDeclUByte4N: format = {4, GL_UNSIGNED_BYTE, true}; return true;
    case kDeclShort2N: format = {2, GL_SHORT, true}; return true;
    case kDeclShort4N: format = {4, GL_SHORT, true}; return true;
    case kDeclUShort2N: format = {2, GL_UNSIGNED_SHORT, true}; return true;
    case kDeclUShort4N: format = {4, GL_UNSIGNED_SHORT, true}; return true;
    case kDeclFloat16x2: format = {2, GL_HALF_FLOAT, false}; return true;
    case kDeclFloat16x4: format = {4, GL_HALF_FLOAT, false}; return true;
    default: return false;
    }
}

}  // namespace

bool GlVertexLayoutOfFvf(std::uint32_t fvf, GlVertexLayout& layout) {
    layout = {};
    std::uint32_t offset = 0;
    std::uint32_t weights = 0;
    const std::uint32_t position = fvf & kFvfPositionMask;
    switch (position) {
    case kFvfXyz: offset = 12; break;
    case kFvfXyzRhw: offset = 16; layout.m_bPreTransformed = true; break;
    case kFvfXyzW: offset = 16; break;
    case kFvfXyzB1: case kFvfXyzB2: case kFvfXyzB3: case kFvfXyzB4: case kFvfXyzB5:
        weights = (position - kFvfXyzRhw) / 2;
        offset = 12 + 4 * weights;
        break;
    default: return false;
    }
    layout.m_akAttributes[kGlSlotPosition] = {true, 0, 0, layout.m_bPreTransformed || position == kFvfXyzW ? 4 : 3,
                                              GL_FLOAT, false};
    if (weights > 0) {
        // A fifth float is a last weight or packed indices, which the blend does not read.
        layout.m_akAttributes[kGlSlotBlendWeights] = {true, 0, 12, static_cast<std::int32_t>(weights < 4 ? weights : 4),
                                                      GL_FLOAT, false};
    }
    if (fvf & kFvfNormal) {
        layout.m_akAttributes[kGlSlotNormal] = {true, 0, offset, 3, GL_FLOAT, false};
        offset += 12;
    }
    if (fvf & kFvfPSize) offset += 4;
    if (fvf & kFvfDiffuse) {
        layout.m_akAttributes[kGlSlotDiffuse] = {true, 0, offset, GL_BGRA, GL_UNSIGNED_BYTE, true};
        offset += 4;
    }
    if (fvf & kFvfSpecular) {
        layout.m_akAttributes[kGlSlotSpecular] = {true, 0, offset, GL_BGRA, GL_UNSIGNED_BYTE, true};
        offset += 4;
    }
    const std::uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    if (sets > 8) return false;
    for (std::uint32_t set = 0; set < sets; ++set) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr std::int32_t kSizes[4] = {2, 3, 4, 1};
        const std::int32_t size = kSizes[(fvf >> (16 + 2 * set)) & 3];
        layout.m_akAttributes[kGlSlotTexCoord0 + set] = {true, 0, offset, size, GL_FLOAT, false};
        offset += 4 * static_cast<std::uint32_t>(size);
    }
    return true;
}

bool GlVertexLayoutOfElements(std::span<const GfxVertexElement> elements, GlVertexLayout& layout) {
    layout = {};
    for (const GfxVertexElement& element : elements) {
        DeclFormat format{};
        if (!DeclFormatOf(element.m_ucType, format)) return false;
        GlVertexAttribute attribute{true, element.m_usStream, element.m_usOffset, format.m_iSize, format.m_eType,
                                    format.m_bNormalized};
        const std::uint32_t index = element.m_ucUsageIndex;
        if (element.m_ucUsage == kDeclUsageTexCoord) {
            if (index < kFfTexCoordSets) layout.m_akAttributes[kGlSlotTexCoord0 + index] = attribute;
            continue;
        }
        if (element.m_ucUsage == kDeclUsageColor && index == 1) {
            layout.m_akAttributes[kGlSlotSpecular] = attribute;
            continue;
        }
        if (index != 0) continue;
        if (element.m_ucUsage == kDeclUsagePosition || element.m_ucUsage == kDeclUsagePositionT) {
            layout.m_akAttributes[kGlSlotPosition] = attribute;
            layout.m_bPreTransformed = element.m_ucUsage == kDeclUsagePositionT;
        } else if (element.m_ucUsage == kDeclUsageColor) {
            layout.m_akAttributes[kGlSlotDiffuse] = attribute;
        } else if (element.m_ucUsage == kDeclUsageNormal) {
            layout.m_akAttributes[kGlSlotNormal] = attribute;
        } else if (element.m_ucUsage == kDeclUsageBlendWeight) {
            layout.m_akAttributes[kGlSlotBlendWeights] = attribute;
        } else if (element.m_ucUsage == kDeclUsageBlendIndices) {
            layout.m_akAttributes[kGlSlotBlendIndices] = attribute;
        } else if (element.m_ucUsage == kDeclUsageTangent) {
            layout.m_akAttributes[kGlSlotTangent] = attribute;
        } else if (element.m_ucUsage == kDeclUsageBinormal) {
            layout.m_akAttributes[kGlSlotBinormal] = attribute;
        }
    }
    return layout.m_akAttributes[kGlSlotPosition].m_bUsed;
}

namespace {

// Components an attribute gives the program, 0 when the layout has none; a packed colour gives four.
std::uint8_t ComponentsOf(const GlVertexAttribute& attribute) {
    if (!attribute.m_bUsed) return 0;
    return attribute.m_iSize == GL_BGRA ? 4 : static_cast<std::uint8_t>(attribute.m_iSize);
}

}  // namespace

FfVertexInputs GlVertexLayout::Inputs() const {
    FfVertexInputs inputs;
    inputs.m_bPreTransformed = m_bPreTransformed;
    inputs.m_bNormal = m_akAttributes[kGlSlotNormal].m_bUsed;
    inputs.m_bDiffuse = m_akAttributes[kGlSlotDiffuse].m_bUsed;
    inputs.m_bSpecular = m_akAttributes[kGlSlotSpecular].m_bUsed;
    inputs.m_ucBlendWeights = ComponentsOf(m_akAttributes[kGlSlotBlendWeights]);
    for (std::uint32_t set = 0; set < kFfTexCoordSets; ++set) {
        inputs.m_aucTexCoordSizes[set] = ComponentsOf(m_akAttributes[kGlSlotTexCoord0 + set]);
    }
    return inputs;
}

}  // namespace gfx
