/*
 * Holds each projection and plane twice: a model version that callers set and a world version that
 * they can only read. The setters store their value and do nothing else, so the world version
 * stays as it was until UpdateProjection or a world update runs. The coordinate mode decides which
 * formula that step uses, and with it whether the model projection counts at all.
 */
#pragma once
// A texture projected onto what the effect reaches: a projected light or shadow, an
// environment map or a fog map. The projection and the clipping plane are given in the
// effect's own frame and carried into the world at each world update.

#include "engine/core/effects/NiDynamicEffect.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiTexture.h"

class NiTextureEffect : public NiDynamicEffect {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Streamed as raw 32-bit values and used to index the name table in the source file, so
    // existing numbers must not change. The last entry equals the number of real types, 4.
    enum TextureType : std::uint32_t {
        PROJECTED_LIGHT = 0,
        PROJECTED_SHADOW = 1,
        ENVIRONMENT_MAP = 2,
        FOG_MAP = 3,
        TEXTURE_TYPE_MAX
    };
    // SPHERE_MAP and the two cube map modes have their own formulas in UpdateProjection; the other
    // modes share the general one. These numbers are streamed too.
    enum CoordGenType : std::uint32_t {
        WORLD_PARALLEL = 0,
        WORLD_PERSPECTIVE = 1,
        SPHERE_MAP = 2,
        SPECULAR_CUBE_MAP = 3,
        DIFFUSE_CUBE_MAP = 4,
        NUM_COORD_GEN
    };

    // Each byte holds one part of the version, so a plain integer comparison orders versions
    // correctly. A file below the second constant is also below the first, and the reader applies
    // both rules to it.
    static constexpr std::uint32_t NO_OLD_VALUES_VERSION = 0x0A030004;     // 10.3.0.4
    static constexpr std::uint32_t FEWER_OLD_VALUES_VERSION = 0x04010010;  // 4.1.0.16

    NiTextureEffect();
    // Lets the renderer forget its data of this effect first.
    ~NiTextureEffect() override;

    EffectType GetEffectType() const override { return TEXTURE_EFFECT; }

    const NiMat33& GetModelProjectionMatrix() const { return m_kModelProjMat; }
    // Has no effect on the world projection in SPHERE_MAP mode, which uses only the rotation.
    void SetModelProjectionMatrix(const NiMat33& kMatrix) { m_kModelProjMat = kMatrix; }
    const NiVec3& GetModelProjectionTranslation() const { return m_kModelProjTrans; }
    void SetModelProjectionTranslation(const NiVec3& kTranslation) { m_kModelProjTrans = kTranslation; }
    const NiMat33& GetWorldProjectionMatrix() const { return m_kWorldProjMat; }
    const NiVec3& GetWorldProjectionTranslation() const { return m_kWorldProjTrans; }

    NiTexture* GetEffectTexture() const { return m_spTexture; }
    void SetEffectTexture(NiTexture* pkTexture) { m_spTexture = pkTexture; }
    // Values of the texturing property's filter and clamp modes.
    std::uint32_t GetTextureFilter() const { return m_eFilter; }
    // Stored as given, without a range check; the same holds for the clamp mode.
    void SetTextureFilter(std::uint32_t eFilter) { m_eFilter = eFilter; }
    std::uint32_t GetTextureClamp() const { return m_eClamp; }
    void SetTextureClamp(std::uint32_t eClamp) { m_eClamp = eClamp; }
    TextureType GetTextureType() const { return m_eTextureMode; }
    void SetTextureType(TextureType eType) { m_eTextureMode = eType; }
    CoordGenType GetTextureCoordGen() const { return m_eCoordMode; }
    // Changing the mode changes the formula, so the world projection must be rebuilt afterwards.
    void SetTextureCoordGen(CoordGenType eMode) { m_eCoordMode = eMode; }

    bool GetClippingPlaneEnable() const { return m_bPlaneEnable; }
    void SetClippingPlaneEnable(bool bEnable) { m_bPlaneEnable = bEnable; }
    const NiPlaneEq& GetModelClippingPlane() const { return m_kModelPlane; }
    void SetModelClippingPlane(const NiPlaneEq& kPlane) { m_kModelPlane = kPlane; }
    const NiPlaneEq& GetWorldClippingPlane() const { return m_kWorldPlane; }

    // The world projection and clipping plane from the world transform; raises the revision.
    void UpdateProjection();
    // Runs the base update first, because the projection reads the world transform it produces.
    void ComputeWorldTransform() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiTextureEffect* pkClone, NiCloneContext& kContext);

private:
    NiMat33 m_kModelProjMat = NiMat33::IDENTITY;
    NiVec3 m_kModelProjTrans;
    NiMat33 m_kWorldProjMat = NiMat33::IDENTITY;
    NiVec3 m_kWorldProjTrans;
    // A counted reference that keeps the texture alive while the effect uses it; it may be null.
    NiPointer<NiTexture> m_spTexture;
    std::uint32_t m_eFilter = 0;
    std::uint32_t m_eClamp = 3;
    TextureType m_eTextureMode = PROJECTED_LIGHT;
    CoordGenType m_eCoordMode = WORLD_PARALLEL;
    bool m_bPlaneEnable = false;
    // The plane x = 0 facing +X. Both planes start equal, which matches an effect with an identity
    // transform.
    NiPlaneEq m_kModelPlane{NiVec3(1.0f, 0.0f, 0.0f), 0.0f};
    NiPlaneEq m_kWorldPlane{NiVec3(1.0f, 0.0f, 0.0f), 0.0f};
};
