/*
 * Implements rotation keys whose value comes from three separate float tracks, one per axis. Each
 * operation on an Euler key walks its axes and passes the work to the float operations of that
 * axis's kind, so a key can mix kinds. Evaluation reads an angle from each track and combines the
 * three into a quaternion. Each axis's pointer, count, kind and stride belong together and must
 * change together, since the kind selects the functions that read and free the array. The
 * searching evaluation also shares a process-wide index pointer.
 */
#include "engine/animation/interpolators/NiEulerRotationKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include <cmath>
#include <new>

using namespace ni_keys;

namespace {

// Files older than 10.1.0.104 put one u32 before each Euler key, read and ignored.
constexpr std::uint32_t EULER_FILLER_DROPPED_VERSION = 0x0A010068;
constexpr std::uint32_t EULER_FILLER_BYTES = 4;
constexpr int AXIS_COUNT = 3;
// The smallest Euler key in a file: three empty axes, each a zero count.
constexpr std::uint32_t EMPTY_EULER_KEY_BYTES = AXIS_COUNT * 4;

// Borrowed from whoever set it and never freed here; null means that each key uses its own
// indices.
std::uint32_t* g_puiEulerIndexTriple = nullptr;

// The cast comes before the indexing so that steps are the size of a whole Euler key, not of its
// base.
NiEulerRotationKey& EulerAt(NiAnimKey* pkKeys, std::uint32_t uiIndex) {
    return static_cast<NiEulerRotationKey*>(pkKeys)[uiIndex];
}
const NiEulerRotationKey& EulerAt(const NiAnimKey* pkKeys, std::uint32_t uiIndex) {
    return static_cast<const NiEulerRotationKey*>(pkKeys)[uiIndex];
}

// Axis arrays hold float keys, so the lookup uses float content although the key itself is a
// rotation.
const KeyOperations& AxisOperations(const NiEulerRotationKey& kKey, int iAxis) {
    return NiGetKeyOperations(ContentFloat, kKey.m_aeKeyKind[iAxis]);
}

// A count without an array, or an array without a count, is treated as an empty axis.
bool HasKeys(const NiEulerRotationKey& kKey, int iAxis) {
    return kKey.m_auiNumKeys[iAxis] != 0 && kKey.m_apkKeys[iAxis] != nullptr;
}

template <bool bClamped>
NiQuat EvaluateAxes(float fTime, const NiEulerRotationKey& kKey) {
    // The key's indices are mutable, so they can be updated through a const key. The clamped form
    // leaves both sets of indices alone.
    std::uint32_t* puiLast = g_puiEulerIndexTriple ? g_puiEulerIndexTriple : kKey.m_auiLastIdx;
    float afAngles[AXIS_COUNT] = {};
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (!HasKeys(kKey, i)) continue;
        if constexpr (bClamped) {
            afAngles[i] = FloatValueAt(fTime, kKey.m_apkKeys[i], kKey.m_aeKeyKind[i], kKey.m_auiNumKeys[i],
                                       kKey.m_aucKeySize[i]);
        } else {
            afAngles[i] = FloatValueAt(fTime, kKey.m_apkKeys[i], kKey.m_aeKeyKind[i], kKey.m_auiNumKeys[i],
                                       puiLast[i], kKey.m_aucKeySize[i]);
        }
    }
    return NiEulerAnglesToQuat(afAngles[0], afAngles[1], afAngles[2]);
}

// --- Operations -------------------------------------------------------------------------

void FillEuler(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    // The stride argument is ignored because EulerAt knows the key's size; each axis passes its
    // own stride on.
    for (std::uint32_t k = 0; k < uiCount; ++k) {
        NiEulerRotationKey& kKey = EulerAt(pkKeys, k);
        for (int i = 0; i < AXIS_COUNT; ++i) {
            if (!HasKeys(kKey, i)) continue;
            AxisOperations(kKey, i).m_pfnFillDerived(kKey.m_apkKeys[i], kKey.m_auiNumKeys[i], kKey.m_aucKeySize[i]);
        }
    }
}

