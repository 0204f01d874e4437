#pragma once
// One sound as the game names it: a file below the sound root and how it plays (2D, 3D or
// music, looping, near distance), with the least detail level that loads it. A music
// definition owns one stream, made as soon as the definition is complete and shared by
// every play; 2D and 3D definitions make a new sound for each play (CreateSound), which
// the player owns and releases.
//
// Definitions create and release their sounds through the system the sound manager hands
// them in Initialise; in silent mode, or with no system, they make none.

#include "core/documents/BrSerialisable.h"
#include "core/text/BrString.h"
#include "platform/audio/AudioSystem.h"

#include <cstdint>

class BrSoundDefinition final : public BrSerialisable {
public:
    enum Type : std::int32_t { TYPE_2D = 0, TYPE_3D = 1, TYPE_MUSIC = 2 };

    static constexpr std::uint32_t kSoundRootCapacity = 256;
    // A music definition's shared stream (0xC0); looping adds normal looping and low memory
    // (0x080000C2 in all).
    static constexpr std::uint32_t kStreamMode = platform::AudioMode::Software | platform::AudioMode::CreateStream;
    static constexpr std::uint32_t kLoopingBits = platform::AudioMode::LoopNormal | platform::AudioMode::LowMemory;
    // A sound made for one play: software (0x40), or looping (0x08000042), then streamed for
    // 2D (+0x80) and streamed 3D for 3D (+0x90).
    static constexpr std::uint32_t kPlayMode = platform::AudioMode::Software;
    static constexpr std::uint32_t k2DBits = platform::AudioMode::CreateStream;
    static constexpr std::uint32_t k3DBits = platform::AudioMode::CreateStream | platform::AudioMode::Sound3D;

    // For documents: 2D, near 1.0, no file, no name, the rest 0.
    BrSoundDefinition();
    // For definitions built in code: 3D unless the type text reads otherwise (null keeps
    // 3D), not looping, the file below the sound root, then completed as a loaded one.
    BrSoundDefinition(const char* pcName, const char* pcFile, const char* pcType, float fNear, std::int32_t iDetail,
                      std::int32_t iPriority);
    // Releases the shared sound.
    ~BrSoundDefinition() override;

    BrSoundDefinition(const BrSoundDefinition&) = delete;
    BrSoundDefinition& operator=(const BrSoundDefinition&) = delete;

    // "x", "y", "z", "Type", "File", "Near", "Detail", "Priority", "Loop", "Name".
    void DeclareSchema(BrSchemaNode& kSchema) override;
    // Completion once the attributes are read: a music definition makes its shared stream.
    void OnLoaded(BrSerialisable* pkParent) override;

    // A new sound for one play, owned by the caller; none in silent mode or when the file
    // cannot be made into a sound.
    platform::AudioSound CreateSound() const;

    const char* GetName() const { return m_kName.GetText(); }
    std::int32_t GetType() const { return m_iType; }
    const char* GetFile() const { return m_kFile.GetText(); }
    // The shared sound of a music definition; none for every other definition.
    platform::AudioSound GetSound() const { return m_kSound; }
    float GetNear() const { return m_fNear; }
    std::int32_t GetDetail() const { return m_iDetail; }
    std::int32_t GetPriority() const { return m_iPriority; }
    bool IsLooping() const { return m_bLoop; }
    // Seconds of the shared sound; 0.0 for a definition without one.
    float GetLength() const { return LengthOf(m_kSound); }

    // Seconds of any sound of the definitions' system (its milliseconds / 1000); 0.0 for none.
    static float LengthOf(platform::AudioSound kSound);
    // "2d", "3d" or "Music", any case, into the type; false (type unchanged) for other texts.
    static bool ReadType(const char* pcText, std::int32_t& riType);

    // Set by the sound manager: the system sounds are made with and the folder the files
    // lie below.
    static void SetSystem(platform::AudioSystem* pkSystem) { ms_pkSystem = pkSystem; }
    static platform::AudioSystem* GetSystem() { return ms_pkSystem; }
    // Cut to 255 characters.
    static void SetSoundRoot(const char* pcRoot);
    static const char* GetSoundRoot() { return ms_acSoundRoot; }

private:
    static void BindType(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void BindFile(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    void SetFile(const char* pcFile);
    void ReleaseSound();
    // False in silent mode or without a system.
    static bool CanMakeSounds();

    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;
    std::int32_t m_iType = TYPE_2D;
    platform::AudioSound m_kSound;
    float m_fNear = 1.0f;
    std::int32_t m_iDetail = 0;
    std::int32_t m_iPriority = 0;
    bool m_bLoop = false;
    BrString m_kFile;
    BrString m_kName;

    static platform::AudioSystem* ms_pkSystem;
    static char ms_acSoundRoot[kSoundRootCapacity];
};
