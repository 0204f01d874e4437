/*
 * Turns fixed-function keys into linked OpenGL programs and feeds them their uniforms. Find looks
 * a key up and, on a miss, has both shader sources generated, compiled and linked, with uniform
 * locations recorded and samplers pointed at their units. Use then binds the program and sends the
 * uniform groups whose serials differ from those the program last received. The calls act on the
 * current context, so the caller must have the right one current. Destroy has to run while that
 * context still exists, since the destructor deletes no OpenGL program.
 */
#include "platform/gfx/gl/FfProgramCache.h"

#include "platform/gfx/FfShaderGen.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/gl/GlFunctions.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace gfx {

namespace {

// Uniform names, in the order of GlFfProgram::m_aiMaterial and GlFfProgram::m_aiLight.
constexpr const char* kMaterialUniforms[] = {"uMaterialDiffuse", "uMaterialAmbient", "uMaterialSpecular",
                                             "uMaterialEmissive", "uMaterialPower"};
// Use sends its light arrays by index in this same order, so a name moved here must move there
// too: the asserts below compare counts, not order.
constexpr const char* kLightUniforms[] = {"uLightPosition", "uLightDirection", "uLightDiffuse", "uLightSpecular",
                                          "uLightAmbient",  "uLightAttenuation", "uLightCone"};
constexpr std::size_t kMaterialColors = 4;  // the entries before the power
static_assert(std::size(kMaterialUniforms) == std::extent_v<decltype(GlFfProgram::m_aiMaterial)>);
static_assert(std::size(kLightUniforms) == std::extent_v<decltype(GlFfProgram::m_aiLight)>);

// Samplers of the stages and of pixel programs, each sampling on the unit of its number.
constexpr const char* kUnitSamplerPrefixes[] = {"uStage", "uSampler"};
constexpr const char* kVertexSamplerPrefix = "uVertexSampler";

// The rows lie back to back, so a pointer to the first float reaches all N * 4 of them, which is
// how glUniform4fv reads an array.
template <std::size_t N>
const float* Floats(const std::array<std::array<float, 4>, N>& values) {
    return values[0].data();
}

template <std::size_t N>
GLsizei CountOf(const std::array<std::array<float, 4>, N>&) {
    return static_cast<GLsizei>(N);
}

// The length OpenGL reports includes the terminating zero and is 0 when there is no log, hence the
// minimum of one byte. A log "bad" reports 4, fills four bytes and is cut to 3 characters. Without
// a zero, find gives npos and min keeps the full size.
std::string InfoLogOf(const GlFunctions& gl, GLuint shader) {
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::min(log.find('\0'), log.size()));
    return log;
}

// A uniform the linker dropped gets location -1, which the glUniform calls silently ignore, so Use
// can send whole groups without testing each location.
void FindUniforms(const GlFunctions& gl, GlFfProgram& made) {
    auto at = [&](const char* uniform) { return gl.glGetUniformLocation(made.m_uiName, uniform); };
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
    std::ranges::transform(kMaterialUniforms, made.m_aiMaterial, at);
    std::ranges::transform(kLightUniforms, made.m_aiLight, at);
}

// Points every sampler the program declares at its texture unit; `program` must be in use.
void PointSamplers(const GlFunctions& gl, GLuint program) {
    auto point = [&](const std::string& sampler, std::uint32_t unit) {
        const GLint location = gl.glGetUniformLocation(program, sampler.c_str());
        if (location >= 0) gl.glUniform1i(location, static_cast<GLint>(unit));
    };
    for (std::uint32_t unit = 0; unit < kMaxSamplers; ++unit) {
        for (const char* prefix : kUnitSamplerPrefixes) point(prefix + std::to_string(unit), unit);
    }
    // Vertex samplers are numbered from 0 in their shader names, but their units come from
    // SamplerSlot, not from the bare number.
    for (std::uint32_t number = 0; number < kMaxVertexSamplers; ++number) {
        point(kVertexSamplerPrefix + std::to_string(number), SamplerSlot(kVertexSampler0 + number));
    }
}

}  // namespace

FfProgramCache::FfProgramCache() = default;
FfProgramCache::~FfProgramCache() = default;

// Refused keys hold name 0 and have nothing to delete. Clearing the map also ends the life of
// every program pointer Find has handed out.
void FfProgramCache::Destroy(const GlFunctions& gl) {
    for (auto& [key, program] : m_kPrograms) {
        if (program->m_uiName != 0) gl.glDeleteProgram(program->m_uiName);
    }
    m_kPrograms.clear();
}

// The caller owns the returned shader and has to delete it.
std::uint32_t FfProgramCache::Compile(const GlFunctions& gl, std::uint32_t kind, const std::string& source,
                                      std::string* log) {
    const GLuint shader = gl.glCreateShader(kind);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) {
        return shader;
    }
    // The log belongs to the shader object, so it is read before the deletion.
    if (log) *log = InfoLogOf(gl, shader);
    gl.glDeleteShader(shader);
    return 0;
}

bool FfProgramCache::Link(const GlFunctions& gl, const std::string& vertexSource, const std::string& fragmentSource,
                          GlFfProgram& made) {
    const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, vertexSource, nullptr);
    const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, fragmentSource, nullptr);
    // One shader may have compiled while the other failed; the one that exists is deleted here, as
    // nobody else holds its name.
    if (vertex == 0 || fragment == 0) {
        if (vertex) gl.glDeleteShader(vertex);
        if (fragment) gl.glDeleteShader(fragment);
        return false;
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    gl.glLinkProgram(program);
    // The linked program keeps what it needs of them.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl.glDeleteProgram(program);
        return false;
    }
    // The name is stored only after a successful link, so a name of 0 marks a refused program for
    // Find and Destroy.
    made.m_uiName = program;
    FindUniforms(gl, made);
    // glUniform1i writes to the program in use, so binding comes before the samplers. Their units
    // stay with the program and need setting once per link. The program is left bound on return.
    gl.glUseProgram(program);
    PointSamplers(gl, program);
    return true;
}

