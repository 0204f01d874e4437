#pragma once
// The vertex arrays of a drawable leaf, shared by every clone of the leaf and stored in
// NIF files as an object of its own.
//
// Who may change the arrays and what the renderer must upload again is agreed through one
// word: its low 12 bits are dirty bits that writers set and the renderer clears, its top
// four bits the consistency (mutable, static or volatile). Keep flags tell a renderer that
// uploaded static data which arrays it must not free.
//
// Arrays passed in are taken over and must come from new[] of their element type. Arrays
// read from a file may instead be carved from the file's block-allocation group; such an
// array is given back to the group, never freed on its own.

#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/system/NiSystem.h"

#include <cstdint>
#include <new>
#include <type_traits>

class NiAdditionalGeometryData;

class NiGeometryData : public NiObject {
public:
    NI_DECLARE_TYPE

    // Dirty bits: set by whoever changes an array, cleared by the renderer.
    static constexpr std::uint16_t DIRTY_VERTICES = 0x001;
    static constexpr std::uint16_t DIRTY_NORMALS = 0x002;
    static constexpr std::uint16_t DIRTY_COLORS = 0x004;
    static constexpr std::uint16_t DIRTY_TEXTURES = 0x008;
    static constexpr std::uint16_t DIRTY_MASK = 0x0FFF;

    // Consistency, the top four bits of the same word.
    static constexpr std::uint16_t MUTABLE = 0x0000;
    static constexpr std::uint16_t STATIC = 0x4000;
    static constexpr std::uint16_t VOLATILE = 0x8000;
    static constexpr std::uint16_t CONSISTENCY_MASK = 0xF000;

    // Keep flags.
    static constexpr std::uint8_t KEEP_XYZ = 0x01;
    static constexpr std::uint8_t KEEP_NORM = 0x02;
    static constexpr std::uint8_t KEEP_COLOR = 0x04;
    static constexpr std::uint8_t KEEP_UV = 0x08;
    static constexpr std::uint8_t KEEP_INDICES = 0x10;
    static constexpr std::uint8_t KEEP_BONEDATA = 0x20;

    // The layout word: bits 0-5 the texture-set count, 6-11 kept but not interpreted,
    // 12-15 the normal layout (non-zero: binormals and tangents follow the normals).
    static constexpr std::uint16_t TEXTURE_SET_MASK = 0x003F;
    static constexpr std::uint16_t LAYOUT_KEPT_MASK = 0x0FC0;
    static constexpr std::uint16_t NORMAL_LAYOUT_MASK = 0xF000;
    static constexpr std::uint16_t NBT_LAYOUT = 0x1000;

    // File versions at which the stored layout changed.
    static constexpr std::uint32_t BOOL_PRESENCE_VERSION = 0x04010000;   // 4.1.0.0
    static constexpr std::uint32_t DIRTY_WORD_VERSION = 0x0500000A;      // 5.0.0.10
    static constexpr std::uint32_t LAYOUT_FIRST_VERSION = 0x0A000002;    // 10.0.0.2
    static constexpr std::uint32_t KEEP_FLAGS_VERSION = 0x0A000110;      // 10.0.1.16
    static constexpr std::uint32_t OWN_GROUP_VERSION = 0x0A010072;       // 10.1.0.114
    static constexpr std::uint32_t ADDITIONAL_DATA_VERSION = 0x0A030007; // 10.3.0.7

