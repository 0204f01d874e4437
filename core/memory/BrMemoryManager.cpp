#include "core/memory/BrMemoryManager.h"

#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/memory/BrAllocator.h"
#include "core/memory/BrSystemAllocator.h"
#include "platform/PlatformMessage.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Defined before the manager's constructor, which binds every slot to it, so that the
// manager below can be constant-initialised.
constinit BrSystemAllocator s_kSystemAllocator;

// Room for the refusal message of RegisterAllocator, allocator name included.
constexpr std::size_t kMessageCapacity = 160;

}  // namespace

constexpr BrMemoryManager::BrMemoryManager() {
    for (BrAllocator*& pkSlot : m_apkAllocators) {
        pkSlot = &s_kSystemAllocator;
    }
}

namespace {

// Keeps the manager alive past every static finaliser: late frees of static objects still
// need to find the allocator that gave their memory.
union ManagerStorage {
    BrMemoryManager kManager;
    constexpr ManagerStorage() : kManager() {}
    ~ManagerStorage() {}
};

constinit ManagerStorage s_kStorage;

// The pools are single-threaded, but libraries may call global new from their own threads.
// Only calls that reach a pool take this lock; the process heap is thread-safe itself.
std::atomic_flag s_kGlobalPoolLock = ATOMIC_FLAG_INIT;

class PoolLockGuard {
public:
    PoolLockGuard() {
        while (s_kGlobalPoolLock.test_and_set(std::memory_order_acquire)) {
            s_kGlobalPoolLock.wait(true, std::memory_order_relaxed);
        }
    }
    ~PoolLockGuard() {
        s_kGlobalPoolLock.clear(std::memory_order_release);
        s_kGlobalPoolLock.notify_one();
    }
    PoolLockGuard(const PoolLockGuard&) = delete;
    PoolLockGuard& operator=(const PoolLockGuard&) = delete;
};

// The pool paths stay out of line: the lock would otherwise make every call to the process
// heap save and restore registers around malloc and free.
[[gnu::noinline]] void* PoolAllocate(BrAllocator* pkAllocator, std::size_t uiSize) {
    PoolLockGuard kGuard;
    return pkAllocator->Allocate(uiSize);
}

[[gnu::noinline]] void PoolFree(BrAllocator* pkOwner, void* pvMemory) {
    PoolLockGuard kGuard;
    pkOwner->Free(pvMemory);
}

void* GlobalAllocate(std::size_t uiSize) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    BrAllocator* pkAllocator = pkManager->GetAllocator(0, 0);
    if (pkAllocator == &s_kSystemAllocator) {
        return std::malloc(uiSize == 0 ? 1 : uiSize);
    }
    return PoolAllocate(pkAllocator, uiSize);
}

// A block goes back to whichever allocator gave it, even when slot (0, 0) was bound after
// the block was made (libraries allocate before the pools exist).
void GlobalFree(void* pvMemory) {
    if (pvMemory == nullptr) {
        return;
    }
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    if (BrAllocator* pkOwner = pkManager->FindOwner(pvMemory)) {
        PoolFree(pkOwner, pvMemory);
        return;
    }
    if (pkManager->IsInRetiredRegion(pvMemory)) {
        return;
    }
    std::free(pvMemory);
}

void* GlobalAllocateOrThrow(std::size_t uiSize) {
    void* pvMemory = GlobalAllocate(uiSize);
    if (pvMemory == nullptr) {
        throw std::bad_alloc();
    }
    return pvMemory;
}

void* GlobalAllocateAligned(std::size_t uiSize, std::align_val_t eAlignment) {
    // Over-aligned objects are rare (SIMD blocks); the process heap serves them.
    std::size_t uiAlignment = static_cast<std::size_t>(eAlignment);
    if (uiAlignment < sizeof(void*)) {
        uiAlignment = sizeof(void*);
    }
    void* pvMemory = nullptr;
    if (posix_memalign(&pvMemory, uiAlignment, uiSize == 0 ? 1 : uiSize) != 0) {
        return nullptr;
    }
    return pvMemory;
}

}  // namespace

BrMemoryManager* BrMemoryManager::ms_pkInstance = &s_kStorage.kManager;

BrAllocator* BrMemoryManager::GetSystemAllocator() {
    return &s_kSystemAllocator;
}

void BrMemoryManager::SetAllocator(std::uint32_t uiCategory, std::uint32_t uiSub,
                                   BrAllocator* pkAllocator) {
    if (uiCategory >= kCategoryCount || uiSub >= kSubCount) {
        platform::DebugOutput("BrMemoryManager: slot outside the table refused\n");
        return;
    }
    m_apkAllocators[uiCategory * kSubCount + uiSub] =
        pkAllocator != nullptr ? pkAllocator : &s_kSystemAllocator;
}

bool BrMemoryManager::IsBound(std::uint32_t uiCategory, std::uint32_t uiSub) const {
    return GetAllocator(uiCategory, uiSub) != &s_kSystemAllocator;
}