// Inserts into every axis of the (first) Euler key that has keys; an empty array first
// gets one empty Euler key.
bool InsertEuler(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    if (ruiCount == 0 || !rpkKeys) {
        // Allocated before the old array is freed, so a failed allocation leaves the caller's
        // pointer and count as they were.
        NiAnimKey* pkNew = new (std::nothrow) NiEulerRotationKey[1];
        if (!pkNew) return false;
        delete[] static_cast<NiEulerRotationKey*>(rpkKeys);
        rpkKeys = pkNew;
        ruiCount = 1;
    }
    // Further Euler keys are not changed. A key just created above has no axis keys, so the result
    // is false although the array and count are new.
    NiEulerRotationKey& kKey = EulerAt(rpkKeys, 0);
    bool bInserted = false;
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (!HasKeys(kKey, i)) continue;
        const KeyOperations& kAxis = AxisOperations(kKey, i);
        // The axis pointer and count are handed over as the insert operation's in-out arguments,
        // so it can replace the array.
        if (kAxis.m_pfnInsertKeyAt && kAxis.m_pfnInsertKeyAt(fTime, kKey.m_apkKeys[i], kKey.m_auiNumKeys[i])) {
            bInserted = true;
        }
        // The insertion can shift key positions, so the search for this axis starts again from 0.
        kKey.m_auiLastIdx[i] = 0;
    }
    return bInserted;
}

// The cast is required: delete[] needs the real element type to step through the array and run
// each key's destructor, which frees the axes.
void DeleteEuler(NiAnimKey* pkKeys) { delete[] static_cast<NiEulerRotationKey*>(pkKeys); }

NiAnimKey* NewEuler(std::uint32_t uiCount) { return NewKeys<NiEulerRotationKey>(uiCount); }

// Gives the empty axis i of kTo a copy of kFrom's keys; left empty when the copy cannot
// be made.
void CopyAxis(NiEulerRotationKey& kTo, const NiEulerRotationKey& kFrom, int i) {
    const KeyOperations& kAxis = AxisOperations(kFrom, i);
    const std::uint32_t uiCount = kFrom.m_auiNumKeys[i];
    const std::uint8_t ucStride = kFrom.m_aucKeySize[i];
    NiAnimKey* pkCopy = kAxis.m_pfnNewArray(uiCount);
    // The axis fields have not been touched yet, so the axis stays consistently empty.
    if (!pkCopy) return;
    for (std::uint32_t k = 0; k < uiCount; ++k) {
        kAxis.m_pfnCopyKey(NiAnimKey::GetKeyAt(pkCopy, k, ucStride),
                           NiAnimKey::GetKeyAt(kFrom.m_apkKeys[i], k, ucStride));
    }
    kTo.m_apkKeys[i] = pkCopy;
    kTo.m_auiNumKeys[i] = uiCount;
    kTo.m_aeKeyKind[i] = kFrom.m_aeKeyKind[i];
    kTo.m_aucKeySize[i] = ucStride;
}

// A deep copy: the destination gets arrays of its own.
void CopyEuler(NiAnimKey* pkDestination, const NiAnimKey* pkSource) {
    auto& kTo = static_cast<NiEulerRotationKey&>(*pkDestination);
    const auto& kFrom = static_cast<const NiEulerRotationKey&>(*pkSource);
    // Without this test, copying a key onto itself would free the very axes it is about to read.
    if (&kTo == &kFrom) return;
    // Frees the destination's old arrays before their pointers are replaced, and gives CopyAxis
    // the empty axes it expects.
    kTo.ReleaseAxes();
    kTo.m_fTime = kFrom.m_fTime;
    kTo.m_kValue = kFrom.m_kValue;
    for (int i = 0; i < AXIS_COUNT; ++i) {
        kTo.m_auiLastIdx[i] = kFrom.m_auiLastIdx[i];
        if (HasKeys(kFrom, i)) CopyAxis(kTo, kFrom, i);
    }
}

