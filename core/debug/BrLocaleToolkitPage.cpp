/*
 * Connects a debug page to a locale manager: opening the page hands the manager a callback and the
 * page itself, and item clicks go to the manager by name. With no manager, both do nothing.
 */
#include "core/debug/BrLocaleToolkitPage.h"

#include "core/locale/BrLocaleManager.h"

BrLocaleToolkitPage::BrLocaleToolkitPage(BrLocaleManager* pkManager)
    : BrDebugPage(BrLocaleManager::kToolkitPageName), m_pkManager(pkManager) {}

BrLocaleManager* BrLocaleToolkitPage::GetManager() const {
    // Looked up anew on each call, so no pointer to the global manager is kept.
    return m_pkManager != nullptr ? m_pkManager : BrLocaleManager::Get();
}

void BrLocaleToolkitPage::OnOpen() {
    if (BrLocaleManager* pkManager = GetManager()) {
        pkManager->OpenToolkit(&BrLocaleToolkitPage::AddToolkitButton, this);
    }
}

void BrLocaleToolkitPage::OnItemClicked(const char* pcItemName) {
    if (BrLocaleManager* pkManager = GetManager()) {
        pkManager->OnToolkitItemClicked(pcItemName);
    }
}

void BrLocaleToolkitPage::AddToolkitButton(void* pvPage, const char* pcName, const char* pcLabel,
                                           std::uint32_t uiColumn, std::uint32_t uiRow) {
    static_cast<BrLocaleToolkitPage*>(pvPage)->AddButton(pcName, uiColumn, uiRow, pcLabel);
}
