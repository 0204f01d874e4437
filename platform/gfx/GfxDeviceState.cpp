/*
 * Holds what has been set on one device and refuses bad calls before they change it. A setter
 * typically checks its arguments, stores the value and marks a group bit in m_uiDirty;
 * TakeDirtyGroups later tells its caller which groups changed. Resources are held through counted
 * pointers, except the device's own back buffer and depth surface, which are borrowed and
 * recognised by IsOwnSurface. AttachOwnSurfaces supplies those two and ReleaseBindings forgets
 * them. The Check functions judge a draw or clear without changing any state.
 */
#include "platform/gfx/GfxDeviceState.h"

#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/gfx/GfxVertexDeclaration.h"
#include "platform/gfx/GfxVertexProgram.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Both counts are fallbacks for caps that report no vertex constants; 256 registers take 1024
// floats.
constexpr std::uint32_t kHardwareVertexFloatRegisters = 256;
constexpr std::uint32_t kSoftwareVertexFloatRegisters = 8192;
// Values in a float or integer constant register; a boolean register holds one.
constexpr std::uint32_t kRegisterWidth = 4;

// Asks the predicate about each number below N once, so later checks are a plain array read.
// Numbers from N upwards have no entry, so a reader must check the range first.
template <std::size_t N>
std::array<bool, N> KnownTable(bool (*isKnown)(std::uint32_t)) {
    std::array<bool, N> table{};
    for (std::uint32_t number = 0; number < N; ++number) {
        table[number] = isKnown(number);
    }
    return table;
}

// Slot of a known transform number, or kTransformSlots.
std::uint32_t TransformSlot(std::uint32_t transform) {
    if (transform == kTransformView) return kTransformSlotView;
    if (transform == kTransformProjection) return kTransformSlotProjection;
    // Texture and world transforms are runs of consecutive numbers, so the distance from the first
    // of the run is also the distance in slots: kTransformTexture0 + 3 lands on
    // kTransformSlotTexture0 + 3.
    if (transform >= kTransformTexture0 && transform <= kTransformTexture7) {
        return kTransformSlotTexture0 + transform - kTransformTexture0;
    }
    if (transform >= kTransformWorld && transform <= kTransformWorldLast) {
        return kTransformSlotWorld + transform - kTransformWorld;
    }
    // One past the last slot, which callers test for before indexing.
    return kTransformSlots;
}

// Passes out a held object with a reference that the caller must release. An empty slot is still a
// success and gives null, unlike HandOutTarget, which answers kResultNotFound.
template <typename T>
GfxResult HandOut(const GfxPtr<T>& held, T** out) {
    if (!out) return kResultInvalidCall;
    *out = held.Get();
    if (*out) (*out)->AddRef();
    return kResultOk;
}

// Copies `count` registers of `width` values into a register file; false when they do not fit.
template <typename T>
bool StoreRegisters(T* file, std::size_t registers, std::uint32_t width, std::uint32_t start, const T* data,
                    std::uint32_t count) {
    // The sum is taken in 64 bits because start 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits
    // and pass. With 256 registers, start 250 takes a count of 6 but not 7. Null data is refused
    // even for a count of 0.
    if (!data || static_cast<std::uint64_t>(start) + count > registers) {
        return false;
    }
    // The offset counts values and the length counts bytes: start 250, count 6 and width 4 write
    // 96 bytes from float 1000 on.
    std::memcpy(file + static_cast<std::size_t>(start) * width, data, static_cast<std::size_t>(count) * width * sizeof(T));
    return true;
}

}  // namespace

const std::array<bool, kRenderStateSlots> GfxDeviceState::s_abKnownRenderStates =
    KnownTable<kRenderStateSlots>(IsKnownRenderState);
const std::array<bool, kStageStateSlots> GfxDeviceState::s_abKnownStageStates =
    KnownTable<kStageStateSlots>(IsKnownTextureStageState);