    NiGeometryData();
    // Takes the arrays over (any may be null); the bound is fitted to the positions.
    NiGeometryData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                   NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout);
    ~NiGeometryData() override;

    // --- Virtual operations, in slot order ------------------------------------------------

    // Nothing here; kinds with an active count store it.
    virtual void SetActiveVertexCount(std::uint16_t usActive);
    // The vertices in use: the vertex count here.
    virtual std::uint16_t GetActiveVertexCount() const;
    // Smooth normals from the kind's primitives; lines and particles have none.
    virtual void RecomputeNormals() = 0;

    // --- Arrays ---------------------------------------------------------------------------

    // Swaps in whole arrays: each old one not given again (in any slot) is given up, the
    // new ones are taken over. The bound is fitted again over the active vertices; the
    // dirty word stays.
    void ReplaceArrays(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                       NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout);
    // Makes the normal array when there is none; with bZero the whole array becomes 0.
    void CreateNormals(bool bZero);

    std::uint16_t GetVertexCount() const { return m_usVertices; }
    NiVec3* GetVertices() const { return m_pkVertex; }
    // Normals, then binormals and tangents when the normal layout says so.
    NiVec3* GetNormals() const { return m_pkNormal; }
    NiRgba* GetColors() const { return m_pkColor; }
    NiVec2* GetTextures() const { return m_pkTexture; }
    // Start of texture set `uiIndex`; null without texture coordinates or past the sets.
    NiVec2* GetUVSet(std::uint32_t uiIndex) const;
    std::uint16_t GetTextureSets() const { return m_usDataFlags & TEXTURE_SET_MASK; }
    std::uint16_t GetNormalLayout() const { return m_usDataFlags & NORMAL_LAYOUT_MASK; }
    bool HasBinormalsAndTangents() const { return GetNormalLayout() != 0; }
    // Vertex count, or three times it with binormals and tangents.
    std::uint32_t GetNormalEntryCount() const;
    std::uint16_t GetDataFlags() const { return m_usDataFlags; }
    void SetDataFlags(std::uint16_t usFlags) { m_usDataFlags = usFlags; }

    const NiSphereBound& GetBound() const { return m_kBound; }
    void SetBound(const NiSphereBound& kBound) { m_kBound = kBound; }

    // The whole dirty and consistency word.
    std::uint16_t GetDirtyFlags() const { return m_usDirtyFlags; }
    void SetDirtyFlags(std::uint16_t usFlags) { m_usDirtyFlags = usFlags; }
    void MarkDirty(std::uint16_t usBits) { m_usDirtyFlags |= static_cast<std::uint16_t>(usBits & DIRTY_MASK); }
    void ClearDirty() { m_usDirtyFlags &= CONSISTENCY_MASK; }
    std::uint16_t GetConsistency() const { return m_usDirtyFlags & CONSISTENCY_MASK; }
    // Replaces the top four bits, keeping the dirty bits.
    void SetConsistency(std::uint16_t usConsistency) {
        m_usDirtyFlags = static_cast<std::uint16_t>((m_usDirtyFlags & DIRTY_MASK) | (usConsistency & CONSISTENCY_MASK));
    }
    std::uint8_t GetKeepFlags() const { return m_ucKeepFlags; }
    void SetKeepFlags(std::uint8_t ucFlags) { m_ucKeepFlags = ucFlags; }
    std::uint8_t GetCompressFlags() const { return m_ucCompressFlags; }
    void SetCompressFlags(std::uint8_t ucFlags) { m_ucCompressFlags = ucFlags; }

    NiAdditionalGeometryData* GetAdditionalGeometryData() const;
    void SetAdditionalGeometryData(NiAdditionalGeometryData* pkData);

    // Identifies the data to caches that must not keep pointers.
    std::uint16_t GetID() const { return m_usID; }
    // The identifier the next data object will take.
    static std::uint16_t PeekNextID();

    // The renderer's own record of the data; the renderer builds and releases it.
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    // -1, 0 or 1 ordering vertex i against vertex j over the parts the mask selects:
    // bit 0 positions, bit 1 normals, bit 2 colours, bit 3 every texture set.
    int CompareVertices(std::uint16_t usI, std::uint16_t usJ, std::uint32_t uiMask) const;
    // Two new arrays of vertex-count entries, freed by the caller with delete[]: the
    // vertex indices sorted by CompareVertices, and the rank of each vertex in that order.
    void SortVertices(std::uint16_t*& rpusOrder, std::uint16_t*& rpusRank, std::uint32_t uiMask) const;

    // --- NiObject -----------------------------------------------------------------------

    // Data are shared, never copied by cloning.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The dirty word is not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // A group this data took no array from is forgotten once the load is done: the
    // stream frees such groups, or another holder may.
    void CompleteLoad(NiObjectStream& kStream) override;
    std::uint32_t GetGroupBlockSize() const override;
    NiStreamGroup* GetGroup() const override { return m_pkGroup; }
    void SetGroup(NiStreamGroup* pkGroup) override;

    // Held while the identifier counter is read and advanced.
    static NiEngineLock& GetDataListLock();

