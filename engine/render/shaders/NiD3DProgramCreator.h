#pragma once
// Makes shader program objects from one form of source (high-level text, assembly text or
// compiled code), from a file or from memory, and remakes a program's device shader from
// its kept code after a device loss. Every creator works for the renderer bound here
// process-wide; the programs it makes are bound to that renderer.
//
// Each create operation runs the same steps: a new program of the creator's kind, the code
// produced from the source, the device shader made from the code, then the program filled
// (name, file name, code, creator, shader). A failing step is reported through the shader
// registry's report (code 1) and deletes the new program: nothing half-made is handed out.

#include "platform/gfx/GfxShaderCompiler.h"

#include <cstdint>

class NiD3DPixelProgram;
class NiD3DProgram;
class NiD3DVertexProgram;
class NiDX9Renderer;
struct NiD3DModuleBinding;

class NiD3DProgramCreator {
public:
    NiD3DProgramCreator() = default;
    virtual ~NiD3DProgramCreator() = default;
    NiD3DProgramCreator(const NiD3DProgramCreator&) = delete;
    NiD3DProgramCreator& operator=(const NiD3DProgramCreator&) = delete;

    // Compile or assemble flags, with the process-wide extra flags or-ed in when used.
    virtual std::uint32_t GetFlags() const { return m_uiFlags; }
    virtual void SetFlags(std::uint32_t uiFlags) { m_uiFlags = uiFlags; }

    // A new program with no references, or null. Entry point and profile are used by the
    // high-level kind only; the declaration is not kept.
    virtual NiD3DVertexProgram* CreateVertexProgramFromFile(const char* pcFileName, const char* pcProgramName,
                                                            const char* pcEntryPoint, const char* pcProfile,
                                                            std::uint32_t uiDeclaration, std::uint32_t uiUsage,
                                                            bool bSoftwareVertexProcessing);
    virtual NiD3DVertexProgram* CreateVertexProgramFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                              const char* pcProgramName, const char* pcEntryPoint,
                                                              const char* pcProfile, std::uint32_t uiDeclaration,
                                                              std::uint32_t uiUsage, bool bSoftwareVertexProcessing);
    virtual NiD3DPixelProgram* CreatePixelProgramFromFile(const char* pcFileName, const char* pcProgramName,
                                                          const char* pcEntryPoint, const char* pcProfile);
    virtual NiD3DPixelProgram* CreatePixelProgramFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                            const char* pcProgramName, const char* pcEntryPoint,
                                                            const char* pcProfile);

    // The device shader made again from the program's kept code; false without code or
    // when the device refuses it.
    virtual bool RecreateVertexShader(NiD3DVertexProgram* pkProgram);
    virtual bool RecreatePixelShader(NiD3DPixelProgram* pkProgram);

    // The code of a file or buffer of this creator's form, with no errors or constant table;
    // false (after a report) when it cannot be produced. Only the assembly and compiled
    // kinds produce code without knowing the program's kind.
    virtual bool LoadCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode);
    virtual bool LoadCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength, gfx::GfxShaderCode& rkCode);

    // Every creator's renderer and device (a reference held); null unbinds.
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();
    // Or-ed into every creator's flags; 0, and nothing changes it.
    static std::uint32_t GetExtraFlags() { return ms_uiExtraFlags; }

protected:
    enum class Kind { VERTEX, PIXEL };

    // The flags handed to the shader tools.
    std::uint32_t GetToolFlags() const { return GetFlags() | ms_uiExtraFlags; }

    // The program object of this creator's kind, bound to the creators' renderer.
    virtual NiD3DVertexProgram* NewVertexProgram() const;
    virtual NiD3DPixelProgram* NewPixelProgram() const;
    // Fills in an entry point or profile left out; only the high-level kind has defaults.
    virtual void ChooseEntryAndProfile(Kind, const char*&, const char*&) const {}
    // The code from the found file or from memory; reports its own failures.
    virtual bool ProduceCodeFromFile(Kind eKind, const char* pcFileName, const char* pcPath, const char* pcEntryPoint,
                                     const char* pcProfile, gfx::GfxShaderCode& rkCode) = 0;
    virtual bool ProduceCodeFromBuffer(Kind eKind, const void* pvBuffer, std::uint32_t uiLength,
                                       const char* pcEntryPoint, const char* pcProfile,
                                       gfx::GfxShaderCode& rkCode) = 0;
    // What the high-level kind keeps besides the code: entry point, profile, constant table.
    virtual void KeepSourceDetails(NiD3DVertexProgram*, const char*, const char*, gfx::GfxShaderCode&) const {}
    virtual void KeepSourceDetails(NiD3DPixelProgram*, const char*, const char*, gfx::GfxShaderCode&) const {}
    // After a device shader was made again; the high-level kind reads a fresh constant table.
    virtual void AfterRecreate(NiD3DVertexProgram*) const {}
    virtual void AfterRecreate(NiD3DPixelProgram*) const {}

    // The checks and search every file form starts with: "Invalid shader file name\n" for
    // none or empty, "Failed to find shader program file %s\n" when not found.
    static bool FindFile(const char* pcFileName, char* pcPath, std::uint32_t uiSize);
    // "Invalid shader buffer\n" for no buffer or no length.
    static bool CheckBuffer(const void* pvBuffer, std::uint32_t uiLength);
    // LoadCodeFromFile and LoadCodeFromBuffer for the forms whose code names its own kind:
    // the code is produced as for a vertex program, with no entry point or profile.
    bool LoadKindlessCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode);
    bool LoadKindlessCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength, gfx::GfxShaderCode& rkCode);

private:
    // Where the code comes from: a file by name, or a buffer.
    struct Source {
        bool m_bFile;
        const char* m_pcFileName;
        const void* m_pvBuffer;
        std::uint32_t m_uiLength;

        static Source File(const char* pcFileName) { return {true, pcFileName, nullptr, 0}; }
        static Source Buffer(const void* pvBuffer, std::uint32_t uiLength) {
            return {false, nullptr, pvBuffer, uiLength};
        }
    };
    template <class Program>
    Program* Create(Kind eKind, const Source& rkSource, const char* pcProgramName, const char* pcEntryPoint,
                    const char* pcProfile);
    // The file found and its code produced, or the buffer checked and its code produced.
    bool ProduceCode(Kind eKind, const Source& rkSource, const char* pcEntryPoint, const char* pcProfile,
                     gfx::GfxShaderCode& rkCode);

    std::uint32_t m_uiFlags = 0;

    static std::uint32_t ms_uiExtraFlags;
};
