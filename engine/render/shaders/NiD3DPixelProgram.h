#pragma once
// A pixel shader program: the device pixel shader made from its code (the program owns that
// reference).

#include "engine/render/shaders/NiD3DProgram.h"
#include "platform/gfx/GfxPixelProgram.h"

class NiD3DPixelProgram : public NiD3DProgram {
public:
    explicit NiD3DPixelProgram(NiDX9Renderer* pkRenderer) : NiD3DProgram(pkRenderer) {}
    // Leaves the loader's table and lets the renderer drop the device shader.
    ~NiD3DPixelProgram() override;

    bool SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                std::uint32_t uiRegisterCount) override;
    bool SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                     std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                     const std::uint16_t* pusIndices) override;

    virtual gfx::GfxPixelProgram* GetShaderHandle() const { return m_pkShader; }
    // Adopts the reference it is given.
    virtual void SetShaderHandle(gfx::GfxPixelProgram* pkShader);
    // The renderer drops the device shader (or the program does when it has no renderer).
    virtual void ReleaseShader();
    // Asks the program loader to remake the device shader; false without a loader.
    virtual bool RestoreShader();

private:
    gfx::GfxPixelProgram* m_pkShader = nullptr;
};
