/*
 * Supplies what a key table needs to handle bool keys: their file layout and the functions that
 * insert and interpolate them. NiDefineBoolKeys starts from a ready-made operation set built on
 * BoolFormat, then replaces the entries that bools treat in their own way. Those entries take
 * plain NiAnimKey pointers and cast them, so they must be given arrays of NiBoolKey.
 */
#include "engine/animation/interpolators/NiBoolKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

using namespace ni_keys;

namespace {

// File layout: time, then the value as one byte (non-zero is true).
struct BoolFormat {
    using Key = NiBoolKey;
    // Four bytes of time and one of value; in memory the key takes 8.
    static constexpr std::uint32_t FILE_BYTES = 5;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        return kStream.ReadValue(kKey.m_fTime) && kStream.ReadBool(kKey.m_bValue);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        kStream.WriteValue(kKey.m_fTime);
        kStream.WriteBool(kKey.m_bValue);
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_bValue == kB.m_bValue;
    }
};

void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<bool*>(pvResult) = false;
}

// Key 0 holds for the whole segment: fU 0.99 still gives key 0, and 1.0 gives key 1.
void InterpolateStep(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<bool*>(pvResult) = static_cast<const NiBoolKey*>(fU < 1.0f ? pkKey0 : pkKey1)->m_bValue;
}

bool InsertStep(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiBoolKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiBoolKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            // Sampled from the old array, so the new key repeats the value the track already had
            // at fTime.
            pkNew[uiIndex].m_bValue = BoolValueAt(fTime, pkOld, KeyStep, uiOldCount, sizeof(NiBoolKey));
        });
}

}  // namespace

bool NiDefineBoolKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    switch (eKind) {
        case KeyNone:
            rkOperations = NoneOperations<BoolFormat>();
            rkOperations.m_pfnInterpolate = &InterpolateNone;
            break;
        case KeyStep:
            rkOperations = ArrayOperations<BoolFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertStep;
            rkOperations.m_pfnInterpolate = &InterpolateStep;
            break;
        default:
            // For any other kind both outputs stay untouched.
            return false;
    }
    rucStride = sizeof(NiBoolKey);
    return true;
}
