#include "engine/render/NiDX9VertexBufferManager.h"

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9GeometryGroup.h"
#include "platform/gfx/GfxCaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t kWeightSlots = 3;
constexpr float kWeightTolerance = 0.00001f;

// Each channel times 255, rounded; alpha in the top byte, then red, green, blue. Channels
// are clamped first (a NaN becomes 0): a value outside 0..1 must not spill into its
// neighbours, and a wild one must not overflow the conversion. Non-negative, so adding a
// half and truncating rounds to nearest.
inline std::uint32_t PackColor(const NiRgba& kColor) {
#if defined(__SSE2__)
    // Blue, green, red, alpha in the lanes, so that the packed bytes read as ARGB.
    const __m128 kRgba = _mm_loadu_ps(&kColor.r);
    const __m128 kBgra = _mm_shuffle_ps(kRgba, kRgba, _MM_SHUFFLE(3, 0, 1, 2));
    // maxps answers its second operand for a NaN.
    __m128 kScaled = _mm_max_ps(_mm_mul_ps(kBgra, _mm_set1_ps(255.0f)), _mm_setzero_ps());
    kScaled = _mm_add_ps(_mm_min_ps(kScaled, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    const __m128i kWords = _mm_packs_epi32(_mm_cvttps_epi32(kScaled), _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(kWords, _mm_setzero_si128())));
#else
    auto channel = [](float fValue) {
        const float fScaled = std::min(255.0f, std::max(0.0f, fValue * 255.0f));
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(fScaled + 0.5f));
    };
    return (channel(kColor.a) << 24) | (channel(kColor.r) << 16) | (channel(kColor.g) << 8) | channel(kColor.b);
#endif
}

template <class T>
T* At(std::uint8_t* pucBytes, std::uint32_t uiOffset) {
    return static_cast<T*>(static_cast<void*>(pucBytes + uiOffset));
}

// Elements of a constant size, so that each copy is a few moves, not a call.
template <std::uint32_t ElementSize>
void CopyStridedFixed(std::uint8_t* pucDest, std::uint32_t uiStride, const std::uint8_t* pucSource,
                      std::uint32_t uiCount) {
    for (std::uint32_t i = 0; i < uiCount; ++i, pucDest += uiStride, pucSource += ElementSize) {
        std::memcpy(pucDest, pucSource, ElementSize);
    }
}

}  // namespace

// What one pack reads: the geometry's arrays, seen through a partition's vertex map.
struct NiDX9VertexBufferManager::PackSource {
    NiGeometryData* m_pkData = nullptr;
    NiSkinInstance* m_pkSkin = nullptr;
    const NiSkinPartition::Partition* m_pkPartition = nullptr;
    NiDX9GeometryBufferData* m_pkBufferData = nullptr;
    std::uint32_t m_uiVertices = 0;
    const std::uint16_t* m_pusMap = nullptr;
    VertexFormat m_kFormat;
    bool m_bVolatile = false;
};

std::uint32_t NiDX9VertexBufferManager::PackDiffuse(const NiRgba& kColor) { return PackColor(kColor); }

NiDX9VertexBufferManager::NiDX9VertexBufferManager(gfx::GfxDevice* pkDevice)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)) {
    gfx::GfxCaps kCaps;
    if (pkDevice && gfx::Succeeded(pkDevice->GetDeviceCaps(kCaps))) m_uiMaxTextureSets = kCaps.m_uiMaxTextureBlendStages;
}

NiDX9VertexBufferManager::~NiDX9VertexBufferManager() = default;

