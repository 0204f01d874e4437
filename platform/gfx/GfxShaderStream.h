#pragma once
// A shader token stream checked whole and read into instructions (GfxShaderTokens.h). Every
// opcode, register type and index, swizzle, mask, modifier and instruction length is checked
// against the stream's version and bounds; a stream that fails any check is refused whole with
// a reason, and nothing past its span is ever read.
//
// Supported: vertex programs 1.1, 2.0, 2.x and 3.0; pixel programs 1.1 to 1.4, 2.0 and 2.x.

#include "platform/gfx/GfxShaderTokens.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gfx {

// The versions a stream may carry, as Version() gives them (major << 8 | minor). The extended
// 2.x profiles are numbered 2.1.
inline constexpr std::uint32_t kShaderModel1_1 = ShaderModel(1, 1);
inline constexpr std::uint32_t kShaderModel1_2 = ShaderModel(1, 2);
inline constexpr std::uint32_t kShaderModel1_3 = ShaderModel(1, 3);
inline constexpr std::uint32_t kShaderModel1_4 = ShaderModel(1, 4);
inline constexpr std::uint32_t kShaderModel2_0 = ShaderModel(2, 0);
inline constexpr std::uint32_t kShaderModel2x = ShaderModel(2, 1);
inline constexpr std::uint32_t kShaderModel3_0 = ShaderModel(3, 0);

struct GfxShaderSource {
    std::uint32_t m_uiType = 0;
    std::uint32_t m_uiIndex = 0;
    std::uint32_t m_uiSwizzle = kShaderNoSwizzle;
    std::uint32_t m_uiModifier = kShaderSrcNone;
    bool m_bRelative = false;
    // The address register of a relative source (a0 or aL) and the component it reads.
    std::uint32_t m_uiRelativeType = kShaderRegAddress;
    std::uint32_t m_uiRelativeIndex = 0;
    std::uint32_t m_uiRelativeComponent = 0;
};

struct GfxShaderDestination {
    std::uint32_t m_uiType = 0;
    std::uint32_t m_uiIndex = 0;
    std::uint32_t m_uiMask = 0xF;
    std::uint32_t m_uiResultMod = 0;
    std::int32_t m_iShift = 0;  // -3..3: result times 2^shift
    bool m_bRelative = false;
    std::uint32_t m_uiRelativeComponent = 0;  // of aL (vertex 3.0 outputs)
};

struct GfxShaderInstruction {
    std::uint32_t m_uiOpcode = kOpNop;
    std::uint32_t m_uiControl = 0;
    bool m_bCoissue = false;
    bool m_bPredicated = false;
    bool m_bHasDestination = false;
    std::uint32_t m_uiSourceCount = 0;
    GfxShaderDestination m_kDestination;
    std::array<GfxShaderSource, 4> m_akSources;
    GfxShaderSource m_kPredicate;
    // dcl: usage, usage index and texture type; def, defi, defb: the raw values.
    std::uint32_t m_uiUsage = 0;
    std::uint32_t m_uiUsageIndex = 0;
    std::uint32_t m_uiTextureType = 0;
    std::array<std::uint32_t, 4> m_auiValues = {};
};

// Where the constant table lies: token offset and count of the comment's data.
struct GfxShaderComment {
    std::uint32_t m_uiOffset = 0;
    std::uint32_t m_uiCount = 0;
};

class GfxShaderStream {
public:
    // Checks `tokens` (which need not end at the end token: reading stops there) as a program
    // of the wanted kind; false with `error` set when refused, and then the code is empty.
    // `failedAt` (may be null) receives the index of the token where the check failed.
    bool Read(std::span<const std::uint32_t> tokens, bool pixel, std::string& error, std::uint32_t* failedAt = nullptr);

    // Tokens of a stream given only by its start: up to and with the first token of the end
    // token's value, never further than `limit` tokens; 0 when there is none within them.
    // Lengths inside the stream are not trusted to skip ahead, so a caller that puts an end
    // token behind its copy of a file is never read past it; a stream whose comment or
    // definition holds that value must be given with its length instead.
    static std::uint32_t MeasureStream(const std::uint32_t* tokens, std::uint32_t limit);

    bool IsPixel() const { return m_bPixel; }
    std::uint32_t Version() const { return m_uiVersion; }  // major << 8 | minor
    const std::vector<GfxShaderInstruction>& Instructions() const { return m_kInstructions; }
    const std::vector<GfxShaderComment>& Comments() const { return m_kComments; }
    // The tokens read, end token included.
    const std::vector<std::uint32_t>& Tokens() const { return m_kTokens; }

    // Register file sizes of this version.
    std::uint32_t FloatConstants() const;
    std::uint32_t TempRegisters() const;

private:
    bool m_bPixel = false;
    std::uint32_t m_uiVersion = 0;
    std::vector<GfxShaderInstruction> m_kInstructions;
    std::vector<GfxShaderComment> m_kComments;
    std::vector<std::uint32_t> m_kTokens;
};

}  // namespace gfx
