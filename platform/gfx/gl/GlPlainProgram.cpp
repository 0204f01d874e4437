/*
 * Translates vertex formats into the three attribute slots the shader reads, and owns the GLSL
 * program that draws them. A layout comes from a format code or a declaration; its slots line up
 * with shader locations 0 to 2. Build compiles, links and looks up the uniform locations that Use
 * later writes, so it has to succeed before the first Use. Use sends the full set of per-draw
 * uniforms on each call, and Destroy returns the object to having no program.
 */
#include "platform/gfx/gl/GlPlainProgram.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlFunctions.h"

namespace gfx {

namespace {

// Pre-transformed vertices are turned back into clip coordinates: w is the inverse of the stored
// reciprocal, and x, y and z are multiplied by it so that OpenGL's own divide cancels out. With a
// stored 0.5 and depth 0.5, w is 2 and clip z is 1; DirectToGlClip gives 2 * 1 - 2 = 0, the middle
// of OpenGL's depth range. A stored 0 falls back to w = 1 instead of dividing by zero. The
// half-pixel shift is scaled by w for the same reason.
constexpr const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec4 aTexCoord0;
uniform mat4 uTransform;
uniform vec4 uScreen;
uniform int uPreTransformed;
uniform vec4 uHalfPixel;
out vec4 vDiffuse;
out vec4 vTexCoord0;

vec4 DirectToGlClip(vec4 clip) {
    return vec4(clip.x + uHalfPixel.x * clip.w, -clip.y + uHalfPixel.y * clip.w, 2.0 * clip.z - clip.w, clip.w);
}

void main() {
    vec4 clip;
    if (uPreTransformed != 0) {
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        clip = vec4((aPosition.x * uScreen.x + uScreen.z) * w, (aPosition.y * uScreen.y + uScreen.w) * w,
                    aPosition.z * w, w);
    } else {
        clip = uTransform * vec4(aPosition.xyz, 1.0);
    }
    gl_Position = DirectToGlClip(clip);
    vDiffuse = aDiffuse;
    vTexCoord0 = aTexCoord0;
}
)";

// The numbers compared with uTextureKind are the values of GlTextureKind and must change together
// with it. Kind 0 keeps the white texel, so the diffuse colour passes through unchanged.
constexpr const char* kFragmentSource = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vTexCoord0;
uniform int uTextureKind;
uniform sampler2D uTexture2D;
uniform samplerCube uTextureCube;
uniform sampler3D uTextureVolume;
out vec4 oColor;

void main() {
    vec4 texel = vec4(1.0);
    if (uTextureKind == 1) {
        texel = texture(uTexture2D, vTexCoord0.xy);
    } else if (uTextureKind == 2) {
        texel = texture(uTextureCube, vTexCoord0.xyz);
    } else if (uTextureKind == 3) {
        texel = texture(uTextureVolume, vTexCoord0.xyz);
    }
    oColor = vDiffuse * texel;
}
)";

// Returns 0 when compilation fails, with the shader object already deleted; otherwise the caller
// owns the shader and has to delete it.
GLuint Compile(const GlFunctions& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The size, type and normalized arguments of an OpenGL attribute pointer for one declaration type.
struct DeclFormat {
    std::int32_t m_iSize;
    GLenum m_eType;
    bool m_bNormalized;
};

// Leaves `format` untouched when it returns false.
bool DeclFormatOf(std::uint32_t type, DeclFormat& format) {
    switch (type) {
    case kDeclFloat1: format = {1, GL_FLOAT, false}; return true;
    case kDeclFloat2: format = {2, GL_FLOAT, false}; return true;
    case kDeclFloat3: format = {3, GL_FLOAT, false}; return true;
    case kDeclFloat4: format = {4, GL_FLOAT, false}; return true;
    // OpenGL accepts GL_BGRA as a size only for normalized attributes, so the flag has to stay
    // true here. It swaps red and blue on fetch and maps bytes 0..255 to 0..1.
    case kDeclColor: format = {GL_BGRA, GL_UNSIGNED_BYTE, true}; return true;
    // Without normalization a byte of 255 reaches the shader as 255.0; the kDeclUByte4N form gives
    // 1.0.
    case kDeclUByte4: format = {4, GL_UNSIGNED_BYTE, false}; return true;
    case kDeclShort2: format = {2, GL_SHORT, false}; return true;
    case kDeclShort4: format = {4, GL_SHORT, false}; return true;
    case kDeclUByte4N: format = {4, GL_UNSIGNED_BYTE, true}; return true;
    case kDeclShort2N: format = {2, GL_SHORT, true}; return true;
    case kDeclShort4N: format = {4, GL_SHORT, true}; return true;
    case kDeclUShort2N: format = {2, GL_UNSIGNED_SHORT, true}; return true;
    case kDeclUShort4N: format = {4, GL_UNSIGNED_SHORT, true}; return true;
    case kDeclFloat16x2: format = {2, GL_HALF_FLOAT, false}; return true;
    case kDeclFloat16x4: format = {4, GL_HALF_FLOAT, false}; return true;
    default: return false;
    }
}

}  // namespace

