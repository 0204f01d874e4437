/*
 * Packs separate arrays of positions, normals, colours, texture coordinates and bone weights into
 * interleaved vertices and puts them in vertex buffers. A pack works out the vertex format,
 * describes stream 0 on the buffer data, reuses or creates a stream, then plans which components
 * are dirty and picks a writer for them. Writers fill a shadow copy in ordinary memory, and the
 * finished bytes go from there to the locked buffer, unless the caller hands in its own locked
 * memory. The shadow copy and the locked pointer are shared by all packs of one manager, so
 * m_kLock stays held from a successful lock until the matching release.
 */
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
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// A skinned vertex has room for three weights whatever its bone count, so the layout and FVF are
// the same for every partition that has bones.
constexpr std::uint32_t kWeightSlots = 3;
// How far a vertex's weights may add up from 1 before WriteWeights reports it.
constexpr float kWeightTolerance = 0.00001f;

// Component sizes of the layouts: three floats of position, three weights, three floats of
// normal, an ARGB word and two floats a texture set; a screen position is x, y, z and 1/w.
constexpr std::uint32_t kPositionBytes = 12;
constexpr std::uint32_t kWeightBytes = 4 * kWeightSlots;
constexpr std::uint32_t kNormalBytes = 12;
constexpr std::uint32_t kColorBytes = 4;
constexpr std::uint32_t kTextureSetBytes = 8;
constexpr std::uint32_t kScreenPositionBytes = 16;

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
    // The lanes already lie in 0..255, so the two saturating packs change no value; they narrow 32
    // bits to 16 and then to 8, which leaves the four channels in the low word.
    const __m128i kWords = _mm_packs_epi32(_mm_cvttps_epi32(kScaled), _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(kWords, _mm_setzero_si128())));
#else
    auto channel = [](float fValue) {
        // The constant comes first in both calls on purpose: std::max(0.0f, NaN) compares false
        // and returns its first argument, 0. With the arguments swapped a NaN would reach the
        // integer conversion.
        const float fScaled = std::min(255.0f, std::max(0.0f, fValue * 255.0f));
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(fScaled + 0.5f));
    };
    // For example red 1, green 0.5, blue 0, alpha 1: green gives 127.5 + 0.5 = 128, so the word is
    // 0xFFFF8000.
    return (channel(kColor.a) << 24) | (channel(kColor.r) << 16) | (channel(kColor.g) << 8) | channel(kColor.b);
#endif
}

template <class T>
T* At(std::uint8_t* pucBytes, std::uint32_t uiOffset) {
    // The offset counts bytes, not elements of T.
    return static_cast<T*>(static_cast<void*>(pucBytes + uiOffset));
}

// Elements of a constant size, so that each copy is a few moves, not a call.
template <std::uint32_t ElementSize>
void CopyStridedFixed(std::uint8_t* pucDest, std::uint32_t uiStride, const std::uint8_t* pucSource,
                      std::uint32_t uiCount) {
    // The source is tightly packed and advances by the element size, while the destination
    // advances by the vertex stride.
    for (std::uint32_t i = 0; i < uiCount; ++i, pucDest += uiStride, pucSource += ElementSize) {
        std::memcpy(pucDest, pucSource, ElementSize);
    }
}

// The same Size bytes of each vertex, from one vertex array to another of the same stride.
template <std::uint32_t Size>
void CopyRunFixed(std::uint8_t* pucDest, const std::uint8_t* pucSource, std::uint32_t uiStride, std::uint32_t uiCount) {
    for (std::uint32_t i = 0; i < uiCount; ++i, pucDest += uiStride, pucSource += uiStride) {
        std::memcpy(pucDest, pucSource, Size);
    }
}

// Picks a copy of constant size for run lengths that joined components often give, for instance 24
// for a position followed by a normal, or 16 for a normal followed by a colour. Other lengths take
// the general loop with the same result. Bytes between the runs are not touched.
void CopyRun(std::uint8_t* pucDest, const std::uint8_t* pucSource, std::uint32_t uiStride, std::uint32_t uiSize,
             std::uint32_t uiCount) {
    switch (uiSize) {
        case 4: CopyRunFixed<4>(pucDest, pucSource, uiStride, uiCount); return;
        case 8: CopyRunFixed<8>(pucDest, pucSource, uiStride, uiCount); return;
        case 12: CopyRunFixed<12>(pucDest, pucSource, uiStride, uiCount); return;
        case 16: CopyRunFixed<16>(pucDest, pucSource, uiStride, uiCount); return;
        case 24: CopyRunFixed<24>(pucDest, pucSource, uiStride, uiCount); return;
        default: break;
    }
    for (std::uint32_t i = 0; i < uiCount; ++i, pucDest += uiStride, pucSource += uiStride) {
        std::memcpy(pucDest, pucSource, uiSize);
    }
}

// Vertices are written and copied to the buffer a run at a time, so that each run is still
// in the cache when it is copied.
constexpr std::uint32_t kRunBytes = 8192;

// Stream 0 of the buffer data (stream buffers are made for it, so there must be one) takes
// uiVertices vertices of the layout. Buffers are sized from the buffer data's count, so it
// must cover what is written.
void DescribeStream(NiDX9GeometryBufferData& kBufferData, const NiDX9VertexBufferManager::VertexFormat& kFormat,
                    std::uint32_t uiVertices) {
    kBufferData.SetFVF(kFormat.m_uiFVF);
    // A stream must exist before its stride can be set; a count that is already higher is left
    // alone.
    if (kBufferData.GetStreamCount() == 0) kBufferData.SetStreamCount(1);
    kBufferData.SetVertexStride(0, kFormat.m_uiStride);
    kBufferData.SetVertexCount(uiVertices);
}

