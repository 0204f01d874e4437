// NiDX9Renderer's frame cycle: frame steps, render-target groups, clears, cameras, reading
// pixels back and copies between buffers.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9CameraMatrices.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Gives null for a null buffer, for one with no renderer data and for data of another class, so
// callers need just one null test before using the result.
NiDX92DBufferData* BufferDataOf(const Ni2DBuffer* pkBuffer) {
    return pkBuffer ? dynamic_cast<NiDX92DBufferData*>(pkBuffer->GetRendererData()) : nullptr;
}

// A null pointer counts as not of the kind, so the result of BufferDataOf can be passed straight
// in without a test.
bool IsKind(const NiDX92DBufferData* pkData, const NiTypeObject& kType) {
    return pkData && pkData->GetTypeObject()->IsKindOf(kType);
}

// The format must hold exactly one %s, as a single string is passed on. Longer lines are cut to
// 511 characters and the terminator.
void DebugPrintf(const char* pcFormat, const char* pcArgument) {
    char acLine[512];
    std::snprintf(acLine, sizeof(acLine), pcFormat, pcArgument);
    NiDX9DebugChannel::Output(acLine);
}

// The screen camera's depth span: screen-space geometry sits between these.
constexpr float kScreenNear = 1.0f;
constexpr float kScreenFar = 10000.0f;

// A rectangle of the target in 0..1 with y upwards, as device pixels with y downwards.
gfx::GfxRect ToDeviceRect(const NiViewRect& kRect, float fWidth, float fHeight) {
    // The y axis is flipped by taking each height from 1, and the casts drop fractions. On an 800
    // by 600 target, left 0.5, right 1, top 0.75 and bottom 0.25 give left 400, top 150, right 800
    // and bottom 450.
    gfx::GfxRect kOut;
    kOut.m_iLeft = static_cast<std::int32_t>(kRect.m_fLeft * fWidth);
    kOut.m_iTop = static_cast<std::int32_t>((1.0f - kRect.m_fTop) * fHeight);
    kOut.m_iRight = static_cast<std::int32_t>(kRect.m_fRight * fWidth);
    kOut.m_iBottom = static_cast<std::int32_t>((1.0f - kRect.m_fBottom) * fHeight);
    return kOut;
}

// Whether a later target of a group can be bound beside an earlier one: not multisampled,
// the same size, and the same bit depth unless the device allows mixed depths.
bool FitsBesideEarlierTarget(const NiDX92DBufferData* pkEarlier, const Ni2DBuffer& kBuffer, bool bMixedBitDepths) {
    gfx::GfxSurfaceDesc kDesc;
    // An earlier target whose surface is missing or can't be described counts as a misfit, since
    // nothing can then be compared.
    if (!pkEarlier || !pkEarlier->GetSurface() || gfx::Failed(pkEarlier->GetSurface()->GetDesc(kDesc))) return false;
    if (kDesc.m_uiMultiSampleType != gfx::kMultisampleNone) return false;
    if (kDesc.m_uiWidth != kBuffer.GetWidth() || kDesc.m_uiHeight != kBuffer.GetHeight()) return false;
    if (bMixedBitDepths) return true;
    const NiDX9Formats::FormatBitsTable& kBits = NiDX9Formats::GetFormatBitsTable();
    // The format code indexes the table directly, so it is checked against the table's size first;
    // a code beyond it counts as 0 bits.
    const std::uint32_t uiEarlierBits = kDesc.m_uiFormat < kBits.size() ? kBits[kDesc.m_uiFormat] : 0;
    const NiTexelFormat* pkFormat = kBuffer.GetPixelFormat();
    return uiEarlierBits == (pkFormat ? pkFormat->m_ucBitsPerPixel : 0u);
}

