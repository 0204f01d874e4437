#pragma once
// Turns the engine lights of a draw's effect state into fixed-function device lights: each
// light keeps one device index while it lives, its record is refilled and resent only when
// the light changed, the current draw's lights are enabled and the others disabled, ambient
// lights are summed into the ambient state, and consecutive draws with the same effect state
// change nothing.

#include "engine/core/object/NiRefObject.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

#include <bitset>
#include <cstdint>
#include <list>
#include <unordered_map>

class NiD3DStateCache;
class NiEffectState;
class NiLight;
class NiTexturingProperty;
class NiVertexColorProperty;

class NiDX9LightManager : public NiRefObject {
public:
    static constexpr std::uint32_t kMaxIndices = 4096;
    // A light set up at an index past those the device keeps would never shine.
    static_assert(kMaxIndices <= gfx::kMaxLights);
    static constexpr std::uint32_t kMaxActiveLights = 8;
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;

    NiDX9LightManager(NiD3DStateCache* pkRenderState, gfx::GfxDevice* pkDevice);
    ~NiDX9LightManager() override;
    NiDX9LightManager(const NiDX9LightManager&) = delete;
    NiDX9LightManager& operator=(const NiDX9LightManager&) = delete;

    // What SetState reads of the texturing and vertex-colour properties. A draw that keeps it
    // while neither property can have changed sets the state again without reading them.
    struct StateInputs {
        std::uint32_t m_uiApplyMode = 0;
        std::uint32_t m_uiSource = 0;
        std::uint32_t m_uiLighting = 0;
        bool m_bTexturing = false;
        // A textured base map under the replace mode: lighting off, nothing else read.
        bool m_bReplaced = false;
        bool operator==(const StateInputs&) const = default;
    };
    static StateInputs ReadStateInputs(const NiTexturingProperty* pkTexturing,
                                       const NiVertexColorProperty* pkVertexColor);

    // When a shader pipeline begins: lighting and material sources from the texturing and
    // vertex-colour properties (either may be null), then the lights of `pkEffects`.
    void SetState(const NiEffectState* pkEffects, const NiTexturingProperty* pkTexturing,
                  const NiVertexColorProperty* pkVertexColor) {
        SetState(pkEffects, ReadStateInputs(pkTexturing, pkVertexColor));
    }
    void SetState(const NiEffectState* pkEffects, const StateInputs& kInputs);
    void UpdateLights(const NiEffectState* pkEffects);
    // Frame start: every enabled light is switched off.
    void BeginFrame();
    // Moves with every call of any manager that may change what SetState finds here. While
    // it stands, SetState with the inputs and effects of the last call would change nothing
    // but the render states it sets, which it sets to the same values.
    static std::uint64_t GetChangeStamp() { return s_uiChangeStamp; }
    NiD3DStateCache* GetStateCache() const { return m_pkRenderState; }
    // Creation and after a device reset.
    void Reset();
    // The light is going away.
    void RemoveLight(NiLight* pkLight);
    // Before a device reset: every light gives up its index.
    void ReleaseAll();

    // The device index of a light, kNoIndex when it has none.
    std::uint32_t GetLightIndex(const NiLight* pkLight) const;
    // The device record filled for a light, null when it has none.
    const gfx::GfxLight* GetLightRecord(const NiLight* pkLight) const;
    std::uint32_t GetEnabledCount() const { return static_cast<std::uint32_t>(m_kEnabled.size()); }

private:
    struct Entry {
        gfx::GfxLight m_kRecord;
        std::uint32_t m_uiRevision = 0xFFFFFFFF;  // never filled
        std::uint32_t m_uiIndex = 0;
        bool m_bStale = false;
        bool m_bEnabled = false;
        NiLight* m_pkLight = nullptr;
    };

    static bool FillRecord(Entry& kEntry, const NiLight& kLight);
    std::uint32_t TakeFreeIndex();
    // The light's entry, made with a free index on its first use; null when none is free.
    Entry* FindOrCreateEntry(NiLight* pkLight);
    void Enable(Entry& kEntry);
    void Disable(Entry& kEntry);
    void DeleteEntry(NiLight* pkLight, bool bDisable);
    void SetMaterialSources(std::uint32_t uiEmissive, std::uint32_t uiAmbientDiffuse);

    static inline std::uint64_t s_uiChangeStamp = 0;
    NiD3DStateCache* m_pkRenderState;
    gfx::GfxDevice* m_pkDevice;
    std::unordered_map<NiLight*, Entry*> m_kEntries;
    std::list<Entry*> m_kEnabled;
    std::bitset<kMaxIndices> m_kUsedIndices;
    std::uint32_t m_uiCursor = 0;

    const NiEffectState* m_pkLastEffects = nullptr;
    bool m_bLastEffectsValid = false;
    bool m_bLastLighting = false;
    bool m_bLighting = false;
    std::uint32_t m_uiLastSource = 0;
    std::uint32_t m_uiLastApplyMode = 0;
};
