#pragma once
// A contact query answered by a contact-time search: the search runs with the two
// velocities, and contact (at the found time) or overlap (at time 0) gives its time and
// point, normal A its contact normal and normal B the negation.

#include "engine/collision/intersect/NiVolumePairTests.h"

class NiContactSearch;
class NiVec3;

class NiContactFromSearch {
public:
    // The searches of the contact queries take the steps of the intersection tests.
    static constexpr float STEP = NiVolumePairTests::SEARCH_STEP;
    static constexpr float TOLERANCE = NiVolumePairTests::SEARCH_TOLERANCE;
    static constexpr int ITERATIONS = NiVolumePairTests::SEARCH_ITERATIONS;

    static bool Run(NiContactSearch& kSearch, const NiVec3& kVelocityA, const NiVec3& kVelocityB, float& fTime,
                    NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);

    // Builds the search of two volumes over the span with the steps above and runs it.
    template <class Search, class A, class B>
    static bool Find(float fSpan, const A& kA, const NiVec3& kVelocityA, const B& kB, const NiVec3& kVelocityB,
                     float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
        Search kSearch(kA, kB, fSpan, STEP, TOLERANCE, ITERATIONS);
        return Run(kSearch, kVelocityA, kVelocityB, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
    }
};