// Pixels from uiFirst to uiLast (both inside) cut at uiLimit; uiFirst < uiLimit. Counted wide:
// a span reaching the largest coordinate must not wrap to nothing.
std::uint32_t CutSpan(std::uint32_t uiFirst, std::uint32_t uiLast, std::uint32_t uiLimit) {
    // With first 10, last 19 and limit 16 the span is 10 pixels but 6 remain, so the result is 6.
    // With first 0 and the last coordinate at its 32-bit maximum, the wide sum is 2^32 and the
    // limit wins. The result is at most uiLimit, so narrowing it loses nothing.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{uiLast} - uiFirst + 1, std::uint64_t{uiLimit} - uiFirst));
}

// Values other than point and linear, including ones outside the enumeration, become no filter.
std::uint32_t CopyFilterToD3D(Ni2DBuffer::CopyFilter eFilter) {
    switch (eFilter) {
        case Ni2DBuffer::COPY_FILTER_POINT: return gfx::kFilterPoint;
        case Ni2DBuffer::COPY_FILTER_LINEAR: return gfx::kFilterLinear;
        default: return gfx::kFilterNone;
    }
}

}  // namespace

// --- Frame steps ---------------------------------------------------------------------------

bool NiDX9Renderer::StartFrameImpl() {
    // While the device is lost (or its reset failed) the frame goes on without it.
    if (!LostDeviceRestore() || m_bDeviceLost) return true;
    // Everything from here on needs a working device, which is why the lost-device test comes
    // first and reports success.
    FlushPrecache();
    if (m_spDefaultShader) m_spDefaultShader->ResetEffectLists();
    if (m_spLightManager) m_spLightManager->BeginFrame();
    if (gfx::Failed(m_spDevice->BeginScene())) return false;
    // PresentFrameImpl leaves its list alone while the device is lost, so entries from an earlier
    // frame may still be here. They are dropped once the new scene is open.
    m_kBuffersToPresent.clear();
    return true;
}

// Must pair with a scene opened by StartFrameImpl. The vertex buffer manager moves on to its next
// frame only after the scene has ended, and not at all if ending it fails.
bool NiDX9Renderer::FinishFrameImpl() {
    if (m_bDeviceLost) return true;
    if (gfx::Failed(m_spDevice->EndScene())) return false;
    if (m_spVBManager) m_spVBManager->AdvanceFrame();
    return true;
}

// Shows the buffers that StopUsingRenderTargetGroupImpl collected during the frame. The list holds
// counted pointers, so a buffer's data stays alive until it has been presented here.
bool NiDX9Renderer::PresentFrameImpl() {
    if (m_bDeviceLost) return true;
    // A buffer's present may fail on its own (a window gone); the frame still ends.
    for (NiPointer<NiDX92DBufferData>& spData : m_kBuffersToPresent) spData->PresentSurface();
    m_kBuffersToPresent.clear();
    return true;
}

// --- Render-target groups ------------------------------------------------------------------

bool NiDX9Renderer::BindTargetGroup(NiRenderTargetGroup* pkGroup, const char*& rpcReason) {
    // Binds the whole group or reports why not through rpcReason. A failure can leave the device
    // with part of the new group bound, but m_spCurrentGroup still names the old one, which the
    // caller uses to go back.
    gfx::GfxDevice* pkDevice = m_spDevice.Get();
    // Slots from 1 up are emptied first, or a group with fewer targets would keep drawing into
    // those of the group before. Slot 0 is left out because Direct3D 9 does not accept an empty
    // first target.
    for (std::uint32_t uiTarget = 1; uiTarget < NiRenderTargetGroup::MAX_TARGETS; ++uiTarget) {
        NiDX92DBufferData::UnbindColorTarget(pkDevice, uiTarget);
    }
    for (std::uint32_t uiIndex = 0; uiIndex < pkGroup->GetTargetCount(); ++uiIndex) {
        NiDX92DBufferData* pkData = BufferDataOf(pkGroup->GetTarget(uiIndex));
        // A target without renderer data is passed over rather than treated as a failure.
        if (pkData && !pkData->BindAsColorTarget(pkDevice, uiIndex)) {
            rpcReason = "Setting an output target failed. Resetting to previous target.";
            return false;
        }
    }
    NiDX92DBufferData* pkDepth = BufferDataOf(pkGroup->GetDepthTarget());
    // Anything but real depth/stencil data, including no depth buffer at all, leads to unbinding,
    // so that the last group's depth buffer does not stay attached to these targets.
    if (IsKind(pkDepth, NiDX9DepthStencilBufferData::ms_kTypeObject)) {
        if (!pkDepth->BindAsDepthTarget(pkDevice)) {
            rpcReason = "Setting the depth/stencil buffer failed. Resetting to previous target.";
            return false;
        }
    } else if (!NiDX92DBufferData::UnbindDepthTarget(pkDevice)) {
        rpcReason = "Setting the depth/stencil buffer to NULL failed. Resetting to previous target.";
        return false;
    }
    // Recorded only now that every bind has succeeded; the fallback in
    // BeginUsingRenderTargetGroupImpl depends on this.
    m_spCurrentGroup = pkGroup;
    // The first target alone decides whether the group is onscreen. The onscreen group is kept
    // apart from the current one, so the screen's buffers can still be found while an offscreen
    // group is bound.
    if (IsKind(BufferDataOf(pkGroup->GetTarget(0)), NiDX9OnscreenBufferData::ms_kTypeObject)) {
        m_spCurrentOnscreenGroup = pkGroup;
    }
    return true;
}

