#pragma once
// Makes programs from compiled shader code (".vso" and ".pso" files): the whole file, with
// no header, is the device token stream.

#include "engine/render/shaders/NiD3DProgramCreator.h"

class NiD3DCompiledProgramCreator : public NiD3DProgramCreator {
public:
    // "Invalid shader file %s\n" (with the found path) for a file that cannot be opened or
    // reads short.
    bool LoadCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode) override;
    bool LoadCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength, gfx::GfxShaderCode& rkCode) override;

protected:
    bool ProduceCodeFromFile(Kind eKind, const char* pcFileName, const char* pcPath, const char* pcEntryPoint,
                             const char* pcProfile, gfx::GfxShaderCode& rkCode) override;
    bool ProduceCodeFromBuffer(Kind eKind, const void* pvBuffer, std::uint32_t uiLength, const char* pcEntryPoint,
                               const char* pcProfile, gfx::GfxShaderCode& rkCode) override;
};
