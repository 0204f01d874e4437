#pragma once
// One SDL for the whole process. The window, input and graphics layers each take the parts
// of SDL they use and give them back; SDL starts with the first taker and shuts down when
// the last part is given back, so no layer can pull SDL from under another.

#include <cstdint>

namespace platform {

// The parts of SDL a layer can take, combinable as bits.
enum SdlPart : std::uint32_t {
    kSdlEvents = 1u << 0,
    kSdlVideo = 1u << 1,  // brings kSdlEvents with it
    kSdlJoystick = 1u << 2,
    kSdlGameController = 1u << 3,  // brings kSdlJoystick with it
    kSdlAudio = 1u << 4,
    kSdlTimer = 1u << 5,
};

// Starts the named parts (each part is counted on its own). False when SDL refuses; the
// reason goes to the debug output and nothing is held.
bool AcquireSdl(std::uint32_t parts);

// Gives back parts taken with AcquireSdl. Giving back more than was taken is ignored.
void ReleaseSdl(std::uint32_t parts);

// How many times the part is held now (0 when not running).
std::uint32_t SdlUseCount(SdlPart part);

// Holds SDL parts for one scope.
class SdlUse {
public:
    explicit SdlUse(std::uint32_t parts) : m_uiParts(AcquireSdl(parts) ? parts : 0) {}
    ~SdlUse() { ReleaseSdl(m_uiParts); }
    SdlUse(const SdlUse&) = delete;
    SdlUse& operator=(const SdlUse&) = delete;

    bool IsHeld() const { return m_uiParts != 0; }

private:
    std::uint32_t m_uiParts;
};

}  // namespace platform
