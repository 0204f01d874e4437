/*
 * Switches the collision library on and off as one unit. A hook object built during static
 * initialisation hands over the start-up and shut-down functions, and they call StartUp and
 * ShutDown. The flag s_bStarted guards both, so the tables, the stream creator and the maker
 * pointers change together. Other code reaches the file-local makers through the getters and has
 * to allow for null.
 */
#include "engine/collision/library/NiCollisionLibrary.h"

#include "engine/collision/contact/NiVolumeContactTable.h"
#include "engine/collision/data/NiCollisionData.h"
#include "engine/collision/intersect/NiVolumeTestTable.h"
#include "engine/collision/shapes/NiOrientedBox.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiVolumeCreateTable.h"
#include "engine/core/library/NiLibraryHook.h"
#include "engine/core/stream/NiObjectStream.h"

// Constant initialisation gives the count its value before any hook constructor, here or in
// another file, can use it.
constinit std::uint32_t NiCollisionLibrary::ms_uiHookCount = 0;

namespace {

constinit bool s_bStarted = false;
NiCollisionLibrary::SharedSphereMaker s_pfnSharedSphereMaker = nullptr;
NiCollisionLibrary::SphereMaker s_pfnSphereMaker = nullptr;
NiCollisionLibrary::BoxMaker s_pfnBoxMaker = nullptr;

// Each call overwrites the previous sphere: two results are the same pointer and both show the
// second sphere. Use MakeSphere when two must exist at once.
NiSphereVolume* MakeSharedSphere(const NiVec3& kCenter, float fRadius) {
    static NiSphereVolume s_kShared(NiVec3::ZERO, 1.0f);
    s_kShared.SetSphere(kCenter, fRadius);
    return &s_kShared;
}

NiSphereVolume* MakeSphere(const NiVec3& kCenter, float fRadius) {
    return new NiSphereVolume(kCenter, fRadius);
}

NiBoxVolume* MakeFittedBox(std::uint16_t usCount, const NiVec3* pkPoints) {
    if (usCount == 0 || pkPoints == nullptr) return nullptr;
    NiOrientedBox kBox;
    kBox.FitPoints(usCount, pkPoints);
    return new NiBoxVolume(kBox);
}

const NiLibraryHook kHook(NiCollisionLibrary::ms_uiHookCount, NiStaticData::RANK_COLLISION, &NiCollisionLibraryStartup,
                          &NiCollisionLibraryShutdown);

}  // namespace

// Named by the library's link options so that every program linking the library keeps
// this object, and with it the hook above.
extern "C" void caremont_engine_collision_library_anchor() {}

void NiCollisionLibrary::StartUp() {
    if (s_bStarted) return;
    // Set before the work, so a nested call would return at once.
    s_bStarted = true;
    NiObjectStream::RegisterCreator("NiCollisionData", &NiCollisionData::CreateForStream);
    NiVolumeCreateTable::Fill();
    NiVolumeTestTable::Fill();
    NiVolumeContactTable::Fill();
    // Published last: by the time a maker is non-null, the tables above are filled.
    s_pfnSharedSphereMaker = &MakeSharedSphere;
    s_pfnSphereMaker = &MakeSphere;
    s_pfnBoxMaker = &MakeFittedBox;
}

void NiCollisionLibrary::ShutDown() {
    if (!s_bStarted) return;
    s_bStarted = false;
    // The name must be the one StartUp registered.
    NiObjectStream::UnregisterCreator("NiCollisionData");
    NiVolumeCreateTable::Clear();
    NiVolumeTestTable::Clear();
    NiVolumeContactTable::Clear();
    s_pfnSharedSphereMaker = nullptr;
    s_pfnSphereMaker = nullptr;
    s_pfnBoxMaker = nullptr;
}

bool NiCollisionLibrary::IsStarted() {
    return s_bStarted;
}

void NiCollisionLibrary::Hook() {
    // Shares its count with the static hook above, so the pair is registered once whichever is
    // constructed first.
    const NiLibraryHook kCallHook(ms_uiHookCount, NiStaticData::RANK_COLLISION, &NiCollisionLibraryStartup,
                                  &NiCollisionLibraryShutdown);
}

NiCollisionLibrary::SharedSphereMaker NiCollisionLibrary::GetSharedSphereMaker() {
    return s_pfnSharedSphereMaker;
}

NiCollisionLibrary::SphereMaker NiCollisionLibrary::GetSphereMaker() {
    return s_pfnSphereMaker;
}

NiCollisionLibrary::BoxMaker NiCollisionLibrary::GetBoxMaker() {
    return s_pfnBoxMaker;
}

void NiCollisionLibraryStartup() {
    NiCollisionLibrary::StartUp();
}

void NiCollisionLibraryShutdown() {
    NiCollisionLibrary::ShutDown();
}
