/*
 * Implements a device that writes its calls as text into the system's log and can be told to
 * refuse them. A typical call goes through Enter, which logs it and returns any scripted failure;
 * only then are the arguments checked and the work handed to m_kState, which holds the bindings
 * and the scene state. Draws are checked but not rendered, while Clear, StretchRect and
 * UpdateTexture change bytes in memory images. Created resources carry numbered labels that later
 * log lines show. Simple getters answer from m_kState without a log entry.
 */
#include "tests/support/gfx/RecordingDevice.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxShaderTokens.h"
#include "tests/support/gfx/RecordingResources.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace test_support {

using namespace gfx;

namespace {

// A window-less device with no back-buffer size gets this one.
constexpr std::uint32_t kDefaultWidth = 640;
constexpr std::uint32_t kDefaultHeight = 480;

// No padding, upper-case digits: 255 gives 0xFF and 0 gives 0x0. This text goes straight into log
// lines, so a change of format changes the log.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Six significant digits with trailing zeros dropped: 1.0f logs as 1 and a third as 0.333333, so
// values that are very close can log alike.
std::string Float(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// The 64-bit parameter holds both signed and unsigned 32-bit arguments, so 0xFFFFFFFF logs as
// 4294967295 and a base vertex of -1 as -1.
std::string Num(std::int64_t value) { return std::to_string(value); }

// Spaces inside brackets keep a rectangle distinct from the comma-separated arguments around it,
// as in [0 0 16 16].
std::string RectText(const GfxRect& rect) {
    return "[" + Num(rect.m_iLeft) + " " + Num(rect.m_iTop) + " " + Num(rect.m_iRight) + " " + Num(rect.m_iBottom) + "]";
}

std::string RectText(const GfxRect* rect) { return rect ? RectText(*rect) : "null"; }

// Names an object for the log by finding its recording class at run time. Anything that is not one
// of the six classes below logs as foreign instead of failing.
std::string Label(const GfxRefCounted* object) {
    if (!object) return "null";
    if (auto* surface = dynamic_cast<const RecordingSurface*>(object)) return surface->Label();
    if (auto* texture = dynamic_cast<const RecordingTexture*>(object)) return texture->Label();
    if (auto* cube = dynamic_cast<const RecordingCubeTexture*>(object)) return cube->Label();
    if (auto* volume = dynamic_cast<const RecordingVolumeTexture*>(object)) return volume->Label();
    if (auto* vertices = dynamic_cast<const RecordingVertexBuffer*>(object)) return vertices->Label();
    if (auto* indices = dynamic_cast<const RecordingIndexBuffer*>(object)) return indices->Label();
    return "foreign";
}

// Number of mip levels down to 1x1(x1), set by the largest side alone: 640x480 gives
// bit_width(640) = 10 and 16x4 gives 5. A zero size gives a short or zero chain, and the creates
// refuse it separately.
std::uint32_t FullChain(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1) {
    return static_cast<std::uint32_t>(std::bit_width(std::max({width, height, depth})));
}

bool IsLockableDepth(std::uint32_t format) { return format == kFormatD16Lockable || format == kFormatD32FLockable; }

// Writes `color` (packed ARGB) into one pixel of a 32- or 16-bit colour format.
void StorePixel(std::uint8_t* pixel, std::uint32_t format, std::uint32_t color) {
    // The channels are pulled apart for the 16-bit formats only; the 32-bit ones store the packed
    // value unchanged.
    const std::uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8: std::memcpy(pixel, &color, 4); break;
    case kFormatR5G6B5: {
        // Keeps the top 5, 6 and 5 bits: 0xFFFF8040 becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
        const auto value = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        std::memcpy(pixel, &value, 2);
        break;
    }
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5: {
        // Alpha shrinks to its top bit, so 0x80 and above set bit 15. For 0xFFFF8040 the result is
        // 0xFE08. The X1 format gets the same bit.
        const auto value = static_cast<std::uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        std::memcpy(pixel, &value, 2);
        break;
    }
    // Pixels of a format not listed keep their old bytes.
    default: break;
    }
}

}  // namespace

// The system pointer must not be null. The parameters are copied, so sizes filled in during
// construction do not reach the caller's structure.
RecordingDevice::RecordingDevice(RecordingSystem* system, std::uint32_t deviceType, std::uint32_t behaviourFlags,
                                 const GfxPresentParams& params, const GfxCaps& caps)
    : GfxDevice(caps, behaviourFlags, true),
      m_pkSystem(system),
      m_uiDeviceType(deviceType),
      m_uiBehaviourFlags(behaviourFlags),
      m_kParams(params),
      m_kCaps(caps) {
    // The device holds a reference because each logged call writes to the system's log; the
    // destructor gives it back.
    m_pkSystem->AddRef();
    MakeImplicitSurfaces();
}

RecordingDevice::~RecordingDevice() {
    // Bindings go first, while the back buffer and the depth surface that may be among them still
    // exist.
    m_kState.ReleaseBindings();
    m_spBackBuffer.reset();
    m_spDepthStencil.reset();
    // Must come before Release, which may drop the last reference to the system.
    m_pkSystem->ForgetDevice(this);
    m_pkSystem->Release();
}

