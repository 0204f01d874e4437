/*
 * Copies a rectangle of the back buffer into a tightly packed vector of 32-bit pixels, recording a
 * test failure for each device call that is refused.
 */
#include "tests/support/gfx/DeviceDraws.h"

#include "platform/gfx/GfxSurface.h"

namespace test_support {

std::vector<std::uint32_t> ReadBackBuffer(gfx::GfxDevice& device, const gfx::GfxRect& rect) {
    gfx::GfxPtr<gfx::GfxSurface> backBuffer;
    EXPECT_EQ(device.GetBackBuffer(0, backBuffer.Receive()), gfx::kResultOk);
    const auto width = static_cast<std::size_t>(rect.m_iRight - rect.m_iLeft);
    const auto height = static_cast<std::size_t>(rect.m_iBottom - rect.m_iTop);
    // Zero-filled up front, so a failed fetch or lock still gives the caller a vector of the
    // expected size.
    std::vector<std::uint32_t> pixels(width * height);
    if (!backBuffer) return pixels;
    gfx::GfxLockedRect locked;
    EXPECT_EQ(backBuffer->LockRect(locked, &rect, gfx::kLockReadOnly), gfx::kResultOk);
    for (std::size_t row = 0; row < height && locked.m_pvBits; ++row) {
        // Rows are copied singly because the locked pitch may exceed width * 4.
        std::memcpy(pixels.data() + row * width, static_cast<const std::uint8_t*>(locked.m_pvBits) + row * locked.m_iPitch,
                    width * 4);
    }
    EXPECT_EQ(backBuffer->UnlockRect(), gfx::kResultOk);
    return pixels;
}

}  // namespace test_support
