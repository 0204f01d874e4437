#pragma once
// Maps names to the objects of one scene, for the animation system to find the objects
// its sequences drive. Abstract.

#include "engine/core/object/NiObject.h"

class NiAVObject;

class NiAVObjectPalette : public NiObject {
public:
    NI_DECLARE_TYPE

    NiAVObjectPalette() = default;
    ~NiAVObjectPalette() override = default;

    virtual NiAVObject* FindObject(const char* pcName) = 0;
    virtual void StoreObject(const char* pcName, NiAVObject* pkObject) = 0;
    virtual void SetSceneRoot(NiAVObject* pkRoot) = 0;
    virtual NiAVObject* GetSceneRoot() const = 0;
};
