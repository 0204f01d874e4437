#include "shell/sound/BrSoundManager.h"

#include "core/containers/BrStringKey.h"
#include "core/documents/BrSchemaNode.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/values/BrAttribute.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/object/NiPointer.h"
#include "platform/PlatformMessage.h"
#include "platform/audio/AudioSystemFactory.h"
#include "shell/sound/BrSoundDefinition.h"
#include "shell/sound/BrMovingEmitterSource.h"
#include "shell/sound/BrPlacedSoundList.h"
#include "shell/sound/BrSoundDefinitionSet.h"
#include "shell/sound/BrSoundFinishedBroadcaster.h"
#include "shell/sound/BrSoundHost.h"
#include "shell/sound/BrSoundTimers.h"

#include <cstring>
#include <string>

BrSoundManager* g_pkSoundManager = nullptr;

namespace {

// The manager and the shared sound services come from the game's slot; the sets, their
// registered names and the placed sounds from the sound layer's.
constexpr std::uint32_t kManagerCategory = 1;
constexpr std::uint32_t kManagerSub = 3;
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kSetSub = 5;
constexpr std::uint32_t kSetNameSub = 13;
constexpr std::uint32_t kPlacedSoundsSub = 13;
constexpr std::uint32_t kSetMapBucketSub = 7;
constexpr std::uint32_t kSetMapEntrySub = 7;
// The map's own copies of the names, which the key hands back at once.
constexpr std::uint32_t kKeyCopySub = 0;
constexpr std::int32_t kSetMapNeverGrows = -1;
// The listener the main camera carries.
constexpr int kCameraListener = 0;

platform::AudioVector ToAudio(const NiVec3& kVector) { return platform::AudioVector{kVector.x, kVector.y, kVector.z}; }

// The attribute's text cut to the capacity, or the empty text.
void ReadText(BrAttributeList& kAttributes, const char* pcName, char (&acText)[BrSoundManager::kTextCapacity]) {
    acText[0] = '\0';
    if (const BrVariant* pkValue = BrAttributeList::Find(kAttributes, pcName)) {
        pkValue->ToText(acText, BrSoundManager::kTextCapacity);
    }
}

}  // namespace

BrSoundManager* BrCreateSoundManager() {
    if (g_pkSoundManager == nullptr) {
        BrNew<BrSoundManager>(kManagerCategory, kManagerSub);
    }
    return g_pkSoundManager;
}

void BrDestroySoundManager() {
    BrSoundManager* pkManager = g_pkSoundManager;
    BrDeleteTyped(kManagerCategory, kManagerSub, pkManager);
}

BrSoundManager::BrSoundManager()
    : BrDebugPage("Audio Debug"),
      m_pkSystem(platform::CreateAudioSystem()),
      m_kDefinitionSets(kSoundCategory, kSetMapBucketSub, kSetMapEntrySub, kSetBucketCount, kSetMapNeverGrows),
      m_kSetNames(kSoundCategory, kSetNameSub) {
    g_pkSoundManager = this;
    if (g_pkClock != nullptr) {
        g_pkClock->AddListener(this);
    }
    g_pkMovingEmitterSource = BrNew<BrMovingEmitterSource>(kManagerCategory, kManagerSub);
    g_pkSoundTimers = BrNew<BrSoundTimers>(kManagerCategory, kManagerSub);
    g_pkSoundFinishedBroadcaster = BrNew<BrSoundFinishedBroadcaster>(kManagerCategory, kManagerSub);
    m_pkPlacedSounds = BrNew<BrPlacedSoundList>(kSoundCategory, kPlacedSoundsSub);
}

