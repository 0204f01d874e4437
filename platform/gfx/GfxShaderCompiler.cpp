#include "platform/gfx/GfxShaderCompiler.h"

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxDevice.h"

namespace gfx {

namespace {

// No shader tools exist on this platform yet: every request is refused with a reason.
class GfxUnavailableShaderCompiler final : public GfxShaderCompiler {
public:
    GfxResult CompileFile(const char*, const char*, const char*, std::uint32_t, GfxShaderCode& code) override {
        return Refuse(code);
    }
    GfxResult CompileMemory(const void*, std::uint32_t, const char*, const char*, std::uint32_t,
                            GfxShaderCode& code) override {
        return Refuse(code);
    }
    GfxResult AssembleFile(const char*, std::uint32_t, GfxShaderCode& code) override { return Refuse(code); }
    GfxResult AssembleMemory(const void*, std::uint32_t, std::uint32_t, GfxShaderCode& code) override {
        return Refuse(code);
    }
    GfxResult GetConstantTable(const void*, std::uint32_t, GfxConstantTable** table) override {
        if (table) *table = nullptr;
        return kResultNotAvailable;
    }

private:
    static GfxResult Refuse(GfxShaderCode& code) {
        code = GfxShaderCode();
        code.m_kErrors = "shader compilation and assembly are not available on this platform";
        return kResultNotAvailable;
    }
};

GfxShaderCompiler* s_pkInstalled = nullptr;

}  // namespace

GfxShaderCompiler& GetShaderCompiler() {
    static GfxUnavailableShaderCompiler s_kPlatform;
    return s_pkInstalled ? *s_pkInstalled : s_kPlatform;
}

void SetShaderCompiler(GfxShaderCompiler* compiler) { s_pkInstalled = compiler; }

const char* GfxShaderCompiler::GetVertexShaderProfile(GfxDevice& device) {
    GfxCaps caps;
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
            static const char* const s_apcFirst[] = {nullptr, "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
            const std::uint32_t minor = ShaderVersionMinor(version);
            return s_apcFirst[minor < 4 ? minor : 4];
        }
        case 2: return "ps_2_0";
        case 3: return "ps_3_0";
        default: return nullptr;
    }
}

}  // namespace gfx
