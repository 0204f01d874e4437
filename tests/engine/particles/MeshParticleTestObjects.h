#pragma once
// Fixtures of the mesh particle tests: small meshes with a bound, mesh particle data and
// systems of a given capacity, and live particles whose meshes are already in place.

#include "engine/core/scene/NiAVObject.h"
#include "engine/particles/system/NiMeshPSysData.h"
#include "engine/particles/system/NiMeshParticleSystem.h"

#include "tests/support/NifFile.h"

#include <cstdint>
#include <vector>

namespace particle_test {

// A named particle leaf standing in for a mesh: geometry whose model bound is centred on
// its origin with the given radius.
NiPointer<NiAVObject> MakeMesh(const char* pcName, float fRadius = 1.0f);

// Capacity n with positions, radii and sizes 1, info records; rotation angles and axes
// when asked. Nothing live; the mesh node is empty.
NiPointer<NiMeshPSysData> MakeMeshData(std::uint16_t usCapacity, bool bRotations = false);
// A local-space system over such data.
NiPointer<NiMeshParticleSystem> MakeMeshSystem(std::uint16_t usCapacity, bool bRotations = false);

// Live particles i = 0 .. n - 1 at (i, 0, 0) with the given generations, each with a mesh
// "m<i>" at child i (a MakeMesh leaf, or an empty node); the meshes.
std::vector<NiAVObject*> AddMeshParticles(NiMeshPSysData& kData, const std::vector<std::uint16_t>& kGenerations,
                                          bool bNodes = false);

// Object uiIndex of a 10.1.0.0 file begun with the geometry, particle and particle-system
// parts of a data of capacity 2 with one live particle (no radii, sizes or rotations; age 1,
// life span 5); the mesh data's own part follows.
test_support::NifBytes& OldMeshDataParts(test_support::NifFile& kFile, std::uint32_t uiIndex);

}  // namespace particle_test
