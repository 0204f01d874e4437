// The program entry. The application shell takes over here once it exists; until then
// the program runs the start-up steps that are built and exits cleanly.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiObject.h"

#include "platform/PlatformCpu.h"
#include "platform/PlatformMessage.h"

#include <string>

int main() {
    const platform::CpuFeatures& cpu = platform::DetectCpuFeatures();
    NiStaticData::Startup();
    platform::DebugOutput("Caremont: the engine started on a " +
                          (cpu.vendor.empty() ? std::string("non-x86") : cpu.vendor) +
                          " processor; the application shell is not built yet, so the game "
                          "does not open its window.\n");
    NiStaticData::Shutdown();
    return 0;
}