// The target count is clamped to at least 1, so target 0 can be set even when the caps report
// none, and to at most the size of the slot array.
GfxDeviceState::GfxDeviceState(GfxDevice* device, const GfxCaps& caps, std::uint32_t behaviourFlags)
    : m_pkDevice(device),
      m_uiBehaviourFlags(behaviourFlags),
      m_uiRenderTargetCount(std::clamp(caps.m_uiNumSimultaneousRts, 1u, kMaxRenderTargets)),
      m_bSoftwareVertexProcessing((behaviourFlags & kCreateSoftwareVertexProcessing) != 0) {
    std::uint32_t vertexFloats = caps.m_uiMaxVertexShaderConst;
    if (vertexFloats == 0) {
        vertexFloats = m_bSoftwareVertexProcessing ? kSoftwareVertexFloatRegisters : kHardwareVertexFloatRegisters;
    }
    // Sized in floats, four to a register; the constant setters divide by the same width to get
    // the register count back.
    m_kVertexFloat.assign(static_cast<std::size_t>(vertexFloats) * kRegisterWidth, 0.0f);
}

// Render and depth targets are raw pointers with hand-counted references, so they would leak
// without this call.
GfxDeviceState::~GfxDeviceState() { ReleaseBindings(); }

// Takes over the surfaces the device made for itself, binds them as target 0 and depth target, and
// sets the viewport to the whole back buffer. Either may be null. No reference is taken, so the
// caller must keep them alive while they are attached.
void GfxDeviceState::AttachOwnSurfaces(GfxSurface* backBuffer, GfxSurface* depthStencil) {
    // Unbind while the old own surfaces are still known as such: they hold no reference.
    HoldTarget(m_apkRenderTargets[0], nullptr);
    HoldTarget(m_pkDepthTarget, nullptr);
    // Recorded before binding, so that HoldTarget recognises them and leaves their counts alone.
    m_pkBackBuffer = backBuffer;
    m_pkOwnDepthStencil = depthStencil;
    HoldTarget(m_apkRenderTargets[0], backBuffer);
    HoldTarget(m_pkDepthTarget, depthStencil);
    // Cleared first, so a missing back buffer or a failed description leaves an empty viewport
    // instead of the old one's size.
    m_kViewport = {};
    GfxSurfaceDesc desc;
    if (backBuffer && Succeeded(backBuffer->GetDesc(desc))) {
        m_kViewport = {0, 0, desc.m_uiWidth, desc.m_uiHeight, 0.0f, 1.0f};
    }
    m_uiDirty |= kStateTargets | kStateViewport;
}

bool GfxDeviceState::IsOwnSurface(const GfxSurface* surface) const {
    return surface && (surface == m_pkBackBuffer || surface == m_pkOwnDepthStencil);
}

// Puts a surface, or null, into a target slot, counting references only for surfaces that are not
// the device's own. A slot must be emptied while IsOwnSurface still gives the answer it gave at
// binding, or the count goes wrong.
void GfxDeviceState::HoldTarget(GfxSurface*& slot, GfxSurface* surface) {
    // Referenced before the old one is released, so binding the same surface again cannot destroy
    // it when the slot holds its last reference.
    if (surface && !IsOwnSurface(surface)) surface->AddRef();
    if (slot && !IsOwnSurface(slot)) slot->Release();
    slot = surface;
}

void GfxDeviceState::ReleaseBindings() {
    for (auto& texture : m_aspTextures) texture.Reset();
    for (auto& stream : m_akStreams) stream = {};
    for (auto& target : m_apkRenderTargets) HoldTarget(target, nullptr);
    HoldTarget(m_pkDepthTarget, nullptr);
    m_spIndices.Reset();
    m_spDeclaration.Reset();
    m_spVertexProgram.Reset();
    m_spPixelProgram.Reset();
    // Forgotten only after the targets are emptied, since HoldTarget compares against these
    // pointers to decide whether to release.
    m_pkBackBuffer = nullptr;
    m_pkOwnDepthStencil = nullptr;
    // Every group is marked, as whatever was applied from the old bindings no longer matches.
    m_uiDirty = kStateAll;
}

// Drops all bindings, leaves any open scene and zeroes the render, stage and sampler states; start
// values other than 0 have to be set afterwards. Target 0 is empty too, so SetViewport fails until
// AttachOwnSurfaces or SetRenderTarget fills it.
void GfxDeviceState::Reset() {
    ReleaseBindings();
    m_bInScene = false;
    m_auiRenderStates = {};
    m_aauiStageStates = {};
    m_aauiSamplerStates = {};
    m_akTransforms.fill(GfxMatrix4{});
    m_akLights.fill(GfxLight{});
    m_abLightEnabled = {};
    // Must go to 0 together with the flags, because FirstEnabledLights trusts this count to end
    // its search.
    m_uiEnabledLights = 0;
    m_uiFvf = 0;
}

