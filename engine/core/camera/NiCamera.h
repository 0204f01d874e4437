#pragma once
// What is seen: a view volume in the camera's own frame (it looks along +X with +Y up and
// +Z right), a viewport on the render target, and the world-to-clip matrix derived from
// both and the world transform, used to place points on screen and to shoot pick rays.

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiCameraView.h"

class NiCamera : public NiAVObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // File versions at which the stored layout changed.
    static constexpr std::uint32_t SECOND_LINKS_VERSION = 0x04010004;       // 4.1.0.4
    static constexpr std::uint32_t OWN_FLAGS_VERSION = 0x0A000102;          // 10.0.1.2
    static constexpr std::uint32_t ORTHOGRAPHIC_VERSION = 0x0A000105;       // 10.0.1.5
    static constexpr std::uint32_t THIRD_LINKS_FIRST_VERSION = 0x0A000107;  // 10.0.1.7
    static constexpr std::uint32_t THIRD_LINKS_END_VERSION = 0x0A00010F;    // 10.0.1.15

    NiCamera();
    ~NiCamera() override;

    // --- View volume and viewport --------------------------------------------------------

    const NiViewVolume& GetViewFrustum() const { return m_kViewFrustum; }
    // Near becomes the largest of the given near, far over the maximum far/near ratio and
    // the minimum near distance. The matrix follows at the next world-transform update.
    void SetViewVolume(const NiViewVolume& kVolume);
    const NiViewRect& GetViewPort() const { return m_kPort; }
    void SetViewPort(const NiViewRect& kPort) { m_kPort = kPort; }
    float GetLODAdjust() const { return m_fLODAdjust; }
    void SetLODAdjust(float fAdjust) { m_fLODAdjust = fAdjust; }
    float GetMinNearPlaneDist() const { return m_fMinNearPlaneDist; }
    void SetMinNearPlaneDist(float fDistance) { m_fMinNearPlaneDist = fDistance; }
    float GetMaxFarNearRatio() const { return m_fMaxFarNearRatio; }
    void SetMaxFarNearRatio(float fRatio) { m_fMaxFarNearRatio = fRatio; }

    NiVec3 GetWorldDirection() const { return m_kWorld.m_kRotate.GetColumn(0); }
    NiVec3 GetWorldUpVector() const { return m_kWorld.m_kRotate.GetColumn(1); }
    NiVec3 GetWorldRightVector() const { return m_kWorld.m_kRotate.GetColumn(2); }
    const NiVec3& GetWorldLocation() const { return m_kWorld.m_kTranslate; }
    // What level-of-detail choices read of the camera.
    NiCameraView GetCameraView() const;

    // --- Projection ----------------------------------------------------------------------

    // Row r of the world-to-clip matrix: x, y, depth and w of a world point (p, 1).
    const float* GetWorldToCameraMatrix() const { return &m_afWorldToCam[0][0]; }
    void UpdateWorldToClip();
    // The point in normalised target coordinates (y up); false when it lies behind or
    // within the tolerance of the camera, or outside the view.
    bool WorldToScreen(const NiVec3& kPoint, float& rfX, float& rfY, float fTolerance = 1e-5f) const;
    // Turns the camera to look at the target with `kUp` as near its up as possible; false
    // (nothing changed) when the target is where the camera stands or up lies along the
    // view.
    bool AimAt(const NiVec3& kTarget, const NiVec3& kUp);
    // The ray through the view-volume point (x, y) at distance 1.
    void WindowPixelToRay(float fX, float fY, NiVec3& rkOrigin, NiVec3& rkDirection) const;
    // The ray through a pixel of the renderer's active target; false without a renderer
    // or for a pixel outside the viewport.
    bool ScreenPointToRay(std::uint32_t uiX, std::uint32_t uiY, NiVec3& rkOrigin, NiVec3& rkDirection) const;
    // Text "%s = (L=%g,R=%g,T=%g,B=%g)"; the caller frees it with delete[].
    static char* DescribeRect(const NiViewRect& kRect, const char* pcLabel) { return kRect.Describe(pcLabel); }

    // --- NiAVObject and NiObject --------------------------------------------------------

    void ComputeWorldTransform() override;
    // The center follows the camera; the radius stays (0).
    void ComputeWorldBound() override;
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The orthographic flag is not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiCamera* pkClone, NiCloneContext& kContext);

private:
    float m_afWorldToCam[4][4] = {};
    NiViewVolume m_kViewFrustum;
    float m_fMinNearPlaneDist = 0.1f;
    float m_fMaxFarNearRatio = 10000.0f;
    NiViewRect m_kPort;
    float m_fLODAdjust = 1.0f;
};
