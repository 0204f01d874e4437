#pragma once
// The one program the OpenGL device draws with until fixed-function emulation exists: vertex
// colour (white without one) times the stage-0 texture (1 without one), and Direct3D's
// conventions on OpenGL's pipeline.
//
// Every vertex program of the device ends the same way (DirectToGlClip): clip-space y is
// flipped, so row 0 of every target is the top row and read-back, uploads and render targets
// need no flips; Direct3D 9's pixel centres on integer coordinates are moved onto OpenGL's
// (half a pixel right and down); depth 0..1 is mapped to OpenGL's -1..1. The flip turns the
// winding over, so culling inverts it back.
//
// Vertices come from a vertex layout: a flexible-vertex-format code or a declaration. Position
// (or pre-transformed pixels, x and y in pixels of the viewport, z the depth, w the reciprocal
// of the clip w), the BGRA diffuse colour and texture set 0 are read; the rest is skipped by the
// layout's stride until the programs that use them exist.

#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace gfx {

struct GlFunctions;

struct GlVertexAttribute {
    bool m_bUsed = false;
    std::uint32_t m_uiStream = 0;
    std::uint32_t m_uiOffset = 0;
    std::int32_t m_iSize = 0;  // components, or GL_BGRA for a packed colour
    std::uint32_t m_eType = 0;
    bool m_bNormalized = false;
};

enum GlVertexSlot : std::uint32_t { kGlSlotPosition, kGlSlotDiffuse, kGlSlotTexCoord0, kGlSlotCount };

struct GlVertexLayout {
    bool m_bPreTransformed = false;
    std::array<GlVertexAttribute, kGlSlotCount> m_akAttributes;
};

// Offsets within one vertex of `fvf`; false for a code without a position or with unknown bits.
bool GlVertexLayoutOfFvf(std::uint32_t fvf, GlVertexLayout& layout);
// The layout of a declaration's elements; false for an element type OpenGL cannot read.
bool GlVertexLayoutOfElements(std::span<const GfxVertexElement> elements, GlVertexLayout& layout);

// What stage 0 samples.
enum GlTextureKind : std::int32_t { kGlTextureNone = 0, kGlTexture2D = 1, kGlTextureCube = 2, kGlTextureVolume = 3 };

class GlPlainProgram {
public:
    // Compiles and links; false when the driver refuses.
    bool Build(const GlFunctions& gl);
    void Destroy(const GlFunctions& gl);

    // `worldViewProjection` for untransformed vertices (row vectors, as the transforms are
    // given); the viewport gives pixels for pre-transformed ones and the half-pixel offset.
    void Use(const GlFunctions& gl, bool preTransformed, const GfxMatrix4& worldViewProjection,
             const GfxViewport& viewport, GlTextureKind texture) const;

private:
    std::uint32_t m_uiProgram = 0;
    std::int32_t m_iTransform = -1;
    std::int32_t m_iScreen = -1;
    std::int32_t m_iPreTransformed = -1;
    std::int32_t m_iHalfPixel = -1;
    std::int32_t m_iTextureKind = -1;
};

// Texture units: stage 0's 2D texture on unit 0, its cube texture on kGlCubeUnit and its
// volume texture on kGlVolumeUnit (a unit serves one sampler type per draw); uploads bind on
// kGlScratchUnit.
inline constexpr std::uint32_t kGlCubeUnit = 8;
inline constexpr std::uint32_t kGlScratchUnit = 9;
inline constexpr std::uint32_t kGlVolumeUnit = 10;

}  // namespace gfx
