/*
 * Supplies the operations behind each kind of float key. NiDefineFloatKeys fills a KeyOperations
 * table and a stride for one kind, and later work on the keys goes through those function pointers
 * with untyped NiAnimKey arrays. Every function casts to the key struct of its kind without a
 * check, so table, stride and array must belong to the same kind. Values flow from the file
 * through a Format type into the keys, then through an Interpolate function to a float. TCB keys
 * need one more step: FillTcb must run after reading and after insertion, before anything
 * interpolates them.
 */
#include "engine/animation/interpolators/NiFloatKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiCurve.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

using namespace ni_keys;

namespace {

// File layouts: time, value; Bezier adds the two tangents as f32; TCB adds tension,
// continuity and bias.
using FloatFormat = PlainFormat<NiFloatKey, &NiFloatKey::m_fValue>;

struct FloatBezierFormat {
    using Key = NiFloatBezierKey;
    // Four f32 in the file, though the key takes 12 bytes in memory, so sizeof(Key) would be wrong
    // here. ReadKeyRun checks the key count against this size before it allocates: 10 keys need
    // 160 bytes left in the stream.
    static constexpr std::uint32_t FILE_BYTES = 16;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        float afTangents[2];
        if (!LoadValue(kStream, kKey.m_fTime) || !LoadValue(kStream, kKey.m_fValue) ||
            !kStream.ReadArray(afTangents, 2)) {
            return false;
        }
        // Storing narrows the tangent to fixed point: 300 in the file is held as 255.9921875, and
        // Write later saves that value, not the 300.
        kKey.m_kInTangent.SetFloat(afTangents[0]);
        kKey.m_kOutTangent.SetFloat(afTangents[1]);
        return true;
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        const float afValues[4] = {kKey.m_fTime, kKey.m_fValue, kKey.m_kInTangent.GetFloat(),
                                   kKey.m_kOutTangent.GetFloat()};
        kStream.WriteArray(afValues, 4);
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.m_fValue == kB.m_fValue &&
               kA.m_kInTangent.GetFloat() == kB.m_kInTangent.GetFloat() &&
               kA.m_kOutTangent.GetFloat() == kB.m_kOutTangent.GetFloat();
    }
};

// Serves as MoreFields of the format. Keys with the same stored fields but different neighbours
// can differ here, so FillTcb must have run on both arrays before they are compared.
struct TcbTangents {
    static bool Equal(const NiFloatTcbKey& kA, const NiFloatTcbKey& kB) {
        return kA.m_fInTangent == kB.m_fInTangent && kA.m_fOutTangent == kB.m_fOutTangent;
    }
};
using FloatTcbFormat = TcbFormat<NiFloatTcbKey, &NiFloatTcbKey::m_fValue, TcbTangents>;

// --- Interpolation ----------------------------------------------------------------------

// Kind none leaves the output as it is.
void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void*) {}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<float*>(pvResult) = NiLerp(fU, static_cast<const NiFloatKey*>(pkKey0)->m_fValue,
                                            static_cast<const NiFloatKey*>(pkKey1)->m_fValue);
}

// Holds the earlier value for the whole span: between 2 and 6, u = 0.99 gives 2 and u = 1 gives 6.
void InterpolateStep(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<float*>(pvResult) = static_cast<const NiFloatKey*>(fU < 1.0f ? pkKey0 : pkKey1)->m_fValue;
}

// A span is shaped by the tangent leaving its first key and the one entering its second. The other
// two tangents belong to the spans on either side.
void InterpolateBezier(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiFloatBezierKey*>(pkKey0);
    const auto* pkB = static_cast<const NiFloatBezierKey*>(pkKey1);
    *static_cast<float*>(pvResult) =
        NiHermite(fU, pkA->m_fValue, pkA->m_kOutTangent.GetFloat(), pkB->m_fValue, pkB->m_kInTangent.GetFloat());
}

void InterpolateTcb(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const auto* pkA = static_cast<const NiFloatTcbKey*>(pkKey0);
    const auto* pkB = static_cast<const NiFloatTcbKey*>(pkKey1);
    *static_cast<float*>(pvResult) = NiHermite(fU, pkA->m_fValue, pkA->m_fOutTangent, pkB->m_fValue, pkB->m_fInTangent);
}

// --- Derived fields ---------------------------------------------------------------------

void FillTcb(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    // Tangents are scaled to the span they shape. With keys (0, 0), (1, 2), (4, 8) as time and
    // value, and zero tension, continuity and bias, the middle key gets 2 for the span of length 1
    // and 6 for the span of length 3, which is the same slope on both sides. A lone key keeps the
    // tangents it has.
    FillTcbTangents<NiFloatTcbKey, float, &NiFloatTcbKey::m_fValue, &NiFloatTcbKey::m_fInTangent,
                    &NiFloatTcbKey::m_fOutTangent>(static_cast<NiFloatTcbKey*>(pkKeys), uiCount);
}

// --- Insertion --------------------------------------------------------------------------

template <KeyKind eKind>
bool InsertPlain(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    // The value is sampled from the old array, so the new key lies on the existing curve. The kind
    // is a template argument because the function pointer's signature has no place for it.
    return InsertKeyWith<NiFloatKey>(fTime, rpkKeys, ruiCount,
                                     [fTime](NiFloatKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld,
                                             std::uint32_t uiOldCount) {
                                         pkNew[uiIndex].m_fValue =
                                             FloatValueAt(fTime, pkOld, eKind, uiOldCount, sizeof(NiFloatKey));
                                     });
}

