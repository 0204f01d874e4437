#pragma once
// A float controller driving one value of the modifier named by its modifier name, read and
// written through that modifier's own accessors, with no clamping. It accepts only a target
// whose modifier of that name is a `Modifier`. The controllers of one modifier kind derive
// from its instance; each kind's source instantiates it once.
//
// File form: the float modifier controller's; no fields of its own.

#include "engine/core/object/NiDescribe.h"
#include "engine/particles/controllers/NiPSysModifierFloatCtlr.h"

template <class Modifier>
class NiPSysModifierParamCtlr : public NiPSysModifierFloatCtlr {
public:
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // 0 without a modifier of the kind.
    void GetTargetValue(float& rfValue) const override;
    void SetTargetValue(const float& fValue) override;
    // The float controller's lines, then a header line naming the concrete class.
    void DescribeFields(NiDescription& kLines) const override;

protected:
    using Getter = float (Modifier::*)() const;
    using Setter = void (Modifier::*)(float);

    NiPSysModifierParamCtlr(Getter pfnGet, Setter pfnSet, const char* pcModifierName)
        : NiPSysModifierFloatCtlr(pcModifierName), m_pfnGet(pfnGet), m_pfnSet(pfnSet) {}

private:
    Modifier* GetDrivenModifier() const { return NiDynamicCast<Modifier>(m_pkModifier); }

    Getter m_pfnGet;
    Setter m_pfnSet;
};

template <class Modifier>
bool NiPSysModifierParamCtlr<Modifier>::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiPSysModifierFloatCtlr::AcceptsTarget(pkTarget) &&
           NiIsKindOf(Modifier::ms_kTypeObject, FindModifierIn(pkTarget));
}

template <class Modifier>
void NiPSysModifierParamCtlr<Modifier>::GetTargetValue(float& rfValue) const {
    const Modifier* pkModifier = GetDrivenModifier();
    rfValue = pkModifier ? (pkModifier->*m_pfnGet)() : 0.0f;
}

template <class Modifier>
void NiPSysModifierParamCtlr<Modifier>::SetTargetValue(const float& fValue) {
    if (Modifier* pkModifier = GetDrivenModifier()) (pkModifier->*m_pfnSet)(fValue);
}

template <class Modifier>
void NiPSysModifierParamCtlr<Modifier>::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierFloatCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
}
