#pragma once
// The linked programs of draws that use shader programs: a translated vertex program, a
// translated pixel program, or one of them with the generated fixed-function stage in place of
// the other. One per combination of the two programs (by serial, 0 for the fixed-function
// stage) and the fixed-function key of the draw, whose alpha test, fog and shading the
// translated pixel stage also follows. Constant files are uploaded whole when the device's
// constant serial moved since the program last received them.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/GfxBytecodeTranslator.h"
#include "platform/gfx/gl/FfProgramCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace gfx {

class GfxDeviceState;
class GfxShaderStream;
struct GlFunctions;

struct GlProgramKey {
    std::uint64_t m_uiVertex = 0;
    std::uint64_t m_uiPixel = 0;
    FfKey m_kFf{};
    // Pixel 1.x samples the kind of texture bound on each stage.
    std::array<std::uint8_t, 8> m_aucStageKinds = {};

    bool operator==(const GlProgramKey& other) const {
        return m_uiVertex == other.m_uiVertex && m_uiPixel == other.m_uiPixel && m_kFf == other.m_kFf &&
               m_aucStageKinds == other.m_aucStageKinds;
    }
};

struct GlProgramKeyHash {
    std::size_t operator()(const GlProgramKey& key) const;
};

struct GlLinkedProgram {
    GlFfProgram m_kFf;
    // uVsF, uVsI, uVsB, uPsF, uPsI, uPsB.
    std::int32_t m_aiConstants[6] = {-1, -1, -1, -1, -1, -1};
    std::uint32_t m_auiFloatRegisters[2] = {0, 0};
    std::uint64_t m_auiUploaded[2] = {0, 0};  // constant serials: vertex, pixel
};

class GlShaderProgramCache {
public:
    GlShaderProgramCache() = default;
    GlShaderProgramCache(const GlShaderProgramCache&) = delete;
    GlShaderProgramCache& operator=(const GlShaderProgramCache&) = delete;

    void Destroy(const GlFunctions& gl);
    // Drops the programs linked with the program of `serial`.
    void Forget(const GlFunctions* gl, std::uint64_t serial);

    // The program of `key` (`vertex` and `pixel` null for the fixed-function stages), linked now
    // when new; null when the driver refuses it.
    GlLinkedProgram* Find(const GlFunctions& gl, const GlProgramKey& key, const GfxShaderStream* vertex,
                          const GfxShaderStream* pixel);
    // Binds `program` and sends what it has not seen of the uniforms and constant files.
    static void Use(const GlFunctions& gl, GlLinkedProgram& program, const FfUniforms& uniforms,
                    const GfxDeviceState& state, const std::uint64_t constantSerials[2]);

    static GfxShaderVariant VariantOf(const GlProgramKey& key);

private:
    std::unordered_map<GlProgramKey, std::unique_ptr<GlLinkedProgram>, GlProgramKeyHash> m_kPrograms;
};

}  // namespace gfx
