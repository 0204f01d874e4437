#pragma once
// The base of the key-data objects that own one key array (float, position, rotation,
// colour and bool data). Interpolators share them by counted reference.
//
// File form: u32 count; when the count is non-zero, u32 kind and the keys.

#include "engine/animation/data/NiKeyArrayHolder.h"
#include "engine/core/object/NiObject.h"

class NiSingleKeyData : public NiObject {
public:
    // Frees the current array, then adopts the new one; a null array or a count of 0
    // leaves the object empty.
    void ReplaceKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) { m_kKeys.Replace(pkKeys, uiCount, eKind); }
    NiAnimKey* GetKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
        return m_kKeys.GetKeys(ruiCount, reKind, rucStride);
    }
    const NiKeyArrayHolder& GetArray() const { return m_kKeys; }
    std::uint32_t GetNumKeys() const { return m_kKeys.GetCount(); }

    // A new object of this class holding the keys in [fStart, fEnd], moved to begin at 0.
    NiSingleKeyData* MakeRangeCopy(float fStart, float fEnd) const;
    void EnsureKeysAt(float fStart, float fEnd) { m_kKeys.EnsureKeysAt(fStart, fEnd); }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    explicit NiSingleKeyData(KeyContent eContent) : m_kKeys(eContent) {}
    void FillClone(NiSingleKeyData* pkClone, NiCloneContext& kContext);
    // An empty object of the concrete class.
    virtual NiSingleKeyData* CreateEmpty() const = 0;

    NiKeyArrayHolder m_kKeys;
};

// The body every single-array class shares: its type, stream creator, clone and empty copy.
#define NI_DECLARE_SINGLE_KEY_DATA(classname, content)                   \
public:                                                                  \
    NI_DECLARE_TYPE                                                      \
    classname() : NiSingleKeyData(content) {}                            \
    static NiObject* CreateObject();                                     \
    NiObject* MakeClone(NiCloneContext& kContext) override;              \
    classname* MakeRangeCopy(float fStart, float fEnd) const {           \
        return static_cast<classname*>(NiSingleKeyData::MakeRangeCopy(fStart, fEnd)); \
    }                                                                    \
                                                                         \
protected:                                                               \
    NiSingleKeyData* CreateEmpty() const override { return new classname(); }

#define NI_IMPLEMENT_SINGLE_KEY_DATA(classname) \
    NI_IMPLEMENT_TYPE(classname, NiObject);     \
    NI_IMPLEMENT_CREATE_AND_CLONE(classname)
