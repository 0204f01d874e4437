/*
 * Ties each particle's mesh to the particle arrays. Changes to the active count reach the mesh set
 * before the base class, because the set needs the old count. PlaceMeshes turns positions,
 * rotations, sizes and radii into the meshes' local transforms. In the stream the node link
 * follows the base fields, on reading and writing alike.
 */
#include "engine/core/geometry/NiParticleMeshesData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>

NI_IMPLEMENT_TYPE(NiParticleMeshesData, NiParticlesData);
NI_IMPLEMENT_CREATE_OBJECT(NiParticleMeshesData);

namespace {

// The rotation a unit quaternion stands for, in the engine's matrix convention.
NiMat33 RotationOf(const NiQuat& q) {
    // For w = z = 0.7071 and x = y = 0 the arguments come to about 0, -1, 0, then 1, 0, 0, then 0,
    // 0, 1: a quarter turn about z. A quaternion that is not of unit length would not give a pure
    // rotation.
    return NiMat33(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.w * q.z), 2 * (q.x * q.z + q.w * q.y),
                   2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.w * q.x),
                   2 * (q.x * q.z - q.w * q.y), 2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y));
}

}  // namespace

NiParticleMeshesData::NiParticleMeshesData() {
    // Makes the base ReadFromStream take its rotating branch, which fills in identity rotations
    // when the file has none.
    m_ucRotatingData = 1;
}

NiParticleMeshesData::~NiParticleMeshesData() = default;

void NiParticleMeshesData::SetActiveVertexCount(std::uint16_t usActive) {
    // Going from 10 active to 6 releases slots 6 to 9. A larger count gives an empty range, so
    // growing releases nothing.
    m_kMeshes.ReleaseMeshes(usActive, GetActiveVertexCount());
    NiParticlesData::SetActiveVertexCount(usActive);
}

void NiParticleMeshesData::RemoveParticle(std::uint16_t usIndex) {
    // The base call lowers the active count, so the mesh swap must come first to find the same
    // last slot. The returned mesh is not kept here.
    m_kMeshes.RemoveMesh(usIndex, GetActiveVertexCount());
    NiParticlesData::RemoveParticle(usIndex);
}

void NiParticleMeshesData::PlaceMeshes() {
    NiNode* pkNode = m_kMeshes.GetNode();
    if (!pkNode) return;
    const NiVec3* pkVertex = GetVertices();
    const NiQuat* pkRotation = GetRotations();
    const float* pfSize = GetSizes();
    const float* pfRadius = GetRadii();
    // Particles without a child slot, and slots without a particle, are left alone.
    const std::uint32_t uiCount = std::min<std::uint32_t>(GetVertexCount(), pkNode->GetArrayCount());
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiAVObject* pkMesh = pkNode->GetAt(i);
        if (!pkMesh) continue;
        if (pkVertex) pkMesh->SetTranslate(pkVertex[i]);
        if (pkRotation) pkMesh->SetRotate(RotationOf(pkRotation[i]));
        // A missing size or radius array counts as 1. Size 2 with radius -0.5 gives scale 1, since
        // the sign is dropped.
        const float fSize = pfSize ? pfSize[i] : 1.0f;
        const float fRadius = pfRadius ? pfRadius[i] : 1.0f;
        pkMesh->SetScale(std::fabs(fSize * fRadius));
    }
}

void NiParticleMeshesData::ReadFromStream(NiObjectStream& kStream) {
    NiParticlesData::ReadFromStream(kStream);
    m_kMeshes.ReadLink(kStream);
}

void NiParticleMeshesData::ResolveLinks(NiObjectStream& kStream) {
    NiParticlesData::ResolveLinks(kStream);
    m_kMeshes.ResolveLink(kStream);
}

bool NiParticleMeshesData::RegisterForSave(NiObjectStream& kStream) {
    // A false from the base call ends the registration here, before the node is reached.
    if (!NiParticlesData::RegisterForSave(kStream)) return false;
    m_kMeshes.RegisterForSave(kStream);
    return true;
}

void NiParticleMeshesData::WriteToStream(NiObjectStream& kStream) {
    NiParticlesData::WriteToStream(kStream);
    m_kMeshes.WriteLink(kStream);
}

bool NiParticleMeshesData::EqualsObject(const NiObject* pkOther) const {
    if (!NiParticlesData::EqualsObject(pkOther)) return false;
    return m_kMeshes.Equals(static_cast<const NiParticleMeshesData*>(pkOther)->m_kMeshes);
}

void NiParticleMeshesData::DescribeFields(NiDescription& kLines) const {
    NiParticlesData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
