/*
 * Keeps the moving emitters as listeners of one event source and passes the frame time to them.
 */
#include "shell/sound/BrMovingEmitterSource.h"

#include "shell/sound/BrSoundEmitter.h"

BrMovingEmitterSource* g_pkMovingEmitterSource = nullptr;

void BrMovingEmitterSource::AddEmitter(BrSoundEmitter* pkEmitter) { m_kListeners.PushFront(pkEmitter); }

void BrMovingEmitterSource::RemoveEmitter(BrSoundEmitter* pkEmitter) { RemoveListener(pkEmitter); }

void BrMovingEmitterSource::Raise(float fDelta) {
    // Stored before Notify, which takes no argument.
    m_fDelta = fDelta;
    Notify();
}