// Reports success while the device is lost, so the frame's callers carry on without drawing. If
// binding fails, the previous group is bound again and cleared with the same flags, yet the result
// is still false.
bool NiDX9Renderer::BeginUsingRenderTargetGroupImpl(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags) {
    if (m_bDeviceLost) return true;
    if (!pkGroup) return false;
    const char* pcReason = "";
    if (!BindTargetGroup(pkGroup, pcReason)) {
        // Read before any rebinding, as BindTargetGroup overwrites m_spCurrentGroup when it
        // succeeds.
        NiRenderTargetGroup* pkPrevious = m_spCurrentGroup;
        // The retry writes its reason here, so the log below still gives the reason the requested
        // group failed.
        const char* pcIgnored = "";
        if (pkPrevious && pkPrevious != pkGroup && BindTargetGroup(pkPrevious, pcIgnored)) {
            ClearTargets(nullptr, uiClearFlags);
        }
        DebugPrintf("NiDX9Renderer::BeginUsingRenderTargetGroup> Failed - %s", pcReason);
        return false;
    }
    ClearTargets(nullptr, uiClearFlags);
    return true;
}

bool NiDX9Renderer::StopUsingRenderTargetGroupImpl() {
    // The group stays current after this call: its size remains available and the next failed bind
    // can return to it. Only the presentable targets are noted, for PresentFrameImpl to show
    // later.
    if (!m_spCurrentGroup) return true;
    for (std::uint32_t uiIndex = 0; uiIndex < m_spCurrentGroup->GetTargetCount(); ++uiIndex) {
        NiDX92DBufferData* pkData = BufferDataOf(m_spCurrentGroup->GetTarget(uiIndex));
        if (!pkData || !pkData->IsPresentable()) continue;
        // A buffer may be used by several groups or several times in a frame, so it is listed
        // once; a second entry would present it twice.
        const bool bListed = std::any_of(m_kBuffersToPresent.begin(), m_kBuffersToPresent.end(),
                                         [pkData](const auto& spListed) { return spListed == pkData; });
        if (!bListed) m_kBuffersToPresent.emplace_back(pkData);
    }
    return true;
}

// Answers for the last onscreen group bound, which need not be the current one; null until there
// has been one.
NiDepthStencilBuffer* NiDX9Renderer::GetScreenDepthStencilBuffer() {
    return m_spCurrentOnscreenGroup ? m_spCurrentOnscreenGroup->GetDepthTarget() : nullptr;
}

Ni2DBuffer* NiDX9Renderer::GetScreenColorBuffer() {
    return m_spCurrentOnscreenGroup ? m_spCurrentOnscreenGroup->GetTarget(0) : nullptr;
}

