#pragma once
// Flip-book animation: swaps the texture of one map of a texturing property through a
// list of textures, the interpolator's float choosing the index (value + 0.01 truncated,
// clamped to the last texture). The affected map is a fixed slot (0 to 13) or, as
// 1024 + n, shader map n; any other value drives nothing.
//
// File form: the float controller's, then u32 affected map, then (from 10.1.0.104) u32
// texture count and that many texture links. Older files put f32 start time and f32
// frame duration before the count and have no interpolator: loading builds step keys that
// show each texture for one frame duration from the start.

#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/core/containers/NiTArray.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>
#include <memory>

class NiFlipController : public NiFloatInterpController {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint32_t SHADER_MAP_BASE = 1024;

    NiFlipController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::uint32_t GetAffectedMap() const { return m_uiAffectedMap; }
    // Also drops the key text, which names the map.
    void SetAffectedMap(std::uint32_t uiAffectedMap);
    // The list keeps positions: one past the highest index stored, holes included.
    std::uint32_t GetTextureCount() const { return m_kTextures.GetSize(); }
    NiTexture* GetTextureAt(std::uint32_t uiIndex) const { return m_kTextures.GetAt(uiIndex); }
    // Grows the list to hold the index; the largest index is refused.
    void SetTexture(NiTexture* pkTexture, std::uint32_t uiIndex);
    std::uint32_t GetCurrentIndex() const { return m_uiIndex; }

    // The texture index a computed value shows before clamping to the list: value + 0.01
    // truncated towards zero as a 64-bit integer and kept in 32 bits. NaN gives 0; values
    // beyond the 64-bit range give its ends.
    static std::uint32_t TextureIndexFor(float fValue);

    // Sets the affected map's texture; an empty list or a missing map changes nothing.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // The current index.
    void GetTargetValue(float& rfValue) const override;
    // The affected map as decimal text.
    const char* GetTargetKey() const override;
    // The float blend, set to take the entry of highest weight alone: one sequence's
    // texture index wins instead of an average of indices.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                               float fWeightThreshold, std::uint8_t ucArraySize) override;

    // A link to an object that is not a texture is a load error.
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The textures are not compared, the affected maps are.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // The affected map and the same textures at the same indices; the copy starts at
    // index 0.
    void FillClone(NiFlipController* pkClone, NiCloneContext& kContext);

private:
    static constexpr std::uint32_t TARGET_KEY_SIZE = 15;

    // count + 1 step keys from the start, one duration apart: key i shows texture i and
    // the last repeats the last texture, so the range ends one duration after it starts.
    void BuildOldKeys(float fStartTime, float fDuration, std::uint32_t uiCount);

    NiTArray<NiPointer<NiTexture>> m_kTextures{1, 1};
    std::uint32_t m_uiIndex = 0;
    std::uint32_t m_uiAffectedMap = 0;
    // Built on the first request.
    mutable std::unique_ptr<char[]> m_pcTargetKey;
};
