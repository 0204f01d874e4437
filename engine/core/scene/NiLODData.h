#pragma once
// How a level-of-detail node picks the child to show for a camera. Abstract; the
// distance-range and screen-size kinds derive from it.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiLODNode;
struct NiCameraView;

class NiLODData : public NiObject {
public:
    NI_DECLARE_TYPE

    NiLODData() = default;
    ~NiLODData() override = default;

    // The child index to show for the camera; -1 for none.
    virtual std::int32_t GetLODLevel(const NiCameraView& kCamera, NiLODNode& kNode) = 0;
    // Refreshes the world-space data from the node's world transform.
    virtual void UpdateWorldBound(NiLODNode& kNode) = 0;
    // A new object of the same kind with the same settings.
    virtual NiLODData* CopyLODData() const = 0;
    // The child index a forced level stands for.
    virtual std::int32_t GetForcedLevel(std::int32_t iLevel) const = 0;

    // The kinds compare their own settings; the base has none.
    bool EqualsObject(const NiObject* pkOther) const override;
};
