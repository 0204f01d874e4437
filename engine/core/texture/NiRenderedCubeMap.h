#pragma once
// A rendered texture with six faces; known by its type only.

#include "engine/core/texture/NiRenderedTexture.h"

class NiRenderedCubeMap : public NiRenderedTexture {
public:
    NI_DECLARE_TYPE

protected:
    NiRenderedCubeMap() = default;
};
