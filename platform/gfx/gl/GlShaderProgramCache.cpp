/*
 * Caches linked programs by key and feeds them their constants. Find returns a stored program or
 * gets source for both stages, from the bytecode translator or the fixed-function generator, and
 * links it. Use then binds the result and uploads the constant files whose serials differ from
 * those recorded in that program. Forget and Destroy delete programs, which ends the life of
 * pointers Find handed out.
 */
#include "platform/gfx/gl/GlShaderProgramCache.h"

#include "platform/gfx/FfShaderGen.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/GfxShaderStream.h"
#include "platform/gfx/gl/GlFunctions.h"

#include <algorithm>

namespace gfx {

// Draws on the same fields as operator==, so equal keys hash equally; a field added to the hash
// has to be compared there too.
std::size_t GlProgramKeyHash::operator()(const GlProgramKey& key) const {
    std::size_t hash = key.m_kFf.Hash();
    hash ^= std::hash<std::uint64_t>()(key.m_uiVertex) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash ^= std::hash<std::uint64_t>()(key.m_uiPixel) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    for (std::uint8_t kind : key.m_aucStageKinds) hash = hash * 31 + kind;
    return hash;
}

// Built from the key alone. Any further state that alters translated source must also enter the
// key, or draws that differ in it would share one program.
GfxShaderVariant GlShaderProgramCache::VariantOf(const GlProgramKey& key) {
    GfxShaderVariant variant;
    variant.m_bFlat = key.m_kFf.m_ucFlat != 0;
    variant.m_aucStageKinds = key.m_aucStageKinds;
    variant.m_ucAlphaFunc = key.m_kFf.m_ucAlphaFunc;
    variant.m_ucTableFog = key.m_kFf.m_ucTableFog;
    variant.m_ucVertexFog = key.m_kFf.m_ucVertexFog;
    return variant;
}

void GlShaderProgramCache::Destroy(const GlFunctions& gl) {
    for (auto& [key, program] : m_kPrograms) {
        if (program->m_kFf.m_uiName != 0) gl.glDeleteProgram(program->m_kFf.m_uiName);
    }
    m_kPrograms.clear();
}

// With a null `gl` the entries are dropped without an OpenGL call. Serial 0 marks a fixed-function
// stage in the keys, so passing it would match every entry that has one.
void GlShaderProgramCache::Forget(const GlFunctions* gl, std::uint64_t serial) {
    std::erase_if(m_kPrograms, [&](const auto& entry) {
        const GlProgramKey& key = entry.first;
        if (key.m_uiVertex != serial && key.m_uiPixel != serial) return false;
        if (gl && entry.second->m_kFf.m_uiName != 0) gl->glDeleteProgram(entry.second->m_kFf.m_uiName);
        return true;
    });
}

// `vertex` and `pixel` must be the programs whose serials are in `key`, as a hit never looks at
// them. The result stays valid while other entries are added, since the map holds it by pointer.
GlLinkedProgram* GlShaderProgramCache::Find(const GlFunctions& gl, const GlProgramKey& key, const GfxShaderStream* vertex,
                                            const GfxShaderStream* pixel) {
    if (auto found = m_kPrograms.find(key); found != m_kPrograms.end()) {
        return found->second->m_kFf.m_uiName != 0 ? found->second.get() : nullptr;
    }
    const GfxShaderVariant variant = VariantOf(key);
    const std::string vertexSource =
        vertex ? GfxBytecodeTranslator::VertexSource(*vertex, variant) : FfShaderGen::VertexSource(key.m_kFf);
    const std::string fragmentSource =
        pixel ? GfxBytecodeTranslator::FragmentSource(*pixel, variant) : FfShaderGen::FragmentSource(key.m_kFf);
    // A refused combination stays with no program, so it is not linked again.
    auto program = std::make_unique<GlLinkedProgram>();
    const bool linked = FfProgramCache::Link(gl, vertexSource, fragmentSource, program->m_kFf);
    // Taken before the move below, which leaves `program` null.
    GlLinkedProgram* made = program.get();
    m_kPrograms.emplace(key, std::move(program));
    if (!linked) return nullptr;
    const char* names[6] = {"uVsF", "uVsI", "uVsB", "uPsF", "uPsI", "uPsB"};
    // A uniform the linked program does not use gets location -1.
    for (int i = 0; i < 6; ++i) made->m_aiConstants[i] = gl.glGetUniformLocation(made->m_kFf.m_uiName, names[i]);
    made->m_auiFloatRegisters[0] = vertex ? vertex->FloatConstants() : 0;
    made->m_auiFloatRegisters[1] = pixel ? pixel->FloatConstants() : 0;
    return made;
}

void GlShaderProgramCache::Use(const GlFunctions& gl, GlLinkedProgram& program, const FfUniforms& uniforms,
                               const GfxDeviceState& state, const std::uint64_t constantSerials[2]) {
    // Comes first because the glUniform calls below write to the bound program.
    FfProgramCache::Use(gl, program.m_kFf, uniforms);
    if (program.m_auiUploaded[0] != constantSerials[0] && program.m_aiConstants[0] >= 0) {
        // Capped at the registers the state holds, so a larger program does not read past them:
        // 256 against 96 sends 96.
        const auto floats = static_cast<GLsizei>(std::min(program.m_auiFloatRegisters[0], state.VertexFloatRegisters()));
        gl.glUniform4fv(program.m_aiConstants[0], floats, state.VertexFloats());
        gl.glUniform4iv(program.m_aiConstants[1], 16, state.VertexInts());
        gl.glUniform1iv(program.m_aiConstants[2], 16, state.VertexBools());
    }
    if (program.m_auiUploaded[1] != constantSerials[1] && program.m_aiConstants[3] >= 0) {
        gl.glUniform4fv(program.m_aiConstants[3], static_cast<GLsizei>(program.m_auiFloatRegisters[1]), state.PixelFloats());
        gl.glUniform4iv(program.m_aiConstants[4], 16, state.PixelInts());
        gl.glUniform1iv(program.m_aiConstants[5], 16, state.PixelBools());
    }
    // Uniform values live in the program object, so a later draw with the same serials uploads
    // neither file again.
    program.m_auiUploaded[0] = constantSerials[0];
    program.m_auiUploaded[1] = constantSerials[1];
}

}  // namespace gfx
