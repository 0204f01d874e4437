/*
 * Runs the search first, since its state and results are read only afterwards, and returns false
 * with the outputs untouched unless it ended in contact or overlap.
 */
#include "engine/collision/contact/NiContactFromSearch.h"

#include "engine/collision/search/NiContactSearch.h"

bool NiContactFromSearch::Run(NiContactSearch& kSearch, const NiVec3& kVelocityA, const NiVec3& kVelocityB,
                              float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    kSearch.Run(kVelocityA, kVelocityB);
    if (kSearch.m_iState != NiContactSearch::CONTACT && kSearch.m_iState != NiContactSearch::OVERLAPPING) {
        return false;
    }
    fTime = kSearch.m_fContactTime;
    kPoint = kSearch.m_kContactPoint;
    if (bWantNormals) {
        // The normal is asked for only when wanted and after the state check.
        kNormalA = kSearch.GetContactNormal();
        kNormalB = -kNormalA;
    }
    return true;
}
