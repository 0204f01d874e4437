/*
 * Turns an FfKey into the GLSL text of a vertex and a fragment shader that reproduce Direct3D's
 * fixed-function pipeline. Both entry points start an empty string and pass it through helpers
 * that append in order, so a helper may use GLSL variables declared earlier: P and Nrm feed
 * toViewer, then lighting, fog and coordinates, while each fragment stage reads the current and
 * temp left before it. The two sources meet in the varyings, so both must declare them from the
 * same key by the same tests. Nothing is kept between calls, and equal keys give equal text.
 */
#include "platform/gfx/FfShaderGen.h"

#include "platform/gfx/GfxCodes.h"

namespace gfx {

namespace {

// Where a stage's coordinates come from (FfStageKey::m_ucTexCoordGen).
constexpr std::uint8_t kTexGenNormal = 1;
constexpr std::uint8_t kTexGenPosition = 2;
constexpr std::uint8_t kTexGenReflection = 3;

std::string N(std::uint32_t value) { return std::to_string(value); }

// Goes in front of the colour varyings in both shaders: GLSL 3.30 wants matching interpolation
// qualifiers, so "flat" on one side alone would not link.
std::string ColorQualifier(const FfKey& key) { return key.m_ucFlat ? "flat " : ""; }

bool SamplesTexture(const FfStageKey& stage) { return stage.m_ucTextureKind != kFfTextureNone; }

bool IsBump(std::uint8_t op) { return op == kTopBumpEnvMap || op == kTopBumpEnvMapLuminance; }

// Callers skip stages of kind kFfTextureNone, so the default serves the 2D kind. The type must
// agree with the .xy or .xyz lookup in AppendStageTexel.
const char* SamplerType(std::uint8_t kind) {
    switch (kind) {
    case kFfTextureCube: return "samplerCube";
    case kFfTextureVolume: return "sampler3D";
    default: return "sampler2D";
    }
}

// --- Vertex shader ----------------------------------------------------------------------

// The material colour a lit vertex takes from its source.
std::string SourceColor(std::uint8_t source, const char* material) {
    if (source == kMcsColor1) return "aDiffuse";
    if (source == kMcsColor2) return "aSpecular";
    return material;
}

// A texture set's components completed for its texture matrix.
std::string ExpandedSet(std::uint32_t set, std::uint32_t size) {
    // The 1 follows the last given component, so the matrix column after it acts as a translation:
    // size 2 gives (u, v, 1, 0), which adds the third column once. Size 0 takes the same form as
    // size 2.
    const std::string a = "aTexCoord" + N(set);
    switch (size) {
    case 1: return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
    case 3: return "vec4(" + a + ".xyz, 1.0)";
    case 4: return a;
    default: return "vec4(" + a + ".xy, 1.0, 0.0)";
    }
}

// Attributes and uniforms are declared whatever the key holds, which keeps their names and
// locations the same in each generated shader. Only the varyings at the end depend on the key.
void AppendVertexDeclarations(std::string& s, const FfKey& key) {
    s += "#version 330 core\n"
         "layout(location = 0) in vec4 aPosition;\n"
         "layout(location = 1) in vec4 aDiffuse;\n"
         "layout(location = 10) in vec3 aNormal;\n"
         "layout(location = 11) in vec4 aSpecular;\n"
         "layout(location = 12) in vec4 aWeights;\n";
    // The sets take eight consecutive locations from kFfAttribTexCoord0, which must not run into
    // the fixed locations above.
    for (std::uint32_t set = 0; set < kFfTexCoordSets; ++set) {
        s += "layout(location = " + N(kFfAttribTexCoord0 + set) + ") in vec4 aTexCoord" + N(set) + ";\n";
    }
    s += "uniform mat4 uWorldView[4];\n"
         "uniform mat4 uNormalMatrix[4];\n"
         "uniform mat4 uProjection;\n"
         "uniform mat4 uTexMatrix[8];\n"
         "uniform vec4 uScreen;\n"
         "uniform vec4 uHalfPixel;\n"
         "uniform vec4 uFog;\n"
         "uniform vec4 uGlobalAmbient;\n"
         "uniform vec4 uMaterialDiffuse;\n"
         "uniform vec4 uMaterialAmbient;\n"
         "uniform vec4 uMaterialSpecular;\n"
         "uniform vec4 uMaterialEmissive;\n"
         "uniform float uMaterialPower;\n"
         "uniform vec4 uLightPosition[8];\n"
         "uniform vec4 uLightDirection[8];\n"
         "uniform vec4 uLightDiffuse[8];\n"
         "uniform vec4 uLightSpecular[8];\n"
         "uniform vec4 uLightAmbient[8];\n"
         "uniform vec4 uLightAttenuation[8];\n"
         "uniform vec4 uLightCone[8];\n";
    s += ColorQualifier(key) + "out vec4 vColor0;\n" + ColorQualifier(key) + "out vec4 vColor1;\n";
    s += "out float vFog;\nout float vEyeDepth;\n";
    // AppendFragmentDeclarations repeats this test. A fragment input that is read but has no
    // vertex output of the same name fails to link.
    for (std::uint32_t stage = 0; stage < key.m_ucStageCount; ++stage) {
        if (SamplesTexture(key.m_akStages[stage])) s += "out vec4 vTex" + N(stage) + ";\n";
    }
}

// Sets P and Nrm (camera space) and gl_Position. Pre-transformed vertices are already in
// screen pixels and leave P and Nrm zero.
void AppendVertexPosition(std::string& s, const FfKey& key) {
    if (key.m_ucPreTransformed) {
        // aPosition.w holds the reciprocal of w. The pixel position is scaled to clip space, then
        // multiplied by w so that the later divide restores it while interpolation stays
        // perspective correct. With aPosition.w = 0.5, w is 2 and a z of 0.25 is passed as 0.5. A
        // zero reciprocal falls back to w = 1.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    gl_Position = DirectToGlClip(vec4((aPosition.x * uScreen.x + uScreen.z) * w, "
             "(aPosition.y * uScreen.y + uScreen.w) * w, aPosition.z * w, w));\n";
        return;
    }
    const std::uint32_t blend = key.m_ucVertexBlend;
    if (blend == 0) {
        s += "    P = (uWorldView[0] * vec4(aPosition.xyz, 1.0)).xyz;\n"
             "    Nrm = mat3(uNormalMatrix[0]) * aNormal;\n";
    } else {
        // The layout gives one weight fewer than there are matrices, and the last matrix takes
        // what remains of 1. With blend 2 and weights 0.5 and 0.3, "last" ends at 0.2 and weights
        // uWorldView[2]. The subtractions must come before its use, which the loop order ensures.
        // The arrays hold four matrices, so blend may not exceed 3.
        s += "    float last = 1.0;\n";
        for (std::uint32_t i = 0; i <= blend; ++i) {
            const std::string weight = i < blend ? "aWeights[" + N(i) + "]" : "last";
            if (i < blend) s += "    last -= " + weight + ";\n";
            s += "    P += " + weight + " * (uWorldView[" + N(i) + "] * vec4(aPosition.xyz, 1.0)).xyz;\n"
                 "    Nrm += " + weight + " * (mat3(uNormalMatrix[" + N(i) + "]) * aNormal);\n";
        }
    }
    // Normalizing a zero vector is undefined in GLSL, so a zero normal, such as one from a layout
    // that supplies zeros, is kept as it is.
    if (key.m_ucNormalize) s += "    Nrm = length(Nrm) > 0.0 ? normalize(Nrm) : Nrm;\n";
    s += "    gl_Position = DirectToGlClip(uProjection * vec4(P, 1.0));\n";
}

// One enabled light's share of the ambient, diffuse and specular sums.
void AppendLight(std::string& s, const FfKey& key, std::uint32_t i) {
    // i counts enabled lights, not device light slots, so the uniform arrays must be filled in the
    // same packed order as m_aucLightKinds.
    const std::string n = N(i);
    const std::uint8_t kind = key.m_aucLightKinds[i];
    // The braces give each light its own scope; without them the second light would declare L and
    // atten again.
    s += "    {\n";
    if (kind == kLightDirectional) {
        s += "        vec3 L = -uLightDirection[" + n + "].xyz;\n        float atten = 1.0;\n";
    } else {
        // L points from the vertex to the light, and stays zero when both coincide, which leaves
        // only the ambient share. a.w is the range, beyond which the light adds nothing. With a =
        // (1, 0, 0.25, 10) and a distance of 2, atten is 1 / (1 + 0.25 * 4) = 0.5.
        s += "        vec3 toLight = uLightPosition[" + n + "].xyz - P;\n"
             "        float dist = length(toLight);\n"
             "        vec3 L = dist > 0.0 ? toLight / dist : vec3(0.0);\n"
             "        vec4 a = uLightAttenuation[" + n + "];\n"
             "        float atten = dist <= a.w ? 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-6) : 0.0;\n";
        // cone.x and cone.y are compared with a cosine, so the inner limit is the larger one. With
        // limits 0.9 and 0.7, exponent 1 and rho 0.8, the factor is 0.1 / 0.2 = 0.5. Scaling atten
        // rather than one sum dims ambient, diffuse and specular alike.
        if (kind == kLightSpot) {
            s += "        vec4 cone = uLightCone[" + n + "];\n"
                 "        float rho = dot(-L, uLightDirection[" + n + "].xyz);\n"
                 "        float spot = rho > cone.x ? 1.0 : (rho <= cone.y ? 0.0 : "
                 "pow((rho - cone.y) / max(cone.x - cone.y, 1e-6), cone.z));\n"
                 "        atten *= spot;\n";
        }
    }
    // The ambient share ignores the angle to the light but not its attenuation.
    s += "        ambientSum += atten * uLightAmbient[" + n + "].rgb;\n"
         "        float NdotL = max(dot(Nrm, L), 0.0);\n"
         "        diffuseSum += atten * NdotL * uLightDiffuse[" + n + "].rgb;\n";
    // A surface facing away gets no highlight even where H would give one. The power test also
    // keeps pow away from 0 to the power 0, which GLSL leaves undefined.
    if (key.m_ucSpecularEnable) {
        s += "        if (NdotL > 0.0 && uMaterialPower > 0.0) {\n"
             "            vec3 H = normalize(L + toViewer);\n"
             "            specularSum += atten * pow(max(dot(Nrm, H), 0.0), uMaterialPower) * uLightSpecular[" + n + "].rgb;\n"
             "        }\n";
    }
    s += "    }\n";
}

// vColor0 and vColor1: lit from the material sources, or the vertex colours as given.
void AppendVertexColors(std::string& s, const FfKey& key) {
    if (!key.m_ucLighting) {
        // A missing diffuse colour reads as white, so modulating a texture by it changes nothing;
        // a missing specular colour is zero, so adding it changes nothing.
        const std::string vertexDiffuse = key.m_ucDiffuse ? "aDiffuse" : "vec4(1.0)";
        const std::string vertexSpecular = key.m_ucSpecular ? "aSpecular" : "vec4(0.0)";
        s += "    vColor0 = " + vertexDiffuse + ";\n    vColor1 = " + vertexSpecular + ";\n";
        return;
    }
    // The sums hold light only; material colours are applied once, after the loop. The global
    // ambient is the starting value and therefore counts even with no light enabled.
    s += "    vec3 ambientSum = uGlobalAmbient.rgb;\n"
         "    vec3 diffuseSum = vec3(0.0);\n"
         "    vec3 specularSum = vec3(0.0);\n";
    for (std::uint32_t i = 0; i < key.m_ucLightCount; ++i) AppendLight(s, key, i);
    // Kept in a local because its rgb scales the diffuse sum and its alpha becomes the vertex
    // alpha. Lights never change that alpha.
    s += "    vec4 materialDiffuse = " + SourceColor(key.m_ucDiffuseSource, "uMaterialDiffuse") + ";\n";
    s += "    vColor0 = clamp(vec4(" + SourceColor(key.m_ucEmissiveSource, "uMaterialEmissive") + ".rgb + " +
         SourceColor(key.m_ucAmbientSource, "uMaterialAmbient") +
         ".rgb * ambientSum + materialDiffuse.rgb * diffuseSum, materialDiffuse.a), 0.0, 1.0);\n";
    s += "    vColor1 = clamp(vec4(" + SourceColor(key.m_ucSpecularSource, "uMaterialSpecular") +
         ".rgb * specularSum, 0.0), 0.0, 1.0);\n";
}

void AppendVertexFog(std::string& s, const FfKey& key) {
    // Both outputs are written on every path, since the fragment shader declares them whatever the
    // fog kind. A factor of 1 means no fog.
    s += "    vEyeDepth = P.z;\n";
    if (key.m_ucVertexFog == kFfFogNone) {
        s += "    vFog = 1.0;\n";
        return;
    }
    // Range fog measures the true distance to the eye, so it does not change as the camera turns;
    // plain depth does.
    s += "    float fogDistance = " + std::string(key.m_ucRangeFog ? "length(P)" : "P.z") + ";\n";
    s += "    vFog = " + FfShaderGen::FogFactor(key.m_ucVertexFog, "fogDistance") + ";\n";
}

// The coordinates each sampling stage hands its fragment stage, through its texture matrix
// when it has one.
void AppendTexCoordOutputs(std::string& s, const FfKey& key) {
    for (std::uint32_t stage = 0; stage < key.m_ucStageCount; ++stage) {
        const FfStageKey& st = key.m_akStages[stage];
        if (!SamplesTexture(st)) continue;
        std::string coords;
        switch (st.m_ucTexCoordGen) {
        case kTexGenNormal: coords = "vec4(Nrm, 1.0)"; break;
        case kTexGenPosition: coords = "vec4(P, 1.0)"; break;
        // The incident vector runs from the eye to the vertex, hence the minus. Without a local
        // viewer it is the constant +z, the opposite of the fixed toViewer that VertexSource
        // emits.
        case kTexGenReflection:
            coords = "vec4(reflect(" + std::string(key.m_ucLocalViewer ? "-toViewer" : "vec3(0.0, 0.0, 1.0)") +
                     ", Nrm), 1.0)";
            break;
        default: coords = ExpandedSet(st.m_ucTexCoordSet, key.m_aucTexCoordSizes[st.m_ucTexCoordSet]); break;
        }
        // The matrix goes by stage, the attribute by coordinate set: stage 1 reading a
        // two-component set 0 gives uTexMatrix[1] * vec4(aTexCoord0.xy, 1.0, 0.0). A projected
        // divide is left to the fragment shader, because quotients do not interpolate linearly.
        if (st.m_ucTransformCount != 0) coords = "uTexMatrix[" + N(stage) + "] * " + coords;
        s += "    vTex" + N(stage) + " = " + coords + ";\n";
    }
}

// --- Fragment shader --------------------------------------------------------------------

std::string Arg(std::uint8_t arg, std::uint32_t stage) {
    std::string value;
    // The selector is masked out first, as the complement and alpha-replicate flags share the
    // byte. A selector without a case reads as white.
    switch (arg & kTaSelectMask) {
    case kTaDiffuse: value = "diffuse"; break;
    case kTaCurrent: value = "current"; break;
    case kTaTexture: value = "tex" + N(stage); break;
    case kTaTFactor: value = "uTextureFactor"; break;
    case kTaSpecular: value = "specular"; break;
    case kTaTemp: value = "temp"; break;
    default: value = "vec4(1.0)"; break;
    }
    // The parentheses keep the argument a single operand, since Operation pastes it into products
    // and adds swizzles to it. With both flags on a texture at stage 0 the result is (vec4(1.0) -
    // tex0).aaaa, one minus its alpha.
    if (arg & kTaComplement) value = "(vec4(1.0) - " + value + ")";
    if (arg & kTaAlphaReplicate) value = value + ".aaaa";
    return value;
}

// `a0` is the third argument, read by MULTIPLYADD and LERP alone.
std::string Operation(std::uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      std::uint32_t stage) {
    const std::string t = "tex" + N(stage);
    // Results are unclamped text; AppendStageCombine clamps them. GLSL's mix(x, y, t) returns y at
    // t = 1, so a2 comes first and a1 is what a full blend factor selects.
    switch (op) {
    case kTopSelectArg2: return a2;
    case kTopModulate: return a1 + " * " + a2;
    case kTopModulate2x: return "2.0 * " + a1 + " * " + a2;
    case kTopModulate4x: return "4.0 * " + a1 + " * " + a2;
    case kTopAdd: return a1 + " + " + a2;
    case kTopAddSigned: return a1 + " + " + a2 + " - vec4(0.5)";
    case kTopAddSigned2x: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case kTopSubtract: return a1 + " - " + a2;
    case kTopAddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case kTopBlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case kTopBlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case kTopBlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case kTopBlendTextureAlphaPm: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case kTopBlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case kTopModulateAlphaAddColor: return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
    case kTopModulateColorAddAlpha: return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + " + a1 + ".aaa, " + a1 + ".a)";
    case kTopModulateInvAlphaAddColor:
        return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
    case kTopModulateInvColorAddAlpha:
        return "vec4((vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + " + a1 + ".aaa, " + a1 + ".a)";
    case kTopDotProduct3: return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case kTopMultiplyAdd: return a0 + " + " + a1 + " * " + a2;
    case kTopLerp: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // SELECTARG1; PREMODULATE reads as its first argument
    }
}

void AppendFragmentDeclarations(std::string& s, const FfKey& key) {
    s += "#version 330 core\n";
    s += ColorQualifier(key) + "in vec4 vColor0;\n" + ColorQualifier(key) + "in vec4 vColor1;\n";
    s += "in float vFog;\nin float vEyeDepth;\n"
         "uniform vec4 uTextureFactor;\n"
         "uniform vec4 uFog;\n"
         "uniform vec4 uFogColor;\n"
         "uniform int uAlphaRef;\n"
         "uniform vec4 uBumpMatrix[8];\n"
         "uniform vec4 uBumpLuminance[8];\n"
         "out vec4 oColor;\n";
    // uStage<n> and vTex<n> carry the stage number, so skipped stages leave gaps in the names
    // rather than shifting later ones.
    for (std::uint32_t stage = 0; stage < key.m_ucStageCount; ++stage) {
        const FfStageKey& st = key.m_akStages[stage];
        if (!SamplesTexture(st)) continue;
        s += "in vec4 vTex" + N(stage) + ";\n";
        s += "uniform " + std::string(SamplerType(st.m_ucTextureKind)) + " uStage" + N(stage) + ";\n";
    }
}

// "tex<stage>": the stage's texel, or white for a stage that samples nothing. After a bump
// stage the coordinates are offset by the bump texel through that stage's matrix, and after
// a luminance bump stage the texel is scaled as well.
void AppendStageTexel(std::string& s, const FfKey& key, std::uint32_t stage) {
    const FfStageKey& st = key.m_akStages[stage];
    const std::string n = N(stage);
    if (!SamplesTexture(st)) {
        // Declared even without a texture, because arguments and blend operations name tex<n>
        // without checking the texture kind.
        s += "    vec4 tex" + n + " = vec4(1.0);\n";
        return;
    }
    const std::string coords = "coords" + n;
    s += "    vec4 " + coords + " = vTex" + n + ";\n";
    // The divisor is the last coordinate the matrix puts out: with a count of 3, (2, 4, 2) is
    // divided by its third component and becomes (1, 2, 1). The count must not be 0 here, as the
    // index would wrap. A zero divisor is replaced by 1.
    if (st.m_ucTransformProjected) {
        const std::string w = coords + "[" + N(st.m_ucTransformCount - 1u) + "]";
        s += "    " + coords + " = vec4(" + coords + ".xyz / (" + w + " != 0.0 ? " + w + " : 1.0), 1.0);\n";
    }
    const bool afterBump = stage > 0 && IsBump(key.m_akStages[stage - 1].m_ucColorOp);
    // At stage 0 this wraps to a meaningless number, which goes unused because afterBump is false.
    const std::string previous = N(stage - 1);
    const std::string bumpTexel = "tex" + previous;
    // The offset comes after the projected divide, so it is not divided itself. The four values
    // act as a 2x2 matrix on red and green: with (0.1, 0, 0, 0.1), a bump texel of r = 0.5 and g =
    // 0.2 shifts the coordinates by (0.05, 0.02).
    if (afterBump) {
        const std::string matrix = "uBumpMatrix[" + previous + "]";
        s += "    " + coords + ".xy += vec2(" + matrix + ".x * " + bumpTexel + ".r + " + matrix + ".z * " + bumpTexel +
             ".g, " + matrix + ".y * " + bumpTexel + ".r + " + matrix + ".w * " + bumpTexel + ".g);\n";
    }
    const std::string lookup = st.m_ucTextureKind == kFfTexture2D ? ".xy" : ".xyz";
    s += "    vec4 tex" + n + " = texture(uStage" + n + ", " + coords + lookup + ");\n";
    if (afterBump && key.m_akStages[stage - 1].m_ucColorOp == kTopBumpEnvMapLuminance) {
        s += "    tex" + n + ".rgb *= clamp(" + bumpTexel + ".b * uBumpLuminance[" + previous + "].x + uBumpLuminance[" +
             previous + "].y, 0.0, 1.0);\n";
    }
}

// The stage's colour and alpha operations, written to "current" or "temp". A bump stage
// only perturbs the next stage's coordinates and passes the colour on.
void AppendStageCombine(std::string& s, const FfStageKey& st, std::uint32_t stage) {
    const std::string color =
        IsBump(st.m_ucColorOp)
            ? std::string("current")
            : Operation(st.m_ucColorOp, Arg(st.m_ucColorArg0, stage), Arg(st.m_ucColorArg1, stage),
                        Arg(st.m_ucColorArg2, stage), stage);
    // A disabled alpha operation keeps the incoming alpha; the colour operation still runs. Bump
    // stages also run their alpha operation.
    const std::string alpha =
        st.m_ucAlphaOp == kTopDisable
            ? std::string("current")
            : Operation(st.m_ucAlphaOp, Arg(st.m_ucAlphaArg0, stage), Arg(st.m_ucAlphaArg1, stage),
                        Arg(st.m_ucAlphaArg2, stage), stage);
    // Both results are computed before the target is written, so the alpha operation sees the
    // values from before this stage. The clamp stops excess from reaching the next stage: 2.0 *
    // 0.8 * 0.9 = 1.44 is stored as 1. The braces let each stage reuse the names color and alpha.
    s += "    {\n"
         "        vec4 color = " + color + ";\n"
         "        vec4 alpha = " + alpha + ";\n"
         "        " + std::string(st.m_ucResultTemp ? "temp" : "current") +
         " = clamp(vec4(color.rgb, alpha.a), 0.0, 1.0);\n"
         "    }\n";
}

// Specular sum, fog (per pixel on eye depth, else the vertex factor) and the alpha test.
void AppendFragmentFinish(std::string& s, const FfKey& key) {
    // Added after all stages and before fog, so fog covers highlights too. Only rgb changes, which
    // leaves the alpha test with the alpha from the stages.
    if (key.m_ucSpecularEnable) s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    // Table fog wins when both kinds are set; the vertex factor is then ignored.
    if (key.m_ucTableFog != kFfFogNone) {
        s += "    float fog = " + FfShaderGen::FogFactor(key.m_ucTableFog, "vEyeDepth") + ";\n"
             "    current.rgb = mix(uFogColor.rgb, current.rgb, fog);\n";
    } else if (key.m_ucVertexFog != kFfFogNone) {
        s += "    current.rgb = mix(uFogColor.rgb, current.rgb, clamp(vFog, 0.0, 1.0));\n";
    }
    if (key.m_ucAlphaFunc != 0) {
        // Alpha is rounded to 8 bits so that equality tests against the integer reference can
        // succeed: 0.5 becomes floor(127.5 + 0.5) = 128.
        s += "    int alpha = int(floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5));\n"
             "    if (!(" + std::string(FfShaderGen::AlphaCompare(key.m_ucAlphaFunc)) + ")) discard;\n";
    }
    s += "    oColor = current;\n}\n";
}

}  // namespace

