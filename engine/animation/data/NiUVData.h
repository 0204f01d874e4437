#pragma once
// The keys of a texture-coordinate controller: four float-key groups (U offset, V offset,
// U tiling, V tiling) and the transform last applied to the coordinates. The coordinates
// are edited in place by the change from that transform, so it belongs with the data:
// controllers sharing one data share it too. Copies share the object.
//
// File form: for each group, in group order, u32 key count; when non-zero, u32 key kind
// and the float keys.

#include "engine/animation/data/NiKeyArrayHolder.h"
#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiUVData : public NiObject {
public:
    NI_DECLARE_TYPE

    enum Group : std::uint32_t { U_OFFSET = 0, V_OFFSET = 1, U_TILING = 2, V_TILING = 3, GROUP_COUNT = 4 };

    // The coordinates as last edited, measured from the untouched ones.
    struct Transform {
        float m_fUOffset = 0.0f;
        float m_fVOffset = 0.0f;
        float m_fUTiling = 1.0f;
        float m_fVTiling = 1.0f;
    };

    NiUVData();

    static NiObject* CreateObject();
    // The data are shared, never copied.
    NiObject* MakeClone(NiCloneContext&) override { return this; }

    // A group's keys; null and 0 for an empty group or a group past the four.
    NiAnimKey* GetKeys(Group eGroup, std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const;
    // Frees the group's keys and adopts these; a null array or a count of 0 empties it.
    void SetKeys(Group eGroup, NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind);
    const NiKeyArrayHolder& GetGroup(Group eGroup) const { return m_akGroups[eGroup]; }
    // The stream group an object may belong to stays reachable beside the key groups.
    using NiObject::GetGroup;

    const Transform& GetLastApplied() const { return m_kLastApplied; }
    // A tiling of 0 is never kept (the next edit divides by it): that axis keeps its tiling.
    void SetLastApplied(const Transform& kTransform);
    // Offsets 0, tilings 1: the coordinates as they are in the geometry.
    void ResetLastApplied() { m_kLastApplied = Transform(); }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    NiKeyArrayHolder m_akGroups[GROUP_COUNT];
    Transform m_kLastApplied;
};
