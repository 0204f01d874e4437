/*
 * Runs the frame and window life cycle that sits between the engine's application and a game's.
 * StartUp shows one black frame, takes the real screen size, creates the debug lines and only then
 * calls StartGame; ShutDown begins with StopGame. CheckFrameTime decides whether a frame is due
 * and sets m_fFrameTime, which AdvanceFrame hands to the clock, while DrawFrame and
 * DrawScreenItems notify listeners and then flush the batches and debug lines. The folder
 * functions share two static buffers, and the product name must be stored before the documents
 * path is built from it.
 */
#include "shell/maker/BrApplication.h"

#include "core/debug/BrDebugLines.h"
#include "core/debug/BrDebugScreen.h"
#include "core/debug/BrRenderBatcher.h"
#include "core/documents/BrDocumentReader.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/logging/BrLogManager.h"
#include "core/memory/BrMemoryManager.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiDrawScene.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/accumulators/NiAccumulator.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/system/NiSystem.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformPath.h"
#include "platform/PlatformUserFolders.h"
#include "platform/window/PlatformWindow.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/input/NiDI8InputSystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The getters hand out pointers into these buffers, so the text behind a kept pointer changes with
// later calls. An empty documents path doubles as the mark that no folder was made, and
// CreateSubFolder tests it.
char g_acDocumentsFolder[BrApplication::PATH_SIZE] = {};
char g_acProductFolderName[BrApplication::PRODUCT_NAME_SIZE] = {};

// The light blue-green every frame clears to once the first, black, frame is shown.
constexpr NiRgb BACKGROUND_COLOR(0.4f, 0.8f, 0.78f);

// DrawFrame and DrawBlankFrame ask this before they begin the main target group, so a group that
// is already active is not begun a second time.
bool InFrameWithoutTargetGroup(const NiRenderer& kRenderer) {
    return (kRenderer.GetFrameState() == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
            kRenderer.GetOffScreenFrameState() == 1) &&
           !kRenderer.IsRenderTargetGroupActive();
}

void FlushDebugLines() {
    if (g_pkDebugLines) g_pkDebugLines->Flush();
}

void Notify(BrEventSource* pkSource) {
    if (pkSource) pkSource->Notify();
}

// False, with the reason in the debug output, when the path does not fit the path size.
bool FitsPathSize(const std::string& kPath, const char* pcWhat) {
    // Strictly less leaves one byte for the terminator: 255 characters fit, 256 do not.
    // CreateDocumentsFolder relies on this when it copies size() + 1 bytes.
    if (kPath.size() < BrApplication::PATH_SIZE) return true;
    platform::DebugOutput(std::string(pcWhat) + " \"" + kPath + "\" is too long.\n");
    return false;
}

bool MakeFolder(const std::string& kPath) {
    std::string kReason;
    if (platform::CreateDirectory(kPath, &kReason)) return true;
    platform::DebugOutput("The folder \"" + kPath + "\" could not be created: " + kReason + "\n");
    return false;
}

}  // namespace

BrApplication::BrApplication(const char* pcTitle, std::uint32_t, std::uint32_t uiWidth, std::uint32_t uiHeight)
    : NiApplication(pcTitle, uiWidth, uiHeight, 0, 0, 0), m_uiScreenWidth(uiWidth), m_uiScreenHeight(uiHeight) {
    BrDocumentReader::SetBrxMode(true);
    // The path is fixed here, so SetProductFolderName has to run before construction; a later call
    // changes the stored name but not this path.
    CreateDocumentsFolder();
    SetUseDialog(false);
    SetExclusiveMouse(false);
    SetFullscreen(true);
    SetStencil(true);
}

// Undoes BrStartUp in the reverse order: listening stops first, then the key-character source, the
// event sources and the log manager go.
BrApplication::~BrApplication() {
    BrMemoryManager::Get()->StopListening();
    DestroyKeyCharSource();
    BrDestroyEventSources();
    BrDestroyLogManager();
}

bool BrApplication::StartUp() {
    if (!NiApplication::StartUp()) return false;
    DrawBlankFrame();
    // The targets may differ from the size given to the constructor, so the size is read back from
    // them. Without a main target group the constructor's values stay.
    if (NiRenderTargetGroup* pkGroup = m_spRenderer->GetMainTargetGroup()) {
        SetScreenSize(pkGroup->GetTargetWidth(0), pkGroup->GetTargetHeight(0));
    }
    // The lines need the renderer, and they come before StartGame so that the game can already use
    // them there.
    CreateDebugLines(m_spRenderer);
    StartGame();
    return true;
}

