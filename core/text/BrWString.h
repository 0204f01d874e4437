#pragma once
// The UTF-16 twin of BrString: localised texts, element texts and every wide value of the
// data documents. Same ownership rules; comparisons ignore the case of A-Z only.

#include <cstdint>

class BrAllocator;

class BrWString {
public:
    static constexpr std::uint32_t kBufferCapacity = 4096;

    static const char16_t* SetDefaultAllocator(std::uint32_t uiCategory, std::uint32_t uiSub);
    static void ReleaseDefault();

    BrWString();
    explicit BrWString(const char16_t* pcText);
    BrWString(const BrWString& kOther);
    ~BrWString();

    BrWString& operator=(const BrWString& kOther) {
        AssignString(kOther);
        return *this;
    }

    void Assign(const char16_t* pcText);
    // Copies the other's stored length + 1 units through this string's allocator.
    void AssignString(const BrWString& kOther);
    // From Windows-1252; at most 4,095 units.
    void AssignNarrow(const char* pcText);
    // At most 4,095 units; see BrFormat for the conversions.
    void Format(const char16_t* pcFormat, ...);

    bool Equals(const char16_t* pcText) const;
    bool NotEquals(const char16_t* pcText) const { return !Equals(pcText); }
    bool EqualsString(const BrWString& kOther) const;
    bool NotEqualsString(const BrWString& kOther) const { return !EqualsString(kOther); }

    const char16_t* GetText() const { return m_pcText; }
    std::uint32_t GetLength() const { return m_uiLength; }
    BrAllocator* GetAllocator() const { return m_pkAllocator; }

    static const char16_t* GetSharedEmpty() { return ms_pcSharedEmpty; }
    static bool EqualsIgnoreCase(const char16_t* pcA, const char16_t* pcB);
    static std::uint32_t Length(const char16_t* pcText);

private:
    void CopyIn(const char16_t* pcText, std::uint32_t uiLength);

    BrAllocator* m_pkAllocator;
    std::uint32_t m_uiLength = 0;
    char16_t* m_pcText = nullptr;

    static std::uint32_t ms_uiDefaultCategory;
    static std::uint32_t ms_uiDefaultSub;
    static char16_t* ms_pcSharedEmpty;
};
