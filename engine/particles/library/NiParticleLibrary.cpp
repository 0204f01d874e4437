/*
 * Ties the particle classes to the stream by pairing class names with create functions in one
 * constant table. While static objects are being initialised, the file-scope hook hands
 * NiStaticData a start-up and shut-down pair under the particle rank. Those two free functions
 * forward to StartUp and ShutDown, which register or unregister the whole table and use one flag
 * to ignore repeated calls. The hook counter is shared between the static hook and Hook, so either
 * route may come first. The count, name and creator queries read the table directly and do not
 * depend on the library having been started.
 */
#include "engine/particles/library/NiParticleLibrary.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/library/NiCreatorTable.h"
#include "engine/core/library/NiLibraryHook.h"
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/colliders/NiPSysPlanarCollider.h"
#include "engine/particles/colliders/NiPSysSphericalCollider.h"
#include "engine/particles/controllers/NiPSysAirFieldParamCtlr.h"
#include "engine/particles/controllers/NiPSysEmitterCtlr.h"
#include "engine/particles/controllers/NiPSysEmitterCtlrData.h"
#include "engine/particles/controllers/NiPSysEmitterParamCtlr.h"
#include "engine/particles/controllers/NiPSysFieldParamCtlr.h"
#include "engine/particles/controllers/NiPSysGravityStrengthCtlr.h"
#include "engine/particles/controllers/NiPSysModifierActiveCtlr.h"
#include "engine/particles/controllers/NiPSysRotationParamCtlr.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/emitters/NiPSysCylinderEmitter.h"
#include "engine/particles/emitters/NiPSysMeshEmitter.h"
#include "engine/particles/emitters/NiPSysSphereEmitter.h"
#include "engine/particles/fields/NiPSysAirFieldModifier.h"
#include "engine/particles/fields/NiPSysDragFieldModifier.h"
#include "engine/particles/fields/NiPSysGravityFieldModifier.h"
#include "engine/particles/fields/NiPSysRadialFieldModifier.h"
#include "engine/particles/fields/NiPSysTurbulenceFieldModifier.h"
#include "engine/particles/fields/NiPSysVortexFieldModifier.h"
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"
#include "engine/particles/modifiers/NiPSysBombModifier.h"
#include "engine/particles/modifiers/NiPSysBoundUpdateModifier.h"
#include "engine/particles/modifiers/NiPSysColorModifier.h"
#include "engine/particles/modifiers/NiPSysDragModifier.h"
#include "engine/particles/modifiers/NiPSysGravityModifier.h"
#include "engine/particles/modifiers/NiPSysGrowFadeModifier.h"
#include "engine/particles/modifiers/NiPSysMeshUpdateModifier.h"
#include "engine/particles/modifiers/NiPSysPositionModifier.h"
#include "engine/particles/modifiers/NiPSysRotationModifier.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiMeshParticleSystem.h"
#include "engine/particles/system/NiPSysResetOnLoopCtlr.h"
#include "engine/particles/system/NiPSysUpdateCtlr.h"
#include "engine/particles/system/NiParticleSystem.h"

// Constant initialisation gives the counter its 0 before any constructor of a static object runs.
// A Hook call from another object's static initialiser therefore finds a valid count, and no later
// initialiser here sets it back to 0.
constinit std::uint32_t NiParticleLibrary::ms_uiHookCount = 0;

