#pragma once
// The controller of the oldest animation files that keeps their legacy sequences by name.
// It animates nothing itself: the sequences wait in its table for whoever converts them.
// A copy is the manager itself (it is shared, not copied), and it compares and describes
// only its time-controller part. It writes that part and an empty sequence table (count 0):
// its sequences are not saved, but the file it is saved in loads again.
//
// File form, after the time controller's fields: u32 sequence count, then per sequence a
// u8 flag. Non-zero: an external sequence, as its name, the file name and the u32
// top-level index in that file, loaded at once. Zero, from 4.1.0.3 on: a link to an inline
// NiSequence. Zero, older: the sequence itself as its name, a u32 nothing reads, the
// text-key link, u32 entry count and per entry a name and a controller link.

#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiSequence;

class NiKeyframeManager : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint32_t MAP_BUCKETS = 37;
    // From this version inline sequences are objects of their own, linked.
    static constexpr std::uint32_t INLINE_LINK_VERSION = 0x04010003;  // 4.1.0.3

    NiKeyframeManager();
    ~NiKeyframeManager() override;

    // Loads the legacy sequence at a top-level index of a file and keeps it under the
    // given name, or under its own when no name (or an empty one) is given. False, with
    // nothing kept, when the file does not load or holds no sequence there.
    bool AddSequence(const char* pcFileName, std::uint32_t uiIndex, const char* pcName);
    // Keeps the sequence under its own name; one already of that name is replaced.
    void StoreSequence(NiSequence* pkSequence);
    // Null when none has that name.
    NiSequence* GetSequence(const char* pcName) const;
    std::uint32_t GetSequenceCount() const { return m_kSequences.GetCount(); }

    void AdvanceTo(float) override {}
    bool HasValidTarget() const override;
    NiObject* MakeClone(NiCloneContext& kContext) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;

private:
    // An inline sequence of a file older than 4.1.0.3 between reading and link resolution.
    struct PendingSequence {
        std::unique_ptr<char[]> m_pcName;
        std::uint32_t m_uiUnused = 0;
        std::vector<std::unique_ptr<char[]>> m_kEntryNames;
    };

    void ReadExternalSequence(NiObjectStream& kStream);
    void ReadOldInlineSequence(NiObjectStream& kStream);

    NiTStringPointerMap<NiPointer<NiSequence>> m_kSequences;
    std::vector<PendingSequence> m_kPending;
};
