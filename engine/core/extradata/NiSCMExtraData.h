#pragma once
// Per-object shader constants of one geometry, cached by the shader system: two record
// arrays (vertex program, pixel program), each entry a record word and the extra data it
// reads. Each array keeps a read position that a draw rewinds. The object lives only at
// run time: it is never written to a file and never copied with its owner, and no file
// can create one.

#include "engine/core/extradata/NiExtraData.h"

#include <cstdint>

class NiSCMExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE

    struct Entry {
        std::uint32_t m_uiRecord = 0;
        NiExtraData* m_pkData = nullptr;
    };
    enum Array : std::uint32_t { VERTEX = 0, PIXEL = 1, ARRAY_COUNT = 2 };

    // An array of capacity 0 is absent.
    NiSCMExtraData(const char* pcName, std::uint32_t uiVertexCapacity, std::uint32_t uiPixelCapacity);
    ~NiSCMExtraData() override;
    NiSCMExtraData(const NiSCMExtraData&) = delete;
    NiSCMExtraData& operator=(const NiSCMExtraData&) = delete;

    bool ShouldSave() const override { return false; }
    bool ShouldCopyOnClone() const override { return false; }

    std::uint32_t GetCapacity(Array eArray) const { return m_akArrays[eArray].m_uiCapacity; }
    std::uint32_t GetCount(Array eArray) const { return m_akArrays[eArray].m_uiCount; }
    // False when the array is full; the extra data is not held.
    bool Append(Array eArray, std::uint32_t uiRecord, NiExtraData* pkData);
    // Null past the count.
    const Entry* GetEntry(Array eArray, std::uint32_t uiIndex) const;

    std::uint32_t GetReadPosition(Array eArray) const { return m_akArrays[eArray].m_uiRead; }
    void SetReadPosition(Array eArray, std::uint32_t uiPosition) { m_akArrays[eArray].m_uiRead = uiPosition; }
    void RewindReadPositions();

private:
    struct Records {
        Entry* m_pkEntries = nullptr;
        std::uint32_t m_uiCapacity = 0;
        std::uint32_t m_uiCount = 0;
        std::uint32_t m_uiRead = 0;
    };
    Records m_akArrays[ARRAY_COUNT];
};
