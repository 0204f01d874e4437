#include "platform/gfx/gl/FfProgramCache.h"

#include "platform/gfx/FfShaderGen.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/gl/GlFunctions.h"

#include <string>

namespace gfx {

namespace {

const float* Floats(const std::array<std::array<float, 4>, 8>& values) { return values[0].data(); }

}  // namespace

FfProgramCache::FfProgramCache() = default;
FfProgramCache::~FfProgramCache() = default;

void FfProgramCache::Destroy(const GlFunctions& gl) {
    for (auto& [key, program] : m_kPrograms) {
        if (program->m_uiName != 0) gl.glDeleteProgram(program->m_uiName);
    }
    m_kPrograms.clear();
}

std::uint32_t FfProgramCache::Compile(const GlFunctions& gl, std::uint32_t kind, const std::string& source,
                                      std::string* log) {
    const GLuint shader = gl.glCreateShader(kind);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        if (log) {
            GLint length = 0;
            gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            log->assign(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
            gl.glGetShaderInfoLog(shader, length, nullptr, log->data());
            log->resize(log->find('\0') == std::string::npos ? log->size() : log->find('\0'));
        }
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool FfProgramCache::Link(const GlFunctions& gl, const std::string& vertexSource, const std::string& fragmentSource,
                          GlFfProgram& made) {
    const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, vertexSource, nullptr);
    const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, fragmentSource, nullptr);
    if (vertex == 0 || fragment == 0) {
        if (vertex) gl.glDeleteShader(vertex);
        if (fragment) gl.glDeleteShader(fragment);
        return false;
    }
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    gl.glLinkProgram(program);
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl.glDeleteProgram(program);
        return false;
    }
    made.m_uiName = program;
    const GLuint name = program;
    auto at = [&](const char* uniform) { return gl.glGetUniformLocation(name, uniform); };
    made.m_iWorldView = at("uWorldView");
    made.m_iNormalMatrix = at("uNormalMatrix");
    made.m_iProjection = at("uProjection");
    made.m_iTexMatrix = at("uTexMatrix");
    made.m_iScreen = at("uScreen");
    made.m_iHalfPixel = at("uHalfPixel");
    made.m_iFog = at("uFog");
    made.m_iFogColor = at("uFogColor");
    made.m_iGlobalAmbient = at("uGlobalAmbient");
    made.m_iTextureFactor = at("uTextureFactor");
    made.m_iAlphaRef = at("uAlphaRef");
    made.m_iBumpMatrix = at("uBumpMatrix");
    made.m_iBumpLuminance = at("uBumpLuminance");
    const char* material[5] = {"uMaterialDiffuse", "uMaterialAmbient", "uMaterialSpecular", "uMaterialEmissive",
                               "uMaterialPower"};
    for (int i = 0; i < 5; ++i) made.m_aiMaterial[i] = at(material[i]);
    const char* light[7] = {"uLightPosition", "uLightDirection", "uLightDiffuse", "uLightSpecular",
                            "uLightAmbient", "uLightAttenuation", "uLightCone"};
    for (int i = 0; i < 7; ++i) made.m_aiLight[i] = at(light[i]);
    gl.glUseProgram(name);
    for (std::uint32_t unit = 0; unit < 16; ++unit) {
        for (const char* prefix : {"uStage", "uSampler"}) {
            const GLint sampler = at((prefix + std::to_string(unit)).c_str());
            if (sampler >= 0) gl.glUniform1i(sampler, static_cast<GLint>(unit));
        }
    }
    for (std::uint32_t number = 0; number < kMaxVertexSamplers; ++number) {
        const GLint sampler = at(("uVertexSampler" + std::to_string(number)).c_str());
        if (sampler >= 0) gl.glUniform1i(sampler, static_cast<GLint>(SamplerSlot(kVertexSampler0 + number)));
    }
    return true;
}