NiDX9VertexBufferManager::VertexFormat NiDX9VertexBufferManager::ComputeVertexFormat(
    const NiGeometryData& kData, const NiSkinPartition::Partition* pkPartition) const {
    VertexFormat kFormat;
    const bool bWeights = pkPartition && pkPartition->m_usBonesPerVertex != 0;
    kFormat.m_uiFVF = bWeights ? FVF_XYZB3 : FVF_XYZ;
    kFormat.m_uiPositionOffset = 0;
    kFormat.m_uiStride = 12;
    if (bWeights) {
        kFormat.m_uiWeightOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 4 * kWeightSlots;
    }
    if (kData.GetNormals()) {
        kFormat.m_uiFVF |= FVF_NORMAL;
        kFormat.m_uiNormalOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 12;
    }
    if (kData.GetColors()) {
        kFormat.m_uiFVF |= FVF_DIFFUSE;
        kFormat.m_uiColorOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 4;
    }
    const std::uint32_t uiSets = kData.GetTextureSets();
    kFormat.m_uiWrittenTextureSets = kData.GetTextures() ? std::min(uiSets, m_uiMaxTextureSets) : 0;
    kFormat.m_uiTextureSets = uiSets == 0 ? 1 : std::min(uiSets, m_uiMaxTextureSets);
    if (kFormat.m_uiTextureSets != 0) {
        kFormat.m_uiFVF |= kFormat.m_uiTextureSets << FVF_TEXCOUNT_SHIFT;
        kFormat.m_uiTextureOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 8 * kFormat.m_uiTextureSets;
    }
    return kFormat;
}

void* NiDX9VertexBufferManager::Lock(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize,
                                     std::uint32_t uiFlags) {
    // A partial update keeps the rest of the buffer; a discarded or appended range has
    // nothing worth reading back.
    return LockShadow(pkVB, uiOffset, uiSize, uiFlags, (uiFlags & (gfx::kLockDiscard | gfx::kLockNoOverwrite)) == 0);
}

void* NiDX9VertexBufferManager::LockShadow(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize,
                                           std::uint32_t uiFlags, bool bReadBack) {
    if (!pkVB) return nullptr;
    if (uiSize == 0) {
        gfx::GfxVertexBufferDesc kDesc;
        if (gfx::Failed(pkVB->GetDesc(kDesc)) || kDesc.m_uiSize <= uiOffset) return nullptr;
        uiSize = kDesc.m_uiSize - uiOffset;
    }
    void* pvLocked = nullptr;
    if (gfx::Failed(pkVB->Lock(uiOffset, uiSize, &pvLocked, uiFlags)) || !pvLocked) return nullptr;

    m_kLock.Lock();
    m_pvLocked = pvLocked;
    m_uiLockedSize = uiSize;
    if (m_uiShadowSize < uiSize) {
        m_pucShadow.reset();
        m_pucShadow.reset(new std::uint8_t[uiSize]());
        m_uiShadowSize = uiSize;
    }
    if (bReadBack) std::memcpy(m_pucShadow.get(), pvLocked, uiSize);
    return m_pucShadow.get();
}

bool NiDX9VertexBufferManager::Unlock(gfx::GfxVertexBuffer* pkVB) {
    if (!pkVB || !m_pvLocked) return false;
    std::memcpy(m_pvLocked, m_pucShadow.get(), m_uiLockedSize);
    m_pvLocked = nullptr;
    m_uiLockedSize = 0;
    m_kLock.Unlock();
    return gfx::Succeeded(pkVB->Unlock());
}

void NiDX9VertexBufferManager::CopyStrided(void* pvDest, const void* pvSource, std::uint32_t uiDestStride,
                                           std::uint32_t uiElementSize, std::uint32_t uiCount) {
    auto* pucDest = static_cast<std::uint8_t*>(pvDest);
    const auto* pucSource = static_cast<const std::uint8_t*>(pvSource);
    switch (uiElementSize) {
        case 4: CopyStridedFixed<4>(pucDest, uiDestStride, pucSource, uiCount); return;
        case 8: CopyStridedFixed<8>(pucDest, uiDestStride, pucSource, uiCount); return;
        case 12: CopyStridedFixed<12>(pucDest, uiDestStride, pucSource, uiCount); return;
        default: break;
    }
    for (std::uint32_t i = 0; i < uiCount; ++i, pucDest += uiDestStride, pucSource += uiElementSize) {
        std::memcpy(pucDest, pucSource, uiElementSize);
    }
}

