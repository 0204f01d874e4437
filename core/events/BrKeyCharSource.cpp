#include "core/events/BrKeyCharSource.h"

#include "core/memory/BrAlloc.h"

BrKeyCharSource* g_pkKeyCharSource = nullptr;

void BrKeyCharSource::Raise(char16_t cCharacter) {
    m_cCharacter = cCharacter;
    for (auto* pkNode = m_kListeners.GetFirst(); pkNode != nullptr;) {
        auto* pkNext = pkNode->m_pkNext;
        pkNode->m_pkValue->OnEvent(this);
        pkNode = pkNext;
    }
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
