#pragma once
// A pixel program made from high-level shader code: it keeps its entry point, profile and
// the code's constant table, and sets constants by variable name.

#include "engine/render/shaders/NiD3DHLSLProgram.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"

class NiD3DHLSLPixelShader : public NiD3DHLSLProgram<NiD3DPixelProgram> {
public:
    explicit NiD3DHLSLPixelShader(NiDX9Renderer* pkRenderer) : NiD3DHLSLProgram(pkRenderer) {}
    ~NiD3DHLSLPixelShader() override;

    bool SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                 std::uint32_t uiRegisterCount) override;
    bool SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                      const std::uint16_t* pusIndices) override;
};