bool NiDX9VertexBufferManager::CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) {
    NiDX9GeometryGroup* pkGroup = pkBufferData ? pkBufferData->GetGeometryGroup() : nullptr;
    if (!pkGroup) return false;
    pkGroup->ReleaseStreamBuffer(pkBufferData, uiStream);
    NiDX9VertexStream* pkStream = pkGroup->CreateStreamBuffer(pkBufferData, uiStream);
    if (!pkStream) return false;
    pkBufferData->SetStream(uiStream, pkStream);
    return true;
}

NiDX9VertexStream* NiDX9VertexBufferManager::ReuseOrCreate(NiDX9GeometryBufferData& kBufferData,
                                                           NiDX9VertexStream* pkStream, std::uint32_t uiFVF,
                                                           std::uint32_t uiBytes, bool bVolatile,
                                                           std::uint32_t& ruiDirty) {
    if (pkStream && pkStream->m_spVB && !bVolatile) {
        gfx::GfxVertexBufferDesc kDesc;
        // The stream's own size counts too: a region of a shared buffer is smaller than
        // the buffer, and writing past it would overwrite its neighbours.
        if (gfx::Succeeded(pkStream->m_spVB->GetDesc(kDesc)) && kDesc.m_uiFormat == gfx::kFormatVertexData &&
            kDesc.m_uiFvf == uiFVF && kDesc.m_uiSize >= uiBytes && pkStream->m_uiSize >= uiBytes) {
            return pkStream;
        }
    }
    if (!CreateStreamBuffer(&kBufferData, 0)) return nullptr;
    ruiDirty = DIRTY_ALL;
    return kBufferData.GetStream(0);
}

NiDX9VertexStream* NiDX9VertexBufferManager::PackVertices(const PackSource& kSource, std::uint32_t uiDirty,
                                                          NiDX9VertexStream* pkStream, void* pvLocked) {
    NiDX9GeometryBufferData& kBufferData = *kSource.m_pkBufferData;
    const VertexFormat& kFormat = kSource.m_kFormat;
    kBufferData.SetFVF(kFormat.m_uiFVF);
    // A stream buffer is made for stream 0, so there must be one.
    if (kBufferData.GetStreamCount() == 0) kBufferData.SetStreamCount(1);
    kBufferData.SetVertexStride(0, kFormat.m_uiStride);
    // Buffers are sized from the buffer data's count: it must cover what is written.
    kBufferData.SetVertexCount(kSource.m_uiVertices);

    std::uint8_t* pucVertices = static_cast<std::uint8_t*>(pvLocked);
    if (!pucVertices) {
        pkStream = ReuseOrCreate(kBufferData, pkStream, kFormat.m_uiFVF, kSource.m_uiVertices * kFormat.m_uiStride,
                                 kSource.m_bVolatile, uiDirty);
        if (!pkStream) return nullptr;
        // Nothing of the old contents survives a pack that writes every byte it unlocks.
        const bool bReadBack = (pkStream->m_uiLockFlags & (gfx::kLockDiscard | gfx::kLockNoOverwrite)) == 0 &&
                               !(WritesWholeVertices(kSource, uiDirty) &&
                                 pkStream->m_uiSize == kSource.m_uiVertices * kFormat.m_uiStride);
        pucVertices = static_cast<std::uint8_t*>(LockShadow(pkStream->m_spVB.Get(), pkStream->m_uiOffset,
                                                            pkStream->m_uiSize, pkStream->m_uiLockFlags, bReadBack));
        if (!pucVertices) return nullptr;
    }
    WriteComponents(kSource, kFormat, uiDirty, pucVertices);
    if (!pvLocked && !Unlock(pkStream->m_spVB.Get())) return nullptr;
    return pkStream;
}

