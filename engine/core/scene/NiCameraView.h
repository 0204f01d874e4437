#pragma once
// What the camera-dependent choices of the scene graph (billboard turns, level-of-detail
// picks, the drawing order of BSP halves) read of a camera: where it stands and how it is
// turned (it looks along column 0 of its world rotation, column 1 is up and column 2
// right), its view volume, and the factor it applies to level-of-detail distances.

#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/math/NiXform.h"

struct NiCameraView {
    NiXform m_kWorld;
    NiViewVolume m_kFrustum;
    float m_fLODAdjust = 1.0f;

    const NiVec3& GetWorldLocation() const { return m_kWorld.m_kTranslate; }
    NiVec3 GetWorldDirection() const { return m_kWorld.m_kRotate.GetColumn(0); }
    NiVec3 GetWorldUpVector() const { return m_kWorld.m_kRotate.GetColumn(1); }
    NiVec3 GetWorldRightVector() const { return m_kWorld.m_kRotate.GetColumn(2); }
};