// The first target stands for the whole group's size. The result is 0 when no group is current or
// it has no first target.
std::uint32_t NiDX9Renderer::CurrentTargetWidth() const {
    const Ni2DBuffer* pkBuffer = m_spCurrentGroup ? m_spCurrentGroup->GetTarget(0) : nullptr;
    return pkBuffer ? pkBuffer->GetWidth() : 0;
}

std::uint32_t NiDX9Renderer::CurrentTargetHeight() const {
    const Ni2DBuffer* pkBuffer = m_spCurrentGroup ? m_spCurrentGroup->GetTarget(0) : nullptr;
    return pkBuffer ? pkBuffer->GetHeight() : 0;
}

// --- Clearing --------------------------------------------------------------------------------

void NiDX9Renderer::ClearTargets(const NiViewRect* pkRect, std::uint32_t uiClearFlags) {
    // With no flags, no device or no current group there is nothing to clear, so callers may pass
    // their flags on unchecked.
    if (uiClearFlags == 0 || m_bDeviceLost || !m_spCurrentGroup) return;
    const std::uint32_t uiWidth = CurrentTargetWidth();
    const std::uint32_t uiHeight = CurrentTargetHeight();
    const float fWidth = static_cast<float>(uiWidth);
    const float fHeight = static_cast<float>(uiHeight);

    gfx::GfxRect kRect;
    if (pkRect) {
        // The caller's rectangle is in 0..1 with y upwards; the device wants pixels with y
        // downwards.
        kRect = ToDeviceRect(*pkRect, fWidth, fHeight);
    } else {
        kRect.m_iRight = static_cast<std::int32_t>(uiWidth);
        kRect.m_iBottom = static_cast<std::int32_t>(uiHeight);
    }

    std::uint32_t uiD3DFlags = 0;
    if (uiClearFlags & CLEAR_BACKBUFFER) uiD3DFlags |= gfx::kClearTarget;
    // Direct3D refuses a clear that names a depth or stencil part the bound buffer lacks, and the
    // colour clear would be lost with it. Each flag is therefore passed on only if the buffer has
    // that part.
    const NiDX92DBufferData* pkDepth = BufferDataOf(m_spCurrentGroup->GetDepthTarget());
    if (IsKind(pkDepth, NiDX9DepthStencilBufferData::ms_kTypeObject)) {
        if ((uiClearFlags & CLEAR_ZBUFFER) && pkDepth->HasDepth()) uiD3DFlags |= gfx::kClearZBuffer;
        if ((uiClearFlags & CLEAR_STENCIL) && pkDepth->HasStencil()) uiD3DFlags |= gfx::kClearStencil;
    }

    // The device cuts clears to its viewport, so a small port left by an earlier camera would
    // limit this one. The full-target port stays set afterwards, until a camera is applied.
    m_kD3DPort.m_uiX = 0;
    m_kD3DPort.m_uiY = 0;
    m_kD3DPort.m_uiWidth = uiWidth;
    m_kD3DPort.m_uiHeight = uiHeight;
    m_kD3DPort.m_fMinZ = 0.0f;
    m_kD3DPort.m_fMaxZ = 1.0f;
    m_spDevice->SetViewport(m_kD3DPort);
    m_spDevice->Clear(1, &kRect, uiD3DFlags, m_uiClearColor, m_fClearDepth, m_uiClearStencil);
}

// --- Cameras ---------------------------------------------------------------------------------

