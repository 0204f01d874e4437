#pragma once
// The five texture-coordinate generators of texture effects, indexed by the effect's
// coordinate-generation kind. Each sets a stage's coordinate source and transform flags
// (recorded with the save flag) and its texture matrix from the effect's world projection
// P (rows), its translation t and the renderer's camera-to-world matrix V (rows):
//
//   kind  source                     flags                        fourth row
//   0     camera-space position      2                            P_j . V_3 + t_j
//   1     camera-space position      the projected flags value    as kind 0
//   2     camera-space reflection    2                            t
//   3     camera-space reflection    3                            t
//   4     camera-space normal        3                            t
//
// The upper 3x3 is V3 P^T and the fourth column is 0. Kind 1 applies no transform while
// the projected flags value is 0 or 0x100 (no usable projection), yet still records it.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>

class NiD3DTextureStage;
class NiDX9Renderer;

class NiD3DTextureEffectGenerators {
public:
    using Generator = void (*)(const NiMat33& kProjection, const NiVec3& kTranslation, NiD3DTextureStage* pkStage,
                               bool bSave, NiDX9Renderer* pkRenderer);
    static constexpr std::uint32_t kCount = 5;

    // Fills the table in kind order (renderer library start-up).
    static void Install();
    static void Uninstall();
    // Null for a kind past the table or before Install.
    static Generator Get(std::uint32_t uiKind);

    // The work of generator `uiKind` with V and the projected flags value given.
    static void Configure(std::uint32_t uiKind, const NiMat33& kProjection, const NiVec3& kTranslation,
                          NiD3DTextureStage* pkStage, bool bSave, const gfx::GfxMatrix4& kCameraToWorld,
                          std::uint32_t uiProjectedFlags);
};
