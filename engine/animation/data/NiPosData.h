#pragma once
// Shared Position keys of one interpolator channel.

#include "engine/animation/data/NiSingleKeyData.h"

class NiPosData : public NiSingleKeyData {
    NI_DECLARE_SINGLE_KEY_DATA(NiPosData, ContentPosition)

public:
    // Adopts the array without freeing the current one (fresh objects only); a null
    // array or a count of 0 leave the object empty.
    void SetKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) { m_kKeys.Adopt(pkKeys, uiCount, eKind); }
};
