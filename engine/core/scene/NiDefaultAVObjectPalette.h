#pragma once
// The palette that remembers what it found: a name asked for is searched in the scene
// root's tree once and kept. It holds plain pointers; the scene keeps its objects alive
// and whoever replaces or frees them updates the palette.

#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/scene/NiAVObjectPalette.h"

#include <cstdint>

class NiDefaultAVObjectPalette : public NiAVObjectPalette {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint32_t MAP_BUCKETS = 37;

    explicit NiDefaultAVObjectPalette(NiAVObject* pkRoot = nullptr);
    ~NiDefaultAVObjectPalette() override;

    // A stored name gives its stored object, which may be null. Any other name is
    // searched in the root's tree (ignoring case, depth first); a find is kept, and so
    // is a miss while misses are remembered.
    NiAVObject* FindObject(const char* pcName) override;
    // Null removes the name unless misses are remembered.
    void StoreObject(const char* pcName, NiAVObject* pkObject) override;
    void SetSceneRoot(NiAVObject* pkRoot) override { m_pkScene = pkRoot; }
    NiAVObject* GetSceneRoot() const override { return m_pkScene; }

    bool GetRememberMisses() const { return m_bRememberMisses; }
    void SetRememberMisses(bool bRemember) { m_bRememberMisses = bRemember; }
    std::uint32_t GetCount() const { return m_kHash.GetCount(); }
    // The stored entry alone, without a search; false when the name is not stored.
    bool GetStored(const char* pcName, NiAVObject*& rpkObject) const { return m_kHash.GetAt(pcName, rpkObject); }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

private:
    NiTStringPointerMap<NiAVObject*> m_kHash;
    NiAVObject* m_pkScene = nullptr;
    bool m_bRememberMisses = false;
};
