/*
 * Answers the queries and creates of a device that holds nothing. State queries give default
 * values whatever was set before, object queries give a null pointer with success, and creates
 * give a null pointer with kResultOutOfVideoMemory. Two small templates, Nothing and NoResource,
 * carry that split, so the choice between them decides whether a caller sees an empty slot or a
 * failure. No method here changes the device, so the calls can come in any order.
 */
#include "tests/support/gfx/NullDevice.h"

using namespace gfx;

namespace test_support {

namespace {

// Out-parameters answer "nothing": the null device holds no objects.
template <typename T>
GfxResult Nothing(T** object) {
    // The out-pointer itself may be null; otherwise it is overwritten, so a stale pointer of the
    // caller's does not survive the call.
    if (object) *object = nullptr;
    return kResultOk;
}

// The failure answer for a call that should have produced an object. The pointer is cleared too,
// for callers that look at it rather than at the result.
template <typename T>
GfxResult NoResource(T** object) {
    if (object) *object = nullptr;
    return kResultOutOfVideoMemory;
}

// Only the device type is set; the other caps keep the defaults of GfxCaps.
GfxCaps NullCaps() {
    GfxCaps caps;
    caps.m_uiDeviceType = kDeviceTypeHal;
    return caps;
}

}  // namespace

NullDevice::NullDevice() : GfxDevice(NullCaps(), kCreateHardwareVertexProcessing) {}

NullDevice::NullDevice(const GfxCaps& caps) : GfxDevice(caps, kCreateHardwareVertexProcessing) {}

// Hands back a default viewport, not the one last given to SetViewport.
GfxResult NullDevice::GetViewport(GfxViewport& viewport) {
    viewport = GfxViewport();
    return kResultOk;
}
GfxResult NullDevice::GetTransform(std::uint32_t, GfxMatrix4& matrix) {
    matrix = GfxMatrix4();
    return kResultOk;
}
GfxResult NullDevice::GetTexture(std::uint32_t, GfxBaseTexture** texture) { return Nothing(texture); }
GfxResult NullDevice::GetFvf(std::uint32_t& fvf) {
    fvf = 0;
    return kResultOk;
}
GfxResult NullDevice::CreateVertexDeclaration(const GfxVertexElement*, GfxVertexDeclaration** declaration) {
    return NoResource(declaration);
}
GfxResult NullDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration) { return Nothing(declaration); }
GfxResult NullDevice::CreateVertexShader(std::span<const std::uint32_t>, GfxVertexProgram** program) {
    return NoResource(program);
}
GfxResult NullDevice::CreatePixelShader(std::span<const std::uint32_t>, GfxPixelProgram** program) {
    return NoResource(program);
}
GfxResult NullDevice::GetVertexShader(GfxVertexProgram** program) { return Nothing(program); }
GfxResult NullDevice::GetPixelShader(GfxPixelProgram** program) { return Nothing(program); }
// Counts as a failure, unlike the render target query below: a caller that wants to read pixels
// gets an error, not a null surface with success.
GfxResult NullDevice::GetBackBuffer(std::uint32_t, GfxSurface** surface) { return NoResource(surface); }
GfxResult NullDevice::GetRenderTarget(std::uint32_t, GfxSurface** surface) { return Nothing(surface); }
GfxResult NullDevice::GetDepthStencilSurface(GfxSurface** surface) { return Nothing(surface); }
GfxResult NullDevice::CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                    std::uint32_t, GfxTexture** texture) {
    return NoResource(texture);
}
GfxResult NullDevice::CreateCubeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        GfxCubeTexture** texture) {
    return NoResource(texture);
}
GfxResult NullDevice::CreateVolumeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t, GfxVolumeTexture** texture) {
    return NoResource(texture);
}
GfxResult NullDevice::CreateVertexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         GfxVertexBuffer** buffer) {
    return NoResource(buffer);
}
GfxResult NullDevice::CreateIndexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        GfxIndexBuffer** buffer) {
    return NoResource(buffer);
}
GfxResult NullDevice::CreateDepthStencilSurface(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                std::uint32_t, bool, GfxSurface** surface) {
    return NoResource(surface);
}
GfxResult NullDevice::ReadDeviceCaps(GfxCaps& caps) {
    caps = NullCaps();
    return kResultOk;
}

}  // namespace test_support
