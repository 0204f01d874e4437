#pragma once
// The constant table of compiled shader code: the program's uniform variables by name, with
// the registers each one occupies. Programs made from high-level code keep one so that a
// constant can be set by its variable name instead of by its register.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

namespace gfx {

class GfxDevice;
struct GfxMatrix4;

// A variable or an element of an array variable; 0 is none.
using GfxConstantHandle = std::uintptr_t;

struct GfxConstantDesc {
    std::uint32_t m_uiRegisterIndex = 0;
    std::uint32_t m_uiRegisterCount = 0;
    // Array elements; 1 for a single variable.
    std::uint32_t m_uiElements = 1;
};

class GfxConstantTable : public GfxRefCounted {
public:
    // The variable called `name` inside `parent` (0: the top level), or 0 when none.
    virtual GfxConstantHandle GetConstantByName(GfxConstantHandle parent, const char* name) = 0;
    // Element `index` of an array variable, or 0 when none.
    virtual GfxConstantHandle GetConstantElement(GfxConstantHandle constant, std::uint32_t index) = 0;
    // Fills up to `count` descriptions (the variable's own first); `count` becomes the number filled.
    virtual GfxResult GetConstantDesc(GfxConstantHandle constant, GfxConstantDesc* descs, std::uint32_t& count) = 0;
    // Writes `count` matrices, each transposed into the registers as column vectors, straight
    // to the device's float registers of the variable.
    virtual GfxResult SetMatrixArray(GfxDevice* device, GfxConstantHandle constant, const GfxMatrix4* matrices,
                                     std::uint32_t count) = 0;
};

}  // namespace gfx