bool NiDX9VertexBufferManager::WritesWholeVertices(const PackSource& kSource, std::uint32_t uiDirty) {
    const VertexFormat& kFormat = kSource.m_kFormat;
    const NiGeometryData& kData = *kSource.m_pkData;
    if (!(uiDirty & DIRTY_POSITIONS) || !kData.GetVertices()) return false;
    if (kData.GetNormals() && !(uiDirty & DIRTY_NORMALS) && !(kSource.m_pkSkin && !kSource.m_pkPartition)) return false;
    if (kData.GetColors() && !(uiDirty & DIRTY_COLORS)) return false;
    if (kFormat.m_uiTextureSets != 0 &&
        (!(uiDirty & DIRTY_TEXTURES) || kFormat.m_uiWrittenTextureSets != kFormat.m_uiTextureSets)) {
        return false;
    }
    for (std::uint32_t uiSet = 0; uiSet < kFormat.m_uiWrittenTextureSets; ++uiSet) {
        if (!kData.GetUVSet(uiSet)) return false;
    }
    return true;
}

void NiDX9VertexBufferManager::WriteComponents(const PackSource& kSource, const VertexFormat& kFormat,
                                               std::uint32_t uiDirty, std::uint8_t* pucVertices) {
    const NiGeometryData& kData = *kSource.m_pkData;
    const std::uint32_t uiStride = kFormat.m_uiStride;
    const std::uint32_t uiCount = kSource.m_uiVertices;
    const std::uint16_t* pusMap = kSource.m_pusMap;
    const NiVec3* pkPositions = (uiDirty & DIRTY_POSITIONS) ? kData.GetVertices() : nullptr;
    const NiVec3* pkNormals = (uiDirty & DIRTY_NORMALS) ? kData.GetNormals() : nullptr;
    const NiRgba* pkColors = (uiDirty & DIRTY_COLORS) ? kData.GetColors() : nullptr;

    if (kSource.m_pkSkin && !kSource.m_pkPartition) {
        // The skin writes deformed positions (and normals) straight into the vertices;
        // normals alone are not written.
        if (pkPositions) {
            const NiVec3* pkNormalsIn = kData.GetNormals();
            kSource.m_pkSkin->SkinVertices(pkPositions, pkNormalsIn, uiCount,
                                           At<NiVec3>(pucVertices, kFormat.m_uiPositionOffset),
                                           pkNormalsIn ? At<NiVec3>(pucVertices, kFormat.m_uiNormalOffset) : nullptr,
                                           nullptr, nullptr, uiStride);
        }
        pkPositions = nullptr;
        pkNormals = nullptr;
    }
    std::array<const NiVec2*, NiGeometryData::TEXTURE_SET_MASK + 1> apkSets = {};
    const std::uint32_t uiSets = (uiDirty & DIRTY_TEXTURES) ? kFormat.m_uiWrittenTextureSets : 0;
    for (std::uint32_t uiSet = 0; uiSet < uiSets; ++uiSet) apkSets[uiSet] = kData.GetUVSet(uiSet);

    // One pass over the vertices, each written whole while it is in the cache. The offsets
    // are copied out: the byte writes could otherwise alias them and force reloads.
    const std::uint32_t uiPositionOffset = kFormat.m_uiPositionOffset;
    const std::uint32_t uiNormalOffset = kFormat.m_uiNormalOffset;
    const std::uint32_t uiColorOffset = kFormat.m_uiColorOffset;
    const std::uint32_t uiTextureOffset = kFormat.m_uiTextureOffset;
    std::uint8_t* pucVertex = pucVertices;
    for (std::uint32_t i = 0; i < uiCount; ++i, pucVertex += uiStride) {
        const std::size_t uiSource = pusMap ? pusMap[i] : i;
        if (pkPositions) std::memcpy(pucVertex + uiPositionOffset, &pkPositions[uiSource], sizeof(NiVec3));
        if (pkNormals) std::memcpy(pucVertex + uiNormalOffset, &pkNormals[uiSource], sizeof(NiVec3));
        if (pkColors) {
            const std::uint32_t uiColor = PackColor(pkColors[uiSource]);
            std::memcpy(pucVertex + uiColorOffset, &uiColor, sizeof(uiColor));
        }
        for (std::uint32_t uiSet = 0; uiSet < uiSets; ++uiSet) {
            if (const NiVec2* pkSet = apkSets[uiSet]) {
                std::memcpy(pucVertex + uiTextureOffset + 8 * uiSet, &pkSet[uiSource], sizeof(NiVec2));
            }
        }
    }
    if ((uiDirty & DIRTY_POSITIONS) && kSource.m_pkPartition && kFormat.m_uiWeightOffset != 0) {
        WriteWeights(*kSource.m_pkPartition, kFormat, pucVertices);
    }
}

