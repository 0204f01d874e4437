#include "shell/maker/BrStartUp.h"

#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/logging/BrLogManager.h"
#include "core/memory/BrMemoryManager.h"
#include "shell/maker/BrApplication.h"

namespace {

BrGameHooks* g_pkGameHooks = nullptr;

void DestroyServices() {
    DestroyKeyCharSource();
    BrDestroyEventSources();
    BrDestroyLogManager();
}

}  // namespace

void BrSetGameHooks(BrGameHooks* pkHooks) { g_pkGameHooks = pkHooks; }

BrGameHooks* BrGetGameHooks() { return g_pkGameHooks; }

void BrFormatLogName(char* pcBuffer, const std::tm& kLocalTime) {
    BrLogManager::FormatLogFileName(pcBuffer, kLocalTime.tm_year + 1900, kLocalTime.tm_mon, kLocalTime.tm_mday,
                                    kLocalTime.tm_hour, kLocalTime.tm_min, kLocalTime.tm_sec);
}

BrApplication* BrStartUp() {
    BrCreateLogManager();
    BrCreateEventSources();
    CreateKeyCharSource();
    BrApplication* pkApp = g_pkGameHooks ? g_pkGameHooks->Create() : nullptr;
    if (!pkApp) {
        // Nothing else would take these down again.
        DestroyServices();
        return nullptr;
    }
    const std::time_t kNow = std::time(nullptr);
    std::tm kLocal{};
    localtime_r(&kNow, &kLocal);
    char acLogName[256];
    BrFormatLogName(acLogName, kLocal);
    if (g_pkLogManager) g_pkLogManager->OpenLogFile(acLogName);
    BrMemoryManager::Get()->StartListening();
    return pkApp;
}