// Shared by the constructor and Reset. It first replaces zero or unknown values in m_kParams,
// because the surface descriptions below are built from them.
void RecordingDevice::MakeImplicitSurfaces() {
    if (m_kParams.m_uiBackBufferWidth == 0) m_kParams.m_uiBackBufferWidth = kDefaultWidth;
    if (m_kParams.m_uiBackBufferHeight == 0) m_kParams.m_uiBackBufferHeight = kDefaultHeight;
    if (m_kParams.m_uiBackBufferFormat == kFormatUnknown) m_kParams.m_uiBackBufferFormat = kFormatX8R8G8B8;
    if (m_kParams.m_uiBackBufferCount == 0) m_kParams.m_uiBackBufferCount = 1;

    m_spBackBuffer =
        std::make_unique<RecordingSurface>(this, this, GfxSurfaceDesc::BackBuffer(m_kParams), true, "BackBuffer");

    // Without an automatic depth surface m_spDepthStencil stays null, and null is what m_kState
    // receives. Reset empties the pointer beforehand, so an old surface cannot linger.
    if (m_kParams.m_bEnableAutoDepthStencil) {
        m_spDepthStencil = std::make_unique<RecordingSurface>(this, this, GfxSurfaceDesc::AutoDepthStencil(m_kParams),
                                                              IsLockableDepth(m_kParams.m_uiAutoDepthStencilFormat),
                                                              "AutoDepthStencil");
    }
    // m_kState receives plain pointers; ownership stays with the two unique_ptr members, so it
    // must be reset or released before they are.
    m_kState.AttachOwnSurfaces(m_spBackBuffer.get(), m_spDepthStencil.get());
}

// Appends to what is still waiting, so results queued in several calls are answered in the order
// given.
void RecordingDevice::QueueCooperativeLevels(std::initializer_list<GfxResult> results) {
    m_kCooperativeLevels.insert(m_kCooperativeLevels.end(), results.begin(), results.end());
}

// The name must equal the one passed to Enter, for example GetDeviceCaps for ReadDeviceCaps. A
// second script for the same call replaces the first along with its remaining count. Getters that
// skip Enter cannot be made to fail this way.
void RecordingDevice::FailCall(const std::string& call, GfxResult result, std::uint32_t times) {
    m_kFailures[call] = {result, times};
}

std::vector<std::string>& RecordingDevice::Log() { return m_pkSystem->Log(); }

// Logs before it looks for a script, so refused calls show up in the log as well. After
// FailCall("Present", r, 2) two calls return r and the third returns kResultOk; the used-up entry
// stays in the map with a count of 0.
GfxResult RecordingDevice::Enter(const char* call, const std::string& arguments) {
    Log().push_back(std::string(call) + "(" + arguments + ")");
    const auto failure = m_kFailures.find(call);
    if (failure == m_kFailures.end() || failure->second.m_uiTimes == 0) {
        return kResultOk;
    }
    --failure->second.m_uiTimes;
    return failure->second.m_uiResult;
}

// m_kState hears of each resource's pool here and in the call below; Reset later asks it how many
// default-pool resources are alive.
void RecordingDevice::OnResourceCreated(std::uint32_t pool) { m_kState.OnResourceCreated(pool); }

void RecordingDevice::OnResourceDestroyed(std::uint32_t pool) { m_kState.OnResourceDestroyed(pool); }

// Counts per kind from 1, as a new map entry starts at zero: Texture#1, Texture#2, then
// VertexBuffer#1. The creates call it only once their arguments have passed, so a refused create
// uses up no number.
std::string RecordingDevice::NextLabel(const char* kind) { return std::string(kind) + "#" + Num(++m_kLabelCounters[kind]); }

// Logged under GetDeviceCaps. On a scripted failure the caller's structure is not written.
GfxResult RecordingDevice::ReadDeviceCaps(GfxCaps& caps) {
    const GfxResult scripted = Enter("GetDeviceCaps", "");
    if (Succeeded(scripted)) caps = m_kCaps;
    return scripted;
}

// A scripted failure comes back before the queue is touched, so the queued levels wait for later
// calls. An empty queue means the device is fine.
GfxResult RecordingDevice::TestCooperativeLevel() {
    const GfxResult scripted = Enter("TestCooperativeLevel", "");
    if (Failed(scripted)) return scripted;
    if (m_kCooperativeLevels.empty()) return kResultOk;
    const GfxResult level = m_kCooperativeLevels.front();
    m_kCooperativeLevels.pop_front();
    return level;
}

// The pattern that most setters below share: a scripted failure returns before m_kState sees the
// call, so the device's state stays as it was.
GfxResult RecordingDevice::BeginScene() {
    const GfxResult scripted = Enter("BeginScene", "");
    return Failed(scripted) ? scripted : m_kState.BeginScene();
}

GfxResult RecordingDevice::EndScene() {
    const GfxResult scripted = Enter("EndScene", "");
    return Failed(scripted) ? scripted : m_kState.EndScene();
}

