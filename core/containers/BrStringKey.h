#pragma once
// The key of every hash map: a text compared without regard to the case of A-Z, a pointer
// identity, or an integer.

#include <cstddef>
#include <cstdint>
#include <cstring>

class BrAllocator;

class BrStringKey {
public:
    enum Kind : std::uint32_t { kText = 1, kPointer = 2, kInteger = 3 };

    BrStringKey() = default;
    // A text key owning a copy from the slot's allocator; the length counts the terminator.
    BrStringKey(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText);

    // Text keys that borrow their bytes (no allocator): used for look-ups and for maps that
    // index blocks they do not own. BorrowedText's length counts the terminator, as an owned
    // text key's does.
    static BrStringKey Borrowed(const void* pvBytes, std::uint32_t uiLength) {
        BrStringKey kKey;
        kKey.m_uiKind = kText;
        kKey.m_uiLength = uiLength;
        kKey.m_pvData = pvBytes;
        return kKey;
    }
    static BrStringKey BorrowedText(const char* pcText) {
        return Borrowed(pcText, static_cast<std::uint32_t>(std::strlen(pcText)) + 1);
    }
    // Keys that hold their value itself: nothing to copy or give back.
    static BrStringKey Pointer(const void* pvPointer) {
        BrStringKey kKey;
        kKey.m_uiKind = kPointer;
        kKey.m_pvData = pvPointer;
        return kKey;
    }
    static BrStringKey Integer(std::uint32_t uiValue) {
        BrStringKey kKey;
        kKey.m_uiKind = kInteger;
        kKey.m_uiInteger = uiValue;
        return kKey;
    }

    // A text source with an allocator gets its own copy from that allocator; everything
    // else copies the data as it is. False when the copy could not be made.
    bool Copy(const BrStringKey& kSource);
    // Gives an owned copy back through FreeCopy.
    void Release();

    // Look-ups run these for every candidate of a chain, so they stay in line. Equals compares
    // two text keys (the same bytes but for the case of A-Z); Matches any two keys.
    bool Equals(const BrStringKey& kOther) const {
        return m_uiLength == kOther.m_uiLength && (m_pvData == kOther.m_pvData || EqualBytes(kOther));
    }
    bool Matches(const BrStringKey& kOther) const {
        if (m_uiKind != kOther.m_uiKind) {
            return false;
        }
        switch (m_uiKind) {
            case kText:
                return Equals(kOther);
            case kPointer:
                return m_pvData == kOther.m_pvData;
            case kInteger:
                return m_uiInteger == kOther.m_uiInteger;
            default:
                return false;
        }
    }
    // The bucket of the key; the maps keep HashValue() in each entry and take the bucket
    // from it.
    std::uint32_t Hash(std::uint32_t uiBucketCount) const { return HashValue() % uiBucketCount; }
    std::uint32_t HashValue() const {
        switch (m_uiKind) {
            case kText:
                return HashBytes(m_pvData, m_uiLength);
            case kPointer:
                return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_pvData) >> 2);
            case kInteger:
                return m_uiInteger;
            default:
                return 0;
        }
    }

    std::uint32_t GetKind() const { return m_uiKind; }
    BrAllocator* GetAllocator() const { return m_pkAllocator; }
    std::uint32_t GetLength() const { return m_uiLength; }
    const char* GetText() const { return static_cast<const char*>(m_pvData); }
    // The data word holds either; each reads as null or 0 on keys of the other kinds.
    const void* GetPointer() const { return m_uiKind != kInteger ? m_pvData : nullptr; }
    std::uint32_t GetInteger() const { return m_uiKind == kInteger ? m_uiInteger : 0; }

    // The hash of a text key's bytes, upper-case letters taken as lower case.
    static std::uint32_t HashBytes(const void* pvBytes, std::uint32_t uiLength);

private:
    // Equals past the length and the data pointer: same lengths, different pointers.
    bool EqualBytes(const BrStringKey& kOther) const;

    // The data word holds the bytes, the pointer or the integer, so a key takes 32 bytes and
    // a map entry of an int 48.
    std::uint32_t m_uiKind = 0;
    BrAllocator* m_pkAllocator = nullptr;
    std::uint32_t m_uiLength = 0;
    union {
        const void* m_pvData = nullptr;
        std::uint32_t m_uiInteger;
    };
};