void NiDX9Renderer::ApplyCameraImpl(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp,
                                    const NiVec3& kRight, const NiViewVolume& kFrustum, const NiViewRect& kPort) {
    // While the device is lost the stored matrices, port and depth values keep their last state
    // too, not just the device's.
    if (m_bDeviceLost) return;
    // The view matrix and its inverse are filled by the same call and kept as members, so the two
    // stay in step.
    NiDX9CameraMatrices::MakeView(kLocation, kDirection, kUp, kRight, m_kD3DView, m_kInvView);
    m_spDevice->SetTransform(gfx::kTransformView, m_kD3DView);

    m_kCamRight = kRight;
    m_kCamUp = kUp;
    // The model-space vectors start out equal to the world-space ones, with no recalculation
    // pending. This drops what was left over from the last object drawn under the previous camera.
    m_kModelCamRight = kRight;
    m_kModelCamUp = kUp;
    m_bModelCamPending = false;
    m_fNearDepth = kFrustum.m_fNear;
    m_fDepthRange = kFrustum.m_fFar - kFrustum.m_fNear;

    // Without a render state there is no left/right swap to honour, so the plain projection is
    // made.
    const bool bSwap = m_spRenderState && m_spRenderState->GetLeftRightSwap();
    m_kD3DProjection = NiDX9CameraMatrices::MakeProjection(kFrustum, bSwap);
    m_spDevice->SetTransform(gfx::kTransformProjection, m_kD3DProjection);

    // The port is scaled by the current target's size, so the target group has to be bound before
    // the camera is applied. This also replaces the full-target port that ClearTargets leaves.
    m_kD3DPort = NiDX9CameraMatrices::MakeViewport(kPort, CurrentTargetWidth(), CurrentTargetHeight());
    m_spDevice->SetViewport(m_kD3DPort);

    if (m_spRenderState) m_spRenderState->SetCameraNearAndFar(kFrustum.m_fNear, kFrustum.m_fFar);
}

void NiDX9Renderer::ApplyScreenCameraImpl(const NiViewRect* pkPort) {
    if (m_bDeviceLost) return;
    const std::uint32_t uiWidth = CurrentTargetWidth();
    const std::uint32_t uiHeight = CurrentTargetHeight();

    NiDX9CameraMatrices::MakeScreenView(m_kD3DView, m_kInvView);
    m_spDevice->SetTransform(gfx::kTransformView, m_kD3DView);

    // Up points along negative y because screen coordinates grow downwards. The same members are
    // set as in ApplyCameraImpl, so nothing from a scene camera carries over.
    m_kCamRight = NiVec3(1.0f, 0.0f, 0.0f);
    m_kCamUp = NiVec3(0.0f, -1.0f, 0.0f);
    m_kModelCamRight = m_kCamRight;
    m_kModelCamUp = m_kCamUp;
    m_bModelCamPending = false;
    m_fNearDepth = kScreenNear;
    // 10000 less 1, a range of 9999.
    m_fDepthRange = kScreenFar - kScreenNear;

    m_kD3DProjection = NiDX9CameraMatrices::MakeScreenProjection(uiWidth, uiHeight);
    m_spDevice->SetTransform(gfx::kTransformProjection, m_kD3DProjection);

    // A null port means the whole target: 0..1 across and, with y upwards, 1 at the top down to 0
    // at the bottom.
    m_kD3DPort = NiDX9CameraMatrices::MakeViewport(pkPort ? *pkPort : NiViewRect(0.0f, 1.0f, 1.0f, 0.0f), uiWidth,
                                                   uiHeight);
    m_spDevice->SetViewport(m_kD3DPort);

    if (m_spRenderState) m_spRenderState->SetCameraNearAndFar(kScreenNear, kScreenFar);
}

// --- Target checks ---------------------------------------------------------------------------

bool NiDX9Renderer::CheckTargetGroupUsable(NiRenderTargetGroup* pkGroup) {
    // Works from descriptions alone and binds nothing, so a group can be tested without disturbing
    // the current one.
    if (!pkGroup || pkGroup->GetTargetCount() > GetMaxTargetsPerGroup()) return false;
    const bool bMixedBitDepths = AllowsMixedTargetBitDepths();
    for (std::uint32_t uiIndex = 0; uiIndex < pkGroup->GetTargetCount(); ++uiIndex) {
        const Ni2DBuffer* pkBuffer = pkGroup->GetTarget(uiIndex);
        if (!pkBuffer || !pkBuffer->GetRendererData()) return false;
        // Every pair is compared, not just neighbours: with three targets, 1 is held against 0,
        // then 2 against 0 and 1. A single target has no pair and skips these tests.
        for (std::uint32_t uiEarlier = 0; uiEarlier < uiIndex; ++uiEarlier) {
            if (!FitsBesideEarlierTarget(BufferDataOf(pkGroup->GetTarget(uiEarlier)), *pkBuffer, bMixedBitDepths)) {
                return false;
            }
        }
    }
    const NiDepthStencilBuffer* pkDepth = pkGroup->GetDepthTarget();
    // A depth buffer that has no renderer data yet is accepted, and BindTargetGroup then runs with
    // no depth target. Once it has data, it must also have a surface.
    if (pkDepth && pkDepth->GetRendererData()) {
        const NiDX92DBufferData* pkDepthData = BufferDataOf(pkDepth);
        if (!pkDepthData || !pkDepthData->GetSurface()) return false;
    }
    return true;
}

