/*
 * Hands out input backends from a replaceable factory, falling back to SDL while that factory is
 * empty.
 */
#include "platform/input/InputBackendFactory.h"

#include "platform/input/sdl/SdlInputBackend.h"

#include <utility>

namespace platform {

namespace {

InputBackendFactory& Factory() {
    // Built on first use, so setting a factory works even during static initialisation.
    static InputBackendFactory s_kFactory;
    return s_kFactory;
}

}  // namespace

std::unique_ptr<InputBackend> CreateInputBackend() {
    if (Factory()) return Factory()();
    auto spBackend = std::make_unique<SdlInputBackend>();
    if (!spBackend->IsAvailable()) return nullptr;
    return spBackend;
}

void SetInputBackendFactory(InputBackendFactory factory) { Factory() = std::move(factory); }

}  // namespace platform
