/*
 * Binds shared skin data to the scene objects that act as its bones, and deforms vertices and
 * computes bounds from their current world transforms. The skin data and partition are held by
 * counted pointers, but the root parent and bones are plain pointers that the scene must keep
 * alive. The bone array has its own size, which can differ from the skin data's count, so loops
 * over both stop at the smaller. Loading runs ReadFromStream, ResolveLinks and CompleteLoad in
 * that order, the last checking that the bones will outlive the load.
 */
#include "engine/core/skin/NiSkinInstance.h"

#include "engine/core/math/NiBatchMath.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

NI_IMPLEMENT_TYPE(NiSkinInstance, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiSkinInstance);

namespace {

// The stride is in bytes, so vectors may sit inside larger vertex records: index 3 with stride 32
// lies 96 bytes past the first.
NiVec3& OutputAt(NiVec3* pkFirst, std::uint32_t uiIndex, std::uint32_t uiStride) {
    return *reinterpret_cast<NiVec3*>(reinterpret_cast<unsigned char*>(pkFirst) +
                                      static_cast<std::size_t>(uiIndex) * uiStride);
}

// Packed vectors are zeroed as one block. With any other stride each vector is cleared alone,
// which keeps the fields between them intact.
void ClearOutput(NiVec3* pkOut, std::uint32_t uiVertices, std::uint32_t uiStride) {
    if (!pkOut) return;
    if (uiStride == sizeof(NiVec3)) {
        std::memset(static_cast<void*>(pkOut), 0, std::size_t(uiVertices) * sizeof(NiVec3));
        return;
    }
    for (std::uint32_t v = 0; v < uiVertices; ++v) OutputAt(pkOut, v, uiStride) = NiVec3::ZERO;
}

}  // namespace

// The skin data must be in place before SetBones runs, since the number of bones to copy comes
// from it. A non-null ppkBones must hold that many entries.
NiSkinInstance::NiSkinInstance(NiSkinData* pkSkinData, NiAVObject* pkRootParent, NiAVObject* const* ppkBones)
    : m_spSkinData(pkSkinData), m_pkRootParent(pkRootParent) {
    SetBones(ppkBones);
}

// Only the array of pointers is deleted, not the bones. The renderer drops its data for this skin
// while the partition and skin data are still held.
NiSkinInstance::~NiSkinInstance() {
    delete[] m_ppkBones;
    m_ppkBones = nullptr;
    NiRenderer::DropSkinInstanceDataOf(this);
    m_spSkinPartition.Release();
    m_spSkinData.Release();
}

std::uint32_t NiSkinInstance::GetBoneCount() const {
    return m_spSkinData ? m_spSkinData->GetBoneCount() : 0;
}

// The two counts part when the skin data's bone count changes after SetBones. With 20 records and
// an array of 16, only bones 0 to 15 are used.
std::uint32_t NiSkinInstance::UsableBoneCount() const {
    return std::min(GetBoneCount(), m_uiBoneArraySize);
}

void NiSkinInstance::SetBones(NiAVObject* const* ppkBones) {
    // Copied before the old array goes: the new bones may be that array, which holds no
    // more than its own count even when the skin data now has more bones.
    const std::uint32_t uiCount = GetBoneCount();
    const std::uint32_t uiGiven = ppkBones == m_ppkBones ? std::min(uiCount, m_uiBoneArraySize) : uiCount;
    // The new slots start as null, so those without a given bone stay empty. If the skin's own
    // array of 4 is passed after the skin data grew to 6 bones, 4 are copied and 2 stay null.
    NiAVObject** ppkCopy = uiCount ? new NiAVObject*[uiCount]() : nullptr;
    if (ppkCopy && ppkBones) std::copy(ppkBones, ppkBones + uiGiven, ppkCopy);
    delete[] m_ppkBones;
    m_ppkBones = ppkCopy;
    m_uiBoneArraySize = uiCount;
}