BrSoundManager::~BrSoundManager() {
    // Placed sounds are emitters: they go while the services and the system they use remain.
    BrDeleteTyped(kSoundCategory, kPlacedSoundsSub, m_pkPlacedSounds);
    if (g_pkClock != nullptr) {
        g_pkClock->RemoveListener(this);
    }
    // The sets release their sounds through the system, so they go before it closes.
    for (BrSoundDefinitionSet** ppkSet = m_kDefinitionSets.Begin(); ppkSet != nullptr;
         ppkSet = m_kDefinitionSets.Next()) {
        BrDeleteTyped(kSoundCategory, kSetSub, *ppkSet);
    }
    m_kDefinitionSets.Clear();
    BrDeleteTyped(kManagerCategory, kManagerSub, g_pkMovingEmitterSource);
    BrDeleteTyped(kManagerCategory, kManagerSub, g_pkSoundTimers);
    BrDeleteTyped(kManagerCategory, kManagerSub, g_pkSoundFinishedBroadcaster);
    if (m_pkSystem != nullptr) {
        for (platform::AudioChannelGroup& kGroup : m_akChannelGroups) {
            if (!kGroup.IsNone()) {
                m_pkSystem->ReleaseChannelGroup(kGroup);
                kGroup = platform::AudioChannelGroup{};
            }
        }
        m_pkSystem->Close();
    }
    // Definitions that outlive the manager must not reach the closed system.
    if (BrSoundDefinition::GetSystem() == m_pkSystem.get()) {
        BrSoundDefinition::SetSystem(nullptr);
    }
    m_pkSystem.reset();
    for (auto* pkNode = m_kSetNames.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrFree(pkNode->m_pkValue, kSoundCategory, kSetNameSub);
    }
    m_kSetNames.Clear();
    if (g_pkSoundManager == this) {
        g_pkSoundManager = nullptr;
    }
}

void BrSoundManager::Initialise(std::int32_t iDetailLevel, const char* pcDefinitionsFile) {
    BrSoundDefinition::SetSystem(m_pkSystem.get());
    BrSoundDefinition::SetSoundRoot(kSoundRoot);
    // A run that found no output stays silent: its system was set to no sound, whose Init
    // succeeds without opening anything, so initialising again must not take up a detail
    // level or groups.
    if (m_bSoundDisabled) {
        LoadDefinitionsFile(pcDefinitionsFile);
        return;
    }
    const platform::AudioResult eResult = m_pkSystem != nullptr
                                              ? m_pkSystem->Init(kChannelCount, platform::AudioInitFlags::RightHanded3D)
                                              : platform::AudioResult::OutputUnavailable;
    if (eResult == platform::AudioResult::OutputUnavailable) {
        if (m_pkSystem != nullptr) {
            m_pkSystem->SetOutput(platform::AudioOutput::NoSound);
        }
        m_bSoundDisabled = true;
    } else {
        // A second Initialise keeps the groups the game already set up: new ones would leave
        // those unreachable, with their channels and volumes.
        for (platform::AudioChannelGroup& kGroup : m_akChannelGroups) {
            if (kGroup.IsNone()) {
                m_pkSystem->CreateChannelGroup("", kGroup);
            }
        }
        m_iDetailLevel = iDetailLevel;
    }
    LoadDefinitionsFile(pcDefinitionsFile);
}

platform::AudioChannelGroup BrSoundManager::GetChannelGroup(std::uint32_t uiType) const {
    return uiType < SOUND_TYPE_COUNT ? m_akChannelGroups[uiType] : platform::AudioChannelGroup{};
}

// ---- Definition sets -------------------------------------------------------------------------

bool BrSoundManager::LoadDefinitionSet(BrSoundDefinitionSet* pkSet) {
    if (pkSet == nullptr) {
        return false;
    }
    // The set it already holds stays as it is: dropping it as a second set of its name would
    // leave the registry holding a freed set.
    if (FindDefinitionSet(pkSet->GetName()) == pkSet) {
        return true;
    }
    const char* pcName = pkSet->GetName();
    const std::size_t uiLength = std::strlen(pcName);
    auto* pcCopy = static_cast<char*>(BrAlloc(uiLength + 1, kSoundCategory, kSetNameSub));
    const bool bTaken = m_kDefinitionSets.Find(pcName) != nullptr;
    bool bEntered = false;
    if (pcCopy != nullptr && !bTaken) {
        // The map keeps a copy of its own: the key's copy goes back at once.
        BrStringKey kKey(kSoundCategory, kKeyCopySub, pcName);
        bEntered = kKey.GetText() != nullptr && m_kDefinitionSets.Insert(kKey, pkSet);
        kKey.Release();
    }
    if (!bEntered) {
        // The map keeps the first set of a name; a later one would be unreachable.
        platform::DebugOutput(std::string("BrSoundManager: the sound definition set \"") + pcName +
                              (bTaken ? "\" is already loaded; the later one is dropped\n"
                                      : "\" could not be registered: out of memory\n"));
        BrFree(pcCopy, kSoundCategory, kSetNameSub);
        BrDeleteTyped(kSoundCategory, kSetSub, pkSet);
        return false;
    }
    std::memcpy(pcCopy, pcName, uiLength + 1);
    if (m_kSetNames.PushFront(pcCopy) == nullptr) {
        BrFree(pcCopy, kSoundCategory, kSetNameSub);
    }
    return true;
}

