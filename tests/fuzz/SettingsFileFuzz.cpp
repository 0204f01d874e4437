// Reads the input as the user's "settings.ini" and as the user's "user-dirs.dirs": values
// are looked up by key paths and names of every spelling, into buffers of every size, and
// the documents folder is found through it.

#include "platform/PlatformSettings.h"
#include "platform/PlatformUserFolders.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& kScratch = fuzz_support::ScratchFolder();
    setenv("HOME", kScratch.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (kScratch + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (kScratch + "/machine").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    fuzz_support::WriteInput("config/caremont/settings.ini", pucData, uiSize);
    fuzz_support::WriteInput("config/user-dirs.dirs", pucData, uiSize);
    const char* const apcKeys[] = {"Software\\Caremont", "software/caremont/", "", "a", "[x]"};
    const char* const apcNames[] = {"Language", "language", "", "=", "a"};
    char acBuffer[300];
    for (const char* pcKey : apcKeys) {
        for (const char* pcName : apcNames) {
            for (std::size_t uiBufferSize : {std::size_t{0}, std::size_t{1}, std::size_t{8}, sizeof(acBuffer)}) {
                platform::ReadSettingText(pcKey, pcName, acBuffer, uiBufferSize);
            }
        }
    }
    platform::DocumentsFolder();
    return 0;
}
