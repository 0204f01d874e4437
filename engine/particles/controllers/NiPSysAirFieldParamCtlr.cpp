/*
 * Builds three concrete controllers from one macro, each binding a getter and setter of the air
 * field modifier to a shared base that limits what is written.
 */
#include "engine/particles/controllers/NiPSysAirFieldParamCtlr.h"

#include "engine/particles/fields/NiPSysAirFieldModifier.h"

#include <algorithm>

// Matches the extern template in the header, which stops other files instantiating this class;
// without this line its members would be undefined at link time.
template class NiPSysModifierParamCtlr<NiPSysAirFieldModifier>;

NI_IMPLEMENT_TYPE(NiPSysAirFieldParamCtlr, NiPSysModifierFloatCtlr);

void NiPSysAirFieldParamCtlr::SetTargetValue(const float& fValue) {
    // For example, 1.5 is passed on as 1 and -0.2 as 0.
    NiPSysModifierParamCtlr::SetTargetValue(std::clamp(fValue, 0.0f, 1.0f));
}

#define NI_IMPLEMENT_AIR_FIELD_PARAM_CTLR(classname, getter, setter)                \
    NI_IMPLEMENT_TYPE(classname, NiPSysAirFieldParamCtlr);                          \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname);                                       \
    classname::classname(const char* pcModifierName)                               \
        : NiPSysAirFieldParamCtlr(&NiPSysAirFieldModifier::getter, &NiPSysAirFieldModifier::setter, pcModifierName) {}

NI_IMPLEMENT_AIR_FIELD_PARAM_CTLR(NiPSysAirFieldAirFrictionCtlr, GetAirFriction, SetAirFriction)
NI_IMPLEMENT_AIR_FIELD_PARAM_CTLR(NiPSysAirFieldInheritVelocityCtlr, GetInheritVelocity, SetInheritVelocity)
NI_IMPLEMENT_AIR_FIELD_PARAM_CTLR(NiPSysAirFieldSpreadCtlr, GetSpread, SetSpread)