// Only presents that succeed are counted.
GfxResult RecordingDevice::Present() {
    const GfxResult scripted = Enter("Present", "");
    if (Failed(scripted)) return scripted;
    ++m_uiPresentCount;
    return kResultOk;
}

// Logs the requested values before defaults are filled in, so a request for size 0 appears as 0.
GfxResult RecordingDevice::Reset(GfxPresentParams& params) {
    const GfxResult scripted = Enter("Reset", Num(params.m_uiBackBufferWidth) + ", " + Num(params.m_uiBackBufferHeight) +
                                                  ", " + Num(params.m_uiBackBufferFormat) + ", " +
                                                  Num(params.m_uiMultiSampleType));
    if (Failed(scripted)) return scripted;
    // Everything in the default pool must be gone first, the device's own surfaces included.
    const bool implicitHeld = (m_spBackBuffer && m_spBackBuffer->GetOutsideReferences() > 0) ||
                              (m_spDepthStencil && m_spDepthStencil->GetOutsideReferences() > 0);
    // A refusal here changes nothing: the old surfaces, parameters and state all remain. A lock
    // still open on the back buffer refuses the reset as well.
    if (m_kState.GetLiveDefaultPoolResources() > 0 || implicitHeld || m_spBackBuffer->Image().IsLocked()) {
        return kResultInvalidCall;
    }
    // The state is reset while the device's own surfaces are alive, since it was given plain
    // pointers to them.
    m_kState.Reset();
    m_spBackBuffer.reset();
    m_spDepthStencil.reset();
    m_kParams = params;
    MakeImplicitSurfaces();
    // Returns the completed values to the caller: a request for 0 by 0 comes back as 640 by 480.
    params = m_kParams;
    return kResultOk;
}

// Checks the request and paints the colour into render target 0. Depth and stencil values are
// logged, but no depth image is written.
GfxResult RecordingDevice::Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color,
                                 float z, std::uint32_t stencil) {
    std::string rectText;
    // The null test comes first, so a null list is never indexed here; rectangles are separated by
    // one space.
    for (std::uint32_t i = 0; rects && i < count; ++i) rectText += (i ? " " : "") + RectText(rects[i]);
    const GfxResult scripted = Enter("Clear", Num(count) + ", " + (rects ? rectText : "null") + ", " + Hex(flags) + ", " +
                                                  Hex(color) + ", " + Float(z) + ", " + Num(stencil));
    if (Failed(scripted)) return scripted;
    const GfxResult checked = m_kState.CheckClear(count, rects, flags);
    if (Failed(checked)) return checked;
    auto* target = dynamic_cast<RecordingSurface*>(m_kState.RenderTarget(0));
    // Without the target flag, or with a target that is not a recording surface, the clear
    // succeeds and leaves the pixels alone.
    if (!(flags & kClearTarget) || !target) return kResultOk;
    GfxMemoryImage& image = target->Image();
    const GfxFormatInfo* info = FindFormatInfo(image.Desc().m_uiFormat);
    // Block-compressed or unknown formats have no single pixel to store, so they are skipped with
    // success.
    if (!info || info->IsBlockFormat() || info->m_ucBlockBytes == 0) return kResultOk;
    const GfxViewport& view = m_kState.GetViewport();
    const GfxRect viewport{static_cast<std::int32_t>(view.m_uiX), static_cast<std::int32_t>(view.m_uiY),
                           static_cast<std::int32_t>(view.m_uiX + view.m_uiWidth),
                           static_cast<std::int32_t>(view.m_uiY + view.m_uiHeight)};
    // With no rectangles the whole viewport is the one area to paint.
    const std::uint32_t areas = count == 0 ? 1 : count;
    for (std::uint32_t i = 0; i < areas; ++i) {
        const GfxRect& wanted = count == 0 ? viewport : rects[i];
        // Each area is cut to the viewport and to the image, which keeps the writes inside the
        // buffer. On a 16-wide target with a full viewport, a rectangle from 10 to 20 paints
        // columns 10 to 15. If nothing is left, right is not above left and the loop does not run.
        const std::int32_t left = std::max({wanted.m_iLeft, viewport.m_iLeft, 0});
        const std::int32_t top = std::max({wanted.m_iTop, viewport.m_iTop, 0});
        const std::int32_t right = std::min({wanted.m_iRight, viewport.m_iRight, static_cast<std::int32_t>(image.Desc().m_uiWidth)});
        const std::int32_t bottom = std::min({wanted.m_iBottom, viewport.m_iBottom, static_cast<std::int32_t>(image.Desc().m_uiHeight)});
        for (std::int32_t y = top; y < bottom; ++y) {
            // Rows are found through the pitch, not width times pixel size, as the image may pad
            // them.
            std::uint8_t* row = image.Bytes().data() + static_cast<std::size_t>(y) * image.Pitch();
            for (std::int32_t x = left; x < right; ++x) {
                StorePixel(row + static_cast<std::size_t>(x) * info->m_ucBlockBytes, info->m_uiFormat, color);
            }
        }
    }
    return kResultOk;
}