// Walks the fields in their fixed memory order, keeping `offset` at the start of the next one. All
// attributes read stream 0. `layout` is reset first and may be partly filled when the result is
// false, so callers should use it only on success.
bool GlVertexLayoutOfFvf(std::uint32_t fvf, GlVertexLayout& layout) {
    layout = {};
    std::uint32_t offset = 0;
    const std::uint32_t position = fvf & kFvfPositionMask;
    switch (position) {
    case kFvfXyz: offset = 12; break;
    case kFvfXyzRhw: offset = 16; layout.m_bPreTransformed = true; break;
    case kFvfXyzW: offset = 16; break;
    case kFvfXyzB1: case kFvfXyzB2: case kFvfXyzB3: case kFvfXyzB4: case kFvfXyzB5:
        offset = 12 + 4 * ((position - kFvfXyz) / 2);
        break;
    default: return false;
    }
    // Pre-transformed positions need all four floats, since the shader takes the reciprocal of w
    // from the fourth.
    layout.m_akAttributes[kGlSlotPosition] = {true, 0, 0, layout.m_bPreTransformed || position == kFvfXyzW ? 4 : 3,
                                              GL_FLOAT, false};
    // Fields the shader does not read still advance the offset. For position, normal, diffuse and
    // one texture set, the normal moves 12 to 24, diffuse sits at 24 and the texture coordinates
    // at 28.
    if (fvf & kFvfNormal) offset += 12;
    if (fvf & kFvfPSize) offset += 4;
    if (fvf & kFvfDiffuse) {
        layout.m_akAttributes[kGlSlotDiffuse] = {true, 0, offset, GL_BGRA, GL_UNSIGNED_BYTE, true};
        offset += 4;
    }
    if (fvf & kFvfSpecular) offset += 4;
    const std::uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // The count field can hold more than the eight sets a vertex may have.
    if (sets > 8) return false;
    if (sets > 0) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr std::int32_t kSizes[4] = {2, 3, 4, 1};
        layout.m_akAttributes[kGlSlotTexCoord0] = {true, 0, offset, kSizes[(fvf >> 16) & 3], GL_FLOAT, false};
    }
    return true;
}

// The type is checked before the usage, so one unlisted type refuses the whole declaration even if
// its element would have been skipped.
bool GlVertexLayoutOfElements(std::span<const GfxVertexElement> elements, GlVertexLayout& layout) {
    layout = {};
    for (const GfxVertexElement& element : elements) {
        DeclFormat format{};
        if (!DeclFormatOf(element.m_ucType, format)) return false;
        GlVertexAttribute attribute{true, element.m_usStream, element.m_usOffset, format.m_iSize, format.m_eType,
                                    format.m_bNormalized};
        // Only index 0 of each usage has a slot; a second colour or texture set is passed over.
        if (element.m_ucUsageIndex != 0) continue;
        // If several elements name a position, the last one wins, and the pre-transformed flag
        // follows it.
        if (element.m_ucUsage == kDeclUsagePosition || element.m_ucUsage == kDeclUsagePositionT) {
            layout.m_akAttributes[kGlSlotPosition] = attribute;
            layout.m_bPreTransformed = element.m_ucUsage == kDeclUsagePositionT;
        } else if (element.m_ucUsage == kDeclUsageColor) {
            layout.m_akAttributes[kGlSlotDiffuse] = attribute;
        } else if (element.m_ucUsage == kDeclUsageTexCoord) {
            layout.m_akAttributes[kGlSlotTexCoord0] = attribute;
        }
    }
    return layout.m_akAttributes[kGlSlotPosition].m_bUsed;
}

