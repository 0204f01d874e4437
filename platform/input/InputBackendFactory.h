#pragma once
// Where the engine's input system gets its backend: SDL unless a test or tool has put another
// factory in place.

#include <functional>
#include <memory>

#include "platform/input/InputBackend.h"

namespace platform {

using InputBackendFactory = std::function<std::unique_ptr<InputBackend>()>;

// A new backend; null when none can start.
std::unique_ptr<InputBackend> CreateInputBackend();
// Replaces the factory CreateInputBackend uses; an empty factory restores SDL.
void SetInputBackendFactory(InputBackendFactory factory);

}  // namespace platform
