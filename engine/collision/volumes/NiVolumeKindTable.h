#pragma once
// The storage behind the volume dispatch tables (NiVolumeTestTable, NiVolumeContactTable):
// one pair entry per ordered pair of volume kinds, at kind A * KIND_COUNT + kind B, and one
// triangle entry per kind. A kind outside 0 to KIND_COUNT - 1, or an entry never set, finds
// null.

template <class PairEntry, class TriangleEntry>
class NiVolumeKindTable {
public:
    // NiCollisionVolume's kinds, the old sphere record included.
    static constexpr int KIND_COUNT = 6;

    void SetPair(int iKindA, int iKindB, PairEntry pfnEntry) { m_apfnPairs[Slot(iKindA, iKindB)] = pfnEntry; }
    void SetTriangle(int iKind, TriangleEntry pfnEntry) { m_apfnTriangles[iKind] = pfnEntry; }

    void Clear() {
        for (PairEntry& pfnEntry : m_apfnPairs) pfnEntry = nullptr;
        for (TriangleEntry& pfnEntry : m_apfnTriangles) pfnEntry = nullptr;
    }

    PairEntry FindPair(int iKindA, int iKindB) const {
        if (!IsKind(iKindA) || !IsKind(iKindB)) return nullptr;
        return m_apfnPairs[Slot(iKindA, iKindB)];
    }
    TriangleEntry FindTriangle(int iKind) const { return IsKind(iKind) ? m_apfnTriangles[iKind] : nullptr; }

private:
    static constexpr bool IsKind(int iKind) { return iKind >= 0 && iKind < KIND_COUNT; }
    static constexpr int Slot(int iKindA, int iKindB) { return iKindA * KIND_COUNT + iKindB; }

    PairEntry m_apfnPairs[KIND_COUNT * KIND_COUNT] = {};
    TriangleEntry m_apfnTriangles[KIND_COUNT] = {};
};
