/*
 * Sets up a texture stage so that its coordinates are generated from camera-space position,
 * reflection vector or normal, for five kinds of texture effect. Install fills a table of
 * functions, Get hands one out by kind, and each function calls Configure with its kind, the
 * renderer's inverse view and the projected flags. Configure reads the kind's row, sets the stage
 * states and builds a matrix from camera space to texture space.
 */
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"

#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

#include <array>

namespace {

struct Row {
    std::uint32_t m_uiSource;
    std::uint32_t m_uiFlags;  // 0: the projected flags value
    // True for the position sources: a position needs the camera's place in the world added, while
    // reflection vectors and normals are directions and take rotation alone.
    bool m_bCameraTranslation;
};

constexpr std::uint32_t kProjectedFlags = 0;
constexpr std::uint32_t kProjectedNoCount = 0x100;

// The index is the kind, so the order must match the Generate instances listed in Install.
constexpr std::array<Row, NiD3DTextureEffectGenerators::kCount> kRows = {{
    {gfx::kTciCameraSpacePosition, 2, true},
    {gfx::kTciCameraSpacePosition, kProjectedFlags, true},
    {gfx::kTciCameraSpaceReflectionVector, 2, false},
    {gfx::kTciCameraSpaceReflectionVector, 3, false},
    {gfx::kTciCameraSpaceNormal, 3, false},
}};

// Starts out all null, so Get returns null before Install and after Uninstall, just as it does for
// a kind out of range.
std::array<NiD3DTextureEffectGenerators::Generator, NiD3DTextureEffectGenerators::kCount> s_apfnTable = {};

// The kind is a template argument, so that each kind gets a plain function of the same signature
// to store in the table.
template <std::uint32_t Kind>
void Generate(const NiMat33& kProjection, const NiVec3& kTranslation, NiD3DTextureStage* pkStage, bool bSave,
              NiDX9Renderer* pkRenderer) {
    const gfx::GfxMatrix4 kIdentity;
    NiD3DTextureEffectGenerators::Configure(Kind, kProjection, kTranslation, pkStage, bSave,
                                            pkRenderer ? pkRenderer->GetInverseView() : kIdentity,
                                            NiDX9Renderer::GetProjectedTextureFlags());
}

}  // namespace

void NiD3DTextureEffectGenerators::Install() {
    s_apfnTable = {&Generate<0>, &Generate<1>, &Generate<2>, &Generate<3>, &Generate<4>};
}

void NiD3DTextureEffectGenerators::Uninstall() { s_apfnTable = {}; }

NiD3DTextureEffectGenerators::Generator NiD3DTextureEffectGenerators::Get(std::uint32_t uiKind) {
    return uiKind < kCount ? s_apfnTable[uiKind] : nullptr;
}

void NiD3DTextureEffectGenerators::Configure(std::uint32_t uiKind, const NiMat33& kProjection,
                                             const NiVec3& kTranslation, NiD3DTextureStage* pkStage, bool bSave,
                                             const gfx::GfxMatrix4& kCameraToWorld,
                                             std::uint32_t uiProjectedFlags) {
    if (!pkStage || uiKind >= kCount) return;
    const Row& kRow = kRows[uiKind];
    // A row value of 0 is a marker and not a setting: kind 1 takes the caller's projected flags,
    // and the other kinds use their own 2 or 3.
    const std::uint32_t uiFlags = kRow.m_uiFlags == kProjectedFlags ? uiProjectedFlags : kRow.m_uiFlags;
    NiD3DTextureStageStates* pkStates = pkStage->GetStageStates();
    pkStates->SetStageState(gfx::kTssTexCoordIndex, kRow.m_uiSource, bSave);
    pkStates->SetStageState(gfx::kTssTextureTransformFlags, uiFlags, bSave);
    // Flags of 2 or 3 turn the transform on. For kind 1 it depends on the value passed in: 0 or
    // exactly 0x100 leaves it off.
    pkStage->SetTransformEnabled(uiFlags != 0 && uiFlags != kProjectedNoCount);

    const float(*V)[4] = kCameraToWorld.m_aafM;
    gfx::GfxMatrix4 kMatrix;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // This is the camera-to-world rotation times the transpose of the projection, for row
            // vectors: a camera-space vector is turned to world space, then measured against each
            // projection row. With an identity projection the result is the rotation of V itself.
            kMatrix.m_aafM[i][j] = kProjection.GetEntry(j, 0) * V[i][0] + kProjection.GetEntry(j, 1) * V[i][1] +
                                   kProjection.GetEntry(j, 2) * V[i][2];
        }
    }
    const float afT[3] = {kTranslation.x, kTranslation.y, kTranslation.z};
    for (int j = 0; j < 3; ++j) {
        float fValue = afT[j];
        if (kRow.m_bCameraTranslation) {
            // Row 3 of V is the camera's world position, put through the same projection. With an
            // identity projection, a camera at x = 10 and a translation of 0.5, the entry is 10.5
            // for kinds 0 and 1 but stays 0.5 for the rest.
            fValue += kProjection.GetEntry(j, 0) * V[3][0] + kProjection.GetEntry(j, 1) * V[3][1] +
                      kProjection.GetEntry(j, 2) * V[3][2];
        }
        kMatrix.m_aafM[3][j] = fValue;
    }
    // Fills the last column, corner included, so all sixteen entries are set and the fourth output
    // is 0.
    for (int i = 0; i < 4; ++i) kMatrix.m_aafM[i][3] = 0.0f;
    pkStage->SetTextureTransform(kMatrix);
}
