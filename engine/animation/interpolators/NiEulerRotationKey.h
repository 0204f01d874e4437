#pragma once
// Euler rotation keys: three float key arrays, the angles in radians about x, y and z,
// each with its own kind (none, linear, Bezier, TCB or step), stride and last-used index.
// A rotation array of kind Euler normally holds one such key; it is evaluated axis by
// axis at the raw time, never searched as a rotation array.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/core/math/NiQuat.h"

#include <cstdint>

struct KeyOperations;

// The key owns its axis arrays: freeing the key (DeleteArray of its array) frees them, and
// copying it (CopyKey) copies them. On 64-bit Linux the three array pointers make it 88
// bytes; its stride is that real size, since no file stores a stride.
struct NiEulerRotationKey : NiAnimKey {
    NiEulerRotationKey() = default;
    ~NiEulerRotationKey() { ReleaseAxes(); }
    NiEulerRotationKey(const NiEulerRotationKey&) = delete;
    NiEulerRotationKey& operator=(const NiEulerRotationKey&) = delete;

    // Frees the three axis arrays and leaves the axes empty (count 0, kind none, stride 0).
    void ReleaseAxes();

    // Not used for evaluation.
    NiQuat m_kValue;
    std::uint32_t m_auiNumKeys[3] = {};
    KeyKind m_aeKeyKind[3] = {KeyNone, KeyNone, KeyNone};
    std::uint8_t m_aucKeySize[3] = {};
    NiAnimKey* m_apkKeys[3] = {};
    // Remembered by the searching evaluation, which may run on a shared const array.
    mutable std::uint32_t m_auiLastIdx[3] = {};
};

// The rotation of the three angles: x about the x axis, then y, then z.
NiQuat NiEulerAnglesToQuat(float fX, float fY, float fZ);

// The rotation of an Euler key at the time; an axis without keys gives angle 0. The
// searching form remembers each axis's last index in the key, or in the external index
// triple while one is set; the clamping form clamps each axis to its key range.
NiQuat EulerValueAt(float fTime, const NiEulerRotationKey& kKey);
NiQuat EulerValueAtClamped(float fTime, const NiEulerRotationKey& kKey);

// The external index triple: while set, the searching evaluation of every Euler key uses
// these three last indices (x, y, z) instead of the key's own. One process-wide setting;
// the transform interpolator sets its own for one rotation evaluation.
void NiSetEulerIndexTriple(std::uint32_t* puiIndices);
std::uint32_t* NiGetEulerIndexTriple();

// Sets the triple for the life of the scope and puts the previous one back, on every path.
class NiEulerIndexScope {
public:
    explicit NiEulerIndexScope(std::uint32_t* puiIndices) : m_puiPrevious(NiGetEulerIndexTriple()) {
        NiSetEulerIndexTriple(puiIndices);
    }
    ~NiEulerIndexScope() { NiSetEulerIndexTriple(m_puiPrevious); }
    NiEulerIndexScope(const NiEulerIndexScope&) = delete;
    NiEulerIndexScope& operator=(const NiEulerIndexScope&) = delete;

private:
    std::uint32_t* m_puiPrevious;
};

// The operations and stride of rotation kind Euler.
bool NiDefineEulerRotationKeys(KeyOperations& rkOperations, std::uint8_t& rucStride);
