#include "core/values/BrAttribute.h"

#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"

#include <cstring>

BrAttribute::BrAttribute(const char* pcName, const char16_t* pcWideText) : m_kValue(1, 2, pcWideText) {
    BrCopyString(m_acName, kNameCapacity, pcName);
}

BrAttribute::BrAttribute(const char* pcName, const BrVariant& kValue) : m_kValue(kValue) {
    BrCopyString(m_acName, kNameCapacity, pcName);
}

BrAttribute::BrAttribute(const char* pcName, const BrVariant& kValue, std::uint32_t uiCategory, std::uint32_t uiSub)
    : m_kValue(kValue, uiCategory, uiSub) {
    BrCopyString(m_acName, kNameCapacity, pcName);
}

void BrAttribute::Reset(std::string_view kName, const char16_t* pcWideText, std::uint32_t uiLength) {
    Rename(kName);
    m_kValue.AssignWideText(1, 2, pcWideText, uiLength);
}

void BrAttribute::ResetUtf8(std::string_view kName, const char* pcUtf8, std::uint32_t uiBytes) {
    Rename(kName);
    m_kValue.AssignUtf8AsWideText(1, 2, pcUtf8, uiBytes);
}

void BrAttribute::Reset(std::string_view kName, const BrVariant& kValue) {
    Rename(kName);
    m_kValue.Assign(kValue);
}

BrVariant* BrAttributeList::Find(const BrList<BrAttribute>& kList, const char* pcName, BrVariant* pkDefault) {
    for (auto* pkNode = kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (BrString::EqualsIgnoreCase(pkNode->m_pkValue->GetName(), pcName)) {
            return &pkNode->m_pkValue->GetValue();
        }
    }
    return pkDefault;
}
