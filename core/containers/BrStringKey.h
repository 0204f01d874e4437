#pragma once
// The key of every hash map: a text compared without regard to the case of A-Z, a pointer
// identity, or an integer.

#include <cstddef>
#include <cstdint>

class BrAllocator;

class BrStringKey {
public:
    enum Kind : std::uint32_t { kText = 1, kPointer = 2, kInteger = 3 };

    BrStringKey() = default;
    // A text key owning a copy from the slot's allocator; the length counts the terminator.
    BrStringKey(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText);

    // Keys that borrow their bytes (no allocator): used for look-ups and for maps that index
    // blocks they do not own.
    static BrStringKey Borrowed(const void* pvBytes, std::uint32_t uiLength);
    static BrStringKey BorrowedText(const char* pcText);
    static BrStringKey Pointer(const void* pvPointer);
    static BrStringKey Integer(std::uint32_t uiValue);

    // A kind-1 source with an allocator gets its own copy from that allocator; everything
    // else copies the data as it is. False when the copy could not be made.
    bool Copy(const BrStringKey& kSource);
    // Gives an owned copy back through FreeCopy.
    void Release();

    bool Equals(const BrStringKey& kOther) const;
    bool Matches(const BrStringKey& kOther) const;
    std::uint32_t Hash(std::uint32_t uiBucketCount) const { return HashValue() % uiBucketCount; }
    std::uint32_t HashValue() const;

    std::uint32_t GetKind() const { return m_uiKind; }
    BrAllocator* GetAllocator() const { return m_pkAllocator; }
    std::uint32_t GetLength() const { return m_uiLength; }
    const char* GetText() const { return static_cast<const char*>(m_pvData); }
    const void* GetPointer() const { return m_pvData; }
    std::uint32_t GetInteger() const { return m_uiInteger; }

    // The hash of kind-1 bytes, upper-case letters taken as lower case.
    static std::uint32_t HashBytes(const void* pvBytes, std::uint32_t uiLength);

private:
    std::uint32_t m_uiKind = 0;
    BrAllocator* m_pkAllocator = nullptr;
    std::uint32_t m_uiLength = 0;
    const void* m_pvData = nullptr;
    std::uint32_t m_uiInteger = 0;
};
