#pragma once
// A particle system of a few slots with a scene object to follow (a field or collider
// object), and a vector comparison, for the tests of the field modifiers and colliders.

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/particles/ParticleTestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace particle_test {

inline void ExpectVec(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

struct ParticleRig {
    explicit ParticleRig(std::uint16_t usCapacity = 8) : spSystem(MakeSystem(usCapacity)), spObject(new NiNode()) {
        spObject->SetName("Source");
    }
    NiPSysData& Data() const { return *spSystem->GetPSysData(); }
    NiParticleInfo& Info(std::uint16_t i) const { return Data().GetParticleInfo()[i]; }
    const NiVec3& Velocity(std::uint16_t i) const { return Info(i).m_kVelocity; }
    const NiVec3& Position(std::uint16_t i) const { return Data().GetVertices()[i]; }
    void Place(const NiXform& kWorld) const { spObject->SetWorldTransform(kWorld); }
    // Adds the modifier to the system and hands it back.
    template <class T>
    T* Add(T* pkModifier) const {
        spSystem->AddModifier(pkModifier);
        return pkModifier;
    }

    NiPointer<NiParticleSystem> spSystem;
    NiPointer<NiNode> spObject;
};

// Turns about z and about x by a quarter: x goes to y; z goes to -y.
inline const NiMat33 kQuarterTurnZ(0, -1, 0, 1, 0, 0, 0, 0, 1);
inline const NiMat33 kQuarterTurnX(1, 0, 0, 0, 0, -1, 0, 1, 0);

}  // namespace particle_test
