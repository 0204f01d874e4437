#pragma once
// One animation file, loaded once and shared: its controller sequence, set to play once
// and hold (CLAMP), and the text keys the game reacts to. Each user plays a copy of the
// sequence through a BrAnimation handle. The asset manager creates and owns resources for
// the whole run.
//
// The keys "START" and "END" (any letter case) mark the range and are not kept; of the
// others at most 5 are kept, each with at most 63 characters of its text.

#include "core/text/BrString.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class BrModelInstance;
class NiControllerSequence;
class NiObjectStream;

class BrAnimationResource {
public:
    static constexpr std::uint32_t kMaxTextKeys = 5;
    static constexpr std::uint32_t kTextKeySize = 64;

    struct TextKey {
        char m_acText[kTextKeySize] = {};
        float m_fTime = 0.0f;
    };

    explicit BrAnimationResource(const char* pcName);
    ~BrAnimationResource();
    BrAnimationResource(const BrAnimationResource&) = delete;
    BrAnimationResource& operator=(const BrAnimationResource&) = delete;

    const char* GetName() const { return m_kName.GetText(); }
    bool IsLoaded() const { return m_uiLoaded != 0; }
    // The loaded sequence; null before loading.
    NiControllerSequence* GetSequence() const;

    // Takes the stream's first top-level object as the sequence. A stream without a
    // sequence there leaves the resource unloaded and says so ("Animation not valid: %s").
    bool TakeFromStream(const NiObjectStream& kStream);
    // Keeps the sequence, makes it play once and hold, copies its text keys and marks the
    // resource loaded. Null does nothing.
    void TakeSequence(NiControllerSequence* pkSequence);

    // A deep copy of the loaded sequence; null before loading.
    NiPointer<NiControllerSequence> CopySequence() const;

    // Raises the text-key channel with each kept key whose time lies strictly between the
    // two times, in key order.
    void FireTextKeys(float fFrom, float fTo, BrModelInstance* pkInstance) const;

    std::uint32_t GetTextKeyCount() const { return m_uiTextKeyCount; }
    // Null for an index not below the count.
    const TextKey* GetTextKey(std::uint32_t uiIndex) const;

private:
    void CopyTextKeys();

    std::uint32_t m_uiLoaded = 0;
    NiPointer<NiControllerSequence> m_spSequence;
    BrString m_kName;
    TextKey m_akTextKeys[kMaxTextKeys];
    std::uint32_t m_uiTextKeyCount = 0;
};
