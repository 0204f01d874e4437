#pragma once
// The game's channel for animation text keys: raised with a key's text and the model
// instance whose animation passed it. Listeners (sounds, the scene, characters) read both
// while they are called; the instance is cleared once every listener has run.
//
// The channel is the game's, but the asset layer raises it, so it lives here below the game.

#include "core/events/BrEventSource.h"

#include <cstdint>

class BrModelInstance;

class CmTextKeyChannel final : public BrEventSource, public BrEventSourceBase {
public:
    static constexpr std::uint32_t kTextSize = 64;

    // Listener nodes come from slot (8, 56).
    CmTextKeyChannel();

    // Copies at most 63 characters of the text (null reads as empty), sets the instance,
    // notifies every listener in subscription order, then clears the instance. A raise from
    // inside a notification gives the outer raise's text and instance back when it is done.
    void RaiseNamed(const char* pcText, BrModelInstance* pkInstance);

    const char* GetText() const { return m_acText; }
    // Null outside a notification.
    BrModelInstance* GetInstance() const { return m_pkInstance; }

private:
    char m_acText[kTextSize] = {};
    BrModelInstance* m_pkInstance = nullptr;
    // Raises running now: more than one when a listener raises again.
    std::uint32_t m_uiRaiseDepth = 0;
};

extern CmTextKeyChannel* g_pkTextKeyChannel;

// The game's creator: the channel from slot (1, 3), stored in g_pkTextKeyChannel; a second
// call answers the channel already made, null when the slot has no memory.
CmTextKeyChannel* CreateTextKeyChannel();
void DestroyTextKeyChannel();
