// The program: registers what the game gives the shell and runs the program entry with the
// program's arguments as one command line.

#include "core/random/RandomNumber.h"
#include "platform/PlatformClock.h"
#include "platform/window/WindowTypes.h"
#include "shell/maker/BrApplication.h"
#include "shell/maker/BrProgramEntry.h"
#include "shell/maker/BrStartUp.h"

#include <string>

namespace {

// Until the game's own application exists: the maker's application at the game's size
// without a profile, so the window opens and start-up runs as far as it is built.
class CaremontPlaceholderGame final : public BrGameHooks {
public:
    void PreInitialise() override {
        // The run-time generator's one seed: every run draws a different sequence.
        SeedRandomNumber(platform::Milliseconds());
        BrApplication::SetProductFolderName("Caremont");
        BrApplication::CreateDocumentsFolder();
    }
    BrApplication* Create() override { return new BrApplication("Caremont", 0, 1024, 768); }
    void ReleaseStatics() override {}
};

}  // namespace

int main(int argc, char** argv) {
    CaremontPlaceholderGame kGame;
    BrSetGameHooks(&kGame);
    const std::string kCommandLine = BrJoinArguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
    const int iResult = BrProgramEntry(kCommandLine.c_str(), platform::kShowNormal);
    BrSetGameHooks(nullptr);
    return iResult;
}
