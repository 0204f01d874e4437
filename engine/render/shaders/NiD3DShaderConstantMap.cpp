/*
 * Keeps a program's constant entries in the order they were added and writes them out in that
 * order. AddEntry hands out a blank entry to be filled in; Update later sends those that have data
 * to the vertex or pixel registers, a choice made once per call from the program's type.
 */
#include "engine/render/shaders/NiD3DShaderConstantMap.h"

#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

std::uint32_t NiD3DConstantMapEntry::GetAttributeTypeCode(std::uint32_t uiType) {
    return uiType < ATTRIB_COUNT ? uiType : 0;
}

NiD3DShaderConstantMap::~NiD3DShaderConstantMap() = default;

NiD3DConstantMapEntry* NiD3DShaderConstantMap::AddEntry() {
    // Each entry has its own allocation, so pointers handed out earlier stay good when the vector
    // grows.
    m_kEntries.push_back(std::make_unique<NiD3DConstantMapEntry>());
    return m_kEntries.back().get();
}

NiD3DConstantMapEntry* NiD3DShaderConstantMap::GetEntry(std::uint32_t uiIndex) const {
    return uiIndex < m_kEntries.size() ? m_kEntries[uiIndex].get() : nullptr;
}

std::uint32_t NiD3DShaderConstantMap::Update(NiD3DProgram* pkProgram, NiGeometry*, NiSkinInstance*,
                                             NiSkinPartition::Partition*, NiDX9GeometryBufferData*,
                                             const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                             const NiSphereBound&, std::uint32_t, bool) {
    if (!pkProgram) return 0;
    const bool bVertex = dynamic_cast<NiD3DVertexProgram*>(pkProgram) != nullptr;
    std::uint32_t uiResult = 0;
    for (const auto& spEntry : m_kEntries) {
        if (!spEntry->GetData()) continue;
        const bool bTaken = bVertex ? pkProgram->SetVertexShaderConstant(spEntry.get(), nullptr, 0)
                                    : pkProgram->SetPixelShaderConstant(spEntry.get(), nullptr, 0);
        // A refused write does not end the loop: later entries are still sent.
        if (!bTaken) uiResult = 1;
    }
    return uiResult;
}
