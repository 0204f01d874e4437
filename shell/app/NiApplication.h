#pragma once
// The engine's application: one per process, owning the window record, scene root, camera,
// renderer and input system. The message loop takes every waiting message and, once the
// queue is empty, runs one frame of fixed steps, each a virtual operation so that the
// maker's and the game's classes replace single steps and keep the order:
//
//   RunFrame: CheckFrameTime (false: no frame), AdvanceFrame (PollInput, HandleQuitInput,
//             the frame-rate display's sample), BeginRender, DrawFrame (scene, then
//             DrawScreenItems), EndRender, PresentFrame; then the frame count goes up.
//
// StartUp builds the camera, the renderer, the input system and the scene root in that order
// and stops at the first that fails; ShutDown releases whatever exists, also after a failed
// StartUp. Start-up failures are reported through NiAppErrorCallback when one is installed.
//
// The application is also what the input mapping reads of it (BrInputHost).

#include "core/input/BrInputHost.h"
#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiPointer.h"
#include "platform/window/WindowTypes.h"
#include "shell/input/NiInputSystem.h"

#include <cstdint>
#include <memory>

class NiApplicationWindow;
class NiCamera;
class NiCuller;
class NiFrameRateDisplay;
class NiNode;
class NiRenderer;
class NiScreenElements;
class NiScreenTexture;
class NiVisibleSet;

// Message text, caption text and an extra value (0 here). Null at start.
using NiAppErrorFunction = void (*)(const char* pcText, const char* pcCaption, std::uint32_t uiExtra);
extern NiAppErrorFunction NiAppErrorCallback;

class NiApplication : public BrInputHost {
public:
    static constexpr const char* ERROR_CAPTION = "NiApplication Error";
    static constexpr const char* RENDERER_FAILED = "DX9 Renderer Creation Failed";
    static constexpr const char* INPUT_CREATION_FAILED = "CreateInputSystem: Creation failed.";
    static constexpr const char* INPUT_OPEN_FAILED = "CreateInputSystem: Mouse or keyboard failed to open.";
    static constexpr std::uint32_t FRAME_RATE_TEXT_PERIOD = 30;
    static constexpr std::uint32_t SCREEN_LIST_SIZE = 4;
    static constexpr std::uint32_t VISIBLE_SET_SIZE = 1024;

    // Input device flags: foreground and non-exclusive (the keyboard also without the
    // system keys), or foreground and exclusive for the mouse when asked.
    static constexpr std::uint32_t KEYBOARD_FLAGS = 0x90000010;
    static constexpr std::uint32_t MOUSE_FLAGS = 0x90000000;
    static constexpr std::uint32_t EXCLUSIVE_MOUSE_FLAGS = 0x50000000;

    // Keyboard codes of the quit and configuration keys, and the gamepad buttons that quit
    // when held together.
    static constexpr std::uint32_t KEY_ESCAPE = 1;
    static constexpr std::uint32_t KEY_TAB = 15;
    static constexpr std::uint32_t KEY_Q = 16;
    static constexpr std::uint32_t QUIT_BUTTON_A = 14;
    static constexpr std::uint32_t QUIT_BUTTON_B = 15;

    // The window record gets the title, size, panes and a fixed-size window style; a bit
    // depth other than 0 means full screen. Installs the full image converter and makes
    // this the process's application.
    NiApplication(const char* pcWindowCaption, std::uint32_t uiWidth, std::uint32_t uiHeight,
                  std::uint32_t uiMenuID = 0, std::uint32_t uiNumStatusPanes = 0, std::uint32_t uiBitDepth = 0);
    NiApplication(const NiApplication&) = delete;
    NiApplication& operator=(const NiApplication&) = delete;

    // --- The virtual operations, in their order -----------------------------------------
    ~NiApplication() override;
    virtual void SetFrameRateDisplayVisible(bool bVisible);
    virtual bool StartUp();
    virtual void ShutDown();
    virtual void PollInput();
    virtual void HandleQuitInput();
    virtual void RunFrame();
    virtual void AdvanceFrame();
    virtual void BeginRender();
    virtual void DrawFrame();
    virtual void DrawScreenItems();
    virtual void EndRender();
    virtual void PresentFrame();
    virtual bool OnWindowResize(std::int32_t iWidth, std::int32_t iHeight, std::uint32_t uiSizeType);
    virtual void OnWindowDestroyed() {}
    // True when the message was handled and the default handling must not follow.
    virtual bool HandleWindowMessage(const platform::WindowMessage& kMessage);
    virtual void OnSetCursor() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual bool BuildSceneRoot();
    virtual bool BuildCamera();
    virtual bool BuildRenderer();
    virtual bool CreateInputSystem();
    // A new set of creation parameters; the caller deletes it.
    virtual NiInputSystem::CreateParams* MakeInputCreateParams();
    virtual void RunInputConfiguration();
    virtual bool CheckFrameTime();
    virtual void UpdateFrameRateText();
    // False once the quit message came out; otherwise every waiting message was dispatched
    // and one frame ran.
    virtual bool PumpMessages();

    // --- Non-virtual interface ------------------------------------------------------------
    void RunMessageLoop();
    // Posts a destroy to the main window, which ends the loop through the window procedure.
    void QuitApplication();

    static NiApplication* GetApplication() { return ms_pkApplication; }
    // The program's instance value, handed to the input system.
    static std::uintptr_t GetInstanceReference() { return ms_uiInstance; }
    static void SetInstanceReference(std::uintptr_t uiInstance) { ms_uiInstance = uiInstance; }

