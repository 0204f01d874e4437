#include "engine/core/texture/NiTexture.h"


NI_IMPLEMENT_TYPE(NiTexture, NiObjectNET);

constinit const NiTexturePrefs NiTexture::DefaultPrefs{};
constinit NiTexture* NiTexture::ms_pkHead = nullptr;
constinit NiTexture* NiTexture::ms_pkTail = nullptr;

NiEngineLock& NiTexture::GetListLock() {
    static NiEngineLock s_kLock;
    return s_kLock;
}

NiTexture::NiTexture() {
    NiEngineLockGuard kGuard(GetListLock());
    m_pkPrev = ms_pkTail;
    if (ms_pkTail) {
        ms_pkTail->m_pkNext = this;
    } else {
        ms_pkHead = this;
    }
    ms_pkTail = this;
}

NiTexture::~NiTexture() {
    SetRendererData(nullptr);
    NiEngineLockGuard kGuard(GetListLock());
    (m_pkPrev ? m_pkPrev->m_pkNext : ms_pkHead) = m_pkNext;
    (m_pkNext ? m_pkNext->m_pkPrev : ms_pkTail) = m_pkPrev;
}

void NiTexture::SetRendererData(RendererData* pkData) {
    if (pkData == m_pkRendererData) return;
    delete m_pkRendererData;
    m_pkRendererData = pkData;
}

void NiTexture::FillClone(NiTexture* pkClone, NiCloneContext& kContext) {
    NiObjectNET::FillClone(pkClone, kContext);
    pkClone->m_kPrefs = m_kPrefs;
}