// Returns the asked-for groups that are dirty and clears them, leaving the others marked. With
// dirty bits 1011 and groups 0110 it returns 0010 and leaves 1001. The caller must act on the
// answer, as the next call will not repeat it.
std::uint32_t GfxDeviceState::TakeDirtyGroups(std::uint32_t groups) {
    const std::uint32_t taken = m_uiDirty & groups;
    m_uiDirty &= ~groups;
    return taken;
}

// Reads through the pointer, so callers test for null first.
bool GfxDeviceState::IsMine(const GfxResource* resource) const { return resource->GetDevice() == m_pkDevice; }

// Scenes do not nest: a second begin fails and leaves the first one open.
GfxResult GfxDeviceState::BeginScene() {
    if (m_bInScene) return kResultInvalidCall;
    m_bInScene = true;
    return kResultOk;
}

GfxResult GfxDeviceState::EndScene() {
    if (!m_bInScene) return kResultInvalidCall;
    m_bInScene = false;
    return kResultOk;
}

GfxResult GfxDeviceState::SetViewport(const GfxViewport& viewport) {
    GfxSurfaceDesc target;
    if (!m_apkRenderTargets[0] || Failed(m_apkRenderTargets[0]->GetDesc(target))) return kResultInvalidCall;
    // Summed in 64 bits so that a huge origin plus a width cannot wrap round to a small edge. An
    // edge equal to the target's size is allowed.
    const std::uint64_t right = static_cast<std::uint64_t>(viewport.m_uiX) + viewport.m_uiWidth;
    const std::uint64_t bottom = static_cast<std::uint64_t>(viewport.m_uiY) + viewport.m_uiHeight;
    // The depth limits are tested as negated comparisons so that a NaN, for which every ordered
    // comparison is false, is refused as well.
    if (right > target.m_uiWidth || bottom > target.m_uiHeight || !(viewport.m_fMinZ >= 0.0f) ||
        !(viewport.m_fMaxZ <= 1.0f) || viewport.m_fMinZ > viewport.m_fMaxZ) {
        return kResultInvalidCall;
    }
    m_kViewport = viewport;
    m_uiDirty |= kStateViewport;
    return kResultOk;
}

GfxResult GfxDeviceState::SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) {
    const std::uint32_t slot = TransformSlot(transform);
    if (slot >= kTransformSlots) return kResultInvalidCall;
    m_akTransforms[slot] = matrix;
    m_uiDirty |= kStateTransforms;
    return kResultOk;
}

GfxResult GfxDeviceState::GetTransform(std::uint32_t transform, GfxMatrix4& matrix) const {
    const std::uint32_t slot = TransformSlot(transform);
    if (slot >= kTransformSlots) return kResultInvalidCall;
    matrix = m_akTransforms[slot];
    return kResultOk;
}

// Null unbinds the slot. Setting the texture already bound does not mark the group, which spares
// needless work when the same texture is set again and again.
GfxResult GfxDeviceState::SetTexture(std::uint32_t stage, GfxBaseTexture* texture) {
    const std::uint32_t slot = SamplerSlot(stage);
    if (slot >= kSamplerSlots || (texture && !IsMine(texture))) return kResultInvalidCall;
    if (m_aspTextures[slot].Get() != texture) {
        m_aspTextures[slot] = GfxPtr<GfxBaseTexture>::Share(texture);
        m_uiDirty |= kStateTextures;
    }
    return kResultOk;
}

GfxResult GfxDeviceState::GetTexture(std::uint32_t stage, GfxBaseTexture** texture) const {
    const std::uint32_t slot = SamplerSlot(stage);
    if (slot >= kSamplerSlots) return kResultInvalidCall;
    return HandOut(m_aspTextures[slot], texture);
}

// The last format set wins: a code drops the declaration here, and a declaration zeroes the code
// in SetVertexDeclaration.
GfxResult GfxDeviceState::SetFvf(std::uint32_t fvf) {
    m_uiFvf = fvf;
    m_spDeclaration.Reset();
    m_uiDirty |= kStateVertexFormat;
    return kResultOk;
}

GfxResult GfxDeviceState::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    if (declaration && !IsMine(declaration)) return kResultInvalidCall;
    m_spDeclaration = GfxPtr<GfxVertexDeclaration>::Share(declaration);
    // A null declaration leaves the code as it is, so clearing the declaration does not wipe out a
    // format set by SetFvf.
    if (declaration) m_uiFvf = 0;
    m_uiDirty |= kStateVertexFormat;
    return kResultOk;
}