// Compose applies its second transform first: world space goes to the root parent's space, then to
// the skin's. Without a root parent, world space itself stands for the root's space. The caller
// must have checked that there is skin data.
NiXform NiSkinInstance::RootWorldToSkin() const {
    const NiXform kRootWorld = m_pkRootParent ? m_pkRootParent->GetWorldTransform() : NiXform();
    return NiXform::Compose(m_spSkinData->GetRootParentToSkin(), kRootWorld.Invert());
}

// Joins the bones' bounds in world space and moves the result into skin space. Without skin data
// or a bound bone, rkBound stays at its default.
void NiSkinInstance::ComputeSkinBound(NiSphereBound& rkBound) const {
    rkBound = NiSphereBound();
    if (!m_spSkinData) return;
    const NiSkinData::BoneData* pkBones = m_spSkinData->GetBoneData();
    bool bAny = false;
    NiSphereBound kWorld;
    for (std::uint32_t i = 0; i < UsableBoneCount(); ++i) {
        if (!m_ppkBones[i]) continue;
        NiSphereBound kBone;
        kBone.Transform(pkBones[i].m_kBound, m_ppkBones[i]->GetWorldTransform());
        // The first bone sets the sphere and later ones enlarge it, so the default sphere never
        // enters the result.
        if (bAny) {
            kWorld.Merge(kBone);
        } else {
            kWorld = kBone;
            bAny = true;
        }
    }
    if (!bAny) return;
    rkBound.Transform(kWorld, RootWorldToSkin());
}

// Each output vertex is the weighted sum of the input vertex as moved by each of its bones. The
// weights are used as they are, so positions come out right only if a vertex's weights add up to
// 1. The inputs are packed, while the outputs are uiStride bytes apart.
void NiSkinInstance::SkinVertices(const NiVec3* pkPositionsIn, const NiVec3* pkNormalsIn, std::uint32_t uiVertices,
                                  NiVec3* pkPositionsOut, NiVec3* pkNormalsOut, NiVec3* pkBinormalsOut,
                                  NiVec3* pkTangentsOut, std::uint32_t uiStride) const {
    const bool bPositions = pkPositionsIn && pkPositionsOut;
    const bool bNormals = pkNormalsIn && pkNormalsOut;
    const bool bTangents = bNormals && pkBinormalsOut && pkTangentsOut;
    // Contributions are added up, so the outputs must start at zero. They must not overlap the
    // inputs, which would be wiped here before being read. Without skin data they stay zero.
    if (bPositions) ClearOutput(pkPositionsOut, uiVertices, uiStride);
    if (bNormals) ClearOutput(pkNormalsOut, uiVertices, uiStride);
    if (bTangents) {
        ClearOutput(pkBinormalsOut, uiVertices, uiStride);
        ClearOutput(pkTangentsOut, uiVertices, uiStride);
    }
    if (!m_spSkinData) return;

    const NiXform kToSkin = RootWorldToSkin();
    const NiSkinData::BoneData* pkBones = m_spSkinData->GetBoneData();
    // One input array holds all normals, then all binormals, then all tangents. For 100 vertices
    // the binormals start at index 100 and the tangents at 200, so asking for tangents needs 300
    // vectors.
    const NiVec3* pkBinormalsIn = pkNormalsIn ? pkNormalsIn + uiVertices : nullptr;
    const NiVec3* pkTangentsIn = pkNormalsIn ? pkNormalsIn + 2 * std::size_t(uiVertices) : nullptr;
    for (std::uint32_t i = 0; i < UsableBoneCount(); ++i) {
        const NiSkinData::BoneData& kBone = pkBones[i];
        // Bones without weights add nothing, so skinning here needs weight arrays that FreeWeights
        // has not dropped.
        if (!m_ppkBones[i] || !kBone.m_pkBoneVertData) continue;
        // Read from right to left: skin space to the bone's bind space, out to the world by the
        // bone's current pose, then back to skin space.
        const NiXform kM = NiXform::Compose(NiXform::Compose(kToSkin, m_ppkBones[i]->GetWorldTransform()),
                                            kBone.m_kSkinToBone);
        // Positions take scale, rotation and translation. Directions take the rotation alone,
        // which is enough because the scale is one number for all axes.
        const NiMat33 kScaled = kM.m_kRotate.Scale(kM.m_fScale);
        const NiMat33& kR = kM.m_kRotate;
        for (std::uint16_t w = 0; w < kBone.m_usVerts; ++w) {
            const std::uint32_t v = kBone.m_pkBoneVertData[w].m_usVert;
            // A weight for a vertex the mesh does not have is not the mesh's.
            if (v >= uiVertices) continue;
            const float fWeight = kBone.m_pkBoneVertData[w].m_fWeight;
            if (bPositions) {
                OutputAt(pkPositionsOut, v, uiStride) += (kScaled.MulVec(pkPositionsIn[v]) + kM.m_kTranslate) * fWeight;
            }
            if (bNormals) OutputAt(pkNormalsOut, v, uiStride) += kR.MulVec(pkNormalsIn[v]) * fWeight;
            if (bTangents) {
                OutputAt(pkBinormalsOut, v, uiStride) += kR.MulVec(pkBinormalsIn[v]) * fWeight;
                OutputAt(pkTangentsOut, v, uiStride) += kR.MulVec(pkTangentsIn[v]) * fWeight;
            }
        }
    }
    // Blending shortens directions: half of (1,0,0) plus half of (0,1,0) has a length of about
    // 0.71, so the sums are brought back to unit length.
    if (bNormals) NiBatchUnitizeFast(pkNormalsOut, uiVertices, uiStride);
    if (bTangents) {
        NiBatchUnitizeFast(pkBinormalsOut, uiVertices, uiStride);
        NiBatchUnitizeFast(pkTangentsOut, uiVertices, uiStride);
    }
}

