#pragma once
// The maker's application: between the engine's application and the game's. It owns the
// maker's frame services around the engine's life cycle, ticks the frame clock with a frame
// time kept within 0 to 0.5 seconds, draws through the maker's render path (event sources,
// debug lines, render batches), and keeps the screen size and the user's documents folder.

#include "shell/app/NiApplication.h"

#include <cstdint>

class BrApplication : public NiApplication {
public:
    static constexpr float MAX_FRAME_TIME = 0.5f;
    static constexpr std::uint32_t PATH_SIZE = 256;
    static constexpr std::uint32_t PRODUCT_NAME_SIZE = 64;

    // Always full screen with a stencil buffer, without the device dialog. Turns the
    // binary-document mode on and makes the documents folder.
    BrApplication(const char* pcTitle, std::uint32_t uiUnused, std::uint32_t uiWidth, std::uint32_t uiHeight);
    ~BrApplication() override;

    bool StartUp() override;
    void ShutDown() override;
    void HandleQuitInput() override {}
    void AdvanceFrame() override;
    void DrawFrame() override;
    void DrawScreenItems() override;
    bool OnWindowResize(std::int32_t iWidth, std::int32_t iHeight, std::uint32_t uiSizeType) override;
    bool HandleWindowMessage(const platform::WindowMessage& kMessage) override;
    bool CheckFrameTime() override;

    // The game's own steps, empty here.
    virtual void StartGame() {}
    virtual void StopGame() {}
    // Clears the screen black once and leaves the light blue-green background for later frames.
    virtual void DrawBlankFrame();

    std::uint32_t GetScreenWidth() const { return m_uiScreenWidth; }
    std::uint32_t GetScreenHeight() const { return m_uiScreenHeight; }
    void SetScreenSize(std::uint32_t uiWidth, std::uint32_t uiHeight);

    // The user's folder of the product ("<documents>/Caremont"); empty until made.
    static const char* GetDocumentsFolder();
    static const char* GetProductFolderName();
    // Cut to 63 characters.
    static void SetProductFolderName(const char* pcName);
    // False (and the reason in the debug output) when the folder cannot be made or the
    // user has no documents folder; the path then stays empty.
    static bool CreateDocumentsFolder();
    // A folder inside the documents folder; false as above, without a documents folder, or
    // for a name that is not one folder's own (empty, "." or "..", or holding '\' or '/').
    static bool CreateSubFolder(const char* pcName);

private:
    std::uint32_t m_uiScreenWidth = 0;
    std::uint32_t m_uiScreenHeight = 0;
};
