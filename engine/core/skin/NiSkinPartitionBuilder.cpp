// The partitioner: weights gathered per vertex, bones limited per triangle, weights
// limited per vertex, triangles grouped by bone sets, sets merged while they fit the
// bone limit, and one partition record written per set.

#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinPartition.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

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
    if (kA.size() != kB.size()) return false;
    for (std::size_t i = 0; i < kA.size(); ++i) {
        if (kA[i].m_uiBone != kB[i].m_uiBone) return false;
    }
    return true;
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

std::uint32_t UnionSize(const BoneSet& kA, const BoneSet& kB) {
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
    return static_cast<std::uint32_t>(kA.size() + kB.size()) - uiShared;
}

struct Corners {
    std::uint16_t aus[3];
};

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
        // Bone 0xFFFF would read as the end of a set.
        if (m_kSkin.GetBoneCount() >= 0xFFFF) return false;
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
            if (!m_kData.GetTriangleIndices(t, kCorners.aus[0], kCorners.aus[1], kCorners.aus[2])) continue;
            if (kCorners.aus[0] == kCorners.aus[1] || kCorners.aus[1] == kCorners.aus[2] ||
                kCorners.aus[0] == kCorners.aus[2]) {
                continue;
            }
            for (std::uint16_t usCorner : kCorners.aus) {
                if (usCorner >= uiVertices) return false;
            }
            m_akTriangles.push_back(kCorners);
        }
        return true;
    }

    bool LimitBonesPerTriangle() {
        std::uint16_t* pusOrder = nullptr;
        std::uint16_t* pusRank = nullptr;
        m_kData.SortVertices(pusOrder, pusRank, 1);
        const bool bKept = LimitBonesPerTriangle(pusOrder, pusRank);
        delete[] pusOrder;
        delete[] pusRank;
        return bKept;
    }

    bool LimitBonesPerTriangle(const std::uint16_t* pusOrder, const std::uint16_t* pusRank) {
        TriangleBoneMap kMap;
        std::vector<std::uint16_t> kCollected;
        const std::int32_t iVertices = m_kData.GetVertexCount();
        for (const Corners& kCorners : m_akTriangles) {
            const WeightList* apkLists[3] = {&m_akLists[kCorners.aus[0]], &m_akLists[kCorners.aus[1]],
                                             &m_akLists[kCorners.aus[2]]};
            kMap.Build(apkLists);
            while (kMap.GetSize() > m_uiMaxBones) {
                const std::uint32_t uiBone = kMap.FindSmallest();
                for (std::uint16_t usVertex : kCorners.aus) {
                    // Vertices at the same place with the same bones lose the same bone, so
                    // seams between them stay closed.
                    const WeightList kReference = m_akLists[usVertex];
                    kCollected.assign(1, usVertex);
                    const std::int32_t iRank = pusRank[usVertex];
                    for (std::int32_t k = iRank - 1; k >= 0; --k) {
                        const std::uint16_t usOther = pusOrder[k];
                        if (m_kData.CompareVertices(usOther, usVertex, 1) != 0) break;
                        if (SameBones(m_akLists[usOther], kReference)) kCollected.push_back(usOther);
                    }
                    for (std::int32_t k = iRank + 1; k < iVertices; ++k) {
                        const std::uint16_t usOther = pusOrder[k];
                        if (m_kData.CompareVertices(usOther, usVertex, 1) != 0) break;
                        if (SameBones(m_akLists[usOther], kReference)) kCollected.push_back(usOther);
                    }
                    for (std::uint16_t usTouched : kCollected) {
                        if (!RemoveBone(m_akLists[usTouched], uiBone)) return false;
                    }
                }
                kMap.Build(apkLists);
            }
        }
        return true;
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
            for (const BoneWeight& kPair : m_akLists[usVertex]) kSet.push_back(static_cast<std::uint16_t>(kPair.m_uiBone));
        }
        std::sort(kSet.begin(), kSet.end());
        kSet.erase(std::unique(kSet.begin(), kSet.end()), kSet.end());
        return kSet;
    }

    void RemoveSet(std::size_t uiIndex) {
        m_akSets[uiIndex] = std::move(m_akSets.back());
        m_akSets.pop_back();
    }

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
        for (;;) {
            std::size_t uiBestI = 0, uiBestJ = 0;
            std::int64_t iBestShared = -1;
            for (std::size_t i = 0; i < m_akSets.size(); ++i) {
                for (std::size_t j = i + 1; j < m_akSets.size(); ++j) {
                    const std::uint32_t uiUnion = UnionSize(m_akSets[i], m_akSets[j]);
                    if (uiUnion > m_uiMaxBones) continue;
                    const std::int64_t iShared =
                        std::int64_t(m_akSets[i].size()) + std::int64_t(m_akSets[j].size()) - uiUnion;
                    if (iShared > iBestShared) {
                        iBestShared = iShared;
                        uiBestI = i;
                        uiBestJ = j;
                    }
                }
            }
            if (iBestShared < 0) return;
            std::size_t uiMerged = uiBestI;
            m_akSets[uiMerged] = Union(m_akSets[uiBestI], m_akSets[uiBestJ]);
            RemoveSet(uiBestJ);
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
    }

    void AssignTriangles() {
        const std::size_t uiSets = m_akSets.size();
        std::vector<bool> kInUse(uiSets, false);
        m_akSetTriangles.assign(uiSets, {});
        for (std::uint32_t t = 0; t < m_akTriangles.size(); ++t) {
            const BoneSet kNeeded = TriangleBones(m_akTriangles[t]);
            std::size_t uiChosen = uiSets;
            for (std::size_t s = 0; s < uiSets && uiChosen == uiSets; ++s) {
                if (kInUse[s] && Contains(m_akSets[s], kNeeded)) uiChosen = s;
            }
            for (std::size_t s = 0; s < uiSets && uiChosen == uiSets; ++s) {
                if (!kInUse[s] && Contains(m_akSets[s], kNeeded)) uiChosen = s;
            }
            if (uiChosen == uiSets) continue;
            kInUse[uiChosen] = true;
            m_akSetTriangles[uiChosen].push_back(t);
        }
        for (std::size_t s = 0; s < m_akSets.size();) {
            if (!m_akSetTriangles[s].empty()) {
                ++s;
                continue;
            }
            m_akSetTriangles[s] = std::move(m_akSetTriangles.back());
            m_akSetTriangles.pop_back();
            RemoveSet(s);
        }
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
        const std::uint16_t usBones =
            static_cast<std::uint16_t>(std::max<std::size_t>(kSet.size(), m_uiMaxWeights));
        kOut.m_usBones = usBones;
        kOut.m_pusBones = new std::uint16_t[usBones ? usBones : 1]();
        std::copy(kSet.begin(), kSet.end(), kOut.m_pusBones);

        std::vector<std::uint16_t> kVertexMap;
        kOut.m_usTriangles = static_cast<std::uint16_t>(kTriangles.size());
        kOut.m_pusTriList = new std::uint16_t[3 * kTriangles.size()];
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
        kOut.m_usVertices = static_cast<std::uint16_t>(kVertexMap.size());
        kOut.m_pusVertexMap = new std::uint16_t[kVertexMap.empty() ? 1 : kVertexMap.size()];
        std::copy(kVertexMap.begin(), kVertexMap.end(), kOut.m_pusVertexMap);
        kOut.m_usStrips = 0;

        auto PaletteIndex = [&kSet](std::uint32_t uiBone) {
            return static_cast<std::uint8_t>(std::lower_bound(kSet.begin(), kSet.end(), uiBone) - kSet.begin());
        };

        if (m_uiMaxBones != m_uiMaxWeights) {
            const std::uint32_t uiPerVertex = m_uiMaxWeights;
            kOut.m_usBonesPerVertex = static_cast<std::uint16_t>(uiPerVertex);
            const std::size_t uiCount = kVertexMap.size() * uiPerVertex;
            kOut.m_pfWeights = new float[uiCount ? uiCount : 1]();
            kOut.m_pucBonePalette = new std::uint8_t[uiCount ? uiCount : 1]();
            for (std::size_t v = 0; v < kVertexMap.size(); ++v) {
                WeightList kList = m_akLists[kVertexMap[v]];
                // Largest first; of equal weights the earlier one first.
                std::stable_sort(kList.begin(), kList.end(),
                                 [](const BoneWeight& kA, const BoneWeight& kB) { return kA.m_fWeight > kB.m_fWeight; });
                for (std::size_t k = 0; k < kList.size() && k < uiPerVertex; ++k) {
                    kOut.m_pfWeights[v * uiPerVertex + k] = kList[k].m_fWeight;
                    kOut.m_pucBonePalette[v * uiPerVertex + k] = PaletteIndex(kList[k].m_uiBone);
                }
            }
            return;
        }

        kOut.m_usBonesPerVertex = usBones;
        const std::size_t uiCount = kVertexMap.size() * usBones;
        kOut.m_pfWeights = new float[uiCount ? uiCount : 1]();
        for (std::size_t v = 0; v < kVertexMap.size(); ++v) {
            for (const BoneWeight& kPair : m_akLists[kVertexMap[v]]) {
                kOut.m_pfWeights[v * usBones + PaletteIndex(kPair.m_uiBone)] = kPair.m_fWeight;
            }
        }
        if (!bIdentityIndices) return;
        kOut.m_pucBonePalette = new std::uint8_t[uiCount ? uiCount : 1];
        for (std::size_t i = 0; i < uiCount; ++i) kOut.m_pucBonePalette[i] = static_cast<std::uint8_t>(i % usBones);
    }

    const NiTriBasedGeomData& m_kData;
    const NiSkinData& m_kSkin;
    const std::uint32_t m_uiMaxBones;
    const std::uint32_t m_uiMaxWeights;
    std::vector<WeightList> m_akLists;
    std::vector<Corners> m_akTriangles;
    std::vector<BoneSet> m_akSets;
    std::vector<std::vector<std::uint32_t>> m_akSetTriangles;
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
