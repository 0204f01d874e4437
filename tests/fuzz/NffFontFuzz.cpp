// Loads the input as an NFF font for a renderer that builds its textures, then measures
// characters and texts with it.

#include "engine/core/library/NiStaticData.h"
#include "shell/fonts/NiFont.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NiStaticData::Startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    const std::string kPath = fuzz_support::WriteInput("font.nff", pucData, uiSize);
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    NiPointer<NiFont> spFont = CreateNiFont(spRenderer, kPath.c_str());
    if (!spFont) return 0;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    spFont->GetWideTextExtent(u"Ward 3\n\tA\u00E9\uFFE9 ", fWidth, fHeight);
    spFont->GetCharExtent('\xE9', fWidth, fHeight);
    spFont->GetLineHeight();
    for (std::uint32_t uiCode = 0; uiCode < 0x10000; uiCode += 97) spFont->GetGlyph(static_cast<std::uint16_t>(uiCode));
    return 0;
}