GfxResult RecordingDevice::SetViewport(const GfxViewport& viewport) {
    const GfxResult scripted = Enter("SetViewport", Num(viewport.m_uiX) + ", " + Num(viewport.m_uiY) + ", " +
                                                        Num(viewport.m_uiWidth) + ", " + Num(viewport.m_uiHeight) + ", " +
                                                        Float(viewport.m_fMinZ) + ", " + Float(viewport.m_fMaxZ));
    return Failed(scripted) ? scripted : m_kState.SetViewport(viewport);
}

GfxResult RecordingDevice::GetViewport(GfxViewport& viewport) {
    viewport = m_kState.GetViewport();
    return kResultOk;
}

// All sixteen values are logged row by row, so row 3 holds the translation for row vectors.
GfxResult RecordingDevice::SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) {
    std::string values;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            values += (row || column ? " " : "") + Float(matrix.m_aafM[row][column]);
        }
    }
    const GfxResult scripted = Enter("SetTransform", Num(transform) + ", [" + values + "]");
    return Failed(scripted) ? scripted : m_kState.SetTransform(transform, matrix);
}

GfxResult RecordingDevice::GetTransform(std::uint32_t transform, GfxMatrix4& matrix) {
    return m_kState.GetTransform(transform, matrix);
}

// Logs the three kinds of state change under the setters' own names, so FailCall("SetRenderState",
// ...) takes effect here. A render state has no unit, so that argument is left out of its line.
GfxResult RecordingDevice::OnStateSet(WatchedState kind, std::uint32_t unit, std::uint32_t state, std::uint32_t value) {
    switch (kind) {
    case kWatchedRenderState: return Enter("SetRenderState", Num(state) + ", " + Num(value));
    case kWatchedStageState: return Enter("SetTextureStageState", Num(unit) + ", " + Num(state) + ", " + Num(value));
    case kWatchedSamplerState: return Enter("SetSamplerState", Num(unit) + ", " + Num(state) + ", " + Num(value));
    }
    return kResultOk;
}

GfxResult RecordingDevice::SetTexture(std::uint32_t stage, GfxBaseTexture* texture) {
    const GfxResult scripted = Enter("SetTexture", Num(stage) + ", " + Label(texture));
    return Failed(scripted) ? scripted : m_kState.SetTexture(stage, texture);
}

GfxResult RecordingDevice::GetTexture(std::uint32_t stage, GfxBaseTexture** texture) {
    return m_kState.GetTexture(stage, texture);
}

GfxResult RecordingDevice::SetFvf(std::uint32_t fvf) {
    const GfxResult scripted = Enter("SetFvf", Hex(fvf));
    return Failed(scripted) ? scripted : m_kState.SetFvf(fvf);
}

GfxResult RecordingDevice::GetFvf(std::uint32_t& fvf) {
    fvf = m_kState.GetFvf();
    return kResultOk;
}

// The caller's pointer is cleared first, so each failure below leaves it null.
GfxResult RecordingDevice::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) {
    if (declaration) *declaration = nullptr;
    std::uint32_t count = 0;
    // Counted before Enter because the count is part of the log line. Whether the elements are
    // valid is acted on only after a scripted failure has had its turn.
    const bool valid = GfxVertexDeclaration::CountElements(elements, count) && declaration != nullptr;
    const GfxResult scripted = Enter("CreateVertexDeclaration", Num(count));
    if (Failed(scripted)) return scripted;
    if (!valid) return kResultInvalidCall;
    *declaration = new GfxVertexDeclaration(this, {elements, count});
    return kResultOk;
}

// Declarations carry no label, so the log tells only whether one was given.
GfxResult RecordingDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    const GfxResult scripted = Enter("SetVertexDeclaration", declaration ? "declaration" : "null");
    return Failed(scripted) ? scripted : m_kState.SetVertexDeclaration(declaration);
}

GfxResult RecordingDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration) {
    return m_kState.GetVertexDeclaration(declaration);
}

namespace {

// Tokens of a program of the wanted kind (the version token's high word) up to and with its
// end token; 0 when malformed or longer than a stream may be. Any code between the two is taken.
std::uint32_t ProgramLength(std::span<const std::uint32_t> tokens, std::uint32_t versionHigh) {
    // Only the high word is compared, so each version number in the low word is accepted for the
    // wanted kind.
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != versionHigh) return 0;
    // Starts after the version token and stops at the first end token. For version, one code token
    // and end, the match is at index 2 and the length is 3.
    for (std::uint32_t i = 1; i < tokens.size() && i < kShaderMaxTokens; ++i) {
        if (tokens[i] == kShaderEndToken) return i + 1;
    }
    return 0;
}

}  // namespace

// Common path of both program creates. The length is worked out before the log entry, so a
// malformed stream logs 0 and is refused afterwards. Only the tokens up to the end token reach the
// new program, and whatever follows them is dropped.
template <typename Program>
GfxResult RecordingDevice::CreateProgram(const char* call, std::uint32_t versionHigh,
                                         std::span<const std::uint32_t> tokens, Program** program) {
    if (program) *program = nullptr;
    const std::uint32_t length = ProgramLength(tokens, versionHigh);
    const GfxResult scripted = Enter(call, Num(length));
    if (Failed(scripted)) return scripted;
    if (length == 0 || !program) return kResultInvalidCall;
    *program = new Program(this, tokens.first(length));
    return kResultOk;
}

