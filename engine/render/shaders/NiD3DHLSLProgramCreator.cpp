/*
 * Compiles high-level shader source, from a file or from memory, and fits the resulting programs
 * out for constant sets by name. The creator makes the empty program, fills in a missing entry
 * point and profile, compiles, and then hands the texts and the constant table to the program.
 * After a program is recreated, its table is read again from the code it kept. A failed compile
 * goes to the shader registry as an error and returns false.
 */
#include "engine/render/shaders/NiD3DHLSLProgramCreator.h"

#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/render/shaders/NiD3DHLSLPixelShader.h"
#include "engine/render/shaders/NiD3DHLSLVertexShader.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"

namespace {

// A fresh constant table read from the program's kept code; a failure leaves none.
gfx::GfxPtr<gfx::GfxConstantTable> TableOf(const NiD3DProgram& rkProgram) {
    gfx::GfxPtr<gfx::GfxConstantTable> spTable;
    // Receive passes the empty pointer as the output slot, so a table handed back is owned by
    // spTable.
    if (gfx::Failed(gfx::GetShaderCompiler().GetConstantTable(rkProgram.GetCode(), rkProgram.GetCodeSize(),
                                                               spTable.Receive()))) {
        spTable.Reset();
    }
    return spTable;
}

const char* ErrorsOf(const gfx::GfxShaderCode& rkCode) {
    // The returned text may point into rkCode, so it is valid only while rkCode lives and its
    // errors are unchanged.
    return rkCode.m_kErrors.empty() ? "NONE REPORTED" : rkCode.m_kErrors.c_str();
}

template <class Program>
void KeepDetails(NiD3DHLSLProgram<Program>& rkShader, const char* pcEntryPoint, const char* pcProfile,
                 gfx::GfxShaderCode& rkCode) {
    rkShader.SetEntryPoint(pcEntryPoint);
    rkShader.SetShaderTarget(pcProfile);
    // The program takes its own reference here, so its table outlives rkCode.
    rkShader.SetConstantTable(rkCode.m_spConstantTable.Get());
}

// A plain program handed to this creator has no table to refresh.
template <class Shader, class Program>
void RefreshTable(Program* pkProgram) {
    // The temporary pointer from TableOf lives to the end of this statement, long enough for
    // SetConstantTable to take its own reference. If the table could not be read, null is stored
    // and later sets by name return false.
    if (auto* pkShader = dynamic_cast<Shader*>(pkProgram)) pkShader->SetConstantTable(TableOf(*pkProgram).Get());
}

}  // namespace

NiD3DVertexProgram* NiD3DHLSLProgramCreator::NewVertexProgram() const {
    return new NiD3DHLSLVertexShader(GetBinding().m_pkRenderer);
}

NiD3DPixelProgram* NiD3DHLSLProgramCreator::NewPixelProgram() const {
    return new NiD3DHLSLPixelShader(GetBinding().m_pkRenderer);
}

void NiD3DHLSLProgramCreator::ChooseEntryAndProfile(Kind eKind, const char*& rpcEntryPoint,
                                                    const char*& rpcProfile) const {
    // Arguments the caller gave are left alone. With both null and Kind::VERTEX, the result is
    // "main" and the device's vertex profile.
    if (!rpcEntryPoint) rpcEntryPoint = "main";
    if (rpcProfile) return;
    gfx::GfxDevice* pkDevice = GetBinding().m_spDevice.Get();
    // Without a bound device the profile stays null, as there is nothing to ask for one.
    if (!pkDevice) return;
    rpcProfile = eKind == Kind::VERTEX ? gfx::GfxShaderCompiler::GetVertexShaderProfile(*pkDevice)
                                       : gfx::GfxShaderCompiler::GetPixelShaderProfile(*pkDevice);
}

bool NiD3DHLSLProgramCreator::ProduceCodeFromFile(Kind, const char* pcFileName, const char* pcPath,
                                                  const char* pcEntryPoint, const char* pcProfile,
                                                  gfx::GfxShaderCode& rkCode) {
    // The path opens the file, while the shorter file name serves the error text.
    if (gfx::Succeeded(
            gfx::GetShaderCompiler().CompileFile(pcPath, pcEntryPoint, pcProfile, GetToolFlags(), rkCode))) {
        return true;
    }
    NiShaderRegistry::ReportError(1, false, "Failed to compile shader %s in file %s\nError: %s\n", pcEntryPoint,
                                  pcFileName, ErrorsOf(rkCode));
    return false;
}

bool NiD3DHLSLProgramCreator::ProduceCodeFromBuffer(Kind, const void* pvBuffer, std::uint32_t uiLength,
                                                    const char* pcEntryPoint, const char* pcProfile,
                                                    gfx::GfxShaderCode& rkCode) {
    if (gfx::Succeeded(gfx::GetShaderCompiler().CompileMemory(pvBuffer, uiLength, pcEntryPoint, pcProfile,
                                                              GetToolFlags(), rkCode))) {
        return true;
    }
    // The text says "assemble" although the source is compiled; it is kept as it was.
    NiShaderRegistry::ReportError(1, false, "Failed to assemble shader %s from memory\nError: %s\n", pcEntryPoint,
                                  ErrorsOf(rkCode));
    return false;
}

void NiD3DHLSLProgramCreator::KeepSourceDetails(NiD3DVertexProgram* pkProgram, const char* pcEntryPoint,
                                                const char* pcProfile, gfx::GfxShaderCode& rkCode) const {
    // The cast is unchecked: the program must be one that NewVertexProgram made, whereas
    // AfterRecreate tests the type because it may get a plain program.
    KeepDetails(*static_cast<NiD3DHLSLVertexShader*>(pkProgram), pcEntryPoint, pcProfile, rkCode);
}

void NiD3DHLSLProgramCreator::KeepSourceDetails(NiD3DPixelProgram* pkProgram, const char* pcEntryPoint,
                                                const char* pcProfile, gfx::GfxShaderCode& rkCode) const {
    KeepDetails(*static_cast<NiD3DHLSLPixelShader*>(pkProgram), pcEntryPoint, pcProfile, rkCode);
}

void NiD3DHLSLProgramCreator::AfterRecreate(NiD3DVertexProgram* pkProgram) const {
    RefreshTable<NiD3DHLSLVertexShader>(pkProgram);
}

void NiD3DHLSLProgramCreator::AfterRecreate(NiD3DPixelProgram* pkProgram) const {
    RefreshTable<NiD3DHLSLPixelShader>(pkProgram);
}
