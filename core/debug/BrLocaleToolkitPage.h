#pragma once
// The "Locale Toolkit" debug page: one button per known language, and a clicked button
// switches to its language. The localisation manager decides what the page shows; the page
// only lends it its buttons.

#include "core/debug/BrDebugPage.h"

class BrLocaleManager;

class BrLocaleToolkitPage final : public BrDebugPage {
public:
    // Serves the given manager, or the global one (as it is when the page opens) for null.
    explicit BrLocaleToolkitPage(BrLocaleManager* pkManager = nullptr);

    void OnOpen() override;
    void OnItemClicked(const char* pcItemName) override;

private:
    BrLocaleManager* GetManager() const;
    static void AddToolkitButton(void* pvPage, const char* pcName, const char* pcLabel, std::uint32_t uiColumn,
                                 std::uint32_t uiRow);

    BrLocaleManager* m_pkManager;
};
