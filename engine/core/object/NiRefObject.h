#pragma once
// The reference-counted root of every engine object.

#include <atomic>
#include <cstdint>

// The live count is kept per thread: each thread adds and takes away in a slot of its own
// with plain stores, and a reading sums every slot. A locked instruction per object made
// would wait for the stores that build the object. Slots are never freed: a thread that
// ends leaves its slot, count and all, to the next thread that needs one, so the sum stays
// exact. Objects made on one thread and destroyed on another leave one slot above and one
// below.
struct alignas(64) NiLiveCountSlot {
    std::atomic<std::int64_t> m_iCount{0};
    NiLiveCountSlot* m_pkNext = nullptr;
    bool m_bInUse = true;
};

// The calling thread's slot, null until the thread first counts an object. Constant-
// initialised, so reading it from other files needs no call to set it up.
extern constinit thread_local NiLiveCountSlot* t_pkNiLiveCountSlot;

// Once per thread: takes a free slot, or a new one, for the calling thread.
[[gnu::cold]] NiLiveCountSlot* NiClaimLiveCountSlot();

class NiRefObject {
public:
    // Inline: every object of a large file is counted as it is made and as it goes.
    NiRefObject() { CountLive(1); }
    // A copy is a new object: it is counted as alive and starts unreferenced.
    NiRefObject(const NiRefObject&) { CountLive(1); }
    NiRefObject& operator=(const NiRefObject&) { return *this; }
    // The deleting destructor: dropping the last reference deletes through it.
    virtual ~NiRefObject() { CountLive(-1); }

    // A new reference is taken through one already held, so it orders no other memory.
    void AddReference() { std::atomic_ref<std::uint32_t>(m_uiRefCount).fetch_add(1, std::memory_order_relaxed); }
    // The first reference to an object just made, which no other thread can reach yet: a
    // plain store when it has no reference, so no locked instruction waits for the stores
    // that built it. Otherwise the same as AddReference.
    void AddFirstReference() { AddFirstReferences(1); }
    // The same for several references at once, which the maker hands to different holders.
    void AddFirstReferences(std::uint32_t uiCount) {
        std::atomic_ref<std::uint32_t> kCount(m_uiRefCount);
        if (kCount.load(std::memory_order_relaxed) == 0) {
            kCount.store(uiCount, std::memory_order_relaxed);
        } else {
            kCount.fetch_add(uiCount, std::memory_order_relaxed);
        }
    }
    // Deletes the object when the count reaches 0; returns the new count.
    std::uint32_t DropReference() {
        std::atomic_ref<std::uint32_t> kCount(m_uiRefCount);
        // A count of 1 is the caller's own reference: no other thread holds one to take a
        // new one through, so the object goes without a locked decrement. The acquire load
        // sees what other threads did before they dropped theirs.
        if (kCount.load(std::memory_order_acquire) == 1) {
            // Counted down all the same, for anything the destructor asks.
            kCount.store(0, std::memory_order_relaxed);
            delete this;
            return 0;
        }
        const std::uint32_t uiCount = kCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (uiCount == 0) delete this;
        return uiCount;
    }
    // Other threads may take and drop references meanwhile: read as they write.
    std::uint32_t GetReferenceCount() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(m_uiRefCount)).load(std::memory_order_acquire);
    }

    // Objects that exist now, whatever their reference counts. Leak reports compare two
    // readings of it.
    static std::uint32_t LiveObjectCount();

private:
    static void CountLive(std::int64_t iChange) {
        NiLiveCountSlot* pkSlot = t_pkNiLiveCountSlot;
        if (!pkSlot) [[unlikely]] pkSlot = NiClaimLiveCountSlot();
        // Only this thread writes the slot; readers see the old or the new value.
        pkSlot->m_iCount.store(pkSlot->m_iCount.load(std::memory_order_relaxed) + iChange, std::memory_order_relaxed);
    }

    std::uint32_t m_uiRefCount = 0;
};
