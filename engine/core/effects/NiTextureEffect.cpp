/*
 * Turns the effect's model-space projection and clipping plane into world space, and streams,
 * compares, describes and clones the effect. ComputeWorldTransform updates the transform and then
 * calls UpdateProjection, which derives the world values from it. Those values are not saved, so a
 * loaded effect needs a world update before they mean anything. The texture travels as a link:
 * registered before saving, written as a link, queued on reading and fetched in ResolveLinks.
 */
#include "engine/core/effects/NiTextureEffect.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiStreamMath.h"

NI_IMPLEMENT_TYPE(NiTextureEffect, NiDynamicEffect);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTextureEffect);

namespace {

// These tables are indexed by the stored value, so their order must follow the enums: texture type
// 2 prints as ENVIRONMENT_MAP, and the default clamp 3 as WRAP_S_WRAP_T.
const char* const kTextureTypeNames[] = {"PROJECTED_LIGHT", "PROJECTED_SHADOW", "ENVIRONMENT_MAP", "FOG_MAP"};
const char* const kCoordModeNames[] = {"WORLD_PARALLEL", "WORLD_PERSPECTIVE", "SPHERE_MAP", "SPECULAR_CUBE_MAP",
                                       "DIFFUSE_CUBE_MAP"};
const char* const kFilterNames[] = {"FILTER_NEAREST",           "FILTER_BILERP",          "FILTER_TRILERP",
                                    "FILTER_NEAREST_MIPNEAREST", "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
const char* const kClampNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T"};

}  // namespace

NiTextureEffect::NiTextureEffect() = default;

NiTextureEffect::~NiTextureEffect() {
    // The destructor body runs before the members are destroyed, so the texture is still held
    // while the renderer drops its data.
    NiRenderer::DropEffectDataOf(this);
}

void NiTextureEffect::UpdateProjection() {
    const NiMat33& kRotate = GetWorldRotate();
    const NiVec3& kTranslate = GetWorldTranslate();
    const float fScale = GetWorldScale();
    switch (m_eCoordMode) {
        case SPHERE_MAP: {
            // The model projection is ignored here. Each row is an axis of the effect scaled by a
            // half, and the 0.5 translation moves the range -1..1 of a unit vector to 0..1. The
            // second row is negated, so that coordinate runs downwards. Without rotation, (0, 0,
            // 1) maps to (1, 0.5) and (0, 1, 0) to (0.5, 0).
            const NiVec3 kRow0 = kRotate.GetColumn(2) * 0.5f;
            const NiVec3 kRow1 = kRotate.GetColumn(1) * -0.5f;
            m_kWorldProjMat = NiMat33(kRow0.x, kRow0.y, kRow0.z, kRow1.x, kRow1.y, kRow1.z, 0.0f, 0.0f, 0.0f);
            m_kWorldProjTrans = NiVec3(0.5f, 0.5f, 0.0f);
            break;
        }
        case SPECULAR_CUBE_MAP:
        case DIFFUSE_CUBE_MAP:
            // Cube maps are looked up by direction, so position and scale play no part. The
            // transposed rotation brings a world direction back into the effect's frame before the
            // model projection applies.
            m_kWorldProjTrans = NiVec3(0.0f, 0.0f, 0.0f);
            m_kWorldProjMat = m_kModelProjMat * kRotate.Transpose();
            break;
        default:
            // Undoes the world transform, then applies the model projection; the scale must not be
            // zero. With identity matrices, no model translation, scale 2 and position (4, 0, 0),
            // the matrix is 0.5 and the translation (-2, 0, 0), so world x = 6 gives 1. The
            // translation uses the new matrix, so it must be computed second.
            m_kWorldProjMat = (m_kModelProjMat * kRotate.Transpose()).Scale(1.0f / fScale);
            m_kWorldProjTrans = m_kModelProjTrans - m_kWorldProjMat * kTranslate;
            break;
    }
    // The plane is the set of points whose dot product with the normal equals the constant. For
    // normal +X, constant 1, scale 2, no rotation and position (4, 0, 0), the world constant is 4
    // + 2 = 6. The constant needs the rotated normal, so the normal is set first.
    m_kWorldPlane.m_kNormal = kRotate * m_kModelPlane.m_kNormal;
    m_kWorldPlane.m_fConstant = kTranslate.Dot(m_kWorldPlane.m_kNormal) + m_kModelPlane.m_fConstant * fScale;
    IncrementRevisionID();
}

void NiTextureEffect::ComputeWorldTransform() {
    NiDynamicEffect::ComputeWorldTransform();
    UpdateProjection();
}

// --- Stream ------------------------------------------------------------------------------------

void NiTextureEffect::ReadFromStream(NiObjectStream& kStream) {
    NiDynamicEffect::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    NiStreamLoad(kStream, m_kModelProjMat);
    NiStreamLoad(kStream, m_kModelProjTrans);
    kStream.ReadValue(m_eFilter);
    kStream.ReadValue(m_eClamp);
    kStream.ReadValue(m_eTextureMode);
    kStream.ReadValue(m_eCoordMode);
    // Only queues the texture's id; ResolveLinks takes it back, and both call the base first so
    // that the links come out in the order they went in.
    kStream.ReadLinkId();
    kStream.ReadBool(m_bPlaneEnable);
    NiStreamLoad(kStream, m_kModelPlane);
    std::uint16_t usUnused = 0;
    if (uiVersion < NO_OLD_VALUES_VERSION) {
        kStream.ReadValue(usUnused);
        kStream.ReadValue(usUnused);
    }
    if (uiVersion < FEWER_OLD_VALUES_VERSION) kStream.ReadValue(usUnused);
}

void NiTextureEffect::ResolveLinks(NiObjectStream& kStream) {
    NiDynamicEffect::ResolveLinks(kStream);
    m_spTexture = NiDynamicCast<NiTexture>(kStream.NextLinkedReference());
}

bool NiTextureEffect::RegisterForSave(NiObjectStream& kStream) {
    if (!NiDynamicEffect::RegisterForSave(kStream)) return false;
    // WriteToStream stores only a link to the texture, so the texture itself has to be registered
    // for saving here. If the base returns false, it is not visited.
    if (m_spTexture) m_spTexture->RegisterForSave(kStream);
    return true;
}

void NiTextureEffect::WriteToStream(NiObjectStream& kStream) {
    NiDynamicEffect::WriteToStream(kStream);
    NiStreamSave(kStream, m_kModelProjMat);
    NiStreamSave(kStream, m_kModelProjTrans);
    kStream.WriteValue(m_eFilter);
    kStream.WriteValue(m_eClamp);
    kStream.WriteValue(m_eTextureMode);
    kStream.WriteValue(m_eCoordMode);
    kStream.WriteLink(m_spTexture);
    kStream.WriteBool(m_bPlaneEnable);
    NiStreamSave(kStream, m_kModelPlane);
}

// --- Compare, describe, copy -------------------------------------------------------------------

bool NiTextureEffect::EqualsObject(const NiObject* pkOther) const {
    if (!NiDynamicEffect::EqualsObject(pkOther)) return false;
    const auto* pkEffect = static_cast<const NiTextureEffect*>(pkOther);
    // The world projection and world plane are left out, since they follow from the transform and
    // these fields.
    return m_kModelProjMat == pkEffect->m_kModelProjMat && m_kModelProjTrans == pkEffect->m_kModelProjTrans &&
           m_eFilter == pkEffect->m_eFilter && m_eClamp == pkEffect->m_eClamp &&
           m_eTextureMode == pkEffect->m_eTextureMode && m_eCoordMode == pkEffect->m_eCoordMode &&
           m_bPlaneEnable == pkEffect->m_bPlaneEnable && m_kModelPlane.m_kNormal == pkEffect->m_kModelPlane.m_kNormal &&
           m_kModelPlane.m_fConstant == pkEffect->m_kModelPlane.m_fConstant &&
           NiEqualLinks(m_spTexture, pkEffect->m_spTexture);
}

void NiTextureEffect::DescribeFields(NiDescription& kLines) const {
    NiDynamicEffect::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(m_kModelProjMat.Describe("m_kModelProjMat"));
    kLines.Add(NiDescribeVec3("m_kModelProjTrans", m_kModelProjTrans));
    kLines.Add(NiDescribeEnum("m_eTextureMode", m_eTextureMode, kTextureTypeNames));
    kLines.Add(NiDescribeEnum("m_eFilter", m_eFilter, kFilterNames));
    kLines.Add(NiDescribeEnum("m_eClamp", m_eClamp, kClampNames));
    kLines.Add(NiDescribeEnum("m_eCoordMode", m_eCoordMode, kCoordModeNames));
    kLines.Add(NiDescribeBool("m_bPlaneEnable", m_bPlaneEnable));
    kLines.Add(m_kModelPlane.DescribeLine("m_kModelPlane"));
}

void NiTextureEffect::FillClone(NiTextureEffect* pkClone, NiCloneContext& kContext) {
    NiDynamicEffect::FillClone(pkClone, kContext);
    pkClone->m_kModelProjMat = m_kModelProjMat;
    pkClone->m_kModelProjTrans = m_kModelProjTrans;
    // The derived world values are copied as well, so the clone matches its source before its own
    // first world update. The texture is shared, not duplicated.
    pkClone->m_kWorldProjMat = m_kWorldProjMat;
    pkClone->m_kWorldProjTrans = m_kWorldProjTrans;
    pkClone->m_spTexture = m_spTexture;
    pkClone->m_eFilter = m_eFilter;
    pkClone->m_eClamp = m_eClamp;
    pkClone->m_eTextureMode = m_eTextureMode;
    pkClone->m_eCoordMode = m_eCoordMode;
    pkClone->m_bPlaneEnable = m_bPlaneEnable;
    pkClone->m_kModelPlane = m_kModelPlane;
    pkClone->m_kWorldPlane = m_kWorldPlane;
}
