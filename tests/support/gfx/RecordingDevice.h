/*
 * Stands in for a real graphics device, so that code drawing through `gfx::GfxDevice` can run in a
 * test and be checked afterwards. A test scripts answers first, runs the code under test, then
 * reads the log and the inspection getters. Calls and the resources the device makes share one
 * gate, `Enter`, which logs the call and tells the caller whether a scripted failure applies.
 * Render state lives in the inherited `m_kState`, while this class adds the scripts, label
 * counters, present count and the two surfaces it owns.
 */
#pragma once
// A device for tests: it keeps every state it is given, holds resources in memory with real
// locks, counts the live default-pool resources, answers scripted cooperative levels and
// per-call failures, and writes each call as one line of text for golden-log tests.
//
// Log lines are "Name(arg, arg, ...)": integers in decimal, flag words and colours in hex
// (0x...), floats with %g, resources by label ("Texture#3", "BackBuffer", "null").

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxVertexDeclaration.h"
#include "platform/gfx/GfxVertexProgram.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// Forward declarations are enough here because the class only holds pointers to these types. A
// test that calls methods on the surfaces returned below needs the full definition of
// `RecordingSurface` from its own header.
class RecordingSurface;
class RecordingSystem;

class RecordingDevice final : public gfx::GfxDevice {
public:
    // Made by RecordingSystem::CreateDevice.
    RecordingDevice(RecordingSystem* system, std::uint32_t deviceType, std::uint32_t behaviourFlags,
                    const gfx::GfxPresentParams& params, const gfx::GfxCaps& caps);

    // Scripting.
    // The next TestCooperativeLevel calls answer these, in order; then kResultOk.
    void QueueCooperativeLevels(std::initializer_list<gfx::GfxResult> results);
    // The next `times` calls of `call` (its log name, "Clear", "LockRect", ...) are logged and
    // answer `result` without doing anything.
    void FailCall(const std::string& call, gfx::GfxResult result, std::uint32_t times = 1);

    // What GetAvailableTextureMem answers; 256 MB unless set.
    void SetAvailableTextureMem(std::uint32_t bytes) { m_uiAvailableTextureMem = bytes; }

    // Inspection.
    std::vector<std::string>& Log();
    // Read from the shared state, not from a field of this class. The number is only as good as
    // the calls to `OnResourceCreated` and `OnResourceDestroyed` that feed it.
    std::uint32_t GetLiveDefaultPoolResources() const { return m_kState.GetLiveDefaultPoolResources(); }
    std::uint32_t GetBehaviourFlags() const { return m_uiBehaviourFlags; }
    std::uint32_t GetDeviceType() const { return m_uiDeviceType; }
    // Gives a reference to the device's own copy, not a snapshot. Copy the value first if a test
    // needs to compare the parameters before and after `Reset`.
    const gfx::GfxPresentParams& GetPresentParams() const { return m_kParams; }
    // The device keeps ownership: the pointer is borrowed, must not be deleted, and dangles once
    // the device replaces or destroys the surface. It is null while no surface is held, and the
    // same goes for the depth-stencil getter below.
    RecordingSurface* GetBackBufferSurface() const { return m_spBackBuffer.get(); }
    RecordingSurface* GetAutoDepthStencilSurface() const { return m_spDepthStencil.get(); }
    bool InScene() const { return m_kState.InScene(); }
    std::uint32_t GetPresentCount() const { return m_uiPresentCount; }
    bool IsLightEnabled(std::uint32_t index) const { return m_kState.IsLightEnabled(index); }
    const gfx::GfxMaterial& GetMaterial() const { return m_kState.GetMaterial(); }
    // Component `component` of float register `index`, 0 when never set.
    float GetVertexShaderConstantF(std::uint32_t index, std::uint32_t component) const {
        return m_kState.GetVertexShaderConstantF(index, component);
    }
    float GetPixelShaderConstantF(std::uint32_t index, std::uint32_t component) const {
        return m_kState.GetPixelShaderConstantF(index, component);
    }

    // For the resources: logging with scripted failure, and default-pool bookkeeping.
    gfx::GfxResult Enter(const char* call, const std::string& arguments);
    // Must be matched by one `OnResourceDestroyed` with the same pool value. The pool is passed
    // both times because the device keeps no list of resources in its own fields to look it up in.
    void OnResourceCreated(std::uint32_t pool);
    void OnResourceDestroyed(std::uint32_t pool);
    // Not const, because it works on the per-kind counters. Call it once per resource and keep the
    // string; asking again for the same resource would use up another number and shift later
    // labels in a golden log.
    std::string NextLabel(const char* kind);

