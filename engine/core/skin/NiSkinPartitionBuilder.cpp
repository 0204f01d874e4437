// The partitioner: weights gathered per vertex, bones limited per triangle, weights
// limited per vertex, triangles grouped by bone sets, sets merged while they fit the
// bone limit, and one partition record written per set.

#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinPartition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// CompareVertices mask: vertices at the same position.
constexpr std::uint32_t SAME_POSITION = 1;
// Bone 0xFFFF would read as the end of a set.
constexpr std::uint32_t BONE_LIMIT = 0xFFFF;

struct BoneWeight {
    std::uint32_t m_uiBone;
    float m_fWeight;
};

using WeightList = std::vector<BoneWeight>;
using BoneSet = std::vector<std::uint16_t>;  // sorted, distinct

void Normalise(WeightList& kList) {
    float fSum = 0.0f;
    for (const BoneWeight& kPair : kList) fSum += kPair.m_fWeight;
    // All-zero weights have no proportions to keep.
    if (!(fSum > 0.0f)) return;
    const float fScale = 1.0f / fSum;
    for (BoneWeight& kPair : kList) kPair.m_fWeight *= fScale;
}

bool SameBones(const WeightList& kA, const WeightList& kB) {
    return std::equal(kA.begin(), kA.end(), kB.begin(), kB.end(),
                      [](const BoneWeight& kPairA, const BoneWeight& kPairB) {
                          return kPairA.m_uiBone == kPairB.m_uiBone;
                      });
}

// Largest first; of equal weights the earlier one first.
void SortByWeight(WeightList& kList) {
    std::stable_sort(kList.begin(), kList.end(),
                     [](const BoneWeight& kA, const BoneWeight& kB) { return kA.m_fWeight > kB.m_fWeight; });
}

// Bone -> largest weight over a triangle's vertices, in 37 chained buckets; a bucket's
// head is the bone inserted last, which decides ties between equal smallest weights.
class TriangleBoneMap {
public:
    void Build(const WeightList* const apkLists[3]) {
        for (auto& kBucket : m_akBuckets) kBucket.clear();
        m_uiSize = 0;
        for (int c = 0; c < 3; ++c) {
            for (const BoneWeight& kPair : *apkLists[c]) Insert(kPair);
        }
    }

    std::uint32_t GetSize() const { return m_uiSize; }

    std::uint32_t FindSmallest() const {
        const BoneWeight* pkSmallest = nullptr;
        for (const auto& kBucket : m_akBuckets) {
            for (auto it = kBucket.rbegin(); it != kBucket.rend(); ++it) {
                if (!pkSmallest || it->m_fWeight < pkSmallest->m_fWeight) pkSmallest = &*it;
            }
        }
        return pkSmallest->m_uiBone;
    }

private:
    void Insert(const BoneWeight& kPair) {
        auto& kBucket = m_akBuckets[kPair.m_uiBone % BUCKETS];
        for (BoneWeight& kEntry : kBucket) {
            if (kEntry.m_uiBone != kPair.m_uiBone) continue;
            if (kPair.m_fWeight > kEntry.m_fWeight) kEntry.m_fWeight = kPair.m_fWeight;
            return;
        }
        kBucket.push_back(kPair);  // the back is the bucket's head
        ++m_uiSize;
    }

    static constexpr std::uint32_t BUCKETS = 37;
    std::array<std::vector<BoneWeight>, BUCKETS> m_akBuckets;
    std::uint32_t m_uiSize = 0;
};

bool Contains(const BoneSet& kOuter, const BoneSet& kInner) {
    return std::includes(kOuter.begin(), kOuter.end(), kInner.begin(), kInner.end());
}

BoneSet Union(const BoneSet& kA, const BoneSet& kB) {
    BoneSet kResult;
    std::set_union(kA.begin(), kA.end(), kB.begin(), kB.end(), std::back_inserter(kResult));
    return kResult;
}

std::uint32_t SharedCount(const BoneSet& kA, const BoneSet& kB) {
    std::uint32_t uiShared = 0;
    std::size_t i = 0, j = 0;
    while (i < kA.size() && j < kB.size()) {
        if (kA[i] < kB[j]) {
            ++i;
        } else if (kB[j] < kA[i]) {
            ++j;
        } else {
            ++uiShared;
            ++i;
            ++j;
        }
    }
    return uiShared;
}

struct Corners {
    std::uint16_t aus[3];
};

