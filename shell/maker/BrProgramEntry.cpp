/*
 * Carries one run from the game's pre-initialisation to the release of its statics. BrProgramEntry
 * picks the command line, lets BrStartUp make the application, opens the desktop and the window,
 * and enters the message loop only if each step succeeded. A later failure falls through to the
 * common teardown, where the window handle and two flags tell ReleaseDesktop how far the set-up
 * got. A refused application leaves earlier, by a shorter path of its own.
 */
#include "shell/maker/BrProgramEntry.h"

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiSystem.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformSdl.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/WindowClassRegistry.h"
#include "shell/app/NiApplication.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/app/NiCommandLine.h"
#include "shell/app/NiUtilities.h"
#include "shell/maker/BrApplication.h"
#include "shell/maker/BrStartUp.h"

#include <cstdint>
#include <memory>

namespace {

// Start-up failures are shown to the person at the machine (standard error without a display).
void ShowApplicationError(const char* pcText, const char* pcCaption, std::uint32_t) {
    NiMessageBox(pcText, pcCaption);
}

// A readable file replaces the passed arguments entirely, even when it is empty; the two are not
// merged.
void ChooseCommandLine(const char* pcCommandLine) {
    char acText[BR_COMMAND_LINE_MAX + 1];
    if (BrReadCommandLineFile(acText, sizeof(acText))) {
        SetCommandLine(acText);
    } else {
        SetCommandLine(pcCommandLine);
    }
}

// The windows the application record forgot, the waiting messages, the class and the
// desktop connection, so that the next run in this process starts from nothing.
void ReleaseDesktop(platform::WindowHandle hMain, bool bClassRegistered, bool bDesktop) {
    // The window may already be gone after the message loop, so the handle is checked before use.
    // Windows go before their class, and the desktop connection goes last.
    if (!hMain.IsNull() && platform::IsAppWindow(hMain)) platform::DestroyAppWindow(hMain);
    platform::WindowMessage kMessage;
    while (platform::PeekWindowMessage(&kMessage, true)) {
    }
    if (bClassRegistered) platform::UnregisterWindowClass(NiApplicationWindow::CLASS_NAME);
    if (bDesktop) platform::ReleaseSdl(platform::kSdlVideo);
}

void ReportLeaks(std::uint32_t uiInitial, std::uint32_t uiFinal) {
    char acText[256];
    FormatToBuffer(acText, sizeof(acText), "\nTessivar NiRefObject counts:  initial = %u, final = %u. ", uiInitial,
                   uiFinal);
    platform::DebugOutput(acText);
    // The count is compared with the one at the start, not with zero: 12 then and 15 now reports
    // 3. The test also keeps the unsigned subtraction from wrapping when the count fell.
    if (uiFinal > uiInitial) {
        FormatToBuffer(acText, sizeof(acText), "Application is leaking %u objects\n\n", uiFinal - uiInitial);
        platform::DebugOutput(acText);
    } else {
        platform::DebugOutput("Application has no object leaks.\n\n");
    }
}

}  // namespace

bool BrReadCommandLineFile(char* pcBuffer, unsigned int uiSize) {
    std::unique_ptr<NiByteStream> pkFile(NiCreateFileObject(BR_COMMAND_LINE_FILE, NI_FILE_READ,
                                                            BR_COMMAND_LINE_FILE_BUFFER));
    if (!pkFile || !pkFile->IsGood() || uiSize == 0) return false;
    // The size is not zero here, so the subtraction cannot wrap. A buffer of 100 takes up to 99
    // bytes, one of 2000 up to 1023.
    const unsigned int uiLimit = uiSize - 1 < BR_COMMAND_LINE_MAX ? uiSize - 1 : BR_COMMAND_LINE_MAX;
    unsigned int uiLength = 0;
    char cByte = 0;
    while (uiLength < uiLimit && pkFile->Read(&cByte, 1) == 1) {
        // Options may stand on separate lines, since line ends become blanks; a CR LF pair gives
        // two.
        pcBuffer[uiLength++] = (cByte == '\r' || cByte == '\n') ? ' ' : cByte;
    }
    pcBuffer[uiLength] = '\0';
    return true;
}

std::string BrJoinArguments(int iArgCount, const char* const* ppcArgs) {
    std::string kLine;
    for (int i = 0; i < iArgCount; ++i) {
        const std::string kArg = ppcArgs[i] ? ppcArgs[i] : "";
        if (i > 0) kLine += ' ';
        const bool bQuote = kArg.find_first_of(" \t") != std::string::npos;
        kLine += bQuote ? "\"" + kArg + "\"" : kArg;
    }
    return kLine;
}

int BrProgramEntry(const char* pcCommandLine, int iShowMode) {
    // The memory manager is in place from the first instruction on (constant-initialised),
    // and there is no COM here.
    const std::uint32_t uiInitialCount = NiRefObject::LiveObjectCount();
    // Only a callback installed here is removed at the end; one set by the caller survives the
    // run.
    const bool bOwnErrorCallback = NiAppErrorCallback == nullptr;
    if (bOwnErrorCallback) NiAppErrorCallback = &ShowApplicationError;

    BrGameHooks* pkGame = BrGetGameHooks();
    if (pkGame) pkGame->PreInitialise();
    NiStaticData::Startup();
    ChooseCommandLine(pcCommandLine);

    BrApplication* pkApp = BrStartUp();
    if (!pkApp) {
        // The application would have deleted the command line.
        NiCommandLine::DeleteGlobal();
        NiStaticData::Shutdown();
        if (bOwnErrorCallback) NiAppErrorCallback = nullptr;
        return 0;
    }
    ParseCommandLineOptions();

    // Each step depends on the one before. Any failure leaves hMain null, so the single test below
    // covers all three.
    const bool bDesktop = platform::AcquireSdl(platform::kSdlVideo);
    const bool bClassRegistered = bDesktop && NiApplicationWindow::RegisterApplicationClass(pkApp->GetMenuID());
    platform::WindowHandle hMain;
    if (bClassRegistered) hMain = pkApp->GetAppWindow()->CreateWindows(iShowMode, {});
    if (hMain.IsNull()) {
        if (NiAppErrorCallback) NiAppErrorCallback(BR_NO_WINDOW_TEXT, NiApplication::ERROR_CAPTION, 0);
    } else if (pkApp->StartUp()) {
        pkApp->RunMessageLoop();
    }
    // Reached on success and failure alike. The application must be deleted before the static data
    // is shut down.
    pkApp->ShutDown();
    delete pkApp;
    ReleaseDesktop(hMain, bClassRegistered, bDesktop);

    NiStaticData::Shutdown();
    // Counting after the static shutdown keeps objects released there from being reported as
    // leaks.
    ReportLeaks(uiInitialCount, NiRefObject::LiveObjectCount());
    if (pkGame) pkGame->ReleaseStatics();
    if (bOwnErrorCallback) NiAppErrorCallback = nullptr;
    return 0;
}