    // gfx::GfxDevice
    gfx::GfxResult TestCooperativeLevel() override;
    gfx::GfxResult BeginScene() override;
    gfx::GfxResult EndScene() override;
    gfx::GfxResult Present() override;
    gfx::GfxResult Reset(gfx::GfxPresentParams& params) override;
    gfx::GfxResult Clear(std::uint32_t count, const gfx::GfxRect* rects, std::uint32_t flags, std::uint32_t color,
                         float z, std::uint32_t stencil) override;
    gfx::GfxResult SetViewport(const gfx::GfxViewport& viewport) override;
    gfx::GfxResult GetViewport(gfx::GfxViewport& viewport) override;
    gfx::GfxResult SetTransform(std::uint32_t transform, const gfx::GfxMatrix4& matrix) override;
    gfx::GfxResult GetTransform(std::uint32_t transform, gfx::GfxMatrix4& matrix) override;
    gfx::GfxResult SetTexture(std::uint32_t stage, gfx::GfxBaseTexture* texture) override;
    gfx::GfxResult GetTexture(std::uint32_t stage, gfx::GfxBaseTexture** texture) override;
    gfx::GfxResult SetFvf(std::uint32_t fvf) override;
    gfx::GfxResult GetFvf(std::uint32_t& fvf) override;
    // No element count is passed, so the array itself has to mark where it ends.
    gfx::GfxResult CreateVertexDeclaration(const gfx::GfxVertexElement* elements,
                                           gfx::GfxVertexDeclaration** declaration) override;
    gfx::GfxResult SetVertexDeclaration(gfx::GfxVertexDeclaration* declaration) override;
    gfx::GfxResult GetVertexDeclaration(gfx::GfxVertexDeclaration** declaration) override;
    using gfx::GfxDevice::CreatePixelShader;
    using gfx::GfxDevice::CreateVertexShader;
    // Declaring one overload in a derived class hides every base overload of the same name. The
    // two using-declarations above bring them back, so a caller holding a `RecordingDevice` sees
    // the same set as one holding a `GfxDevice`.
    gfx::GfxResult CreateVertexShader(std::span<const std::uint32_t> tokens, gfx::GfxVertexProgram** program) override;
    gfx::GfxResult CreatePixelShader(std::span<const std::uint32_t> tokens, gfx::GfxPixelProgram** program) override;
    gfx::GfxResult SetVertexShader(gfx::GfxVertexProgram* program) override;
    gfx::GfxResult GetVertexShader(gfx::GfxVertexProgram** program) override;
    gfx::GfxResult SetPixelShader(gfx::GfxPixelProgram* program) override;
    gfx::GfxResult GetPixelShader(gfx::GfxPixelProgram** program) override;
    gfx::GfxResult SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
    gfx::GfxResult SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    gfx::GfxResult SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    gfx::GfxResult SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
    gfx::GfxResult SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    gfx::GfxResult SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    gfx::GfxResult SetStreamSource(std::uint32_t stream, gfx::GfxVertexBuffer* buffer, std::uint32_t offset,
                                   std::uint32_t stride) override;
    gfx::GfxResult SetIndices(gfx::GfxIndexBuffer* buffer) override;
    gfx::GfxResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
    gfx::GfxResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                        std::uint32_t vertexCount, std::uint32_t startIndex,
                                        std::uint32_t primitiveCount) override;
    gfx::GfxResult SetLight(std::uint32_t index, const gfx::GfxLight& light) override;
    gfx::GfxResult LightEnable(std::uint32_t index, bool enable) override;
    gfx::GfxResult SetMaterial(const gfx::GfxMaterial& material) override;
    gfx::GfxResult SetSoftwareVertexProcessing(bool software) override;
    // Returns a plain bool, so unlike its neighbours it has no way to hand a scripted failure
    // result to the caller.
    bool GetSoftwareVertexProcessing() override;
    gfx::GfxResult GetBackBuffer(std::uint32_t index, gfx::GfxSurface** surface) override;
    gfx::GfxResult SetRenderTarget(std::uint32_t index, gfx::GfxSurface* surface) override;
    gfx::GfxResult GetRenderTarget(std::uint32_t index, gfx::GfxSurface** surface) override;
    gfx::GfxResult SetDepthStencilSurface(gfx::GfxSurface* surface) override;
    gfx::GfxResult GetDepthStencilSurface(gfx::GfxSurface** surface) override;
    gfx::GfxResult StretchRect(gfx::GfxSurface* source, const gfx::GfxRect* sourceRect, gfx::GfxSurface* destination,
                               const gfx::GfxRect* destinationRect, std::uint32_t filter) override;
    gfx::GfxResult UpdateTexture(gfx::GfxBaseTexture* source, gfx::GfxBaseTexture* destination) override;
    // Answers straight from the field without going through `Enter`, so it leaves no log line and
    // `FailCall` has no effect on it.
    std::uint32_t GetAvailableTextureMem() override { return m_uiAvailableTextureMem; }
    gfx::GfxResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                 std::uint32_t format, std::uint32_t pool, gfx::GfxTexture** texture) override;
    gfx::GfxResult CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                     std::uint32_t format, std::uint32_t pool, gfx::GfxCubeTexture** texture) override;
    gfx::GfxResult CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                       std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                       std::uint32_t pool, gfx::GfxVolumeTexture** texture) override;
    gfx::GfxResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::uint32_t pool,
                                      gfx::GfxVertexBuffer** buffer) override;
    gfx::GfxResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                     std::uint32_t pool, gfx::GfxIndexBuffer** buffer) override;
    // Unlike the other creators it takes no pool, so the pool used for bookkeeping can't come from
    // the caller.
    gfx::GfxResult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                             std::uint32_t multiSample, std::uint32_t quality, bool discard,
                                             gfx::GfxSurface** surface) override;