// Removes an entry by moving the last one into its place.
template <class T>
void SwapRemove(std::vector<T>& kVector, std::size_t uiIndex) {
    kVector[uiIndex] = std::move(kVector.back());
    kVector.pop_back();
}

// An array of at least one entry, zeroed, for a partition record to own.
template <class T>
T* NewArray(std::size_t uiCount) {
    return new T[std::max<std::size_t>(uiCount, 1)]();
}

class PartitionBuilder {
public:
    PartitionBuilder(const NiTriBasedGeomData& kData, const NiSkinData& kSkin, std::uint32_t uiMaxBones,
                     std::uint32_t uiMaxWeights)
        : m_kData(kData), m_kSkin(kSkin), m_uiMaxBones(uiMaxBones), m_uiMaxWeights(uiMaxWeights) {}

    bool Run(NiSkinPartition& kTarget, bool bIdentityIndices) {
        if (!GatherWeights() || !GatherTriangles()) return false;
        if (!LimitBonesPerTriangle()) return false;
        LimitWeightsPerVertex();
        CollectBoneSets();
        MergeBoneSets();
        AssignTriangles();
        WritePartitions(kTarget, bIdentityIndices);
        return true;
    }

private:
    bool GatherWeights() {
        const std::uint32_t uiVertices = m_kData.GetVertexCount();
        if (m_kSkin.GetBoneCount() >= BONE_LIMIT) return false;
        m_akLists.assign(uiVertices, WeightList());
        const NiSkinData::BoneData* pkBones = m_kSkin.GetBoneData();
        for (std::uint32_t b = 0; b < m_kSkin.GetBoneCount(); ++b) {
            const NiSkinData::BoneData& kBone = pkBones[b];
            if (!kBone.m_pkBoneVertData) continue;
            for (std::uint16_t w = 0; w < kBone.m_usVerts; ++w) {
                const NiSkinData::BoneVertData& kWeight = kBone.m_pkBoneVertData[w];
                if (kWeight.m_usVert >= uiVertices) return false;
                m_akLists[kWeight.m_usVert].push_back({b, kWeight.m_fWeight});
            }
        }
        for (WeightList& kList : m_akLists) {
            if (!kList.empty()) Normalise(kList);
        }
        return true;
    }

    // The non-degenerate triangles with their original numbers.
    bool GatherTriangles() {
        const std::uint16_t usTriangles = m_kData.GetTriangleCount();
        const std::uint32_t uiVertices = m_kData.GetVertexCount();
        for (std::uint16_t t = 0; t < usTriangles; ++t) {
            Corners kCorners{};
            auto& [us0, us1, us2] = kCorners.aus;
            if (!m_kData.GetTriangleIndices(t, us0, us1, us2)) continue;
            if (us0 == us1 || us1 == us2 || us0 == us2) continue;
            if (us0 >= uiVertices || us1 >= uiVertices || us2 >= uiVertices) return false;
            m_akTriangles.push_back(kCorners);
        }
        return true;
    }

    bool LimitBonesPerTriangle() {
        std::uint16_t* pusOrder = nullptr;
        std::uint16_t* pusRank = nullptr;
        m_kData.SortVertices(pusOrder, pusRank, SAME_POSITION);
        m_pusOrder.reset(pusOrder);
        m_pusRank.reset(pusRank);

        TriangleBoneMap kMap;
        for (const Corners& kCorners : m_akTriangles) {
            const WeightList* apkLists[3] = {&m_akLists[kCorners.aus[0]], &m_akLists[kCorners.aus[1]],
                                             &m_akLists[kCorners.aus[2]]};
            kMap.Build(apkLists);
            while (kMap.GetSize() > m_uiMaxBones) {
                const std::uint32_t uiBone = kMap.FindSmallest();
                for (std::uint16_t usVertex : kCorners.aus) {
                    // Vertices at the same place with the same bones lose the same bone, so
                    // seams between them stay closed.
                    for (std::uint16_t usTouched : VerticesLike(usVertex)) {
                        if (!RemoveBone(m_akLists[usTouched], uiBone)) return false;
                    }
                }
                kMap.Build(apkLists);
            }
        }
        return true;
    }

