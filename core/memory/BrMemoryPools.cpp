#include "core/memory/BrMemoryPools.h"

#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "platform/PlatformMemory.h"
#include "platform/PlatformMessage.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// The pools' regions, in the order they are reserved.
enum PoolRegion : std::uint32_t { THIRD_PARTY, TEST_POOL, STRING_POOL, SCRATCH_POOL, POOL_REGION_COUNT };
using Regions = std::array<void*, POOL_REGION_COUNT>;
constexpr std::array<std::uint32_t, POOL_REGION_COUNT> kRegionBytes = {
    BrMemoryPools::kThirdPartyBytes, BrMemoryPools::kTestPoolBytes, BrMemoryPools::kStringPoolBytes,
    BrMemoryPools::kScratchPoolBytes};

Regions s_apvRegions = {};
BrPoolAllocator* s_pkThirdParty = nullptr;
BrPoolAllocator* s_pkTestPool = nullptr;
BrHeapAllocator* s_pkStringPool = nullptr;
BrPoolAllocator* s_pkScratchPool = nullptr;

struct Slot {
    std::uint32_t uiCategory;
    std::uint32_t uiSub;
};

struct SubRange {
    std::uint32_t uiCategory;
    std::uint32_t uiFirst;
    std::uint32_t uiLast;
};

constexpr Slot kGlobalNewSlot = {0, 0};
// The first is the default slot of narrow and wide text.
constexpr Slot kStringPoolSlots[] = {{8, 61}, {2, 1}, {3, 8}, {9, 0}};
constexpr Slot kScratchPoolSlot = {1, 2};
// Every other slot the program allocates from goes to "TestPool".
constexpr SubRange kTestPoolSlots[] = {
    {1, 1, 1},   {1, 3, 6},   {1, 9, 10},  {2, 0, 0},  {2, 2, 10},  {3, 0, 7},   {3, 9, 32},
    {7, 0, 5},   {8, 0, 49},  {8, 53, 60}, {8, 62, 121}, {9, 1, 13},
};

// "ThirdParty" lives at the start of its own region, in a place of this alignment, and
// manages the rest of the region.
constexpr std::uint32_t kRegionAlignment = 16;
constexpr std::uint32_t kThirdPartyObjectBytes =
    (sizeof(BrPoolAllocator) + kRegionAlignment - 1) & ~(kRegionAlignment - 1);

// Pools are named through a buffer of the allocator name's full size.
struct PoolName {
    explicit PoolName(const char* pcName) {
        for (std::uint32_t i = 0; pcName[i] != '\0' && i + 1 < BrAllocator::kNameCapacity; ++i) {
            m_acName[i] = pcName[i];
        }
    }
    char m_acName[BrAllocator::kNameCapacity] = {};
};

void* Reserve(std::uint32_t uiBytes) {
    void* pvRegion = platform::ReserveZeroedRegion(uiBytes);
    if (pvRegion == nullptr) {
        platform::DebugOutput("BrMemoryPools: a pool region could not be reserved\n");
    }
    return pvRegion;
}

// All four regions, or none: those reserved before a failure are given back.
bool ReserveRegions(Regions& apvRegions) {
    for (std::uint32_t i = 0; i < POOL_REGION_COUNT; ++i) {
        apvRegions[i] = Reserve(kRegionBytes[i]);
    }
    if (std::find(apvRegions.begin(), apvRegions.end(), nullptr) == apvRegions.end()) {
        return true;
    }
    for (std::uint32_t i = 0; i < POOL_REGION_COUNT; ++i) {
        platform::ReleaseRegion(apvRegions[i], kRegionBytes[i]);
    }
    return false;
}

void Bind(BrMemoryManager& kManager, Slot kSlot, BrAllocator* pkAllocator) {
    kManager.SetAllocator(kSlot.uiCategory, kSlot.uiSub, pkAllocator);
}

