#pragma once
// The array operations every key layout shares, written once over the key type. Only the
// key sources include this; everything else reaches keys through KeyOperationTable.
//
// A layout's file form is described by a small Format type:
//   using Key = ...;                                    the key struct
//   static constexpr std::uint32_t FILE_BYTES = ...;    bytes of one key in a file
//   static bool Read(NiObjectStream&, Key&);            one key, false on a short read
//   static void Write(NiObjectStream&, const Key&);
//   static bool Equal(const Key&, const Key&);          times and every compared field

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace ni_keys {

// Kind none has no keys: nothing is made, read, written, freed or inserted, and no layout
// has derived fields to fill unless its own FillDerived says so.
inline NiAnimKey* NewNothing(std::uint32_t) { return nullptr; }
inline void DeleteNothing(NiAnimKey*) {}
inline NiAnimKey* ReadNothing(NiObjectStream&, std::uint32_t) { return nullptr; }
inline void WriteNothing(NiObjectStream&, const NiAnimKey*, std::uint32_t) {}
inline bool InsertNothing(float, NiAnimKey*&, std::uint32_t&) { return false; }
inline void FillNothing(NiAnimKey*, std::uint32_t, std::uint8_t) {}

// Rotation and colour step keys hold a 16-byte value right after their time: the earlier
// key's below u = 1, the later key's from u = 1 on.
inline void InterpolateStep16(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const NiAnimKey* pkKey = fU < 1.0f ? pkKey0 : pkKey1;
    std::memcpy(pvResult, reinterpret_cast<const char*>(pkKey) + sizeof(NiAnimKey), 16);
}

template <class Key>
NiAnimKey* NewKeys(std::uint32_t uiCount) {
    if (uiCount == 0) return nullptr;
    return new (std::nothrow) Key[uiCount];
}

template <class Key>
void DeleteKeys(NiAnimKey* pkKeys) {
    delete[] static_cast<Key*>(pkKeys);
}

template <class Key>
void CopyWholeKey(NiAnimKey* pkDestination, const NiAnimKey* pkSource) {
    *static_cast<Key*>(pkDestination) = *static_cast<const Key*>(pkSource);
}

template <class Key>
const Key& KeyAt(const NiAnimKey* pkKeys, std::uint32_t uiIndex) {
    return static_cast<const Key*>(pkKeys)[uiIndex];
}

template <class Key>
Key& KeyAt(NiAnimKey* pkKeys, std::uint32_t uiIndex) {
    return static_cast<Key*>(pkKeys)[uiIndex];
}

// The count is checked against the bytes the file still holds before anything is made.
template <class Format>
NiAnimKey* ReadKeyRun(NiObjectStream& kStream, std::uint32_t uiCount) {
    using Key = typename Format::Key;
    if (uiCount == 0 || !kStream.CheckCount(uiCount, Format::FILE_BYTES)) return nullptr;
    Key* pkKeys = new (std::nothrow) Key[uiCount];
    if (!pkKeys) {
        kStream.ReportDamage("NIF file has more animation keys than memory holds.");
        return nullptr;
    }
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (!Format::Read(kStream, pkKeys[i])) {
            delete[] pkKeys;
            return nullptr;
        }
    }
    return pkKeys;
}

template <class Format>
void WriteKeyRun(NiObjectStream& kStream, const NiAnimKey* pkKeys, std::uint32_t uiCount) {
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        Format::Write(kStream, KeyAt<typename Format::Key>(pkKeys, i));
    }
}

template <class Format>
bool KeysEqual(const NiAnimKey& kA, const NiAnimKey& kB) {
    return Format::Equal(static_cast<const typename Format::Key&>(kA),
                         static_cast<const typename Format::Key&>(kB));
}

