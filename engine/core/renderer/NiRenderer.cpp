/*
 * Wraps a concrete renderer in the frame state machine: a call checks the state, asks the matching
 * Impl operation, and records the new state only when that answers true. On-screen and off-screen
 * frames share StartFrameImpl and FinishFrameImpl and shut each other out. Drawing needs an open
 * frame and then a group in use, which holds the render lock until it is stopped. The static drop
 * functions go to the global renderer or, once there is none, to the release functions set through
 * SetLeftDataRelease where such a function exists.
 */
#include "engine/core/renderer/NiRenderer.h"

#include "engine/core/accumulators/NiAccumulator.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "platform/PlatformMessage.h"

NI_IMPLEMENT_TYPE(NiRenderer, NiObject);

// constinit rules out a start value that needs code at start-up, so constructors of static objects
// elsewhere can already call GetRenderer and get null.
constinit NiRenderer* NiRenderer::ms_pkRenderer = nullptr;

namespace {

// The off-screen frame has two states: idle and open.
constexpr std::int32_t kOffScreenIdle = 0;
// IsDrawing in the header compares with the literal 1, so this value cannot change without it.
constexpr std::int32_t kOffScreenOpen = 1;

// The depth/stencil format chosen when the caller names no bit depths.
constexpr std::uint32_t kDefaultDepthBits = 32;
constexpr std::uint32_t kDefaultStencilBits = 8;

bool FrameOpen(std::int32_t eFrameState, std::int32_t iOffScreenFrameState) {
    return eFrameState == NiRenderer::FRAMESTATE_INSIDE_FRAME || iOffScreenFrameState == kOffScreenOpen;
}

}  // namespace

NiRenderer::NiRenderer() {
    ms_pkRenderer = this;
}

NiRenderer::~NiRenderer() {
    // A renderer made after this one has taken the pointer over; leave it be.
    if (ms_pkRenderer == this) ms_pkRenderer = nullptr;
}

// --- Frame state machine ---------------------------------------------------------------------

bool NiRenderer::StartFrame() {
    // Both states must be idle, because StartFrameImpl is not told which kind of frame it opens
    // and a second one would nest inside the first.
    if (m_eFrameState != FRAMESTATE_IDLE || m_iOffScreenFrameState != kOffScreenIdle) return false;
    if (!StartFrameImpl()) return false;
    m_eFrameState = FRAMESTATE_INSIDE_FRAME;
    return true;
}

bool NiRenderer::FinishFrame() {
    if (m_eFrameState != FRAMESTATE_INSIDE_FRAME || m_iOffScreenFrameState != kOffScreenIdle) return false;
    if (!FinishFrameImpl()) return false;
    m_eFrameState = FRAMESTATE_WAITING_FOR_DISPLAY;
    return true;
}

bool NiRenderer::PresentFrame() {
    if (m_eFrameState != FRAMESTATE_WAITING_FOR_DISPLAY || m_iOffScreenFrameState != kOffScreenIdle) return false;
    if (!PresentFrameImpl()) return false;
    // Counted on a successful present only, so GetFrameID stays the same through off-screen frames
    // and failed presents.
    ++m_uiFrameCount;
    m_eFrameState = FRAMESTATE_IDLE;
    return true;
}

bool NiRenderer::StartOffScreenFrame() {
    if (m_iOffScreenFrameState != kOffScreenIdle || m_eFrameState != FRAMESTATE_IDLE) return false;
    if (!StartFrameImpl()) return false;
    m_iOffScreenFrameState = kOffScreenOpen;
    return true;
}

bool NiRenderer::FinishOffScreenFrame() {
    if (m_iOffScreenFrameState != kOffScreenOpen || m_eFrameState != FRAMESTATE_IDLE) return false;
    // No waiting state follows as it does after FinishFrame: an off-screen frame is never
    // presented, so it goes straight back to idle.
    if (!FinishFrameImpl()) return false;
    m_iOffScreenFrameState = kOffScreenIdle;
    return true;
}

