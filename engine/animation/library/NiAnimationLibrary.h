#pragma once
// The animation library: its start-up registers the stream creators of the animation
// classes and the post-load conversion of old animation data; its shut-down takes them
// back. It is the first of the further engine libraries (NiStaticData ranks).
//
// Any program that links the library registers it before its entry runs: the library's
// target makes the linker keep the object that holds the hook, whether or not the program
// names an animation class.

#include <cstdint>

class NiObject;
class NiObjectStream;

class NiAnimationLibrary {
public:
    // Each does nothing when the library is already in the state asked for.
    static void Startup();
    static void Shutdown();
    static bool IsStarted();

    // Class names the library answers to once every animation class is built, aliases
    // included, in registration order. A name whose class is not built yet has no creator
    // and is left out of the registration.
    static std::uint32_t GetCreatorCount();
    static const char* GetCreatorName(std::uint32_t uiIndex);
    static bool HasCreator(std::uint32_t uiIndex);

    // Run by the stream after every load: converts the animation data of files older than
    // 10.1.0.104 under top-level named objects.
    static void ConvertOldAnimationData(NiObjectStream& kStream, NiObject* pkTopLevelObject);

    static std::uint32_t ms_uiHookCount;

    NiAnimationLibrary() = delete;
};

void NiAnimationLibraryStartup();
void NiAnimationLibraryShutdown();