// Pre-transformed position, then a colour and one texture set when given.
NiDX9VertexBufferManager::VertexFormat ScreenVertexFormat(bool bColors, bool bTextures) {
    NiDX9VertexBufferManager::VertexFormat kFormat;
    kFormat.m_uiFVF = NiDX9VertexBufferManager::FVF_XYZRHW;
    kFormat.m_uiStride = kScreenPositionBytes;
    // Each offset is the stride reached so far, taken before the stride grows. With both parts the
    // colour lies at 16, the texture set at 20 and the stride is 28; without colours the texture
    // set moves up to 16.
    if (bColors) {
        kFormat.m_uiFVF |= NiDX9VertexBufferManager::FVF_DIFFUSE;
        kFormat.m_uiColorOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kColorBytes;
    }
    if (bTextures) {
        kFormat.m_uiFVF |= 1u << NiDX9VertexBufferManager::FVF_TEXCOUNT_SHIFT;
        kFormat.m_uiTextureOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kTextureSetBytes;
    }
    return kFormat;
}

}  // namespace

// What one pack reads: the geometry's arrays, seen through a partition's vertex map.
struct NiDX9VertexBufferManager::PackSource {
    // The whole geometry; a partition pack then narrows it.
    PackSource(NiGeometryData& kData, NiSkinInstance* pkSkin, NiDX9GeometryBufferData& kBufferData)
        : m_pkData(&kData),
          m_pkSkin(pkSkin),
          m_pkBufferData(&kBufferData),
          m_uiVertices(kData.GetVertexCount()),
          m_bVolatile(kData.GetConsistency() == NiGeometryData::VOLATILE) {}

    // The pointers are borrowed: the caller's objects must stay alive for as long as the pack
    // runs.
    NiGeometryData* m_pkData = nullptr;
    // Without a partition the skin deforms the vertices during the pack. With one, the undeformed
    // positions are written along with their weights.
    NiSkinInstance* m_pkSkin = nullptr;
    // Null when the whole geometry is packed.
    const NiSkinPartition::Partition* m_pkPartition = nullptr;
    NiDX9GeometryBufferData* m_pkBufferData = nullptr;
    // Vertices to write: the geometry's count, or the partition's once PackSkinPartition has
    // narrowed it.
    std::uint32_t m_uiVertices = 0;
    // Gives the geometry's vertex index for each packed vertex; null means that the two indices
    // are the same.
    const std::uint16_t* m_pusMap = nullptr;
    VertexFormat m_kFormat;
    // Makes ReuseOrCreate ask for a new buffer even when the old one would fit.
    bool m_bVolatile = false;
};

// What one pack writes: the arrays of the dirty components, the writer for them, and the
// byte runs of a vertex they fill (adjacent components joined).
struct NiDX9VertexBufferManager::PackPlan {
    using Writer = void (*)(const PackPlan& kPlan, std::uint32_t uiFirst, std::uint32_t uiCount,
                            std::uint8_t* pucVertices);
    // Entries past the counts below are never read, so the arrays are left unset.
    struct Run {
        // Counted from the start of a vertex, not of the buffer.
        std::uint32_t m_uiOffset;
        std::uint32_t m_uiSize;
    };
    struct Set {
        const NiVec2* m_pkCoords;
        std::uint32_t m_uiOffset;
    };

    // Read by WriteComponents, so the source must outlive the plan.
    const PackSource* m_pkSource = nullptr;
    // Takes the start of the whole vertex array and finds the place of uiFirst itself; callers
    // must not advance the pointer for later runs.
    Writer m_pfnWriter = nullptr;
    std::uint32_t m_uiStride = 0;
    // A null array here means that the component is clean or absent, and the writer leaves its
    // bytes alone.
    const NiVec3* m_pkPositions = nullptr;
    const NiVec3* m_pkNormals = nullptr;
    const NiRgba* m_pkColors = nullptr;
    std::uint32_t m_uiPositionOffset = 0;
    std::uint32_t m_uiNormalOffset = 0;
    std::uint32_t m_uiColorOffset = 0;
    // The sets that have coordinates, each with its offset in the vertex.
    std::array<Set, NiGeometryData::TEXTURE_SET_MASK + 1> m_akSets;
    // Counts the filled entries of m_akSets, which may be fewer than the sets in the format, since
    // sets without coordinates are skipped.
    std::uint32_t m_uiSets = 0;
    // The skin deforms positions (and normals when there are any) into the vertices.
    bool m_bSkinDeforms = false;
    // Weights have no dirty bit of their own and are written whenever the positions of a partition
    // are.
    bool m_bWeights = false;
    // At most one run each for position, weights, normal and colour, and one a set.
    static constexpr std::uint32_t kFixedComponents = 4;
    std::array<Run, kFixedComponents + NiGeometryData::TEXTURE_SET_MASK + 1> m_akRuns;
    std::uint32_t m_uiRuns = 0;

