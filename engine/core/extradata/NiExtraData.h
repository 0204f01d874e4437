#pragma once
// A small named value attached to a named object; the kinds derive from it. A plain
// NiExtraData is shared, not copied, when its owner is copied.
//
// In files older than 5.0.0.11 extra data have no names: an owner links the first of a
// chain and each element links the next. Between the resolve and complete passes of such
// a load each element holds that next link until its owner's CompleteLoad takes it out.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiExtraData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // First version whose extra data carry names instead of chain links.
    static constexpr std::uint32_t NAMED_VERSION = 0x0500000B;

    NiExtraData() = default;
    ~NiExtraData() override;

    // Null when unnamed.
    const char* GetName() const { return m_pcName; }
    // Null or "" leaves no name; any other text is copied.
    void SetName(const char* pcName);

    virtual bool ShouldSave() const { return true; }
    virtual bool ShouldCopyOnClone() const { return true; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

    // The next element of an old file's chain, valid only during that load; taken out
    // (and cleared) by the owner.
    NiExtraData* TakeLoadChainNext();

    // Owned texts: a copy (null for null) and byte-wise equality with both null equal.
    static char* CopyText(const char* pcText);
    static bool SameText(const char* pcA, const char* pcB);

protected:
    void FillClone(NiExtraData* pkClone, NiCloneContext& kContext);
    // The description line "label = (a,b,c,d)" of four values, each "%5.3f".
    static char* DescribeFourFloats(const char* pcLabel, const float* pfValues);

private:
    char* m_pcName = nullptr;
    NiExtraData* m_pkLoadChainNext = nullptr;
};