void BrApplication::ShutDown() {
    // The game stops while the debug lines, the input system and the engine are still up.
    // BrProgramEntry calls ShutDown even when StartUp failed or no window was made, so an override
    // of StopGame must cope with StartGame never having run.
    StopGame();
    DestroyDebugLines();
    ReleaseNiInputSystem();
    NiApplication::ShutDown();
}

void BrApplication::AdvanceFrame() {
    NiApplication::AdvanceFrame();
    if (g_pkClock) g_pkClock->Advance(m_fFrameTime);
}

void BrApplication::DrawFrame() {
    if (!m_spRenderer) return;
    if (InFrameWithoutTargetGroup(*m_spRenderer)) {
        m_spRenderer->BeginUsingRenderTargetGroup(m_spRenderer->GetMainTargetGroup(), NiRenderer::CLEAR_ALL);
    }
    // Stays null without a camera, a scene or an accumulator, and the finishing step below is then
    // skipped.
    NiPointer<NiAccumulator> spAccumulator;
    if (m_spCamera && m_spScene) {
        m_spRenderer->SetCamera(m_spCamera);
        // The visible set is kept between frames, so the previous frame's entries must go before
        // culling fills it again.
        m_pkVisible->RemoveAll();
        m_pkCuller->Cull(m_spCamera, m_spScene, m_pkVisible.get());
        spAccumulator = m_spRenderer->GetDrawAccumulator();
        if (spAccumulator) spAccumulator->StartAccumulating(m_spCamera);
        NiDrawVisibleArray(*m_pkVisible);
    }
    // Listeners are called even when there is no camera or scene. Accumulation is still open here,
    // so what they draw and the lines they add come before it is finished.
    Notify(g_pkWorldDrawnSource);
    FlushDebugLines();
    if (spAccumulator) spAccumulator->FinishAccumulating();
    // The batches follow the finished accumulator, and the second flush picks up lines added since
    // the first one. All of it has to happen before the target group is released.
    BrRenderBatcher::DrawAll();
    FlushDebugLines();
    m_spRenderer->StopUsingRenderTargetGroup();
}

void BrApplication::DrawScreenItems() {
    NiApplication::DrawScreenItems();
    // Overlay listeners run after the engine's own screen items, so what they batch is drawn
    // later, and the debug lines come last.
    Notify(g_pkOverlaySource);
    BrRenderBatcher::DrawAll();
    FlushDebugLines();
}

bool BrApplication::OnWindowResize(std::int32_t iWidth, std::int32_t iHeight, std::uint32_t uiSizeType) {
    const bool bResult = NiApplication::OnWindowResize(iWidth, iHeight, uiSizeType);
    platform::WindowRect kClient;
    // The client area is read back from the window instead of trusting the arguments. An empty
    // one, such as 0 by 0, is ignored, so the last usable size stays in force.
    if (platform::GetClientRect(GetRenderWindowReference(), &kClient) && kClient.Width() > 0 && kClient.Height() > 0) {
        SetScreenSize(static_cast<std::uint32_t>(kClient.Width()), static_cast<std::uint32_t>(kClient.Height()));
    }
    return bResult;
}

bool BrApplication::HandleWindowMessage(const platform::WindowMessage& kMessage) {
    if (kMessage.m_uiId == platform::kMsgChar && g_pkKeyCharSource) {
        // Only the low 16 bits are kept, one UTF-16 unit: 0x00010041 is raised as 0x0041. A
        // character outside the 16-bit range cannot arrive in a single message.
        g_pkKeyCharSource->Raise(static_cast<char16_t>(kMessage.m_uiFirst & 0xFFFFu));
    }
    return false;
}