// --- NiObject ---------------------------------------------------------------------------

bool NiSkinInstance::SkeletonIsCopied(NiCloneContext& kContext) const {
    // One copied object is enough, be it the root parent or a single bone.
    if (m_pkRootParent && kContext.FindClone(m_pkRootParent)) return true;
    return std::any_of(m_ppkBones, m_ppkBones + m_uiBoneArraySize,
                       [&kContext](NiAVObject* pkBone) { return pkBone && kContext.FindClone(pkBone); });
}

NiObject* NiSkinInstance::MakeClone(NiCloneContext& kContext) {
    // A skin whose skeleton stays behind keeps binding the same bones: the clone shares it.
    if (!SkeletonIsCopied(kContext)) return this;

    // The clone shares the skin data and partition but gets its own bone array, since its bones
    // are other objects.
    auto* pkClone = new NiSkinInstance();
    NiObject::FillClone(pkClone, kContext);
    pkClone->m_spSkinData = m_spSkinData;
    pkClone->m_spSkinPartition = m_spSkinPartition;
    // An object without a copy in the context stays as it is, so a partly copied skeleton gives a
    // clone bound to both copies and originals.
    auto CopyOf = [&kContext](NiAVObject* pkObject) -> NiAVObject* {
        if (!pkObject) return nullptr;
        NiObject* pkCopy = kContext.FindClone(pkObject);
        return pkCopy ? static_cast<NiAVObject*>(pkCopy) : pkObject;
    };
    pkClone->m_pkRootParent = CopyOf(m_pkRootParent);
    pkClone->m_uiBoneArraySize = m_uiBoneArraySize;
    if (m_uiBoneArraySize) {
        pkClone->m_ppkBones = new NiAVObject*[m_uiBoneArraySize];
        for (std::uint32_t i = 0; i < m_uiBoneArraySize; ++i) pkClone->m_ppkBones[i] = CopyOf(m_ppkBones[i]);
    }
    return pkClone;
}

// The links come in a fixed order: skin data, partition (only from PARTITION_LINK_VERSION on),
// root parent, bones. ResolveLinks must take them in the same order under the same version test.
void NiSkinInstance::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    kStream.ReadLinkId();
    if (kStream.GetFileVersion() >= PARTITION_LINK_VERSION) kStream.ReadLinkId();
    kStream.ReadLinkId();
    kStream.ReadLinkIdArray();
}