GfxResult RecordingDevice::CreateVertexShader(std::span<const std::uint32_t> tokens, GfxVertexProgram** program) {
    return CreateProgram("CreateVertexShader", kShaderVertexVersion, tokens, program);
}

GfxResult RecordingDevice::CreatePixelShader(std::span<const std::uint32_t> tokens, GfxPixelProgram** program) {
    return CreateProgram("CreatePixelShader", kShaderPixelVersion, tokens, program);
}

GfxResult RecordingDevice::SetVertexShader(GfxVertexProgram* program) {
    const GfxResult scripted = Enter("SetVertexShader", program ? "program" : "null");
    return Failed(scripted) ? scripted : m_kState.SetVertexShader(program);
}

GfxResult RecordingDevice::GetVertexShader(GfxVertexProgram** program) { return m_kState.GetVertexShader(program); }

GfxResult RecordingDevice::SetPixelShader(GfxPixelProgram* program) {
    const GfxResult scripted = Enter("SetPixelShader", program ? "program" : "null");
    return Failed(scripted) ? scripted : m_kState.SetPixelShader(program);
}

GfxResult RecordingDevice::GetPixelShader(GfxPixelProgram** program) { return m_kState.GetPixelShader(program); }

// Logs the register range but not the values, so two uploads of different data to the same
// registers look the same in the log.
GfxResult RecordingDevice::EnterConstants(const char* call, std::uint32_t start, std::uint32_t count) {
    return Enter(call, Num(start) + ", " + Num(count));
}

GfxResult RecordingDevice::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetVertexShaderConstantF", start, count);
    return Failed(scripted) ? scripted : m_kState.SetVertexShaderConstantF(start, data, count);
}
GfxResult RecordingDevice::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetVertexShaderConstantI", start, count);
    return Failed(scripted) ? scripted : m_kState.SetVertexShaderConstantI(start, data, count);
}
GfxResult RecordingDevice::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetVertexShaderConstantB", start, count);
    return Failed(scripted) ? scripted : m_kState.SetVertexShaderConstantB(start, data, count);
}
GfxResult RecordingDevice::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetPixelShaderConstantF", start, count);
    return Failed(scripted) ? scripted : m_kState.SetPixelShaderConstantF(start, data, count);
}
GfxResult RecordingDevice::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetPixelShaderConstantI", start, count);
    return Failed(scripted) ? scripted : m_kState.SetPixelShaderConstantI(start, data, count);
}
GfxResult RecordingDevice::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    const GfxResult scripted = EnterConstants("SetPixelShaderConstantB", start, count);
    return Failed(scripted) ? scripted : m_kState.SetPixelShaderConstantB(start, data, count);
}

GfxResult RecordingDevice::SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset,
                                           std::uint32_t stride) {
    const GfxResult scripted =
        Enter("SetStreamSource", Num(stream) + ", " + Label(buffer) + ", " + Num(offset) + ", " + Num(stride));
    return Failed(scripted) ? scripted : m_kState.SetStreamSource(stream, buffer, offset, stride);
}

GfxResult RecordingDevice::SetIndices(GfxIndexBuffer* buffer) {
    const GfxResult scripted = Enter("SetIndices", Label(buffer));
    return Failed(scripted) ? scripted : m_kState.SetIndices(buffer);
}

// Nothing is rasterised: m_kState only checks the request, and the render target keeps its pixels.
GfxResult RecordingDevice::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    const GfxResult scripted = Enter("DrawPrimitive", Num(type) + ", " + Num(startVertex) + ", " + Num(primitiveCount));
    return Failed(scripted) ? scripted : m_kState.CheckDrawPrimitive(type, startVertex, primitiveCount);
}

GfxResult RecordingDevice::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                                std::uint32_t vertexCount, std::uint32_t startIndex,
                                                std::uint32_t primitiveCount) {
    const GfxResult scripted = Enter("DrawIndexedPrimitive", Num(type) + ", " + Num(baseVertex) + ", " + Num(minIndex) +
                                                                 ", " + Num(vertexCount) + ", " + Num(startIndex) + ", " +
                                                                 Num(primitiveCount));
    // The base vertex and the vertex range appear only in the log; the check works from the type,
    // the start index and the count.
    return Failed(scripted) ? scripted : m_kState.CheckDrawIndexedPrimitive(type, startIndex, primitiveCount);
}

// Of the light itself only the type is logged; position, colour and the rest go to m_kState alone.
GfxResult RecordingDevice::SetLight(std::uint32_t index, const GfxLight& light) {
    const GfxResult scripted = Enter("SetLight", Num(index) + ", " + Num(light.m_uiType));
    return Failed(scripted) ? scripted : m_kState.SetLight(index, light);
}

GfxResult RecordingDevice::LightEnable(std::uint32_t index, bool enable) {
    const GfxResult scripted = Enter("LightEnable", Num(index) + ", " + Num(enable ? 1 : 0));
    return Failed(scripted) ? scripted : m_kState.LightEnable(index, enable);
}

