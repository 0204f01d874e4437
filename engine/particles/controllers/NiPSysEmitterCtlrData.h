#pragma once
// The birth-rate and emitter-active keys that files up to 10.1.0.103 store for an emitter
// controller instead of its two interpolators. Loading hands the keys over to new
// interpolators (the data keeps none) and drops the object.
//
// File form: birth-rate keys (u32 count; when non-zero, u32 key type and the float keys),
// then emitter-active keys (u32 count; when non-zero, the u32 key type in files from
// 10.1.0.104, older files using step keys, and the bool keys).

#include "engine/animation/data/NiKeyArrayHolder.h"
#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiPSysEmitterCtlrData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files from this one store the emitter-active key type.
    static constexpr std::uint32_t ACTIVE_KEY_TYPE_VERSION = 0x0A010068;  // 10.1.0.104
    // The key type of the emitter-active keys in older files.
    static constexpr KeyKind OLD_ACTIVE_KEY_TYPE = KeyStep;

    NiPSysEmitterCtlrData() = default;

    const NiKeyArrayHolder& GetBirthRateKeys() const { return m_kBirthRateKeys; }
    const NiKeyArrayHolder& GetActiveKeys() const { return m_kActiveKeys; }
    // Each frees the keys held and adopts the array (new keys of the content's key type).
    void ReplaceBirthRateKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind);
    void ReplaceActiveKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind);
    // The array, its count and type pass to the caller, who frees it with the key type's
    // deleter; the data is left without those keys.
    NiAnimKey* TakeBirthRateKeys(std::uint32_t& ruiCount, KeyKind& reKind);
    NiAnimKey* TakeActiveKeys(std::uint32_t& ruiCount, KeyKind& reKind);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Counts, key types and key sizes equal, every key equal by its own type's comparison.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysEmitterCtlrData* pkClone, NiCloneContext& kContext);

private:
    NiKeyArrayHolder m_kBirthRateKeys{ContentFloat};
    NiKeyArrayHolder m_kActiveKeys{ContentBool};
};