GlFfProgram* FfProgramCache::Find(const GlFunctions& gl, const FfKey& key) {
    if (auto found = m_kPrograms.find(key); found != m_kPrograms.end()) {
        return found->second->m_uiName != 0 ? found->second.get() : nullptr;
    }
    // A refused key stays in the map with no program, so it is not compiled again.
    auto program = std::make_unique<GlFfProgram>();
    const bool linked = Link(gl, FfShaderGen::VertexSource(key), FfShaderGen::FragmentSource(key), *program);
    ++m_uiCompiled;
    GlFfProgram* made = program.get();
    m_kPrograms.emplace(key, std::move(program));
    return linked ? made : nullptr;
}

void FfProgramCache::Use(const GlFunctions& gl, GlFfProgram& program, const FfUniforms& uniforms) {
    gl.glUseProgram(program.m_uiName);
    const FfSerials& serials = uniforms.Serials();
    const FfUniformValues& v = uniforms.Values();
    auto stale = [&](FfUniformGroup group) { return program.m_kUploaded[group] != serials[group]; };
    // Row vectors times M is M transposed times column vectors: OpenGL's column-major reading
    // of the rows gives exactly that.
    if (stale(kFfGroupTransforms)) {
        gl.glUniformMatrix4fv(program.m_iWorldView, 4, GL_FALSE, &v.m_akWorldView[0].m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iNormalMatrix, 4, GL_FALSE, &v.m_akNormalMatrix[0].m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iProjection, 1, GL_FALSE, &v.m_kProjection.m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iTexMatrix, 8, GL_FALSE, &v.m_akTexMatrix[0].m_aafM[0][0]);
    }
    if (stale(kFfGroupLights)) {
        const std::array<std::array<float, 4>, 8>* lights[7] = {
            &v.m_aafLightPosition, &v.m_aafLightDirection, &v.m_aafLightDiffuse, &v.m_aafLightSpecular,
            &v.m_aafLightAmbient, &v.m_aafLightAttenuation, &v.m_aafLightCone};
        for (int i = 0; i < 7; ++i) gl.glUniform4fv(program.m_aiLight[i], 8, Floats(*lights[i]));
    }
    if (stale(kFfGroupMaterial)) {
        const GfxMaterial& m = v.m_kMaterial;
        const GfxColorValue* colors[4] = {&m.m_kDiffuse, &m.m_kAmbient, &m.m_kSpecular, &m.m_kEmissive};
        for (int i = 0; i < 4; ++i) {
            gl.glUniform4f(program.m_aiMaterial[i], colors[i]->m_fR, colors[i]->m_fG, colors[i]->m_fB, colors[i]->m_fA);
        }
        gl.glUniform1f(program.m_aiMaterial[4], m.m_fPower);
    }
    if (stale(kFfGroupRenderStates)) {
        gl.glUniform4fv(program.m_iFog, 1, v.m_afFog.data());
        gl.glUniform4fv(program.m_iFogColor, 1, v.m_afFogColor.data());
        gl.glUniform4fv(program.m_iGlobalAmbient, 1, v.m_afAmbient.data());
        gl.glUniform4fv(program.m_iTextureFactor, 1, v.m_afTextureFactor.data());
        gl.glUniform1i(program.m_iAlphaRef, v.m_iAlphaRef);
    }
    if (stale(kFfGroupStages)) {
        gl.glUniform4fv(program.m_iBumpMatrix, 8, Floats(v.m_aafBumpMatrix));
        gl.glUniform4fv(program.m_iBumpLuminance, 8, Floats(v.m_aafBumpLuminance));
    }
    if (stale(kFfGroupViewport)) {
        gl.glUniform4fv(program.m_iScreen, 1, v.m_afScreen.data());
        gl.glUniform4fv(program.m_iHalfPixel, 1, v.m_afHalfPixel.data());
    }
    program.m_kUploaded = serials;
}

}  // namespace gfx