GfxResult GfxDeviceState::GetVertexDeclaration(GfxVertexDeclaration** declaration) const {
    return HandOut(m_spDeclaration, declaration);
}

GfxResult GfxDeviceState::SetVertexShader(GfxVertexProgram* program) {
    if (program && !IsMine(program)) return kResultInvalidCall;
    m_spVertexProgram = GfxPtr<GfxVertexProgram>::Share(program);
    m_uiDirty |= kStatePrograms;
    return kResultOk;
}

GfxResult GfxDeviceState::GetVertexShader(GfxVertexProgram** program) const { return HandOut(m_spVertexProgram, program); }

GfxResult GfxDeviceState::SetPixelShader(GfxPixelProgram* program) {
    if (program && !IsMine(program)) return kResultInvalidCall;
    m_spPixelProgram = GfxPtr<GfxPixelProgram>::Share(program);
    m_uiDirty |= kStatePrograms;
    return kResultOk;
}

GfxResult GfxDeviceState::GetPixelShader(GfxPixelProgram** program) const { return HandOut(m_spPixelProgram, program); }

GfxResult GfxDeviceState::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    if (!StoreRegisters(m_kVertexFloat.data(), m_kVertexFloat.size() / kRegisterWidth, kRegisterWidth, start, data, count)) {
        return kResultInvalidCall;
    }
    m_uiDirty |= kStateVertexConstants;
    return kResultOk;
}

GfxResult GfxDeviceState::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    if (!StoreRegisters(m_aiVertexInt.data(), m_aiVertexInt.size() / kRegisterWidth, kRegisterWidth, start, data, count)) {
        return kResultInvalidCall;
    }
    m_uiDirty |= kStateVertexConstants;
    return kResultOk;
}

GfxResult GfxDeviceState::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    // Boolean registers hold one value each, so the array's size is already the register count and
    // the width is 1.
    if (!StoreRegisters(m_aiVertexBool.data(), m_aiVertexBool.size(), 1, start, data, count)) return kResultInvalidCall;
    m_uiDirty |= kStateVertexConstants;
    return kResultOk;
}

GfxResult GfxDeviceState::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    if (!StoreRegisters(m_afPixelFloat.data(), m_afPixelFloat.size() / kRegisterWidth, kRegisterWidth, start, data, count)) {
        return kResultInvalidCall;
    }
    m_uiDirty |= kStatePixelConstants;
    return kResultOk;
}

GfxResult GfxDeviceState::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    if (!StoreRegisters(m_aiPixelInt.data(), m_aiPixelInt.size() / kRegisterWidth, kRegisterWidth, start, data, count)) {
        return kResultInvalidCall;
    }
    m_uiDirty |= kStatePixelConstants;
    return kResultOk;
}

GfxResult GfxDeviceState::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    if (!StoreRegisters(m_aiPixelBool.data(), m_aiPixelBool.size(), 1, start, data, count)) return kResultInvalidCall;
    m_uiDirty |= kStatePixelConstants;
    return kResultOk;
}

// Answers 0 for a register or component out of range. The component needs its own test: index 2
// with component 5 gives value 13, inside the array but belonging to register 3.
float GfxDeviceState::GetVertexShaderConstantF(std::uint32_t index, std::uint32_t component) const {
    const std::size_t value = static_cast<std::size_t>(index) * kRegisterWidth + component;
    return component < kRegisterWidth && value < m_kVertexFloat.size() ? m_kVertexFloat[value] : 0.0f;
}

float GfxDeviceState::GetPixelShaderConstantF(std::uint32_t index, std::uint32_t component) const {
    const std::size_t value = static_cast<std::size_t>(index) * kRegisterWidth + component;
    return component < kRegisterWidth && value < m_afPixelFloat.size() ? m_afPixelFloat[value] : 0.0f;
}

GfxResult GfxDeviceState::SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset,
                                          std::uint32_t stride) {
    if (stream >= kMaxStreams || (buffer && !IsMine(buffer))) return kResultInvalidCall;
    m_akStreams[stream] = {GfxPtr<GfxVertexBuffer>::Share(buffer), offset, stride};
    m_uiDirty |= kStateStreams;
    return kResultOk;
}

GfxResult GfxDeviceState::SetIndices(GfxIndexBuffer* buffer) {
    if (buffer && !IsMine(buffer)) return kResultInvalidCall;
    m_spIndices = GfxPtr<GfxIndexBuffer>::Share(buffer);
    m_uiDirty |= kStateIndices;
    return kResultOk;
}

