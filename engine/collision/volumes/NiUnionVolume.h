#pragma once
// Kind 4: the union of its children, which it owns. Record: u32 child count, then each
// child's complete record (kind and fields).
//
// The hit child is the position of the child that gave the union's last positive test;
// the tests write it.

#include "engine/collision/volumes/NiCollisionVolume.h"
#include "engine/core/containers/NiTArray.h"

#include <cstdint>

class NiUnionVolume : public NiCollisionVolume {
public:
    // Unions read inside unions are refused beyond this many levels (the outermost union
    // counts as one), so that a crafted file cannot nest them until the stack runs out.
    static constexpr unsigned int MAX_NESTING = 16;

    // No children, hit child 0.
    NiUnionVolume() = default;
    ~NiUnionVolume() override;

    std::uint32_t GetChildCount() const { return m_kChildren.GetSize(); }
    // Null at and past the count.
    NiCollisionVolume* GetChild(std::uint32_t uiIndex) const { return m_kChildren.GetAt(uiIndex); }
    // Appends the child, which the union owns from now on; null and a child it already
    // owns are ignored.
    void AddChild(NiCollisionVolume* pkChild);
    // Deletes every child.
    void RemoveAllChildren();
    void SetHitChild(int iHitChild) { m_iHitChild = iHitChild; }
    // The position of the first child the test answers true for, -1 when none does.
    template <class Test>
    int FirstChildWhere(Test&& kTest) const {
        for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
            NiCollisionVolume* pkChild = GetChild(i);
            if (pkChild && kTest(*pkChild)) return static_cast<int>(i);
        }
        return -1;
    }
    // Whether a child was found (iHit at or above 0); if so it becomes the hit child.
    bool KeepHitChild(int iHit) {
        if (iHit < 0) return false;
        m_iHitChild = iHit;
        return true;
    }

    // A child count the rest of the file cannot hold, a child that cannot be read or
    // unions nested past MAX_NESTING mark the load damaged.
    bool ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) const override;
    int GetKind() const override { return UNION_BV; }
    int GetHitChild() const override { return m_iHitChild; }
    // Child i from the model's child i; with children of different count only those both
    // unions hold are updated.
    void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) override;
    NiCollisionVolume* CreateDefault() const override;
    // Clones of the children in order; the clone's hit child is 0.
    NiCollisionVolume* Clone() const override;
    // The children become copies of the other's (made as defaults of their kinds, then
    // copied); the hit child stays.
    void CopyFrom(const NiCollisionVolume& kOther) override;
    // The same count and child i equal to the other's child i, in order.
    bool Equals(const NiCollisionVolume& kOther) const override;
    // "<label> = UNION_BV", then each child's lines labelled "   child <i>".
    void Describe(const char* pcLabel, NiDescription& kLines) const override;

private:
    NiTPlainArray<NiCollisionVolume> m_kChildren{2, 1};
    int m_iHitChild = 0;
};
