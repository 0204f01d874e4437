#pragma once
// The part the searches of a box (A) against a sphere or capsule (B) share: the box and
// the box coordinates of its point nearest B at the last evaluation.

#include "engine/collision/search/NiContactSearch.h"
#include "engine/collision/shapes/NiOrientedBox.h"

class NiBoxVolume;

class NiBoxContactSearch : public NiContactSearch {
public:
    const NiBoxVolume& m_kBox;
    float m_afQ[3] = {UNSET, UNSET, UNSET};

protected:
    NiBoxContactSearch(const NiBoxVolume& kBox, float fSpan, float fStep, float fTolerance, int iMaxIterations);

    // The box moved by the velocity for the time (its orientation stays).
    const NiOrientedBox& MovedBox(const NiVec3& kVelocity, float fTime) {
        m_kMovedBox.m_kCenter = m_kBoxCenter + kVelocity * fTime;
        return m_kMovedBox;
    }
    // The kept nearest point in world space, the box moved by the velocity for the time.
    NiVec3 NearestBoxPoint(const NiVec3& kVelocity, float fTime) const;

private:
    // A copy whose centre each evaluation moves, so the axes are copied only once.
    NiOrientedBox m_kMovedBox;
    NiVec3 m_kBoxCenter;
};
