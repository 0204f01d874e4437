#pragma once
// A vertex shader program: the device vertex shader made from its code (the program owns
// that reference), the usage and declaration values given to shader creation, and whether
// it runs in software vertex processing.

#include "engine/render/shaders/NiD3DProgram.h"
#include "platform/gfx/GfxVertexProgram.h"

class NiD3DVertexProgram : public NiD3DProgram {
public:
    explicit NiD3DVertexProgram(NiDX9Renderer* pkRenderer) : NiD3DProgram(pkRenderer) {}
    // Leaves the loader's table and lets the renderer drop the device shader.
    ~NiD3DVertexProgram() override;

    bool SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                 std::uint32_t uiRegisterCount) override;
    bool SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                      const std::uint16_t* pusIndices) override;

    virtual std::uint32_t GetUsage() const { return m_uiUsage; }
    virtual void SetUsage(std::uint32_t uiUsage) { m_uiUsage = uiUsage; }
    virtual gfx::GfxVertexProgram* GetShaderHandle() const { return m_pkShader; }
    // Adopts the reference it is given.
    virtual void SetShaderHandle(gfx::GfxVertexProgram* pkShader);
    virtual std::uint32_t GetVertexDeclaration() const { return m_uiDeclaration; }
    virtual void SetVertexDeclaration(std::uint32_t uiDeclaration) { m_uiDeclaration = uiDeclaration; }
    virtual bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }
    virtual void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVertexProcessing = bSoftware; }
    // The renderer drops the device shader (or the program does when it has no renderer).
    virtual void ReleaseShader();
    // Asks the program loader to remake the device shader; false without a loader.
    virtual bool RestoreShader();

private:
    bool m_bSoftwareVertexProcessing = false;
    std::uint32_t m_uiUsage = 0;
    gfx::GfxVertexProgram* m_pkShader = nullptr;
    std::uint32_t m_uiDeclaration = 0;
};