    // Joins the new bytes to the last run when they start where it ends. Position (0, 12), normal
    // (12, 12) and colour (24, 4) become one run of 28 bytes. Components must be added in order of
    // rising offset, because earlier runs are not looked at again.
    void AddRun(std::uint32_t uiOffset, std::uint32_t uiSize) {
        if (m_uiRuns != 0 && m_akRuns[m_uiRuns - 1].m_uiOffset + m_akRuns[m_uiRuns - 1].m_uiSize == uiOffset) {
            m_akRuns[m_uiRuns - 1].m_uiSize += uiSize;
        } else {
            m_akRuns[m_uiRuns++] = {uiOffset, uiSize};
        }
    }
};

namespace {

using PackPlan = NiDX9VertexBufferManager::PackPlan;

// Set counts up to this one are unrolled in the writers below; more take a loop.
constexpr std::uint32_t kUnrolledSets = 2;

// Whole arrays read in order, with the components known at compile time: one pass that
// writes each vertex's components together, and no test per vertex.
template <bool Positions, bool Normals, bool Colors, std::uint32_t Sets>
void WriteInOrder(const PackPlan& kPlan, std::uint32_t uiFirst, std::uint32_t uiCount, std::uint8_t* pucVertices) {
    const std::uint32_t uiStride = kPlan.m_uiStride;
    const std::uint32_t uiPositionOffset = kPlan.m_uiPositionOffset;
    const std::uint32_t uiNormalOffset = kPlan.m_uiNormalOffset;
    const std::uint32_t uiColorOffset = kPlan.m_uiColorOffset;
    // The first vertex is added only for a component that is written; the others have a null base,
    // which must not be moved.
    const NiVec3* pkPositions = kPlan.m_pkPositions + (Positions ? uiFirst : 0);
    const NiVec3* pkNormals = kPlan.m_pkNormals + (Normals ? uiFirst : 0);
    const NiRgba* pkColors = kPlan.m_pkColors + (Colors ? uiFirst : 0);
    const NiVec2* pkSet0 = Sets >= 1 ? kPlan.m_akSets[0].m_pkCoords + uiFirst : nullptr;
    const NiVec2* pkSet1 = Sets >= 2 ? kPlan.m_akSets[1].m_pkCoords + uiFirst : nullptr;
    const std::uint32_t uiSet0Offset = Sets >= 1 ? kPlan.m_akSets[0].m_uiOffset : 0;
    const std::uint32_t uiSet1Offset = Sets >= 2 ? kPlan.m_akSets[1].m_uiOffset : 0;
    const std::uint32_t uiSets = kPlan.m_uiSets;
    std::uint8_t* pucVertex = pucVertices + std::size_t{uiFirst} * uiStride;
    for (std::uint32_t i = 0; i < uiCount; ++i, pucVertex += uiStride) {
        if constexpr (Positions) std::memcpy(pucVertex + uiPositionOffset, &pkPositions[i], sizeof(NiVec3));
        if constexpr (Normals) std::memcpy(pucVertex + uiNormalOffset, &pkNormals[i], sizeof(NiVec3));
        if constexpr (Colors) {
            const std::uint32_t uiColor = PackColor(pkColors[i]);
            std::memcpy(pucVertex + uiColorOffset, &uiColor, sizeof(uiColor));
        }
        // Sets is 3 here for any count above two, so the real count has to come from the plan at
        // run time.
        if constexpr (Sets > kUnrolledSets) {
            for (std::uint32_t uiSet = 0; uiSet < uiSets; ++uiSet) {
                const PackPlan::Set& kSet = kPlan.m_akSets[uiSet];
                std::memcpy(pucVertex + kSet.m_uiOffset, &kSet.m_pkCoords[uiFirst + i], sizeof(NiVec2));
            }
        } else {
            if constexpr (Sets >= 1) std::memcpy(pucVertex + uiSet0Offset, &pkSet0[i], sizeof(NiVec2));
            if constexpr (Sets >= 2) std::memcpy(pucVertex + uiSet1Offset, &pkSet1[i], sizeof(NiVec2));
        }
    }
}

// Indexed by positions (1), normals (2), colours (4) and the set count (times 8; the last
// entry for any count above kUnrolledSets).
template <std::size_t... I>
constexpr std::array<PackPlan::Writer, sizeof...(I)> MakeInOrderWriters(std::index_sequence<I...>) {
    // The low three bits of the index choose the components and the rest the set count. Index 13
    // is 8 + 4 + 1: positions, colours and one texture set, without normals.
    return {&WriteInOrder<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, static_cast<std::uint32_t>(I >> 3)>...};
}
// Four set counts (0, 1, 2 and more) times eight component choices make 32 entries. MakePlan
// builds its index in the same way, so the two must change together.
constexpr auto kInOrderWriters = MakeInOrderWriters(std::make_index_sequence<8 * (kUnrolledSets + 2)>());

}  // namespace

std::uint32_t NiDX9VertexBufferManager::PackDiffuse(const NiRgba& kColor) { return PackColor(kColor); }

NiDX9VertexBufferManager::NiDX9VertexBufferManager(gfx::GfxDevice* pkDevice)
    : m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice)) {
    // Without a device, or when the caps cannot be read, the texture set limit keeps its initial
    // value.
    gfx::GfxCaps kCaps;
    if (pkDevice && gfx::Succeeded(pkDevice->GetDeviceCaps(kCaps))) m_uiMaxTextureSets = kCaps.m_uiMaxTextureBlendStages;
}

NiDX9VertexBufferManager::~NiDX9VertexBufferManager() = default;

