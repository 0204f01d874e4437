#pragma once
// The time controller that owns the controller sequences of one object tree, usually a
// model's root. It sits at the head of the root's chain; binding puts every controller a
// sequence drives right behind it, so each update first writes the sequences' weights and
// times and then lets the controllers blend them.
//
// Sequences are kept in slots: detaching empties a slot, attaching fills the first empty
// slot before appending. A name map gives the slot of each sequence name (the last
// attached wins). The manager is active from creation; Activate, Deactivate and AttachTo
// do nothing, and only clearing the active bit stops the updates.
//
// File form: the time controller's fields, cumulative (u8), the number of sequences (u32)
// and one link each, then from 10.1.0.104 the object palette link. Empty slots are not
// written.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>

class NiAVObject;
class NiAVObjectPalette;
class NiControllerSequence;
class NiDefaultAVObjectPalette;

class NiControllerManager : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint32_t NAME_MAP_BUCKETS = 37;
    static constexpr std::uint32_t INVALID_SLOT = 0xFFFFFFFF;

    // Goes to the head of the target's chain and makes a palette over the target.
    explicit NiControllerManager(NiObjectNET* pkTarget, bool bCumulative = false);
    // Every sequence still attached loses its manager and its bindings.
    ~NiControllerManager() override;

    // False for a sequence that already has a manager, and when binding fails (the
    // sequence then stays detached). A name replaces the sequence's name.
    bool AttachSequence(NiControllerSequence* pkSequence, const char* pcName = nullptr, bool bBind = true);
    // The detached sequence, or null when it is not attached. Callers stop it first so
    // that its blend entries are gone; sequences synchronised to it lose their source.
    NiPointer<NiControllerSequence> DetachSequence(NiControllerSequence* pkSequence);
    NiPointer<NiControllerSequence> DetachSequenceByName(const char* pcName);
    void DetachAllSequences();

    // The sequence mapped to the name, or null.
    NiControllerSequence* GetSequenceByName(const char* pcName) const;
    // The slot array's used size (empty slots included) and one slot, null when empty.
    std::uint32_t GetSequenceSlotCount() const { return m_kSequences.GetSize(); }
    std::uint32_t GetSequenceCount() const { return m_kSequences.GetNonEmptyCount(); }
    NiControllerSequence* GetSequenceAt(std::uint32_t uiSlot) const;
    // The mapped slot of a name, INVALID_SLOT when the name is not mapped.
    std::uint32_t GetSlotOfName(const char* pcName) const;
    bool HoldsSequence(const NiControllerSequence* pkSequence) const;

    bool GetCumulative() const { return m_bCumulative; }
    void SetCumulative(bool bCumulative) { m_bCumulative = bCumulative; }
    NiAVObjectPalette* GetObjectPalette() const;
    void SetObjectPalette(NiDefaultAVObjectPalette* pkPalette);

    // While active: every attached sequence, in slot order, updates and writes its blends.
    void AdvanceTo(float fTime) override;
    void Activate(float) override {}
    void Deactivate() override {}
    void AttachTo(NiObjectNET*) override {}
    bool HasValidTarget() const override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    // The stream's creator: no target, no palette, no sequences.
    NiControllerManager();
    void FillClone(NiControllerManager* pkClone, NiCloneContext& kContext);

private:
    // Sets the owner and, when the sequence has none, the target's name as its
    // accumulation root name.
    void TakeOwnership(NiControllerSequence& kSequence);
    // Attach steps without binding or renaming: ownership, slot, map.
    void AdoptSequence(NiControllerSequence* pkSequence);
    // The same, taking over the caller's reference.
    void AdoptSequence(NiPointer<NiControllerSequence>&& spSequence);
    NiPointer<NiControllerSequence> DetachSlot(std::uint32_t uiSlot);
    std::uint32_t FindSlot(const NiControllerSequence* pkSequence) const;
    NiAVObject* GetTargetObject() const;

    NiTArray<NiPointer<NiControllerSequence>> m_kSequences;
    NiTStringPointerMap<std::uint32_t> m_kSequenceIndexByName;
    bool m_bCumulative = false;
    NiPointer<NiDefaultAVObjectPalette> m_spObjectPalette;
};