void BindTestPoolSlots(BrMemoryManager& kManager, BrAllocator* pkTestPool) {
    for (const SubRange& kRange : kTestPoolSlots) {
        for (std::uint32_t uiSub = kRange.uiFirst; uiSub <= kRange.uiLast; ++uiSub) {
            kManager.SetAllocator(kRange.uiCategory, uiSub, pkTestPool);
        }
    }
}

}  // namespace

bool BrMemoryPools::Create() {
    if (s_pkThirdParty != nullptr) {
        return true;
    }
    Regions apvRegions = {};
    if (!ReserveRegions(apvRegions)) {
        return false;
    }
    s_apvRegions = apvRegions;
    BrMemoryManager& kManager = *BrMemoryManager::Get();

    // Bound first: the other pool objects are made with global new and live in it.
    auto* pcThirdParty = static_cast<char*>(apvRegions[THIRD_PARTY]);
    s_pkThirdParty = ::new (pcThirdParty) BrPoolAllocator(pcThirdParty + kThirdPartyObjectBytes,
                                                          kThirdPartyBytes - kThirdPartyObjectBytes,
                                                          PoolName("ThirdParty").m_acName);
    Bind(kManager, kGlobalNewSlot, s_pkThirdParty);

    s_pkTestPool = new BrPoolAllocator(apvRegions[TEST_POOL], kTestPoolBytes, PoolName("TestPool").m_acName);

    s_pkStringPool = new BrHeapAllocator(apvRegions[STRING_POOL], kStringPoolBytes, PoolName("StringPool").m_acName);
    for (const Slot& kSlot : kStringPoolSlots) {
        Bind(kManager, kSlot, s_pkStringPool);
    }
    BrString::SetDefaultAllocator(kStringPoolSlots[0].uiCategory, kStringPoolSlots[0].uiSub);
    BrWString::SetDefaultAllocator(kStringPoolSlots[0].uiCategory, kStringPoolSlots[0].uiSub);

    s_pkScratchPool =
        new BrPoolAllocator(apvRegions[SCRATCH_POOL], kScratchPoolBytes, PoolName("ScratchPool").m_acName);
    Bind(kManager, kScratchPoolSlot, s_pkScratchPool);

    BindTestPoolSlots(kManager, s_pkTestPool);
    return true;
}

void BrMemoryPools::SetBinsSuspended(bool bSuspended) {
    if (s_pkThirdParty != nullptr) {
        s_pkThirdParty->SetBinsSuspended(bSuspended);
    }
    if (s_pkTestPool != nullptr) {
        s_pkTestPool->SetBinsSuspended(bSuspended);
    }
}

void BrMemoryPools::Release() {
    if (s_pkThirdParty == nullptr) {
        return;
    }
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    // The regions stay reserved for the rest of the process: late frees of blocks in them
    // (static objects of libraries) must find them retired, not unmapped.
    for (std::uint32_t i = 0; i < POOL_REGION_COUNT; ++i) {
        pkManager->RetireRegion(s_apvRegions[i], kRegionBytes[i]);
    }

    delete s_pkTestPool;
    s_pkTestPool = nullptr;
    BrString::ReleaseDefault();
    BrWString::ReleaseDefault();
    delete s_pkStringPool;
    s_pkStringPool = nullptr;
    delete s_pkScratchPool;
    s_pkScratchPool = nullptr;
    // Destroyed in place without giving its memory back: nothing in it is freed or checked.
    s_pkThirdParty->~BrPoolAllocator();
    s_pkThirdParty = nullptr;
    s_apvRegions = {};
}

BrPoolAllocator* BrMemoryPools::GetThirdParty() { return s_pkThirdParty; }
BrPoolAllocator* BrMemoryPools::GetTestPool() { return s_pkTestPool; }
BrHeapAllocator* BrMemoryPools::GetStringPool() { return s_pkStringPool; }
BrPoolAllocator* BrMemoryPools::GetScratchPool() { return s_pkScratchPool; }
