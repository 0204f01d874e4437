#pragma once
// What a game does with a loaded NIF graph, in one place for the NIF fuzz target and the
// corpus replay test: every top-level scene object is brought to two times (controllers
// running) with its world rebuilt, every top-level object is cloned and compared with its
// clone and with itself, and the whole graph is saved and the save loaded back.

#include "engine/core/object/NiObject.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>

namespace fuzz_support {

// False when saving the loaded graph failed or its save did not load back.
inline bool UseLoadedGraph(NiObjectStream& kStream) {
    for (std::uint32_t i = 0; i < kStream.GetTopLevelObjectCount(); ++i) {
        NiObject* pkObject = kStream.GetTopLevelObjectAt(i);
        if (pkObject == nullptr) continue;
        if (auto* pkScene = NiDynamicCast<NiAVObject>(pkObject)) {
            pkScene->RefreshWorld(0.0f, true);
            pkScene->RefreshWorld(1.25f, true);
        }
        NiPointer<NiObject> spClone = pkObject->Duplicate();
        if (spClone) spClone->EqualsObject(pkObject);
        pkObject->EqualsObject(pkObject);
    }
    unsigned char* pucSaved = nullptr;
    std::uint32_t uiSaved = 0;
    if (!kStream.SaveToBuffer(pucSaved, uiSaved)) return false;
    NiObjectStream kAgain;
    const bool bLoaded = kAgain.LoadFromBuffer(pucSaved, uiSaved);
    delete[] pucSaved;
    return bLoaded;
}

}  // namespace fuzz_support
