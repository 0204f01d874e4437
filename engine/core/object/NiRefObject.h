#pragma once
// The reference-counted root of every engine object.

#include <atomic>
#include <cstdint>

class NiRefObject {
public:
    NiRefObject();
    // A copy is a new object: it is counted as alive and starts unreferenced.
    NiRefObject(const NiRefObject&);
    NiRefObject& operator=(const NiRefObject&) { return *this; }
    // The deleting destructor: dropping the last reference deletes through it.
    virtual ~NiRefObject();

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
    std::uint32_t GetReferenceCount() const { return m_uiRefCount; }

    // Objects that exist now, whatever their reference counts. Leak reports compare two
    // readings of it.
    static std::uint32_t LiveObjectCount();

private:
    std::uint32_t m_uiRefCount = 0;
};
