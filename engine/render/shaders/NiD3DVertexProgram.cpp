/*
 * Passes constant uploads to the base class with the vertex register file selected, and leaves
 * dropping and remaking the device shader to the renderer and the loader, releasing it directly
 * only when there is no renderer.
 */
#include "engine/render/shaders/NiD3DVertexProgram.h"

#include "engine/render/NiDX9Renderer.h"

NiD3DVertexProgram::~NiD3DVertexProgram() {
    if (Loader* pkLoader = GetLoader()) pkLoader->ForgetVertexProgram(this);
    // The qualified name binds the call to this class: an override in a derived class is not run,
    // since that part of the object is already destroyed.
    if (m_pkShader) NiD3DVertexProgram::ReleaseShader();
}

bool NiD3DVertexProgram::SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                 std::uint32_t uiRegisterCount) {
    return SetRegisterConstant(RegisterFile::VERTEX, pkEntry, pvData, uiRegisterCount);
}

bool NiD3DVertexProgram::SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                                      const std::uint16_t* pusIndices) {
    return SetRegisterConstantArray(RegisterFile::VERTEX, pkEntry, pvData, uiElements, uiRegistersPerElement,
                                    pusIndices);
}

void NiD3DVertexProgram::SetShaderHandle(gfx::GfxVertexProgram* pkShader) { m_pkShader = pkShader; }

void NiD3DVertexProgram::ReleaseShader() {
    if (NiDX9Renderer* pkRenderer = GetRenderer()) {
        pkRenderer->ReleaseVertexShader(this);
        return;
    }
    // Reached only without a renderer; clearing the pointer makes a repeated call do nothing.
    if (m_pkShader) m_pkShader->Release();
    m_pkShader = nullptr;
}

bool NiD3DVertexProgram::RestoreShader() {
    Loader* pkLoader = GetLoader();
    return pkLoader && pkLoader->RestoreVertexProgram(this);
}
