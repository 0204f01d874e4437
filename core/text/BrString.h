#pragma once
// The program's narrow text (Windows-1252). A string carries the allocator its characters
// were copied from and copies only through AllocateCopy/FreeCopy, so with the interning
// "StringPool" equal texts share one block and equality is a pointer test. Comparisons
// ignore the case of A-Z only.

#include <cstdint>

class BrAllocator;

class BrString {
public:
    static constexpr std::uint32_t kFormatCapacity = 1024;
    static constexpr std::uint32_t kConversionCapacity = 4096;

    // The slot every constructor without one uses, (8, 61) until set. Makes the shared empty
    // text and returns it.
    static const char* SetDefaultAllocator(std::uint32_t uiCategory, std::uint32_t uiSub);
    static void ReleaseDefault();

    BrString();
    explicit BrString(const char* pcText);
    // The copy moves to the default slot, whatever the source's allocator.
    BrString(const BrString& kOther);
    BrString(std::uint32_t uiCategory, std::uint32_t uiSub);
    BrString(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText);
    ~BrString();

    BrString& operator=(const BrString& kOther) {
        AssignString(kOther);
        return *this;
    }

    // Assignment keeps the string's own allocator. Its own text pointer changes nothing;
    // null gives the empty text.
    void Assign(const char* pcText);
    // The same for a text whose terminator is uiLength characters in.
    void Assign(const char* pcText, std::uint32_t uiLength);
    void AssignString(const BrString& kOther) { Assign(kOther.m_pcText); }
    // From UTF-16; characters the code page lacks become '?'. At most 4,095 characters.
    void AssignWide(const char16_t* pcText);
    // At most 1,023 characters; see BrFormat for the conversions.
    void Format(const char* pcFormat, ...);

    bool EqualsString(const BrString& kOther) const;
    bool NotEqualsString(const BrString& kOther) const { return !EqualsString(kOther); }
    bool Equals(const char* pcText) const;
    bool NotEquals(const char* pcText) const { return !Equals(pcText); }
    bool Contains(const char* pcText) const;

    const char* GetText() const { return m_pcText; }
    std::uint32_t GetLength() const { return m_uiLength; }
    BrAllocator* GetAllocator() const { return m_pkAllocator; }

    static const char* GetSharedEmpty() { return ms_pcSharedEmpty; }
    // A-Z folded to a-z, nothing else.
    static bool EqualsIgnoreCase(const char* pcA, const char* pcB);

private:
    void CopyIn(const char* pcText);
    void CopyIn(const char* pcText, std::uint32_t uiLength);
    void ReleaseText();

    BrAllocator* m_pkAllocator;
    std::uint32_t m_uiLength = 0;
    char* m_pcText = nullptr;

    static std::uint32_t ms_uiDefaultCategory;
    static std::uint32_t ms_uiDefaultSub;
    static char* ms_pcSharedEmpty;
};