protected:
    // Which arrays live in the group: one bit each, kinds add theirs from GROUP_KIND_FIRST.
    static constexpr std::uint32_t GROUP_VERTEX = 0x01;
    static constexpr std::uint32_t GROUP_NORMAL = 0x02;
    static constexpr std::uint32_t GROUP_COLOR = 0x04;
    static constexpr std::uint32_t GROUP_TEXTURE = 0x08;
    static constexpr std::uint32_t GROUP_KIND_FIRST = 0x10;

    // Storage for `uiCount` elements: carved from the group while it has room at a
    // suitable offset (the array's bit is then recorded), else from new[]. Not cleared: the
    // reader writes every element (a short read writes zeros). Null for a count of 0.
    template <class T>
    T* AllocateArray(std::uint32_t uiCount, std::uint32_t uiGroupBit);
    // Gives the array back to the group (one use) or frees it; the pointer becomes null.
    template <class T>
    void FreeArray(T*& rpArray, std::uint32_t uiGroupBit);
    bool IsInGroup(std::uint32_t uiGroupBit) const { return (m_uiGroupArrays & uiGroupBit) != 0; }

    // Reads a presence word: a u32 in files before 4.1.0.0, a bool after.
    static bool ReadPresence(NiObjectStream& kStream);
    // The arrays (GROUP_VERTEX, GROUP_NORMAL, GROUP_COLOR bits) the last read found
    // present but could not make, the data having no vertices; kinds that grow their
    // arrays later make them from this.
    std::uint32_t GetPresentButEmpty() const { return m_ucPresentButEmpty; }
    // Only the count: kinds whose arrays outnumber their active vertices set it after
    // fitting the bound over the active ones.
    void SetVertexCount(std::uint16_t usVertices) { m_usVertices = usVertices; }

private:
    void* TakeFromGroup(std::uint32_t uiBytes, std::size_t uiAlignment, std::uint32_t uiGroupBit);
    bool GiveBackToGroup(std::uint32_t uiGroupBit);
    void FreeAllArrays();
    void TakeNextID();
    void FitBound();
    bool ReadArrays(NiObjectStream& kStream);

    NiStreamGroup* m_pkGroup = nullptr;
    std::uint16_t m_usVertices = 0;
    std::uint16_t m_usID = 0;
    NiSphereBound m_kBound;
    NiVec3* m_pkVertex = nullptr;
    NiVec3* m_pkNormal = nullptr;
    NiRgba* m_pkColor = nullptr;
    NiVec2* m_pkTexture = nullptr;
    std::uint16_t m_usDataFlags = 0;
    std::uint16_t m_usDirtyFlags = 0;
    std::uint8_t m_ucKeepFlags = 0;
    std::uint8_t m_ucCompressFlags = 0;
    std::uint8_t m_ucPresentButEmpty = 0;
    NiPointer<NiAdditionalGeometryData> m_spAdditionalGeomData;
    void* m_pvRendererData = nullptr;
    std::uint32_t m_uiGroupArrays = 0;

    static std::uint16_t ms_usNextID;
};

template <class T>
T* NiGeometryData::AllocateArray(std::uint32_t uiCount, std::uint32_t uiGroupBit) {
    if (uiCount == 0) return nullptr;
    const std::uint64_t ulBytes = static_cast<std::uint64_t>(uiCount) * sizeof(T);
    if (ulBytes <= 0xFFFFFFFFu) {
        if (void* pvArray = TakeFromGroup(static_cast<std::uint32_t>(ulBytes), alignof(T), uiGroupBit)) {
            return static_cast<T*>(pvArray);
        }
    }
    // The elements are trivially destructible, so the delete[] of FreeArray gives back
    // exactly this storage, as for an array made by new T[].
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
    return static_cast<T*>(::operator new[](static_cast<std::size_t>(uiCount) * sizeof(T)));
}

template <class T>
void NiGeometryData::FreeArray(T*& rpArray, std::uint32_t uiGroupBit) {
    if (!rpArray) return;
    if (IsInGroup(uiGroupBit)) {
        GiveBackToGroup(uiGroupBit);
    } else {
        delete[] rpArray;
    }
    rpArray = nullptr;
}
