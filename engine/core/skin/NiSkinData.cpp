/*
 * Owns the per-bone records of a skin and moves them to and from object streams. Each record has a
 * separately allocated weight array, which may be freed while its count stays, so a null array
 * beside a nonzero count is a valid state that the saving and comparing code allow for. Loading
 * goes through ReadFromStream and then ResolveLinks, which must agree on which file versions carry
 * a partition link.
 */
#include "engine/core/skin/NiSkinData.h"

#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiSkinData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiSkinData);

namespace {

// A bone record takes at least its transform (13 floats), bound (4 floats) and u16 weight
// count in a file; a weight is a u16 vertex and a float.
constexpr std::uint32_t BONE_RECORD_MIN_BYTES = 13 * 4 + 4 * 4 + 2;
// Counted as stored in the file, field by field; BoneVertData in memory may be larger through
// padding.
constexpr std::uint32_t WEIGHT_BYTES = 2 + 4;

// Weights are compared exactly, without a tolerance.
bool SameWeight(const NiSkinData::BoneVertData& kA, const NiSkinData::BoneVertData& kB) {
    return kA.m_usVert == kB.m_usVert && kA.m_fWeight == kB.m_fWeight;
}

// Both null, or both held and equal over the count.
bool SameWeights(const NiSkinData::BoneData& kA, const NiSkinData::BoneData& kB) {
    // Otherwise the caller must have found the counts equal, since kA's count also bounds the
    // reading of kB's array.
    if (!kA.m_pkBoneVertData || !kB.m_pkBoneVertData) return kA.m_pkBoneVertData == kB.m_pkBoneVertData;
    return std::equal(kA.m_pkBoneVertData, kA.m_pkBoneVertData + kA.m_usVerts, kB.m_pkBoneVertData, SameWeight);
}

}  // namespace

NiSkinData::~NiSkinData() {
    FreeBones();
    m_spOldSkinPartition.Release();
}

// The weight arrays go first: BoneData has no destructor to free them, and FreeWeights needs the
// records and the count to find them.
void NiSkinData::FreeBones() {
    FreeWeights();
    delete[] m_pkBoneData;
    m_pkBoneData = nullptr;
    m_uiBones = 0;
}

// The count is set only after the allocation succeeds, so it never promises records that do not
// exist. Zero leaves a null array.
void NiSkinData::SetBoneCount(std::uint32_t uiBones) {
    FreeBones();
    if (uiBones == 0) return;
    m_pkBoneData = new BoneData[uiBones];
    m_uiBones = uiBones;
}

// A null pkWeights with a nonzero count stores the count without an array, the same state
// FreeWeights leaves behind.
void NiSkinData::SetBoneWeights(std::uint32_t uiBone, const BoneVertData* pkWeights, std::uint16_t usCount) {
    if (uiBone >= m_uiBones) return;
    BoneData& kBone = m_pkBoneData[uiBone];
    // Copied before the old weights go: the new ones may be a run of them.
    BoneVertData* pkCopy = nullptr;
    if (usCount != 0 && pkWeights) {
        pkCopy = new BoneVertData[usCount];
        std::copy(pkWeights, pkWeights + usCount, pkCopy);
    }
    delete[] kBone.m_pkBoneVertData;
    kBone.m_pkBoneVertData = pkCopy;
    kBone.m_usVerts = usCount;
}

void NiSkinData::FreeWeights() {
    for (std::uint32_t i = 0; i < m_uiBones; ++i) {
        delete[] m_pkBoneData[i].m_pkBoneVertData;
        m_pkBoneData[i].m_pkBoneVertData = nullptr;
    }
}

void NiSkinData::SetOldSkinPartition(NiSkinPartition* pkPartition) {
    m_spOldSkinPartition = pkPartition;
}

// --- NiObject ---------------------------------------------------------------------------

NiObject* NiSkinData::MakeClone(NiCloneContext&) {
    // The clone context is not used: clones share this very object, so a change to its bones or
    // weights shows in all of them.
    return this;
}

