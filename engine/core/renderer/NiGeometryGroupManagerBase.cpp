/*
 * Records the current geometry-group manager and supplies do-nothing answers for its operations.
 * Constructing a manager makes it the current one, replacing any recorded before.
 */
#include "engine/core/renderer/NiGeometryGroupManagerBase.h"

namespace {
// Does not own the manager: the pointer keeps nothing alive.
NiGeometryGroupManagerBase* s_pkInstance = nullptr;
}

NiGeometryGroupManagerBase::NiGeometryGroupManagerBase() { s_pkInstance = this; }

NiGeometryGroupManagerBase::~NiGeometryGroupManagerBase() {
    // Another manager made later stays recorded.
    if (s_pkInstance == this) s_pkInstance = nullptr;
}

NiGeometryGroupManagerBase* NiGeometryGroupManagerBase::GetInstance() { return s_pkInstance; }

NiGeometryGroup* NiGeometryGroupManagerBase::CreateGroup(std::uint32_t) { return nullptr; }
bool NiGeometryGroupManagerBase::DestroyGroup(NiGeometryGroup*) { return false; }
// True because this base never puts geometry into a group.
bool NiGeometryGroupManagerBase::IsGroupEmpty(NiGeometryGroup*) { return true; }
bool NiGeometryGroupManagerBase::AddGeometry(NiGeometryGroup*, NiGeometryData*) { return false; }
bool NiGeometryGroupManagerBase::PackGeometry(NiGeometryGroup*, NiGeometryData*, NiSkinInstance*) { return false; }
bool NiGeometryGroupManagerBase::RemoveGeometry(NiGeometryData*) { return false; }
bool NiGeometryGroupManagerBase::RemoveSkinPartitions(NiSkinPartition*) { return false; }
