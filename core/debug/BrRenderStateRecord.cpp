/*
 * Reduces a property set to a comparable state with a sort key, and files each frame's geometry
 * under it. A slot pairs one geometry data with a chain of entries from the batcher's pool, and a
 * hash table leads from the data's address to its slot. Slots in use run from 0 without gaps and
 * have non-empty chains, so the table must be redone whenever slots move. Drawing empties slots
 * and table together.
 */
#include "core/debug/BrRenderStateRecord.h"

#include "core/debug/BrRenderBatcher.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/renderer/NiRenderer.h"

#include <algorithm>
#include <cstdint>

BrRenderStateRecord::State BrRenderStateRecord::StateOf(const NiActiveProperties* pkProperties) {
    State kState;
    if (!pkProperties) return kState;
    if (const NiTexturingProperty* pkTexturing = pkProperties->GetTexturing()) {
        kState.m_pkBaseTexture = pkTexturing->GetBaseTexture();
    }
    if (const NiAlphaProperty* pkAlpha = pkProperties->GetAlpha()) {
        const bool bBlending = pkAlpha->GetAlphaBlending();
        const bool bTesting = pkAlpha->GetAlphaTesting();
        kState.m_ucAlphaBlending = bBlending ? 1 : 0;
        kState.m_ucAlphaTesting = bTesting ? 1 : 0;
        // The flag counts only while blending and testing are both on, so geometries that differ
        // only in an idle flag share a record.
        kState.m_ucNoSorter = bBlending && bTesting && pkAlpha->GetNoSorter() ? 1 : 0;
    }
    if (const NiZBufferProperty* pkZBuffer = pkProperties->GetZBuffer()) {
        kState.m_ucDepthReadOnly = pkZBuffer->GetZBufferTest() && !pkZBuffer->GetZBufferWrite() ? 1 : 0;
    }
    return kState;
}

std::uint32_t BrRenderStateRecord::GetSortKey() const {
    // A higher bit outweighs all lower ones together: tested and blended gives 0x30, after blended
    // alone at 0x20 and before depth read-only at 0x80.
    std::uint32_t uiKey = 0;
    if (m_kState.m_ucAlphaTesting) uiKey |= KEY_ALPHA_TESTING;
    if (m_kState.m_ucAlphaBlending) uiKey |= KEY_ALPHA_BLENDING;
    if (m_kState.m_ucNoSorter) uiKey |= KEY_NO_SORTER;
    if (m_kState.m_ucDepthReadOnly) uiKey |= KEY_DEPTH_READ_ONLY;
    return uiKey;
}

namespace {

std::uint32_t SlotTableHome(const NiGeometryData* pkData, std::uint32_t uiBits) {
    // Fibonacci hashing of the address; its low bits are alignment and say nothing.
    const auto ulAddress = reinterpret_cast<std::uintptr_t>(pkData) >> 4;
    // Keeps the top bits of the 64-bit product: for 9 bits it shifts by 55, giving a home from 0
    // to 511.
    return static_cast<std::uint32_t>((ulAddress * 0x9E3779B97F4A7C15ull) >> (64 - uiBits));
}

}  // namespace

std::uint32_t BrRenderStateRecord::FindSlot(const NiGeometryData* pkData) const {
    // The probe ends because at most 200 of the 512 entries are filled, so it must meet an empty
    // one.
    for (std::uint32_t uiHome = SlotTableHome(pkData, SLOT_TABLE_BITS);; uiHome = (uiHome + 1) % SLOT_TABLE_SIZE) {
        const std::uint32_t uiEntry = m_aucSlotTable[uiHome];
        if (uiEntry == 0) return m_uiEntryCount;
        if (m_apkSlotData[uiEntry - 1] == pkData) return uiEntry - 1;
    }
}

