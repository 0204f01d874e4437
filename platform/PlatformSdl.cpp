#include "platform/PlatformSdl.h"

#include "platform/PlatformMessage.h"

#include <SDL.h>

#include <array>
#include <bit>
#include <mutex>
#include <string>

namespace platform {
namespace {

constexpr std::array<std::uint32_t, 6> kSdlFlags = {
    SDL_INIT_EVENTS, SDL_INIT_VIDEO, SDL_INIT_JOYSTICK, SDL_INIT_GAMECONTROLLER, SDL_INIT_AUDIO,
    SDL_INIT_TIMER};
constexpr std::uint32_t kAllParts = (1u << kSdlFlags.size()) - 1;

// SDL counts its sub-systems itself; these counts let us refuse a give-back nobody took and
// know when the last user has gone, so SDL_Quit can free what SDL_Init made.
struct SdlState {
    std::mutex m_kMutex;
    std::array<std::uint32_t, kSdlFlags.size()> m_auiCounts{};
    std::uint32_t m_uiTotal = 0;
};

SdlState& State() {
    static SdlState s_kState;
    return s_kState;
}

constexpr std::uint32_t PartBit(std::size_t index) { return 1u << index; }

// Calls visit(index) for each part named in `parts`, in order.
template <class Visit>
void ForEachPart(std::uint32_t parts, Visit visit) {
    for (std::size_t i = 0; i < kSdlFlags.size(); ++i) {
        if ((parts & PartBit(i)) != 0) visit(i);
    }
}

}  // namespace

bool AcquireSdl(std::uint32_t parts) {
    parts &= kAllParts;
    if (parts == 0) return true;
    SdlState& state = State();
    const std::lock_guard<std::mutex> guard(state.m_kMutex);
    if (state.m_uiTotal == 0) SDL_SetMainReady();
    // One SDL call per part: started together, a part that another brings along (events with
    // video, the joystick with game controllers) would be counted once for both, and giving
    // the other back would stop it under its holder.
    std::uint32_t started = 0;
    bool refused = false;
    ForEachPart(parts, [&](std::size_t i) {
        if (refused) return;
        if (SDL_InitSubSystem(kSdlFlags[i]) != 0) {
            refused = true;
        } else {
            started |= PartBit(i);
        }
    });
    if (refused) {
        DebugOutput(std::string("SDL could not start: ") + SDL_GetError() + "\n");
        ForEachPart(started, [](std::size_t i) { SDL_QuitSubSystem(kSdlFlags[i]); });
        if (state.m_uiTotal == 0) SDL_Quit();
        return false;
    }
    ForEachPart(parts, [&](std::size_t i) {
        ++state.m_auiCounts[i];
        ++state.m_uiTotal;
    });
    return true;
}

void ReleaseSdl(std::uint32_t parts) {
    parts &= kAllParts;
    SdlState& state = State();
    const std::lock_guard<std::mutex> guard(state.m_kMutex);
    std::uint32_t held = 0;
    ForEachPart(parts, [&](std::size_t i) {
        if (state.m_auiCounts[i] == 0) return;
        held |= PartBit(i);
        --state.m_auiCounts[i];
        --state.m_uiTotal;
    });
    if (held == 0) return;
    ForEachPart(held, [](std::size_t i) { SDL_QuitSubSystem(kSdlFlags[i]); });
    if (state.m_uiTotal == 0) SDL_Quit();
}

std::uint32_t SdlUseCount(SdlPart part) {
    SdlState& state = State();
    const std::lock_guard<std::mutex> guard(state.m_kMutex);
    const auto index = static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(part)));
    return index < kSdlFlags.size() ? state.m_auiCounts[index] : 0;
}

}  // namespace platform
