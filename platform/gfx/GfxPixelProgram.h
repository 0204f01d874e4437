#pragma once
// A pixel shader program made from its compiled tokens.

#include "platform/gfx/GfxResource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

class GfxPixelProgram : public GfxResource {
public:
    GfxPixelProgram(GfxDevice* device, std::span<const std::uint32_t> tokens)
        : GfxResource(device), m_kTokens(tokens.begin(), tokens.end()) {}

    std::uint32_t GetType() const override { return kResourceNone; }
    std::span<const std::uint32_t> GetTokens() const { return m_kTokens; }

private:
    std::vector<std::uint32_t> m_kTokens;
};

}  // namespace gfx
