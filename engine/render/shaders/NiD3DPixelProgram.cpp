/*
 * Ties a pixel program's device shader to the loader and the renderer, which restore and release
 * it, and sends constant sets to numbered pixel registers.
 */
#include "engine/render/shaders/NiD3DPixelProgram.h"

#include "engine/render/NiDX9Renderer.h"

NiD3DPixelProgram::~NiD3DPixelProgram() {
    // Leaving the loader first keeps it from holding a pointer to a dying program.
    if (Loader* pkLoader = GetLoader()) pkLoader->ForgetPixelProgram(this);
    // The qualified call runs this class's release, as derived parts are already gone. The
    // renderer is still bound here; the base destructor unbinds it afterwards.
    if (m_pkShader) NiD3DPixelProgram::ReleaseShader();
}

bool NiD3DPixelProgram::SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                 std::uint32_t uiRegisterCount) {
    return SetRegisterConstant(RegisterFile::PIXEL, pkEntry, pvData, uiRegisterCount);
}

bool NiD3DPixelProgram::SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                                      const std::uint16_t* pusIndices) {
    return SetRegisterConstantArray(RegisterFile::PIXEL, pkEntry, pvData, uiElements, uiRegistersPerElement,
                                    pusIndices);
}

void NiD3DPixelProgram::SetShaderHandle(gfx::GfxPixelProgram* pkShader) { m_pkShader = pkShader; }

void NiD3DPixelProgram::ReleaseShader() {
    if (NiDX9Renderer* pkRenderer = GetRenderer()) {
        // With a renderer, the handle is left for it to deal with.
        pkRenderer->ReleasePixelShader(this);
        return;
    }
    if (m_pkShader) m_pkShader->Release();
    m_pkShader = nullptr;
}

bool NiD3DPixelProgram::RestoreShader() {
    Loader* pkLoader = GetLoader();
    return pkLoader && pkLoader->RestorePixelProgram(this);
}