// The slot's data must already be in m_apkSlotData and not yet in the table, as no duplicate is
// looked for.
void BrRenderStateRecord::RememberSlot(std::uint32_t uiSlot) {
    std::uint32_t uiHome = SlotTableHome(m_apkSlotData[uiSlot], SLOT_TABLE_BITS);
    while (m_aucSlotTable[uiHome] != 0) uiHome = (uiHome + 1) % SLOT_TABLE_SIZE;
    m_aucSlotTable[uiHome] = static_cast<std::uint8_t>(uiSlot + 1);
}

void BrRenderStateRecord::ForgetSlots() {
    std::fill_n(m_aucSlotTable, SLOT_TABLE_SIZE, std::uint8_t{0});
}

void BrRenderStateRecord::RebuildSlotTable() {
    // Clearing single entries would not do: a gap would cut the probe path to data placed beyond
    // it.
    ForgetSlots();
    for (std::uint32_t uiSlot = 0; uiSlot < m_uiEntryCount; ++uiSlot) RememberSlot(uiSlot);
}

bool BrRenderStateRecord::AddGeometry(NiGeometry* pkGeometry) {
    const NiGeometryData* pkData = pkGeometry->GetModelData();
    const std::uint32_t uiSlot = FindSlot(pkData);
    // Data already filed finds a slot below 200, so a full record refuses only new data, and does
    // so before an entry is taken.
    if (uiSlot == MAX_ENTRY_SLOTS) return false;
    BrRenderFrameEntry* pkEntry = BrRenderBatcher::TakeFrameEntry();
    if (!pkEntry) return false;
    pkEntry->m_pkGeometry = pkGeometry;
    if (uiSlot < m_uiEntryCount) {
        pkEntry->m_pkNext = m_apkEntries[uiSlot];
    } else {
        pkEntry->m_pkNext = nullptr;
        m_apkSlotData[uiSlot] = pkData;
        ++m_uiEntryCount;
        RememberSlot(uiSlot);
    }
    m_apkEntries[uiSlot] = pkEntry;
    return true;
}

std::uint32_t BrRenderStateRecord::RemoveGeometry(const NiGeometry* pkGeometry) {
    std::uint32_t uiRemoved = 0;
    bool bSlotsMoved = false;
    std::uint32_t uiSlot = 0;
    while (uiSlot < m_uiEntryCount) {
        BrRenderFrameEntry** ppkLink = &m_apkEntries[uiSlot];
        while (*ppkLink) {
            if ((*ppkLink)->m_pkGeometry == pkGeometry) {
                *ppkLink = (*ppkLink)->m_pkNext;
                ++uiRemoved;
            } else {
                ppkLink = &(*ppkLink)->m_pkNext;
            }
        }
        if (m_apkEntries[uiSlot]) {
            ++uiSlot;
        } else {
            // The last slot moves in and uiSlot stays put, so the moved chain is searched next:
            // with three slots and slot 0 emptied, slot 2 becomes slot 0 and the count 2.
            --m_uiEntryCount;
            m_apkEntries[uiSlot] = m_apkEntries[m_uiEntryCount];
            m_apkSlotData[uiSlot] = m_apkSlotData[m_uiEntryCount];
            m_apkEntries[m_uiEntryCount] = nullptr;
            bSlotsMoved = true;
        }
    }
    if (bSlotsMoved) RebuildSlotTable();
    return uiRemoved;
}

void BrRenderStateRecord::DrawEntries() {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    for (std::uint32_t uiSlot = 0; uiSlot < m_uiEntryCount; ++uiSlot) {
        for (const BrRenderFrameEntry* pkEntry = m_apkEntries[uiSlot]; pkEntry; pkEntry = pkEntry->m_pkNext) {
            pkEntry->m_pkGeometry->RenderImmediate(pkRenderer);
        }
        m_apkEntries[uiSlot] = nullptr;
    }
    // With no slot in use the table is already empty, so idle records skip the fill.
    if (m_uiEntryCount > 0) ForgetSlots();
    m_uiEntryCount = 0;
}
