#pragma once
// The test the interpolators' CollapseConstantKeys share: can a key array be replaced by
// one pose value?

#include "engine/animation/data/NiKeyArrayHolder.h"

// True, with the first key's value, when the array holds one key or several linear or step
// keys of one value. An Euler array (its one key carries the animation in its axes) and an
// empty array are never constant.
template <class Value, class KeyValueFunction>
bool NiIsConstantKeyArray(const NiKeyArrayHolder& kKeys, KeyValueFunction&& keyValue, Value& rkValue) {
    if (!kKeys.HasKeys() || kKeys.GetKind() == KeyEuler) return false;
    const KeyKind eKind = kKeys.GetKind();
    rkValue = keyValue(*kKeys.GetKeys(), eKind);
    if (kKeys.GetCount() == 1) return true;
    if (eKind != KeyLinear && eKind != KeyStep) return false;
    for (std::uint32_t i = 1; i < kKeys.GetCount(); ++i) {
        if (!(keyValue(*NiAnimKey::GetKeyAt(kKeys.GetKeys(), i, kKeys.GetStride()), eKind) == rkValue)) return false;
    }
    return true;
}