bool BrApplication::CheckFrameTime() {
    const float fNow = NiSecondsSinceStart();
    // The value -1 marks a clock that has not started. The first call takes the present as its
    // starting point, so the time before it does not count as a delta.
    if (m_fLastTime == -1.0f) {
        m_fLastTime = fNow;
        m_fAccumTime = 0.0f;
        m_iClicks = 0;
    }
    m_fCurrentTime = fNow;
    // A clock that steps back gives a delta of 0, so accumulated time cannot shrink.
    const float fDelta = std::max(fNow - m_fLastTime, 0.0f);
    // The held-back delta keeps growing until a later call passes the period.
    if (!m_bNVPerfHUD && m_fLastFrame + m_fMinFramePeriod > m_fAccumTime + fDelta) return false;
    m_fLastTime = fNow;
    m_fAccumTime += fDelta;
    // With a period of 0.016 and both totals at 1.0, a call 0.010 later is refused; one 0.020
    // after the start passes and gives a frame time of 0.020. A stall of 2 seconds gives 0.5, and
    // since m_fLastFrame takes the full total, the other 1.5 seconds are dropped and not carried
    // into later frames.
    m_fFrameTime = std::clamp(m_fAccumTime - m_fLastFrame, 0.0f, MAX_FRAME_TIME);
    m_fLastFrame = m_fAccumTime;
    return true;
}

void BrApplication::DrawBlankFrame() {
    BeginRender();
    if (m_spRenderer) {
        // The clear happens when the target group begins, so black must be set before that, and
        // the lasting background colour only after the group has been released.
        m_spRenderer->SetClearColorRGB(NiRgb(0.0f, 0.0f, 0.0f));
        if (InFrameWithoutTargetGroup(*m_spRenderer)) {
            m_spRenderer->BeginUsingRenderTargetGroup(m_spRenderer->GetMainTargetGroup(), NiRenderer::CLEAR_ALL);
        }
        m_spRenderer->StopUsingRenderTargetGroup();
        m_spRenderer->SetClearColorRGB(BACKGROUND_COLOR);
    }
    EndRender();
    PresentFrame();
}

void BrApplication::SetScreenSize(std::uint32_t uiWidth, std::uint32_t uiHeight) {
    m_uiScreenWidth = uiWidth;
    m_uiScreenHeight = uiHeight;
    // The debug screen holds its own copy of the size, so changes must go through this method to
    // keep the two equal.
    BrDebugScreen::SetSize(uiWidth, uiHeight);
}

const char* BrApplication::GetDocumentsFolder() { return g_acDocumentsFolder; }

const char* BrApplication::GetProductFolderName() { return g_acProductFolderName; }

void BrApplication::SetProductFolderName(const char* pcName) {
    // The name may be the stored one or a part of it, so the bytes move rather than copy.
    const char* pcSource = pcName ? pcName : "";
    // The scan stops after 63 bytes, so a name of 70 characters gives 63 and the terminator lands
    // on the last byte, index 63. A null name clears the stored one.
    const std::size_t uiLength = strnlen(pcSource, PRODUCT_NAME_SIZE - 1);
    std::memmove(g_acProductFolderName, pcSource, uiLength);
    g_acProductFolderName[uiLength] = '\0';
}

bool BrApplication::CreateDocumentsFolder() {
    // The path stays empty unless the folder is made.
    g_acDocumentsFolder[0] = '\0';
    // Never a folder at the root: without a documents folder there is no path.
    const std::string kDocuments = platform::DocumentsFolder();
    if (kDocuments.empty()) {
        platform::DebugOutput("No documents folder: the user's files cannot be kept.\n");
        return false;
    }
    const std::string kPath = kDocuments + "/" + g_acProductFolderName;
    // The length is checked first, so a path that would not fit is never created on disk. The
    // buffer is written only when both steps succeed.
    if (!FitsPathSize(kPath, "The documents folder path") || !MakeFolder(kPath)) return false;
    std::memcpy(g_acDocumentsFolder, kPath.c_str(), kPath.size() + 1);
    return true;
}

bool BrApplication::CreateSubFolder(const char* pcName) {
    if (g_acDocumentsFolder[0] == '\0' || !pcName) return false;
    // The name is typed by the player (a profile name): it must stay one folder inside ours.
    const std::string_view kName = pcName;
    if (kName.empty() || kName == "." || kName == ".." ||
        std::any_of(kName.begin(), kName.end(), platform::IsPathSeparator)) {
        platform::DebugOutput("The folder name \"" + std::string(kName) + "\" is not a folder name of its own.\n");
        return false;
    }
    // The length limit covers the whole path: a documents path of 250 characters with a name of 8
    // makes 259 and is refused.
    const std::string kPath = std::string(g_acDocumentsFolder) + "/" + pcName;
    return FitsPathSize(kPath, "The folder path") && MakeFolder(kPath);
}
