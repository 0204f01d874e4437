#include "core/documents/BrCsvFields.h"

#include "core/memory/BrAlloc.h"
#include "core/values/BrVariant.h"

BrCsvFields& BrCsvFields::Shared() {
    static BrCsvFields s_kRow;
    return s_kRow;
}

void BrCsvFields::FreeSlot(std::uint32_t uiIndex) {
    if (m_apkValues[uiIndex] != nullptr) {
        BrDeleteVariant(1, 2, m_apkValues[uiIndex]);
    }
}

bool BrCsvFields::Set(std::uint32_t uiIndex, const BrVariant& kValue) {
    if (uiIndex >= kMaxFields) {
        return false;
    }
    // The value may be the slot's own (or its text): copy it before the old one goes.
    BrVariant* pkValue = BrNew<BrVariant>(1, 2, kValue, 1u, 2u);
    FreeSlot(uiIndex);
    m_apkValues[uiIndex] = pkValue;
    return pkValue != nullptr;
}

template <typename CharT>
bool BrCsvFields::StoreText(std::uint32_t uiIndex, const CharT* pcText) {
    if (uiIndex >= kMaxFields) {
        return false;
    }
    BrVariant* pkValue = BrNew<BrVariant>(1, 2, 1u, 2u, pcText);
    FreeSlot(uiIndex);
    m_apkValues[uiIndex] = pkValue;
    return pkValue != nullptr;
}

bool BrCsvFields::SetText(std::uint32_t uiIndex, const char* pcText) { return StoreText(uiIndex, pcText); }

bool BrCsvFields::SetText(std::uint32_t uiIndex, const char16_t* pcText) { return StoreText(uiIndex, pcText); }

void BrCsvFields::Clear() {
    // Every slot, not only the columns: a value set past the count must not outlive the row.
    for (std::uint32_t i = 0; i < kMaxFields; ++i) {
        FreeSlot(i);
    }
}

void BrCsvFields::SetCount(std::uint32_t uiCount) {
    Clear();
    m_uiCount = uiCount < kMaxFields ? uiCount : kMaxFields;
}

void BrCsvFields::Assign(const BrCsvFields& kOther) {
    if (&kOther == this) {
        return;
    }
    SetCount(kOther.m_uiCount);
    for (std::uint32_t i = 0; i < m_uiCount; ++i) {
        if (kOther.m_apkValues[i] != nullptr) {
            Set(i, *kOther.m_apkValues[i]);
        }
    }
}