// Shared by the vertex and pixel fog paths, which pass the GLSL name of their distance. The result
// is the share of the unfogged colour: 1 leaves it alone, 0 gives pure fog colour. For linear fog
// from 10 to 50, a distance of 30 gives 20 / 40 = 0.5. Callers test for kFfFogNone first, since it
// would fall into the linear case.
std::string FfShaderGen::FogFactor(std::uint8_t kind, const char* distance) {
    const std::string d = distance;
    switch (kind) {
    case kFfFogExp: return "exp(-uFog.z * " + d + ")";
    case kFfFogExp2: return "exp(-(uFog.z * " + d + ") * (uFog.z * " + d + "))";
    default: return "clamp((uFog.y - " + d + ") / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0)";
    }
}

// The expression states when a pixel passes; AppendFragmentFinish negates it to discard. It names
// the local "alpha" declared there, so the two must be changed together.
const char* FfShaderGen::AlphaCompare(std::uint8_t func) {
    switch (func) {
    case kCmpNever: return "false";
    case kCmpLess: return "alpha < uAlphaRef";
    case kCmpEqual: return "alpha == uAlphaRef";
    case kCmpLessEqual: return "alpha <= uAlphaRef";
    case kCmpGreater: return "alpha > uAlphaRef";
    case kCmpNotEqual: return "alpha != uAlphaRef";
    case kCmpGreaterEqual: return "alpha >= uAlphaRef";
    default: return "true";
    }
}