// Lays the components out in the order position, weights, normal, colour, texture sets, each at
// the stride reached so far. Normals, colours and two sets without weights give offsets 12, 24 and
// 28 and a stride of 44; weights push each of these 12 bytes further, to a stride of 56. MakePlan
// adds its runs in this same order.
NiDX9VertexBufferManager::VertexFormat NiDX9VertexBufferManager::ComputeVertexFormat(
    const NiGeometryData& kData, const NiSkinPartition::Partition* pkPartition) const {
    VertexFormat kFormat;
    // A partition without bones is laid out like plain geometry.
    const bool bWeights = pkPartition && pkPartition->m_usBonesPerVertex != 0;
    kFormat.m_uiFVF = bWeights ? FVF_XYZB3 : FVF_XYZ;
    kFormat.m_uiPositionOffset = 0;
    kFormat.m_uiStride = kPositionBytes;
    if (bWeights) {
        kFormat.m_uiWeightOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kWeightBytes;
    }
    if (kData.GetNormals()) {
        kFormat.m_uiFVF |= FVF_NORMAL;
        kFormat.m_uiNormalOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kNormalBytes;
    }
    if (kData.GetColors()) {
        kFormat.m_uiFVF |= FVF_DIFFUSE;
        kFormat.m_uiColorOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kColorBytes;
    }
    const std::uint32_t uiSets = kData.GetTextureSets();
    // The sets that are filled are counted apart from the sets that have room in the vertex.
    // Without texture coordinates nothing is filled, though the room stays.
    kFormat.m_uiWrittenTextureSets = kData.GetTextures() ? std::min(uiSets, m_uiMaxTextureSets) : 0;
    // A geometry without sets still gets room for one. Those 8 bytes belong to no run, so such a
    // vertex is not counted as wholly written in PackVertices.
    kFormat.m_uiTextureSets = uiSets == 0 ? 1 : std::min(uiSets, m_uiMaxTextureSets);
    // No room is left when the geometry has sets but the device limit is 0.
    if (kFormat.m_uiTextureSets != 0) {
        kFormat.m_uiFVF |= kFormat.m_uiTextureSets << FVF_TEXCOUNT_SHIFT;
        kFormat.m_uiTextureOffset = kFormat.m_uiStride;
        kFormat.m_uiStride += kTextureSetBytes * kFormat.m_uiTextureSets;
    }
    return kFormat;
}

void* NiDX9VertexBufferManager::Lock(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize,
                                     std::uint32_t uiFlags) {
    // A partial update keeps the rest of the buffer; a discarded or appended range has
    // nothing worth reading back.
    return LockShadow(pkVB, uiOffset, uiSize, uiFlags, (uiFlags & (gfx::kLockDiscard | gfx::kLockNoOverwrite)) == 0);
}

// Locks the buffer and returns the shadow copy for the caller to fill. A non-null result leaves
// both the buffer and m_kLock held, so it must be followed by Unlock, which copies the shadow
// over, or by ReleaseLock, which does not. The early null returns come before m_kLock is taken and
// need no release.
void* NiDX9VertexBufferManager::LockShadow(gfx::GfxVertexBuffer* pkVB, std::uint32_t uiOffset, std::uint32_t uiSize,
                                           std::uint32_t uiFlags, bool bReadBack) {
    if (!pkVB) return nullptr;
    // A size of 0 means everything from the offset to the end: a 4096 byte buffer locked at 1024
    // gives 3072 bytes. An offset at or past the end is refused, which also keeps the subtraction
    // from wrapping.
    if (uiSize == 0) {
        gfx::GfxVertexBufferDesc kDesc;
        if (gfx::Failed(pkVB->GetDesc(kDesc)) || kDesc.m_uiSize <= uiOffset) return nullptr;
        uiSize = kDesc.m_uiSize - uiOffset;
    }
    void* pvLocked = nullptr;
    if (gfx::Failed(pkVB->Lock(uiOffset, uiSize, &pvLocked, uiFlags)) || !pvLocked) return nullptr;

    // From here on the members shared between packs are changed, so m_kLock has to be taken first.
    m_kLock.Lock();
    m_pvLocked = pvLocked;
    m_uiLockedSize = uiSize;
    // The shadow copy grows but does not shrink. A smaller lock reuses it together with whatever
    // an earlier pack left there.
    if (m_uiShadowSize < uiSize) {
        // The old copy goes first, so that the two are never held at once.
        m_pucShadow.reset();
        // The trailing parentheses zero the new memory, so bytes that no writer fills start out
        // defined.
        m_pucShadow.reset(new std::uint8_t[uiSize]());
        m_uiShadowSize = uiSize;
    }
    // Unlock copies the whole range back, so without this the bytes the caller does not write
    // would be replaced by leftovers.
    if (bReadBack) std::memcpy(m_pucShadow.get(), pvLocked, uiSize);
    return m_pucShadow.get();
}

// Copies the whole locked range, not just what changed, and then releases it. Returns false when
// nothing is locked.
bool NiDX9VertexBufferManager::Unlock(gfx::GfxVertexBuffer* pkVB) {
    if (!pkVB || !m_pvLocked) return false;
    std::memcpy(m_pvLocked, m_pucShadow.get(), m_uiLockedSize);
    return ReleaseLock(pkVB);
}

