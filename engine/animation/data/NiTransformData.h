#pragma once
// The three key arrays of a transform interpolator: rotation, translation and scale.
// Files also name it "NiKeyframeData".
//
// File form: the rotation, translation and scale arrays, each as u32 count and, when the
// count is non-zero, u32 kind and the keys.

#include "engine/animation/data/NiKeyArrayHolder.h"
#include "engine/core/object/NiObject.h"

class NiTransformData : public NiObject {
public:
    NI_DECLARE_TYPE

    NiTransformData();
    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Each frees its current array, then adopts the new one (an Euler rotation array
    // frees its axis arrays with it).
    void ReplaceRotationKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        m_kRotations.Replace(pkKeys, uiCount, eKind);
    }
    void ReplaceTranslationKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        m_kTranslations.Replace(pkKeys, uiCount, eKind);
    }
    void ReplaceScaleKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        m_kScales.Replace(pkKeys, uiCount, eKind);
    }
    // Adopt without freeing the current array (fresh objects only).
    void SetTranslationKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        m_kTranslations.Adopt(pkKeys, uiCount, eKind);
    }
    void SetScaleKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) { m_kScales.Adopt(pkKeys, uiCount, eKind); }

    NiAnimKey* GetRotationKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
        return m_kRotations.GetKeys(ruiCount, reKind, rucStride);
    }
    NiAnimKey* GetTranslationKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
        return m_kTranslations.GetKeys(ruiCount, reKind, rucStride);
    }
    NiAnimKey* GetScaleKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const {
        return m_kScales.GetKeys(ruiCount, reKind, rucStride);
    }
    const NiKeyArrayHolder& GetRotations() const { return m_kRotations; }
    const NiKeyArrayHolder& GetTranslations() const { return m_kTranslations; }
    const NiKeyArrayHolder& GetScales() const { return m_kScales; }
    bool HasAnyKeys() const { return m_kRotations.HasKeys() || m_kTranslations.HasKeys() || m_kScales.HasKeys(); }

    // A new object holding each array's keys in [fStart, fEnd], moved to begin at 0.
    NiTransformData* MakeRangeCopy(float fStart, float fEnd) const;
    void EnsureKeysAt(float fStart, float fEnd);

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiTransformData* pkClone, NiCloneContext& kContext);

private:
    NiKeyArrayHolder m_kRotations;
    NiKeyArrayHolder m_kTranslations;
    NiKeyArrayHolder m_kScales;
};
