#pragma once
// A vertex program made from high-level shader code: it keeps its entry point, profile and
// the code's constant table, and sets constants by variable name.

#include "engine/render/shaders/NiD3DHLSLProgram.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

class NiD3DHLSLVertexShader : public NiD3DHLSLProgram<NiD3DVertexProgram> {
public:
    explicit NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer) : NiD3DHLSLProgram(pkRenderer) {}
    ~NiD3DHLSLVertexShader() override;

    bool SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                 std::uint32_t uiRegisterCount) override;
    // Entries of mapping codes 33 to 36 hold matrices transposed already and are written as
    // they are.
    bool SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                      const std::uint16_t* pusIndices) override;
};