protected:
    // A hook for the base class. It must not be relied on from the base constructor, since virtual
    // calls made there don't reach this override.
    gfx::GfxResult ReadDeviceCaps(gfx::GfxCaps& caps) override;
    // Logs "SetRenderState(state, value)", "SetTextureStageState(stage, state, value)" or
    // "SetSamplerState(sampler, state, value)" and answers its scripted failure.
    gfx::GfxResult OnStateSet(WatchedState kind, std::uint32_t unit, std::uint32_t state, std::uint32_t value) override;

private:
    // Private, so a device can't be a local variable or be deleted through this type from outside.
    // It has to be defined where `RecordingSurface` is complete, because destroying the
    // `unique_ptr` members deletes the surfaces.
    ~RecordingDevice() override;

    void MakeImplicitSurfaces();
    // Const, so it can't call `Enter` or `Log`: it judges a request and leaves logging to the
    // creating method. It sees only usage, format and pool, so sizes and level counts are outside
    // its reach.
    gfx::GfxResult CheckTextureRequest(std::uint32_t usage, std::uint32_t format, std::uint32_t pool) const;
    // Gets the register range but not the data, so the log line can't show the values. Tests read
    // float values back through `GetVertexShaderConstantF` and `GetPixelShaderConstantF`; integer
    // and bool constants have no such getter here.
    gfx::GfxResult EnterConstants(const char* call, std::uint32_t start, std::uint32_t count);
    // Logs `call` with the program's length and makes the program of that kind from it.
    template <typename Program>
    gfx::GfxResult CreateProgram(const char* call, std::uint32_t versionHigh, std::span<const std::uint32_t> tokens,
                                 Program** program);
    // Gives a newly made resource to the caller and adds its label to the creating call's log line.
    template <typename Made, typename Interface>
    gfx::GfxResult HandOver(Made* made, Interface** out) {
        // Appends to the last line, so the creating call must already be logged and nothing else
        // may be logged in between. With an empty log, `back()` is undefined behaviour. For a
        // texture labelled "Texture#3" the line ends in " -> Texture#3".
        Log().back() += " -> " + made->Label();
        *out = made;
        return gfx::kResultOk;
    }

    // A plain pointer that keeps nothing alive, so the system has to outlive every use the device
    // makes of it.
    RecordingSystem* m_pkSystem;
    std::uint32_t m_uiDeviceType;
    std::uint32_t m_uiBehaviourFlags;
    gfx::GfxPresentParams m_kParams;
    gfx::GfxCaps m_kCaps;

    // Used up from the front. With two results queued, the first two `TestCooperativeLevel` calls
    // answer them and the third answers `kResultOk`.
    std::deque<gfx::GfxResult> m_kCooperativeLevels;
    struct Failure {
        gfx::GfxResult m_uiResult;
        std::uint32_t m_uiTimes;
    };
    // Keyed by the exact, case-sensitive log name. There is one entry per name, so different
    // results for successive calls of the same name can't be lined up as they can for cooperative
    // levels.
    std::map<std::string, Failure> m_kFailures;
    // Keyed by kind, so each kind is numbered on its own: creating a buffer doesn't change the
    // number of the next texture.
    std::map<std::string, std::uint32_t> m_kLabelCounters;

    std::unique_ptr<RecordingSurface> m_spBackBuffer;
    std::unique_ptr<RecordingSurface> m_spDepthStencil;

    std::uint32_t m_uiPresentCount = 0;
    // 268435456 bytes. The 32-bit field can't express 4 GB or more.
    std::uint32_t m_uiAvailableTextureMem = 256u * 1024u * 1024u;
};

}  // namespace test_support
