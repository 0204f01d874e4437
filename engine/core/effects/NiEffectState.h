#pragma once
// The dynamic effects that reach an object: the lights, the projected lights and shadows,
// each list in ascending order of the effects' indices with no effect twice, and one
// environment map and one fog map. The scene graph hands one state down a subtree and
// copies it only where a node adds effects or stops some; geometry keeps what it receives
// and the renderer reads it.
//
// A state lists effects without holding references: the nodes that list an effect keep
// it alive longer than any state made from them.

#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiDynamicEffect;
class NiTextureEffect;

class NiEffectState : public NiRefObject {
public:
    // One entry of an effect list, in ascending order of effect index.
    class Entry {
    public:
        const Entry* GetNext() const { return m_pkNext; }
        NiDynamicEffect* GetEffect() const { return m_pkEffect; }

    private:
        friend class NiEffectState;
        Entry* m_pkNext = nullptr;
        NiDynamicEffect* m_pkEffect = nullptr;
    };

    NiEffectState() = default;
    NiEffectState(const NiEffectState&) = delete;
    NiEffectState& operator=(const NiEffectState&) = delete;
    ~NiEffectState() override;

    // A new state with the same entries, in the same order, and the same slots.
    NiEffectState* Copy() const;

    // A light goes into the light list. A texture effect sets the texture-effects flag and
    // goes where its texture type says; a type without a place is stored nowhere. Null
    // does nothing.
    void AddEffect(NiDynamicEffect* pkEffect);
    // Lists match by effect index. A slot is cleared only when it holds this very effect;
    // the flag then tells whether any texture effect is left.
    void RemoveEffect(NiDynamicEffect* pkEffect);

    const Entry* GetLightList() const { return m_pkLights; }
    const Entry* GetProjLightList() const { return m_pkProjLights; }
    const Entry* GetProjShadowList() const { return m_pkProjShadows; }
    NiTextureEffect* GetEnvironmentMap() const { return m_pkEnvironmentMap; }
    NiTextureEffect* GetFogMap() const { return m_pkFogMap; }
    bool HasTextureEffects() const { return m_bHasTextureEffects; }

    static std::uint32_t GetListLength(const Entry* pkHead);

private:
    static void Insert(Entry*& rpkHead, NiDynamicEffect* pkEffect);
    static void Remove(Entry*& rpkHead, const NiDynamicEffect* pkEffect);
    static void CopyList(const Entry* pkSource, Entry*& rpkDest);
    static void FreeList(Entry*& rpkHead);

    bool m_bHasTextureEffects = false;
    Entry* m_pkLights = nullptr;
    Entry* m_pkProjLights = nullptr;
    Entry* m_pkProjShadows = nullptr;
    NiTextureEffect* m_pkEnvironmentMap = nullptr;
    NiTextureEffect* m_pkFogMap = nullptr;
};
