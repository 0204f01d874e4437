#pragma once
// Walks a scene with a camera and collects the geometry that may be visible: subtrees
// whose bounds lie wholly outside one of the six planes of the view volume are rejected,
// and a subtree wholly inside a plane is not tested against it again.

#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/math/NiPlaneEq.h"

#include <cstdint>

class NiAVObject;
class NiCamera;
class NiGeometry;
class NiVisibleSet;
class NiXform;

class NiCuller {
public:
    // Plane order; each normal points into the volume.
    enum Plane : std::uint32_t { NEAR_PLANE, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE, MAX_PLANES };
    static constexpr std::uint32_t ALL_PLANES = (1u << MAX_PLANES) - 1;

    explicit NiCuller(NiVisibleSet* pkVisibleSet = nullptr);
    virtual ~NiCuller();
    NiCuller(const NiCuller&) = delete;
    NiCuller& operator=(const NiCuller&) = delete;

    // Tests the object against the planes still active, accepts it when none rejects it,
    // and restores the planes for its siblings.
    virtual void Process(NiAVObject* pkObject);
    // Nothing without camera or scene. A given set replaces the culler's own for this
    // call only.
    virtual void Cull(NiCamera* pkCamera, NiAVObject* pkScene, NiVisibleSet* pkVisibleSet);
    // Where accepted geometry goes while the custom-receiver flag is set; nothing here.
    virtual void ReceiveVisible(NiGeometry* pkGeometry);

    // With a camera present: the planes of the volume at the camera's place, all active.
    void SetFrustum(const NiViewVolume& kVolume);
    // The six planes of a view volume seen from a world transform (its scale ignored).
    static void ComputePlanes(const NiViewVolume& kVolume, const NiXform& kWorld, NiPlaneEq* pkPlanes);
    static void ComputePlanes(const NiCamera& kCamera, NiPlaneEq* pkPlanes);

    bool GetCustomReceiver() const { return m_bCustomReceiver != 0; }
    void SetCustomReceiver(bool bCustom) { m_bCustomReceiver = bCustom ? 1 : 0; }
    NiVisibleSet* GetVisibleSet() const { return m_pkVisibleSet; }
    void SetVisibleSet(NiVisibleSet* pkSet) { m_pkVisibleSet = pkSet; }
    NiCamera* GetCamera() const { return m_pkCamera; }
    const NiViewVolume& GetFrustum() const { return m_kFrustum; }
    const NiPlaneEq& GetPlane(std::uint32_t uiPlane) const { return m_akPlanes[uiPlane]; }
    std::uint32_t GetActivePlanes() const { return m_uiActivePlanes; }

protected:
    std::uint8_t m_bCustomReceiver = 0;
    NiVisibleSet* m_pkVisibleSet;
    NiCamera* m_pkCamera = nullptr;
    NiViewVolume m_kFrustum;
    NiPlaneEq m_akPlanes[MAX_PLANES];
    std::uint32_t m_uiActivePlanes = ALL_PLANES;
};