void NiDX9VertexBufferManager::WriteWeights(const NiSkinPartition::Partition& kPartition,
                                            const VertexFormat& kFormat, std::uint8_t* pucVertices) {
    const std::uint32_t uiBones = kPartition.m_usBonesPerVertex;
    // Four bones carry three weights (the fourth follows from them); two carry one.
    const std::uint32_t uiWritten = (uiBones == 3 || uiBones == 1) ? uiBones : uiBones - 1;
    std::uint8_t* pucWeights = pucVertices + kFormat.m_uiWeightOffset;
    for (std::uint32_t v = 0; v < kPartition.m_usVertices; ++v, pucWeights += kFormat.m_uiStride) {
        const float* pfWeights = kPartition.m_pfWeights + static_cast<std::size_t>(v) * uiBones;
        float fSum = 0.0f;
        for (std::uint32_t b = 0; b < uiBones; ++b) fSum += pfWeights[b];
        if (std::fabs(1.0f - fSum) > kWeightTolerance) {
            char acText[256];
            std::snprintf(acText, sizeof(acText), "ILLEGAL WEIGHTS! Vertex %4d - Weight Sum %8.5f  (%8.5f)\n",
                          static_cast<int>(v), static_cast<double>(fSum), static_cast<double>(1.0f - fSum));
            NiDX9DebugChannel::Output(acText);
        }
        // Slots the vertex does not use are 0, never what the shadow copy last held.
        float afSlots[kWeightSlots] = {};
        std::copy_n(pfWeights, uiWritten, afSlots);
        std::memcpy(pucWeights, afSlots, sizeof(afSlots));
    }
}

bool NiDX9VertexBufferManager::IsPartitionUsable(const NiGeometryData& kData,
                                                 const NiSkinPartition::Partition& kPartition) {
    if (kPartition.m_usVertices == 0) return true;
    if (!kPartition.m_pusVertexMap || kPartition.m_usBonesPerVertex > kMaxBonesPerVertex ||
        (kPartition.m_usBonesPerVertex != 0 && !kPartition.m_pfWeights)) {
        return false;
    }
    const std::uint16_t* pusMap = kPartition.m_pusVertexMap;
    if (std::any_of(pusMap, pusMap + kPartition.m_usVertices,
                    [&kData](std::uint16_t usVertex) { return usVertex >= kData.GetVertexCount(); })) {
        return false;
    }
    const std::uint32_t uiEntries = kPartition.GetEntryCount();
    if (uiEntries == 0) return true;
    if (!kPartition.m_pusTriList) return false;
    return std::none_of(kPartition.m_pusTriList, kPartition.m_pusTriList + uiEntries,
                        [&kPartition](std::uint16_t usIndex) { return usIndex >= kPartition.m_usVertices; });
}

NiDX9VertexStream* NiDX9VertexBufferManager::PackGeometry(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                          std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                          void* pvLocked) {
    if (!pkData) return nullptr;
    if (pkData->GetVertexCount() == 0) return pkStream;
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return nullptr;
    PackSource kSource;
    kSource.m_pkData = pkData;
    kSource.m_pkSkin = pkSkin;
    kSource.m_pkBufferData = pkBufferData;
    kSource.m_uiVertices = pkData->GetVertexCount();
    kSource.m_kFormat = ComputeVertexFormat(*pkData, nullptr);
    kSource.m_bVolatile = pkData->GetConsistency() == NiGeometryData::VOLATILE;
    return PackVertices(kSource, uiDirty, pkStream, pvLocked);
}

