#pragma once
// What the high-level vertex and pixel shaders keep over their program kind: the entry
// point and profile they were compiled with, and the code's constant table through which
// they set constants by variable name. Program is NiD3DVertexProgram or NiD3DPixelProgram.

#include "engine/render/shaders/NiD3DOwnedText.h"
#include "platform/gfx/GfxConstantTable.h"

class NiDX9Renderer;

template <class Program>
class NiD3DHLSLProgram : public Program {
public:
    // The constant table goes first.
    void ReleaseShader() override {
        m_spTable.Reset();
        Program::ReleaseShader();
    }

    virtual const char* GetEntryPoint() const { return m_kEntryPoint.Get(); }
    virtual void SetEntryPoint(const char* pcEntryPoint) { m_kEntryPoint.Set(pcEntryPoint); }
    virtual const char* GetShaderTarget() const { return m_kProfile.Get(); }
    virtual void SetShaderTarget(const char* pcProfile) { m_kProfile.Set(pcProfile); }
    virtual gfx::GfxConstantTable* GetConstantTable() const { return m_spTable.Get(); }
    // Takes a reference and drops the old one.
    virtual void SetConstantTable(gfx::GfxConstantTable* pkTable) {
        m_spTable = gfx::GfxPtr<gfx::GfxConstantTable>::Share(pkTable);
    }

protected:
    explicit NiD3DHLSLProgram(NiDX9Renderer* pkRenderer) : Program(pkRenderer) {}

    // The held table, which the constant sets read.
    gfx::GfxConstantTable* Table() const { return m_spTable.Get(); }

private:
    NiD3DOwnedText m_kEntryPoint;
    NiD3DOwnedText m_kProfile;
    gfx::GfxPtr<gfx::GfxConstantTable> m_spTable;
};
