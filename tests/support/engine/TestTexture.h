#pragma once
// A texture that only has a name and a size (1x1 unless given), for tests that hand textures
// to maps and controllers; streams create it as "TestTexture" once a test registers
// TestTexture::CreateObject.

#include "engine/core/texture/NiTexture.h"

#include <cstdint>

namespace test_support {

class TestTexture : public NiTexture {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject() { return new TestTexture(); }
    TestTexture() = default;
    TestTexture(std::uint32_t uiWidth, std::uint32_t uiHeight) : m_uiWidth(uiWidth), m_uiHeight(uiHeight) {}
    std::uint32_t GetWidth() const override { return m_uiWidth; }
    std::uint32_t GetHeight() const override { return m_uiHeight; }

private:
    std::uint32_t m_uiWidth = 1;
    std::uint32_t m_uiHeight = 1;
};

}  // namespace test_support