    // The vertex, then the others at its position with the same bones: first those before
    // it in the position order, nearest first, then those after it.
    std::vector<std::uint16_t> VerticesLike(std::uint16_t usVertex) const {
        const WeightList& kReference = m_akLists[usVertex];
        std::vector<std::uint16_t> kLike(1, usVertex);
        const auto bCollect = [&](std::int32_t iRank) {
            const std::uint16_t usOther = m_pusOrder[iRank];
            if (m_kData.CompareVertices(usOther, usVertex, SAME_POSITION) != 0) return false;
            if (SameBones(m_akLists[usOther], kReference)) kLike.push_back(usOther);
            return true;
        };
        const std::int32_t iRank = m_pusRank[usVertex];
        const std::int32_t iVertices = m_kData.GetVertexCount();
        for (std::int32_t k = iRank - 1; k >= 0; --k) {
            if (!bCollect(k)) break;
        }
        for (std::int32_t k = iRank + 1; k < iVertices; ++k) {
            if (!bCollect(k)) break;
        }
        return kLike;
    }

    // False when the list loses its last weight.
    static bool RemoveBone(WeightList& kList, std::uint32_t uiBone) {
        const auto it = std::find_if(kList.begin(), kList.end(),
                                     [uiBone](const BoneWeight& kPair) { return kPair.m_uiBone == uiBone; });
        if (it == kList.end()) return true;
        kList.erase(it);
        if (kList.empty()) return false;
        Normalise(kList);
        return true;
    }

    void LimitWeightsPerVertex() {
        for (WeightList& kList : m_akLists) {
            if (kList.size() <= m_uiMaxWeights) continue;
            std::sort(kList.begin(), kList.end(),
                      [](const BoneWeight& kA, const BoneWeight& kB) { return kA.m_fWeight > kB.m_fWeight; });
            kList.resize(m_uiMaxWeights);
            Normalise(kList);
        }
    }

    BoneSet TriangleBones(const Corners& kCorners) const {
        BoneSet kSet;
        for (std::uint16_t usVertex : kCorners.aus) {
            for (const BoneWeight& kPair : m_akLists[usVertex]) {
                kSet.push_back(static_cast<std::uint16_t>(kPair.m_uiBone));
            }
        }
        std::sort(kSet.begin(), kSet.end());
        kSet.erase(std::unique(kSet.begin(), kSet.end()), kSet.end());
        return kSet;
    }

    void RemoveSet(std::size_t uiIndex) { SwapRemove(m_akSets, uiIndex); }

    void CollectBoneSets() {
        for (const Corners& kCorners : m_akTriangles) {
            BoneSet kNew = TriangleBones(kCorners);
            bool bKeep = true;
            for (std::size_t i = 0; i < m_akSets.size();) {
                if (Contains(m_akSets[i], kNew)) {
                    bKeep = false;
                    break;
                }
                if (Contains(kNew, m_akSets[i])) {
                    RemoveSet(i);
                } else {
                    ++i;
                }
            }
            if (bKeep) m_akSets.push_back(std::move(kNew));
        }
    }

    void MergeBoneSets() {
        while (const std::optional<SetPair> kPair = FindBestMerge()) MergeSets(kPair->uiFirst, kPair->uiSecond);
    }

    struct SetPair {
        std::size_t uiFirst;
        std::size_t uiSecond;
    };

    // Of the pairs whose union fits the bone limit, the one sharing the most bones; the
    // first such pair on a tie.
    std::optional<SetPair> FindBestMerge() const {
        std::optional<SetPair> kBest;
        std::uint32_t uiBestShared = 0;
        for (std::size_t i = 0; i < m_akSets.size(); ++i) {
            for (std::size_t j = i + 1; j < m_akSets.size(); ++j) {
                const std::uint32_t uiShared = SharedCount(m_akSets[i], m_akSets[j]);
                if (m_akSets[i].size() + m_akSets[j].size() - uiShared > m_uiMaxBones) continue;
                if (!kBest || uiShared > uiBestShared) {
                    kBest = SetPair{i, j};
                    uiBestShared = uiShared;
                }
            }
        }
        return kBest;
    }

    // Set uiFirst becomes the union; uiSecond and every set the union contains go.
    void MergeSets(std::size_t uiFirst, std::size_t uiSecond) {
        std::size_t uiMerged = uiFirst;
        m_akSets[uiMerged] = Union(m_akSets[uiFirst], m_akSets[uiSecond]);
        RemoveSet(uiSecond);
        for (std::size_t k = 0; k < m_akSets.size();) {
            if (k == uiMerged || !Contains(m_akSets[uiMerged], m_akSets[k])) {
                ++k;
                continue;
            }
            // The last set moves into the hole; when that is the merged set, follow it.
            if (uiMerged == m_akSets.size() - 1) uiMerged = k;
            RemoveSet(k);
        }
    }

