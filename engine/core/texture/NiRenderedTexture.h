#pragma once
// The kind of textures a renderer draws into. The engine core knows it by its type only:
// nothing here makes one.

#include "engine/core/texture/NiTexture.h"

class NiRenderedTexture : public NiTexture {
public:
    NI_DECLARE_TYPE

protected:
    NiRenderedTexture() = default;
};
