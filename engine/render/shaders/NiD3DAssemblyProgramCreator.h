#pragma once
// Makes programs from shader assembly text (".vsh" and ".psh" files); the text names its
// own shader kind and version, so entry point and profile are not used.

#include "engine/render/shaders/NiD3DProgramCreator.h"

class NiD3DAssemblyProgramCreator : public NiD3DProgramCreator {
public:
    bool LoadCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode) override;
    bool LoadCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength, gfx::GfxShaderCode& rkCode) override;

protected:
    bool ProduceCodeFromFile(Kind eKind, const char* pcFileName, const char* pcPath, const char* pcEntryPoint,
                             const char* pcProfile, gfx::GfxShaderCode& rkCode) override;
    bool ProduceCodeFromBuffer(Kind eKind, const void* pvBuffer, std::uint32_t uiLength, const char* pcEntryPoint,
                               const char* pcProfile, gfx::GfxShaderCode& rkCode) override;

private:
    // The assembler takes only the two low flag bits.
    std::uint32_t AssemblerFlags() const { return GetToolFlags() & 0x3u; }
};
