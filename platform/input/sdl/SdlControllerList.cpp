/*
 * Lends out open SDL game controllers under counted handles. Open adds a user to the entry that
 * has the instance id, or opens the controller into a free entry; Close takes a user away, and
 * CloseEntry ends an entry that has no user left or whose controller SDL reports as detached.
 * Entries are emptied and reused, not erased, so a slot index stays valid while the vector grows.
 * Each open entry holds one acquisition of SDL's controller support, taken in Open and given back
 * in CloseEntry.
 */
#include "platform/input/sdl/SdlControllerList.h"

#include "platform/PlatformSdl.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

SdlControllerList& SdlControllerList::Get() {
    static SdlControllerList s_kList;
    return s_kList;
}

SdlControllerHandle SdlControllerList::Open(std::int32_t iInstanceId) {
    for (std::uint32_t uiSlot = 0; uiSlot < m_kEntries.size(); ++uiSlot) {
        Entry& kEntry = m_kEntries[uiSlot];
        if (kEntry.m_pkController != nullptr && kEntry.m_iInstanceId == iInstanceId) {
            // SDL gives a controller a new instance id each time it is plugged in, so a detached
            // entry cannot be revived under this id and is closed for all its users.
            if (!SDL_GameControllerGetAttached(kEntry.m_pkController)) {
                CloseEntry(kEntry);
                return {};
            }
            ++kEntry.m_uiUsers;
            return {uiSlot, kEntry.m_uiGeneration};
        }
    }
    // The list keeps controller support running while it holds a controller, so no user giving
    // SDL back can close controllers under the others.
    if (!AcquireSdl(kSdlGameController)) return {};
    // Pads are background devices: SDL would otherwise drop their changes while none of the
    // program's windows has the focus, and the game decides itself what an inactive window does.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_GameController* pkController = nullptr;
    // SDL opens by device index, and indices shift as controllers come and go, so the index is
    // looked up from the id right before use.
    for (int iDevice = 0; iDevice < SDL_NumJoysticks(); ++iDevice) {
        if (SDL_JoystickGetDeviceInstanceID(iDevice) == iInstanceId && SDL_IsGameController(iDevice)) {
            pkController = SDL_GameControllerOpen(iDevice);
            break;
        }
    }
    // No entry exists yet to carry the acquisition made above, so it is given back here.
    if (pkController == nullptr) {
        ReleaseSdl(kSdlGameController);
        return {};
    }
    // A reused slot keeps the generation CloseEntry moved on. Slot 0 issued as generation 1 and
    // then closed comes back as generation 2, and the old handle {0, 1} is refused.
    auto itFree = std::find_if(m_kEntries.begin(), m_kEntries.end(),
                               [](const Entry& kEntry) { return kEntry.m_pkController == nullptr; });
    if (itFree == m_kEntries.end()) itFree = m_kEntries.insert(m_kEntries.end(), Entry{});
    itFree->m_pkController = pkController;
    itFree->m_iInstanceId = iInstanceId;
    itFree->m_uiUsers = 1;
    return {static_cast<std::uint32_t>(itFree - m_kEntries.begin()), itFree->m_uiGeneration};
}

void SdlControllerList::Close(SdlControllerHandle hController) {
    const Entry* pkFound = Find(hController);
    if (pkFound == nullptr) return;
    Entry& kEntry = m_kEntries[hController.m_uiSlot];
    if (--kEntry.m_uiUsers == 0) CloseEntry(kEntry);
}

_SDL_GameController* SdlControllerList::Lookup(SdlControllerHandle hController) {
    if (Find(hController) == nullptr) return nullptr;
    Entry& kEntry = m_kEntries[hController.m_uiSlot];
    if (!SDL_GameControllerGetAttached(kEntry.m_pkController)) {
        CloseEntry(kEntry);
        return nullptr;
    }
    return kEntry.m_pkController;
}

std::int32_t SdlControllerList::InstanceIdOf(SdlControllerHandle hController) const {
    const Entry* pkEntry = Find(hController);
    return pkEntry != nullptr ? pkEntry->m_iInstanceId : -1;
}

std::size_t SdlControllerList::OpenCount() const {
    return static_cast<std::size_t>(std::count_if(m_kEntries.begin(), m_kEntries.end(),
                                                  [](const Entry& kEntry) { return kEntry.m_pkController != nullptr; }));
}

std::uint32_t SdlControllerList::UserCount(SdlControllerHandle hController) const {
    const Entry* pkEntry = Find(hController);
    return pkEntry != nullptr ? pkEntry->m_uiUsers : 0;
}

// The slot is checked against the size before it indexes the vector. The pointer returned lasts
// only until the vector grows, so it is for use at once.
const SdlControllerList::Entry* SdlControllerList::Find(SdlControllerHandle hController) const {
    if (hController.IsNone() || hController.m_uiSlot >= m_kEntries.size()) return nullptr;
    const Entry& kEntry = m_kEntries[hController.m_uiSlot];
    if (kEntry.m_pkController == nullptr || kEntry.m_uiGeneration != hController.m_uiGeneration) return nullptr;
    return &kEntry;
}

// The entry must be open, or support it does not hold would be released. The controller is closed
// before that release, because shutting SDL's controller support down would leave the pointer
// dangling.
void SdlControllerList::CloseEntry(Entry& kEntry) {
    SDL_GameControllerClose(kEntry.m_pkController);
    kEntry.m_pkController = nullptr;
    kEntry.m_iInstanceId = -1;
    kEntry.m_uiUsers = 0;
    // Never 0, which no handle carries.
    kEntry.m_uiGeneration = kEntry.m_uiGeneration == UINT32_MAX ? 1 : kEntry.m_uiGeneration + 1;
    ReleaseSdl(kSdlGameController);
}

}  // namespace platform
