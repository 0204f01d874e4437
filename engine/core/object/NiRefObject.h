#pragma once
// The reference-counted root of every engine object.

#include <cstdint>

class NiRefObject {
public:
    NiRefObject();
    // A copy is a new object: it is counted as alive and starts unreferenced.
    NiRefObject(const NiRefObject&);
    NiRefObject& operator=(const NiRefObject&) { return *this; }
    // The deleting destructor: dropping the last reference deletes through it.
    virtual ~NiRefObject();

    void AddReference();
    // Deletes the object when the count reaches 0; returns the new count.
    std::uint32_t DropReference();
    std::uint32_t GetReferenceCount() const { return m_uiRefCount; }

    // Objects that exist now, whatever their reference counts. Leak reports compare two
    // readings of it.
    static std::uint32_t LiveObjectCount();

private:
    std::uint32_t m_uiRefCount = 0;

    static std::uint32_t ms_uiLiveObjectCount;
};
