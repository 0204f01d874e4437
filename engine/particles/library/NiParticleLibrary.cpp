#include "engine/particles/library/NiParticleLibrary.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/library/NiCreatorTable.h"
#include "engine/core/library/NiLibraryHook.h"
#include "engine/particles/controllers/NiPSysEmitterCtlr.h"
#include "engine/particles/controllers/NiPSysEmitterCtlrData.h"
#include "engine/particles/controllers/NiPSysEmitterParamCtlr.h"
#include "engine/particles/controllers/NiPSysModifierActiveCtlr.h"
#include "engine/particles/controllers/NiPSysRotationParamCtlr.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/emitters/NiPSysCylinderEmitter.h"
#include "engine/particles/emitters/NiPSysMeshEmitter.h"
#include "engine/particles/emitters/NiPSysSphereEmitter.h"
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"
#include "engine/particles/modifiers/NiPSysBombModifier.h"
#include "engine/particles/modifiers/NiPSysColorModifier.h"
#include "engine/particles/modifiers/NiPSysDragModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"
#include "engine/particles/modifiers/NiPSysGrowFadeModifier.h"
#include "engine/particles/modifiers/NiPSysPositionModifier.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"
#include "engine/particles/system/NiPSysResetOnLoopCtlr.h"
#include "engine/particles/system/NiPSysUpdateCtlr.h"
#include "engine/particles/system/NiParticleSystem.h"

constinit std::uint32_t NiParticleLibrary::ms_uiHookCount = 0;

