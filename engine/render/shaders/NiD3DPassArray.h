#pragma once
// A shader's passes: a counted array (storing adds a reference, clearing drops one, and the
// last reference releases the pass) with a growth step fixed when it is made.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiPointer.h"
#include "engine/render/shaders/NiD3DShaderPass.h"

#include <cstdint>

class NiD3DPassArray : public NiTArray<NiPointer<NiD3DShaderPass>> {
public:
    NiD3DPassArray(std::uint32_t uiCapacity, std::uint32_t uiGrowStep) : NiTArray(uiCapacity, uiGrowStep) {}

    // Keeps the first `uiSize` entries and releases the passes cut off; entries added below
    // the new size are empty.
    void SetSize(std::uint32_t uiSize) {
        while (GetSize() > uiSize) RemoveAt(GetSize() - 1);
        if (uiSize > GetSize()) {
            if (uiSize > GetCapacity()) SetCapacity(uiSize);
            SetAt(uiSize - 1, nullptr);
        }
    }
};