// The log shows that a material was set, without its values.
GfxResult RecordingDevice::SetMaterial(const GfxMaterial& material) {
    const GfxResult scripted = Enter("SetMaterial", "");
    return Failed(scripted) ? scripted : m_kState.SetMaterial(material);
}

GfxResult RecordingDevice::SetSoftwareVertexProcessing(bool software) {
    const GfxResult scripted = Enter("SetSoftwareVertexProcessing", Num(software ? 1 : 0));
    return Failed(scripted) ? scripted : m_kState.SetSoftwareVertexProcessing(software);
}

bool RecordingDevice::GetSoftwareVertexProcessing() { return m_kState.GetSoftwareVertexProcessing(); }

GfxResult RecordingDevice::GetBackBuffer(std::uint32_t index, GfxSurface** surface) {
    return m_kState.GetBackBuffer(index, surface);
}

GfxResult RecordingDevice::SetRenderTarget(std::uint32_t index, GfxSurface* surface) {
    const GfxResult scripted = Enter("SetRenderTarget", Num(index) + ", " + Label(surface));
    return Failed(scripted) ? scripted : m_kState.SetRenderTarget(index, surface);
}

GfxResult RecordingDevice::GetRenderTarget(std::uint32_t index, GfxSurface** surface) {
    return m_kState.GetRenderTarget(index, surface);
}

GfxResult RecordingDevice::SetDepthStencilSurface(GfxSurface* surface) {
    const GfxResult scripted = Enter("SetDepthStencilSurface", Label(surface));
    return Failed(scripted) ? scripted : m_kState.SetDepthStencilSurface(surface);
}

GfxResult RecordingDevice::GetDepthStencilSurface(GfxSurface** surface) { return m_kState.GetDepthStencilSurface(surface); }

// Copies one rectangle to another in memory, scaling by picking the nearest lower source pixel.
// The filter is checked against its limit and logged, but does not change how pixels are picked.
GfxResult RecordingDevice::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                       const GfxRect* destinationRect, std::uint32_t filter) {
    const GfxResult scripted = Enter("StretchRect", Label(source) + ", " + RectText(sourceRect) + ", " + Label(destination) +
                                                        ", " + RectText(destinationRect) + ", " + Num(filter));
    if (Failed(scripted)) return scripted;
    auto* from = dynamic_cast<RecordingSurface*>(source);
    auto* to = dynamic_cast<RecordingSurface*>(destination);
    // The casts also turn null and surfaces of other classes into a refusal. Source and
    // destination must differ, which also keeps the memcpy below from overlapping within one
    // image.
    if (!from || !to || from == to || filter > kFilterLinear) return kResultInvalidCall;
    GfxMemoryImage& src = from->Image();
    GfxMemoryImage& dst = to->Image();
    const GfxFormatInfo* srcInfo = FindFormatInfo(src.Desc().m_uiFormat);
    const GfxFormatInfo* dstInfo = FindFormatInfo(dst.Desc().m_uiFormat);
    // Formats may differ as long as their pixels have the same size, because raw bytes are copied
    // without conversion. Locked images are refused.
    if (!srcInfo || !dstInfo || srcInfo->IsBlockFormat() || dstInfo->IsBlockFormat() || srcInfo->m_ucBlockBytes == 0 ||
        srcInfo->m_ucBlockBytes != dstInfo->m_ucBlockBytes || src.IsLocked() || dst.IsLocked()) {
        return kResultInvalidCall;
    }
    const GfxRect srcWhole{0, 0, static_cast<std::int32_t>(src.Desc().m_uiWidth), static_cast<std::int32_t>(src.Desc().m_uiHeight)};
    const GfxRect dstWhole{0, 0, static_cast<std::int32_t>(dst.Desc().m_uiWidth), static_cast<std::int32_t>(dst.Desc().m_uiHeight)};
    const GfxRect& s = sourceRect ? *sourceRect : srcWhole;
    const GfxRect& d = destinationRect ? *destinationRect : dstWhole;
    // The copy below does no clipping, so both rectangles have to pass this test first.
    if (!IsRectInsideSurface(s, src.Desc().m_uiWidth, src.Desc().m_uiHeight, *srcInfo) ||
        !IsRectInsideSurface(d, dst.Desc().m_uiWidth, dst.Desc().m_uiHeight, *dstInfo)) {
        return kResultInvalidCall;
    }
    const std::uint32_t bytes = srcInfo->m_ucBlockBytes;
    // The 64-bit sizes keep the products y * sh and x * sw from overflowing.
    const std::int64_t sw = s.m_iRight - s.m_iLeft, sh = s.m_iBottom - s.m_iTop;
    const std::int64_t dw = d.m_iRight - d.m_iLeft, dh = d.m_iBottom - d.m_iTop;
    for (std::int64_t y = 0; y < dh; ++y) {
        // Rounds down: shrinking 4 rows to 2 reads rows 0 and 2, and growing 2 to 4 reads 0, 0, 1,
        // 1. The division runs only inside the loop, where dh is above zero.
        const std::int64_t sy = s.m_iTop + y * sh / dh;
        for (std::int64_t x = 0; x < dw; ++x) {
            const std::int64_t sx = s.m_iLeft + x * sw / dw;
            std::memcpy(dst.Bytes().data() + (d.m_iTop + y) * dst.Pitch() + (d.m_iLeft + x) * bytes,
                        src.Bytes().data() + sy * src.Pitch() + sx * bytes, bytes);
        }
    }
    return kResultOk;
}

