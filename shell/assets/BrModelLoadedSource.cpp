/*
 * The payload is stored before Notify because listeners read it back through GetResource.
 */
#include "shell/assets/BrModelLoadedSource.h"

BrModelLoadedSource* g_pkModelLoadedSource = nullptr;

void BrModelLoadedSource::Raise(BrModelResource* pkResource) {
    m_pkResource = pkResource;
    Notify();
}