BrSoundDefinitionSet* BrSoundManager::FindDefinitionSet(const char* pcName) const {
    BrSoundDefinitionSet* const* ppkSet = m_kDefinitionSets.Find(pcName != nullptr ? pcName : "");
    return ppkSet != nullptr ? *ppkSet : nullptr;
}

void BrSoundManager::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChildWithAttributes("SoundDefinition", &LoadSetElement);
}

BrSerialisable* BrSoundManager::LoadSetElement(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    char acName[kTextCapacity];
    char acFile[kTextCapacity];
    ReadText(kAttributes, "Name", acName);
    ReadText(kAttributes, "File", acFile);
    auto* pkSet = BrNew<BrSoundDefinitionSet>(kSoundCategory, kSetSub, acName);
    if (pkSet == nullptr) {
        return nullptr;
    }
    if (!pkSet->Load(acFile)) {
        BrDeleteTyped(kSoundCategory, kSetSub, pkSet);
        return nullptr;
    }
    static_cast<BrSoundManager*>(pkParent)->LoadDefinitionSet(pkSet);
    return nullptr;
}

void BrSoundManager::LoadDefinitionsFile(const char* pcPath) {
    const std::uint32_t uiNamesBefore = m_kSetNames.GetCount();
    if (!m_kDocument.Read(pcPath, this, "BrSoundManager")) {
        DropNewestSets(uiNamesBefore);
    }
}

void BrSoundManager::DropNewestSets(std::uint32_t uiKeep) {
    while (m_kSetNames.GetCount() > uiKeep) {
        auto* pkNode = m_kSetNames.GetFirst();
        char* pcName = pkNode->m_pkValue;
        if (BrSoundDefinitionSet* pkSet = FindDefinitionSet(pcName)) {
            m_kDefinitionSets.Remove(BrStringKey::BorrowedText(pcName));
            BrDeleteTyped(kSoundCategory, kSetSub, pkSet);
        }
        m_kSetNames.Remove(pkNode);
        BrFree(pcName, kSoundCategory, kSetNameSub);
    }
}

// ---- Frame -------------------------------------------------------------------------------------

void BrSoundManager::Update() {
    // The unscaled time: sounds keep their timing while the game is paused.
    const float fDelta = g_pkClock != nullptr ? g_pkClock->GetRawDelta() : 0.0f;
    if (g_pkSoundTimers != nullptr) {
        g_pkSoundTimers->Update(fDelta);
    }
    if (g_pkMovingEmitterSource != nullptr) {
        g_pkMovingEmitterSource->Raise(fDelta);
    }
    if (m_pkSystem == nullptr) {
        return;
    }
    BrSoundHost* pkHost = BrSoundHost::Get();
    if (NiPointer<NiCamera> spCamera = pkHost != nullptr ? pkHost->GetMainCamera() : nullptr) {
        const platform::AudioVector kPosition = ToAudio(spCamera->GetWorldTranslate());
        const platform::AudioVector kForward = ToAudio(spCamera->GetWorldRotate().GetColumn(0));
        const platform::AudioVector kUp = ToAudio(spCamera->GetWorldRotate().GetColumn(1));
        m_pkSystem->Set3DListenerAttributes(kCameraListener, &kPosition, nullptr, &kForward, &kUp);
    }
    m_pkSystem->Update();
}

void BrSoundManager::OnEvent(BrEventSource* pkSource) {
    if (pkSource != nullptr && pkSource == g_pkClock) {
        Update();
    }
}

// ---- Debug page --------------------------------------------------------------------------------

void BrSoundManager::OnOpen() { AddCheckBox(kShowAudioDebug, 2, 4, nullptr, m_bShowAudioDebug); }

void BrSoundManager::OnItemToggled(const char* pcItemName, std::uint8_t) {
    if (pcItemName != nullptr && BrString::EqualsIgnoreCase(pcItemName, kShowAudioDebug)) {
        m_bShowAudioDebug = !m_bShowAudioDebug;
    }
}
