/*
 * Forwards pixel constant sets to the by-name setters of NiD3DProgram, giving them the pixel
 * register file and the held constant table; without a table both sets return false.
 */
#include "engine/render/shaders/NiD3DHLSLPixelShader.h"

NiD3DHLSLPixelShader::~NiD3DHLSLPixelShader() = default;

bool NiD3DHLSLPixelShader::SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                    std::uint32_t) {
    // The caller's register count is ignored; the variable's description in the table sets it.
    return SetNamedConstant(RegisterFile::PIXEL, Table(), "NiD3DHLSLPixelShader::SetPixelShaderConstant",
                            pkEntry, pvData);
}

bool NiD3DHLSLPixelShader::SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                         std::uint32_t uiElements,
                                                         std::uint32_t uiRegistersPerElement,
                                                         const std::uint16_t* pusIndices) {
    // The final false makes entries marked as transposed go the whole-matrix way too.
    return SetNamedConstantArray(RegisterFile::PIXEL, Table(),
                                 "NiD3DHLSLPixelShader::SetPixelShaderConstantArray", pkEntry, pvData, uiElements,
                                 uiRegistersPerElement, pusIndices, false);
}