bool NiDX9VertexBufferManager::ReleaseLock(gfx::GfxVertexBuffer* pkVB) {
    // The shared members are cleared while m_kLock is still held, since another pack may set them
    // as soon as it is released. The lock is given up even if unlocking the buffer then fails.
    m_pvLocked = nullptr;
    m_uiLockedSize = 0;
    m_kLock.Unlock();
    return gfx::Succeeded(pkVB->Unlock());
}

// Spreads a tightly packed array over vertices that are uiDestStride apart. pvDest must already
// point at the component inside the first vertex, and other bytes are left as they are.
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

// Replaces the buffer of one stream through the geometry group. The buffer data must already hold
// the FVF, stride and vertex count, as the new buffer is made from them. The old buffer is
// released first, so a failed creation does not bring it back.
bool NiDX9VertexBufferManager::CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) {
    NiDX9GeometryGroup* pkGroup = pkBufferData ? pkBufferData->GetGeometryGroup() : nullptr;
    if (!pkGroup) return false;
    pkGroup->ReleaseStreamBuffer(pkBufferData, uiStream);
    NiDX9VertexStream* pkStream = pkGroup->CreateStreamBuffer(pkBufferData, uiStream);
    if (!pkStream) return false;
    pkBufferData->SetStream(uiStream, pkStream);
    return true;
}

// Keeps the given stream when its buffer has the same FVF and enough room, and otherwise makes a
// new one for stream 0. One hundred vertices of 44 bytes need 4400 bytes both in the buffer and in
// the stream's own region. Returns null when creation fails.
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
    // A new buffer holds none of the vertices yet, so the caller's dirty bits are widened and
    // components that were clean get written too.
    ruiDirty = DIRTY_ALL;
    return kBufferData.GetStream(0);
}

// Shared end of PackGeometry and PackSkinPartition. Given locked memory, it writes there and
// returns the stream it was passed; otherwise it finds a stream, locks it, writes through the
// shadow copy and releases it. Returns null when no buffer can be made, locked or unlocked.
NiDX9VertexStream* NiDX9VertexBufferManager::PackVertices(const PackSource& kSource, std::uint32_t uiDirty,
                                                          NiDX9VertexStream* pkStream, void* pvLocked) {
    NiDX9GeometryBufferData& kBufferData = *kSource.m_pkBufferData;
    const VertexFormat& kFormat = kSource.m_kFormat;
    DescribeStream(kBufferData, kFormat, kSource.m_uiVertices);

    if (pvLocked) {
        // Caller's memory gets exactly the components marked dirty; nothing widens the bits on
        // this path.
        PackPlan kPlan;
        MakePlan(kSource, uiDirty, kPlan);
        kPlan.m_pfnWriter(kPlan, 0, kSource.m_uiVertices, static_cast<std::uint8_t*>(pvLocked));
        return pkStream;
    }

    const std::uint32_t uiBytes = kSource.m_uiVertices * kFormat.m_uiStride;
    pkStream = ReuseOrCreate(kBufferData, pkStream, kFormat.m_uiFVF, uiBytes, kSource.m_bVolatile, uiDirty);
    if (!pkStream) return nullptr;
    PackPlan kPlan;
    // The plan has to come after ReuseOrCreate, which may have changed uiDirty.
    MakePlan(kSource, uiDirty, kPlan);
    // A lock that keeps the buffer's bytes needs only the written ones copied, and nothing
    // read back; so does a pack that writes every byte it locks. After a discard or
    // no-overwrite lock of a part of the vertices the whole locked range is copied, as
    // with any other lock.
    const std::uint32_t uiStride = kFormat.m_uiStride;
    // One run as long as the stride means that no byte of a vertex is skipped: position, normal,
    // colour and two sets are 12 + 12 + 4 + 16 = 44. If the first of those sets had no coordinates
    // there would be a gap and two runs.
    const bool bWhole = kPlan.m_uiRuns == 1 && kPlan.m_akRuns[0].m_uiSize == uiStride;
    const bool bKeepsBytes = (pkStream->m_uiLockFlags & (gfx::kLockDiscard | gfx::kLockNoOverwrite)) == 0;
    // Being whole is not enough after a discard: the stream may be larger than the vertices, and
    // the tail would then be locked but not written.
    const bool bCopyRuns = bKeepsBytes || (bWhole && pkStream->m_uiSize == uiBytes);
    auto* pucVertices = static_cast<std::uint8_t*>(
        LockShadow(pkStream->m_spVB.Get(), pkStream->m_uiOffset, pkStream->m_uiSize, pkStream->m_uiLockFlags, false));
    if (!pucVertices) return nullptr;
    if (!bCopyRuns) {
        kPlan.m_pfnWriter(kPlan, 0, kSource.m_uiVertices, pucVertices);
        return Unlock(pkStream->m_spVB.Get()) ? pkStream : nullptr;
    }

    // With nothing dirty the buffer keeps its contents and is simply released.
    if (kPlan.m_uiRuns != 0) {
        // m_pvLocked may be read here because LockShadow still holds m_kLock for this pack.
        WriteAndCopyRuns(kPlan, kSource.m_uiVertices, bWhole, pucVertices, static_cast<std::uint8_t*>(m_pvLocked));
    }
    return ReleaseLock(pkStream->m_spVB.Get()) ? pkStream : nullptr;
}

