#pragma once
// The base of every engine object with a name: the name, a set of extra data kept in
// byte-wise name order with no two of one name, and the head of a chain of time
// controllers (the newest first).

#include "core/text/BrString.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiExtraData;
class NiTimeController;

class NiObjectNET : public NiObject {
public:
    NI_DECLARE_TYPE

    // First version whose objects list their extra data instead of chaining them.
    static constexpr std::uint32_t EXTRA_DATA_LIST_VERSION = 0x0500000B;

    NiObjectNET();
    ~NiObjectNET() override;

    // --- Name ------------------------------------------------------------------------
    const char* GetName() const { return m_kName.GetText(); }
    const BrString& GetNameString() const { return m_kName; }
    // Null gives the empty name.
    void SetName(const char* pcName) { m_kName.Assign(pcName); }

    // --- Extra data ------------------------------------------------------------------
    // Binary search; null for a null name or no match. Names compare byte-wise.
    NiExtraData* FindExtraData(const char* pcName) const;
    // Adds in name order. False for null and for a name already present, in which case
    // the reference taken is given back (an extra data nobody else holds is destroyed).
    // An unnamed extra data sorts first and, like a name, may be present once.
    bool AddExtraData(NiExtraData* pkExtra);
    // The same, taking over the caller's reference.
    bool AddExtraData(NiPointer<NiExtraData>&& spExtra);
    // False when either is null or the extra data carries another name; an unnamed one
    // is given the name first.
    bool AddExtraDataWithName(const char* pcName, NiExtraData* pkExtra);
    // An unnamed extra data first gets a name made from its class name and the count,
    // "NiStringED002" for a string extra data added to an object holding two.
    bool AddExtraDataAutoNamed(NiExtraData* pkExtra);
    // The same, taking over the caller's reference.
    bool AddExtraDataAutoNamed(NiPointer<NiExtraData>&& spExtra);
    // Room for exactly `uiCapacity` entries. False for 0 and below the count.
    bool SetExtraDataCapacity(std::uint32_t uiCapacity);
    bool RemoveExtraData(const char* pcName);
    bool RemoveExtraDataAt(std::uint32_t uiIndex);
    void RemoveAllExtraData();
    std::uint32_t GetExtraDataCount() const { return m_uiExtraCount; }
    std::uint32_t GetExtraDataCapacity() const { return m_uiExtraCapacity; }
    // Null for an index not below the count.
    NiExtraData* GetExtraDataAt(std::uint32_t uiIndex) const;

    // --- Controllers -----------------------------------------------------------------
    NiTimeController* GetControllers() const { return m_spControllers; }
    // The controller goes first; the old first becomes its next.
    void AddController(NiTimeController* pkController);
    // Unlinks the controller wherever it is in the chain and drops the chain's reference.
    void RemoveController(NiTimeController* pkController);
    bool HasController(const NiTimeController* pkController) const;
    // The first controller of that kind or a kind derived from it.
    NiTimeController* FindControllerOfType(const NiTypeObject& kType) const;
    // Replaces the head of the chain as it stands.
    void SetControllers(NiTimeController* pkController);
    // The same, taking over the caller's reference.
    void SetControllers(NiPointer<NiTimeController>&& spController);
    void ReleaseControllers();

    // --- NiObject --------------------------------------------------------------------
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool TakesLinkedReferences() const override { return true; }
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;
    void CompleteLoad(NiObjectStream& kStream) override;

protected:
    // The name by the context's policy, a copy of every extra data that copies on clone,
    // and a copy of the controller chain.
    void FillClone(NiObjectNET* pkClone, NiCloneContext& kContext);

private:
    // Index of the first entry whose name is not below `pcName`; `rbFound` tells whether
    // it has that name.
    std::uint32_t LowerBound(const char* pcName, bool& rbFound) const;

    BrString m_kName;
    NiPointer<NiTimeController> m_spControllers;
    NiPointer<NiExtraData>* m_pspExtra = nullptr;
    std::uint32_t m_uiExtraCount = 0;
    std::uint32_t m_uiExtraCapacity = 0;
};