namespace {

// Set at compile time for the same reason as the hook counter: a start-up that runs during static
// initialisation must not have its true overwritten afterwards. It is a plain bool without
// locking, so start-up and shut-down calls must not overlap on different threads.
constinit bool s_bStarted = false;

// Files name the particle classes by these texts, registered and unregistered in this
// order. A class joins the stream by putting its create function on its line.
const NiStreamCreator kCreators[] = {
    {"NiMeshParticleSystem", &NiMeshParticleSystem::CreateObject},
    {"NiMeshPSysData", &NiMeshPSysData::CreateObject},
    {"NiParticleSystem", &NiParticleSystem::CreateObject},
    {"NiPSysAirFieldAirFrictionCtlr", &NiPSysAirFieldAirFrictionCtlr::CreateObject},
    {"NiPSysAirFieldInheritVelocityCtlr", &NiPSysAirFieldInheritVelocityCtlr::CreateObject},
    {"NiPSysAirFieldModifier", &NiPSysAirFieldModifier::CreateObject},
    {"NiPSysAirFieldSpreadCtlr", &NiPSysAirFieldSpreadCtlr::CreateObject},
    {"NiPSysAgeDeathModifier", &NiPSysAgeDeathModifier::CreateObject},
    {"NiPSysBombModifier", &NiPSysBombModifier::CreateObject},
    {"NiPSysBoundUpdateModifier", &NiPSysBoundUpdateModifier::CreateObject},
    {"NiPSysBoxEmitter", &NiPSysBoxEmitter::CreateObject},
    {"NiPSysColliderManager", &NiPSysColliderManager::CreateObject},
    {"NiPSysColorModifier", &NiPSysColorModifier::CreateObject},
    {"NiPSysCylinderEmitter", &NiPSysCylinderEmitter::CreateObject},
    {"NiPSysData", &NiPSysData::CreateObject},
    {"NiPSysDragFieldModifier", &NiPSysDragFieldModifier::CreateObject},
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
    {"NiPSysFieldAttenuationCtlr", &NiPSysFieldAttenuationCtlr::CreateObject},
    {"NiPSysFieldMagnitudeCtlr", &NiPSysFieldMagnitudeCtlr::CreateObject},
    {"NiPSysFieldMaxDistanceCtlr", &NiPSysFieldMaxDistanceCtlr::CreateObject},
    {"NiPSysGravityModifier", &NiPSysGravityModifier::CreateObject},
    {"NiPSysGravityFieldModifier", &NiPSysGravityFieldModifier::CreateObject},
    {"NiPSysGravityStrengthCtlr", &NiPSysGravityStrengthCtlr::CreateObject},
    {"NiPSysGrowFadeModifier", &NiPSysGrowFadeModifier::CreateObject},
    {"NiPSysInitialRotAngleCtlr", &NiPSysInitialRotAngleCtlr::CreateObject},
    {"NiPSysInitialRotAngleVarCtlr", &NiPSysInitialRotAngleVarCtlr::CreateObject},
    {"NiPSysInitialRotSpeedCtlr", &NiPSysInitialRotSpeedCtlr::CreateObject},
    {"NiPSysInitialRotSpeedVarCtlr", &NiPSysInitialRotSpeedVarCtlr::CreateObject},
    {"NiPSysMeshEmitter", &NiPSysMeshEmitter::CreateObject},
    {"NiPSysMeshUpdateModifier", &NiPSysMeshUpdateModifier::CreateObject},
    {"NiPSysModifierActiveCtlr", &NiPSysModifierActiveCtlr::CreateObject},
    {"NiPSysPlanarCollider", &NiPSysPlanarCollider::CreateObject},
    {"NiPSysPositionModifier", &NiPSysPositionModifier::CreateObject},
    {"NiPSysRadialFieldModifier", &NiPSysRadialFieldModifier::CreateObject},
    {"NiPSysResetOnLoopCtlr", &NiPSysResetOnLoopCtlr::CreateObject},
    {"NiPSysRotationModifier", &NiPSysRotationModifier::CreateObject},
    {"NiPSysSpawnModifier", &NiPSysSpawnModifier::CreateObject},
    {"NiPSysSphereEmitter", &NiPSysSphereEmitter::CreateObject},
    {"NiPSysSphericalCollider", &NiPSysSphericalCollider::CreateObject},
    {"NiPSysTurbulenceFieldModifier", &NiPSysTurbulenceFieldModifier::CreateObject},
    {"NiPSysUpdateCtlr", &NiPSysUpdateCtlr::CreateObject},
    {"NiPSysVortexFieldModifier", &NiPSysVortexFieldModifier::CreateObject},
};
// Must stay below kCreators and above kHook. Objects in one source file are initialised in the
// order they are declared, so the table is built before the hook passes on a start-up function
// that uses it.
const NiCreatorTable kCreatorTable(kCreators);

// Nothing reads this object; it exists for what its constructor does at static initialisation. The
// rank gives the particle library its place among the other engine libraries.
const NiLibraryHook kHook(NiParticleLibrary::ms_uiHookCount, NiStaticData::RANK_PARTICLES, &NiParticleLibraryStartup,
                          &NiParticleLibraryShutdown);

}  // namespace

// Named by the library's link options so that every program linking the library keeps
// this object, and with it the hook above.
extern "C" void caremont_engine_particles_library_anchor() {}

// The state is a flag and not a count: after two StartUp calls a single ShutDown already
// unregisters the classes, so calls need not be paired.
void NiParticleLibrary::StartUp() {
    if (s_bStarted) return;
    // Set before registering, so a nested StartUp reached from RegisterAll would return at once
    // instead of registering the table a second time.
    s_bStarted = true;
    kCreatorTable.RegisterAll();
}

// The mirror of StartUp. Called before any start-up it leaves the table alone, and once it has
// run, a new StartUp registers the same classes again.
void NiParticleLibrary::ShutDown() {
    if (!s_bStarted) return;
    s_bStarted = false;
    kCreatorTable.UnregisterAll();
}

// Reports the flag, which changes before the table is worked through: during registration this
// already gives true, and during unregistration already false.
bool NiParticleLibrary::IsStarted() {
    return s_bStarted;
}

// An explicit way in beside the static hook. Constructing the local object does the work, and a
// call from outside also gives the linker a reference to a symbol defined here, which pulls this
// object in from a static library.
void NiParticleLibrary::Hook() {
    // Shares the static hook's counter: whichever comes first registers the library.
    const NiLibraryHook kCalledHook(ms_uiHookCount, NiStaticData::RANK_PARTICLES, &NiParticleLibraryStartup,
                                    &NiParticleLibraryShutdown);
}

// Gives the bound for the two indexed queries below: valid indexes run from 0 to this count less
// one, whether or not the library is started.
std::uint32_t NiParticleLibrary::GetCreatorCount() {
    return kCreatorTable.GetCount();
}

// The index follows the lines of kCreators, so 0 gives "NiMeshParticleSystem" and 7 gives
// "NiPSysAgeDeathModifier". Inserting a line shifts the index of those after it. The index is
// passed on without a range check here.
const char* NiParticleLibrary::GetCreatorName(std::uint32_t uiIndex) {
    return kCreatorTable.GetName(uiIndex);
}

// Tells a line with a create function from one that holds a name alone. Each line of the table has
// a function at present.
bool NiParticleLibrary::HasCreator(std::uint32_t uiIndex) {
    return kCreatorTable.HasCreator(uiIndex);
}

// This and its shut-down partner are the addresses both hooks pass on, so the static hook and Hook
// register the same pair.
void NiParticleLibraryStartup() {
    NiParticleLibrary::StartUp();
}

void NiParticleLibraryShutdown() {
    NiParticleLibrary::ShutDown();
}
