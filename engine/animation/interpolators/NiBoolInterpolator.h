/*
 * Supplies the bool-specific parts of the value interpolator template: how a flag is stored,
 * evaluated, loaded and named. The value is a byte rather than a bool because it has a third
 * state, unset, which becomes false when turned into the output.
 */
#pragma once
// A flag animated by bool keys, or a fixed flag.

#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/interpolators/NiTValueInterpolator.h"
#include "engine/animation/interpolators/NiBoolKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

struct NiBoolInterpolatorTraits {
    // 0 false, 1 true, 2 unset.
    using Value = std::uint8_t;
    using Output = bool;
    using Data = NiBoolData;
    static constexpr std::uint8_t UNSET = 2;
    static constexpr KeyContent CONTENT = ContentBool;
    static constexpr const char* CLASS_NAME = "NiBoolInterpolator";
    static constexpr const char* POSE_NAME = "m_bBoolValue";
    static constexpr const char* DATA_NAME = "m_spBoolData";
    static std::uint8_t Unset() { return UNSET; }
    static bool IsUnset(std::uint8_t ucValue) { return ucValue == UNSET; }
    // Compares with 1 instead of testing for non-zero, since unset is 2 and would otherwise come
    // out true.
    static bool ToOutput(std::uint8_t ucValue) { return ucValue == 1; }
    // Gives 0 or 1, never unset; ruiLastIdx is handed on by reference, so the caller's index can
    // be updated.
    static std::uint8_t Evaluate(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                                 std::uint32_t& ruiLastIdx, std::uint8_t ucStride) {
        return BoolValueAt(fTime, pkKeys, eKind, uiCount, ruiLastIdx, ucStride) ? 1 : 0;
    }
    // The key must really be a bool key, as the cast is unchecked. The kind is ignored because the
    // flag is read the same way for each.
    static std::uint8_t KeyValue(const NiAnimKey& kKey, KeyKind) {
        return static_cast<const NiBoolKey&>(kKey).m_bValue ? 1 : 0;
    }
    // Any other byte reads as true, as a key's byte does.
    static void Load(NiObjectStream& kStream, std::uint8_t& rucValue) {
        // Afterwards the value is 0, 1 or 2: a stored 7 becomes 1, while 2 is kept as unset.
        kStream.ReadValue(rucValue);
        if (rucValue > 1 && rucValue != UNSET) rucValue = 1;
    }
    static void Save(NiObjectStream& kStream, std::uint8_t ucValue) { kStream.WriteValue(ucValue); }
};

class NiBoolInterpolator : public NiTValueInterpolator<NiBoolInterpolatorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no pose and no data.
    NiBoolInterpolator() : NiTValueInterpolator(NiBoolInterpolatorTraits::Unset()) {}
    explicit NiBoolInterpolator(bool bPose) : NiTValueInterpolator(static_cast<std::uint8_t>(bPose ? 1 : 0)) {}
    // Needs a non-const pointer: a const one would convert to bool and select the pose constructor
    // above.
    explicit NiBoolInterpolator(NiBoolData* pkData) : NiTValueInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_VALUE_INTERPOLATOR_KIND(ComputeBool, IsBoolSupported, bool)
};
