#pragma once
// The sequence of the oldest animation files: a name, text keys and a list of entries,
// each a target name with the controller that animates it. Such files are read through
// this class and turned into controller sequences (NiControllerSequence::
// ConvertLegacySequence); nothing plays an NiSequence itself.
//
// File form, after the object's fields: name, one u32 that nothing reads, the text-key
// link, u32 entry count, then per entry its name and its controller link. Files up to
// 4.0.0.2 keep a sequence as an NiSequenceStreamHelper instead: a named object whose text
// extra data name the targets of its controllers, in chain order.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <memory>

class NiTextKeyExtraData;
class NiTimeController;

class NiSequence : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Both entry arrays start with this capacity and grow by it.
    static constexpr std::uint32_t ENTRY_ARRAY_STEP = 12;
    // Files newer than this keep NiSequence objects; older ones stream helpers.
    static constexpr std::uint32_t LAST_STREAM_HELPER_VERSION = 0x04000002;  // 4.0.0.2
    // How deep external sequence files may load one another.
    static constexpr std::uint32_t MAX_LOAD_DEPTH = 16;
    // A stored entry takes at least its name length and its controller link.
    static constexpr std::uint32_t MIN_STORED_ENTRY_BYTES = 4 + 4;

    explicit NiSequence(const char* pcName = nullptr);
    ~NiSequence() override;
    NiSequence(const NiSequence&) = delete;
    NiSequence& operator=(const NiSequence&) = delete;

    // The legacy sequence at a top-level index of a loaded stream, renamed when a name is
    // given; null when there is none.
    static NiPointer<NiSequence> TakeFromStream(const NiObjectStream& kStream, std::uint32_t uiIndex,
                                                const char* pcName = nullptr);
    // Loads the file into a stream of its own and takes the sequence at the index from
    // it. Null when the file does not load, or when it is already being loaded further up
    // the current chain of loads (files naming each other would never end).
    static NiPointer<NiSequence> LoadFromFile(const char* pcPath, std::uint32_t uiIndex, const char* pcName);
    // A sequence made from the NiSequenceStreamHelper at the index (files up to 4.0.0.2):
    // its text keys move to the sequence, and each of its string extra data becomes an
    // entry with the controller at the same place in its chain (a transform controller,
    // which leaves the chain, or none). Null, with a message, when the object is not a
    // stream helper or its extra data after the text keys are not all texts.
    static NiPointer<NiSequence> FromStreamHelper(const NiObjectStream& kStream, std::uint32_t uiIndex,
                                                  const char* pcName);

    const char* GetName() const { return m_pcName.get(); }
    void SetName(const char* pcName);
    std::uint32_t GetUnusedValue() const { return m_uiUnused; }
    void SetUnusedValue(std::uint32_t uiValue) { m_uiUnused = uiValue; }
    NiTextKeyExtraData* GetTextKeys() const;
    void SetTextKeys(NiTextKeyExtraData* pkKeys);

    // Appends an entry (the name is copied); answers its index, or INVALID_INDEX when
    // the arrays cannot grow.
    static constexpr std::uint32_t INVALID_INDEX = 0xFFFFFFFF;
    std::uint32_t AddEntry(const char* pcName, NiTimeController* pkController);
    std::uint32_t GetEntryCount() const { return m_kNames.GetSize(); }
    // Null for an index not below the count.
    const char* GetEntryName(std::uint32_t uiIndex) const { return m_kNames.GetAt(uiIndex); }
    NiTimeController* GetEntryController(std::uint32_t uiIndex) const;
    std::uint32_t GetEntryCapacity() const { return m_kNames.GetCapacity(); }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    void RemoveAllEntries();

    std::unique_ptr<char[]> m_pcName;
    std::uint32_t m_uiUnused = 0;
    // Owned copies.
    NiTArray<char*> m_kNames;
    NiTArray<NiPointer<NiTimeController>> m_kControllers;
    NiPointer<NiTextKeyExtraData> m_spTextKeyData;
};