// One field of a key in its file form: floats as they are, the math types through the
// shared stream fields; rotations are written with their components of 1e-8 or less as 0,
// as every quaternion in a file is.
inline bool LoadValue(NiObjectStream& kStream, float& rfValue) { return kStream.ReadValue(rfValue); }
inline bool LoadValue(NiObjectStream& kStream, NiVec3& rkValue) { return NiStreamLoad(kStream, rkValue); }
inline bool LoadValue(NiObjectStream& kStream, NiQuat& rkValue) { return NiStreamLoad(kStream, rkValue); }
inline bool LoadValue(NiObjectStream& kStream, NiRgba& rkValue) { return NiStreamLoad(kStream, rkValue); }
inline void SaveValue(NiObjectStream& kStream, float fValue) { kStream.WriteValue(fValue); }
inline void SaveValue(NiObjectStream& kStream, const NiVec3& kValue) { NiStreamSave(kStream, kValue); }
inline void SaveValue(NiObjectStream& kStream, const NiRgba& kValue) { NiStreamSave(kStream, kValue); }
inline void SaveValue(NiObjectStream& kStream, const NiQuat& kValue) {
    NiQuat kWritten = kValue;
    kWritten.Sanitize();
    NiStreamSave(kStream, kWritten);
}

// For formats whose keys have no fields beyond those the format compares itself.
struct NoMoreFields {
    template <class Key>
    static bool Equal(const Key&, const Key&) {
        return true;
    }
};

// Keys stored as time and value. MoreFields::Equal compares the derived fields.
template <class KeyType, auto pValue, class MoreFields = NoMoreFields>
struct PlainFormat {
    using Key = KeyType;
    using Value = std::remove_cvref_t<decltype(std::declval<Key&>().*pValue)>;
    static constexpr std::uint32_t FILE_BYTES = sizeof(float) + sizeof(Value);
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        return LoadValue(kStream, kKey.m_fTime) && LoadValue(kStream, kKey.*pValue);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        SaveValue(kStream, kKey.m_fTime);
        SaveValue(kStream, kKey.*pValue);
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return kA.m_fTime == kB.m_fTime && kA.*pValue == kB.*pValue && MoreFields::Equal(kA, kB);
    }
};

// TCB keys: time, value, tension, continuity, bias; the tangents or controls are derived
// and compared through MoreFields.
template <class KeyType, auto pValue, class MoreFields>
struct TcbFormat {
    using Key = KeyType;
    using Plain = PlainFormat<KeyType, pValue, MoreFields>;
    static constexpr std::uint32_t FILE_BYTES = Plain::FILE_BYTES + 3 * sizeof(float);
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        return Plain::Read(kStream, kKey) && LoadValue(kStream, kKey.m_fTension) &&
               LoadValue(kStream, kKey.m_fContinuity) && LoadValue(kStream, kKey.m_fBias);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        Plain::Write(kStream, kKey);
        SaveValue(kStream, kKey.m_fTension);
        SaveValue(kStream, kKey.m_fContinuity);
        SaveValue(kStream, kKey.m_fBias);
    }
    static bool Equal(const Key& kA, const Key& kB) {
        return Plain::Equal(kA, kB) && kA.m_fTension == kB.m_fTension && kA.m_fContinuity == kB.m_fContinuity &&
               kA.m_fBias == kB.m_fBias;
    }
};

// The common part of insertion: a new array with a gap at the key's place, every old key
// copied around it and the new key's time set. `fillNewKey(pkNew, uiIndex, pkOld, uiOldCount)`
// gives the new key its value and kind fields (and may adjust its neighbours) while the
// old array still exists; then the old array is freed. False, with nothing changed, when
// a key already has that time or memory runs out.
template <class Key, class FillNewKey>
bool InsertKeyWith(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount, FillNewKey&& fillNewKey) {
    std::uint32_t uiIndex = 0;
    if (!FindKeyInsertIndex(fTime, rpkKeys, ruiCount, uiIndex, sizeof(Key))) return false;
    if (ruiCount == std::numeric_limits<std::uint32_t>::max()) return false;
    Key* pkNew = new (std::nothrow) Key[ruiCount + 1];
    if (!pkNew) return false;
    const Key* pkOld = static_cast<const Key*>(rpkKeys);
    for (std::uint32_t i = 0; i < uiIndex; ++i) pkNew[i] = pkOld[i];
    for (std::uint32_t i = uiIndex; i < ruiCount; ++i) pkNew[i + 1] = pkOld[i];
    pkNew[uiIndex].m_fTime = fTime;
    fillNewKey(pkNew, uiIndex, static_cast<const NiAnimKey*>(pkOld), ruiCount);
    delete[] pkOld;
    rpkKeys = pkNew;
    ++ruiCount;
    return true;
}

