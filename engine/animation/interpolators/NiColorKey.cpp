/*
 * Supplies the file layout, insertion and interpolation of colour keys to the key table.
 * NiDefineColorKeys picks a general operation set for the kind and then overrides single entries.
 * All three kinds share one key layout, so they differ in their functions but not in stride.
 */
#include "engine/animation/interpolators/NiColorKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

using namespace ni_keys;

namespace {

// File layout: time, r, g, b, a.
using ColorFormat = PlainFormat<NiColorKey, &NiColorKey::m_kValue>;

void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<NiRgba*>(pvResult) = NiRgba::BLACK;
}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<NiRgba*>(pvResult) =
        NiColorKeyLerp(fU, *static_cast<const NiColorKey*>(pkKey0), *static_cast<const NiColorKey*>(pkKey1));
}

// The kind is a template argument because the insert operation's signature has no room for it;
// each kind gets its own function.
template <KeyKind eKind>
bool InsertColor(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiColorKey>(fTime, rpkKeys, ruiCount,
                                     [fTime](NiColorKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld,
                                             std::uint32_t uiOldCount) {
                                         // Evaluates the old array, so the curve passes through
                                         // the new key unchanged: a channel going linearly from 0
                                         // at time 0 to 1 at time 2 gets 0.5 at time 1.
                                         pkNew[uiIndex].m_kValue =
                                             ColorValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(NiColorKey));
                                     });
}

}  // namespace

bool NiDefineColorKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    switch (eKind) {
        case KeyNone:
            rkOperations = NoneOperations<ColorFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertNothing;
            rkOperations.m_pfnInterpolate = &InterpolateNone;
            break;
        case KeyLinear:
            // This assignment replaces the whole set, so the overrides must come after it.
            rkOperations = ArrayOperations<ColorFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertColor<KeyLinear>;
            rkOperations.m_pfnInterpolate = &InterpolateLinear;
            break;
        case KeyStep:
            rkOperations = ArrayOperations<ColorFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertColor<KeyStep>;
            rkOperations.m_pfnInterpolate = &InterpolateStep16;
            break;
        default:
            // Nothing has been written to the outputs at this point.
            return false;
    }
    rucStride = sizeof(NiColorKey);
    return true;
}
