/*
 * Loads shader code that is compiled already, so producing it is a plain copy of bytes from a file
 * or a buffer into the result. The public loaders hand their arguments to the base class's
 * kindless helpers. A file that fails to load is reported to the shader registry and leaves the
 * result empty.
 */
#include "engine/render/shaders/NiD3DCompiledProgramCreator.h"

#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/core/system/NiFileObject.h"

namespace {

// Far beyond any shader's token stream; a larger file is not shader code.
constexpr unsigned int kMaxCodeBytes = 1u << 24;

}  // namespace

bool NiD3DCompiledProgramCreator::ProduceCodeFromFile(Kind, const char*, const char* pcPath, const char*,
                                                      const char*, gfx::GfxShaderCode& rkCode) {
    // Starting from a fresh result drops messages or a constant table left from an earlier use.
    rkCode = gfx::GfxShaderCode();
    NiFileObject kFile(pcPath, NI_FILE_READ, 0);
    const unsigned int uiSize = kFile.IsGood() ? kFile.GetSize() : 0;
    bool bRead = kFile.IsGood() && uiSize <= kMaxCodeBytes;
    if (bRead) {
        rkCode.m_kCode.resize(uiSize);
        // A file that reads short is refused rather than kept with zeros in place of code.
        bRead = uiSize == 0 || kFile.Read(rkCode.m_kCode.data(), uiSize) == uiSize;
    }
    if (!bRead) {
        // Bytes of a partial read must not be taken for code by a caller that looks at the result.
        rkCode.m_kCode.clear();
        NiShaderRegistry::ReportError(1, false, "Invalid shader file %s\n", pcPath);
    }
    return bRead;
}

bool NiD3DCompiledProgramCreator::ProduceCodeFromBuffer(Kind, const void* pvBuffer, std::uint32_t uiLength,
                                                        const char*, const char*, gfx::GfxShaderCode& rkCode) {
    rkCode = gfx::GfxShaderCode();
    const auto* pucBuffer = static_cast<const std::uint8_t*>(pvBuffer);
    // The bytes are copied, so the caller may free its buffer afterwards.
    rkCode.m_kCode.assign(pucBuffer, pucBuffer + uiLength);
    return true;
}

bool NiD3DCompiledProgramCreator::LoadCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode) {
    return LoadKindlessCodeFromFile(pcFileName, rkCode);
}

bool NiD3DCompiledProgramCreator::LoadCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                     gfx::GfxShaderCode& rkCode) {
    return LoadKindlessCodeFromBuffer(pvBuffer, uiLength, rkCode);
}