namespace {

constinit bool s_bStarted = false;

// Files name the particle classes by these texts, registered and unregistered in this
// order. A class joins the stream by putting its create function on its line.
const NiStreamCreator kCreators[] = {
    {"NiMeshParticleSystem", nullptr},
    {"NiMeshPSysData", nullptr},
    {"NiParticleSystem", &NiParticleSystem::CreateObject},
    {"NiPSysAirFieldAirFrictionCtlr", nullptr},
    {"NiPSysAirFieldInheritVelocityCtlr", nullptr},
    {"NiPSysAirFieldModifier", nullptr},
    {"NiPSysAirFieldSpreadCtlr", nullptr},
    {"NiPSysAgeDeathModifier", &NiPSysAgeDeathModifier::CreateObject},
    {"NiPSysBombModifier", &NiPSysBombModifier::CreateObject},
    {"NiPSysBoundUpdateModifier", nullptr},
    {"NiPSysBoxEmitter", &NiPSysBoxEmitter::CreateObject},
    {"NiPSysColliderManager", nullptr},
    {"NiPSysColorModifier", &NiPSysColorModifier::CreateObject},
    {"NiPSysCylinderEmitter", &NiPSysCylinderEmitter::CreateObject},
    {"NiPSysData", &NiPSysData::CreateObject},
    {"NiPSysDragFieldModifier", nullptr},
    {"NiPSysDragModifier", &NiPSysDragModifier::CreateObject},
    {"NiPSysEmitterCtlr", &NiPSysEmitterCtlr::CreateObject},
    {"NiPSysEmitterCtlrData", &NiPSysEmitterCtlrData::CreateObject},
    {"NiPSysEmitterDeclinationCtlr", &NiPSysEmitterDeclinationCtlr::CreateObject},
    {"NiPSysEmitterDeclinationVarCtlr", &NiPSysEmitterDeclinationVarCtlr::CreateObject},
    {"NiPSysEmitterInitialRadiusCtlr", &NiPSysEmitterInitialRadiusCtlr::CreateObject},
    {"NiPSysEmitterLifeSpanCtlr", &NiPSysEmitterLifeSpanCtlr::CreateObject},
    {"NiPSysEmitterPlanarAngleCtlr", &NiPSysEmitterPlanarAngleCtlr::CreateObject},
    {"NiPSysEmitterPlanarAngleVarCtlr", &NiPSysEmitterPlanarAngleVarCtlr::CreateObject},
    {"NiPSysEmitterSpeedCtlr", &NiPSysEmitterSpeedCtlr::CreateObject},
    {"NiPSysFieldAttenuationCtlr", nullptr},
    {"NiPSysFieldMagnitudeCtlr", nullptr},
    {"NiPSysFieldMaxDistanceCtlr", nullptr},
    {"NiPSysGravityModifier", &NiPSysGravityModifier::CreateObject},
    {"NiPSysGravityFieldModifier", nullptr},
    {"NiPSysGravityStrengthCtlr", nullptr},
    {"NiPSysGrowFadeModifier", &NiPSysGrowFadeModifier::CreateObject},
    {"NiPSysInitialRotAngleCtlr", &NiPSysInitialRotAngleCtlr::CreateObject},
    {"NiPSysInitialRotAngleVarCtlr", &NiPSysInitialRotAngleVarCtlr::CreateObject},
    {"NiPSysInitialRotSpeedCtlr", &NiPSysInitialRotSpeedCtlr::CreateObject},
    {"NiPSysInitialRotSpeedVarCtlr", &NiPSysInitialRotSpeedVarCtlr::CreateObject},
    {"NiPSysMeshEmitter", &NiPSysMeshEmitter::CreateObject},
    {"NiPSysMeshUpdateModifier", nullptr},
    {"NiPSysModifierActiveCtlr", &NiPSysModifierActiveCtlr::CreateObject},
    {"NiPSysPlanarCollider", nullptr},
    {"NiPSysPositionModifier", &NiPSysPositionModifier::CreateObject},
    {"NiPSysRadialFieldModifier", nullptr},
    {"NiPSysResetOnLoopCtlr", &NiPSysResetOnLoopCtlr::CreateObject},
    {"NiPSysRotationModifier", &NiPSysRotationModifier::CreateObject},
    {"NiPSysSpawnModifier", &NiPSysSpawnModifier::CreateObject},
    {"NiPSysSphereEmitter", &NiPSysSphereEmitter::CreateObject},
    {"NiPSysSphericalCollider", nullptr},
    {"NiPSysTurbulenceFieldModifier", nullptr},
    {"NiPSysUpdateCtlr", &NiPSysUpdateCtlr::CreateObject},
    {"NiPSysVortexFieldModifier", nullptr},
};
const NiCreatorTable kCreatorTable(kCreators);

const NiLibraryHook kHook(NiParticleLibrary::ms_uiHookCount, NiStaticData::RANK_PARTICLES, &NiParticleLibraryStartup,
                          &NiParticleLibraryShutdown);

}  // namespace

// Named by the library's link options so that every program linking the library keeps
// this object, and with it the hook above.
extern "C" void caremont_engine_particles_library_anchor() {}

void NiParticleLibrary::StartUp() {
    if (s_bStarted) return;
    s_bStarted = true;
    kCreatorTable.RegisterAll();
}

void NiParticleLibrary::ShutDown() {
    if (!s_bStarted) return;
    s_bStarted = false;
    kCreatorTable.UnregisterAll();
}

bool NiParticleLibrary::IsStarted() {
    return s_bStarted;
}

void NiParticleLibrary::Hook() {
    if (ms_uiHookCount++ != 0) return;
    NiStaticData::AddLibrary(&NiParticleLibraryStartup, &NiParticleLibraryShutdown, NiStaticData::RANK_PARTICLES);
}

std::uint32_t NiParticleLibrary::GetCreatorCount() {
    return kCreatorTable.GetCount();
}

const char* NiParticleLibrary::GetCreatorName(std::uint32_t uiIndex) {
    return kCreatorTable.GetName(uiIndex);
}

bool NiParticleLibrary::HasCreator(std::uint32_t uiIndex) {
    return kCreatorTable.HasCreator(uiIndex);
}

void NiParticleLibraryStartup() {
    NiParticleLibrary::StartUp();
}

void NiParticleLibraryShutdown() {
    NiParticleLibrary::ShutDown();
}