bool NiRenderer::BeginUsingRenderTargetGroup(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags) {
    if (!FrameOpen(m_eFrameState, m_iOffScreenFrameState) || m_bRenderTargetGroupActive) return false;
    if (!pkGroup) {
        platform::DebugOutput(
            "NiRenderer::BeginUsingRenderTargetGroup> Failed - NULL pointer for render target. Call "
            "BeginUsingDefaultRenderTargetGroup if you intended to use the backbuffer instead.");
        return false;
    }
    // Taken before the bind and still held when this returns true; StopUsingRenderTargetGroup
    // gives it back. The failure path has to unlock here, since no stop will follow a failed
    // begin.
    LockRenderLock();
    if (!BeginUsingRenderTargetGroupImpl(pkGroup, uiClearFlags)) {
        UnlockRenderLock();
        return false;
    }
    m_bRenderTargetGroupActive = true;
    return true;
}

bool NiRenderer::BeginUsingDefaultRenderTargetGroup(std::uint32_t uiClearFlags) {
    return BeginUsingRenderTargetGroup(GetMainTargetGroup(), uiClearFlags);
}

bool NiRenderer::StopUsingRenderTargetGroup() {
    // Must be called before the frame is finished: once no frame is open this answers false, and
    // the render lock taken by the begin stays held.
    if (!FrameOpen(m_eFrameState, m_iOffScreenFrameState) || !m_bRenderTargetGroupActive) return false;
    // When the concrete renderer refuses, the group stays active and the lock stays held, so the
    // caller can try the stop again.
    if (!StopUsingRenderTargetGroupImpl()) return false;
    UnlockRenderLock();
    m_bRenderTargetGroupActive = false;
    return true;
}

void NiRenderer::SetCamera(const NiCamera* pkCamera) {
    if (!pkCamera || !IsDrawing()) return;
    ApplyCameraImpl(pkCamera->GetWorldLocation(), pkCamera->GetWorldDirection(), pkCamera->GetWorldUpVector(),
                    pkCamera->GetWorldRightVector(), pkCamera->GetViewFrustum(), pkCamera->GetViewPort());
}

void NiRenderer::ApplyScreenCamera(const NiViewRect* pkPort) {
    if (IsDrawing()) ApplyScreenCameraImpl(pkPort);
}

bool NiRenderer::PixelToNormalized(std::uint32_t uiX, std::uint32_t uiY, float& rfU, float& rfV) const {
    const NiRenderTargetGroup* pkGroup = GetActiveTargetGroup();
    if (!pkGroup) return false;
    const std::uint32_t uiWidth = pkGroup->GetTargetWidth(0);
    const std::uint32_t uiHeight = pkGroup->GetTargetHeight(0);
    // A missing buffer also reports size 0, so this covers an empty slot as well as the division
    // by zero. The outputs are left untouched on every false answer.
    if (uiWidth == 0 || uiHeight == 0) return false;
    rfU = static_cast<float>(uiX) / static_cast<float>(uiWidth);
    // Pixel rows count downwards and v counts upwards. In a 640 by 480 buffer, pixel (160, 120)
    // gives u = 0.25 and v = 1 - 0.25 = 0.75, and row 0 gives v = 1.
    rfV = 1.0f - static_cast<float>(uiY) / static_cast<float>(uiHeight);
    return true;
}

void NiRenderer::SetDrawAccumulator(NiAccumulator* pkAccumulator) {
    m_spAccumulator = pkAccumulator;
}

NiAccumulator* NiRenderer::GetDrawAccumulator() const {
    return m_spAccumulator;
}

// --- Locks -----------------------------------------------------------------------------------

void NiRenderer::LockRenderer() {
    LockRenderLock();
    m_kDataLock.Lock();
}

void NiRenderer::UnlockRenderer() {
    m_kDataLock.Unlock();
    UnlockRenderLock();
}

void NiRenderer::LockRenderLock() {
    m_kRenderLock.Lock();
    // The count is read after the take, so 1 means the outermost one. LockRenderer called while a
    // group is in use raises it from 1 to 2 and runs no hook.
    if (m_kRenderLock.NestingCount() == 1) OnOuterLockTaken();
}

void NiRenderer::UnlockRenderLock() {
    // Tested before the unlock, so the hook still runs under the lock.
    if (m_kRenderLock.NestingCount() == 1) OnOuterLockReleased();
    m_kRenderLock.Unlock();
}

// --- Drop forwarders -------------------------------------------------------------------------

