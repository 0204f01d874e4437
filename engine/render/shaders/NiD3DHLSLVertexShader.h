#pragma once
// A vertex program made from high-level shader code: it keeps its entry point, profile and
// the code's constant table, and sets constants by variable name.

#include "engine/render/shaders/NiD3DVertexProgram.h"
#include "platform/gfx/GfxConstantTable.h"

class NiD3DHLSLVertexShader : public NiD3DVertexProgram {
public:
    explicit NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer) : NiD3DVertexProgram(pkRenderer) {}
    ~NiD3DHLSLVertexShader() override;

    bool SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                 std::uint32_t uiRegisterCount) override;
    // Entries of mapping codes 33 to 36 hold matrices transposed already and are written as
    // they are.
    bool SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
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