// The tangents of TCB keys (floats, or positions per component) from their neighbours.
// An end key mirrors its one neighbour through itself and uses unit intervals; the inner
// keys use their real intervals.
template <class Key, class Value, Value Key::*pValue, Value Key::*pIn, Value Key::*pOut>
void FillTcbTangents(Key* pkKeys, std::uint32_t uiCount) {
    if (uiCount < 2) return;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        Key& kKey = pkKeys[i];
        const Value P = kKey.*pValue;
        Value Pp;
        Value Pn;
        float dp = 1.0f;
        float dn = 1.0f;
        if (i == 0) {
            Pn = pkKeys[1].*pValue;
            Pp = P * 2.0f - Pn;
        } else if (i == uiCount - 1) {
            Pp = pkKeys[i - 1].*pValue;
            Pn = P * 2.0f - Pp;
        } else {
            Pp = pkKeys[i - 1].*pValue;
            Pn = pkKeys[i + 1].*pValue;
            dp = kKey.m_fTime - pkKeys[i - 1].m_fTime;
            dn = pkKeys[i + 1].m_fTime - kKey.m_fTime;
        }
        const float h = (1.0f - kKey.m_fTension) / 2.0f;
        const float fCPlus = 1.0f + kKey.m_fContinuity;
        const float fCMinus = 1.0f - kKey.m_fContinuity;
        const float fBPlus = 1.0f + kKey.m_fBias;
        const float fBMinus = 1.0f - kKey.m_fBias;
        // Three keys at one time (only a file can hold them) give flat tangents, not NaN.
        const float r = dp + dn != 0.0f ? 2.0f / (dp + dn) : 0.0f;
        const Value kAhead = Pn - P;
        const Value kBehind = P - Pp;
        kKey.*pIn = (kAhead * (h * fCPlus * fBMinus) + kBehind * (h * fCMinus * fBPlus)) * dp * r;
        kKey.*pOut = (kAhead * (h * fCMinus * fBMinus) + kBehind * (h * fCPlus * fBPlus)) * dn * r;
    }
}

// The operations every kind with keys takes from its layout's file format; a kind adds its
// own insertion and interpolation, and FillDerived where it has derived fields.
template <class Format>
KeyOperations ArrayOperations() {
    using Key = typename Format::Key;
    KeyOperations kOps;
    kOps.m_pfnFillDerived = &FillNothing;
    kOps.m_pfnDeleteArray = &DeleteKeys<Key>;
    kOps.m_pfnNewArray = &NewKeys<Key>;
    kOps.m_pfnCopyKey = &CopyWholeKey<Key>;
    kOps.m_pfnWriteKeys = &WriteKeyRun<Format>;
    kOps.m_pfnKeysEqual = &KeysEqual<Format>;
    kOps.m_pfnReadKeys = &ReadKeyRun<Format>;
    return kOps;
}

// Kind none shares the layout's copy and comparison but has no keys to make, read, write
// or free.
template <class Format>
KeyOperations NoneOperations() {
    KeyOperations kOps = ArrayOperations<Format>();
    kOps.m_pfnDeleteArray = &DeleteNothing;
    kOps.m_pfnNewArray = &NewNothing;
    kOps.m_pfnWriteKeys = &WriteNothing;
    kOps.m_pfnReadKeys = &ReadNothing;
    return kOps;
}

}  // namespace ni_keys
