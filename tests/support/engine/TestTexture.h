#pragma once
// A texture that only has a name and a 1x1 size, for tests that hand textures to maps and
// controllers; streams create it as "TestTexture" once a test registers TestTexture::CreateObject.

#include "engine/core/texture/NiTexture.h"

#include <cstdint>

namespace test_support {

class TestTexture : public NiTexture {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject() { return new TestTexture(); }
    std::uint32_t GetWidth() const override { return 1; }
    std::uint32_t GetHeight() const override { return 1; }
};

}  // namespace test_support
