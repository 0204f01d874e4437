/*
 * Forwards vertex constant sets to the by-name setters of NiD3DProgram, giving them the vertex
 * register file and the held constant table; without a table both sets return false.
 */
#include "engine/render/shaders/NiD3DHLSLVertexShader.h"

NiD3DHLSLVertexShader::~NiD3DHLSLVertexShader() = default;

bool NiD3DHLSLVertexShader::SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                    std::uint32_t) {
    // The caller's register count is ignored; the variable's description in the table sets it.
    return SetNamedConstant(RegisterFile::VERTEX, Table(), "NiD3DHLSLVertexShader::SetVertexShaderConstant",
                            pkEntry, pvData);
}

bool NiD3DHLSLVertexShader::SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                         std::uint32_t uiElements,
                                                         std::uint32_t uiRegistersPerElement,
                                                         const std::uint16_t* pusIndices) {
    // The final true lets entries marked as transposed skip the transposing step and be written
    // unchanged.
    return SetNamedConstantArray(RegisterFile::VERTEX, Table(),
                                 "NiD3DHLSLVertexShader::SetVertexShaderConstantArray", pkEntry, pvData, uiElements,
                                 uiRegistersPerElement, pusIndices, true);
}
