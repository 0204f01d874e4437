/*
 * Keeps one shared source of typed characters, made on first request; the character is stored
 * before the pass so that listeners read the new one.
 */
#include "core/events/BrKeyCharSource.h"

#include "core/memory/BrAlloc.h"

BrKeyCharSource* g_pkKeyCharSource = nullptr;

void BrKeyCharSource::Raise(char16_t cCharacter) {
    m_cCharacter = cCharacter;
    NotifyTakingNextFirst();
}

BrKeyCharSource* CreateKeyCharSource() {
    if (g_pkKeyCharSource == nullptr) {
        g_pkKeyCharSource = BrNew<BrKeyCharSource>(1, 3);
    }
    return g_pkKeyCharSource;
}

void DestroyKeyCharSource() {
    BrDeleteObject(1, 3, g_pkKeyCharSource);
}