void NiDX9VertexBufferManager::WriteAndCopyRuns(const PackPlan& kPlan, std::uint32_t uiVertices, bool bWhole,
                                                std::uint8_t* pucVertices, std::uint8_t* pucBuffer) {
    const std::uint32_t uiStride = kPlan.m_uiStride;
    // A stride of 44 gives 186 vertices, or 8184 bytes, a run. The minimum of 1 keeps the loop
    // moving if a vertex were larger than kRunBytes.
    const std::uint32_t uiRun = std::max(1u, kRunBytes / uiStride);
    for (std::uint32_t uiFirst = 0; uiFirst < uiVertices; uiFirst += uiRun) {
        const std::uint32_t uiCount = std::min(uiRun, uiVertices - uiFirst);
        const std::size_t uiAt = std::size_t{uiFirst} * uiStride;
        kPlan.m_pfnWriter(kPlan, uiFirst, uiCount, pucVertices);
        // Vertices without gaps can be copied as one block.
        if (bWhole) {
            std::memcpy(pucBuffer + uiAt, pucVertices + uiAt, std::size_t{uiCount} * uiStride);
            continue;
        }
        // Copying run by run leaves the clean components in the buffer as they were; the shadow
        // copy holds stale bytes at those places.
        for (std::uint32_t r = 0; r < kPlan.m_uiRuns; ++r) {
            const PackPlan::Run& kRun = kPlan.m_akRuns[r];
            CopyRun(pucBuffer + uiAt + kRun.m_uiOffset, pucVertices + uiAt + kRun.m_uiOffset, uiStride, kRun.m_uiSize,
                    uiCount);
        }
    }
}

// Turns the dirty bits into arrays, byte runs and a writer. The plan must be freshly made, because
// sets and runs are appended to the counts it already has.
void NiDX9VertexBufferManager::MakePlan(const PackSource& kSource, std::uint32_t uiDirty, PackPlan& rkPlan) {
    const NiGeometryData& kData = *kSource.m_pkData;
    const VertexFormat& kFormat = kSource.m_kFormat;
    rkPlan.m_pkSource = &kSource;
    rkPlan.m_uiStride = kFormat.m_uiStride;
    rkPlan.m_uiPositionOffset = kFormat.m_uiPositionOffset;
    rkPlan.m_uiNormalOffset = kFormat.m_uiNormalOffset;
    rkPlan.m_uiColorOffset = kFormat.m_uiColorOffset;
    rkPlan.m_pkPositions = (uiDirty & DIRTY_POSITIONS) ? kData.GetVertices() : nullptr;
    rkPlan.m_pkNormals = (uiDirty & DIRTY_NORMALS) ? kData.GetNormals() : nullptr;
    rkPlan.m_pkColors = (uiDirty & DIRTY_COLORS) ? kData.GetColors() : nullptr;
    if (kSource.m_pkSkin && !kSource.m_pkPartition) {
        // The skin writes deformed positions (and normals) straight into the vertices;
        // normals alone are not written.
        rkPlan.m_bSkinDeforms = rkPlan.m_pkPositions != nullptr;
        // Normals follow the positions here whatever their own dirty bit says, since both come out
        // of the same deformation.
        rkPlan.m_pkNormals = rkPlan.m_bSkinDeforms ? kData.GetNormals() : nullptr;
    }
    // Offset 0 belongs to the position, so it can stand for a vertex without weights.
    rkPlan.m_bWeights = (uiDirty & DIRTY_POSITIONS) && kSource.m_pkPartition && kFormat.m_uiWeightOffset != 0;
    const std::uint32_t uiSets = (uiDirty & DIRTY_TEXTURES) ? kFormat.m_uiWrittenTextureSets : 0;
    for (std::uint32_t uiSet = 0; uiSet < uiSets; ++uiSet) {
        if (const NiVec2* pkCoords = kData.GetUVSet(uiSet)) {
            // The offset follows the set's own number, not its place in the list. With textures at
            // 28 and coordinates in sets 0 and 2 only, the offsets are 28 and 44, and the gap
            // splits the runs.
            rkPlan.m_akSets[rkPlan.m_uiSets++] = {pkCoords, kFormat.m_uiTextureOffset + kTextureSetBytes * uiSet};
        }
    }

    // Components lie in this order in the vertex.
    if (rkPlan.m_pkPositions) rkPlan.AddRun(kFormat.m_uiPositionOffset, sizeof(NiVec3));
    if (rkPlan.m_bWeights) rkPlan.AddRun(kFormat.m_uiWeightOffset, kWeightBytes);
    if (rkPlan.m_pkNormals) rkPlan.AddRun(kFormat.m_uiNormalOffset, sizeof(NiVec3));
    if (rkPlan.m_pkColors) rkPlan.AddRun(kFormat.m_uiColorOffset, sizeof(std::uint32_t));
    for (std::uint32_t uiSet = 0; uiSet < rkPlan.m_uiSets; ++uiSet) {
        rkPlan.AddRun(rkPlan.m_akSets[uiSet].m_uiOffset, sizeof(NiVec2));
    }

    // A map or a skin needs the general writer; the in-order writers read the arrays straight
    // through and know neither.
    if (kSource.m_pusMap || kSource.m_pkSkin) {
        rkPlan.m_pfnWriter = &WriteComponents;
    } else {
        // Positions, normals and two sets give 1 + 2 + 16 = 19. Three or more sets all count as 3
        // and use the looping writers from 24 up.
        const std::size_t uiIndex = (rkPlan.m_pkPositions ? 1u : 0u) | (rkPlan.m_pkNormals ? 2u : 0u) |
                                    (rkPlan.m_pkColors ? 4u : 0u) |
                                    (std::min(rkPlan.m_uiSets, kUnrolledSets + 1) << 3);
        rkPlan.m_pfnWriter = kInOrderWriters[uiIndex];
    }
}

