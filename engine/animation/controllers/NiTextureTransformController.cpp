/*
 * Feeds the interpolator's float into one member of a map's texture transform. The constructor or
 * the stream sets the shader-map flag, index and member; ResolveMap turns the first two into a
 * map, and both AdvanceTo and GetTargetValue go through it. WriteMember and ReadMember then pick
 * the component. The same three fields make up the target key, which is cached, so they must be
 * settled before GetTargetKey is first called.
 */
#include "engine/animation/controllers/NiTextureTransformController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <iterator>

NI_IMPLEMENT_TYPE(NiTextureTransformController, NiFloatInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTextureTransformController);

namespace {

using Member = NiTextureTransformController::TransformMember;

// Sequences find the controller by these, filled in with the shader flag and the map index.
constexpr const char* kTargetKeyFormats[] = {"%d-%d-TT_TRANSLATE_U", "%d-%d-TT_TRANSLATE_V", "%d-%d-TT_ROTATE",
                                             "%d-%d-TT_SCALE_U", "%d-%d-TT_SCALE_V"};

struct MapPosition {
    bool bShaderMap = false;
    std::uint32_t uiIndex = 0;
};

// Where the property holds the map: a fixed slot first, then a shader map; fixed slot 0
// when it does not hold it.
MapPosition FindMapPosition(const NiTexturingProperty& kProperty, const NiTexturingProperty::Map* pkMap) {
    // The first match wins: a map in slot 2 gives {false, 2}, while one held only as shader map 0
    // gives {true, 0}.
    for (std::uint32_t i = 0; i < NiTexturingProperty::MAP_SLOT_COUNT; ++i) {
        if (kProperty.GetMap(i) == pkMap) return {false, i};
    }
    const std::uint32_t uiShaderMaps = kProperty.GetShaderMapCount();
    for (std::uint32_t i = 0; i < uiShaderMaps; ++i) {
        if (kProperty.GetShaderMap(i) == pkMap) return {true, i};
    }
    return {};
}

void WriteMember(NiUVTransform& kTransform, Member eMember, float fValue) {
    // The setters take both components at once, so the one not driven is read back and passed
    // through: writing 0.25 to TT_TRANSLATE_U over a translation of (0.1, 0.7) gives (0.25, 0.7).
    const NiVec2 kTranslate = kTransform.GetTranslate();
    const NiVec2 kScale = kTransform.GetScale();
    switch (eMember) {
        case Member::TT_TRANSLATE_U: kTransform.SetTranslate(NiVec2(fValue, kTranslate.y)); break;
        case Member::TT_TRANSLATE_V: kTransform.SetTranslate(NiVec2(kTranslate.x, fValue)); break;
        case Member::TT_ROTATE: kTransform.SetRotate(fValue); break;
        case Member::TT_SCALE_U: kTransform.SetScale(NiVec2(fValue, kScale.y)); break;
        case Member::TT_SCALE_V: kTransform.SetScale(NiVec2(kScale.x, fValue)); break;
        // A member read from a file is not range-checked, so an unknown value ends here and
        // changes nothing.
        default: break;
    }
}

// Leaves rfValue alone for a member outside the five.
void ReadMember(const NiUVTransform& kTransform, Member eMember, float& rfValue) {
    switch (eMember) {
        case Member::TT_TRANSLATE_U: rfValue = kTransform.GetTranslate().x; break;
        case Member::TT_TRANSLATE_V: rfValue = kTransform.GetTranslate().y; break;
        case Member::TT_ROTATE: rfValue = kTransform.GetRotate(); break;
        case Member::TT_SCALE_U: rfValue = kTransform.GetScale().x; break;
        case Member::TT_SCALE_V: rfValue = kTransform.GetScale().y; break;
        default: break;
    }
}

}  // namespace