NiDX9VertexStream* NiDX9VertexBufferManager::PackSkinPartition(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                               NiSkinPartition::Partition* pkPartition,
                                                               std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                               void* pvLocked) {
    if (!pkData || !pkPartition) return nullptr;
    if (pkPartition->m_usVertices == 0) return pkStream;
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkPartition->m_pvRendererData);
    if (!pkBufferData || !IsPartitionUsable(*pkData, *pkPartition)) return nullptr;
    PackSource kSource;
    kSource.m_pkData = pkData;
    kSource.m_pkSkin = pkSkin;
    kSource.m_pkPartition = pkPartition;
    kSource.m_pkBufferData = pkBufferData;
    kSource.m_uiVertices = pkPartition->m_usVertices;
    kSource.m_pusMap = pkPartition->m_pusVertexMap;
    kSource.m_kFormat = ComputeVertexFormat(*pkData, pkPartition);
    kSource.m_bVolatile = pkData->GetConsistency() == NiGeometryData::VOLATILE;
    return PackVertices(kSource, uiDirty, pkStream, pvLocked);
}

NiDX9VertexStream* NiDX9VertexBufferManager::PackScreenVertices(NiDX9GeometryBufferData* pkBufferData,
                                                                std::uint32_t uiVertices, const NiVec2* pkPositions,
                                                                const NiRgba* pkColors, const NiVec2* pkTextures,
                                                                std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                                void* pvLocked) {
    if (!pkBufferData) return nullptr;
    if (uiVertices == 0 || !pkPositions) return pkStream;
    VertexFormat kFormat;
    kFormat.m_uiFVF = FVF_XYZRHW;
    kFormat.m_uiStride = 16;
    if (pkColors) {
        kFormat.m_uiFVF |= FVF_DIFFUSE;
        kFormat.m_uiColorOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 4;
    }
    if (pkTextures) {
        kFormat.m_uiFVF |= 1u << FVF_TEXCOUNT_SHIFT;
        kFormat.m_uiTextureOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += 8;
    }
    pkBufferData->SetFVF(kFormat.m_uiFVF);
    if (pkBufferData->GetStreamCount() == 0) pkBufferData->SetStreamCount(1);
    pkBufferData->SetVertexStride(0, kFormat.m_uiStride);
    pkBufferData->SetVertexCount(uiVertices);

    std::uint8_t* pucVertices = static_cast<std::uint8_t*>(pvLocked);
    if (!pucVertices) {
        pkStream = ReuseOrCreate(*pkBufferData, pkStream, kFormat.m_uiFVF, uiVertices * kFormat.m_uiStride, false,
                                 uiDirty);
        if (!pkStream) return nullptr;
        pucVertices = static_cast<std::uint8_t*>(
            Lock(pkStream->m_spVB.Get(), pkStream->m_uiOffset, pkStream->m_uiSize, pkStream->m_uiLockFlags));
        if (!pucVertices) return nullptr;
    }
    std::uint8_t* pucVertex = pucVertices;
    for (std::uint32_t i = 0; i < uiVertices; ++i, pucVertex += kFormat.m_uiStride) {
        if (uiDirty & DIRTY_POSITIONS) {
            const float afPosition[4] = {pkPositions[i].x, pkPositions[i].y, 0.0f, 1.0f};
            std::memcpy(pucVertex, afPosition, sizeof(afPosition));
        }
        if ((uiDirty & DIRTY_COLORS) && pkColors) {
            const std::uint32_t uiColor = PackColor(pkColors[i]);
            std::memcpy(pucVertex + kFormat.m_uiColorOffset, &uiColor, sizeof(uiColor));
        }
        if ((uiDirty & DIRTY_SCREEN_TEXTURES) && pkTextures) {
            std::memcpy(pucVertex + kFormat.m_uiTextureOffset, &pkTextures[i], sizeof(NiVec2));
        }
    }
    if (!pvLocked && !Unlock(pkStream->m_spVB.Get())) return nullptr;
    return pkStream;
}
