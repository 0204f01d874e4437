#pragma once
// Raised every frame so that emitters which move carry their 3D channels with them. An
// emitter joins on its first 3D play while not stationary and leaves when it has no 3D
// sound left.

#include "core/events/BrEventSource.h"

class BrSoundEmitter;

class BrMovingEmitterSource final : public BrEventSource {
public:
    // Newest first.
    void AddEmitter(BrSoundEmitter* pkEmitter);
    void RemoveEmitter(BrSoundEmitter* pkEmitter);
    // Stores the frame time, then calls every emitter; an emitter may leave during its call.
    void Raise(float fDelta);

    float GetDelta() const { return m_fDelta; }

private:
    float m_fDelta = 0.0f;
};

extern BrMovingEmitterSource* g_pkMovingEmitterSource;
