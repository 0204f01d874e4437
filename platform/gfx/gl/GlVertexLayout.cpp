/*
 * Turns two descriptions of a vertex, a packed format code or a list of declaration elements, into
 * one table of attributes indexed by program slot. Both readers clear the caller's layout first,
 * fill the slots they find and may leave it half filled when they return false, so it is to be
 * used only after true. A format code implies its offsets, which are summed field by field in a
 * fixed order, while a declaration states stream and offset itself. Inputs then reduces a filled
 * layout to the flags and component counts of the fixed-function key.
 */
#include "platform/gfx/gl/GlVertexLayout.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlFunctions.h"

#include <algorithm>

namespace gfx {

namespace {

constexpr std::uint32_t kFloatBytes = 4;
constexpr std::uint32_t kPackedColorBytes = 4;
// The blend reads at most four weights; a fifth float is a last weight or packed indices.
constexpr std::uint32_t kBlendWeightsRead = 4;
// Each coordinate set's size is a two-bit code from bit 16 up (see FvfTexCoordSize1).
constexpr std::uint32_t kTexCoordSizeShift = 16;
// Indexed by the size code, which is not the count: code 0 means two floats, so a set with no size
// bits is two-dimensional, and a single float is code 3.
constexpr std::int32_t kFloatsOfSizeCode[4] = {2, 3, 4, 1};

// An input of `count` floats at `offset` of stream 0.
GlVertexAttribute Floats(std::uint32_t offset, std::uint32_t count) {
    return {true, 0, offset, static_cast<std::int32_t>(count), GL_FLOAT, false};
}

// A BGRA colour packed in four bytes at `offset` of stream 0.
GlVertexAttribute PackedColor(std::uint32_t offset) { return {true, 0, offset, GL_BGRA, GL_UNSIGNED_BYTE, true}; }

struct DeclFormat {
    std::int32_t m_iSize;
    GLenum m_eType;
    bool m_bNormalized;
};

// Leaves `format` untouched for a type outside the table; the caller must test the result before
// using it.
bool DeclFormatOf(std::uint32_t type, DeclFormat& format) {
    switch (type) {
    case kDeclFloat1: format = {1, GL_FLOAT, false}; return true;
    case kDeclFloat2: format = {2, GL_FLOAT, false}; return true;
    case kDeclFloat3: format = {3, GL_FLOAT, false}; return true;
    case kDeclFloat4: format = {4, GL_FLOAT, false}; return true;
    // OpenGL takes GL_BGRA in place of a component count only with a packed or unsigned byte type
    // and normalisation on, so these three values belong together.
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

// The slot of an element's usage and usage index; kGlSlotCount for one no program reads.
std::uint32_t SlotOfUsage(std::uint32_t usage, std::uint32_t index) {
    // Texture sets are the one usage whose index picks the slot directly, so they are handled
    // before the index test below.
    if (usage == kDeclUsageTexCoord) {
        return index < kFfTexCoordSets ? kGlSlotTexCoord0 + index : kGlSlotCount;
    }
    if (usage == kDeclUsageColor && index == 1) {
        return kGlSlotSpecular;
    }
    // Apart from texture sets and the second colour only index 0 has a slot; a second normal, say,
    // is turned away here instead of taking the slot of the first.
    if (index != 0) {
        return kGlSlotCount;
    }
    switch (usage) {
    case kDeclUsagePosition:
    case kDeclUsagePositionT: return kGlSlotPosition;
    case kDeclUsageColor: return kGlSlotDiffuse;
    case kDeclUsageNormal: return kGlSlotNormal;
    case kDeclUsageBlendWeight: return kGlSlotBlendWeights;
    case kDeclUsageBlendIndices: return kGlSlotBlendIndices;
    case kDeclUsageTangent: return kGlSlotTangent;
    case kDeclUsageBinormal: return kGlSlotBinormal;
    default: return kGlSlotCount;
    }
}

}  // namespace

bool GlVertexLayoutOfFvf(std::uint32_t fvf, GlVertexLayout& layout) {
    layout = {};
    std::uint32_t positionFloats = 3;
    std::uint32_t weights = 0;
    const std::uint32_t position = fvf & kFvfPositionMask;
    switch (position) {
    case kFvfXyz: break;
    case kFvfXyzRhw:
        positionFloats = 4;
        layout.m_bPreTransformed = true;
        break;
    case kFvfXyzW: positionFloats = 4; break;
    case kFvfXyzB1: case kFvfXyzB2: case kFvfXyzB3: case kFvfXyzB4: case kFvfXyzB5:
        // The weighted positions count up in steps of two from just above kFvfXyzRhw.
        weights = (position - kFvfXyzRhw) / 2;
        break;
    default: return false;
    }
    // Weights follow x, y and z; the position itself reads its three or four floats.
    constexpr std::uint32_t kXyzBytes = 3 * kFloatBytes;
    layout.m_akAttributes[kGlSlotPosition] = Floats(0, positionFloats);
    // From here `offset` is where the next field present begins. Position, normal, diffuse and one
    // two-float set give 0, 12, 24 and 28, in a vertex of 36 bytes. The order of the blocks below
    // is the order in memory, so moving one shifts every later field.
    std::uint32_t offset = weights > 0 ? kXyzBytes + weights * kFloatBytes : positionFloats * kFloatBytes;
    if (weights > 0) {
        // Only the read is capped, not the space: with five weights the attribute takes four
        // floats at 12, yet the next field begins at 12 + 20 = 32.
        layout.m_akAttributes[kGlSlotBlendWeights] = Floats(kXyzBytes, std::min(weights, kBlendWeightsRead));
    }
    if (fvf & kFvfNormal) {
        layout.m_akAttributes[kGlSlotNormal] = Floats(offset, 3);
        offset += 3 * kFloatBytes;
    }
    // No slot takes the point size, but its four bytes must still be stepped over or the colours
    // and texture sets would be read too early.
    if (fvf & kFvfPSize) {
        offset += kFloatBytes;
    }
    if (fvf & kFvfDiffuse) {
        layout.m_akAttributes[kGlSlotDiffuse] = PackedColor(offset);
        offset += kPackedColorBytes;
    }
    if (fvf & kFvfSpecular) {
        layout.m_akAttributes[kGlSlotSpecular] = PackedColor(offset);
        offset += kPackedColorBytes;
    }
    const std::uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // Checked before the loop, since a higher set number would run past the texture slots into
    // those of other inputs.
    if (sets > kFfTexCoordSets) return false;
    for (std::uint32_t set = 0; set < sets; ++set) {
        // Set 1 has its code in bits 18 and 19; a code of 1 there means three floats and moves the
        // offset on by 12.
        const std::int32_t floats = kFloatsOfSizeCode[(fvf >> (kTexCoordSizeShift + 2 * set)) & 3];
        layout.m_akAttributes[kGlSlotTexCoord0 + set] = Floats(offset, static_cast<std::uint32_t>(floats));
        offset += kFloatBytes * static_cast<std::uint32_t>(floats);
    }
    return true;
}

bool GlVertexLayoutOfElements(std::span<const GfxVertexElement> elements, GlVertexLayout& layout) {
    layout = {};
    for (const GfxVertexElement& element : elements) {
        DeclFormat format{};
        // The type is tested before the usage, so one unreadable type fails the whole declaration
        // even on an element that would have been skipped.
        if (!DeclFormatOf(element.m_ucType, format)) return false;
        const std::uint32_t slot = SlotOfUsage(element.m_ucUsage, element.m_ucUsageIndex);
        if (slot == kGlSlotCount) continue;
        // When two elements map to the same slot the later one replaces the earlier.
        layout.m_akAttributes[slot] = {true, element.m_usStream, element.m_usOffset, format.m_iSize, format.m_eType,
                                       format.m_bNormalized};
        if (slot == kGlSlotPosition) {
            // Assigned rather than only set, so the flag describes the position element that ended
            // up in the slot.
            layout.m_bPreTransformed = element.m_ucUsage == kDeclUsagePositionT;
        }
    }
    // An empty declaration, or one without a position, fails here.
    return layout.m_akAttributes[kGlSlotPosition].m_bUsed;
}

namespace {

// Components an attribute gives the program, 0 when the layout has none; a packed colour gives four.
std::uint8_t ComponentsOf(const GlVertexAttribute& attribute) {
    if (!attribute.m_bUsed) return 0;
    // GL_BGRA is an enumerant too large for a byte, so it must be caught before the narrowing
    // cast.
    return attribute.m_iSize == GL_BGRA ? 4 : static_cast<std::uint8_t>(attribute.m_iSize);
}

}  // namespace

// Streams, offsets and component types are left out, so layouts that differ only in those give the
// same inputs.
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
