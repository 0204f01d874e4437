#pragma once
// The constant-setting tests' common ground: a renderer made at set-up, 4 x 4 matrices whose
// values name their element and position, and the float registers the renderer's constant
// cache hands the device.

#include "engine/render/NiD3DStateCache.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <array>
#include <cstdint>
#include <vector>

namespace test_support {

class ShaderConstantTest : public ShaderRendererTest {
protected:
    using Register = std::array<float, 4>;
    static constexpr Register kUntouched = {0, 0, 0, 0};

    void SetUp() override {
        ShaderRendererTest::SetUp();
        ASSERT_TRUE(MakeRenderer());
    }

    // Element e, row r, column c holds e * 100 + r * 4 + c.
    static std::vector<float> Matrices(std::uint32_t uiCount) {
        std::vector<float> kValues(uiCount * 16);
        for (std::uint32_t i = 0; i < kValues.size(); ++i) {
            kValues[i] = static_cast<float>((i / 16) * 100 + i % 16);
        }
        return kValues;
    }
    static Register Row(std::uint32_t uiElement, std::uint32_t uiRow) {
        const float fBase = static_cast<float>(uiElement * 100 + uiRow * 4);
        return {fBase, fBase + 1, fBase + 2, fBase + 3};
    }
    static Register Column(std::uint32_t uiElement, std::uint32_t uiColumn) {
        const float fBase = static_cast<float>(uiElement * 100 + uiColumn);
        return {fBase, fBase + 4, fBase + 8, fBase + 12};
    }

    // The register as the device holds it once the cached constants are committed.
    Register Vertex(std::uint32_t uiRegister) {
        m_spRenderer->GetRenderState()->CommitShaderConstants();
        Register kValue;
        for (std::uint32_t i = 0; i < 4; ++i) kValue[i] = Device()->GetVertexShaderConstantF(uiRegister, i);
        return kValue;
    }
    Register Pixel(std::uint32_t uiRegister) {
        m_spRenderer->GetRenderState()->CommitShaderConstants();
        Register kValue;
        for (std::uint32_t i = 0; i < 4; ++i) kValue[i] = Device()->GetPixelShaderConstantF(uiRegister, i);
        return kValue;
    }
};

}  // namespace test_support