std::string FfShaderGen::VertexSource(const FfKey& key) {
    std::string s;
    AppendVertexDeclarations(s, key);
    // Direct3D clip depth runs from 0 to w and OpenGL's from -w to w, so z = 0 maps to -w and z =
    // w stays w. y is flipped, and the half-pixel offset is multiplied by w so that it remains
    // constant after the divide.
    s += "vec4 DirectToGlClip(vec4 clip) {\n"
         "    return vec4(clip.x + uHalfPixel.x * clip.w, -clip.y + uHalfPixel.y * clip.w, 2.0 * clip.z - clip.w, clip.w);\n"
         "}\n"
         "void main() {\n"
         "    vec3 P = vec3(0.0);\n"
         "    vec3 Nrm = vec3(0.0);\n";
    AppendVertexPosition(s, key);
    // Emitted after P is final and before the lighting and reflection code that read it. A vertex
    // at the eye has no direction, so it falls back to the fixed one.
    s += "    vec3 toViewer = " + std::string(key.m_ucLocalViewer ? "length(P) > 0.0 ? normalize(-P) : vec3(0.0, 0.0, -1.0)"
                                                                   : "vec3(0.0, 0.0, -1.0)") + ";\n";
    AppendVertexColors(s, key);
    AppendVertexFog(s, key);
    AppendTexCoordOutputs(s, key);
    s += "}\n";
    return s;
}

std::string FfShaderGen::FragmentSource(const FfKey& key) {
    std::string s;
    AppendFragmentDeclarations(s, key);
    // current starts as the diffuse colour, so a key with no stages outputs the vertex colour, and
    // stage 0 can read it as its current argument.
    s += "void main() {\n"
         "    vec4 diffuse = vColor0;\n"
         "    vec4 specular = vColor1;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (std::uint32_t stage = 0; stage < key.m_ucStageCount; ++stage) {
        // The texel comes before the combine that reads it. It is declared outside the combine's
        // braces, so a bump stage's texel is still visible to the next stage.
        AppendStageTexel(s, key, stage);
        AppendStageCombine(s, key.m_akStages[stage], stage);
    }
    AppendFragmentFinish(s, key);
    return s;
}

}  // namespace gfx