// Tests go from cheap to costly: surfaces present, sizes, multisampling, then the question to
// Direct3D whether the two formats work together under the display format.
bool NiDX9Renderer::CheckDepthBufferMatches(Ni2DBuffer* pkColor, NiDepthStencilBuffer* pkDepth) {
    const NiDX92DBufferData* pkColorData = BufferDataOf(pkColor);
    const NiDX92DBufferData* pkDepthData = BufferDataOf(pkDepth);
    if (!pkColorData || !pkDepthData || !pkColorData->GetSurface() || !pkDepthData->GetSurface()) return false;
    // The depth buffer may be larger than the colour buffer but not smaller in either direction.
    if (pkDepth->GetWidth() < pkColor->GetWidth() || pkDepth->GetHeight() < pkColor->GetHeight()) return false;
    gfx::GfxSurfaceDesc kColorDesc;
    gfx::GfxSurfaceDesc kDepthDesc;
    if (gfx::Failed(pkColorData->GetSurface()->GetDesc(kColorDesc)) ||
        gfx::Failed(pkDepthData->GetSurface()->GetDesc(kDepthDesc))) {
        return false;
    }
    // Both the multisample type and its quality must agree, as Direct3D 9 needs for surfaces that
    // are bound together.
    if (kColorDesc.m_uiMultiSampleType != kDepthDesc.m_uiMultiSampleType ||
        kColorDesc.m_uiMultiSampleQuality != kDepthDesc.m_uiMultiSampleQuality) {
        return false;
    }
    gfx::GfxSystem* pkSystem = GetDirect3D();
    return pkSystem && !gfx::Failed(pkSystem->CheckDepthStencilMatch(m_uiAdapter, m_uiDeviceType, GetMainDisplayFormat(),
                                                                      kColorDesc.m_uiFormat, kDepthDesc.m_uiFormat));
}

// --- Reading and copying ---------------------------------------------------------------------

