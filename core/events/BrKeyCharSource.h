#pragma once
// The source of typed characters: one UTF-16 unit per event, readable inside OnEvent.

#include "core/events/BrEventSource.h"

#include <cstdint>

class BrKeyCharSource final : public BrEventSource, public BrEventSourceBase {
public:
    // Stores the character, then notifies the listeners.
    void Raise(char16_t cCharacter);
    char16_t GetCharacter() const { return m_cCharacter; }

private:
    char16_t m_cCharacter = 0;
};

extern BrKeyCharSource* g_pkKeyCharSource;

// The game's creator: the source from slot (1, 3), stored in g_pkKeyCharSource.
BrKeyCharSource* CreateKeyCharSource();
void DestroyKeyCharSource();
