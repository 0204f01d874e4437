#pragma once
// The creators behind NiCollisionVolume::CreateFromStream, one per stream kind 0 to 5.
// The collision library fills the table at start-up and clears it at shut-down; until
// then volumes cannot be read.

#include <cstdint>

class NiCollisionVolume;
class NiObjectStream;

class NiVolumeCreateTable {
public:
    // Makes a volume and reads its record after the kind; the caller owns it.
    using CreateFunction = NiCollisionVolume* (*)(NiObjectStream& kStream);

    // Kinds 0 sphere, 1 box, 2 capsule, 3 the old record that becomes a sphere, 4 union,
    // 5 half-space.
    static void Fill();
    static void Clear();

    // Null for a kind outside the table or without a creator.
    static CreateFunction Find(std::uint32_t uiKind);
    // Ignored for a kind outside the table.
    static void Set(std::uint32_t uiKind, CreateFunction pfnCreate);

private:
    static constexpr std::uint32_t SIZE = 6;
    static CreateFunction ms_apfnCreators[SIZE];
};
