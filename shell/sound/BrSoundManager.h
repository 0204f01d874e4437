#pragma once
// The sound layer's one manager over the audio system. It owns the system, the channel
// groups of the three sound types and the registry of definition sets by name, keeps the
// 3D listener on the game's main camera each frame and lets the system update.
//
// Life: constructed (system made, not initialised), then Initialise opens the output; when
// no output is available the manager runs silent for the whole run: no groups, detail 0,
// and no sound, stream or channel is ever made, while definitions and sets still load so
// that look-ups by name keep working. Every play path asks IsSoundDisabled first.
//
// Emitters, finished-sound timers, moving emitters and placed sounds join the manager at
// three points: construction (made after the frame-clock subscription), Update (advanced by
// the clock's raw frame time before the listener moves) and destruction (placed sounds
// first, the shared services after the definition sets and before the groups go).

#include "core/containers/BrList.h"
#include "core/containers/BrStringMap.h"
#include "core/debug/BrDebugPage.h"
#include "core/documents/BrSerialisable.h"
#include "core/events/BrListener.h"
#include "platform/audio/AudioSystem.h"
#include "shell/sound/BrSoundDocument.h"

#include <cstdint>
#include <memory>

class BrAttributeList;
class BrPlacedSoundList;
class BrSoundDefinitionSet;

class BrSoundManager final : public BrSerialisable, public BrListener, public BrDebugPage {
public:
    enum SoundType : std::uint32_t { SOUND_2D = 0, SOUND_3D = 1, SOUND_MUSIC = 2, SOUND_TYPE_COUNT = 3 };

    static constexpr std::uint32_t kChannelCount = 200;
    static constexpr const char* kSoundRoot = "GameData\\Sounds\\";
    static constexpr const char* kShowAudioDebug = "Show Audio Debug";
    static constexpr std::uint32_t kSetBucketCount = 8;
    // "Name" and "File" of a "SoundDefinition" element are read up to this many characters.
    static constexpr std::uint32_t kTextCapacity = 256;

    // Makes the audio system (platform::CreateAudioSystem) and joins the frame clock when it
    // exists; becomes g_pkSoundManager.
    BrSoundManager();
    // Tears down in order: leaves the clock, destroys the definition sets (releasing their
    // sounds), releases the groups, closes and frees the system.
    ~BrSoundManager() override;

    BrSoundManager(const BrSoundManager&) = delete;
    BrSoundManager& operator=(const BrSoundManager&) = delete;

    // Hands the definitions the system and the sound root "GameData\Sounds\", opens the
    // output with 200 channels and right-handed positions, and reads the definitions file
    // with the manager as its root: each "SoundDefinition" element ("Name", "File") loads one
    // set. A definitions file that cannot be read to its end loads no set. Called again, it
    // keeps the channel groups it made the first time.
    void Initialise(std::int32_t iDetailLevel, const char* pcDefinitionsFile);

    // Null only when no system could be made.
    platform::AudioSystem* GetSystem() const { return m_pkSystem.get(); }
    // The group of a sound type; none before Initialise, in silent mode or for another index.
    platform::AudioChannelGroup GetChannelGroup(std::uint32_t uiType) const;
    std::int32_t GetDetailLevel() const { return m_iDetailLevel; }
    bool IsSoundDisabled() const { return m_bSoundDisabled; }
    // The next placed-sound identifier (0 first); each call counts one on.
    std::int32_t NextPlacedSoundId() { return m_iNextPlacedSoundId++; }
    bool IsShowAudioDebug() const { return m_bShowAudioDebug; }
    // Every placed sound; null only when the list could not be made.
    BrPlacedSoundList* GetPlacedSounds() const { return m_pkPlacedSounds; }

    // Registers a set built by the caller under its name; the manager owns it from here on.
    // A name already registered keeps its first set: the new one is destroyed and reported,
    // and the answer is false. The set it already holds stays registered once (true).
    bool LoadDefinitionSet(BrSoundDefinitionSet* pkSet);
    // The set registered under the name, ignoring case; null when none is.
    BrSoundDefinitionSet* FindDefinitionSet(const char* pcName) const;
    // The registered names, newest first.
    const BrList<char>& GetSetNames() const { return m_kSetNames; }

    // Advances the finished-sound timers and raises the moving emitters by the clock's raw
    // frame time (a paused game still ends its sounds), then puts listener 0 on the main
    // camera (BrSoundHost): its world translation, no velocity,
    // the first column of its world rotation forward and the second up; then updates the
    // system. Runs on every frame-clock event.
    void Update();

    // --- BrListener: the frame clock's event runs Update ------------------------------------
    void OnEvent(BrEventSource* pkSource) override;

    // --- BrSerialisable: the definitions file ------------------------------------------------
    void DeclareSchema(BrSchemaNode& kSchema) override;
    void OnElementEnd(const char* pcTag) override { m_kDocument.TopElementEnded(pcTag); }

    // --- BrDebugPage "Audio Debug" -----------------------------------------------------------
    // The check box "Show Audio Debug" at column 2, row 4, checked while the flag is set.
    void OnOpen() override;
    // Toggling "Show Audio Debug" inverts the flag.
    void OnItemToggled(const char* pcItemName, std::uint8_t ucState) override;

private:
    static BrSerialisable* LoadSetElement(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);
    void LoadDefinitionsFile(const char* pcPath);
    // Destroys the newest registered sets until uiKeep names are left.
    void DropNewestSets(std::uint32_t uiKeep);

    std::unique_ptr<platform::AudioSystem> m_pkSystem;
    std::int32_t m_iDetailLevel = 0;
    platform::AudioChannelGroup m_akChannelGroups[SOUND_TYPE_COUNT];
    BrStringMap<BrSoundDefinitionSet*> m_kDefinitionSets;
    // Copies of the registered names, each from slot (9, 13), newest first.
    BrList<char> m_kSetNames;
    bool m_bShowAudioDebug = false;
    std::int32_t m_iNextPlacedSoundId = 0;
    bool m_bSoundDisabled = false;
    BrSoundDocument m_kDocument;
    BrPlacedSoundList* m_pkPlacedSounds = nullptr;
};

extern BrSoundManager* g_pkSoundManager;

// The game's creator: the one manager from slot (1, 3); answers the existing one when called
// again.
BrSoundManager* BrCreateSoundManager();
void BrDestroySoundManager();