// Splits the span between the new key's neighbours at its time, so the curve keeps its
// values to the 1/128 step of the stored tangents.
void SplitBezierSpan(float fTime, NiFloatBezierKey& kEarlier, NiFloatBezierKey& kKey, NiFloatBezierKey& kLater) {
    // The outer tangents change as well as the new key's. A Hermite tangent is measured over its
    // whole span, so one of 8 becomes 4 when the span is halved. The floats are worked on in
    // locals because the keys hold fixed point.
    float fOut0 = kEarlier.m_kOutTangent.GetFloat();
    float fIn1 = kLater.m_kInTangent.GetFloat();
    float fIn = 0.0f;
    float fOut = 0.0f;
    NiSplitHermite(kEarlier.m_fValue, kEarlier.m_fTime, &fOut0, kLater.m_fValue, kLater.m_fTime, &fIn1, fTime, fIn,
                   fOut);
    kEarlier.m_kOutTangent.SetFloat(fOut0);
    kLater.m_kInTangent.SetFloat(fIn1);
    kKey.m_kInTangent.SetFloat(fIn);
    kKey.m_kOutTangent.SetFloat(fOut);
}

bool InsertBezier(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    return InsertKeyWith<NiFloatBezierKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiFloatBezierKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiFloatBezierKey& kKey = pkNew[uiIndex];
            kKey.m_fValue = FloatValueAt(fTime, pkOld, KeyBezier, uiOldCount, sizeof(NiFloatBezierKey));
            // Flat tangents are the fallback for each early return below; only SplitBezierSpan
            // replaces them.
            kKey.m_kInTangent.Clear();
            kKey.m_kOutTangent.Clear();
            // The first key of an array has no neighbours, and the steps below would index outside
            // the single element.
            if (uiOldCount == 0) return;
            // Beyond the ends the curve held the end key's value. The old end key's tangent
            // toward the new key shaped nothing before; made flat as well, the span between
            // them holds that value too.
            if (uiIndex == 0) {
                pkNew[1].m_kInTangent.Clear();
                return;
            }
            // The new key is the last element here, so reading uiIndex + 1 would run past the
            // array.
            if (uiIndex == uiOldCount) {
                pkNew[uiIndex - 1].m_kOutTangent.Clear();
                return;
            }
            // These are the copies in the new array; the old array stays as it was.
            NiFloatBezierKey& kEarlier = pkNew[uiIndex - 1];
            NiFloatBezierKey& kLater = pkNew[uiIndex + 1];
            // Outside the keys, or on a key's time, the new key stays flat.
            if (kEarlier.m_fTime < fTime && fTime < kLater.m_fTime) SplitBezierSpan(fTime, kEarlier, kKey, kLater);
        });
}

// The new key lies on the old curve at its own time, but the curve around it may shift, because
// its neighbours' tangents are derived again with the new key beside them.
bool InsertTcb(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    const bool bInserted = InsertKeyWith<NiFloatTcbKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiFloatTcbKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiFloatTcbKey& kKey = pkNew[uiIndex];
            kKey.m_fValue = FloatValueAt(fTime, pkOld, KeyTcb, uiOldCount, sizeof(NiFloatTcbKey));
            kKey.m_fTension = 0.0f;
            kKey.m_fContinuity = 0.0f;
            kKey.m_fBias = 0.0f;
        });
    // Runs only after InsertKeyWith has replaced the array and raised the count, since the
    // neighbours' tangents depend on the new key too. After a failed insertion the array is
    // unchanged and its tangents still hold.
    if (bInserted) FillTcb(rpkKeys, ruiCount, sizeof(NiFloatTcbKey));
    return bInserted;
}

}  // namespace

// Each case assigns the whole table first and then replaces single entries; the other order would
// lose them. For an unknown kind both outputs stay untouched.
bool NiDefineFloatKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    switch (eKind) {
        case KeyNone:
            rkOperations = NoneOperations<FloatFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertNothing;
            rkOperations.m_pfnInterpolate = &InterpolateNone;
            rucStride = sizeof(NiFloatKey);
            return true;
        case KeyLinear:
        case KeyStep:
            rkOperations = ArrayOperations<FloatFormat>();
            // Both kinds share layout and file form, and differ only in how a value between keys
            // is found.
            rkOperations.m_pfnInsertKeyAt = eKind == KeyLinear ? &InsertPlain<KeyLinear> : &InsertPlain<KeyStep>;
            rkOperations.m_pfnInterpolate = eKind == KeyLinear ? &InterpolateLinear : &InterpolateStep;
            rucStride = sizeof(NiFloatKey);
            return true;
        case KeyBezier:
            rkOperations = ArrayOperations<FloatBezierFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertBezier;
            rkOperations.m_pfnInterpolate = &InterpolateBezier;
            rucStride = sizeof(NiFloatBezierKey);
            return true;
        case KeyTcb:
            rkOperations = ArrayOperations<FloatTcbFormat>();
            // Replaces the FillNothing that ArrayOperations sets; the other float kinds have no
            // derived fields.
            rkOperations.m_pfnFillDerived = &FillTcb;
            rkOperations.m_pfnInsertKeyAt = &InsertTcb;
            rkOperations.m_pfnInterpolate = &InterpolateTcb;
            rucStride = sizeof(NiFloatTcbKey);
            return true;
        default:
            return false;
    }
}