// No time and no quaternion: per axis the count and, when there are keys, the kind and
// the float keys.
void WriteEuler(NiObjectStream& kStream, const NiAnimKey* pkKeys, std::uint32_t uiCount) {
    for (std::uint32_t k = 0; k < uiCount; ++k) {
        const NiEulerRotationKey& kKey = EulerAt(pkKeys, k);
        for (int i = 0; i < AXIS_COUNT; ++i) {
            // An axis with a count but no array is written as 0, so a reader does not expect keys
            // that never follow.
            const std::uint32_t uiAxisCount = HasKeys(kKey, i) ? kKey.m_auiNumKeys[i] : 0;
            kStream.WriteValue(uiAxisCount);
            // ReadAxis likewise stops after a zero count. A key with two linear x keys and nothing
            // else is written as 2, the kind, the two keys, 0, 0.
            if (uiAxisCount == 0) continue;
            kStream.WriteValue(static_cast<std::uint32_t>(kKey.m_aeKeyKind[i]));
            AxisOperations(kKey, i).m_pfnWriteKeys(kStream, kKey.m_apkKeys[i], uiAxisCount);
        }
    }
}

// The count, kind and stride of axis i, then every key of it.
bool AxesEqual(const NiEulerRotationKey& kA, const NiEulerRotationKey& kB, int i) {
    if (kA.m_auiNumKeys[i] != kB.m_auiNumKeys[i] || kA.m_aeKeyKind[i] != kB.m_aeKeyKind[i] ||
        kA.m_aucKeySize[i] != kB.m_aucKeySize[i]) {
        return false;
    }
    // The counts already match here, but one side may still lack its array; the axes are then
    // equal only if neither has usable keys.
    if (!HasKeys(kA, i) || !HasKeys(kB, i)) return HasKeys(kA, i) == HasKeys(kB, i);
    // Kind and stride were found equal above, so kA's operations and stride serve both arrays.
    const KeyOperations& kAxis = AxisOperations(kA, i);
    const std::uint8_t ucStride = kA.m_aucKeySize[i];
    for (std::uint32_t k = 0; k < kA.m_auiNumKeys[i]; ++k) {
        if (!kAxis.m_pfnKeysEqual(*NiAnimKey::GetKeyAt(kA.m_apkKeys[i], k, ucStride),
                                  *NiAnimKey::GetKeyAt(kB.m_apkKeys[i], k, ucStride))) {
            return false;
        }
    }
    return true;
}

// No time: the three axes.
bool EulerKeysEqual(const NiAnimKey& kA, const NiAnimKey& kB) {
    const auto& kKeyA = static_cast<const NiEulerRotationKey&>(kA);
    const auto& kKeyB = static_cast<const NiEulerRotationKey&>(kB);
    for (int i = 0; i < AXIS_COUNT; ++i) {
        if (!AxesEqual(kKeyA, kKeyB, i)) return false;
    }
    return true;
}

// Takes the time in place of u and the one Euler key as key 0.
void InterpolateEuler(float fTime, const NiAnimKey* pkKey, const NiAnimKey*, void* pvResult) {
    *static_cast<NiQuat*>(pvResult) = EulerValueAt(fTime, *static_cast<const NiEulerRotationKey*>(pkKey));
}

// An axis's kind is checked before it reaches the table: Euler or a code floats do not
// have is a load error.
bool ReadAxis(NiObjectStream& kStream, NiEulerRotationKey& kKey, int iAxis) {
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount)) return false;
    // No kind follows a zero count, and the axis keeps its empty defaults.
    if (uiCount == 0) return true;
    std::uint32_t uiKind = 0;
    if (!kStream.ReadValue(uiKind)) return false;
    if (!NiIsKeyPair(ContentFloat, uiKind)) {
        kStream.ReportDamage("NIF file has an Euler rotation axis of a key kind floats do not have.");
        return false;
    }
    // Kind none reads no key data even when the count is not zero, and leaves the axis empty.
    if (uiKind == KeyNone) return true;
    const KeyKind eKind = static_cast<KeyKind>(uiKind);
    NiAnimKey* pkKeys = NiGetKeyOperations(ContentFloat, eKind).m_pfnReadKeys(kStream, uiCount);
    if (!pkKeys) return false;
    // The fields are set only once the keys are read, so a failed axis stays empty and the key can
    // be destroyed normally.
    kKey.m_apkKeys[iAxis] = pkKeys;
    kKey.m_auiNumKeys[iAxis] = uiCount;
    kKey.m_aeKeyKind[iAxis] = eKind;
    kKey.m_aucKeySize[iAxis] = NiGetKeySize(ContentFloat, eKind);
    return true;
}

