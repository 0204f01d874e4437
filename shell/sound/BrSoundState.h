#pragma once
// A named state of a definition set: the persistent sounds an emitter plays while it is in
// the state, and the event sounds it can fire by name. Both lists run newest first, so of
// two events with one name the one added last is found.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"
#include "core/text/BrString.h"

#include <cstdint>

class BrAttributeList;
class BrSoundDefinition;

class BrSoundState final : public BrSerialisable {
public:
    explicit BrSoundState(const char* pcName);
    // Destroys every definition of both lists.
    ~BrSoundState() override;

    BrSoundState(const BrSoundState&) = delete;
    BrSoundState& operator=(const BrSoundState&) = delete;

    // The state owns the definition from here on: it goes at the front of the persistent or
    // the event list when its detail is not above the manager's detail level, and is
    // destroyed otherwise (false). One the state already holds stays where it is (true).
    bool AddDefinition(BrSoundDefinition* pkDefinition, bool bPersistent);
    // The first event definition whose name equals, ignoring case; null when none does.
    BrSoundDefinition* FindEvent(const char* pcName) const;

    // "Persistent" and "Event" children, each one definition; an element whose "Detail"
    // is above the manager's detail level is passed over with everything inside it.
    void DeclareSchema(BrSchemaNode& kSchema) override;

    const char* GetName() const { return m_kName.GetText(); }
    const BrList<BrSoundDefinition>& GetPersistent() const { return m_kPersistent; }
    const BrList<BrSoundDefinition>& GetEvents() const { return m_kEvents; }

private:
    static BrSerialisable* CreatePersistent(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);
    static BrSerialisable* CreateEvent(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);
    BrSerialisable* CreateDefinition(BrAttributeList& kAttributes, bool bPersistent);

    BrList<BrSoundDefinition> m_kPersistent;
    BrList<BrSoundDefinition> m_kEvents;
    BrString m_kName;
};
