#pragma once
// The base of a renderer's geometry-group manager: the engine core knows that geometry is
// handed to groups before it is drawn, the renderer decides what a group is. The one
// manager of the process is recorded here; its operations answer "nothing done" until a
// renderer's manager replaces them.

#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiGeometryData;
class NiSkinInstance;
class NiSkinPartition;

// A renderer's group of geometry; the renderer defines its kinds.
class NiGeometryGroup {
public:
    virtual ~NiGeometryGroup() = default;

protected:
    NiGeometryGroup() = default;
};

class NiGeometryGroupManagerBase : public NiRefObject {
public:
    NiGeometryGroupManagerBase();
    ~NiGeometryGroupManagerBase() override;
    NiGeometryGroupManagerBase(const NiGeometryGroupManagerBase&) = delete;
    NiGeometryGroupManagerBase& operator=(const NiGeometryGroupManagerBase&) = delete;

    // The manager made last that still exists; null when there is none.
    static NiGeometryGroupManagerBase* GetInstance();

    // --- Virtual operations, in slot order -----------------------------------------------

    virtual NiGeometryGroup* CreateGroup(std::uint32_t uiKind);
    virtual bool DestroyGroup(NiGeometryGroup* pkGroup);
    virtual bool IsGroupEmpty(NiGeometryGroup* pkGroup);
    virtual bool AddGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData);
    virtual bool PackGeometry(NiGeometryGroup* pkGroup, NiGeometryData* pkData, NiSkinInstance* pkSkin);
    virtual bool RemoveGeometry(NiGeometryData* pkData);
    virtual bool RemoveSkinPartitions(NiSkinPartition* pkPartition);
};
