#pragma once
// Fixtures of the OBB tree tests.

#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/core/math/NiVec3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// A mesh: model vertices, a world copy the tree's leaves point into, and the triangle list.
struct TriangleMesh {
    std::vector<NiVec3> m_kModel;
    std::vector<NiVec3> m_kWorld;
    std::vector<std::uint16_t> m_kList;

    // Adds a triangle with three vertices of its own.
    void Add(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2) {
        for (const NiVec3& kV : {kV0, kV1, kV2}) {
            m_kList.push_back(static_cast<std::uint16_t>(m_kModel.size()));
            m_kModel.push_back(kV);
            m_kWorld.push_back(kV);
        }
    }

    std::uint16_t GetTriangleCount() const { return static_cast<std::uint16_t>(m_kList.size() / 3); }

    std::unique_ptr<NiOBBTree> Build(int iThreshold = 1) const {
        return std::make_unique<NiOBBTree>(GetTriangleCount(), m_kList.data(), m_kModel.data(), m_kWorld.data(),
                                           iThreshold);
    }
};

inline void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}
