/*
 * Builds mesh particle data, pairs live particles with meshes, and writes the leading bytes of an
 * old data record. The arrays are allocated here and handed to the data object; nothing here frees
 * them. AddMeshParticles relies on one number serving as the particle's slot, the mesh's child
 * index and the place in the returned vector.
 */
#include "tests/engine/particles/MeshParticleTestObjects.h"

#include "engine/core/geometry/NiParticles.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleTestObjects.h"

#include <algorithm>
#include <string>

namespace particle_test {

NiPointer<NiAVObject> MakeMesh(const char* pcName, float fRadius) {
    NiPointer<NiParticlesData> spData = new NiParticlesData();
    spData->ReplaceArrays(1, new NiVec3[1], nullptr, nullptr, nullptr, 0, 0);
    // The bound is set by hand, so fRadius decides it and the single vertex plays no part.
    spData->SetBound(NiSphereBound(NiVec3::ZERO, fRadius));
    NiPointer<NiAVObject> spMesh = new NiParticles(spData);
    spMesh->SetName(pcName);
    return spMesh;
}

NiPointer<NiMeshPSysData> MakeMeshData(std::uint16_t usCapacity, bool bRotations) {
    NiPointer<NiMeshPSysData> spData = new NiMeshPSysData();
    spData->ReplaceArrays(usCapacity, new NiVec3[usCapacity], nullptr, nullptr, nullptr, 0, 0);
    spData->SetRadii(new float[usCapacity]);
    spData->SetSizes(new float[usCapacity]);
    // new float[] leaves the values unset, so both arrays are filled before anything reads them.
    std::fill_n(spData->GetRadii(), usCapacity, 1.0f);
    std::fill_n(spData->GetSizes(), usCapacity, 1.0f);
    spData->SetParticleInfo(new NiParticleInfo[usCapacity]);
    if (bRotations) {
        spData->SetRotationAngles(new float[usCapacity]());
        spData->SetRotationAxes(new NiVec3[usCapacity]);
    }
    return spData;
}

NiPointer<NiMeshParticleSystem> MakeMeshSystem(std::uint16_t usCapacity, bool bRotations) {
    return new NiMeshParticleSystem(MakeMeshData(usCapacity, bRotations), false);
}

std::vector<NiAVObject*> AddMeshParticles(NiMeshPSysData& kData, const std::vector<std::uint16_t>& kGenerations,
                                          bool bNodes) {
    std::vector<NiAVObject*> kMeshes;
    for (std::uint16_t usGeneration : kGenerations) {
        // The count of meshes so far stands for the slot; AddParticle's own result is not used, so
        // the data must start empty and have room for all the generations.
        const auto usSlot = static_cast<std::uint16_t>(kMeshes.size());
        ParticleSpec kSpec;
        kSpec.kPosition = NiVec3(static_cast<float>(usSlot), 0, 0);
        kSpec.usGeneration = usGeneration;
        AddParticle(kData, kSpec);
        const std::string kName = "m" + std::to_string(usSlot);
        NiPointer<NiAVObject> spMesh = bNodes ? new NiNode() : MakeMesh(kName.c_str());
        spMesh->SetName(kName.c_str());
        kData.GetMeshNode()->ReplaceChildAt(usSlot, spMesh);
        kMeshes.push_back(spMesh);
    }
    kData.ResolveAddedParticles();
    return kMeshes;
}

test_support::NifBytes& OldMeshDataParts(test_support::NifFile& kFile, std::uint32_t uiIndex) {
    test_support::NifBytes& kBytes = kFile.Begin(uiIndex);
    kBytes.U16(2).U8(0).U8(0).U8(1).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).U16(0);
    kBytes.U8(0).F32(0).F32(0).F32(0).F32(1).U8(0).U16(0x4000);
    kBytes.U8(0).U16(1).U8(0).U8(0);
    // Two records are written although one particle is live, because the arrays are sized by the
    // capacity of 2.
    for (int i = 0; i < 2; ++i) {
        // Velocity, the old axis, age, life span, last update, generation, code.
        kBytes.F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(5).F32(0).U16(0).U16(0);
    }
    return kBytes.U16(0).U16(1);
}

}  // namespace particle_test
