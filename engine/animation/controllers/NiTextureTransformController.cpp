#include "engine/animation/controllers/NiTextureTransformController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>

NI_IMPLEMENT_TYPE(NiTextureTransformController, NiFloatInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTextureTransformController);

NiTextureTransformController::NiTextureTransformController(NiTexturingProperty* pkTarget,
                                                           const NiTexturingProperty::Map* pkMap,
                                                           TransformMember eMember)
    : m_eMember(eMember) {
    AttachTo(pkTarget);
    if (!pkTarget || !pkMap) return;
    for (std::uint32_t i = 0; i < NiTexturingProperty::MAP_SLOT_COUNT; ++i) {
        if (pkTarget->GetMap(i) == pkMap) {
            m_uiMapIndex = i;
            return;
        }
    }
    const std::uint32_t uiShaderMaps = pkTarget->GetShaderMapCount();
    for (std::uint32_t i = 0; i < uiShaderMaps; ++i) {
        if (pkTarget->GetShaderMap(i) == pkMap) {
            m_uiMapIndex = i;
            m_bShaderMap = true;
            return;
        }
    }
}

NiTexturingProperty::Map* NiTextureTransformController::ResolveMap() const {
    const NiTexturingProperty* pkProperty = TargetAs<NiTexturingProperty>();
    if (!pkProperty) return nullptr;
    if (m_bShaderMap) return pkProperty->GetShaderMap(m_uiMapIndex);
    return pkProperty->GetMap(m_uiMapIndex);
}

void NiTextureTransformController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    if (!ComputeUpdateValue(fTime, fValue)) return;
    NiTexturingProperty::Map* pkMap = ResolveMap();
    if (!pkMap) return;
    NiUVTransform* pkTransform = pkMap->GetTextureTransform();
    if (!pkTransform) {
        // Translation 0, rotation 0, scale 1, centre 0.5, method 0.
        pkTransform = new NiUVTransform();
        pkMap->SetTextureTransform(pkTransform);
    }
    const NiVec2 kTranslate = pkTransform->GetTranslate();
    const NiVec2 kScale = pkTransform->GetScale();
    switch (m_eMember) {
        case TT_TRANSLATE_U: pkTransform->SetTranslate(NiVec2(fValue, kTranslate.y)); break;
        case TT_TRANSLATE_V: pkTransform->SetTranslate(NiVec2(kTranslate.x, fValue)); break;
        case TT_ROTATE: pkTransform->SetRotate(fValue); break;
        case TT_SCALE_U: pkTransform->SetScale(NiVec2(fValue, kScale.y)); break;
        case TT_SCALE_V: pkTransform->SetScale(NiVec2(kScale.x, fValue)); break;
        default: break;
    }
}

bool NiTextureTransformController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiTexturingProperty>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiTextureTransformController::GetTargetValue(float& rfValue) const {
    const NiTexturingProperty::Map* pkMap = ResolveMap();
    if (!pkMap) return;
    const NiUVTransform* pkTransform = pkMap->GetTextureTransform();
    if (!pkTransform) {
        rfValue = 0.0f;
        return;
    }
    switch (m_eMember) {
        case TT_TRANSLATE_U: rfValue = pkTransform->GetTranslate().x; break;
        case TT_TRANSLATE_V: rfValue = pkTransform->GetTranslate().y; break;
        case TT_ROTATE: rfValue = pkTransform->GetRotate(); break;
        case TT_SCALE_U: rfValue = pkTransform->GetScale().x; break;
        case TT_SCALE_V: rfValue = pkTransform->GetScale().y; break;
        default: break;
    }
}

const char* NiTextureTransformController::GetTargetKey() const {
    if (m_pcTargetKey) return m_pcTargetKey.get();
    static const char* const s_apcFormats[] = {"%d-%d-TT_TRANSLATE_U", "%d-%d-TT_TRANSLATE_V", "%d-%d-TT_ROTATE",
                                               "%d-%d-TT_SCALE_U", "%d-%d-TT_SCALE_V"};
    m_pcTargetKey = std::make_unique<char[]>(TARGET_KEY_SIZE);
    if (m_eMember <= TT_SCALE_V) {
        std::snprintf(m_pcTargetKey.get(), TARGET_KEY_SIZE, s_apcFormats[m_eMember], m_bShaderMap ? 1 : 0,
                      static_cast<int>(m_uiMapIndex));
    }
    return m_pcTargetKey.get();
}

void NiTextureTransformController::ReadFromStream(NiObjectStream& kStream) {
    NiFloatInterpController::ReadFromStream(kStream);
    kStream.ReadBool(m_bShaderMap);
    kStream.ReadValue(m_uiMapIndex);
    std::uint32_t uiMember = TT_TRANSLATE_U;
    kStream.ReadValue(uiMember);
    m_eMember = static_cast<TransformMember>(uiMember);
    ReadOldKeyDataLink(kStream);
}

void NiTextureTransformController::ResolveLinks(NiObjectStream& kStream) {
    NiFloatInterpController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiTextureTransformController::WriteToStream(NiObjectStream& kStream) {
    NiFloatInterpController::WriteToStream(kStream);
    kStream.WriteBool(m_bShaderMap);
    kStream.WriteValue(m_uiMapIndex);
    kStream.WriteValue(static_cast<std::uint32_t>(m_eMember));
}

bool NiTextureTransformController::EqualsObject(const NiObject* pkOther) const {
    if (!NiFloatInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiTextureTransformController*>(pkOther);
    return m_bShaderMap == pkController->m_bShaderMap && m_uiMapIndex == pkController->m_uiMapIndex &&
           m_eMember == pkController->m_eMember;
}

void NiTextureTransformController::DescribeFields(NiDescription& kLines) const {
    NiFloatInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiTextureTransformController"));
}

void NiTextureTransformController::FillClone(NiTextureTransformController* pkClone, NiCloneContext& kContext) {
    NiFloatInterpController::FillClone(pkClone, kContext);
    pkClone->m_bShaderMap = m_bShaderMap;
    pkClone->m_uiMapIndex = m_uiMapIndex;
    pkClone->m_eMember = m_eMember;
}
