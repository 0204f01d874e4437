/*
 * Carries an animated point value into a light's colours and back. An update asks the base
 * controller for the value, clamps it to a colour and writes it to the light, with bit 0 of the
 * flags choosing which colours receive it. The same bit picks the colour reported as the target's
 * current value, so both directions agree. Loading reads the base fields, the flags and the old
 * key data link in that order, and the links are resolved base first.
 */
#include "engine/animation/controllers/NiLightColorController.h"

#include "engine/core/effects/NiLight.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiLightColorController, NiPoint3InterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLightColorController);

namespace {
// From this version on the colour flags have a field of their own.
constexpr std::uint32_t kOwnFlagsVersion = 0x0A000102;  // 10.0.1.2
constexpr NiRgb kBlack(0.0f, 0.0f, 0.0f);
}  // namespace

void NiLightColorController::AdvanceTo(float fTime) {
    NiVec3 kValue;
    // When the base gives no value the light is left alone, revision included.
    if (!ComputeUpdateValue(fTime, kValue)) return;
    NiLight* pkLight = TargetAs<NiLight>();
    if (!pkLight) return;
    const NiRgb kColor = ClampedColor(kValue);
    const bool bAmbient = IsAmbient();
    // With flags 1 the ambient colour is kColor and the other two are black; with flags 0 ambient
    // is black and the other two are kColor.
    pkLight->SetAmbientColor(bAmbient ? kColor : kBlack);
    pkLight->IncrementRevisionID();
    pkLight->SetDiffuseColor(bAmbient ? kBlack : kColor);
    pkLight->IncrementRevisionID();
    pkLight->SetSpecularColor(bAmbient ? kBlack : kColor);
    pkLight->IncrementRevisionID();
}

bool NiLightColorController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiLight>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiLightColorController::GetTargetValue(NiVec3& rkValue) const {
    const NiLight* pkLight = TargetAs<NiLight>();
    // Diffuse also stands for specular, since updates give both the same colour. Without a light
    // the caller's value is unchanged.
    if (pkLight) rkValue = AsPoint(IsAmbient() ? pkLight->GetAmbientColor() : pkLight->GetDiffuseColor());
}

void NiLightColorController::ReadFromStream(NiObjectStream& kStream) {
    NiPoint3InterpController::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= kOwnFlagsVersion) {
        kStream.ReadValue(m_usColorFlags);
    } else {
        // An old flag word of 0x0020 gives 1, which selects ambient; the mask drops what lies
        // above bit 10.
        m_usColorFlags = static_cast<std::uint16_t>((kStream.GetControllerFlags() >> 5) & 0x3F);
    }
    ReadOldKeyDataLink(kStream);
}

void NiLightColorController::ResolveLinks(NiObjectStream& kStream) {
    NiPoint3InterpController::ResolveLinks(kStream);
    ResolveOldKeyData(kStream);
}

void NiLightColorController::WriteToStream(NiObjectStream& kStream) {
    NiPoint3InterpController::WriteToStream(kStream);
    kStream.WriteValue(m_usColorFlags);
}

bool NiLightColorController::EqualsObject(const NiObject* pkOther) const {
    if (!NiPoint3InterpController::EqualsObject(pkOther)) return false;
    return IsAmbient() == static_cast<const NiLightColorController*>(pkOther)->IsAmbient();
}

void NiLightColorController::DescribeFields(NiDescription& kLines) const {
    NiPoint3InterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiLightColorController"));
}

void NiLightColorController::FillClone(NiLightColorController* pkClone, NiCloneContext& kContext) {
    NiPoint3InterpController::FillClone(pkClone, kContext);
    // The whole word is copied, including the bits that EqualsObject ignores.
    pkClone->m_usColorFlags = m_usColorFlags;
}
