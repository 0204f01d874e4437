#pragma once
// The generated fixed-function programs of one context, one per key (FfKey.h), compiled on
// first use and kept until the context goes. Uniforms are uploaded per group, only when the
// program last received another serial of that group (FfUniforms.h).

#include "platform/gfx/FfKey.h"
#include "platform/gfx/FfUniforms.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gfx {

struct GlFunctions;

struct GlFfProgram;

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
    void Use(const GlFunctions& gl, GlFfProgram& program, const FfUniforms& uniforms);

    std::uint32_t CompiledCount() const { return m_uiCompiled; }

private:
    std::unordered_map<FfKey, std::unique_ptr<GlFfProgram>, FfKeyHash> m_kPrograms;
    std::uint32_t m_uiCompiled = 0;
};

}  // namespace gfx
