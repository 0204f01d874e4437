#include "engine/core/geometry/NiParticleMeshesData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiParticleMeshesData, NiParticlesData);
NI_IMPLEMENT_CREATE_OBJECT(NiParticleMeshesData);

namespace {

// The rotation a unit quaternion stands for, in the engine's matrix convention.
NiMat33 RotationOf(const NiQuat& q) {
    return NiMat33(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.w * q.z), 2 * (q.x * q.z + q.w * q.y),
                   2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.w * q.x),
                   2 * (q.x * q.z - q.w * q.y), 2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y));
}

}  // namespace

NiParticleMeshesData::NiParticleMeshesData() : m_spNode(new NiNode()) {
    m_ucRotatingData = 1;
}

NiParticleMeshesData::~NiParticleMeshesData() = default;

NiNode* NiParticleMeshesData::GetContainerNode() const {
    return m_spNode;
}

void NiParticleMeshesData::SetContainerNode(NiNode* pkNode) {
    m_spNode = pkNode;
}

void NiParticleMeshesData::SetActiveVertexCount(std::uint16_t usActive) {
    if (m_spNode) {
        for (std::uint32_t i = usActive; i < GetActiveVertexCount(); ++i) m_spNode->RemoveChildAt(i);
    }
    NiParticlesData::SetActiveVertexCount(usActive);
}

void NiParticleMeshesData::RemoveParticle(std::uint16_t usIndex) {
    const std::uint16_t usActive = GetActiveVertexCount();
    if (usIndex >= usActive) return;
    const auto usLast = static_cast<std::uint16_t>(usActive - 1);
    if (m_spNode) {
        NiPointer<NiAVObject> spLast = m_spNode->RemoveChildAt(usLast);
        if (usIndex != usLast) {
            m_spNode->RemoveChildAt(usIndex);
            m_spNode->ReplaceChildAt(usIndex, spLast);
        }
    }
    NiParticlesData::RemoveParticle(usIndex);
}

void NiParticleMeshesData::PlaceMeshes() {
    if (!m_spNode) return;
    const NiVec3* pkVertex = GetVertices();
    const NiQuat* pkRotation = GetRotations();
    const float* pfSize = GetSizes();
    const float* pfRadius = GetRadii();
    const std::uint32_t uiCount = GetVertexCount();
    for (std::uint32_t i = 0; i < uiCount && i < m_spNode->GetArrayCount(); ++i) {
        NiAVObject* pkMesh = m_spNode->GetAt(i);
        if (!pkMesh) continue;
        if (pkVertex) pkMesh->SetTranslate(pkVertex[i]);
        if (pkRotation) pkMesh->SetRotate(RotationOf(pkRotation[i]));
        const float fSize = pfSize ? pfSize[i] : 1.0f;
        const float fRadius = pfRadius ? pfRadius[i] : 1.0f;
        pkMesh->SetScale(std::fabs(fSize * fRadius));
    }
}

void NiParticleMeshesData::ReadFromStream(NiObjectStream& kStream) {
    NiParticlesData::ReadFromStream(kStream);
    kStream.ReadLinkId();
}

void NiParticleMeshesData::ResolveLinks(NiObjectStream& kStream) {
    NiParticlesData::ResolveLinks(kStream);
    m_spNode = NiDynamicCast<NiNode>(kStream.NextLinkedObject());
}

bool NiParticleMeshesData::RegisterForSave(NiObjectStream& kStream) {
    if (!NiParticlesData::RegisterForSave(kStream)) return false;
    if (m_spNode) m_spNode->RegisterForSave(kStream);
    return true;
}

void NiParticleMeshesData::WriteToStream(NiObjectStream& kStream) {
    NiParticlesData::WriteToStream(kStream);
    kStream.WriteLink(m_spNode);
}

bool NiParticleMeshesData::EqualsObject(const NiObject* pkOther) const {
    if (!NiParticlesData::EqualsObject(pkOther)) return false;
    const NiNode* pkNode = m_spNode;
    const NiNode* pkOtherNode = static_cast<const NiParticleMeshesData*>(pkOther)->m_spNode;
    if (!pkNode || !pkOtherNode) return pkNode == pkOtherNode;
    return pkNode->EqualsObject(pkOtherNode);
}

void NiParticleMeshesData::DescribeFields(NiDescription& kLines) const {
    NiParticlesData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