void NiSkinInstance::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    m_spSkinData = NiDynamicCast<NiSkinData>(kStream.NextLinkedReference());
    if (kStream.GetFileVersion() >= PARTITION_LINK_VERSION) {
        m_spSkinPartition = NiDynamicCast<NiSkinPartition>(kStream.NextLinkedReference());
    }
    m_pkRootParent = NiDynamicCast<NiAVObject>(kStream.NextLinkedObject());

    delete[] m_ppkBones;
    m_ppkBones = nullptr;
    m_uiBoneArraySize = kStream.NextLinkCount();
    if (m_uiBoneArraySize) m_ppkBones = new NiAVObject*[m_uiBoneArraySize]();
    bool bBonesMissing = false;
    for (std::uint32_t i = 0; i < m_uiBoneArraySize; ++i) {
        m_ppkBones[i] = NiDynamicCast<NiAVObject>(kStream.NextLinkedObject());
        // Only noted here, so that every bone link is still taken and the damage is reported once.
        if (!m_ppkBones[i]) bBonesMissing = true;
    }
    // Skinning follows every bone the skin data names; a skeleton that cannot give them
    // all is refused rather than skinned from missing bones.
    if (bBonesMissing) {
        kStream.ReportDamage("NIF file gives a skin a bone that is not a scene object.");
    } else if (m_spSkinData && m_uiBoneArraySize != m_spSkinData->GetBoneCount()) {
        kStream.ReportDamage("NIF file gives a skin a bone count other than its skin data's.");
    }
}

bool NiSkinInstance::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    if (m_spSkinData) m_spSkinData->RegisterForSave(kStream);
    if (m_spSkinPartition) m_spSkinPartition->RegisterForSave(kStream);
    if (m_pkRootParent) m_pkRootParent->RegisterForSave(kStream);
    // The same bones for which WriteToStream writes a link, so each bone link in the file has a
    // registered target.
    for (std::uint32_t i = 0; i < UsableBoneCount(); ++i) {
        if (m_ppkBones[i]) m_ppkBones[i]->RegisterForSave(kStream);
    }
    return true;
}

void NiSkinInstance::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteLink(m_spSkinData);
    kStream.WriteLink(m_spSkinPartition);
    kStream.WriteLink(m_pkRootParent);
    // The count written is the skin data's, not the array's. With 20 records and an array of 16,
    // the last 4 links are null.
    const std::uint32_t uiBones = GetBoneCount();
    kStream.WriteValue(uiBones);
    for (std::uint32_t i = 0; i < uiBones; ++i) kStream.WriteLink(i < m_uiBoneArraySize ? m_ppkBones[i] : nullptr);
}

// Compares only the skin data and partition. The root parent and bones are left out, so skins
// bound to different skeletons can be equal.
bool NiSkinInstance::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkSkin = static_cast<const NiSkinInstance*>(pkOther);
    const NiSkinData* pkData = m_spSkinData;
    const NiSkinData* pkOtherData = pkSkin->m_spSkinData;
    if (!pkData || !pkOtherData) {
        if (pkData != pkOtherData) return false;
    } else if (!pkData->EqualsObject(pkOtherData)) {
        return false;
    }
    const NiSkinPartition* pkPartition = m_spSkinPartition;
    const NiSkinPartition* pkOtherPartition = pkSkin->m_spSkinPartition;
    if (!pkPartition || !pkOtherPartition) return pkPartition == pkOtherPartition;
    return pkPartition->EqualsObject(pkOtherPartition);
}

