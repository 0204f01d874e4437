/*
 * Builds sample objects from a static table that pairs each class name with a maker function. A
 * lookup by name calls the maker of the matching row, so each call gives a fresh object, and
 * callers that want every class can walk the table instead. Small templates set the values that
 * emitters, fields, colliders or controllers share, and the makers then add what is particular to
 * their class. Results are raw pointers that nothing here holds on to, so the caller has to take
 * ownership, for example with a NiPointer.
 */
#pragma once
// One small object of each particle class that files name, with values other than the
// class's defaults, for the tests and benchmarks that write and read every class. Modifiers
// are named, since an unnamed modifier equals nothing.
//
// Header only, so that only the programs that include it depend on the particle library.

#include "engine/animation/data/NiColorData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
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

#include <cstdint>
#include <cstring>
#include <span>

namespace particle_samples {

// A row of the table. The maker is a plain function pointer, so a row can use a lambda without
// captures or the address of a function template, but nothing that carries state.
struct Sample {
    const char* pcClass;
    NiObject* (*pfnMake)();
};

// Gives the data usCount live particles with colours, radii, sizes, rotation angles and
// speeds, each particle's values set from its index.
template <class T>
T* FillData(T* pkData, std::uint16_t usCount) {
    // All arrays in this function have usCount entries and are handed to the data by raw pointer;
    // none is freed here. The two made first go in together through ReplaceArrays, the others
    // through one setter each.
    auto* pkPositions = new NiVec3[usCount];
    auto* pkColors = new NiRgba[usCount];
    for (std::uint16_t i = 0; i < usCount; ++i) {
        // Particle 2, for example, sits at (2, 1, -2). Colour, radius, rotation speed, life span
        // and last update are the same for all particles, while position, size, angle, velocity,
        // age and generation follow the index.
        pkPositions[i] = NiVec3(static_cast<float>(i), 1.0f, -static_cast<float>(i));
        pkColors[i] = NiRgba(1.0f, 0.5f, 0.25f, 1.0f);
    }
    // The count is passed only here. The setters further down take bare pointers, so their arrays
    // must have this same length or the data would read past their ends.
    pkData->ReplaceArrays(usCount, pkPositions, nullptr, pkColors, nullptr, 0, 0);
    auto* pfRadii = new float[usCount];
    auto* pfSizes = new float[usCount];
    auto* pfAngles = new float[usCount];
    auto* pfSpeeds = new float[usCount];
    auto* pkInfo = new NiParticleInfo[usCount];
    for (std::uint16_t i = 0; i < usCount; ++i) {
        pfRadii[i] = 0.5f;
        pfSizes[i] = 1.0f + static_cast<float>(i);
        pfAngles[i] = 0.25f * static_cast<float>(i);
        pfSpeeds[i] = 2.0f;
        pkInfo[i].m_kVelocity = NiVec3(0.0f, 0.0f, static_cast<float>(i));
        // Ages stay well below the life span of 3 for the counts used here: with six particles the
        // oldest has an age of 0.5. An age would reach the life span only at index 30.
        pkInfo[i].m_fAge = 0.1f * static_cast<float>(i);
        pkInfo[i].m_fLifeSpan = 3.0f;
        pkInfo[i].m_fLastUpdate = 0.5f;
        // Generations repeat 0, 1, 2, so six particles give two of each.
        pkInfo[i].m_usGeneration = static_cast<std::uint16_t>(i % 3);
    }
    pkData->SetRadii(pfRadii);
    pkData->SetSizes(pfSizes);
    pkData->SetRotationAngles(pfAngles);
    pkData->SetRotationSpeeds(pfSpeeds);
    pkData->SetParticleInfo(pkInfo);
    // Particles are added only once all the arrays are in place, with one call for each slot, and
    // the additions are then resolved in a single step. A count of zero adds none.
    for (std::uint16_t i = 0; i < usCount; ++i) pkData->AddParticle();
    pkData->ResolveAddedParticles();
    // Returned with its own type, so that the mesh data makers can go on to the pool setters
    // without a cast.
    return pkData;
}

// Used by the samples that need plain particle data; the mesh samples call FillData themselves
// with their own data class.
inline NiPSysData* MakeData(std::uint16_t usCount) {
    return FillData(new NiPSysData(), usCount);
}

// A triangle named "Hull".
inline NiTriShape* MakeMesh() {
    auto* pkPositions = new NiVec3[3]{NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f)};
    // One triangle over the three corners above. The vertex count of 3 and the triangle count of 1
    // passed below must change together with these two arrays.
    auto* pusTriangles = new std::uint16_t[3]{0, 1, 2};
    auto* pkMesh = new NiTriShape(new NiTriShapeData(3, pkPositions, nullptr, nullptr, nullptr, 0, 0, 1, pusTriangles));
    pkMesh->SetName("Hull");
    return pkMesh;
}

