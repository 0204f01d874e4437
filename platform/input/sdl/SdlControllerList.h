#pragma once
// The game controllers the process has open, one entry per controller, shared by everything that
// reads pads (the controller ports and the input backend's gamepads): a controller is opened once
// and closed when its last user lets go, or as soon as it is found unplugged. Users hold handles
// with a generation, so a handle kept past its controller is refused instead of reaching a closed
// controller or a new one in its slot. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

struct _SDL_GameController;

namespace platform {

struct SdlControllerHandle {
    std::uint32_t m_uiSlot = 0;
    std::uint32_t m_uiGeneration = 0;  // 0 is never issued: a default handle is none

    bool IsNone() const { return m_uiGeneration == 0; }
    friend bool operator==(SdlControllerHandle, SdlControllerHandle) = default;
};

class SdlControllerList {
public:
    static SdlControllerList& Get();

    // Users close what they open before the process ends; the list itself closes nothing at exit,
    // when SDL may be gone already.
    SdlControllerList() = default;
    SdlControllerList(const SdlControllerList&) = delete;
    SdlControllerList& operator=(const SdlControllerList&) = delete;

    // A new use of the controller with this joystick instance id, opening it when nobody has it
    // open. None when no controller with that id is plugged in or it cannot be opened.
    SdlControllerHandle Open(std::int32_t iInstanceId);
    // Ends one use; the controller closes with its last. A stale or none handle is ignored.
    void Close(SdlControllerHandle hController);

    // The open controller; null for a stale handle. A controller found unplugged is closed here
    // for all its users, whose handles all go stale.
    _SDL_GameController* Lookup(SdlControllerHandle hController);
    std::int32_t InstanceIdOf(SdlControllerHandle hController) const;

    std::size_t OpenCount() const;
    std::uint32_t UserCount(SdlControllerHandle hController) const;

private:
    struct Entry {
        _SDL_GameController* m_pkController = nullptr;
        std::int32_t m_iInstanceId = -1;
        std::uint32_t m_uiUsers = 0;
        std::uint32_t m_uiGeneration = 1;
    };

    const Entry* Find(SdlControllerHandle hController) const;
    void CloseEntry(Entry& kEntry);

    std::vector<Entry> m_kEntries;
};

}  // namespace platform