// Copies from system memory to the default pool, level by level. Cube and volume textures fail the
// casts and are refused.
GfxResult RecordingDevice::UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination) {
    const GfxResult scripted = Enter("UpdateTexture", Label(source) + ", " + Label(destination));
    if (Failed(scripted)) return scripted;
    auto* from = dynamic_cast<RecordingTexture*>(source);
    auto* to = dynamic_cast<RecordingTexture*>(destination);
    if (!from || !to || from->GetPool() != kPoolSystemMem || to->GetPool() != kPoolDefault ||
        from->GetLevelCount() < to->GetLevelCount()) {
        return kResultInvalidCall;
    }
    // All levels are compared before the first is copied, so a mismatch in a later level leaves
    // the destination untouched.
    for (std::uint32_t level = 0; level < to->GetLevelCount(); ++level) {
        GfxMemoryImage& src = from->Level(level)->Image();
        GfxMemoryImage& dst = to->Level(level)->Image();
        if (src.Desc().m_uiFormat != dst.Desc().m_uiFormat || src.Desc().m_uiWidth != dst.Desc().m_uiWidth ||
            src.Desc().m_uiHeight != dst.Desc().m_uiHeight) {
            return kResultInvalidCall;
        }
    }
    for (std::uint32_t level = 0; level < to->GetLevelCount(); ++level) {
        // Assigns the whole byte store of a level, which is why format, width and height had to be
        // equal.
        to->Level(level)->Image().Bytes() = from->Level(level)->Image().Bytes();
    }
    return kResultOk;
}

// Rules on usage, format and pool shared by the three texture creates; sizes and level counts are
// left to the callers.
GfxResult RecordingDevice::CheckTextureRequest(std::uint32_t usage, std::uint32_t format, std::uint32_t pool) const {
    const GfxFormatInfo* info = FindFormatInfo(format);
    if (!info || info->m_ucBlockBytes == 0 || !IsKnownPool(pool)) return kResultInvalidCall;
    const bool target = (usage & (kUsageRenderTarget | kUsageDepthStencil)) != 0;
    // Dynamic textures and targets may not be managed. The next test is stricter for targets and
    // admits the default pool only.
    if ((target || (usage & kUsageDynamic)) && pool == kPoolManaged) return kResultInvalidCall;
    if (target && pool != kPoolDefault) return kResultInvalidCall;
    // A depth format and the depth usage must come together: D16 without the usage is refused, and
    // so is a colour format with it.
    if (info->m_bDepthStencil != ((usage & kUsageDepthStencil) != 0)) return kResultInvalidCall;
    return kResultOk;
}

GfxResult RecordingDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                         std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                         GfxTexture** texture) {
    if (texture) *texture = nullptr;
    const GfxResult scripted = Enter("CreateTexture", Num(width) + ", " + Num(height) + ", " + Num(levels) + ", " +
                                                          Hex(usage) + ", " + Num(format) + ", " + Num(pool));
    if (Failed(scripted)) return scripted;
    // Computed ahead of the checks because it serves twice: as the upper limit for levels and as
    // the count used when levels is 0. A 16x4 texture allows 5 levels, so 6 is refused and 0 makes
    // 5.
    const std::uint32_t chain = FullChain(width, height);
    // The system is asked as well whether the format can serve as a texture; only the target bits
    // of the usage go into that question, so a dynamic request is asked about like a plain one.
    if (!texture || width == 0 || height == 0 || levels > chain || Failed(CheckTextureRequest(usage, format, pool)) ||
        Failed(m_pkSystem->CheckDeviceFormat(0, m_uiDeviceType, kFormatX8R8G8B8,
                                             usage & (kUsageRenderTarget | kUsageDepthStencil), kResourceTexture, format))) {
        return kResultInvalidCall;
    }
    return HandOver(new RecordingTexture(this, GfxSurfaceDesc::TextureTop(format, usage, pool, width, height),
                                         levels == 0 ? chain : levels, NextLabel("Texture")),
                    texture);
}

GfxResult RecordingDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                             std::uint32_t format, std::uint32_t pool, GfxCubeTexture** texture) {
    if (texture) *texture = nullptr;
    const GfxResult scripted = Enter("CreateCubeTexture", Num(edge) + ", " + Num(levels) + ", " + Hex(usage) + ", " +
                                                              Num(format) + ", " + Num(pool));
    if (Failed(scripted)) return scripted;
    // The edge serves as both width and height, so an edge of 16 allows 5 levels.
    const std::uint32_t chain = FullChain(edge, edge);
    if (!texture || edge == 0 || levels > chain || Failed(CheckTextureRequest(usage, format, pool)) ||
        Failed(m_pkSystem->CheckDeviceFormat(0, m_uiDeviceType, kFormatX8R8G8B8,
                                             usage & (kUsageRenderTarget | kUsageDepthStencil), kResourceCubeTexture,
                                             format))) {
        return kResultInvalidCall;
    }
    return HandOver(new RecordingCubeTexture(this, GfxSurfaceDesc::TextureTop(format, usage, pool, edge, edge),
                                             levels == 0 ? chain : levels, NextLabel("CubeTexture")),
                    texture);
}

