/*
 * Supplies the process-wide shader compiler and chooses profile names from a device's caps. The
 * built-in compiler brings text from a file or from memory to one private Assemble, which has it
 * turned into tokens and copies these into the byte vector of GfxShaderCode. Each entry point that
 * fills a GfxShaderCode empties it first, so a failed call leaves no code from an earlier one. An
 * installed compiler takes the place of the built-in one until null is set again.
 */
#include "platform/gfx/GfxShaderCompiler.h"

#include "platform/PlatformFile.h"
#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodeConstantTable.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxShaderAssembler.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace gfx {

namespace {

// Assembly through GfxShaderAssembler and constant tables through GfxCodeConstantTable;
// high-level source has no compiler here and is refused with a reason.
class GfxPlatformShaderCompiler final : public GfxShaderCompiler {
public:
    GfxResult CompileFile(const char*, const char*, const char*, std::uint32_t, GfxShaderCode& code) override {
        return RefuseSource(code);
    }
    GfxResult CompileMemory(const void*, std::uint32_t, const char*, const char*, std::uint32_t,
                            GfxShaderCode& code) override {
        return RefuseSource(code);
    }
    GfxResult AssembleFile(const char* path, std::uint32_t, GfxShaderCode& code) override {
        code = GfxShaderCode();
        std::string text;
        // The null test comes first, so ReadAll is never given a null path; both cases end in
        // kResultNotFound.
        if (!path || !platform::File::ReadAll(path, text)) {
            code.m_kErrors = std::string("cannot read ") + (path ? path : "(none)");
            return kResultNotFound;
        }
        return Assemble(text, code);
    }
    GfxResult AssembleMemory(const void* source, std::uint32_t length, std::uint32_t, GfxShaderCode& code) override {
        code = GfxShaderCode();
        if (!source) return kResultInvalidCall;
        return Assemble(std::string_view(static_cast<const char*>(source), length), code);
    }
    GfxResult GetConstantTable(const void* code, std::uint32_t size, GfxConstantTable** table) override {
        if (!table) return kResultInvalidCall;
        *table = nullptr;
        if (!code) return kResultInvalidCall;
        // The table reads whole tokens; a copy keeps them aligned.
        std::vector<std::uint32_t> tokens(size / 4);
        // Bytes after the last whole token are dropped: 10 bytes give 2 tokens, and fewer than 4
        // give none.
        if (tokens.empty()) return kResultNotFound;
        std::memcpy(tokens.data(), code, tokens.size() * 4);
        *table = GfxCodeConstantTable::Create(tokens);
        // A null from Create becomes kResultNotFound, so kResultOk means that a table was handed
        // out.
        return *table ? kResultOk : kResultNotFound;
    }

private:
    static GfxResult RefuseSource(GfxShaderCode& code) {
        code = GfxShaderCode();
        code.m_kErrors = "HLSL source cannot be compiled on this platform";
        return kResultNotAvailable;
    }
    static GfxResult Assemble(std::string_view text, GfxShaderCode& code) {
        std::vector<std::uint32_t> tokens;
        // The assembler writes its messages straight into m_kErrors; on failure m_kCode stays
        // empty.
        if (!GfxShaderAssembler::Assemble(text, tokens, code.m_kErrors)) return kResultInvalidCall;
        // Each token becomes four bytes in the machine's own order, so 3 tokens give 12 bytes.
        code.m_kCode.resize(tokens.size() * 4);
        std::memcpy(code.m_kCode.data(), tokens.data(), code.m_kCode.size());
        return kResultOk;
    }
};

// Only borrowed: the installed object must live until another one, or null, replaces it.
GfxShaderCompiler* s_pkInstalled = nullptr;

}  // namespace

GfxShaderCompiler& GetShaderCompiler() {
    static GfxPlatformShaderCompiler s_kPlatform;
    return s_pkInstalled ? *s_pkInstalled : s_kPlatform;
}

void SetShaderCompiler(GfxShaderCompiler* compiler) { s_pkInstalled = compiler; }

const char* GfxShaderCompiler::GetVertexShaderProfile(GfxDevice& device) {
    GfxCaps caps;
    // Null therefore also means that the caps could not be read.
    if (Failed(device.GetDeviceCaps(caps))) return nullptr;
    switch (ShaderVersionMajor(caps.m_uiVertexShaderVersion)) {
        case 1: return "vs_1_1";
        case 2: return "vs_2_0";
        case 3: return "vs_3_0";
        default: return nullptr;
    }
}

const char* GfxShaderCompiler::GetPixelShaderProfile(GfxDevice& device) {
    GfxCaps caps;
    if (Failed(device.GetDeviceCaps(caps))) return nullptr;
    const std::uint32_t version = caps.m_uiPixelShaderVersion;
    switch (ShaderVersionMajor(version)) {
        case 1: {
            // 1.0 has no profile; a minor version past 4 answers the 1.4 one.
            static constexpr const char* kVersion1Profiles[] = {nullptr, "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
            // The cap keeps the index inside the five entries: minor 2 gives "ps_1_2", minor 6
            // becomes 4 and gives "ps_1_4".
            return kVersion1Profiles[std::min(ShaderVersionMinor(version), 4u)];
        }
        case 2: return "ps_2_0";
        case 3: return "ps_3_0";
        default: return nullptr;
    }
}

}  // namespace gfx
