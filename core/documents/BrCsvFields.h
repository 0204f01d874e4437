#pragma once
// The fields of one CSV line: up to 50 values, each owned in slot (1, 2) or absent for an
// empty field, and the table's column count (not the number of fields on the line).

#include <cstdint>

class BrVariant;

class BrCsvFields {
public:
    static constexpr std::uint32_t kMaxFields = 50;

    BrCsvFields() = default;
    ~BrCsvFields() { Clear(); }
    BrCsvFields(const BrCsvFields&) = delete;
    BrCsvFields& operator=(const BrCsvFields&) = delete;

    // The one row buffer every parser fills (one document is read at a time).
    static BrCsvFields& Shared();

    // Replaces the slot's value with a copy. Indices from 50 on are refused (false), and so
    // is a value whose memory is not there.
    bool Set(std::uint32_t uiIndex, const BrVariant& kValue);
    // The same for text that becomes the value, copied once into slot (1, 2).
    bool SetText(std::uint32_t uiIndex, const char* pcText);
    bool SetText(std::uint32_t uiIndex, const char16_t* pcText);
    // Frees every value; the count stays.
    void Clear();
    // Clears, then takes the count (at most 50).
    void SetCount(std::uint32_t uiCount);
    // Clears, then copies the other's count and values; from itself it changes nothing.
    void Assign(const BrCsvFields& kOther);
    const BrVariant* Get(std::uint32_t uiIndex, const BrVariant* pkFallback = nullptr) const {
        return uiIndex < kMaxFields && m_apkValues[uiIndex] != nullptr ? m_apkValues[uiIndex] : pkFallback;
    }
    std::uint32_t GetCount() const { return m_uiCount; }

private:
    template <typename CharT>
    bool StoreText(std::uint32_t uiIndex, const CharT* pcText);
    void FreeSlot(std::uint32_t uiIndex);

    BrVariant* m_apkValues[kMaxFields] = {};
    std::uint32_t m_uiCount = 0;
};
