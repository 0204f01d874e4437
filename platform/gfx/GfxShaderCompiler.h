#pragma once
// Turning shader source into device code: high-level source compiled for a profile, and
// assembly text assembled, from a file or from memory; the constant table read back from
// compiled code; and the highest profiles a device runs. The program creators of the
// renderer are its only callers.
//
// Every call answers a result (only kResultOk is success). A failure may leave the tool's
// own explanation in GfxShaderCode::m_kErrors; an empty text means it gave none. One
// compiler is installed process-wide; tests install their own. The platform's own assembles
// with GfxShaderAssembler, reads tables with GfxCodeConstantTable and refuses high-level
// source, which has no compiler here.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxConstantTable.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class GfxDevice;

struct GfxShaderCode {
    // The device token stream.
    std::vector<std::uint8_t> m_kCode;
    std::string m_kErrors;
    // Filled by the compile calls only, when the code carries one.
    GfxPtr<GfxConstantTable> m_spConstantTable;
};

class GfxShaderCompiler {
public:
    virtual ~GfxShaderCompiler() = default;

    // `entryPoint` names the function to compile; `profile` the target ("vs_2_0", "ps_1_4", ...).
    virtual GfxResult CompileFile(const char* path, const char* entryPoint, const char* profile,
                                  std::uint32_t flags, GfxShaderCode& code) = 0;
    virtual GfxResult CompileMemory(const void* source, std::uint32_t length, const char* entryPoint,
                                    const char* profile, std::uint32_t flags, GfxShaderCode& code) = 0;
    virtual GfxResult AssembleFile(const char* path, std::uint32_t flags, GfxShaderCode& code) = 0;
    virtual GfxResult AssembleMemory(const void* source, std::uint32_t length, std::uint32_t flags,
                                     GfxShaderCode& code) = 0;
    // The constant table that compiled code carries, with a reference for the caller.
    virtual GfxResult GetConstantTable(const void* code, std::uint32_t size, GfxConstantTable** table) = 0;

    // The highest profile of the device's shader version, or null when it runs no programs
    // of that kind.
    static const char* GetVertexShaderProfile(GfxDevice& device);
    static const char* GetPixelShaderProfile(GfxDevice& device);
};

// The installed compiler; the platform's own until another is set.
GfxShaderCompiler& GetShaderCompiler();
// Not owned; null restores the platform's own.
void SetShaderCompiler(GfxShaderCompiler* compiler);

}  // namespace gfx
