#include "core/memory/BrMemoryPools.h"

#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "platform/PlatformMemory.h"
#include "platform/PlatformMessage.h"

#include <new>

namespace {

struct PoolRegions {
    void* pvThirdParty = nullptr;
    void* pvTestPool = nullptr;
    void* pvStringPool = nullptr;
    void* pvScratchPool = nullptr;
};

PoolRegions s_kRegions;
BrPoolAllocator* s_pkThirdParty = nullptr;
BrPoolAllocator* s_pkTestPool = nullptr;
BrHeapAllocator* s_pkStringPool = nullptr;
BrPoolAllocator* s_pkScratchPool = nullptr;

struct SubRange {
    std::uint32_t uiCategory;
    std::uint32_t uiFirst;
    std::uint32_t uiLast;
};

// Every other slot the program allocates from goes to "TestPool".
constexpr SubRange kTestPoolSlots[] = {
    {1, 1, 1},   {1, 3, 6},   {1, 9, 10},  {2, 0, 0},  {2, 2, 10},  {3, 0, 7},   {3, 9, 32},
    {7, 0, 5},   {8, 0, 49},  {8, 53, 60}, {8, 62, 121}, {9, 1, 13},
};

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

}  // namespace

bool BrMemoryPools::Create() {
    if (s_pkThirdParty != nullptr) {
        return true;
    }
    PoolRegions kRegions;
    kRegions.pvThirdParty = Reserve(kThirdPartyBytes);
    kRegions.pvTestPool = Reserve(kTestPoolBytes);
    kRegions.pvStringPool = Reserve(kStringPoolBytes);
    kRegions.pvScratchPool = Reserve(kScratchPoolBytes);
    if (kRegions.pvThirdParty == nullptr || kRegions.pvTestPool == nullptr || kRegions.pvStringPool == nullptr ||
        kRegions.pvScratchPool == nullptr) {
        platform::ReleaseRegion(kRegions.pvThirdParty, kThirdPartyBytes);
        platform::ReleaseRegion(kRegions.pvTestPool, kTestPoolBytes);
        platform::ReleaseRegion(kRegions.pvStringPool, kStringPoolBytes);
        platform::ReleaseRegion(kRegions.pvScratchPool, kScratchPoolBytes);
        return false;
    }
    s_kRegions = kRegions;
    BrMemoryManager* pkManager = BrMemoryManager::Get();

    // "ThirdParty" lives at the start of its own region and manages the rest of it.
    auto* pcThirdParty = static_cast<char*>(kRegions.pvThirdParty);
    constexpr std::uint32_t kThirdPartyObject = (sizeof(BrPoolAllocator) + 15) & ~15u;
    s_pkThirdParty = ::new (pcThirdParty) BrPoolAllocator(
        pcThirdParty + kThirdPartyObject, kThirdPartyBytes - kThirdPartyObject, PoolName("ThirdParty").m_acName);
    pkManager->SetAllocator(0, 0, s_pkThirdParty);

    s_pkTestPool = new BrPoolAllocator(kRegions.pvTestPool, kTestPoolBytes, PoolName("TestPool").m_acName);

    s_pkStringPool = new BrHeapAllocator(kRegions.pvStringPool, kStringPoolBytes, PoolName("StringPool").m_acName);
    pkManager->SetAllocator(8, 61, s_pkStringPool);
    pkManager->SetAllocator(2, 1, s_pkStringPool);
    pkManager->SetAllocator(3, 8, s_pkStringPool);
    pkManager->SetAllocator(9, 0, s_pkStringPool);
    BrString::SetDefaultAllocator(8, 61);
    BrWString::SetDefaultAllocator(8, 61);

    s_pkScratchPool = new BrPoolAllocator(kRegions.pvScratchPool, kScratchPoolBytes, PoolName("ScratchPool").m_acName);
    pkManager->SetAllocator(1, 2, s_pkScratchPool);

    for (const SubRange& kRange : kTestPoolSlots) {
        for (std::uint32_t uiSub = kRange.uiFirst; uiSub <= kRange.uiLast; ++uiSub) {
            pkManager->SetAllocator(kRange.uiCategory, uiSub, s_pkTestPool);
        }
    }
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
    pkManager->RetireRegion(s_kRegions.pvThirdParty, kThirdPartyBytes);
    pkManager->RetireRegion(s_kRegions.pvTestPool, kTestPoolBytes);
    pkManager->RetireRegion(s_kRegions.pvStringPool, kStringPoolBytes);
    pkManager->RetireRegion(s_kRegions.pvScratchPool, kScratchPoolBytes);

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
    s_kRegions = PoolRegions{};
}

BrPoolAllocator* BrMemoryPools::GetThirdParty() { return s_pkThirdParty; }
BrPoolAllocator* BrMemoryPools::GetTestPool() { return s_pkTestPool; }
BrHeapAllocator* BrMemoryPools::GetStringPool() { return s_pkStringPool; }
BrPoolAllocator* BrMemoryPools::GetScratchPool() { return s_pkScratchPool; }