NiTextureTransformController::NiTextureTransformController(NiTexturingProperty* pkTarget,
                                                           const NiTexturingProperty::Map* pkMap,
                                                           TransformMember eMember)
    : m_eMember(eMember) {
    // Attaching comes before the null test, so a controller given no map still has its target and
    // keeps the field defaults.
    AttachTo(pkTarget);
    // A null map would match the first empty slot.
    if (!pkTarget || !pkMap) return;
    const MapPosition kPosition = FindMapPosition(*pkTarget, pkMap);
    m_bShaderMap = kPosition.bShaderMap;
    m_uiMapIndex = kPosition.uiIndex;
}

NiTexturingProperty::Map* NiTextureTransformController::ResolveMap() const {
    const NiTexturingProperty* pkProperty = TargetAs<NiTexturingProperty>();
    if (!pkProperty) return nullptr;
    // The flag chooses the list, as the same index can name a map in both.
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
        // The map gets the transform before the member is written through the same pointer; a
        // first TT_SCALE_U value of 2 thus leaves a scale of (2, 1).
        pkMap->SetTextureTransform(pkTransform);
    }
    WriteMember(*pkTransform, m_eMember, fValue);
}

bool NiTextureTransformController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiTexturingProperty>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiTextureTransformController::GetTargetValue(float& rfValue) const {
    const NiTexturingProperty::Map* pkMap = ResolveMap();
    // rfValue stays as the caller set it, so callers must initialise it.
    if (!pkMap) return;
    const NiUVTransform* pkTransform = pkMap->GetTextureTransform();
    if (!pkTransform) {
        rfValue = 0.0f;
        return;
    }
    ReadMember(*pkTransform, m_eMember, rfValue);
}

const char* NiTextureTransformController::GetTargetKey() const {
    if (m_pcTargetKey) return m_pcTargetKey.get();
    // Value-initialised: empty for a member outside the five.
    m_pcTargetKey = std::make_unique<char[]>(TARGET_KEY_SIZE);
    // This keeps an unknown member from indexing past the table: 4 is the last valid value, and 5
    // leaves the text empty.
    if (m_eMember < std::size(kTargetKeyFormats)) {
        // Even the longest text, 28 characters with an index printed as -2147483648, fits in the
        // 50 bytes.
        std::snprintf(m_pcTargetKey.get(), TARGET_KEY_SIZE, kTargetKeyFormats[m_eMember], m_bShaderMap ? 1 : 0,
                      static_cast<int>(m_uiMapIndex));
    }
    return m_pcTargetKey.get();
}

void NiTextureTransformController::ReadFromStream(NiObjectStream& kStream) {
    NiFloatInterpController::ReadFromStream(kStream);
    kStream.ReadBool(m_bShaderMap);
    kStream.ReadValue(m_uiMapIndex);
    // Read at its full 32-bit width and then cast, which keeps even an unknown value intact for
    // saving.
    std::uint32_t uiMember = TT_TRANSLATE_U;
    kStream.ReadValue(uiMember);
    m_eMember = static_cast<TransformMember>(uiMember);
    ReadOldKeyDataLink(kStream);
}

void NiTextureTransformController::ResolveLinks(NiObjectStream& kStream) {
    NiFloatInterpController::ResolveLinks(kStream);
    // The base takes its links first, matching the order in which they were read.
    ResolveOldKeyData(kStream);
}

void NiTextureTransformController::WriteToStream(NiObjectStream& kStream) {
    NiFloatInterpController::WriteToStream(kStream);
    // Fields go out in the order ReadFromStream takes them; the old key-data link is not written,
    // as the interpolator made from it is saved instead.
    kStream.WriteBool(m_bShaderMap);
    kStream.WriteValue(m_uiMapIndex);
    kStream.WriteValue(static_cast<std::uint32_t>(m_eMember));
}

bool NiTextureTransformController::EqualsObject(const NiObject* pkOther) const {
    if (!NiFloatInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiTextureTransformController*>(pkOther);
    // The cached key is not compared, because it follows from these three fields.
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
