#pragma once
// The per-pair key operations and key strides: one slot for each content x 6 + kind.
//
// Only 21 content/kind pairs exist: float {none, linear, step, Bezier, TCB}, position
// {none, linear, step, Bezier, TCB}, rotation {none, linear, step, Bezier, TCB, Euler},
// colour {none, linear, step} and bool {none, step}. Every other slot stays empty, and an
// operation a pair does not have is null: insertion for position and bool kind none, the
// derivatives and curvature for every content but position, and the derivatives and
// curvature of Euler rotations.
//
// The process-wide tables are filled by NiRegisterKeyType from static initialisation,
// before the program entry, and never change afterwards.

#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

class NiObjectStream;
class NiVec3;

struct KeyOperations {
    // Recomputes the derived fields of a whole array after it was loaded, set or changed.
    using FillDerivedFunction = void (*)(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t ucStride);
    // Inserts one key at the time with the array's value there; false (nothing changed)
    // when a key already has that time.
    using InsertKeyAtFunction = bool (*)(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount);
    // Accepts null.
    using DeleteArrayFunction = void (*)(NiAnimKey* pkKeys);
    // Null for kind none, for a count of 0 and when memory runs out.
    using NewArrayFunction = NiAnimKey* (*)(std::uint32_t uiCount);
    // The whole key, derived fields included; an Euler key gets copies of its axis arrays.
    using CopyKeyFunction = void (*)(NiAnimKey* pkDestination, const NiAnimKey* pkSource);
    using WriteKeysFunction = void (*)(NiObjectStream& kStream, const NiAnimKey* pkKeys, std::uint32_t uiCount);
    using KeysEqualFunction = bool (*)(const NiAnimKey& kA, const NiAnimKey& kB);
    // Position segments only: the derivative at u of the segment from key 0 to key 1.
    using DerivativeFunction = void (*)(float fU, const NiAnimKey& kKey0, const NiAnimKey& kKey1,
                                        NiVec3& rkResult);
    // The value of the segment from key 0 (u = 0) to key 1 (u = 1), written to the
    // content's value type (float, NiVec3, NiQuat, NiRgba, bool). Euler rotations take the
    // time in place of u and their one key as key 0.
    using InterpolateFunction = void (*)(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1,
                                         void* pvResult);
    using MaxCurvatureFunction = float (*)(const NiAnimKey* pkKeys, std::uint32_t uiCount);
    // Reads count keys in the file layout; null for kind none, a count of 0, or a file
    // that cannot back the keys (the stream is then marked damaged).
    using ReadKeysFunction = NiAnimKey* (*)(NiObjectStream& kStream, std::uint32_t uiCount);

    FillDerivedFunction m_pfnFillDerived = nullptr;
    InsertKeyAtFunction m_pfnInsertKeyAt = nullptr;
    DeleteArrayFunction m_pfnDeleteArray = nullptr;
    NewArrayFunction m_pfnNewArray = nullptr;
    CopyKeyFunction m_pfnCopyKey = nullptr;
    WriteKeysFunction m_pfnWriteKeys = nullptr;
    KeysEqualFunction m_pfnKeysEqual = nullptr;
    DerivativeFunction m_pfnSecondDerivative = nullptr;
    DerivativeFunction m_pfnFirstDerivative = nullptr;
    InterpolateFunction m_pfnInterpolate = nullptr;
    MaxCurvatureFunction m_pfnMaxCurvature = nullptr;
    ReadKeysFunction m_pfnReadKeys = nullptr;
};

// True for the 21 pairs that exist; codes out of range are false.
constexpr bool NiIsKeyPair(std::uint32_t uiContent, std::uint32_t uiKind) {
    switch (uiContent) {
        case ContentFloat:
        case ContentPosition: return uiKind <= KeyStep && uiKind != KeyEuler;
        case ContentRotation: return uiKind <= KeyStep;
        case ContentColor: return uiKind == KeyNone || uiKind == KeyLinear || uiKind == KeyStep;
        case ContentBool: return uiKind == KeyNone || uiKind == KeyStep;
        default: return false;
    }
}

class KeySizeTable {
public:
    // The stride of a pair's keys; 0 for a pair that does not exist.
    std::uint8_t GetKeySize(std::uint32_t uiContent, std::uint32_t uiKind) const {
        return NiIsKeyPair(uiContent, uiKind) ? m_aucSizes[uiContent * KEY_KIND_COUNT + uiKind] : 0;
    }
    void SetKeySize(KeyContent eContent, KeyKind eKind, std::uint8_t ucSize) {
        m_aucSizes[eContent * KEY_KIND_COUNT + eKind] = ucSize;
    }

private:
    std::uint8_t m_aucSizes[KEY_CONTENT_COUNT * KEY_KIND_COUNT] = {};
};

class KeyOperationTable {
public:
    // A pair that does not exist, or codes out of range, give an entry of null operations.
    const KeyOperations& GetOperations(std::uint32_t uiContent, std::uint32_t uiKind) const {
        return NiIsKeyPair(uiContent, uiKind) ? m_akSlots[uiContent * KEY_KIND_COUNT + uiKind] : ms_kNone;
    }
    // Unchecked: for callers that hold a pair known to exist.
    const KeyOperations& GetSlot(KeyContent eContent, KeyKind eKind) const {
        return m_akSlots[eContent * KEY_KIND_COUNT + eKind];
    }
    bool IsFilled(KeyContent eContent, KeyKind eKind) const {
        return m_abFilled[eContent * KEY_KIND_COUNT + eKind];
    }
    void Fill(KeyContent eContent, KeyKind eKind, const KeyOperations& kOperations) {
        m_akSlots[eContent * KEY_KIND_COUNT + eKind] = kOperations;
        m_abFilled[eContent * KEY_KIND_COUNT + eKind] = true;
    }

private:
    static constexpr KeyOperations ms_kNone{};

    KeyOperations m_akSlots[KEY_CONTENT_COUNT * KEY_KIND_COUNT] = {};
    // One guard per pair: its registration fills the slot once.
    bool m_abFilled[KEY_CONTENT_COUNT * KEY_KIND_COUNT] = {};
};

// The process-wide tables every key operation goes through.
extern KeyOperationTable g_kKeyOperationTable;
extern KeySizeTable g_kKeySizeTable;

// Fills the pair's operations and stride the first time (answer 1); later calls and pairs
// that do not exist answer 0 and change nothing.
std::uint32_t NiRegisterKeyType(KeyContent eContent, KeyKind eKind,
                                KeyOperationTable& kOperations = g_kKeyOperationTable,
                                KeySizeTable& kSizes = g_kKeySizeTable);

// Shorthands over the process-wide tables.
inline const KeyOperations& NiGetKeyOperations(std::uint32_t uiContent, std::uint32_t uiKind) {
    return g_kKeyOperationTable.GetOperations(uiContent, uiKind);
}
inline std::uint8_t NiGetKeySize(std::uint32_t uiContent, std::uint32_t uiKind) {
    return g_kKeySizeTable.GetKeySize(uiContent, uiKind);
}
