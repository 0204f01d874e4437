#pragma once
// The particle library: its start-up registers the stream creators of the 51 particle
// classes in a fixed order, its shut-down takes them back in the same order. It is the
// second of the further engine libraries (NiStaticData ranks), after the animation
// library.
//
// Any program that links the library registers it before its entry runs: the library's
// target makes the linker keep the object that holds the hook.

#include <cstdint>

class NiParticleLibrary {
public:
    // Each does nothing when the library is already in the state asked for.
    static void StartUp();
    static void ShutDown();
    static bool IsStarted();
    // Registers the start-up and shut-down pair with NiStaticData the first time it runs.
    static void Hook();

    // The class names in registration order. A class not built yet has no creator and is
    // left out of the registration.
    static std::uint32_t GetCreatorCount();
    static const char* GetCreatorName(std::uint32_t uiIndex);
    static bool HasCreator(std::uint32_t uiIndex);

    static std::uint32_t ms_uiHookCount;

    NiParticleLibrary() = delete;
};

void NiParticleLibraryStartup();
void NiParticleLibraryShutdown();
