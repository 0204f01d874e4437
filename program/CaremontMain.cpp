// The program entry. The application shell takes over here once it exists; until then
// the program runs the start-up steps that are built and exits cleanly.

#include "platform/PlatformCpu.h"
#include "platform/PlatformMessage.h"

#include <string>

int main() {
    const platform::CpuFeatures& cpu = platform::DetectCpuFeatures();
    platform::DebugOutput("Caremont: start-up ran on a " +
                          (cpu.vendor.empty() ? std::string("non-x86") : cpu.vendor) +
                          " processor; the application shell is not built yet, so the game "
                          "does not open its window.\n");
    return 0;
}