NiPixelData* NiDX9Renderer::ReadTargetPixels(const NiPixelRect* pkRect) {
    // Reads the first target of the last onscreen group, even if an offscreen one is bound now.
    // The pixels come back in a new object that passes to the caller; null means nothing was read.
    if (m_bDeviceLost || !m_spCurrentOnscreenGroup) return nullptr;
    const Ni2DBuffer* pkBuffer = m_spCurrentOnscreenGroup->GetTarget(0);
    const NiDX92DBufferData* pkData = BufferDataOf(pkBuffer);
    const NiTexelFormat* pkFormat = pkData ? pkData->GetPixelFormat() : nullptr;
    if (!pkData || !pkData->GetSurface() || !pkFormat) return nullptr;
    const std::uint32_t uiTargetWidth = pkBuffer->GetWidth();
    const std::uint32_t uiTargetHeight = pkBuffer->GetHeight();

    // The rectangle's edges are all inside it; its size is cut at the target's edges.
    gfx::GfxRect kLockRect;
    std::uint32_t uiWidth = uiTargetWidth;
    std::uint32_t uiHeight = uiTargetHeight;
    if (pkRect) {
        // These two tests give CutSpan what it needs: a start inside the target and an end not
        // before the start.
        if (pkRect->m_uiLeft >= uiTargetWidth || pkRect->m_uiTop >= uiTargetHeight) return nullptr;
        if (pkRect->m_uiRight < pkRect->m_uiLeft || pkRect->m_uiBottom < pkRect->m_uiTop) return nullptr;
        uiWidth = CutSpan(pkRect->m_uiLeft, pkRect->m_uiRight, uiTargetWidth);
        uiHeight = CutSpan(pkRect->m_uiTop, pkRect->m_uiBottom, uiTargetHeight);
        kLockRect.m_iLeft = static_cast<std::int32_t>(pkRect->m_uiLeft);
        kLockRect.m_iTop = static_cast<std::int32_t>(pkRect->m_uiTop);
        // The lock rectangle's right and bottom lie just outside it, unlike the caller's. Left 10
        // and right 19 are 10 pixels, so the lock runs from 10 to 20.
        kLockRect.m_iRight = static_cast<std::int32_t>(pkRect->m_uiLeft + uiWidth);
        kLockRect.m_iBottom = static_cast<std::int32_t>(pkRect->m_uiTop + uiHeight);
    }
    // Catches a target with no width or height when the caller gave no rectangle.
    if (uiWidth == 0 || uiHeight == 0) return nullptr;

    gfx::GfxSurface* pkSurface = pkData->GetSurface();
    gfx::GfxLockedRect kLocked;
    if (gfx::Failed(pkSurface->LockRect(kLocked, pkRect ? &kLockRect : nullptr, gfx::kLockReadOnly))) return nullptr;
    // Created after the lock has succeeded, so a failed lock leaves nothing to free. From here
    // each way out must unlock the surface.
    auto* pkPixels = new NiPixelData(uiWidth, uiHeight, *pkFormat);
    std::uint8_t* pucOut = pkPixels->GetPixels(0);
    const std::size_t uiRowBytes = static_cast<std::size_t>(uiWidth) * pkPixels->GetPixelStride();
    // The copy below writes uiRowBytes times uiHeight bytes, so the new object must have at least
    // that much room in its first level.
    if (!pucOut || pkPixels->GetSizeInBytes(0) < uiRowBytes * uiHeight) {
        pkSurface->UnlockRect();
        delete pkPixels;
        return nullptr;
    }
    const auto* pucIn = static_cast<const std::uint8_t*>(kLocked.m_pvBits);
    // Output rows are packed, while source rows lie a pitch apart, which can be more than the
    // bytes read. Ten pixels of 4 bytes fill 40 bytes of output per row, but the source steps by
    // its full pitch. One copy of the whole block would therefore shear the image.
    for (std::uint32_t uiRow = 0; uiRow < uiHeight; ++uiRow) {
        std::memcpy(pucOut + uiRow * uiRowBytes, pucIn + static_cast<std::ptrdiff_t>(uiRow) * kLocked.m_iPitch,
                    uiRowBytes);
    }
    pkSurface->UnlockRect();
    return pkPixels;
}

namespace {

// The surfaces of a copy, or a reason why there are none.
const char* CopySurfaces(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, bool bSameFormat, gfx::GfxSurface*& rpkSource,
                         gfx::GfxSurface*& rpkDest) {
    // Null means success, and only then are both surface pointers usable. They are borrowed from
    // the buffers' data, so the caller must not release them.
    const NiDX92DBufferData* pkSourceData = BufferDataOf(pkSource);
    const NiDX92DBufferData* pkDestData = BufferDataOf(pkDest);
    if (!pkSourceData || !pkDestData) return "No RendererData found";
    // FastCopy asks for equal formats; Copy does not, and leaves it to StretchRect to accept or
    // refuse the pair.
    if (bSameFormat) {
        const NiTexelFormat* pkSourceFormat = pkSourceData->GetPixelFormat();
        const NiTexelFormat* pkDestFormat = pkDestData->GetPixelFormat();
        if (!pkSourceFormat || !pkDestFormat || !(*pkSourceFormat == *pkDestFormat)) return "Pixel formats do not match";
    }
    rpkSource = pkSourceData->GetSurface();
    rpkDest = pkDestData->GetSurface();
    if (!rpkSource || !rpkDest) return "NULL Surface found";
    return nullptr;
}

// Edges go over unchanged, so right and bottom lie just outside the rectangle here, whereas
// ReadTargetPixels counts them as inside.
gfx::GfxRect ToGfxRect(const NiPixelRect& kRect) {
    gfx::GfxRect kOut;
    kOut.m_iLeft = static_cast<std::int32_t>(kRect.m_uiLeft);
    kOut.m_iTop = static_cast<std::int32_t>(kRect.m_uiTop);
    kOut.m_iRight = static_cast<std::int32_t>(kRect.m_uiRight);
    kOut.m_iBottom = static_cast<std::int32_t>(kRect.m_uiBottom);
    return kOut;
}

}  // namespace