// Overwrites the program name without deleting an earlier one, so call Destroy before building
// again.
bool GlPlainProgram::Build(const GlFunctions& gl) {
    const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, kFragmentSource);
    if (vertex == 0 || fragment == 0) {
        if (vertex) gl.glDeleteShader(vertex);
        if (fragment) gl.glDeleteShader(fragment);
        return false;
    }
    m_uiProgram = gl.glCreateProgram();
    gl.glAttachShader(m_uiProgram, vertex);
    gl.glAttachShader(m_uiProgram, fragment);
    gl.glLinkProgram(m_uiProgram);
    // Deleting an attached shader only marks it; OpenGL frees it when the program that holds it is
    // deleted.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(m_uiProgram, GL_LINK_STATUS, &linked);
    if (!linked) {
        // Also resets the name to 0, so a failed link leaves no stale program behind.
        Destroy(gl);
        return false;
    }
    m_iTransform = gl.glGetUniformLocation(m_uiProgram, "uTransform");
    m_iScreen = gl.glGetUniformLocation(m_uiProgram, "uScreen");
    m_iPreTransformed = gl.glGetUniformLocation(m_uiProgram, "uPreTransformed");
    m_iHalfPixel = gl.glGetUniformLocation(m_uiProgram, "uHalfPixel");
    m_iTextureKind = gl.glGetUniformLocation(m_uiProgram, "uTextureKind");
    // glUniform1i writes to the bound program, so it is bound before the sampler units are set.
    // The units are stored in the program and need setting only once. The program is still bound
    // on return.
    gl.glUseProgram(m_uiProgram);
    gl.glUniform1i(gl.glGetUniformLocation(m_uiProgram, "uTexture2D"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(m_uiProgram, "uTextureCube"), static_cast<GLint>(kGlCubeUnit));
    gl.glUniform1i(gl.glGetUniformLocation(m_uiProgram, "uTextureVolume"), static_cast<GLint>(kGlVolumeUnit));
    return true;
}

// Harmless to repeat, because the name is zeroed after the deletion.
void GlPlainProgram::Destroy(const GlFunctions& gl) {
    if (m_uiProgram != 0) {
        gl.glDeleteProgram(m_uiProgram);
        m_uiProgram = 0;
    }
}

void GlPlainProgram::Use(const GlFunctions& gl, bool preTransformed, const GfxMatrix4& worldViewProjection,
                         const GfxViewport& viewport, GlTextureKind texture) const {
    gl.glUseProgram(m_uiProgram);
    // Row vectors times M is M transposed times column vectors: OpenGL's column-major
    // reading of the rows gives exactly that.
    gl.glUniformMatrix4fv(m_iTransform, 1, GL_FALSE, &worldViewProjection.m_aafM[0][0]);
    // An empty viewport counts as one pixel to keep the divisions below finite. For x = 100 and
    // width = 200 the scale is 0.01 and the offset -2, so pixel 100 lands on -1 and pixel 300 on
    // 1.
    const float width = viewport.m_uiWidth > 0 ? static_cast<float>(viewport.m_uiWidth) : 1.0f;
    const float height = viewport.m_uiHeight > 0 ? static_cast<float>(viewport.m_uiHeight) : 1.0f;
    // Pixels of the viewport to Direct3D's clip space (y up).
    gl.glUniform4f(m_iScreen, 2.0f / width, -2.0f / height, -1.0f - 2.0f * static_cast<float>(viewport.m_uiX) / width,
                   1.0f + 2.0f * static_cast<float>(viewport.m_uiY) / height);
    gl.glUniform1i(m_iPreTransformed, preTransformed ? 1 : 0);
    // Clip space is 2 units wide, so a pixel is 2 / width and half a pixel 1 / width.
    gl.glUniform4f(m_iHalfPixel, 1.0f / width, 1.0f / height, 0.0f, 0.0f);
    gl.glUniform1i(m_iTextureKind, texture);
}

}  // namespace gfx
