#pragma once
// What the game hands the shell: its pre-initialisation, its application factory and the
// release of its statics. The program registers one before it runs the entry.

#include <ctime>

class BrApplication;

class BrGameHooks {
public:
    virtual ~BrGameHooks() = default;
    // Before the engine starts: pools, languages, profiles, the documents folder.
    virtual void PreInitialise() = 0;
    // The one application, or null when the run must end (another copy running).
    virtual BrApplication* Create() = 0;
    // After the leak report: nothing may allocate afterwards.
    virtual void ReleaseStatics() = 0;
};

// Not owned; null unregisters.
void BrSetGameHooks(BrGameHooks* pkHooks);
BrGameHooks* BrGetGameHooks();

// The maker's start-up: the log manager, the event sources and the key-character source,
// the game's application, the log name and the memory manager's listening. Null (with the
// services it made destroyed again) without hooks or when the factory refuses.
BrApplication* BrStartUp();

// The log name of a local time into a 256-character buffer; the month stays the run-time's
// zero-based one, so January is 00.
void BrFormatLogName(char* pcBuffer, const std::tm& kLocalTime);