    // A triangle goes to the first set that already has triangles and holds its bones, else
    // to the first such set without; sets left without triangles go.
    void AssignTriangles() {
        m_akSetTriangles.assign(m_akSets.size(), {});
        for (std::uint32_t t = 0; t < m_akTriangles.size(); ++t) {
            const BoneSet kNeeded = TriangleBones(m_akTriangles[t]);
            std::size_t uiChosen = FindSetHolding(kNeeded, true);
            if (uiChosen == m_akSets.size()) uiChosen = FindSetHolding(kNeeded, false);
            if (uiChosen == m_akSets.size()) continue;
            m_akSetTriangles[uiChosen].push_back(t);
        }
        for (std::size_t s = 0; s < m_akSets.size();) {
            if (!m_akSetTriangles[s].empty()) {
                ++s;
                continue;
            }
            SwapRemove(m_akSetTriangles, s);
            RemoveSet(s);
        }
    }

    // The first set with (or without) triangles that holds the bones; the set count for none.
    std::size_t FindSetHolding(const BoneSet& kNeeded, bool bWithTriangles) const {
        for (std::size_t s = 0; s < m_akSets.size(); ++s) {
            if (m_akSetTriangles[s].empty() != bWithTriangles && Contains(m_akSets[s], kNeeded)) return s;
        }
        return m_akSets.size();
    }

    void WritePartitions(NiSkinPartition& kTarget, bool bIdentityIndices) {
        kTarget.SetPartitionCount(static_cast<std::uint32_t>(m_akSets.size()));
        std::vector<std::int32_t> kPartitionVertex(m_kData.GetVertexCount(), -1);
        for (std::size_t s = 0; s < m_akSets.size(); ++s) {
            WritePartition(kTarget.GetPartitions()[s], m_akSets[s], m_akSetTriangles[s], kPartitionVertex,
                           bIdentityIndices);
        }
    }

    void WritePartition(NiSkinPartition::Partition& kOut, const BoneSet& kSet,
                        const std::vector<std::uint32_t>& kTriangles, std::vector<std::int32_t>& kPartitionVertex,
                        bool bIdentityIndices) const {
        // The palette is padded with bone 0 to at least one entry per vertex weight.
        const std::uint16_t usBones =
            static_cast<std::uint16_t>(std::max<std::size_t>(kSet.size(), m_uiMaxWeights));
        kOut.m_usBones = usBones;
        kOut.m_pusBones = NewArray<std::uint16_t>(usBones);
        std::copy(kSet.begin(), kSet.end(), kOut.m_pusBones);

        const std::vector<std::uint16_t> kVertexMap = WriteTriangles(kOut, kTriangles, kPartitionVertex);
        kOut.m_usVertices = static_cast<std::uint16_t>(kVertexMap.size());
        kOut.m_pusVertexMap = NewArray<std::uint16_t>(kVertexMap.size());
        std::copy(kVertexMap.begin(), kVertexMap.end(), kOut.m_pusVertexMap);
        kOut.m_usStrips = 0;

        if (m_uiMaxBones != m_uiMaxWeights) {
            WriteLargestWeights(kOut, kSet, kVertexMap);
        } else {
            WriteWeightsPerPaletteEntry(kOut, kSet, kVertexMap, bIdentityIndices);
        }
    }

    // The triangle list in partition vertex numbers; returns the partition's vertices in
    // order of first use. kPartitionVertex (mesh vertex -> partition vertex, -1 for none)
    // is left all -1 again.
    std::vector<std::uint16_t> WriteTriangles(NiSkinPartition::Partition& kOut,
                                              const std::vector<std::uint32_t>& kTriangles,
                                              std::vector<std::int32_t>& kPartitionVertex) const {
        std::vector<std::uint16_t> kVertexMap;
        kOut.m_usTriangles = static_cast<std::uint16_t>(kTriangles.size());
        kOut.m_pusTriList = NewArray<std::uint16_t>(3 * kTriangles.size());
        std::uint32_t uiEntry = 0;
        for (std::uint32_t t : kTriangles) {
            for (std::uint16_t usVertex : m_akTriangles[t].aus) {
                if (kPartitionVertex[usVertex] < 0) {
                    kPartitionVertex[usVertex] = static_cast<std::int32_t>(kVertexMap.size());
                    kVertexMap.push_back(usVertex);
                }
                kOut.m_pusTriList[uiEntry++] = static_cast<std::uint16_t>(kPartitionVertex[usVertex]);
            }
        }
        for (std::uint16_t usVertex : kVertexMap) kPartitionVertex[usVertex] = -1;
        return kVertexMap;
    }

