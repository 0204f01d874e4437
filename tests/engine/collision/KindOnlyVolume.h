#pragma once
// A volume that reports the kind it is given without being of a class the dispatch
// tables know: shows that odd kinds, and volumes claiming a kind they are not, answer no.

#include "engine/collision/volumes/NiCollisionVolume.h"

class KindOnlyVolume : public NiCollisionVolume {
public:
    explicit KindOnlyVolume(int iKind) : m_iKind(iKind) {}
    bool ReadFromStream(NiObjectStream&) override { return true; }
    void WriteToStream(NiObjectStream&) const override {}
    int GetKind() const override { return m_iKind; }
    void UpdateWorld(const NiCollisionVolume&, const NiXform&) override {}
    NiCollisionVolume* CreateDefault() const override { return new KindOnlyVolume(m_iKind); }
    NiCollisionVolume* Clone() const override { return new KindOnlyVolume(m_iKind); }
    void CopyFrom(const NiCollisionVolume&) override {}
    bool Equals(const NiCollisionVolume&) const override { return false; }
    void Describe(const char*, NiDescription&) const override {}

private:
    int m_iKind;
};
