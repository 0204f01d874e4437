#pragma once
// The application's record of its windows: the main window, the child window the renderer
// draws into in windowed mode, and, in windowed mode only, a status bar along the bottom of
// the main window. Both windows are of the class "Tessivar Application", whose procedure
// (WindowProcedure) turns their messages into the application's operations.
//
// Render size is the render window's size, client size the main window's client area. The
// windows themselves outlive the record unless the program destroys them: deleting the
// record only forgets them.

#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class NiApplicationWindow {
public:
    static constexpr const char* CLASS_NAME = "Tessivar Application";
    static constexpr const char* DEFAULT_TITLE = "Tessivar Application";

    // A null or empty title becomes DEFAULT_TITLE. Render and client size start as given.
    NiApplicationWindow(const char* pcTitle, std::uint32_t uiWidth, std::uint32_t uiHeight,
                        std::uint32_t uiNumStatusPanes, std::uint32_t uiWindowStyle);
    ~NiApplicationWindow();
    NiApplicationWindow(const NiApplicationWindow&) = delete;
    NiApplicationWindow& operator=(const NiApplicationWindow&) = delete;

    // Makes the main window (a full-screen popup when the application runs full screen, else
    // of the record's style, widened for a menu when the application has one), the status
    // bar, then the render window over the main window's client area (hidden in full
    // screen), and shows the main window in the show mode. Null when the main window cannot
    // be made.
    platform::WindowHandle CreateWindows(std::int32_t iShowMode, platform::WindowHandle hParent);

    // Nothing in full screen (the pane count becomes 0), without panes, or when the bar
    // exists; otherwise the bar is made and the main window grows by its height.
    void CreateStatusBar();
    void DestroyStatusBar();
    // For a pane below the pane count while the bar exists.
    void SetStatusText(std::uint32_t uiPane, const char* pcText);
    void SetStatusWindow(platform::WindowHandle hWindow, std::uint32_t uiPane);

    const char* GetWindowCaption() const { return m_kTitle.c_str(); }
    platform::WindowHandle GetWindowReference() const { return m_hMainWindow; }
    platform::WindowHandle GetRenderWindowReference() const { return m_hRenderWindow; }
    void SetWindowReference(platform::WindowHandle hWindow) { m_hMainWindow = hWindow; }
    void SetRenderWindowReference(platform::WindowHandle hWindow) { m_hRenderWindow = hWindow; }
    // The bar's window, or null.
    platform::WindowHandle GetStatusWindowReference() const;
    bool GetStatusPanesExist() const { return m_bStatusPanes; }
    std::uint32_t GetNumStatusPanes() const { return m_uiNumStatusPanes; }

    std::uint32_t GetWidth() const { return m_uiRenderWidth; }
    std::uint32_t GetHeight() const { return m_uiRenderHeight; }
    void SetWidth(std::uint32_t uiWidth) { m_uiRenderWidth = uiWidth; }
    void SetHeight(std::uint32_t uiHeight) { m_uiRenderHeight = uiHeight; }
    std::uint32_t GetParentWidth() const { return m_uiClientWidth; }
    std::uint32_t GetParentHeight() const { return m_uiClientHeight; }
    void SetParentWidth(std::uint32_t uiWidth) { m_uiClientWidth = uiWidth; }
    void SetParentHeight(std::uint32_t uiHeight) { m_uiClientHeight = uiHeight; }
    std::uint32_t GetWindowStyle() const { return m_uiWindowStyle; }
    void SetWindowStyle(std::uint32_t uiStyle) { m_uiWindowStyle = uiStyle; }

    // The procedure of the class: before the application exists, and after it is gone,
    // every message goes to the default handling.
    static platform::MessageResult WindowProcedure(platform::WindowHandle hWindow, std::uint32_t uiMessage,
                                                   platform::MessageFirst uiFirst, platform::MessageSecond iSecond);
    // Registers the class with that procedure, redrawn whole when resized, on a white
    // background, with the menu given (0 for none); false when the platform refuses it.
    static bool RegisterApplicationClass(std::uint32_t uiMenu = 0);

private:
    // The bar's current height, 0 without a bar.
    std::int32_t StatusBarHeight() const;
    // Moves the main window to its place with the height changed by iChange.
    void GrowMainWindow(std::int32_t iChange);

    std::string m_kTitle;
    platform::WindowHandle m_hMainWindow;
    platform::WindowHandle m_hRenderWindow;
    // One slot per pane, made on first use; only slot 0 holds the bar.
    std::vector<platform::WindowHandle> m_kStatusWindows;
    std::uint32_t m_uiRenderWidth;
    std::uint32_t m_uiRenderHeight;
    std::uint32_t m_uiClientWidth;
    std::uint32_t m_uiClientHeight;
    std::uint32_t m_uiNumStatusPanes;
    bool m_bStatusPanes = false;
    std::uint32_t m_uiWindowStyle;
};
