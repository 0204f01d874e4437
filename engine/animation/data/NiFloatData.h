#pragma once
// Shared float keys of one interpolator channel.

#include "engine/animation/data/NiSingleKeyData.h"

class NiFloatData : public NiSingleKeyData {
    NI_DECLARE_SINGLE_KEY_DATA(NiFloatData, ContentFloat)

public:
    // Adopts the array without freeing the current one (fresh objects only); a null
    // array, a count of 0 or kind none leave the object empty.
    void SetKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        m_kKeys.Adopt(eKind == KeyNone ? nullptr : pkKeys, uiCount, eKind);
    }
};
