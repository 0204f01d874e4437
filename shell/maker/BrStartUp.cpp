/*
 * Brings up the log, event and key-character services before asking the game's hooks for the
 * application, so its constructor can already use them. The hooks are not owned and must outlive
 * the run, because the entry calls them again after teardown.
 */
#include "shell/maker/BrStartUp.h"

#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/logging/BrLogManager.h"
#include "core/memory/BrMemoryManager.h"
#include "shell/maker/BrApplication.h"

#include <cstddef>

namespace {

BrGameHooks* g_pkGameHooks = nullptr;

constexpr std::size_t kLogNameCapacity = 256;

// Runs only when no application was made; otherwise BrApplication's destructor makes these same
// calls.
void DestroyServices() {
    DestroyKeyCharSource();
    BrDestroyEventSources();
    BrDestroyLogManager();
}

// The log file is named for the local time of the start.
void OpenLogNamedForNow() {
    if (!g_pkLogManager) return;
    const std::time_t kNow = std::time(nullptr);
    std::tm kLocal{};
    localtime_r(&kNow, &kLocal);
    char acLogName[kLogNameCapacity];
    BrFormatLogName(acLogName, kLocal);
    g_pkLogManager->OpenLogFile(acLogName);
}

}  // namespace

void BrSetGameHooks(BrGameHooks* pkHooks) { g_pkGameHooks = pkHooks; }

BrGameHooks* BrGetGameHooks() { return g_pkGameHooks; }

void BrFormatLogName(char* pcBuffer, const std::tm& kLocalTime) {
    // tm_year counts from 1900, so 124 becomes 2024.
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
    OpenLogNamedForNow();
    BrMemoryManager::Get()->StartListening();
    return pkApp;
}
