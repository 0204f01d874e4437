#pragma once
// Hand-written bytes of the objects the path, look-at and roll tests load: scene nodes with
// a controller chain, the time controller's fields and the key data, as files from
// 5.0.0.19 on lay them out.

#include "engine/animation/interpolators/NiAnimKey.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <initializer_list>
#include <utility>

namespace old_controller_test {

using test_support::NifBytes;
constexpr std::uint32_t NONE = test_support::nif::NONE;

// A node at the origin, unrotated and unscaled, with the first controller of its chain and
// its children.
inline NifBytes& Node(NifBytes& b, const char* pcName, std::uint32_t uiController,
                      std::initializer_list<std::uint32_t> kChildren = {}) {
    b.Name(pcName).U32(0).U32(uiController).U16(0);
    b.F32(0).F32(0).F32(0);
    for (int i = 0; i < 9; ++i) b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(1).U32(0).U32(NONE);
    b.U32(static_cast<std::uint32_t>(kChildren.size()));
    for (std::uint32_t uiChild : kChildren) b.U32(uiChild);
    return b.U32(0);
}

struct Timing {
    std::uint16_t usFlags = 0x000C;
    float fFrequency = 1.0f;
    float fPhase = 0.0f;
    float fLo = 0.0f;
    float fHi = 1.0f;
};

// The time controller's fields.
inline NifBytes& TimeController(NifBytes& b, std::uint32_t uiNext, std::uint32_t uiTarget, const Timing& kTiming = {}) {
    return b.U32(uiNext).U16(kTiming.usFlags).F32(kTiming.fFrequency).F32(kTiming.fPhase).F32(kTiming.fLo).F32(kTiming.fHi).U32(uiTarget);
}

// A path controller's own fields after its flags (if the version has them).
inline NifBytes& PathOptions(NifBytes& b, std::int32_t iBankDir, float fBankAngle, float fSmoothing, std::uint16_t usAxis,
                             std::uint32_t uiPath, std::uint32_t uiPct) {
    return b.I32(iBankDir).F32(fBankAngle).F32(fSmoothing).U16(usAxis).U32(uiPath).U32(uiPct);
}

// Linear float keys, or linear position keys of (time, x, y, z).
inline NifBytes& FloatKeys(NifBytes& b, std::initializer_list<std::pair<float, float>> kKeys) {
    b.U32(static_cast<std::uint32_t>(kKeys.size()));
    if (kKeys.size() == 0) return b;
    b.U32(KeyLinear);
    for (const auto& [fTime, fValue] : kKeys) b.F32(fTime).F32(fValue);
    return b;
}
struct PositionKey {
    float fTime;
    float x;
    float y;
    float z;
};
inline NifBytes& PositionKeys(NifBytes& b, std::initializer_list<PositionKey> kKeys) {
    b.U32(static_cast<std::uint32_t>(kKeys.size()));
    if (kKeys.size() == 0) return b;
    b.U32(KeyLinear);
    for (const PositionKey& kKey : kKeys) b.F32(kKey.fTime).F32(kKey.x).F32(kKey.y).F32(kKey.z);
    return b;
}

}  // namespace old_controller_test