GlFfProgram* FfProgramCache::Find(const GlFunctions& gl, const FfKey& key) {
    if (auto found = m_kPrograms.find(key); found != m_kPrograms.end()) {
        return found->second->m_uiName != 0 ? found->second.get() : nullptr;
    }
    // A refused key stays in the map with no program, so it is not compiled again.
    auto program = std::make_unique<GlFfProgram>();
    const bool linked = Link(gl, FfShaderGen::VertexSource(key), FfShaderGen::FragmentSource(key), *program);
    // Counts attempts, refused ones included; a key found in the map adds nothing.
    ++m_uiCompiled;
    GlFfProgram* made = program.get();
    // The map owns the program through a pointer, so the address returned stays good when later
    // insertions rehash the map.
    m_kPrograms.emplace(key, std::move(program));
    return linked ? made : nullptr;
}

void FfProgramCache::Use(const GlFunctions& gl, GlFfProgram& program, const FfUniforms& uniforms) {
    gl.glUseProgram(program.m_uiName);
    const FfSerials& serials = uniforms.Serials();
    const FfUniformValues& v = uniforms.Values();
    // Uniform values live in the program, so each one remembers its own serials. If the transforms
    // are at serial 5 and this program last received 4, they are sent; another program already at
    // 5 skips them. Only equality counts, not which serial is larger.
    auto stale = [&](FfUniformGroup group) { return program.m_kUploaded[group] != serials[group]; };
    // Row vectors times M is M transposed times column vectors: OpenGL's column-major reading
    // of the rows gives exactly that.
    if (stale(kFfGroupTransforms)) {
        gl.glUniformMatrix4fv(program.m_iWorldView, static_cast<GLsizei>(v.m_akWorldView.size()), GL_FALSE,
                              &v.m_akWorldView[0].m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iNormalMatrix, static_cast<GLsizei>(v.m_akNormalMatrix.size()), GL_FALSE,
                              &v.m_akNormalMatrix[0].m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iProjection, 1, GL_FALSE, &v.m_kProjection.m_aafM[0][0]);
        gl.glUniformMatrix4fv(program.m_iTexMatrix, static_cast<GLsizei>(v.m_akTexMatrix.size()), GL_FALSE,
                              &v.m_akTexMatrix[0].m_aafM[0][0]);
    }
    if (stale(kFfGroupLights)) {
        // In the order of kLightUniforms.
        const std::array<std::array<float, 4>, kFfLights>* lights[] = {
            &v.m_aafLightPosition, &v.m_aafLightDirection, &v.m_aafLightDiffuse, &v.m_aafLightSpecular,
            &v.m_aafLightAmbient,  &v.m_aafLightAttenuation, &v.m_aafLightCone};
        static_assert(std::size(lights) == std::size(kLightUniforms));
        for (std::size_t i = 0; i < std::size(lights); ++i) {
            gl.glUniform4fv(program.m_aiLight[i], CountOf(*lights[i]), Floats(*lights[i]));
        }
    }
    if (stale(kFfGroupMaterial)) {
        const GfxMaterial& m = v.m_kMaterial;
        // In the order of kMaterialUniforms.
        const GfxColorValue* colors[kMaterialColors] = {&m.m_kDiffuse, &m.m_kAmbient, &m.m_kSpecular, &m.m_kEmissive};
        for (std::size_t i = 0; i < kMaterialColors; ++i) {
            gl.glUniform4f(program.m_aiMaterial[i], colors[i]->m_fR, colors[i]->m_fG, colors[i]->m_fB, colors[i]->m_fA);
        }
        // Index 4, just past the colours, is the power; it goes out as a single float, not as
        // four.
        gl.glUniform1f(program.m_aiMaterial[kMaterialColors], m.m_fPower);
    }
    if (stale(kFfGroupRenderStates)) {
        gl.glUniform4fv(program.m_iFog, 1, v.m_afFog.data());
        gl.glUniform4fv(program.m_iFogColor, 1, v.m_afFogColor.data());
        gl.glUniform4fv(program.m_iGlobalAmbient, 1, v.m_afAmbient.data());
        gl.glUniform4fv(program.m_iTextureFactor, 1, v.m_afTextureFactor.data());
        // The reference is an integer and needs the integer call; OpenGL rejects a float upload to
        // an int uniform.
        gl.glUniform1i(program.m_iAlphaRef, v.m_iAlphaRef);
    }
    if (stale(kFfGroupStages)) {
        gl.glUniform4fv(program.m_iBumpMatrix, CountOf(v.m_aafBumpMatrix), Floats(v.m_aafBumpMatrix));
        gl.glUniform4fv(program.m_iBumpLuminance, CountOf(v.m_aafBumpLuminance), Floats(v.m_aafBumpLuminance));
    }
    if (stale(kFfGroupViewport)) {
        gl.glUniform4fv(program.m_iScreen, 1, v.m_afScreen.data());
        gl.glUniform4fv(program.m_iHalfPixel, 1, v.m_afHalfPixel.data());
    }
    // Copying every serial at once is right because the skipped groups already matched. It must
    // come last, since each stale test reads the old values.
    program.m_kUploaded = serials;
}

}  // namespace gfx
