/*
 * Turns shader assembly text, from a file or from memory, into device code with the graphics
 * layer's assembler. The two producing overrides do the assembling; the public loaders hand their
 * arguments to the base class's kindless helpers. Success leaves the code alone in the result, and
 * failure sends the assembler's messages to the shader registry and returns false.
 */
#include "engine/render/shaders/NiD3DAssemblyProgramCreator.h"

#include "engine/core/shader/NiShaderRegistry.h"

namespace {

// The substitute text keeps the report readable when the assembler failed without a message.
const char* ErrorsOf(const gfx::GfxShaderCode& rkCode) {
    return rkCode.m_kErrors.empty() ? "NONE REPORTED" : rkCode.m_kErrors.c_str();
}

// The caller gets the code alone.
void KeepCodeOnly(gfx::GfxShaderCode& rkCode) {
    rkCode.m_kErrors.clear();
    rkCode.m_spConstantTable.Reset();
}

}  // namespace

bool NiD3DAssemblyProgramCreator::ProduceCodeFromFile(Kind, const char* pcFileName, const char* pcPath, const char*,
                                                      const char*, gfx::GfxShaderCode& rkCode) {
    if (gfx::Succeeded(gfx::GetShaderCompiler().AssembleFile(pcPath, AssemblerFlags(), rkCode))) {
        KeepCodeOnly(rkCode);
        return true;
    }
    // The report names pcFileName, the name that was asked for, although the assembler opened
    // pcPath.
    NiShaderRegistry::ReportError(1, false, "Failed to assemble shader %s\nError: %s\n", pcFileName, ErrorsOf(rkCode));
    return false;
}

bool NiD3DAssemblyProgramCreator::ProduceCodeFromBuffer(Kind, const void* pvBuffer, std::uint32_t uiLength,
                                                        const char*, const char*, gfx::GfxShaderCode& rkCode) {
    if (gfx::Succeeded(gfx::GetShaderCompiler().AssembleMemory(pvBuffer, uiLength, AssemblerFlags(), rkCode))) {
        KeepCodeOnly(rkCode);
        return true;
    }
    NiShaderRegistry::ReportError(1, false, "Failed to assemble shader from memory\nError: %s\n", ErrorsOf(rkCode));
    return false;
}

bool NiD3DAssemblyProgramCreator::LoadCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode) {
    return LoadKindlessCodeFromFile(pcFileName, rkCode);
}

bool NiD3DAssemblyProgramCreator::LoadCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                     gfx::GfxShaderCode& rkCode) {
    return LoadKindlessCodeFromBuffer(pvBuffer, uiLength, rkCode);
}
