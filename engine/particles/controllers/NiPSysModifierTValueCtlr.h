#pragma once
// What the bool and float modifier controllers share: the update that sets the modifier's
// parameter from the interpolator, pose and blend interpolators of the value kind (those
// of the animation library's typed controllers), and the key data of files before
// 10.1.0.104 turned into an interpolator at link time.
//
// Traits are the animation library's controller traits of the kind (Value, Interpolator,
// Blend, Supports, Compute, ToPose).
//
// File form: the modifier controller's fields; files before 10.1.0.104 follow them with the
// link to the key data.

#include "engine/animation/controllers/NiTValueInterpController.h"
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include <cstdint>

template <class Traits>
class NiPSysModifierTValueCtlr : public NiTValueInterpController<Traits, NiPSysModifierCtlr> {
public:
    using Value = typename Traits::Value;

    // The parameter of the modifier, written directly (GetTargetValue reads it).
    virtual void SetTargetValue(const Value& kValue) = 0;

    // A managed controller evaluates at every update; an unmanaged one skips a repeated
    // time unless its interpolator follows a target. Nothing without a modifier or value.
    void AdvanceTo(float fTime) override {
        if (!this->m_pkModifier || !this->PrepareUpdate(fTime) || !this->m_spInterpolator) return;
        Value kValue{};
        if (Traits::Compute(*this->m_spInterpolator, this->m_fScaledTime, this->m_pTarget, kValue)) {
            SetTargetValue(kValue);
        }
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiPSysModifierCtlr::ReadFromStream(kStream);
        this->ReadOldKeyDataLink(kStream);
    }
    void ResolveLinks(NiObjectStream& kStream) override {
        NiPSysModifierCtlr::ResolveLinks(kStream);
        this->ResolveOldKeyData(kStream);
    }

protected:
    NiPSysModifierTValueCtlr() = default;
    explicit NiPSysModifierTValueCtlr(const char* pcModifierName)
        : NiTValueInterpController<Traits, NiPSysModifierCtlr>(pcModifierName) {}
};
