/*
 * Keeps one process-wide factory slot and makes each audio system through it, or through OpenAL
 * while the slot is empty.
 */
#include "platform/audio/AudioSystemFactory.h"

#include <utility>

#include "platform/audio/al/OpenAlAudioSystem.h"

namespace platform {

namespace {

AudioSystemFactory& InstalledFactory() {
    // Constructed on the first call, so even a static initialiser elsewhere may install a factory.
    static AudioSystemFactory s_factory;
    return s_factory;
}

}  // namespace

std::unique_ptr<AudioSystem> CreateAudioSystem() {
    const AudioSystemFactory& factory = InstalledFactory();
    return factory ? factory() : std::make_unique<OpenAlAudioSystem>();
}

void SetAudioSystemFactory(AudioSystemFactory factory) { InstalledFactory() = std::move(factory); }

}  // namespace platform