bool BrMemoryManager::RegisterAllocator(BrAllocator* pkAllocator) {
    if (m_uiRegisteredCount >= kMaxAllocators) {
        char acMessage[kMessageCapacity];
        std::snprintf(acMessage, sizeof(acMessage),
                      "BrMemoryManager: allocator \"%s\" not registered, all %u places are taken\n",
                      pkAllocator->GetName(), kMaxAllocators);
        platform::DebugOutput(acMessage);
        return false;
    }
    m_apkRegistered[m_uiRegisteredCount++] = pkAllocator;
    return true;
}

std::uint32_t BrMemoryManager::UnregisterAllocator(BrAllocator* pkAllocator) {
    for (BrAllocator*& pkSlot : m_apkAllocators) {
        if (pkSlot == pkAllocator) {
            pkSlot = &s_kSystemAllocator;
        }
    }
    std::uint32_t i = 0;
    for (; i < m_uiRegisteredCount; ++i) {
        if (m_apkRegistered[i] == pkAllocator) {
            --m_uiRegisteredCount;
            m_apkRegistered[i] = m_apkRegistered[m_uiRegisteredCount];
            m_apkRegistered[m_uiRegisteredCount] = nullptr;
            break;
        }
    }
    return i;
}

BrAllocator* BrMemoryManager::FindOwner(const void* pvMemory) const {
    // A payload always follows a block header, so the region's first byte is never one: a
    // region that was itself a heap block can be deleted while its allocator still exists.
    for (std::uint32_t i = 0; i < m_uiRegisteredCount; ++i) {
        if (m_apkRegistered[i]->Owns(pvMemory) && pvMemory != m_apkRegistered[i]->GetMemoryBase()) {
            return m_apkRegistered[i];
        }
    }
    return nullptr;
}

bool BrMemoryManager::RetireRegion(const void* pvBase, std::size_t uiSize) {
    if (m_uiRetiredCount >= kMaxRetiredRegions) {
        platform::DebugOutput("BrMemoryManager: too many retired regions, one refused\n");
        return false;
    }
    m_akRetired[m_uiRetiredCount++] = Region{reinterpret_cast<std::uintptr_t>(pvBase), uiSize};
    return true;
}

bool BrMemoryManager::IsInRetiredRegion(const void* pvMemory) const {
    const auto uiAddress = reinterpret_cast<std::uintptr_t>(pvMemory);
    for (std::uint32_t i = 0; i < m_uiRetiredCount; ++i) {
        if (uiAddress >= m_akRetired[i].uiBase && uiAddress - m_akRetired[i].uiBase < m_akRetired[i].uiSize) {
            return true;
        }
    }
    return false;
}

void BrMemoryManager::StartListening() {
    if (g_pkOverlaySource != nullptr) {
        g_pkOverlaySource->AddListener(this);
    }
    if (g_pkClock != nullptr) {
        g_pkClock->AddListener(this);
    }
}

void BrMemoryManager::StopListening() {
    if (g_pkOverlaySource != nullptr) {
        g_pkOverlaySource->RemoveListener(this);
    }
    if (g_pkClock != nullptr) {
        g_pkClock->RemoveListener(this);
    }
}

void BrMemoryManager::OnEvent(BrEventSource*) {}

// Global new and delete. Exhaustion throws std::bad_alloc: callers of plain new never
// test for null.
void* operator new(std::size_t uiSize) { return GlobalAllocateOrThrow(uiSize); }
void* operator new[](std::size_t uiSize) { return GlobalAllocateOrThrow(uiSize); }
void* operator new(std::size_t uiSize, const std::nothrow_t&) noexcept { return GlobalAllocate(uiSize); }
void* operator new[](std::size_t uiSize, const std::nothrow_t&) noexcept { return GlobalAllocate(uiSize); }
void operator delete(void* pvMemory) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory) noexcept { GlobalFree(pvMemory); }
void operator delete(void* pvMemory, std::size_t) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory, std::size_t) noexcept { GlobalFree(pvMemory); }
void operator delete(void* pvMemory, const std::nothrow_t&) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory, const std::nothrow_t&) noexcept { GlobalFree(pvMemory); }

void* operator new(std::size_t uiSize, std::align_val_t eAlignment) {
    void* pvMemory = GlobalAllocateAligned(uiSize, eAlignment);
    if (pvMemory == nullptr) {
        throw std::bad_alloc();
    }
    return pvMemory;
}
void* operator new[](std::size_t uiSize, std::align_val_t eAlignment) {
    return operator new(uiSize, eAlignment);
}
void* operator new(std::size_t uiSize, std::align_val_t eAlignment, const std::nothrow_t&) noexcept {
    return GlobalAllocateAligned(uiSize, eAlignment);
}
void* operator new[](std::size_t uiSize, std::align_val_t eAlignment, const std::nothrow_t&) noexcept {
    return GlobalAllocateAligned(uiSize, eAlignment);
}
void operator delete(void* pvMemory, std::align_val_t) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory, std::align_val_t) noexcept { GlobalFree(pvMemory); }
void operator delete(void* pvMemory, std::size_t, std::align_val_t) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory, std::size_t, std::align_val_t) noexcept { GlobalFree(pvMemory); }
void operator delete(void* pvMemory, std::align_val_t, const std::nothrow_t&) noexcept { GlobalFree(pvMemory); }
void operator delete[](void* pvMemory, std::align_val_t, const std::nothrow_t&) noexcept { GlobalFree(pvMemory); }