// General writer for mapped or skinned geometry, testing each component for every vertex. With a
// deforming skin the runs must begin at vertex 0, because the positions and normals of all
// vertices are made in that first call.
void NiDX9VertexBufferManager::WriteComponents(const PackPlan& kPlan, std::uint32_t uiFirst, std::uint32_t uiCount,
                                               std::uint8_t* pucVertices) {
    const PackSource& kSource = *kPlan.m_pkSource;
    const std::uint32_t uiStride = kPlan.m_uiStride;
    const std::uint16_t* pusMap = kSource.m_pusMap;
    const NiVec3* pkPositions = kPlan.m_pkPositions;
    const NiVec3* pkNormals = kPlan.m_pkNormals;
    if (kPlan.m_bSkinDeforms) {
        // The skin deforms every vertex in one call, with the first run.
        if (uiFirst == 0) {
            const VertexFormat& kFormat = kSource.m_kFormat;
            kSource.m_pkSkin->SkinVertices(pkPositions, pkNormals, kSource.m_uiVertices,
                                           At<NiVec3>(pucVertices, kFormat.m_uiPositionOffset),
                                           pkNormals ? At<NiVec3>(pucVertices, kFormat.m_uiNormalOffset) : nullptr,
                                           nullptr, nullptr, uiStride);
        }
        // These are already in the vertices in deformed form. Clearing the pointers, in later runs
        // too, stops the loop below from writing the undeformed ones over them.
        pkPositions = nullptr;
        pkNormals = nullptr;
    }
    const NiRgba* pkColors = kPlan.m_pkColors;
    const std::uint32_t uiSets = kPlan.m_uiSets;
    const std::uint32_t uiPositionOffset = kPlan.m_uiPositionOffset;
    const std::uint32_t uiNormalOffset = kPlan.m_uiNormalOffset;
    const std::uint32_t uiColorOffset = kPlan.m_uiColorOffset;
    std::uint8_t* pucVertex = pucVertices + std::size_t{uiFirst} * uiStride;
    for (std::uint32_t i = uiFirst; i < uiFirst + uiCount; ++i, pucVertex += uiStride) {
        // With a map that begins 7, 2 the first packed vertex reads entry 7 of each array and the
        // second reads entry 2.
        const std::size_t uiSource = pusMap ? pusMap[i] : i;
        if (pkPositions) std::memcpy(pucVertex + uiPositionOffset, &pkPositions[uiSource], sizeof(NiVec3));
        if (pkNormals) std::memcpy(pucVertex + uiNormalOffset, &pkNormals[uiSource], sizeof(NiVec3));
        if (pkColors) {
            const std::uint32_t uiColor = PackColor(pkColors[uiSource]);
            std::memcpy(pucVertex + uiColorOffset, &uiColor, sizeof(uiColor));
        }
        for (std::uint32_t uiSet = 0; uiSet < uiSets; ++uiSet) {
            const PackPlan::Set& kSet = kPlan.m_akSets[uiSet];
            std::memcpy(pucVertex + kSet.m_uiOffset, &kSet.m_pkCoords[uiSource], sizeof(NiVec2));
        }
    }
    // Weights are stored in the partition's own vertex order, so they are read without the map.
    if (kPlan.m_bWeights) WriteWeights(*kSource.m_pkPartition, kSource.m_kFormat, uiFirst, uiCount, pucVertices);
}

// Writes all three weight slots of each vertex in the run. The bone count must not be 0; MakePlan
// ensures this by asking for weights only when the format has them.
void NiDX9VertexBufferManager::WriteWeights(const NiSkinPartition::Partition& kPartition,
                                            const VertexFormat& kFormat, std::uint32_t uiFirst,
                                            std::uint32_t uiCount, std::uint8_t* pucVertices) {
    const std::uint32_t uiBones = kPartition.m_usBonesPerVertex;
    // The last bone's weight follows from the others: four bones write three weights and
    // two write one. One and three bones write all of theirs.
    const std::uint32_t uiWritten = (uiBones == 3 || uiBones == 1) ? uiBones : uiBones - 1;
    std::uint8_t* pucWeights = pucVertices + std::size_t{uiFirst} * kFormat.m_uiStride + kFormat.m_uiWeightOffset;
    for (std::uint32_t v = uiFirst; v < uiFirst + uiCount; ++v, pucWeights += kFormat.m_uiStride) {
        // Each vertex has uiBones weights in a row: with four bones, vertex 5 starts at entry 20.
        const float* pfWeights = kPartition.m_pfWeights + static_cast<std::size_t>(v) * uiBones;
        float fSum = 0.0f;
        for (std::uint32_t b = 0; b < uiBones; ++b) fSum += pfWeights[b];
        // A wrong sum is reported but the weights are written unchanged. Weights of 0.5 and 0.4
        // add up to 0.9 and are reported with a difference of 0.1.
        if (std::fabs(1.0f - fSum) > kWeightTolerance) {
            char acText[256];
            std::snprintf(acText, sizeof(acText), "ILLEGAL WEIGHTS! Vertex %4d - Weight Sum %8.5f  (%8.5f)\n",
                          static_cast<int>(v), static_cast<double>(fSum), static_cast<double>(1.0f - fSum));
            NiDX9DebugChannel::Output(acText);
        }
        // Slots the vertex does not use are 0, never what the shadow copy last held.
        float afSlots[kWeightSlots] = {};
        // Two bones with 0.7 and 0.3 give slots 0.7, 0, 0. There are three slots, so
        // kMaxBonesPerVertex must not go above 4: five bones would copy four weights.
        std::copy_n(pfWeights, uiWritten, afSlots);
        std::memcpy(pucWeights, afSlots, sizeof(afSlots));
    }
}