// Tells whether the vertices of a draw lie within the buffer on stream 0. With 1000 bytes, offset
// 40 and stride 32 the room is 960 bytes or 30 vertices, so start 6 takes 24 more but not 25.
GfxResult GfxDeviceState::CheckDrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                                             std::uint32_t primitiveCount) const {
    const GfxStreamBinding& stream = m_akStreams[0];
    if (!m_bInScene || !IsKnownPrimitiveType(type) || !stream.m_spBuffer) return kResultInvalidCall;
    GfxVertexBufferDesc desc;
    stream.m_spBuffer->GetDesc(desc);
    // Up to 2^34 vertices of up to 2^32 bytes would pass 64 bits, so the room is divided
    // by the stride instead of the vertices multiplied by it.
    const std::uint64_t vertices = static_cast<std::uint64_t>(startVertex) + VertexCountOfPrimitives(type, primitiveCount);
    // Tested before the subtraction below, which would otherwise wrap to a huge room.
    if (stream.m_uiOffset > desc.m_uiSize) return kResultInvalidCall;
    const std::uint64_t room = desc.m_uiSize - stream.m_uiOffset;
    // Stride 0 passes without a division, as each vertex then reads the same place.
    return stream.m_uiStride == 0 || vertices <= room / stream.m_uiStride ? kResultOk : kResultInvalidCall;
}

GfxResult GfxDeviceState::CheckDrawIndexedPrimitive(std::uint32_t type, std::uint32_t startIndex,
                                                    std::uint32_t primitiveCount) const {
    if (!m_bInScene || !IsKnownPrimitiveType(type) || !m_spIndices || !m_akStreams[0].m_spBuffer) {
        return kResultInvalidCall;
    }
    GfxIndexBufferDesc indices;
    m_spIndices->GetDesc(indices);
    const std::uint64_t indexBytes = indices.m_uiFormat == kFormatIndex32 ? 4 : 2;
    // Kept in 64 bits and compared in bytes: a 120-byte buffer of 16-bit indices holds 60, so
    // start 30 with 30 more ends exactly at 120 and passes.
    const std::uint64_t end =
        (static_cast<std::uint64_t>(startIndex) + VertexCountOfPrimitives(type, primitiveCount)) * indexBytes;
    return end <= indices.m_uiSize ? kResultOk : kResultInvalidCall;
}

// Stores the light without enabling it; LightEnable does that separately. The type test relies on
// the known types being consecutive numbers from kLightPoint to kLightDirectional.
GfxResult GfxDeviceState::SetLight(std::uint32_t index, const GfxLight& light) {
    if (index >= kMaxLights || light.m_uiType < kLightPoint || light.m_uiType > kLightDirectional) {
        return kResultInvalidCall;
    }
    m_akLights[index] = light;
    m_uiDirty |= kStateLights;
    return kResultOk;
}

GfxResult GfxDeviceState::LightEnable(std::uint32_t index, bool enable) {
    if (index >= kMaxLights) return kResultInvalidCall;
    // Adding ~0u takes one away by unsigned wrap: 3 + 0xFFFFFFFF is 2. The count moves only when
    // the flag changes, so enabling a light twice counts once; this must come before the flag is
    // stored.
    if (m_abLightEnabled[index] != enable) m_uiEnabledLights += enable ? 1u : ~0u;
    Store(m_abLightEnabled[index], enable, kStateLights);
    return kResultOk;
}

// Writes the lowest enabled light numbers, at most `capacity` of them, and returns how many. With
// lights 1, 4 and 6 on and a capacity of 2 it writes 1 and 4.
std::uint32_t GfxDeviceState::FirstEnabledLights(std::uint32_t* indices, std::uint32_t capacity) const {
    const std::uint32_t wanted = std::min(capacity, m_uiEnabledLights);
    std::uint32_t found = 0;
    // The index has no bound of its own: the loop ends in time because m_uiEnabledLights equals
    // the number of set flags.
    for (std::uint32_t index = 0; found < wanted; ++index) {
        if (m_abLightEnabled[index]) indices[found++] = index;
    }
    return found;
}

GfxResult GfxDeviceState::SetMaterial(const GfxMaterial& material) {
    m_kMaterial = material;
    m_uiDirty |= kStateMaterial;
    return kResultOk;
}

