#pragma once
// Every placed sound, newest first, owned here. Its document form: a "Sound" element places
// one more, a "RemoveSound" element ("ID") removes the first listed sound with that
// identifier. The written form holds what the game listed for saving: a "RemoveSound" for
// each removed sound, then a "Sound" for each kept one.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"

class BrPlacedSound;
class NiVec3;

class BrPlacedSoundList final : public BrSerialisable {
public:
    BrPlacedSoundList();
    // Destroys every placed sound.
    ~BrPlacedSoundList() override;

    BrPlacedSoundList(const BrPlacedSoundList&) = delete;
    BrPlacedSoundList& operator=(const BrPlacedSoundList&) = delete;

    // A new placed sound of the named set in its "Default" state, at the position when one is
    // given (its 3D sounds start at (0, 0, 0) and move there in the next frame). Null only
    // when out of memory.
    BrPlacedSound* Place(const char* pcSetName, const NiVec3* pkPosition);
    // Takes the sound out of the list and destroys it.
    void Remove(BrPlacedSound* pkSound);
    // The first listed sound with the identifier; null when none has it.
    BrPlacedSound* Find(std::int32_t iId) const;
    const BrList<BrPlacedSound>& GetSounds() const { return m_kSounds; }

    // What the written form holds; these lists do not own their sounds.
    void ListRemoved(BrPlacedSound* pkSound) { m_kRemoved.PushBack(pkSound); }
    void ListKept(BrPlacedSound* pkSound) { m_kKept.PushBack(pkSound); }

    void DeclareSchema(BrSchemaNode& kSchema) override;
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;

private:
    static BrSerialisable* CreateSound(BrSerialisable* pkParent, const char* pcTag);
    static BrSerialisable* RemoveSound(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);
    // Listed at the front; destroyed when it cannot be listed.
    BrPlacedSound* Adopt(BrPlacedSound* pkSound);
    static void Destroy(BrPlacedSound* pkSound);

    BrList<BrPlacedSound> m_kSounds;
    BrList<BrPlacedSound> m_kRemoved;
    BrList<BrPlacedSound> m_kKept;
};
