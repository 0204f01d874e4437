#pragma once
// Where the sound layer gets its audio system: OpenAL Soft unless a test or tool has put
// another factory in place.

#include <functional>
#include <memory>

#include "platform/audio/AudioSystem.h"

namespace platform {

using AudioSystemFactory = std::function<std::unique_ptr<AudioSystem>()>;

// A new system, not yet initialised; null when none can be made.
std::unique_ptr<AudioSystem> CreateAudioSystem();
// Replaces the factory CreateAudioSystem uses; an empty factory restores OpenAL.
void SetAudioSystemFactory(AudioSystemFactory factory);

}  // namespace platform
