#pragma once
// Makes programs from high-level shader source (".hlsl" files): compiled for a profile,
// with "main" as the entry point and the device's highest profile of the kind when none
// is given. The programs keep entry point, profile and the code's constant table.

#include "engine/render/shaders/NiD3DProgramCreator.h"

class NiD3DHLSLProgramCreator : public NiD3DProgramCreator {
protected:
    NiD3DVertexProgram* NewVertexProgram() const override;
    NiD3DPixelProgram* NewPixelProgram() const override;
    void ChooseEntryAndProfile(Kind eKind, const char*& rpcEntryPoint, const char*& rpcProfile) const override;
    bool ProduceCodeFromFile(Kind eKind, const char* pcFileName, const char* pcPath, const char* pcEntryPoint,
                             const char* pcProfile, gfx::GfxShaderCode& rkCode) override;
    bool ProduceCodeFromBuffer(Kind eKind, const void* pvBuffer, std::uint32_t uiLength, const char* pcEntryPoint,
                               const char* pcProfile, gfx::GfxShaderCode& rkCode) override;
    void KeepSourceDetails(NiD3DVertexProgram* pkProgram, const char* pcEntryPoint, const char* pcProfile,
                           gfx::GfxShaderCode& rkCode) const override;
    void KeepSourceDetails(NiD3DPixelProgram* pkProgram, const char* pcEntryPoint, const char* pcProfile,
                           gfx::GfxShaderCode& rkCode) const override;
    void AfterRecreate(NiD3DVertexProgram* pkProgram) const override;
    void AfterRecreate(NiD3DPixelProgram* pkProgram) const override;
};
