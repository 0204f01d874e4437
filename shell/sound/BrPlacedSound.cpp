/*
 * Gives a sound emitter an id, a position and optionally a model, and ties it to the document
 * form. Reading goes through the bindings of DeclareSchema, where Definition starts the sound and
 * Model loads and shows the model. From Start until destruction the object listens to the frame
 * clock, which only drives the debug marker; events from other sources go on to the base emitter.
 */
#include "shell/sound/BrPlacedSound.h"

#include "core/debug/BrDebugLines.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialiser.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/values/BrVariant.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformMessage.h"
#include "shell/sound/BrSoundDefinitionSet.h"
#include "shell/sound/BrSoundHost.h"
#include "shell/sound/BrSoundManager.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// A path from a save game: relative, with no step up, so it cannot leave the data folder.
bool IsDataPath(std::string_view kPath) {
    // The colon test also catches drive forms such as C:x, which do not begin with a separator.
    if (kPath.empty() || kPath.front() == '/' || kPath.front() == '\\' || kPath.find(':') != std::string_view::npos) {
        return false;
    }
    std::size_t uiStart = 0;
    while (true) {
        // For the last part the search finds nothing, and min turns that into the path's size, so
        // this part is checked too. Only a whole part counts: a/../b is refused, a..b passes.
        const std::size_t uiEnd = std::min(kPath.find_first_of("/\\", uiStart), kPath.size());
        if (kPath.substr(uiStart, uiEnd - uiStart) == "..") return false;
        if (uiEnd == kPath.size()) return true;
        uiStart = uiEnd + 1;
    }
}

constexpr NiRgba kMarkerColour(1.0f, 0.0f, 0.0f, 1.0f);

void RefuseModel(const char* pcPath, const char* pcWhy) {
    platform::DebugOutput(std::string("BrPlacedSound: the model \"") + pcPath + "\" is not used: " + pcWhy + "\n");
}

// Hangs the model under the application's scene root, when there is one.
void ShowInScene(NiAVObject* pkModel) {
    BrSoundHost* pkHost = BrSoundHost::Get();
    // Without a host or a root the model stays loaded but is not attached to a scene.
    NiNode* pkRoot = pkHost != nullptr ? pkHost->GetSceneRoot() : nullptr;
    if (pkRoot == nullptr) return;
    pkRoot->AddChild(pkModel);
    pkRoot->RefreshWorld(0.0f, true);
}

}  // namespace

BrPlacedSound::BrPlacedSound() : m_iId(g_pkSoundManager != nullptr ? g_pkSoundManager->NextPlacedSoundId() : 0) {}

BrPlacedSound::~BrPlacedSound() {
    // The clock would otherwise go on calling a destroyed object.
    if (g_pkClock != nullptr) g_pkClock->RemoveListener(this);
    m_spModel = nullptr;
}

void BrPlacedSound::Start(const char* pcSetName) {
    // The set comes first because a state is looked up by name within it. Start may run again with
    // another set, and the HasListener test keeps the object on the clock only once.
    SetSoundSet(pcSetName);
    SetState("Default");
    if (g_pkClock != nullptr && !g_pkClock->HasListener(this)) g_pkClock->AddListener(this);
}

void BrPlacedSound::OnEvent(BrEventSource* pkSource) {
    // The null test keeps a null source from matching a clock that does not exist.
    const bool bFrameClock = pkSource != nullptr && pkSource == g_pkClock;
    if (!bFrameClock) {
        BrSoundEmitter::OnEvent(pkSource);
        return;
    }
    if (g_pkSoundManager != nullptr && g_pkSoundManager->IsShowAudioDebug() && g_pkDebugLines != nullptr) {
        // Same x and z, so the marker is a vertical line from the sound to a fixed height.
        const NiVec3 kTop(m_kPosition.x, kMarkerTop, m_kPosition.z);
        g_pkDebugLines->AddLine(m_kPosition, kTop, kMarkerColour);
    }
}

// ---- Document form -----------------------------------------------------------------------------

void BrPlacedSound::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.BindCallback("ID", &BindId);
    kSchema.BindFloat("x", m_kPosition.x, m_kPosition.x);
    kSchema.BindFloat("y", m_kPosition.y, m_kPosition.y);
    kSchema.BindFloat("z", m_kPosition.z, m_kPosition.z);
    kSchema.BindCallback("Definition", &BindDefinition);
    kSchema.BindCallback("Model", &BindModel);
}

void BrPlacedSound::BindId(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    kValue.ToInt32(static_cast<BrPlacedSound*>(pkObject)->m_iId);
}

void BrPlacedSound::BindDefinition(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    char acName[kTextCapacity];
    kValue.ToText(acName, kTextCapacity);
    static_cast<BrPlacedSound*>(pkObject)->Start(acName);
}

void BrPlacedSound::BindModel(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    char acPath[kTextCapacity];
    kValue.ToText(acPath, kTextCapacity);
    static_cast<BrPlacedSound*>(pkObject)->LoadModel(acPath);
}

// Any refusal returns before m_spModel is assigned, so a model loaded earlier stays in place.
void BrPlacedSound::LoadModel(const char* pcPath) {
    if (!IsDataPath(pcPath)) {
        RefuseModel(pcPath, "not a relative path inside the data folder");
        return;
    }
    NiObjectStream kStream;
    if (!kStream.LoadFromPath(pcPath) || kStream.GetTopLevelObjectCount() == 0) {
        RefuseModel(pcPath, "it cannot be read");
        return;
    }
    // Only the first top-level object is used; others in the file are ignored.
    NiAVObject* pkModel = NiDynamicCast<NiAVObject>(kStream.GetTopLevelObjectAt(0));
    if (pkModel == nullptr) {
        RefuseModel(pcPath, "its first object is not a scene object");
        return;
    }
    // The member keeps the model alive after the local stream is gone.
    m_spModel = pkModel;
    // The position is taken as it stands now, so it must be set before the model is loaded. The
    // refresh then carries it into the world transform.
    pkModel->SetTranslate(m_kPosition);
    pkModel->RefreshWorld(0.0f, true);
    pkModel->RefreshProperties();
    ShowInScene(pkModel);
}

void BrPlacedSound::SaveElement(const char*, BrSerialiser& kSerialiser) {
    kSerialiser.WriteInt32("ID", m_iId);
    kSerialiser.WriteFloat("x", m_kPosition.x);
    kSerialiser.WriteFloat("y", m_kPosition.y);
    kSerialiser.WriteFloat("z", m_kPosition.z);
    // A sound without a set still writes the element, with empty text.
    kSerialiser.WriteString("Definition", GetSoundSet() != nullptr ? GetSoundSet()->GetName() : "");
}
