#pragma once
// The one value type of the data documents: empty, narrow text, wide text, pointer, float,
// 64-bit unsigned and signed integers, double, bool or four floats. A text value made with
// an allocator owns its copy; one with none borrows its pointer.

#include <cstdint>

class BrAllocator;
class BrString;
class BrWString;

class BrVariant {
public:
    enum Type : std::uint32_t {
        VariantEmpty = 0,
        VariantText = 1,
        VariantWideText = 2,
        VariantPointer = 3,
        VariantFloat = 4,
        VariantUInt64 = 5,
        VariantInt64 = 6,
        VariantDouble = 7,
        VariantBool = 8,
        VariantFloat4 = 9,
    };

    BrVariant() = default;
    explicit BrVariant(const void* pvPointer);
    explicit BrVariant(unsigned char ucValue) : BrVariant(static_cast<unsigned long long>(ucValue)) {}
    explicit BrVariant(unsigned short usValue) : BrVariant(static_cast<unsigned long long>(usValue)) {}
    explicit BrVariant(unsigned int uiValue) : BrVariant(static_cast<unsigned long long>(uiValue)) {}
    explicit BrVariant(unsigned long ulValue) : BrVariant(static_cast<unsigned long long>(ulValue)) {}
    explicit BrVariant(unsigned long long ullValue);
    explicit BrVariant(signed char cValue) : BrVariant(static_cast<long long>(cValue)) {}
    explicit BrVariant(short sValue) : BrVariant(static_cast<long long>(sValue)) {}
    explicit BrVariant(int iValue) : BrVariant(static_cast<long long>(iValue)) {}
    explicit BrVariant(long lValue) : BrVariant(static_cast<long long>(lValue)) {}
    explicit BrVariant(long long llValue);
    explicit BrVariant(float fValue);
    explicit BrVariant(double dValue);
    explicit BrVariant(bool bValue);
    // Text owned through the slot's allocator.
    BrVariant(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText);
    BrVariant(std::uint32_t uiCategory, std::uint32_t uiSub, const char16_t* pcText);
    // Text that stays the caller's: it must outlive the variant.
    static BrVariant Borrowed(const char* pcText);
    static BrVariant Borrowed(const char16_t* pcText);
    static BrVariant Float4(float fA, float fB, float fC, float fD);

    BrVariant(const BrVariant& kOther);
    // An owned text is copied through the slot's allocator; a borrowed one stays borrowed.
    BrVariant(const BrVariant& kOther, std::uint32_t uiCategory, std::uint32_t uiSub);
    ~BrVariant() { Clear(); }

    BrVariant& operator=(const BrVariant& kOther) {
        Assign(kOther);
        return *this;
    }
    // Takes the other's type and allocator; an owned text is copied through that allocator.
    void Assign(const BrVariant& kOther);
    // Holds a copy of the uiLength units at pcText (NUL-terminated there), owned through the
    // slot's allocator. A block the variant already owns there is written over when the text
    // fits in it, so a value refilled element after element stays off the heap; an allocator
    // that shares its copies always gets a new one. Empty when the memory is not there.
    void AssignWideText(std::uint32_t uiCategory, std::uint32_t uiSub, const char16_t* pcText, std::uint32_t uiLength);
    // The same for uiBytes of UTF-8 at pcText, decoded straight into the block (bytes that
    // are not UTF-8 are taken as the ANSI code page's).
    void AssignUtf8AsWideText(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText, std::uint32_t uiBytes);
    // The number as a variant made of it holds it (Assign of one leaves the same value), set
    // in place: a value refilled element after element makes no temporary. An owned text is
    // given back first.
    void SetFloat(float fValue) {
        TakeNumber(VariantFloat);
        m_kValue.fValue = fValue;
    }
    void SetUInt64(std::uint64_t ullValue) {
        TakeNumber(VariantUInt64);
        m_kValue.ullValue = ullValue;
    }
    void SetInt64(std::int64_t llValue) {
        TakeNumber(VariantInt64);
        m_kValue.llValue = llValue;
    }
    void SetPointer(const void* pvPointer) {
        TakeNumber(VariantPointer);
        m_kValue.uiPointer = reinterpret_cast<std::uintptr_t>(pvPointer);
    }
    // Releases an owned text; the value becomes empty.
    void Clear() {
        if ((m_uiType == VariantText || m_uiType == VariantWideText) && m_pkAllocator != nullptr &&
            m_kValue.pcText != nullptr) {
            ReleaseText();
        }
        m_uiType = VariantEmpty;
        m_uiWideRoom = 0;
        m_kValue.ullValue = 0;
    }

