/*
 * Holds what is needed to make a sound from a file and makes it through one audio system shared by
 * all definitions. Attributes, from a document or from the constructor, are stored first; OnLoaded
 * then completes the definition and opens the stream if it is music. Other types get their sounds
 * from CreateSound, one for each call. The sound root has to be set before a file name is read,
 * because SetFile stores the joined path.
 */
#include "shell/sound/BrSoundDefinition.h"

#include "core/documents/BrSchemaNode.h"
#include "core/text/BrTextBuffers.h"
#include "core/values/BrVariant.h"
#include "shell/sound/BrSoundManager.h"

#include <string>

platform::AudioSystem* BrSoundDefinition::ms_pkSystem = nullptr;
char BrSoundDefinition::ms_acSoundRoot[kSoundRootCapacity] = {};

BrSoundDefinition::BrSoundDefinition() : m_kFile(9, 0), m_kName(9, 0) {}

BrSoundDefinition::BrSoundDefinition(const char* pcName, const char* pcFile, const char* pcType, float fNear,
                                     std::int32_t iDetail, std::int32_t iPriority)
    : m_iType(TYPE_3D), m_fNear(fNear), m_iDetail(iDetail), m_iPriority(iPriority), m_kFile(9, 0), m_kName(9, 0, pcName) {
    // File and type must be in place before OnLoaded, which uses both. The type is preset to 3D
    // because ReadType leaves it alone when it does not know the text.
    SetFile(pcFile);
    ReadType(pcType, m_iType);
    OnLoaded(nullptr);
}

BrSoundDefinition::~BrSoundDefinition() { ReleaseSound(); }

void BrSoundDefinition::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.BindFloat("x", m_fX, 0.0f);
    kSchema.BindFloat("y", m_fY, 0.0f);
    kSchema.BindFloat("z", m_fZ, 0.0f);
    kSchema.BindCallback("Type", &BindType);
    kSchema.BindCallback("File", &BindFile);
    kSchema.BindFloat("Near", m_fNear, 1.0f);
    kSchema.BindInt("Detail", m_iDetail, 0);
    kSchema.BindInt("Priority", m_iPriority, 0);
    kSchema.BindBool("Loop", m_bLoop, false);
    kSchema.BindString("Name", m_kName, "");
}

void BrSoundDefinition::BindType(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    char acType[16];
    kValue.ToText(acType, sizeof(acType));
    ReadType(acType, static_cast<BrSoundDefinition*>(pkObject)->m_iType);
}

void BrSoundDefinition::BindFile(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    BrString kFile(9, 0);
    kValue.ToString(kFile);
    static_cast<BrSoundDefinition*>(pkObject)->SetFile(kFile.GetText());
}

bool BrSoundDefinition::ReadType(const char* pcText, std::int32_t& riType) {
    if (pcText == nullptr) {
        return false;
    }
    if (BrString::EqualsIgnoreCase(pcText, "2d")) {
        riType = TYPE_2D;
    } else if (BrString::EqualsIgnoreCase(pcText, "3d")) {
        riType = TYPE_3D;
    } else if (BrString::EqualsIgnoreCase(pcText, "Music")) {
        riType = TYPE_MUSIC;
    } else {
        return false;
    }
    return true;
}

void BrSoundDefinition::SetFile(const char* pcFile) {
    // The two parts are joined without a separator, so the root must end in one: "sounds/" and
    // "a.wav" give "sounds/a.wav". A later change of the root does not reach paths already stored.
    m_kFile.Assign((std::string(ms_acSoundRoot) + (pcFile != nullptr ? pcFile : "")).c_str());
}

void BrSoundDefinition::SetSoundRoot(const char* pcRoot) {
    BrCopyString(ms_acSoundRoot, kSoundRootCapacity, pcRoot != nullptr ? pcRoot : "");
}

bool BrSoundDefinition::CanMakeSounds() {
    return ms_pkSystem != nullptr && g_pkSoundManager != nullptr && !g_pkSoundManager->IsSoundDisabled();
}

void BrSoundDefinition::ReleaseSound() {
    if (!m_kSound.IsNone() && ms_pkSystem != nullptr) {
        ms_pkSystem->ReleaseSound(m_kSound);
    }
    m_kSound = platform::AudioSound{};
}

void BrSoundDefinition::OnLoaded(BrSerialisable*) {
    // Completing a definition a second time must not leak its earlier stream, and one that is no
    // longer music must not keep it.
    ReleaseSound();
    if (!CanMakeSounds() || m_iType != TYPE_MUSIC) {
        return;
    }
    const std::uint32_t uiMode = m_bLoop ? kStreamMode | kLoopingBits : kStreamMode;
    if (ms_pkSystem->CreateSound(m_kFile.GetText(), uiMode, m_kSound) != platform::AudioResult::Ok) {
        m_kSound = platform::AudioSound{};
    }
}

platform::AudioSound BrSoundDefinition::CreateSound() const {
    platform::AudioSound kSound;
    if (!CanMakeSounds()) {
        return kSound;
    }
    // A looping 3D sound gets 0x08000042 | 0x90 = 0x080000D2. Music adds neither set of bits; it
    // comes here when its shared stream could not be made and a play needs a sound of its own.
    std::uint32_t uiMode = m_bLoop ? kPlayMode | kLoopingBits : kPlayMode;
    if (m_iType == TYPE_2D) {
        uiMode |= k2DBits;
    } else if (m_iType == TYPE_3D) {
        uiMode |= k3DBits;
    }
    if (ms_pkSystem->CreateSound(m_kFile.GetText(), uiMode, kSound) != platform::AudioResult::Ok) {
        return platform::AudioSound{};
    }
    return kSound;
}

float BrSoundDefinition::LengthOf(platform::AudioSound kSound) {
    std::uint32_t uiMilliseconds = 0;
    if (kSound.IsNone() || ms_pkSystem == nullptr ||
        ms_pkSystem->GetSoundLength(kSound, uiMilliseconds) != platform::AudioResult::Ok) {
        return 0.0f;
    }
    // Dividing by a double keeps the fraction: 1500 milliseconds give 1.5, where whole numbers
    // would give 1.
    return static_cast<float>(uiMilliseconds / 1000.0);
}