NiRenderer::LeftDataRelease NiRenderer::ms_kLeftDataRelease;

bool NiRenderer::FreeLeftBufferData(void* pvData) {
    // False without data or without an installed function; callers then keep their pointer, so
    // nothing is forgotten that was not freed.
    return pvData && ms_kLeftDataRelease.m_pfnBufferData && ms_kLeftDataRelease.m_pfnBufferData(pvData);
}

void NiRenderer::DropGeometryDataOf(NiGeometryData* pkData) {
    if (ms_pkRenderer) {
        ms_pkRenderer->DropGeometryData(pkData);
    } else if (pkData && FreeLeftBufferData(pkData->GetRendererData())) {
        pkData->SetRendererData(nullptr);
    }
}

void NiRenderer::DropMaterialDataOf(NiMaterialProperty* pkMaterial) {
    // Materials have no entry in LeftDataRelease, so without a renderer this does nothing; effects
    // are handled the same way.
    if (ms_pkRenderer) ms_pkRenderer->DropMaterialData(pkMaterial);
}

void NiRenderer::DropEffectDataOf(NiDynamicEffect* pkEffect) {
    if (ms_pkRenderer) ms_pkRenderer->DropEffectData(pkEffect);
}

void NiRenderer::DropScreenTextureDataOf(NiScreenTexture* pkScreenTexture) {
    if (ms_pkRenderer) {
        ms_pkRenderer->DropScreenTextureData(pkScreenTexture);
    } else if (pkScreenTexture && FreeLeftBufferData(pkScreenTexture->GetRendererData())) {
        pkScreenTexture->SetRendererData(nullptr);
    }
}

void NiRenderer::DropSkinPartitionDataOf(NiSkinPartition* pkPartition) {
    if (ms_pkRenderer) {
        ms_pkRenderer->DropSkinPartitionData(pkPartition);
        return;
    }
    // The null test comes first in the loop condition, so a null partition object ends the loop
    // before its count is read. Each partition's data is freed on its own, and one that is refused
    // does not stop the rest.
    for (std::uint32_t i = 0; pkPartition && i < pkPartition->GetPartitionCount(); ++i) {
        NiSkinPartition::Partition& kPartition = pkPartition->GetPartitions()[i];
        if (FreeLeftBufferData(kPartition.m_pvRendererData)) kPartition.m_pvRendererData = nullptr;
    }
}

void NiRenderer::DropSkinInstanceDataOf(NiSkinInstance* pkSkin) {
    if (ms_pkRenderer) {
        ms_pkRenderer->DropSkinInstanceData(pkSkin);
    } else if (pkSkin && ms_kLeftDataRelease.m_pfnSkinInstance) {
        ms_kLeftDataRelease.m_pfnSkinInstance(*pkSkin);
    }
}

// --- Base behaviour of virtual operations ----------------------------------------------------

const NiTexelFormat* NiRenderer::ChooseDepthStencilFormatDefault(const NiTexelFormat* pkColorFormat) {
    return ChooseDepthStencilFormat(pkColorFormat, kDefaultDepthBits, kDefaultStencilBits);
}

bool NiRenderer::PreloadGeometry(NiGeometry*) {
    return false;
}

bool NiRenderer::ReservedHook(void*) {
    return true;
}

void NiRenderer::QueueShapeForBatch(NiTriShape* pkShape) {
    // QueueForBatch has to run before the draw, because it makes the shape's states current. They
    // stay set even when it answers false and nothing is drawn.
    if (pkShape && QueueForBatch(pkShape->GetActiveProperties(), pkShape->GetEffectState())) DrawTriShape(pkShape);
}

void NiRenderer::QueueStripsForBatch(NiTriStrips* pkStrips) {
    if (pkStrips && QueueForBatch(pkStrips->GetActiveProperties(), pkStrips->GetEffectState())) {
        DrawTriStrips(pkStrips);
    }
}

bool NiRenderer::QueueForBatch(NiActiveProperties* pkProperties, NiEffectState* pkEffects) {
    // Stored without a reference, so the geometry must keep both states alive while they are
    // current.
    m_pkCurrentProperties = pkProperties;
    m_pkCurrentEffects = pkEffects;
    return IsDrawing();
}

void NiRenderer::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