// Copies without scaling or filtering. uiX and uiY count only along with a source rectangle;
// without one both rectangles go to the device as null, which means the whole surfaces.
bool NiDX9Renderer::FastCopy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect,
                             std::uint32_t uiX, std::uint32_t uiY) {
    if (m_bDeviceLost) return false;
    gfx::GfxSurface* pkSourceSurface = nullptr;
    gfx::GfxSurface* pkDestSurface = nullptr;
    if (const char* pcReason = CopySurfaces(pkSource, pkDest, true, pkSourceSurface, pkDestSurface)) {
        DebugPrintf("NiDX9Renderer::FastCopy> Failed - %s", pcReason);
        return false;
    }
    gfx::GfxRect kSourceRect;
    gfx::GfxRect kDestRect;
    if (pkSourceRect) {
        // The destination keeps the source rectangle's size wherever it starts.
        kSourceRect = ToGfxRect(*pkSourceRect);
        kDestRect.m_iLeft = static_cast<std::int32_t>(uiX);
        kDestRect.m_iTop = static_cast<std::int32_t>(uiY);
        // A source from 10 to 30 placed at 5 ends at 5 + 20 = 25.
        kDestRect.m_iRight = kDestRect.m_iLeft + (kSourceRect.m_iRight - kSourceRect.m_iLeft);
        kDestRect.m_iBottom = kDestRect.m_iTop + (kSourceRect.m_iBottom - kSourceRect.m_iTop);
    }
    const gfx::GfxResult eResult = m_spDevice->StretchRect(pkSourceSurface, pkSourceRect ? &kSourceRect : nullptr,
                                                           pkDestSurface, pkSourceRect ? &kDestRect : nullptr,
                                                           gfx::kFilterNone);
    if (gfx::Failed(eResult)) {
        DebugPrintf("NiDX9Renderer::FastCopy> Failed StretchRect - %s", NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    return true;
}

// Source and destination rectangles are chosen separately, so their sizes may differ and the
// device then scales with the chosen filter. A missing rectangle stands for its own buffer's full
// size.
bool NiDX9Renderer::Copy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect,
                         const NiPixelRect* pkDestRect, Ni2DBuffer::CopyFilter eFilter) {
    if (m_bDeviceLost) return false;
    gfx::GfxSurface* pkSourceSurface = nullptr;
    gfx::GfxSurface* pkDestSurface = nullptr;
    if (const char* pcReason = CopySurfaces(pkSource, pkDest, false, pkSourceSurface, pkDestSurface)) {
        DebugPrintf("NiDX9Renderer::Copy> Failed - %s", pcReason);
        return false;
    }
    const gfx::GfxRect kSourceRect =
        pkSourceRect ? ToGfxRect(*pkSourceRect) : ToGfxRect({0, 0, pkSource->GetWidth(), pkSource->GetHeight()});
    const gfx::GfxRect kDestRect =
        pkDestRect ? ToGfxRect(*pkDestRect) : ToGfxRect({0, 0, pkDest->GetWidth(), pkDest->GetHeight()});
    const gfx::GfxResult eResult = m_spDevice->StretchRect(pkSourceSurface, &kSourceRect, pkDestSurface, &kDestRect,
                                                           CopyFilterToD3D(eFilter));
    // The device checks rectangles and formats itself; its refusal is logged by name and returned
    // as false.
    if (gfx::Failed(eResult)) {
        DebugPrintf("NiDX9Renderer::Copy> Failed StretchRect - %s", NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    return true;
}