// Two linear float keys and two step bool keys, made by the key table, which frees them.
inline NiFloatKey* MakeFloatKeyArray() {
    // The cast is right only because float content with linear keys is asked for. The same key
    // type has to be named again wherever this array is handed over, since the pointer itself does
    // not tell it.
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2));
    // Keys are in rising time order. Linear interpolation between them gives 2.5 at time 1,
    // halfway from 1 to 4.
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_fValue = 1.0f;
    pkKeys[1].m_fTime = 2.0f;
    pkKeys[1].m_fValue = 4.0f;
    return pkKeys;
}

// The bool counterpart of the array above, with step keys in place of linear ones, so the cast and
// the type named at hand-over differ too.
inline NiBoolKey* MakeBoolKeyArray() {
    auto* pkKeys = static_cast<NiBoolKey*>(NiGetKeyOperations(ContentBool, KeyStep).m_pfnNewArray(2));
    // A step key holds its value until the next one, so the value is true from 0 up to 1.5 and
    // false from there on.
    pkKeys[0].m_fTime = 0.0f;
    pkKeys[0].m_bValue = true;
    pkKeys[1].m_fTime = 1.5f;
    pkKeys[1].m_bValue = false;
    return pkKeys;
}

// Wraps the float keys in an interpolator. The count of 2 and KeyLinear repeat what
// MakeFloatKeyArray builds, so a change to the array has to be made here and in the
// NiPSysEmitterCtlrData sample as well.
inline NiFloatInterpolator* MakeFloatKeys() {
    auto* pkInterpolator = new NiFloatInterpolator();
    pkInterpolator->ReplaceKeys(MakeFloatKeyArray(), 2, KeyLinear);
    return pkInterpolator;
}

// Here the count and KeyStep must agree with MakeBoolKeyArray in the same way.
inline NiBoolInterpolator* MakeBoolKeys() {
    auto* pkInterpolator = new NiBoolInterpolator();
    pkInterpolator->ReplaceKeys(MakeBoolKeyArray(), 2, KeyStep);
    return pkInterpolator;
}

// Frequency, phase and key range of a time controller.
template <class T>
T* Timed(T* pkController) {
    // The key range is independent of the sample keys: it runs from 0.5 to 4, while the float keys
    // span 0 to 2 and the bool keys 0 to 1.5.
    pkController->SetFrequency(1.5f);
    pkController->SetPhase(0.25f);
    pkController->SetKeyRange(0.5f, 4.0f);
    return pkController;
}

// A complete maker, not a helper: its signature matches the table's function pointer, so a row can
// name it directly for a controller class with one float interpolator. T needs a constructor that
// takes a string. The string is "Emitter" for every class, field and rotation controllers
// included, and no modifier sample bears that name, since each sample is built on its own.
template <class T>
NiObject* FloatParameterCtlr() {
    auto* pkController = Timed(new T("Emitter"));
    pkController->SetInterpolatorAt(MakeFloatKeys(), 0);
    return pkController;
}

// Sets what the field modifiers have in common and hands back the same pointer with its type kept,
// so a maker can continue with setters that only its class has. The distance limit is switched on
// together with its value of 20.
template <class T>
T* Field(T* pkField) {
    pkField->SetMagnitude(3.0f);
    pkField->SetAttenuation(0.5f);
    pkField->SetUseMaxDistance(true);
    pkField->SetMaxDistance(20.0f);
    return pkField;
}

// Serves the two colliders that are samples by themselves and also the two that the collider
// manager sample chains together.
template <class T>
T* Collider(T* pkCollider) {
    pkCollider->SetBounce(0.5f);
    pkCollider->SetSpawnOnCollide(true);
    pkCollider->SetDieOnCollide(true);
    return pkCollider;
}

