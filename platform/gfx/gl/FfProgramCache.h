#pragma once
// The generated fixed-function programs of one context, one per key (FfKey.h), compiled on
// first use and kept until the context goes. Uniforms are uploaded per group, only when the
// program last received another serial of that group (FfUniforms.h).

#include "platform/gfx/FfKey.h"
#include "platform/gfx/FfUniforms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace gfx {

struct GlFunctions;

// A linked program and where its fixed-function uniforms are (-1: not used).
struct GlFfProgram {
    std::uint32_t m_uiName = 0;
    FfSerials m_kUploaded = {};
    std::int32_t m_iWorldView = -1;
    std::int32_t m_iNormalMatrix = -1;
    std::int32_t m_iProjection = -1;
    std::int32_t m_iTexMatrix = -1;
    std::int32_t m_iScreen = -1;
    std::int32_t m_iHalfPixel = -1;
    std::int32_t m_iFog = -1;
    std::int32_t m_iFogColor = -1;
    std::int32_t m_iGlobalAmbient = -1;
    std::int32_t m_iTextureFactor = -1;
    std::int32_t m_iAlphaRef = -1;
    std::int32_t m_iBumpMatrix = -1;
    std::int32_t m_iBumpLuminance = -1;
    std::int32_t m_aiMaterial[5] = {-1, -1, -1, -1, -1};
    std::int32_t m_aiLight[7] = {-1, -1, -1, -1, -1, -1, -1};
};

class FfProgramCache {
public:
    FfProgramCache();
    ~FfProgramCache();
    FfProgramCache(const FfProgramCache&) = delete;
    FfProgramCache& operator=(const FfProgramCache&) = delete;

    void Destroy(const GlFunctions& gl);

    // The program of `key`, compiled now when new; null when the driver refuses it.
    GlFfProgram* Find(const GlFunctions& gl, const FfKey& key);
    // Binds `program` and sends it the groups it has not seen.
    static void Use(const GlFunctions& gl, GlFfProgram& program, const FfUniforms& uniforms);

    // A shader of `kind` compiled from `source`, or 0 with the driver's log in `log` (may be null).
    static std::uint32_t Compile(const GlFunctions& gl, std::uint32_t kind, const std::string& source, std::string* log);
    // Links the two sources into `program`, finds its fixed-function uniforms and points the
    // samplers "uStage<s>" and "uSampler<s>" at unit s; false when the driver refuses.
    static bool Link(const GlFunctions& gl, const std::string& vertex, const std::string& fragment, GlFfProgram& program);

    std::uint32_t CompiledCount() const { return m_uiCompiled; }

private:
    std::unordered_map<FfKey, std::unique_ptr<GlFfProgram>, FfKeyHash> m_kPrograms;
    std::uint32_t m_uiCompiled = 0;
};

}  // namespace gfx
