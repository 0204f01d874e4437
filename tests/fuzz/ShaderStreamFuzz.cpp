// Reads the input as a compiled shader program file: the token stream is checked as a device
// checks it, measured from its start, translated in each variant when accepted, and its
// constant table read and asked for names.

#include "platform/gfx/GfxBytecodeTranslator.h"
#include "platform/gfx/GfxCodeConstantTable.h"
#include "platform/gfx/GfxShaderStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    std::vector<std::uint32_t> kTokens(uiSize / 4);
    if (!kTokens.empty()) std::memcpy(kTokens.data(), pucData, kTokens.size() * 4);
    gfx::GfxShaderStream::MeasureStream(kTokens.data(), static_cast<std::uint32_t>(kTokens.size()));
    const bool bPixel = !kTokens.empty() && (kTokens[0] & 0xFFFF0000u) == 0xFFFF0000u;
    gfx::GfxShaderStream kCode;
    std::string kError;
    if (kCode.Read(kTokens, bPixel, kError)) {
        gfx::GfxShaderVariant kVariant;
        volatile std::size_t uiLength = 0;
        for (int i = 0; i < 2; ++i) {
            uiLength = uiLength + (bPixel ? gfx::GfxBytecodeTranslator::FragmentSource(kCode, kVariant)
                                          : gfx::GfxBytecodeTranslator::VertexSource(kCode, kVariant))
                                      .size();
            kVariant.m_bFlat = true;
            kVariant.m_ucAlphaFunc = 5;
            kVariant.m_ucVertexFog = 3;
            kVariant.m_aucStageKinds.fill(2);
        }
    }
    if (gfx::GfxCodeConstantTable* pkTable = gfx::GfxCodeConstantTable::Create(kTokens)) {
        for (std::uint32_t i = 0; i < pkTable->GetConstantCount() && i < 64; ++i) {
            gfx::GfxConstantDesc kDesc;
            std::uint32_t uiCount = 1;
            pkTable->GetConstantDesc(i + 1, &kDesc, uiCount);
            pkTable->GetConstantElement(i + 1, 1);
            pkTable->GetConstantByName(i + 1, "a");
        }
        pkTable->GetConstantByName(0, "a[1]");
        pkTable->Release();
    }
    return 0;
}
