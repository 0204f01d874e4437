/*
 * Keeps the streams, index buffer and vertex format that one geometry's draws use. Stream records
 * go back through the owning group, while the index buffer and declaration are references held
 * here. FVF and declaration exclude each other: setting either clears the other.
 */
#include "engine/render/NiDX9GeometryBufferData.h"

#include "engine/render/NiDX9GeometryGroup.h"

#include <algorithm>

NiDX9GeometryBufferData::~NiDX9GeometryBufferData() {
    ReleaseStreams();
    ReleaseIndexBuffer();
    m_spDeclaration.Reset();
}

// Colors with two texture sets give 0x00400000 | 0x02000000 = 0x02400000. The set count has six
// bits, so 64 would become 0.
std::uint32_t NiDX9GeometryBufferData::MakeVertexFormatKey(bool bColors, bool bNormals, std::uint32_t uiTextureSets) {
    return (bColors ? KEY_COLORS : 0u) | (bNormals ? KEY_NORMALS : 0u) |
           ((uiTextureSets << KEY_TEXTURE_SHIFT) & KEY_TEXTURE_MASK);
}

void NiDX9GeometryBufferData::SetFVF(std::uint32_t uiFVF) {
    m_uiFVF = uiFVF;
    m_spDeclaration.Reset();
}

void NiDX9GeometryBufferData::SetVertexDeclaration(gfx::GfxVertexDeclaration* pkDeclaration) {
    m_spDeclaration = gfx::GfxPtr<gfx::GfxVertexDeclaration>::Share(pkDeclaration);
    m_uiFVF = 0;
}

void NiDX9GeometryBufferData::SetStreamCount(std::uint32_t uiCount) {
    // Runs while the old count stands, because Slots, GetStream and SetStream all depend on it.
    for (std::uint32_t i = uiCount; i < m_uiStreamCount; ++i) {
        if (m_pkGroup) {
            m_pkGroup->ReleaseStreamBuffer(this, i);
        }
        Slots()[i].m_pkStream = nullptr;
    }
    if (uiCount == m_uiStreamCount) return;
    const StreamSlot* pkOld = Slots();
    std::unique_ptr<StreamSlot[]> spHeap = uiCount > kInlineStreams ? std::make_unique<StreamSlot[]>(uiCount) : nullptr;
    StreamSlot* pkNew = spHeap ? spHeap.get() : m_akInlineSlots;
    const std::uint32_t uiKept = std::min(uiCount, m_uiStreamCount);
    // If both counts fit inline, the arrays are the same and the kept slots are already in place.
    if (pkNew != pkOld) std::copy(pkOld, pkOld + uiKept, pkNew);
    std::fill(pkNew + uiKept, pkNew + uiCount, StreamSlot());
    // Frees the old heap slots, so it must follow the copy; the count changes with it because
    // Slots picks the array by count.
    m_spHeapSlots = std::move(spHeap);
    m_uiStreamCount = uiCount;
}

void NiDX9GeometryBufferData::ReleaseStreams() {
    for (std::uint32_t i = 0; i < m_uiStreamCount; ++i) {
        if (m_pkGroup) m_pkGroup->ReleaseStreamBuffer(this, i);
        Slots()[i].m_pkStream = nullptr;
    }
}

void NiDX9GeometryBufferData::SetIndexBuffer(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiSize) {
    m_spIB = gfx::GfxPtr<gfx::GfxIndexBuffer>::Share(pkBuffer);
    m_uiIndexBufferSize = pkBuffer ? uiSize : 0;
}

void NiDX9GeometryBufferData::ReleaseIndexBuffer() {
    m_spIB.Reset();
    m_uiIndexBufferSize = 0;
}
