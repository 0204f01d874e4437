#pragma once
// A pixel program made from high-level shader code: it keeps its entry point, profile and
// the code's constant table, and sets constants by variable name.

#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "platform/gfx/GfxConstantTable.h"

class NiD3DHLSLPixelShader : public NiD3DPixelProgram {
public:
    explicit NiD3DHLSLPixelShader(NiDX9Renderer* pkRenderer) : NiD3DPixelProgram(pkRenderer) {}
    ~NiD3DHLSLPixelShader() override;

    bool SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                 std::uint32_t uiRegisterCount) override;
    bool SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                      std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                      const std::uint16_t* pusIndices) override;
    // The constant table goes first.
    void ReleaseShader() override;

    virtual const char* GetEntryPoint() const { return m_kEntryPoint.Get(); }
    virtual void SetEntryPoint(const char* pcEntryPoint) { m_kEntryPoint.Set(pcEntryPoint); }
    virtual const char* GetShaderTarget() const { return m_kProfile.Get(); }
    virtual void SetShaderTarget(const char* pcProfile) { m_kProfile.Set(pcProfile); }
    virtual gfx::GfxConstantTable* GetConstantTable() const { return m_spTable.Get(); }
    // Takes a reference and drops the old one.
    virtual void SetConstantTable(gfx::GfxConstantTable* pkTable) {
        m_spTable = gfx::GfxPtr<gfx::GfxConstantTable>::Share(pkTable);
    }

private:
    NiD3DOwnedText m_kEntryPoint;
    NiD3DOwnedText m_kProfile;
    gfx::GfxPtr<gfx::GfxConstantTable> m_spTable;
};
