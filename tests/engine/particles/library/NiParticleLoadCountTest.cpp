#include "engine/animation/data/NiColorData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/colliders/NiPSysPlanarCollider.h"
#include "engine/particles/colliders/NiPSysSphericalCollider.h"
#include "engine/particles/controllers/NiPSysEmitterCtlr.h"
#include "engine/particles/emitters/NiPSysBoxEmitter.h"
#include "engine/particles/emitters/NiPSysMeshEmitter.h"
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"
#include "engine/particles/modifiers/NiPSysColorModifier.h"
#include "engine/particles/modifiers/NiPSysMeshUpdateModifier.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiMeshParticleSystem.h"
#include "engine/particles/system/NiParticleSystem.h"

#include "tests/support/engine/LoadCountSupport.h"
#include "tests/support/engine/ParticleSamples.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

using load_count::Graph;
using load_count::GraphCase;

// A root holding a particle system with an emitter controller, and modifiers of rising
// order: age, a box and a mesh emitter, two colour modifiers sharing their data, a
// collider manager with a chain of three colliders, and a mesh update modifier. The mesh
// both emitters use is also a child of the root.
struct ParticleScene {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiParticleSystem> spSystem = new NiParticleSystem(particle_samples::MakeData(4));
    NiPointer<NiAVObject> spMesh = particle_samples::MakeMesh();
    NiPointer<NiColorData> spColors = new NiColorData();
    NiPointer<NiPSysColorModifier> spFirstColor = new NiPSysColorModifier("Colour", 4, spColors);
    NiPointer<NiPSysColliderManager> spManager = new NiPSysColliderManager("Colliders", 6);
    NiPointer<NiPSysCollider> spPlane = new NiPSysPlanarCollider();
    NiPointer<NiPSysCollider> spSphere = new NiPSysSphericalCollider();
    NiPointer<NiPSysCollider> spLast = new NiPSysPlanarCollider();
    NiPointer<NiPSysMeshEmitter> spMeshEmitter = new NiPSysMeshEmitter("Mesh", 3);
    NiPointer<NiPSysMeshUpdateModifier> spMeshUpdate = new NiPSysMeshUpdateModifier("Meshes", 6500);

    ParticleScene() {
        spRoot->AddChild(spSystem);
        spRoot->AddChild(spMesh);
        spSystem->AddModifier(new NiPSysAgeDeathModifier("Age", 1));
        spSystem->AddModifier(new NiPSysBoxEmitter("Box", 2));
        spMeshEmitter->AddEmitterMesh(NiDynamicCast<NiGeometry>(spMesh.Get()));
        spMeshEmitter->AddEmitterMesh(particle_samples::MakeMesh());
        spSystem->AddModifier(spMeshEmitter);
        spSystem->AddModifier(spFirstColor);
        spSystem->AddModifier(new NiPSysColorModifier("Fade", 5, spColors));
        spManager->AddCollider(spPlane);
        spManager->AddCollider(spSphere);
        spManager->AddCollider(spLast);
        spSystem->AddModifier(spManager);
        spMeshUpdate->SetMeshAt(0, spMesh);
        spMeshUpdate->SetMeshAt(1, particle_samples::MakeMesh());
        spSystem->AddModifier(spMeshUpdate);
        auto* pkController = new NiPSysEmitterCtlr("Box");
        pkController->SetInterpolatorAt(particle_samples::MakeFloatKeys(), 0);
        pkController->SetInterpolatorAt(particle_samples::MakeBoolKeys(), 1);
        pkController->AttachTo(spSystem);
    }
    Graph Make(std::vector<std::pair<NiPointer<NiObject>, NiPointer<NiObject>>> kRedirects = {}) const {
        return Graph{{spRoot.Get()}, std::move(kRedirects)};
    }
};

class NiParticleLoadCountTest : public test_support::EngineStreamTest {};

// The particle holders take the reference a load sets aside for each object's first
// holder. Over particle graphs, and over every cut of their files, every count, the live
// objects and what the load frees come out as when every holder adds its own.
TEST_F(NiParticleLoadCountTest, HoldersTakingSetAsideReferencesLeaveEveryCountAsHoldersAddingTheirOwn) {
    const GraphCase akCases[] = {
        {"a particle system with modifiers, emitters and colliders", [] { return ParticleScene().Make(); }},
        {"a mesh particle system whose data holds its mesh node",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiMeshPSysData> spData = particle_samples::FillData(new NiMeshPSysData(), 3);
             NiPointer<NiNode> spMeshes = new NiNode();
             spMeshes->AddChild(particle_samples::MakeMesh());
             spData->SetMeshNode(spMeshes);
             spRoot->AddChild(new NiMeshParticleSystem(spData));
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a modifier linked twice, the second time before one of greater order",
         [] {
             ParticleScene kScene;
             NiPSysModifier* pkAge = kScene.spSystem->GetModifierByName("Age");
             return kScene.Make({{pkAge, kScene.spFirstColor.Get()}});
         }},
        {"links that fail their class check",
         [] {
             ParticleScene kScene;
             // Colour data given a mesh, a collider's next given the manager, an emitter
             // mesh given colour data, a mesh update slot given a collider, and the
             // system's first modifier given a node.
             NiPSysModifier* pkAge = kScene.spSystem->GetModifierByName("Age");
             return kScene.Make({{kScene.spColors.Get(), kScene.spMesh.Get()},
                                 {kScene.spSphere.Get(), kScene.spManager.Get()},
                                 {kScene.spMeshEmitter->GetEmitterMesh(1), kScene.spLast.Get()},
                                 {kScene.spMeshUpdate->GetMeshAt(1), kScene.spPlane.Get()},
                                 {pkAge, kScene.spRoot.Get()}});
         },
         false},
        {"a collider chain linked back into itself",
         [] {
             ParticleScene kScene;
             return kScene.Make({{kScene.spLast.Get(), kScene.spPlane.Get()}});
         },
         false},
        {"a collider manager given a modifier",
         [] {
             ParticleScene kScene;
             return kScene.Make({{kScene.spPlane.Get(), kScene.spFirstColor.Get()}});
         },
         false},
    };
    for (const GraphCase& kCase : akCases) load_count::ExpectSameOutcomeWithReferencesSetAsideOrNot(kCase);
}

}  // namespace