GfxResult RecordingDevice::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                               std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                               std::uint32_t pool, GfxVolumeTexture** texture) {
    if (texture) *texture = nullptr;
    const GfxResult scripted = Enter("CreateVolumeTexture", Num(width) + ", " + Num(height) + ", " + Num(depth) + ", " +
                                                                Num(levels) + ", " + Hex(usage) + ", " + Num(format) +
                                                                ", " + Num(pool));
    if (Failed(scripted)) return scripted;
    // Depth counts towards the chain too: 4x4x16 has 5 levels, set by the depth.
    const std::uint32_t chain = FullChain(width, height, depth);
    // Target usages are refused outright for volumes, and unlike the other two texture creates
    // this one does not ask the system about the format.
    if (!texture || width == 0 || height == 0 || depth == 0 || levels > chain ||
        (usage & (kUsageRenderTarget | kUsageDepthStencil)) || Failed(CheckTextureRequest(usage, format, pool))) {
        return kResultInvalidCall;
    }
    return HandOver(new RecordingVolumeTexture(this, GfxVolumeDesc::TextureTop(format, usage, pool, width, height, depth),
                                               levels == 0 ? chain : levels, NextLabel("VolumeTexture")),
                    texture);
}

GfxResult RecordingDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                              std::uint32_t pool, GfxVertexBuffer** buffer) {
    if (buffer) *buffer = nullptr;
    const GfxResult scripted =
        Enter("CreateVertexBuffer", Num(length) + ", " + Hex(usage) + ", " + Hex(fvf) + ", " + Num(pool));
    if (Failed(scripted)) return scripted;
    // A vertex format code demands room for at least one whole vertex: with 24-byte vertices a
    // length of 20 is refused. A code of 0 skips that test.
    if (!buffer || length == 0 || !IsKnownPool(pool) || (usage & (kUsageRenderTarget | kUsageDepthStencil)) ||
        ((usage & kUsageDynamic) && pool == kPoolManaged) || (fvf != 0 && length < FvfVertexSize(fvf))) {
        return kResultInvalidCall;
    }
    return HandOver(
        new RecordingVertexBuffer(this, GfxVertexBufferDesc::Of(length, usage, fvf, pool), NextLabel("VertexBuffer")),
        buffer);
}

GfxResult RecordingDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                             std::uint32_t pool, GfxIndexBuffer** buffer) {
    if (buffer) *buffer = nullptr;
    const GfxResult scripted =
        Enter("CreateIndexBuffer", Num(length) + ", " + Hex(usage) + ", " + Num(format) + ", " + Num(pool));
    if (Failed(scripted)) return scripted;
    // Only the two index formats are accepted, and as with vertex buffers a dynamic buffer may not
    // be managed.
    if (!buffer || length == 0 || !IsKnownPool(pool) || (format != kFormatIndex16 && format != kFormatIndex32) ||
        (usage & (kUsageRenderTarget | kUsageDepthStencil)) || ((usage & kUsageDynamic) && pool == kPoolManaged)) {
        return kResultInvalidCall;
    }
    return HandOver(
        new RecordingIndexBuffer(this, GfxIndexBufferDesc::Of(length, usage, format, pool), NextLabel("IndexBuffer")),
        buffer);
}

GfxResult RecordingDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                     std::uint32_t multiSample, std::uint32_t quality, bool discard,
                                                     GfxSurface** surface) {
    if (surface) *surface = nullptr;
    const GfxResult scripted = Enter("CreateDepthStencilSurface", Num(width) + ", " + Num(height) + ", " + Num(format) +
                                                                      ", " + Num(multiSample) + ", " + Num(quality) +
                                                                      ", " + Num(discard ? 1 : 0));
    if (Failed(scripted)) return scripted;
    const GfxFormatInfo* info = FindFormatInfo(format);
    // The format must be a depth format that the system also accepts for a surface. The quality is
    // not tested here; it goes into the description as given.
    if (!surface || width == 0 || height == 0 || !info || !info->m_bDepthStencil || multiSample > kMultisampleMax ||
        Failed(m_pkSystem->CheckDeviceFormat(0, m_uiDeviceType, kFormatX8R8G8B8, kUsageDepthStencil, kResourceSurface,
                                             format))) {
        return kResultInvalidCall;
    }
    const GfxSurfaceDesc desc = GfxSurfaceDesc::DepthStencil(format, multiSample, quality, width, height);
    // Whether the surface can be locked follows from its format alone. The discard flag appears in
    // the log but not in the surface.
    return HandOver(new RecordingSurface(this, nullptr, desc, IsLockableDepth(format), NextLabel("DepthStencil")), surface);
}

}  // namespace test_support