    // Each vertex's weights largest first, each with its palette index, zero-padded to the
    // weight limit.
    void WriteLargestWeights(NiSkinPartition::Partition& kOut, const BoneSet& kSet,
                             const std::vector<std::uint16_t>& kVertexMap) const {
        const std::uint32_t uiPerVertex = m_uiMaxWeights;
        kOut.m_usBonesPerVertex = static_cast<std::uint16_t>(uiPerVertex);
        const std::size_t uiCount = kVertexMap.size() * uiPerVertex;
        kOut.m_pfWeights = NewArray<float>(uiCount);
        kOut.m_pucBonePalette = NewArray<std::uint8_t>(uiCount);
        for (std::size_t v = 0; v < kVertexMap.size(); ++v) {
            WeightList kList = m_akLists[kVertexMap[v]];
            SortByWeight(kList);
            const std::size_t uiKept = std::min<std::size_t>(kList.size(), uiPerVertex);
            for (std::size_t k = 0; k < uiKept; ++k) {
                kOut.m_pfWeights[v * uiPerVertex + k] = kList[k].m_fWeight;
                kOut.m_pucBonePalette[v * uiPerVertex + k] = PaletteIndex(kSet, kList[k].m_uiBone);
            }
        }
    }

    // One weight per palette entry for each vertex, zero for the bones it does not use;
    // palette indices 0, 1, 2, ... per vertex only when asked for.
    void WriteWeightsPerPaletteEntry(NiSkinPartition::Partition& kOut, const BoneSet& kSet,
                                     const std::vector<std::uint16_t>& kVertexMap, bool bIdentityIndices) const {
        const std::uint16_t usBones = kOut.m_usBones;
        kOut.m_usBonesPerVertex = usBones;
        const std::size_t uiCount = kVertexMap.size() * usBones;
        kOut.m_pfWeights = NewArray<float>(uiCount);
        for (std::size_t v = 0; v < kVertexMap.size(); ++v) {
            for (const BoneWeight& kPair : m_akLists[kVertexMap[v]]) {
                kOut.m_pfWeights[v * usBones + PaletteIndex(kSet, kPair.m_uiBone)] = kPair.m_fWeight;
            }
        }
        if (!bIdentityIndices) return;
        kOut.m_pucBonePalette = NewArray<std::uint8_t>(uiCount);
        for (std::size_t i = 0; i < uiCount; ++i) kOut.m_pucBonePalette[i] = static_cast<std::uint8_t>(i % usBones);
    }

    // Every bone a partition vertex carries is in the partition's set.
    static std::uint8_t PaletteIndex(const BoneSet& kSet, std::uint32_t uiBone) {
        return static_cast<std::uint8_t>(std::lower_bound(kSet.begin(), kSet.end(), uiBone) - kSet.begin());
    }

    const NiTriBasedGeomData& m_kData;
    const NiSkinData& m_kSkin;
    const std::uint32_t m_uiMaxBones;
    const std::uint32_t m_uiMaxWeights;
    std::vector<WeightList> m_akLists;
    std::vector<Corners> m_akTriangles;
    std::vector<BoneSet> m_akSets;
    std::vector<std::vector<std::uint32_t>> m_akSetTriangles;
    // The mesh vertices sorted by position, and each vertex's place in that order.
    std::unique_ptr<std::uint16_t[]> m_pusOrder;
    std::unique_ptr<std::uint16_t[]> m_pusRank;
};

}  // namespace

bool NiSkinPartition::BuildPartitions(const NiTriBasedGeomData* pkData, const NiSkinData* pkSkinData,
                                      std::uint8_t ucMaxBones, std::uint8_t ucMaxWeights, bool bIdentityIndices) {
    SetPartitionCount(0);
    if (!pkData || !pkSkinData) return false;
    PartitionBuilder kBuilder(*pkData, *pkSkinData, ucMaxBones, ucMaxWeights);
    if (kBuilder.Run(*this, bIdentityIndices)) return true;
    SetPartitionCount(0);
    return false;
}
