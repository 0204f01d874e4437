/*
 * Gives a device whose calls do next to no work, so a benchmark that drives it measures mainly the
 * code issuing them. Setters, draws and scene calls are answered inline with success and drop
 * their arguments; object queries and creates are defined in the source file, where they return
 * null objects with success or an out-of-memory code. The class declares no fields of its own, so
 * nothing set through it can be read back and no call depends on an earlier one. A subclass can
 * override the creates to supply resources while the rest stays inert.
 */
#pragma once
// A device for benchmarks: every state and draw call is accepted and answers success, nothing
// is logged and no resource is kept. It makes no resources: creates answer
// kResultOutOfVideoMemory, so nothing can go on to use a resource that does not exist.

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxDevice.h"

namespace test_support {

// Adds no state to GfxDevice. The render, stage and sampler state setters are not overridden here,
// so those calls run whatever the base class does.
class NullDevice : public gfx::GfxDevice {
public:
    // Uses built-in caps that set the device type to kDeviceTypeHal and leave the rest at their
    // defaults.
    NullDevice();
    // Reports these caps; a benchmark that needs resources takes them from another device
    // in a subclass.
    explicit NullDevice(const gfx::GfxCaps& caps);

    // Success each time, so a caller's lost-device handling is not entered.
    gfx::GfxResult TestCooperativeLevel() override { return gfx::kResultOk; }
    // Begin and end are not paired or counted: an EndScene without a BeginScene also succeeds.
    gfx::GfxResult BeginScene() override { return gfx::kResultOk; }
    gfx::GfxResult EndScene() override { return gfx::kResultOk; }
    gfx::GfxResult Present() override { return gfx::kResultOk; }
    // The parameters are left as they came in; a zero size is not filled in.
    gfx::GfxResult Reset(gfx::GfxPresentParams&) override { return gfx::kResultOk; }
    // Neither the rectangles nor the flags are looked at, so a bad combination is accepted too.
    gfx::GfxResult Clear(std::uint32_t, const gfx::GfxRect*, std::uint32_t, std::uint32_t, float,
                         std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetViewport(const gfx::GfxViewport&) override { return gfx::kResultOk; }
    gfx::GfxResult GetViewport(gfx::GfxViewport& viewport) override;
    gfx::GfxResult SetTransform(std::uint32_t, const gfx::GfxMatrix4&) override { return gfx::kResultOk; }
    gfx::GfxResult GetTransform(std::uint32_t, gfx::GfxMatrix4& matrix) override;
    // No reference is taken, so binding a texture here does not keep it alive.
    gfx::GfxResult SetTexture(std::uint32_t, gfx::GfxBaseTexture*) override { return gfx::kResultOk; }
    gfx::GfxResult GetTexture(std::uint32_t, gfx::GfxBaseTexture** texture) override;
    gfx::GfxResult SetFvf(std::uint32_t) override { return gfx::kResultOk; }
    gfx::GfxResult GetFvf(std::uint32_t& fvf) override;
    gfx::GfxResult CreateVertexDeclaration(const gfx::GfxVertexElement*, gfx::GfxVertexDeclaration** declaration) override;
    gfx::GfxResult SetVertexDeclaration(gfx::GfxVertexDeclaration*) override { return gfx::kResultOk; }
    gfx::GfxResult GetVertexDeclaration(gfx::GfxVertexDeclaration** declaration) override;
    using gfx::GfxDevice::CreatePixelShader;
    using gfx::GfxDevice::CreateVertexShader;
    // Overriding one overload hides the base class's others of the same name; the two using
    // declarations above keep them callable on a NullDevice.
    gfx::GfxResult CreateVertexShader(std::span<const std::uint32_t>, gfx::GfxVertexProgram** program) override;
    gfx::GfxResult CreatePixelShader(std::span<const std::uint32_t>, gfx::GfxPixelProgram** program) override;
    gfx::GfxResult SetVertexShader(gfx::GfxVertexProgram*) override { return gfx::kResultOk; }
    gfx::GfxResult GetVertexShader(gfx::GfxVertexProgram** program) override;
    gfx::GfxResult SetPixelShader(gfx::GfxPixelProgram*) override { return gfx::kResultOk; }
    gfx::GfxResult GetPixelShader(gfx::GfxPixelProgram** program) override;
    // The data pointer is not read, so neither a null pointer nor a range past the last register
    // is noticed. The five constant setters that follow behave alike.
    gfx::GfxResult SetVertexShaderConstantF(std::uint32_t, const float*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetVertexShaderConstantI(std::uint32_t, const std::int32_t*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetVertexShaderConstantB(std::uint32_t, const std::int32_t*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetPixelShaderConstantF(std::uint32_t, const float*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetPixelShaderConstantI(std::uint32_t, const std::int32_t*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetPixelShaderConstantB(std::uint32_t, const std::int32_t*, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetStreamSource(std::uint32_t, gfx::GfxVertexBuffer*, std::uint32_t, std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetIndices(gfx::GfxIndexBuffer*) override { return gfx::kResultOk; }
    // Succeeds without a check that a stream, a vertex format or a program is set.
    gfx::GfxResult DrawPrimitive(std::uint32_t, std::uint32_t, std::uint32_t) override { return gfx::kResultOk; }
    gfx::GfxResult DrawIndexedPrimitive(std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult SetLight(std::uint32_t, const gfx::GfxLight&) override { return gfx::kResultOk; }
    gfx::GfxResult LightEnable(std::uint32_t, bool) override { return gfx::kResultOk; }
    gfx::GfxResult SetMaterial(const gfx::GfxMaterial&) override { return gfx::kResultOk; }
    gfx::GfxResult SetSoftwareVertexProcessing(bool) override { return gfx::kResultOk; }
    // Stays false even after SetSoftwareVertexProcessing(true).
    bool GetSoftwareVertexProcessing() override { return false; }
    gfx::GfxResult GetBackBuffer(std::uint32_t, gfx::GfxSurface** surface) override;
    gfx::GfxResult SetRenderTarget(std::uint32_t, gfx::GfxSurface*) override { return gfx::kResultOk; }
    gfx::GfxResult GetRenderTarget(std::uint32_t, gfx::GfxSurface** surface) override;
    gfx::GfxResult SetDepthStencilSurface(gfx::GfxSurface*) override { return gfx::kResultOk; }
    gfx::GfxResult GetDepthStencilSurface(gfx::GfxSurface** surface) override;
    // No pixels are copied, and null surfaces are accepted.
    gfx::GfxResult StretchRect(gfx::GfxSurface*, const gfx::GfxRect*, gfx::GfxSurface*, const gfx::GfxRect*,
                               std::uint32_t) override {
        return gfx::kResultOk;
    }
    gfx::GfxResult UpdateTexture(gfx::GfxBaseTexture*, gfx::GfxBaseTexture*) override { return gfx::kResultOk; }
    // Zero free memory agrees with creates that answer out of video memory.
    std::uint32_t GetAvailableTextureMem() override { return 0; }
    // This and the creates below clear the caller's pointer and fail. A subclass that forwards one
    // to another device must keep the resource alive itself, as the setters here hold nothing.
    gfx::GfxResult CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                 std::uint32_t, gfx::GfxTexture** texture) override;
    gfx::GfxResult CreateCubeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                     gfx::GfxCubeTexture** texture) override;
    gfx::GfxResult CreateVolumeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::uint32_t, std::uint32_t, gfx::GfxVolumeTexture** texture) override;
    gfx::GfxResult CreateVertexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                      gfx::GfxVertexBuffer** buffer) override;
    gfx::GfxResult CreateIndexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                     gfx::GfxIndexBuffer** buffer) override;
    gfx::GfxResult CreateDepthStencilSurface(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                             std::uint32_t, bool, gfx::GfxSurface** surface) override;

protected:
    // Replaces the whole caps structure, so nothing the caller had in it remains.
    gfx::GfxResult ReadDeviceCaps(gfx::GfxCaps& caps) override;
};

}  // namespace test_support
