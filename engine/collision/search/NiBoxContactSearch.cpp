/*
 * Sets up the box state that the derived searches share and turns the coordinates in m_afQ back
 * into a world-space point.
 */
#include "engine/collision/search/NiBoxContactSearch.h"

#include "engine/collision/volumes/NiBoxVolume.h"

NiBoxContactSearch::NiBoxContactSearch(const NiBoxVolume& kBox, float fSpan, float fStep, float fTolerance,
                                       int iMaxIterations)
    : NiContactSearch(fSpan, fStep, fTolerance, iMaxIterations), m_kBox(kBox), m_kMovedBox(kBox.GetBox()),
      m_kBoxCenter(kBox.GetBox().m_kCenter) {}

NiVec3 NiBoxContactSearch::NearestBoxPoint(const NiVec3& kVelocity, float fTime) const {
    const NiOrientedBox& kBox = m_kBox.GetBox();
    NiVec3 kPoint = kBox.m_kCenter + kVelocity * fTime;
    // m_afQ holds distances along the unit axes: centre (5, 0, 0) with coordinates (1, 0, 0) on
    // the world axes gives (6, 0, 0).
    for (int k = 0; k < 3; ++k) kPoint += kBox.m_akAxis[k] * m_afQ[k];
    return kPoint;
}