// Checks the indices of a partition before a pack reads through them: the vertex map must stay
// within the geometry, and the triangle list within the partition. An empty partition passes, as
// there is nothing to read.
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
    // Without entries the triangle list may be null.
    if (uiEntries == 0) return true;
    if (!kPartition.m_pusTriList) return false;
    // Triangles count in the partition's vertices, not the geometry's: with 40 vertices the index
    // 40 is refused, however large the geometry is.
    return std::none_of(kPartition.m_pusTriList, kPartition.m_pusTriList + uiEntries,
                        [&kPartition](std::uint16_t usIndex) { return usIndex >= kPartition.m_usVertices; });
}

// Packs all vertices of a geometry, deformed by the skin when one is given. The renderer data must
// already be set, and is cast without a check, so it has to be a NiDX9GeometryBufferData. For a
// geometry without vertices the stream comes back unchanged, which may itself be null.
NiDX9VertexStream* NiDX9VertexBufferManager::PackGeometry(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                          std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                          void* pvLocked) {
    if (!pkData) return nullptr;
    if (pkData->GetVertexCount() == 0) return pkStream;
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return nullptr;
    PackSource kSource(*pkData, pkSkin, *pkBufferData);
    // No partition means no weights in the format, even with a skin, because the deformation is
    // done while packing.
    kSource.m_kFormat = ComputeVertexFormat(*pkData, nullptr);
    return PackVertices(kSource, uiDirty, pkStream, pvLocked);
}

// Packs just the vertices one partition uses, in the order of its map, with weights when it has
// bones. The buffer data comes from the partition and not from the geometry, so each partition can
// have its own stream.
NiDX9VertexStream* NiDX9VertexBufferManager::PackSkinPartition(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                               NiSkinPartition::Partition* pkPartition,
                                                               std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                               void* pvLocked) {
    if (!pkData || !pkPartition) return nullptr;
    if (pkPartition->m_usVertices == 0) return pkStream;
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkPartition->m_pvRendererData);
    // The check has to come before the pack, as the writers index the arrays through the map
    // without testing it.
    if (!pkBufferData || !IsPartitionUsable(*pkData, *pkPartition)) return nullptr;
    PackSource kSource(*pkData, pkSkin, *pkBufferData);
    kSource.m_pkPartition = pkPartition;
    kSource.m_uiVertices = pkPartition->m_usVertices;
    kSource.m_pusMap = pkPartition->m_pusVertexMap;
    kSource.m_kFormat = ComputeVertexFormat(*pkData, pkPartition);
    return PackVertices(kSource, uiDirty, pkStream, pvLocked);
}

// Packs vertices that are already in screen space. Colours and textures are part of the format
// whenever their arrays are given, dirty or not, so leaving one out changes the FVF and leads to a
// new buffer. Without vertices or positions the stream is returned untouched.
NiDX9VertexStream* NiDX9VertexBufferManager::PackScreenVertices(NiDX9GeometryBufferData* pkBufferData,
                                                                std::uint32_t uiVertices, const NiVec2* pkPositions,
                                                                const NiRgba* pkColors, const NiVec2* pkTextures,
                                                                std::uint32_t uiDirty, NiDX9VertexStream* pkStream,
                                                                void* pvLocked) {
    if (!pkBufferData) return nullptr;
    if (uiVertices == 0 || !pkPositions) return pkStream;
    const VertexFormat kFormat = ScreenVertexFormat(pkColors != nullptr, pkTextures != nullptr);
    DescribeStream(*pkBufferData, kFormat, uiVertices);

    std::uint8_t* pucVertices = static_cast<std::uint8_t*>(pvLocked);
    if (!pucVertices) {
        // Passed as not volatile, so a buffer that fits is reused.
        pkStream = ReuseOrCreate(*pkBufferData, pkStream, kFormat.m_uiFVF, uiVertices * kFormat.m_uiStride, false,
                                 uiDirty);
        if (!pkStream) return nullptr;
        // Unlike PackVertices this goes through Lock, which reads the old bytes back unless the
        // flags discard or append. Components that are not dirty therefore survive the full copy
        // in Unlock.
        pucVertices = static_cast<std::uint8_t*>(
            Lock(pkStream->m_spVB.Get(), pkStream->m_uiOffset, pkStream->m_uiSize, pkStream->m_uiLockFlags));
        if (!pucVertices) return nullptr;
    }
    std::uint8_t* pucVertex = pucVertices;
    for (std::uint32_t i = 0; i < uiVertices; ++i, pucVertex += kFormat.m_uiStride) {
        if (uiDirty & DIRTY_POSITIONS) {
            // The position lies at offset 0; depth is fixed at 0 and 1/w at 1.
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
    // Memory that the caller locked stays locked, and unlocking it is left to the caller.
    if (!pvLocked && !Unlock(pkStream->m_spVB.Get())) return nullptr;
    return pkStream;
}
