#pragma once
// What the SDL input devices share: one watch on SDL's events (the window layer takes the events
// off the queue; the watch sees each as it arrives), the focus, the keyboard's key state, and the
// order of records. Keys and mouse events reach the devices as the message queue is read, so a
// frame that drains its messages before it reads its devices sees everything up to that point.
// Main thread only.

#include "platform/PlatformSdl.h"
#include "platform/input/InputTypes.h"

#include <array>
#include <cstdint>
#include <vector>

union SDL_Event;

namespace platform {

class SdlInputHub {
public:
    // A device that hears the focus and the mouse.
    class Client {
    public:
        // The desktop window with this SDL window id lost the focus.
        virtual void OnFocusLost(std::uint32_t uiWindowId) = 0;
        virtual void OnMouseRecord(const InputRecord& kRecord) = 0;

    protected:
        ~Client() = default;
    };

    SdlInputHub();
    ~SdlInputHub();
    SdlInputHub(const SdlInputHub&) = delete;
    SdlInputHub& operator=(const SdlInputHub&) = delete;

    bool IsAvailable() const { return m_bWatching; }

    void AddClient(Client* pkClient);
    void RemoveClient(Client* pkClient);

    bool HasFocus(std::uint32_t uiWindowId) const { return uiWindowId != 0 && uiWindowId == m_uiFocusedWindow; }
    // kKeyboardStateSize bytes, by scan code. All keys read up after the focus left, since their
    // releases go to whoever has it then.
    const std::uint8_t* GetKeyState() const { return m_aucKeys.data(); }
    std::uint32_t NextSequence() { return m_uiNextSequence++; }

    // Called by the watch for every event.
    void Take(const SDL_Event& kEvent);

private:
    void TakeWindowEvent(const SDL_Event& kEvent);
    void TakeKey(const SDL_Event& kEvent);
    void LoseFocus();
    void SendMouse(std::uint32_t uiOffset, std::int32_t iData);

    SdlUse m_kSdl;
    bool m_bWatching = false;
    std::uint32_t m_uiFocusedWindow = 0;
    std::uint32_t m_uiNextSequence = 0;
    std::array<std::uint8_t, kKeyboardStateSize> m_aucKeys{};
    std::vector<Client*> m_kClients;
};

}  // namespace platform
