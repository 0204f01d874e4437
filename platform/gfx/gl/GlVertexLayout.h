#pragma once
// Where each vertex input of a draw lies: read from a flexible-vertex-format code or a
// declaration. Slots follow the attribute locations of the generated programs (FfShaderGen.h):
// position (or pre-transformed pixels, x and y in pixels of the viewport, z the depth, w the
// reciprocal of the clip w), BGRA diffuse colour, texture sets 0 to 7, normal, BGRA specular
// colour and blend weights; then blend indices, tangent and binormal, which only shader
// programs read.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/FfShaderGen.h"
#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace gfx {

struct GlVertexAttribute {
    bool m_bUsed = false;
    std::uint32_t m_uiStream = 0;
    std::uint32_t m_uiOffset = 0;
    std::int32_t m_iSize = 0;  // components, or GL_BGRA for a packed colour
    std::uint32_t m_eType = 0;
    bool m_bNormalized = false;
};

enum GlVertexSlot : std::uint32_t {
    kGlSlotPosition = kFfAttribPosition,
    kGlSlotDiffuse = kFfAttribDiffuse,
    kGlSlotTexCoord0 = kFfAttribTexCoord0,
    kGlSlotNormal = kFfAttribNormal,
    kGlSlotSpecular = kFfAttribSpecular,
    kGlSlotBlendWeights = kFfAttribBlendWeights,
    // Read by shader programs only.
    kGlSlotBlendIndices = kFfAttribCount,
    kGlSlotTangent,
    kGlSlotBinormal,
    kGlSlotCount,
};

struct GlVertexLayout {
    bool m_bPreTransformed = false;
    std::array<GlVertexAttribute, kGlSlotCount> m_akAttributes;

    // What the fixed-function key needs to know of it.
    FfVertexInputs Inputs() const;
};

// Offsets within one vertex of `fvf`; false for a code without a position or with unknown bits.
bool GlVertexLayoutOfFvf(std::uint32_t fvf, GlVertexLayout& layout);
// The layout of a declaration's elements; false for an element type OpenGL cannot read.
bool GlVertexLayoutOfElements(std::span<const GfxVertexElement> elements, GlVertexLayout& layout);

// Texture units: stage s samples on unit s; uploads bind on kGlScratchUnit.
inline constexpr std::uint32_t kGlScratchUnit = 9;

}  // namespace gfx
