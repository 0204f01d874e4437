#pragma once
// Shader assembly text (".vsh", ".psh") into the token stream the devices take
// (GfxShaderTokens.h).
//
// One statement a line: the version first ("vs_1_1", "vs_2_0", "vs_2_x", "vs_3_0", "ps_1_1" to
// "ps_1_4", "ps_2_0", "ps_2_x"; "vs.1.1" alike), then declarations, definitions and
// instructions. Comments run from "//" or ";" to the end of the line, or between "/*" and "*/".
// Operation modifiers follow the name ("mad_sat", "mul_x2", "dcl_texcoord1", "dcl_2d",
// "ifc_lt", "texldp"); a leading "+" co-issues (pixel 1.x); "(p0.x)" or "(!p0.x)" predicates.
// Registers: r# v# c# a0 aL i# b# s# t# p0 l# oPos oFog oPts oD# oT# o# oC# oDepth, relative
// constants as "c[a0.x + 3]" or "c[aL]"; sources take "-", "1-" and "!" before and "_bias",
// "_bx2", "_x2", "_dz", "_dw", "_abs" after, and a swizzle of one to four components (a shorter
// one repeats its last). Names are not case sensitive.
//
// The stream made is checked as a device checks it, so what assembles loads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class GfxShaderAssembler {
public:
    // True with `tokens` set, or false with `errors` holding one "line N: text" line per
    // problem found (at most the first 20) and `tokens` empty.
    static bool Assemble(std::string_view text, std::vector<std::uint32_t>& tokens, std::string& errors);
};

}  // namespace gfx