// The common part of the four emitter samples. Speed, radius and life span each get a base value
// and a smaller variation, such as a speed of 4 with a variation of 1. Declination gets only its
// base value and the planar angle only its variation.
template <class T>
T* Emitter(T* pkEmitter) {
    pkEmitter->SetSpeed(4.0f);
    pkEmitter->SetSpeedVar(1.0f);
    pkEmitter->SetDeclination(0.5f);
    pkEmitter->SetPlanarAngleVar(3.0f);
    // The four components differ, so channels swapped while writing or reading would change the
    // colour.
    pkEmitter->SetInitialColor(NiRgba(0.5f, 0.25f, 1.0f, 0.75f));
    pkEmitter->SetInitialRadius(0.2f);
    pkEmitter->SetRadiusVar(0.05f);
    pkEmitter->SetLifeSpan(2.5f);
    pkEmitter->SetLifeSpanVar(0.5f);
    return pkEmitter;
}

// The samples, in the particle library's registration order.
inline std::span<const Sample> All() {
    // The array is static, so the span handed out stays valid after the call. Each lambda states
    // NiObject* as its return type because a function pointer must match exactly: a lambda left to
    // deduce NiPSysData*, say, would not convert.
    static const Sample s_akSamples[] = {
        {"NiMeshParticleSystem",
         []() -> NiObject* {
             auto* pkData = FillData(new NiMeshPSysData(), 4);
             pkData->SetDefaultPoolSize(8);
             // The system takes its data at construction, after the pool size has been set on it.
             auto* pkSystem = new NiMeshParticleSystem(pkData);
             pkSystem->SetName("Debris");
             return pkSystem;
         }},
        {"NiMeshPSysData",
         []() -> NiObject* {
             // Here the data is the sample itself, with no system round it. It also sets the fill
             // flag and the pool count, which the system sample above leaves alone.
             auto* pkData = FillData(new NiMeshPSysData(), 3);
             pkData->SetDefaultPoolSize(5);
             pkData->SetFillPoolsOnLoad(true);
             pkData->SetPoolCount(2);
             return pkData;
         }},
        {"NiParticleSystem",
         []() -> NiObject* {
             // The largest particle count among the samples.
             auto* pkSystem = new NiParticleSystem(MakeData(6));
             pkSystem->SetName("Smoke");
             pkSystem->SetWorldSpace(false);
             return pkSystem;
         }},
        {"NiPSysAirFieldAirFrictionCtlr", &FloatParameterCtlr<NiPSysAirFieldAirFrictionCtlr>},
        {"NiPSysAirFieldInheritVelocityCtlr", &FloatParameterCtlr<NiPSysAirFieldInheritVelocityCtlr>},
        {"NiPSysAirFieldModifier",
         []() -> NiObject* {
             // The number after the name is the modifier's order. The emitters all use 0, the mesh
             // update modifier uses 6500, and the other modifiers use 1 to 17 with no number
             // repeated, so a further modifier could take 18.
             auto* pkField = Field(new NiPSysAirFieldModifier("Air", 12));
             pkField->SetDirection(NiVec3(0.0f, 1.0f, 0.0f));
             pkField->SetAirFriction(0.5f);
             pkField->SetInheritVelocity(0.25f);
             pkField->SetInheritRotation(true);
             pkField->SetComponentOnly(true);
             pkField->SetEnableSpread(true);
             pkField->SetSpread(0.75f);
             return pkField;
         }},
        {"NiPSysAirFieldSpreadCtlr", &FloatParameterCtlr<NiPSysAirFieldSpreadCtlr>},
        {"NiPSysAgeDeathModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysAgeDeathModifier("Age", 1);
             pkModifier->SetSpawnOnDeath(true);
             return pkModifier;
         }},
        {"NiPSysBombModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysBombModifier("Bomb", 3);
             pkModifier->SetBombAxis(NiVec3(0.0f, 1.0f, 0.0f));
             pkModifier->SetDecay(2.0f);
             pkModifier->SetDeltaV(5.0f);
             // The two type numbers differ from each other, so a mix-up of the two fields would
             // show when objects are compared.
             pkModifier->SetDecayType(1);
             pkModifier->SetSymmType(2);
             return pkModifier;
         }},
        {"NiPSysBoundUpdateModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysBoundUpdateModifier("Bound", 10);
             pkModifier->SetUpdateSkip(3);
             return pkModifier;
         }},
        {"NiPSysBoxEmitter",
         []() -> NiObject* {
             auto* pkEmitter = Emitter(new NiPSysBoxEmitter("Box", 0));
             // Three different sizes, again so that exchanged fields would not go unnoticed.
             pkEmitter->SetWidth(2.0f);
             pkEmitter->SetHeight(3.0f);
             pkEmitter->SetDepth(4.0f);
             return pkEmitter;
         }},
        {"NiPSysColliderManager",
         []() -> NiObject* {
             auto* pkManager = new NiPSysColliderManager("Colliders", 11);
             auto* pkPlane = Collider(new NiPSysPlanarCollider());
             pkPlane->SetWidth(4.0f);
             pkPlane->SetHeight(2.0f);
             // The two axes have unit length and are perpendicular; the cross product of X and Y
             // axis is (0, -1, 0).
             pkPlane->SetXAxis(NiVec3(1.0f, 0.0f, 0.0f));
             pkPlane->SetYAxis(NiVec3(0.0f, 0.0f, 1.0f));
             auto* pkSphere = Collider(new NiPSysSphericalCollider());
             pkSphere->SetRadius(1.5f);
             // The manager is given only the head of the chain and reaches the sphere through the
             // plane's next link. Without this call the sphere would be missing from the sample
             // and nothing would own it.
             pkPlane->SetNext(pkSphere);
             pkManager->SetColliders(pkPlane);
             return pkManager;
         }},
        {"NiPSysColorModifier",
         []() -> NiObject* { return new NiPSysColorModifier("Colour", 7); }},
        {"NiPSysCylinderEmitter",
         []() -> NiObject* {
             auto* pkEmitter = Emitter(new NiPSysCylinderEmitter("Jet", 0));
             pkEmitter->SetRadius(1.5f);
             pkEmitter->SetHeight(6.0f);
             return pkEmitter;
         }},
        {"NiPSysData", []() -> NiObject* { return MakeData(5); }},
        {"NiPSysDragFieldModifier",
         []() -> NiObject* {
             auto* pkField = Field(new NiPSysDragFieldModifier("DragField", 13));
             pkField->SetUseDirection(true);
             pkField->SetDirection(NiVec3(0.0f, 0.0f, 1.0f));
             return pkField;
         }},
        {"NiPSysDragModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysDragModifier("Drag", 4);
             pkModifier->SetDragAxis(NiVec3(0.0f, 0.0f, 1.0f));
             pkModifier->SetPercentage(0.25f);
             pkModifier->SetRange(10.0f);
             pkModifier->SetRangeFalloff(12.0f);
             return pkModifier;
         }},
        {"NiPSysEmitterCtlr",
         []() -> NiObject* {
             auto* pkController = Timed(new NiPSysEmitterCtlr("Emitter"));
             // Slot 0 takes float keys and slot 1 bool keys. The second slot is why this class has
             // its own maker instead of using FloatParameterCtlr.
             pkController->SetInterpolatorAt(MakeFloatKeys(), 0);
             pkController->SetInterpolatorAt(MakeBoolKeys(), 1);
             return pkController;
         }},
        {"NiPSysEmitterCtlrData",
         []() -> NiObject* {
             auto* pkData = new NiPSysEmitterCtlrData();
             // Holds the same two key sets as the controller above, but passed straight to the
             // data without interpolators. Count and key type must therefore match the array
             // makers here too.
             pkData->ReplaceBirthRateKeys(MakeFloatKeyArray(), 2, KeyLinear);
             pkData->ReplaceActiveKeys(MakeBoolKeyArray(), 2, KeyStep);
             return pkData;
         }},
        {"NiPSysEmitterDeclinationCtlr", &FloatParameterCtlr<NiPSysEmitterDeclinationCtlr>},
        {"NiPSysEmitterDeclinationVarCtlr", &FloatParameterCtlr<NiPSysEmitterDeclinationVarCtlr>},
        {"NiPSysEmitterInitialRadiusCtlr", &FloatParameterCtlr<NiPSysEmitterInitialRadiusCtlr>},
        {"NiPSysEmitterLifeSpanCtlr", &FloatParameterCtlr<NiPSysEmitterLifeSpanCtlr>},
        {"NiPSysEmitterPlanarAngleCtlr", &FloatParameterCtlr<NiPSysEmitterPlanarAngleCtlr>},
        {"NiPSysEmitterPlanarAngleVarCtlr", &FloatParameterCtlr<NiPSysEmitterPlanarAngleVarCtlr>},
        {"NiPSysEmitterSpeedCtlr", &FloatParameterCtlr<NiPSysEmitterSpeedCtlr>},
        {"NiPSysFieldAttenuationCtlr", &FloatParameterCtlr<NiPSysFieldAttenuationCtlr>},
        {"NiPSysFieldMagnitudeCtlr", &FloatParameterCtlr<NiPSysFieldMagnitudeCtlr>},
        {"NiPSysFieldMaxDistanceCtlr", &FloatParameterCtlr<NiPSysFieldMaxDistanceCtlr>},
        {"NiPSysGravityModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysGravityModifier("Gravity", 2);
             pkModifier->SetGravityAxis(NiVec3(0.0f, 0.0f, -1.0f));
             pkModifier->SetDecay(0.5f);
             pkModifier->SetStrength(9.8f);
             pkModifier->SetForceType(1);
             pkModifier->SetTurbulence(0.25f);
             pkModifier->SetTurbulenceScale(2.0f);
             return pkModifier;
         }},
        {"NiPSysGravityFieldModifier",
         []() -> NiObject* {
             auto* pkField = Field(new NiPSysGravityFieldModifier("GravityField", 14));
             pkField->SetDirection(NiVec3(0.0f, -1.0f, 0.0f));
             return pkField;
         }},
        {"NiPSysGravityStrengthCtlr", &FloatParameterCtlr<NiPSysGravityStrengthCtlr>},
        {"NiPSysGrowFadeModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysGrowFadeModifier("GrowFade", 5);
             // Grow and fade get different times and different generations, so the two pairs can
             // be told apart after a round trip.
             pkModifier->SetGrowTime(0.5f);
             pkModifier->SetGrowGeneration(1);
             pkModifier->SetFadeTime(0.75f);
             pkModifier->SetFadeGeneration(2);
             return pkModifier;
         }},
        {"NiPSysInitialRotAngleCtlr", &FloatParameterCtlr<NiPSysInitialRotAngleCtlr>},
        {"NiPSysInitialRotAngleVarCtlr", &FloatParameterCtlr<NiPSysInitialRotAngleVarCtlr>},
        {"NiPSysInitialRotSpeedCtlr", &FloatParameterCtlr<NiPSysInitialRotSpeedCtlr>},
        {"NiPSysInitialRotSpeedVarCtlr", &FloatParameterCtlr<NiPSysInitialRotSpeedVarCtlr>},
        {"NiPSysMeshEmitter",
         []() -> NiObject* {
             auto* pkEmitter = Emitter(new NiPSysMeshEmitter("Mesh", 0));
             pkEmitter->SetInitVelocityType(NiPSysMeshEmitter::NI_VELOCITY_USE_DIRECTION);
             pkEmitter->SetEmissionType(NiPSysMeshEmitter::NI_EMIT_FROM_FACE_SURFACE);
             // Given with a length of 5, unlike the unit axes of the other samples, so code that
             // normalised it on the way would change the value.
             pkEmitter->SetEmissionAxis(NiVec3(0.0f, 0.0f, 5.0f));
             return pkEmitter;
         }},
        {"NiPSysMeshUpdateModifier",
         []() -> NiObject* {
             // Files always give it this order.
             auto* pkModifier = new NiPSysMeshUpdateModifier("Meshes", 6500);
             // MakeMesh builds a new triangle on each call, so no two samples share a mesh.
             pkModifier->SetMeshAt(0, MakeMesh());
             return pkModifier;
         }},
        {"NiPSysModifierActiveCtlr",
         []() -> NiObject* {
             // This controller takes bool keys, so FloatParameterCtlr does not fit. The string is
             // also the name of the gravity modifier sample, but nothing here connects the two
             // objects.
             auto* pkController = Timed(new NiPSysModifierActiveCtlr("Gravity"));
             pkController->SetInterpolatorAt(MakeBoolKeys(), 0);
             return pkController;
         }},
        {"NiPSysPlanarCollider",
         []() -> NiObject* {
             // Stands alone: unlike the plane in the manager sample it has no next collider, and
             // its axes are left as constructed.
             auto* pkPlane = Collider(new NiPSysPlanarCollider());
             pkPlane->SetWidth(3.0f);
             pkPlane->SetHeight(5.0f);
             return pkPlane;
         }},
        {"NiPSysPositionModifier", []() -> NiObject* { return new NiPSysPositionModifier("Position", 6); }},
        {"NiPSysRadialFieldModifier",
         []() -> NiObject* {
             auto* pkField = Field(new NiPSysRadialFieldModifier("Radial", 15));
             // The type is passed as a float here, whereas the force, decay and symmetry types of
             // other modifiers are given as whole numbers.
             pkField->SetRadialType(1.0f);
             return pkField;
         }},
        {"NiPSysResetOnLoopCtlr", []() -> NiObject* { return Timed(new NiPSysResetOnLoopCtlr()); }},
        {"NiPSysRotationModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysRotationModifier("Spin", 8);
             pkModifier->SetInitialRotSpeed(1.0f);
             pkModifier->SetInitialRotSpeedVar(0.5f);
             pkModifier->SetInitialRotAngle(0.25f);
             pkModifier->SetInitialRotAngleVar(0.125f);
             // A fixed axis and the random axis flag are set together, so that both are present to
             // be written and compared.
             pkModifier->SetInitialAxis(NiVec3(0.0f, 1.0f, 0.0f));
             pkModifier->SetRandomInitialAxis(true);
             pkModifier->SetRandomRotSpeedSign(true);
             return pkModifier;
         }},
        {"NiPSysSpawnModifier",
         []() -> NiObject* {
             auto* pkModifier = new NiPSysSpawnModifier("Spawn", 9);
             pkModifier->SetNumSpawnGenerations(2);
             pkModifier->SetPercentageSpawned(0.5f);
             // Keep the minimum no greater than the maximum when changing these; here the range is
             // 2 to 4.
             pkModifier->SetMinNumToSpawn(2);
             pkModifier->SetMaxNumToSpawn(4);
             pkModifier->SetSpawnSpeedChaos(0.25f);
             pkModifier->SetSpawnDirChaos(0.75f);
             pkModifier->SetLifeSpan(1.5f);
             pkModifier->SetLifeSpanVar(0.5f);
             return pkModifier;
         }},
        {"NiPSysSphereEmitter",
         []() -> NiObject* {
             auto* pkEmitter = Emitter(new NiPSysSphereEmitter("Ball", 0));
             pkEmitter->SetRadius(2.5f);
             return pkEmitter;
         }},
        {"NiPSysSphericalCollider",
         []() -> NiObject* {
             auto* pkSphere = Collider(new NiPSysSphericalCollider());
             pkSphere->SetRadius(2.0f);
             return pkSphere;
         }},
        {"NiPSysTurbulenceFieldModifier",
         []() -> NiObject* {
             auto* pkField = Field(new NiPSysTurbulenceFieldModifier("Turbulence", 16));
             // This frequency belongs to the field and is unrelated to the controller frequency
             // that Timed sets.
             pkField->SetFrequency(10.0f);
             return pkField;
         }},
        {"NiPSysUpdateCtlr", []() -> NiObject* { return Timed(new NiPSysUpdateCtlr()); }},
        {"NiPSysVortexFieldModifier",
         []() -> NiObject* {
             auto* pkField = Field(new NiPSysVortexFieldModifier("Vortex", 17));
             pkField->SetDirection(NiVec3(0.0f, 0.0f, 1.0f));
             return pkField;
         }},
    };
    // The span takes its length from the array, so adding a row needs no count changed.
    return s_akSamples;
}

// A new sample of the class; null for a class without one.
inline NiObject* Make(const char* pcClass) {
    for (const Sample& kSample : All()) {
        // Compares the text, not the pointers, and is case-sensitive. The class name must not be
        // null, since strcmp does not accept that. The names in the table are all different, so
        // the first match is the only one.
        if (std::strcmp(kSample.pcClass, pcClass) == 0) return kSample.pfnMake();
    }
    return nullptr;
}

}  // namespace particle_samples