    Type GetType() const { return static_cast<Type>(m_uiType); }
    BrAllocator* GetAllocator() const { return m_pkAllocator; }
    const char* GetText() const { return m_uiType == VariantText ? m_kValue.pcText : nullptr; }
    const char16_t* GetWideText() const { return m_uiType == VariantWideText ? m_kValue.pcWideText : nullptr; }

    // Conversions never fail: what does not parse gives 0 or false.
    void ToInt8(std::int8_t& rcValue) const;
    void ToUInt8(std::uint8_t& rucValue) const;
    void ToInt16(std::int16_t& rsValue) const;
    void ToUInt16(std::uint16_t& rusValue) const;
    void ToInt32(std::int32_t& riValue) const;
    void ToUInt32(std::uint32_t& ruiValue) const;
    void ToInt64(std::int64_t& rllValue) const;
    void ToUInt64(std::uint64_t& rullValue) const;
    void ToFloat(float& rfValue) const;
    void ToDouble(double& rdValue) const;
    // A text value is replaced by the bool it reads as ("true" or "1", any letter case).
    void ToBool(bool& rbValue);
    // Float4(fA, fB, fC, fD) gives fB, fC, fD, fA (in that order); zeros for any other type.
    void ToFloat4(float afValues[4]) const;

    // What the conversions above read from a narrow text value, for a text not held in one.
    // UTF-8 reads as its wide form does: numbers and "true" are ASCII, and the first other
    // character ends them in either width.
    static std::int64_t ReadInteger(const char* pcText, bool b64Bit);
    static double ReadFloatingPoint(const char* pcText);
    static bool ReadsAsTrue(const char* pcText);

    void ToString(BrString& rkString) const;
    void ToWString(BrWString& rkString) const;
    // The text form cut to the buffer (always terminated when the size is not 0).
    void ToText(char* pcBuffer, std::uint32_t uiSize) const;
    // The same in UTF-16, cut to uiCount units: a narrow text is widened from the code page,
    // the number and bool forms are ASCII.
    void ToWideText(char16_t* pcBuffer, std::uint32_t uiCount) const;
    std::uint32_t TextLength() const;

    // Not const: a bool operand turns a text operand into a bool.
    bool Equals(BrVariant& kOther);
    bool EqualsName(const char* pcName) const;

private:
    // Gives the owned text back to its allocator (Clear's slow part).
    void ReleaseText();
    // Cleared (the value's bits zero) and of the number type, with no allocator.
    void TakeNumber(Type eType) {
        Clear();
        m_pkAllocator = nullptr;
        m_uiType = eType;
    }
    // The wide block this variant owns through pkAllocator when it holds uiUnits units and may
    // be written over (the allocator does not share its copies); null otherwise.
    char16_t* OwnedWideBlock(const BrAllocator* pkAllocator, std::uint32_t uiUnits) const;
    std::int64_t ParseInteger(bool b64Bit) const;
    double ParseFloatingPoint() const;
    std::int64_t ToInteger(bool b64Bit) const;
    double ToFloatingPoint() const;
    bool TextReadsAsTrue() const;

    BrAllocator* m_pkAllocator = nullptr;
    std::uint32_t m_uiType = VariantEmpty;
    // Units (with the terminator) of the owned wide block this variant made itself from an
    // allocator that does not share copies; 0 when not known. A refill that fits is written
    // over the block without measuring the text it holds.
    std::uint32_t m_uiWideRoom = 0;
    union Value {
        std::uintptr_t uiPointer;
        float fValue;
        std::uint64_t ullValue;
        std::int64_t llValue;
        double dValue;
        bool bValue;
        const char* pcText;
        const char16_t* pcWideText;
    } m_kValue{0};
    float m_afMoreFloats[3] = {0.0f, 0.0f, 0.0f};  // A Float4's fB, fC, fD; fA is m_kValue.fValue.
};

// Runs the variant's destructor (which clears it), gives its memory back to the slot and
// nulls the caller's pointer.
BrVariant*& BrDeleteVariant(std::uint32_t uiCategory, std::uint32_t uiSub, BrVariant*& rpkVariant);
