#pragma once
// A shader program: the compiled code of one vertex or pixel shader, kept so that its device
// shader can be thrown away when the device is lost and made again from the same code. A
// program carries the renderer binding it was made with; its constants are written into the
// renderer's constant cache, never straight to the device.

#include "engine/core/object/NiRefObject.h"
#include "engine/render/shaders/NiD3DOwnedText.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>
#include <vector>

class NiD3DConstantCache;
class NiD3DConstantMapEntry;
class NiD3DPixelProgram;
class NiD3DProgramCreator;
class NiD3DStateCache;
class NiD3DVertexProgram;
class NiDX9Renderer;
struct NiD3DModuleBinding;

namespace gfx {
class GfxConstantTable;
}

class NiD3DProgram : public NiRefObject {
public:
    // What remakes lost device shaders and keeps the table of programs by kind; the program
    // loader registers itself. Without one, restoring fails.
    class Loader {
    public:
        virtual bool RestoreVertexProgram(NiD3DVertexProgram* pkProgram) = 0;
        virtual bool RestorePixelProgram(NiD3DPixelProgram* pkProgram) = 0;
        virtual void ForgetVertexProgram(NiD3DVertexProgram* pkProgram) = 0;
        virtual void ForgetPixelProgram(NiD3DPixelProgram* pkProgram) = 0;

    protected:
        ~Loader() = default;
    };
    static void SetLoader(Loader* pkLoader);
    static Loader* GetLoader();

    // The program module's binding; programs themselves use the one they were made with.
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();

    explicit NiD3DProgram(NiDX9Renderer* pkRenderer);
    ~NiD3DProgram() override;
    NiD3DProgram(const NiD3DProgram&) = delete;
    NiD3DProgram& operator=(const NiD3DProgram&) = delete;

    virtual const char* GetName() const { return m_kName.Get(); }
    virtual void SetName(const char* pcName) { m_kName.Set(pcName); }
    virtual const char* GetFileName() const { return m_kFileName.Get(); }
    virtual void SetFileName(const char* pcFileName) { m_kFileName.Set(pcFileName); }
    virtual std::uint32_t GetCodeSize() const { return static_cast<std::uint32_t>(m_kCode.size()); }
    virtual const void* GetCode() const { return m_kCode.empty() ? nullptr : m_kCode.data(); }
    // Copies `uiSize` bytes; none for a null code.
    virtual void SetCode(std::uint32_t uiSize, const void* pvCode);
    virtual NiD3DProgramCreator* GetCreator() const { return m_pkCreator; }
    virtual void SetCreator(NiD3DProgramCreator* pkCreator) { m_pkCreator = pkCreator; }

    // Register-addressed in the program kinds, by variable name in the high-level kinds; false
    // here and for the other kind. `pvData` null means the entry's data; a register count 0
    // the entry's. Array sets take one 16-bit element number per element, or none for 0, 1, ...
    virtual bool SetVertexShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                         std::uint32_t uiRegisterCount);
    virtual bool SetVertexShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                              std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                              const std::uint16_t* pusIndices);
    virtual bool SetPixelShaderConstant(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                        std::uint32_t uiRegisterCount);
    virtual bool SetPixelShaderConstantArray(const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                             std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                             const std::uint16_t* pusIndices);

    // Renderer, its device (reference swapped) and its state cache; null clears all three.
    void BindRenderer(NiDX9Renderer* pkRenderer);
    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    gfx::GfxDevice* GetD3DDevice() const { return m_spDevice.Get(); }
    NiD3DStateCache* GetStateCache() const { return m_pkStateCache; }

    // 3 registers per element for 3 x 4 matrices, 4 for 4 x 4 ones, else 1.
    static std::uint32_t RegistersPerElement(std::uint32_t uiType);

protected:
    enum class RegisterFile { VERTEX, PIXEL };
    NiD3DConstantCache* GetConstantCache() const;
    // Registers of the file the attribute type uses (boolean, integer or float); false for a
    // type no register file takes or a write the cache refuses.
    bool WriteRegisters(RegisterFile eFile, std::uint32_t uiType, std::uint32_t uiFirst, const void* pvData,
                        std::uint32_t uiCount) const;
    bool SetRegisterConstant(RegisterFile eFile, const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                             std::uint32_t uiRegisterCount) const;
    bool SetRegisterConstantArray(RegisterFile eFile, const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                  std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                  const std::uint16_t* pusIndices) const;
    // By variable name through the code's constant table; `pcKind` names the class and
    // operation in the not-found message.
    bool SetNamedConstant(RegisterFile eFile, gfx::GfxConstantTable* pkTable, const char* pcKind,
                          const NiD3DConstantMapEntry* pkEntry, const void* pvData) const;
    // Matrices only. Without an element list the whole array goes through the table's matrix
    // setter, unless the entry's matrices are stored transposed already and the file allows
    // writing them as they are (`bKeepTransposed`).
    bool SetNamedConstantArray(RegisterFile eFile, gfx::GfxConstantTable* pkTable, const char* pcKind,
                               const NiD3DConstantMapEntry* pkEntry, const void* pvData, std::uint32_t uiElements,
                               std::uint32_t uiRegistersPerElement, const std::uint16_t* pusIndices,
                               bool bKeepTransposed) const;

private:
    NiD3DOwnedText m_kName;
    NiD3DOwnedText m_kFileName;
    std::vector<std::uint8_t> m_kCode;
    NiD3DProgramCreator* m_pkCreator = nullptr;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    NiDX9Renderer* m_pkRenderer = nullptr;
    NiD3DStateCache* m_pkStateCache = nullptr;
};
