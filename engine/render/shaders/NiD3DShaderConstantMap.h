#pragma once
// The constants a pass (or a whole shader) gives one of its programs, in order. Updating
// brings the program's constants up to date for one draw.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/shaders/NiD3DConstantMapEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiActiveProperties;
class NiD3DProgram;
class NiDX9GeometryBufferData;
class NiEffectState;
class NiGeometry;
class NiSkinInstance;
class NiSphereBound;
class NiXform;

class NiD3DShaderConstantMap : public NiRefObject {
public:
    NiD3DShaderConstantMap() = default;
    ~NiD3DShaderConstantMap() override;

    // The new entry, owned by the map.
    NiD3DConstantMapEntry* AddEntry();
    // Null past the end.
    NiD3DConstantMapEntry* GetEntry(std::uint32_t uiIndex) const;
    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_kEntries.size()); }

    // Every entry with a value is written to the program's registers of its kind; 0 when
    // every write was taken, else 1.
    virtual std::uint32_t Update(NiD3DProgram* pkProgram, NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 NiSkinPartition::Partition* pkPartition, NiDX9GeometryBufferData* pkBufferData,
                                 const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                 const NiXform& kWorld, const NiSphereBound& kBound, std::uint32_t uiPass,
                                 bool bShaderWide);

private:
    std::vector<std::unique_ptr<NiD3DConstantMapEntry>> m_kEntries;
};
