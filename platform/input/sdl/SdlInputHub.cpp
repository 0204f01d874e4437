/*
 * Turns SDL events into the state the input devices share: the focused window, the table of held
 * keys and a stream of mouse records. An event watch passes events to Take as they are queued,
 * without removing them, so the window layer still reads them. Key events only change the table,
 * mouse events go straight to the registered clients, and a lost focus clears the table and is
 * announced to the clients.
 */
#include "platform/input/sdl/SdlInputHub.h"

#include "platform/input/sdl/SdlScanCodes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// SDL ignores what a watch returns, so the 0 does not hold the event back.
int WatchEvent(void* pvHub, SDL_Event* pkEvent) {
    static_cast<SdlInputHub*>(pvHub)->Take(*pkEvent);
    return 0;
}

// SDL numbers buttons from 1: left, middle, right, side 1, side 2; the records put right before
// middle.
std::int32_t MouseButtonIndex(std::uint8_t ucSdlButton) {
    switch (ucSdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Side buttons follow the first three: SDL's button 4 becomes index 3 and button 5
            // index 4, as far as kMouseButtonCount reaches. Other buttons give -1 and are dropped
            // by Take.
            return ucSdlButton >= SDL_BUTTON_X1 && ucSdlButton < SDL_BUTTON_X1 + kMouseButtonCount - 3
                       ? ucSdlButton - SDL_BUTTON_X1 + 3
                       : -1;
    }
}

}  // namespace

// A window that had the focus before the watch began sends no new event for it, so the focus is
// asked for once, provided video is running.
SdlInputHub::SdlInputHub() : m_kSdl(kSdlEvents) {
    if (!m_kSdl.IsHeld()) return;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_Window* pkFocus = SDL_GetKeyboardFocus()) m_uiFocusedWindow = SDL_GetWindowID(pkFocus);
    }
    SDL_AddEventWatch(&WatchEvent, this);
    m_bWatching = true;
}

// SDL holds the address of this hub as the watch's data and would call into a destroyed object if
// the watch stayed.
SdlInputHub::~SdlInputHub() {
    if (m_bWatching) SDL_DelEventWatch(&WatchEvent, this);
}

void SdlInputHub::AddClient(Client* pkClient) { m_kClients.push_back(pkClient); }

void SdlInputHub::RemoveClient(Client* pkClient) {
    m_kClients.erase(std::remove(m_kClients.begin(), m_kClients.end(), pkClient), m_kClients.end());
}

void SdlInputHub::Take(const SDL_Event& kEvent) {
    switch (kEvent.type) {
        case SDL_WINDOWEVENT:
            TakeWindowEvent(kEvent);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TakeKey(kEvent);
            break;
        case SDL_MOUSEMOTION:
            // A diagonal move becomes two records, X before Y, each with its own sequence number;
            // an axis that did not move gives none.
            if (kEvent.motion.xrel != 0) SendMouse(kMouseOffsetX, kEvent.motion.xrel);
            if (kEvent.motion.yrel != 0) SendMouse(kMouseOffsetY, kEvent.motion.yrel);
            break;
        case SDL_MOUSEWHEEL: {
            // Smooth wheels report fractions of a notch, which the wheel data keeps.
            const double dNotches = kEvent.wheel.preciseY != 0.0f ? kEvent.wheel.preciseY
                                                                  : static_cast<double>(kEvent.wheel.y);
            // Half a notch gives half of kMouseWheelDelta. SDL reports a flipped wheel with its
            // sign reversed, so the next step turns it back.
            double dData = dNotches * kMouseWheelDelta;
            if (kEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dData = -dData;
            // A turn too large for the data is held at its end rather than wrapping to the other
            // direction.
            if (std::isnan(dData)) break;
            // Has to come before the cast, since converting a double outside the integer's range
            // is undefined. NaN was sorted out above because clamp would let it through.
            dData = std::clamp(std::round(dData), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                               static_cast<double>(std::numeric_limits<std::int32_t>::max()));
            const auto iData = static_cast<std::int32_t>(dData);
            if (iData != 0) SendMouse(kMouseOffsetWheel, iData);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const std::int32_t iButton = MouseButtonIndex(kEvent.button.button);
            if (iButton < 0) break;
            SendMouse(kMouseOffsetButton0 + static_cast<std::uint32_t>(iButton),
                      kEvent.type == SDL_MOUSEBUTTONDOWN ? kRecordButtonDown : 0);
            break;
        }
        default:
            break;
    }
}

// When the focus moves from window 1 to window 2 and the gain arrives first, window 1 is announced
// as lost and 2 is noted; the late loss of 1 no longer matches and is ignored. When the loss
// arrives first, the gain finds no focused window and LoseFocus returns at once. Either way the
// clients hear of it once.
void SdlInputHub::TakeWindowEvent(const SDL_Event& kEvent) {
    const std::uint32_t uiWindowId = kEvent.window.windowID;
    if (kEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // A window gaining the focus takes it from the one that had it, whatever order the two
        // events come in.
        if (m_uiFocusedWindow != uiWindowId) LoseFocus();
        m_uiFocusedWindow = uiWindowId;
    } else if (kEvent.window.event == SDL_WINDOWEVENT_FOCUS_LOST && uiWindowId == m_uiFocusedWindow) {
        LoseFocus();
    }
}

// The focus and the keys are reset before the clients are told, so they find the new state if they
// ask. The keys are cleared because their releases may go to another window, which would leave
// them held here. A client must not add or remove clients in its callback, as that would
// invalidate the loop.
void SdlInputHub::LoseFocus() {
    if (m_uiFocusedWindow == 0) return;
    const std::uint32_t uiWindowId = m_uiFocusedWindow;
    m_uiFocusedWindow = 0;
    m_aucKeys.fill(0);
    for (Client* pkClient : m_kClients) pkClient->OnFocusLost(uiWindowId);
}

void SdlInputHub::TakeKey(const SDL_Event& kEvent) {
    SDL_Scancode eScancode = kEvent.key.keysym.scancode;
    // Events made up by a program may carry the key alone.
    if (eScancode == SDL_SCANCODE_UNKNOWN) eScancode = SDL_GetScancodeFromKey(kEvent.key.keysym.sym);
    const std::uint8_t ucCode = KeyboardScanCodeFromSdl(eScancode);
    // 0 means the key has no scan code in the records' terms, so it is ignored instead of being
    // written to the table's first place.
    if (ucCode == 0) return;
    m_aucKeys[ucCode] = kEvent.type == SDL_KEYDOWN ? kKeyDown : 0;
}

// The record is built once, so all clients see the same event under the same sequence number.
void SdlInputHub::SendMouse(std::uint32_t uiOffset, std::int32_t iData) {
    InputRecord kRecord;
    kRecord.m_uiOffset = uiOffset;
    kRecord.m_iData = iData;
    kRecord.m_uiSequence = NextSequence();
    for (Client* pkClient : m_kClients) pkClient->OnMouseRecord(kRecord);
}

}  // namespace platform