NiAnimKey* ReadEuler(NiObjectStream& kStream, std::uint32_t uiCount) {
    const bool bFiller = kStream.GetFileVersion() < EULER_FILLER_DROPPED_VERSION;
    // The real size of a key depends on its axes, so the count is checked against the smallest
    // possible one: 12 bytes, or 16 with the filler.
    const std::uint32_t uiKeyBytes = bFiller ? EMPTY_EULER_KEY_BYTES + EULER_FILLER_BYTES : EMPTY_EULER_KEY_BYTES;
    if (uiCount == 0 || !kStream.CheckCount(uiCount, uiKeyBytes)) return nullptr;
    auto* pkKeys = new (std::nothrow) NiEulerRotationKey[uiCount];
    if (!pkKeys) {
        kStream.ReportDamage("NIF file has more animation keys than memory holds.");
        return nullptr;
    }
    for (std::uint32_t k = 0; k < uiCount; ++k) {
        std::uint32_t uiFiller = 0;
        // The filler must be consumed to keep the stream aligned with the first axis count.
        bool bRead = !bFiller || kStream.ReadValue(uiFiller);
        for (int i = 0; bRead && i < AXIS_COUNT; ++i) bRead = ReadAxis(kStream, pkKeys[k], i);
        if (!bRead) {
            // The destructors also free the axes that were read before the failure.
            delete[] pkKeys;
            return nullptr;
        }
    }
    return pkKeys;
}

}  // namespace

void NiEulerRotationKey::ReleaseAxes() {
    for (int i = 0; i < AXIS_COUNT; ++i) {
        // The kind chooses the matching delete function, so it must not be reset before the array
        // is freed.
        if (m_apkKeys[i]) NiGetKeyOperations(ContentFloat, m_aeKeyKind[i]).m_pfnDeleteArray(m_apkKeys[i]);
        m_apkKeys[i] = nullptr;
        m_auiNumKeys[i] = 0;
        m_aeKeyKind[i] = KeyNone;
        m_aucKeySize[i] = 0;
        m_auiLastIdx[i] = 0;
    }
}

// Multiplies the three half-angle rotations out into one quaternion, w first. Angles of 0 give (1,
// 0, 0, 0); x = pi with y = z = 0 gives cx = 0 and sx = 1, hence (0, 1, 0, 0) up to rounding.
NiQuat NiEulerAnglesToQuat(float fX, float fY, float fZ) {
    const float cx = std::cos(fX * 0.5f);
    const float sx = std::sin(fX * 0.5f);
    const float cy = std::cos(fY * 0.5f);
    const float sy = std::sin(fY * 0.5f);
    const float cz = std::cos(fZ * 0.5f);
    const float sz = std::sin(fZ * 0.5f);
    return NiQuat(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                  cx * cy * sz - sx * sy * cz);
}

NiQuat EulerValueAt(float fTime, const NiEulerRotationKey& kKey) { return EvaluateAxes<false>(fTime, kKey); }

NiQuat EulerValueAtClamped(float fTime, const NiEulerRotationKey& kKey) { return EvaluateAxes<true>(fTime, kKey); }

// The pointer is kept, not the values: it must lead to three indices that outlive its use. Null
// returns evaluation to each key's own indices.
void NiSetEulerIndexTriple(std::uint32_t* puiIndices) { g_puiEulerIndexTriple = puiIndices; }

std::uint32_t* NiGetEulerIndexTriple() { return g_puiEulerIndexTriple; }

bool NiDefineEulerRotationKeys(KeyOperations& rkOperations, std::uint8_t& rucStride) {
    // Filled locally and assigned as a whole, so no entry of the caller's earlier set survives.
    KeyOperations kOps;
    kOps.m_pfnFillDerived = &FillEuler;
    kOps.m_pfnInsertKeyAt = &InsertEuler;
    kOps.m_pfnDeleteArray = &DeleteEuler;
    kOps.m_pfnNewArray = &NewEuler;
    kOps.m_pfnCopyKey = &CopyEuler;
    kOps.m_pfnWriteKeys = &WriteEuler;
    kOps.m_pfnKeysEqual = &EulerKeysEqual;
    kOps.m_pfnInterpolate = &InterpolateEuler;
    kOps.m_pfnReadKeys = &ReadEuler;
    rkOperations = kOps;
    rucStride = sizeof(NiEulerRotationKey);
    return true;
}
