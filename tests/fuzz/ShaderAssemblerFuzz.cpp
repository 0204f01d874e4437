// Reads the input as shader assembly text; what assembles must pass the device's checks and
// translate.

#include "platform/gfx/GfxBytecodeTranslator.h"
#include "platform/gfx/GfxShaderAssembler.h"
#include "platform/gfx/GfxShaderStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    const std::string_view kText(reinterpret_cast<const char*>(pucData), uiSize);
    std::vector<std::uint32_t> kTokens;
    std::string kErrors;
    if (!gfx::GfxShaderAssembler::Assemble(kText, kTokens, kErrors)) {
        // A refusal must carry a message and leave no tokens behind. Aborting on either failure
        // makes the fuzzer keep the input.
        if (kErrors.empty() || !kTokens.empty()) std::abort();
        return 0;
    }
    // The high half of the first token tells the kind: 0xFFFF0200 masks to 0xFFFF0000 and is a
    // pixel program, 0xFFFE0200 is not.
    const bool bPixel = (kTokens[0] & 0xFFFF0000u) == 0xFFFF0000u;
    gfx::GfxShaderStream kCode;
    std::string kError;
    if (!kCode.Read(kTokens, bPixel, kError)) std::abort();
    // The volatile store keeps the translation from being optimised away as unused.
    volatile std::size_t uiLength = bPixel ? gfx::GfxBytecodeTranslator::FragmentSource(kCode, {}).size()
                                           : gfx::GfxBytecodeTranslator::VertexSource(kCode, {}).size();
    (void)uiLength;
    return 0;
}
