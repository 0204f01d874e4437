#include "core/events/BrClock.h"

void BrClock::Advance(float fRawDelta) {
    m_fRawDelta = fRawDelta;
    m_fScaledDelta = m_fTimeScale * fRawDelta;
    m_pkCursor = m_kListeners.GetFirst();
    while (m_pkCursor != nullptr) {
        BrList<BrListener>::Node* pkNode = m_pkCursor;
        m_pkCursor = pkNode->m_pkNext;
        pkNode->m_pkValue->OnEvent(this);
    }
}

void BrClock::RemoveListener(BrListener* pkListener) {
    BrList<BrListener>::Node* pkNode = m_kListeners.Find(pkListener);
    if (pkNode == nullptr) {
        return;
    }
    if (pkNode == m_pkCursor) {
        m_pkCursor = pkNode->m_pkNext;
    }
    m_kListeners.Remove(pkNode);
}
