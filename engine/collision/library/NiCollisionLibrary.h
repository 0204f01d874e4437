#pragma once
// The collision library: its start-up registers the stream creator of the collision data,
// fills the create-by-kind table of the bounding volumes and the four dispatch tables of
// the intersection tests and contact queries, and publishes the volume makers; its
// shut-down takes all of that back. It is the last of the further engine libraries.
//
// Any program that links the library registers it before its entry runs: the library's
// target makes the linker keep the object that holds the hook.

#include <cstdint>

class NiBoxVolume;
class NiCollisionVolume;
class NiSphereVolume;
class NiVec3;

class NiCollisionLibrary {
public:
    // Writes the sphere into one shared volume and returns it; never delete it.
    using SharedSphereMaker = NiSphereVolume* (*)(const NiVec3& kCenter, float fRadius);
    // A new volume the caller owns.
    using SphereMaker = NiSphereVolume* (*)(const NiVec3& kCenter, float fRadius);
    // A new box fitted to the points, the caller owns it; null for no points.
    using BoxMaker = NiBoxVolume* (*)(std::uint16_t usCount, const NiVec3* pkPoints);

    // Each does nothing when the library is already in the state asked for.
    static void StartUp();
    static void ShutDown();
    static bool IsStarted();
    // Registers the start-up and shut-down pair with NiStaticData the first time it runs.
    static void Hook();

    // Null until start-up and after shut-down.
    static SharedSphereMaker GetSharedSphereMaker();
    static SphereMaker GetSphereMaker();
    static BoxMaker GetBoxMaker();

    static std::uint32_t ms_uiHookCount;

    NiCollisionLibrary() = delete;
};

void NiCollisionLibraryStartup();
void NiCollisionLibraryShutdown();