void NiSkinInstance::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_pkRootParent) kLines.Add(NiDescribeString("Root Parent", m_pkRootParent->GetName()));
    if (!m_spSkinData) return;
    kLines.Add(NiDescribeUInt("Hardware partitions",
                              m_spSkinPartition ? m_spSkinPartition->GetPartitionCount() : 0u));
    const std::uint32_t uiBones = GetBoneCount();
    kLines.Add(NiDescribeUInt("Bone Count", uiBones));
    std::vector<const char*> kNames;
    for (std::uint32_t i = 0; i < uiBones; ++i) {
        const NiAVObject* pkBone = i < m_uiBoneArraySize ? m_ppkBones[i] : nullptr;
        const char* pcName = pkBone ? pkBone->GetName() : nullptr;
        // Empty names become null, so both kinds of unnamed bone sort and print alike.
        kNames.push_back(pcName && pcName[0] ? pcName : nullptr);
    }
    // Named bones by their bytes, then the unnamed ones.
    std::stable_sort(kNames.begin(), kNames.end(), [](const char* pcA, const char* pcB) {
        if (!pcA || !pcB) return pcA != nullptr && pcB == nullptr;
        return std::strcmp(pcA, pcB) < 0;
    });
    // The number shown is the place in the sorted list, not the bone's index in the skin data. The
    // label needs at most 13 characters: two spaces, ten digits and the terminator.
    for (std::uint32_t i = 0; i < uiBones; ++i) {
        char acLabel[16];
        std::snprintf(acLabel, sizeof(acLabel), "  %3u", i);
        kLines.Add(NiDescribeString(acLabel, kNames[i] ? kNames[i] : "<noname>"));
    }
}

namespace {

// Whether the object hangs in the scene tree of one of the file's top-level objects, the
// trees the loader's caller keeps. Bones and the root parent are not counted by the skin,
// so one outside those trees would be freed when the load ends and be left dangling.
bool HeldByATopLevelTree(const NiAVObject* pkObject, const NiObjectStream& kStream) {
    // Stops the walk should the parent links form a loop. An object with 65536 ancestors still
    // passes; one more is refused.
    constexpr std::uint32_t kMaxDepth = 1u << 16;
    const NiAVObject* pkTop = pkObject;
    for (std::uint32_t uiDepth = 0; pkTop->GetParent(); ++uiDepth) {
        if (uiDepth == kMaxDepth) return false;
        pkTop = pkTop->GetParent();
    }
    for (std::uint32_t i = 0; i < kStream.GetTopLevelObjectCount(); ++i) {
        if (kStream.GetTopLevelObjectAt(i) == pkTop) return true;
    }
    return false;
}

}  // namespace

// Needs the links of both this skin and its skin data resolved, since for older files the
// partition is fetched from the skin data.
void NiSkinInstance::CompleteLoad(NiObjectStream& kStream) {
    NiObject::CompleteLoad(kStream);
    // Null counts as held, because there is nothing that could be freed; ResolveLinks has already
    // reported missing bones.
    auto Held = [&kStream](const NiAVObject* pkObject) { return !pkObject || HeldByATopLevelTree(pkObject, kStream); };
    if (!Held(m_pkRootParent) || !std::all_of(m_ppkBones, m_ppkBones + m_uiBoneArraySize, Held)) {
        kStream.ReportDamage("NIF file gives a skin a bone or root that no top-level object holds.");
        return;
    }
    if (!m_spSkinData) return;
    if (kStream.GetFileVersion() < PARTITION_LINK_VERSION) {
        // Taken into this skin's counted pointer before the skin data lets go, so the partition is
        // never without a holder.
        m_spSkinPartition = m_spSkinData->GetOldSkinPartition();
        m_spSkinData->SetOldSkinPartition(nullptr);
    }
    // Comes after the takeover, so partitions from older files are checked too.
    if (m_spSkinPartition && !PartitionNamesOnlyDataBones()) {
        kStream.ReportDamage("NIF file gives a skin partition a bone the skin data does not have.");
    }
}

// Needs both the partition and the skin data, which CompleteLoad has tested. With 20 bones,
// entries 0 to 19 pass and 20 fails; a partition without bones passes.
bool NiSkinInstance::PartitionNamesOnlyDataBones() const {
    // Palette entries address the skin data's bones.
    const std::uint32_t uiBones = m_spSkinData->GetBoneCount();
    for (std::uint32_t p = 0; p < m_spSkinPartition->GetPartitionCount(); ++p) {
        const NiSkinPartition::Partition& kPartition = m_spSkinPartition->GetPartitions()[p];
        const std::uint16_t* pusFirst = kPartition.m_pusBones;
        const std::uint16_t* pusEnd = pusFirst + kPartition.m_usBones;
        if (std::any_of(pusFirst, pusEnd, [uiBones](std::uint16_t usBone) { return usBone >= uiBones; })) {
            return false;
        }
    }
    return true;
}