void NiSkinData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    FreeBones();
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    NiStreamLoadRotateTranslateScale(kStream, m_kRootParentToSkin);
    std::uint32_t uiBones = 0;
    // Checked before SetBoneCount allocates, so a count the stream refuses costs no memory.
    if (!kStream.ReadValue(uiBones) || !kStream.CheckCount(uiBones, BONE_RECORD_MIN_BYTES)) return;
    if (uiVersion >= OLD_PARTITION_FIRST_VERSION && uiVersion <= OLD_PARTITION_LAST_VERSION) kStream.ReadLinkId();
    bool bHasWeights = true;
    if (uiVersion >= HAS_WEIGHTS_VERSION) kStream.ReadBool(bHasWeights);

    SetBoneCount(uiBones);
    for (std::uint32_t i = 0; i < uiBones; ++i) {
        BoneData& kBone = m_pkBoneData[i];
        NiStreamLoadRotateTranslateScale(kStream, kBone.m_kSkinToBone);
        NiStreamLoad(kStream, kBone.m_kBound);
        if (!kStream.ReadValue(kBone.m_usVerts)) return;
        if (!bHasWeights || kBone.m_usVerts == 0) continue;
        // A refused count leaves this bone with a count but no array, and the later bones at their
        // defaults.
        if (!kStream.CheckCount(kBone.m_usVerts, WEIGHT_BYTES)) return;
        kBone.m_pkBoneVertData = new BoneVertData[kBone.m_usVerts];
        for (std::uint16_t w = 0; w < kBone.m_usVerts; ++w) {
            kStream.ReadValue(kBone.m_pkBoneVertData[w].m_usVert);
            kStream.ReadValue(kBone.m_pkBoneVertData[w].m_fWeight);
        }
    }
    if (uiVersion == TRAILING_BYTE_VERSION) {
        std::uint8_t ucIgnored = 0;
        kStream.ReadValue(ucIgnored);
    }
}

void NiSkinData::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // The same version range as in ReadFromStream, so a link is taken here exactly when its id was
    // read there.
    if (uiVersion >= OLD_PARTITION_FIRST_VERSION && uiVersion <= OLD_PARTITION_LAST_VERSION) {
        m_spOldSkinPartition = NiDynamicCast<NiSkinPartition>(kStream.NextLinkedReference());
    }
}

// The old partition is not registered, and WriteToStream writes no link to it.
bool NiSkinData::RegisterForSave(NiObjectStream& kStream) {
    return NiObject::RegisterForSave(kStream);
}

// Suppose two bones count 3 and 5 weights. If only the second was freed, the flag is true and the
// counts go out as 3 and 0. If both were freed, the flag is false and 3 and 5 are kept, since no
// weights are expected to follow.
void NiSkinData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    NiStreamSaveRotateTranslateScale(kStream, m_kRootParentToSkin);
    kStream.WriteValue(m_uiBones);
    // One flag stands for every bone. A bone that moves no vertices holds no weights even
    // while the others keep theirs, so any bone holding weights sets it.
    const bool bHasWeights = std::any_of(m_pkBoneData, m_pkBoneData + m_uiBones,
                                         [](const BoneData& kBone) { return kBone.m_pkBoneVertData != nullptr; });
    kStream.WriteBool(bHasWeights);
    for (std::uint32_t i = 0; i < m_uiBones; ++i) {
        const BoneData& kBone = m_pkBoneData[i];
        NiStreamSaveRotateTranslateScale(kStream, kBone.m_kSkinToBone);
        NiStreamSave(kStream, kBone.m_kBound);
        if (!bHasWeights) {
            kStream.WriteValue(kBone.m_usVerts);
            continue;
        }
        // A bone whose weights were freed writes none, so the count must say so too.
        const std::uint16_t usVerts = kBone.m_pkBoneVertData ? kBone.m_usVerts : 0;
        kStream.WriteValue(usVerts);
        for (std::uint16_t w = 0; w < usVerts; ++w) {
            kStream.WriteValue(kBone.m_pkBoneVertData[w].m_usVert);
            kStream.WriteValue(kBone.m_pkBoneVertData[w].m_fWeight);
        }
    }
}

// The cast relies on the base comparison to have turned away null and objects of another type. The
// old partition takes no part in the result.
bool NiSkinData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiSkinData*>(pkOther);
    if (m_kRootParentToSkin.Differs(pkData->m_kRootParentToSkin)) return false;
    if (m_uiBones != pkData->m_uiBones) return false;
    for (std::uint32_t i = 0; i < m_uiBones; ++i) {
        const BoneData& kA = m_pkBoneData[i];
        const BoneData& kB = pkData->m_pkBoneData[i];
        if (kA.m_kSkinToBone.Differs(kB.m_kSkinToBone) || !kA.m_kBound.Equals(kB.m_kBound)) return false;
        if (kA.m_usVerts != kB.m_usVerts || !SameWeights(kA, kB)) return false;
    }
    return true;
}