// Only a device made for mixed processing may switch; otherwise the mode chosen at creation stays.
// The vertex constant store is not resized here.
GfxResult GfxDeviceState::SetSoftwareVertexProcessing(bool software) {
    if (!(m_uiBehaviourFlags & kCreateMixedVertexProcessing)) return kResultInvalidCall;
    m_bSoftwareVertexProcessing = software;
    return kResultOk;
}

GfxResult GfxDeviceState::GetBackBuffer(std::uint32_t index, GfxSurface** surface) const {
    // The result is nulled before the index is checked, so a failed call leaves no stale pointer
    // with the caller.
    if (!surface) return kResultInvalidCall;
    *surface = nullptr;
    if (index != 0 || !m_pkBackBuffer) return kResultInvalidCall;
    *surface = m_pkBackBuffer;
    (*surface)->AddRef();
    return kResultOk;
}

// Target 0 can be replaced but not emptied, while null clears the others. A surface must belong to
// this device and have been made for use as a render target.
GfxResult GfxDeviceState::SetRenderTarget(std::uint32_t index, GfxSurface* surface) {
    if (index >= m_uiRenderTargetCount || (index == 0 && !surface)) return kResultInvalidCall;
    GfxSurfaceDesc desc;
    if (surface && (!IsMine(surface) || Failed(surface->GetDesc(desc)) || !(desc.m_uiUsage & kUsageRenderTarget))) {
        return kResultInvalidCall;
    }
    HoldTarget(m_apkRenderTargets[index], surface);
    if (index == 0) {
        // The description is filled in here because index 0 with a null surface was refused above.
        // A new target 0 discards the viewport set before.
        m_kViewport = {0, 0, desc.m_uiWidth, desc.m_uiHeight, 0.0f, 1.0f};
        m_uiDirty |= kStateViewport;
    }
    m_uiDirty |= kStateTargets;
    return kResultOk;
}

namespace {

GfxResult HandOutTarget(GfxSurface* slot, GfxSurface** surface) {
    if (!surface) return kResultInvalidCall;
    *surface = slot;
    // The caller's pointer is already null at this point, so an empty slot is told apart by both
    // the result and the pointer.
    if (!slot) return kResultNotFound;
    slot->AddRef();
    return kResultOk;
}

}  // namespace

GfxResult GfxDeviceState::GetRenderTarget(std::uint32_t index, GfxSurface** surface) const {
    // Checked against the array and not the device's target count, so an index between the two
    // answers kResultNotFound.
    if (index >= kMaxRenderTargets) return kResultInvalidCall;
    return HandOutTarget(m_apkRenderTargets[index], surface);
}

// Null is allowed and leaves no depth target, after which CheckClear refuses depth and stencil
// clears.
GfxResult GfxDeviceState::SetDepthStencilSurface(GfxSurface* surface) {
    GfxSurfaceDesc desc;
    if (surface && (!IsMine(surface) || Failed(surface->GetDesc(desc)) || !(desc.m_uiUsage & kUsageDepthStencil))) {
        return kResultInvalidCall;
    }
    HoldTarget(m_pkDepthTarget, surface);
    m_uiDirty |= kStateTargets;
    return kResultOk;
}

GfxResult GfxDeviceState::GetDepthStencilSurface(GfxSurface** surface) const {
    return HandOutTarget(m_pkDepthTarget, surface);
}

// Refuses unknown flags, a rectangle count without rectangles, and clearing a buffer that is not
// there. A colour-only clear passes without a depth target.
GfxResult GfxDeviceState::CheckClear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags) const {
    if ((count > 0 && !rects) || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) != 0) {
        return kResultInvalidCall;
    }
    // Stays null when there is no depth target, its description fails or its format is not found;
    // all three count as having no depth buffer.
    const GfxFormatInfo* depth = nullptr;
    GfxSurfaceDesc desc;
    if (m_pkDepthTarget && Succeeded(m_pkDepthTarget->GetDesc(desc))) {
        depth = FindFormatInfo(desc.m_uiFormat);
    }
    // Stencil needs more than a depth target: its format must have stencil bits, so a depth-only
    // format passes kClearZBuffer but fails kClearStencil.
    if (((flags & kClearZBuffer) && !depth) || ((flags & kClearStencil) && (!depth || depth->m_ucStencilBits == 0))) {
        return kResultInvalidCall;
    }
    return kResultOk;
}

}  // namespace gfx
