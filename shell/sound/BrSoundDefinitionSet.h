#pragma once
// A named group of sound states that an emitter is given by name. States are listed newest
// first, so of two states with one name the one added (or read) last is found.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"
#include "core/text/BrString.h"
#include "shell/sound/BrSoundDocument.h"

class BrAttributeList;
class BrSoundState;

class BrSoundDefinitionSet final : public BrSerialisable {
public:
    explicit BrSoundDefinitionSet(const char* pcName);
    // Destroys every state.
    ~BrSoundDefinitionSet() override;

    BrSoundDefinitionSet(const BrSoundDefinitionSet&) = delete;
    BrSoundDefinitionSet& operator=(const BrSoundDefinitionSet&) = delete;

    // The set owns the state from here on; false (and the state destroyed) when there was no
    // memory to list it. A state it already holds stays listed once (true).
    bool AddState(BrSoundState* pkState);
    // The first state whose name equals, ignoring case; null when none does.
    BrSoundState* FindState(const char* pcName) const;

    // Reads the set's document ("State" elements) into it. False, with the path written to
    // the developer output, when the document is missing or cannot be read to its end.
    bool Load(const char* pcPath);

    // "State" children with their "Name".
    void DeclareSchema(BrSchemaNode& kSchema) override;
    void OnElementEnd(const char* pcTag) override { m_kDocument.TopElementEnded(pcTag); }

    const char* GetName() const { return m_kName.GetText(); }
    const BrList<BrSoundState>& GetStates() const { return m_kStates; }

private:
    static BrSerialisable* CreateState(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);

    BrList<BrSoundState> m_kStates;
    BrString m_kName;
    BrSoundDocument m_kDocument;
};
