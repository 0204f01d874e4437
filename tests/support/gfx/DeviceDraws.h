#pragma once
// Draws and read-backs that device tests share.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/GfxVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

// The back buffer's pixels of `rect`, rows top first, as 32-bit values.
std::vector<std::uint32_t> ReadBackBuffer(gfx::GfxDevice& device, const gfx::GfxRect& rect);

// Vertices through a managed buffer made for the one draw.
template <typename Vertex>
void DrawVertices(gfx::GfxDevice& device, std::uint32_t fvf, std::uint32_t type, const std::vector<Vertex>& vertices,
                  std::uint32_t primitives) {
    gfx::GfxPtr<gfx::GfxVertexBuffer> buffer;
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    ASSERT_EQ(device.CreateVertexBuffer(bytes, gfx::kUsageWriteOnly, fvf, gfx::kPoolManaged, buffer.Receive()),
              gfx::kResultOk);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), gfx::kResultOk);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(buffer->Unlock(), gfx::kResultOk);
    ASSERT_EQ(device.SetFvf(fvf), gfx::kResultOk);
    ASSERT_EQ(device.SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex)), gfx::kResultOk);
    EXPECT_EQ(device.DrawPrimitive(type, 0, primitives), gfx::kResultOk);
    ASSERT_EQ(device.SetStreamSource(0, nullptr, 0, 0), gfx::kResultOk);
}

}  // namespace test_support
