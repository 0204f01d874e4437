/*
 * Animates one colour of a material, chosen by the low three bits of a selector word. An update
 * takes a point from the base controller, clamps it to a colour and stores it in the chosen slot;
 * GetTargetValue reads the same slot back, and GetTargetKey names it. A selector that chooses no
 * colour turns updates into no-ops and leaves the controller without a key. Loading reads the base
 * fields, the selector and the old key data link in that order.
 */
#include "engine/animation/controllers/NiMaterialColorController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiMaterialColorController, NiPoint3InterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiMaterialColorController);

namespace {
// From this version on the selector has a field of its own.
constexpr std::uint32_t kOwnSelectorVersion = 0x0A000102;  // 10.0.1.2
constexpr std::uint16_t kSelectorMask = 0x7;
}  // namespace

void NiMaterialColorController::AdvanceTo(float fTime) {
    NiVec3 kValue;
    if (!ComputeUpdateValue(fTime, kValue)) return;
    NiMaterialProperty* pkMaterial = TargetAs<NiMaterialProperty>();
    // Tested before the revision is raised, so a selector without a colour leaves the material
    // wholly unchanged.
    if (!pkMaterial || !SelectsColor()) return;
    const NiRgb kColor = ClampedColor(kValue);
    pkMaterial->IncrementRevisionID();
    switch (m_usTargetColor & kSelectorMask) {
        case AMB: pkMaterial->SetAmbientColor(kColor); break;
        case DIFF: pkMaterial->SetDiffuseColor(kColor); break;
        case SPEC: pkMaterial->SetSpecularColor(kColor); break;
        // The default case is the self-illumination colour; selectors that choose nothing have
        // already returned above.
        default: pkMaterial->SetEmittance(kColor); break;
    }
}

bool NiMaterialColorController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiMaterialProperty>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiMaterialColorController::GetTargetValue(NiVec3& rkValue) const {
    const NiMaterialProperty* pkMaterial = TargetAs<NiMaterialProperty>();
    // The two early exits differ: without a material the caller's value is untouched, while a
    // selector without a colour sets it to zero.
    if (!pkMaterial) return;
    if (!SelectsColor()) {
        rkValue = NiVec3::ZERO;
        return;
    }
    switch (m_usTargetColor & kSelectorMask) {
        case AMB: rkValue = AsPoint(pkMaterial->GetAmbientColor()); break;
        case DIFF: rkValue = AsPoint(pkMaterial->GetDiffuseColor()); break;
        case SPEC: rkValue = AsPoint(pkMaterial->GetSpecularColor()); break;
        default: rkValue = AsPoint(pkMaterial->GetEmittance()); break;
    }
}

const char* NiMaterialColorController::GetTargetKey() const {
    static const char* const s_apcKeys[] = {"AMB", "DIFF", "SPEC", "SELF_ILLUM"};
    // The mask lets through 0 to 7 but the table has four names, so SelectsColor must be asked
    // before indexing. The names must stay in the order of the selector values.
    return SelectsColor() ? s_apcKeys[m_usTargetColor & kSelectorMask] : nullptr;
}

void NiMaterialColorController::ReadFromStream(NiObjectStream& kStream) {
    NiPoint3InterpController::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= kOwnSelectorVersion) {
        kStream.ReadValue(m_usTargetColor);
    } else {
        // An old flag word of 0x0040 gives selector 2, whose key is "SPEC".
        m_usTargetColor = static_cast<std::uint16_t>((kStream.GetControllerFlags() >> 5) & 0xFF);
    }
    ReadOldKeyDataLink(kStream);
}

void NiMaterialColorController::ResolveLinks(NiObjectStream& kStream) {
    NiPoint3InterpController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiMaterialColorController::WriteToStream(NiObjectStream& kStream) {
    NiPoint3InterpController::WriteToStream(kStream);
    // The full word is written, including bits above the selector mask.
    kStream.WriteValue(m_usTargetColor);
}

bool NiMaterialColorController::EqualsObject(const NiObject* pkOther) const {
    if (!NiPoint3InterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiMaterialColorController*>(pkOther);
    // Selectors 0x0A and 0x02 count as equal, since both leave 2 under the mask.
    return (m_usTargetColor & kSelectorMask) == (pkController->m_usTargetColor & kSelectorMask);
}

void NiMaterialColorController::DescribeFields(NiDescription& kLines) const {
    NiPoint3InterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiMaterialColorController"));
}

void NiMaterialColorController::FillClone(NiMaterialColorController* pkClone, NiCloneContext& kContext) {
    NiPoint3InterpController::FillClone(pkClone, kContext);
    pkClone->m_usTargetColor = m_usTargetColor;
}