    NiApplicationWindow* GetAppWindow() const { return m_pkAppWindow.get(); }
    platform::WindowHandle GetWindowReference() const;
    platform::WindowHandle GetRenderWindowReference() const;
    std::uint32_t GetMenuID() const { return m_uiMenuID; }

    NiNode* GetSceneRoot() const;
    NiCamera* GetCamera() const;
    NiRenderer* GetRenderer() const;
    NiInputSystem* GetInputSystem() const;

    // Screen items drawn after the scene, in list order. The adds answer the slot; null is
    // not added.
    std::uint32_t AppendScreenElements(NiScreenElements* pkElements);
    void RemoveScreenElements(NiScreenElements* pkElements);
    std::uint32_t AppendScreenTexture(NiScreenTexture* pkTexture);
    void RemoveScreenTexture(NiScreenTexture* pkTexture);
    const NiTCountedArray<NiScreenElements>& GetScreenElementsList() const { return m_kScreenElements; }
    const NiTCountedArray<NiScreenTexture>& GetScreenTexturesList() const { return m_kScreenTextures; }

    // Takes ownership; a display shown before is taken off the screen and deleted first (the
    // one already owned is only taken off the screen).
    void SetFrameRateDisplay(NiFrameRateDisplay* pkDisplay);
    NiFrameRateDisplay* GetFrameRateDisplay() const { return m_pkFrameRate.get(); }
    bool GetFrameRateDisplayVisible() const { return m_bFrameRateDisplayVisible; }

    bool GetFullscreen() const { return m_bFullscreen; }
    void SetFullscreen(bool bFullscreen) { m_bFullscreen = bFullscreen; }
    bool GetStencil() const { return m_bStencil; }
    void SetStencil(bool bStencil) { m_bStencil = bStencil; }
    bool GetUseDialog() const { return m_bRendererDialog; }
    void SetUseDialog(bool bDialog) { m_bRendererDialog = bDialog; }
    bool GetMultiThread() const { return m_bMultiThread; }
    void SetMultiThread(bool bMultiThread) { m_bMultiThread = bMultiThread; }
    std::uint32_t GetFullscreenBitDepth() const { return m_uiBitDepth; }
    bool GetRefRast() const { return m_bRefRast; }
    void SetRefRast(bool bRefRast) { m_bRefRast = bRefRast; }
    bool GetSWVertex() const { return m_bSWVertex; }
    void SetSWVertex(bool bSWVertex) { m_bSWVertex = bSWVertex; }
    bool GetNVPerfHUD() const { return m_bNVPerfHUD; }
    void SetNVPerfHUD(bool bNVPerfHUD) { m_bNVPerfHUD = bNVPerfHUD; }
    bool GetExclusiveMouse() const { return m_bExclusiveMouse; }
    void SetExclusiveMouse(bool bExclusive) { m_bExclusiveMouse = bExclusive; }

    float GetCurrentTime() const { return m_fCurrentTime; }
    float GetLastTime() const { return m_fLastTime; }
    float GetAccumTime() const { return m_fAccumTime; }
    float GetFrameTime() const { return m_fFrameTime; }
    std::int32_t GetFrameCount() const { return m_iClicks; }
    float GetFrameRate() const { return m_fFrameRate; }
    float GetMinFramePeriod() const { return m_fMinFramePeriod; }
    void SetMinFramePeriod(float fPeriod) { m_fMinFramePeriod = fPeriod; }

    // BrInputHost.
    BrInputDevices* GetInputDevices() override;
    platform::WindowHandle GetMainWindow() const override { return GetWindowReference(); }
    bool IsFullScreen() const override { return m_bFullscreen; }

protected:
    static void ReportError(const char* pcText);

    NiPointer<NiNode> m_spScene;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiRenderer> m_spRenderer;
    NiPointer<NiInputSystem> m_spInputSystem;
    NiTCountedArray<NiScreenElements> m_kScreenElements;
    NiTCountedArray<NiScreenTexture> m_kScreenTextures;
    std::unique_ptr<NiApplicationWindow> m_pkAppWindow;
    std::uint32_t m_uiMenuID = 0;
    bool m_bFullscreen = false;
    bool m_bStencil = false;
    bool m_bRendererDialog = true;
    bool m_bMultiThread = false;
    std::uint32_t m_uiBitDepth = 0;
    std::unique_ptr<NiFrameRateDisplay> m_pkFrameRate;
    bool m_bFrameRateDisplayVisible = false;
    std::int32_t m_iMaxTimer = FRAME_RATE_TEXT_PERIOD;
    std::int32_t m_iTimer = 1;
    float m_fCurrentTime = 0.0f;
    float m_fLastTime = -1.0f;
    float m_fAccumTime = 0.0f;
    float m_fFrameTime = 0.0f;
    std::int32_t m_iClicks = 0;
    float m_fFrameRate = 0.0f;
    float m_fLastFrameRateTime = 0.0f;
    std::int32_t m_iLastFrameRateClicks = 0;
    float m_fMinFramePeriod = 0.0f;
    float m_fLastFrame = 0.0f;
    bool m_bRefRast = false;
    bool m_bSWVertex = false;
    bool m_bNVPerfHUD = false;
    bool m_bExclusiveMouse = false;
    std::unique_ptr<NiVisibleSet> m_pkVisible;
    std::unique_ptr<NiCuller> m_pkCuller;

private:
    static NiApplication* ms_pkApplication;
    static std::uintptr_t ms_uiInstance;
};

// Reads "-full", "-refrast", "-swvertex" (only without "-refrast") and "-nvperf" from the
// process's command line into the application; nothing without either.
void ParseCommandLineOptions();
