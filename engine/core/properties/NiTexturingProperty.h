#pragma once
// Texture maps: fourteen fixed slots (base, dark, detail, gloss, glow, bump and eight
// decals) and any number of shader maps that shaders find by identifier. The property
// owns its maps outright; a map shares its texture by reference.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/properties/NiUVTransform.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>

class NiPixelData;

class NiTexturingProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Interpreted by the renderer; files may hold 3 and 4, which read as APPLY_MODULATE.
    enum ApplyMode : std::uint32_t { APPLY_REPLACE, APPLY_DECAL, APPLY_MODULATE, APPLY_MAX_MODES };
    enum ClampMode : std::uint32_t { CLAMP_S_CLAMP_T, CLAMP_S_WRAP_T, WRAP_S_CLAMP_T, WRAP_S_WRAP_T, CLAMP_MAX_MODES };
    enum FilterMode : std::uint32_t {
        FILTER_NEAREST,
        FILTER_BILERP,
        FILTER_TRILERP,
        FILTER_NEAREST_MIPNEAREST,
        FILTER_NEAREST_MIPLERP,
        FILTER_BILERP_MIPNEAREST,
        FILTER_MAX_MODES
    };
    enum MapSlot : std::uint32_t {
        BASE_INDEX = 0,
        DARK_INDEX = 1,
        DETAIL_INDEX = 2,
        GLOSS_INDEX = 3,
        GLOW_INDEX = 4,
        BUMP_INDEX = 5,
        DECAL_BASE = 6,
        MAX_DECALS = 8,
        MAP_SLOT_COUNT = DECAL_BASE + MAX_DECALS
    };

    // Files before this have no bump slot: their maps from the sixth on are decals.
    static constexpr std::uint32_t BUMP_SLOT_VERSION = 0x0303000D;      // 3.3.0.13
    static constexpr std::uint32_t SHADER_MAPS_VERSION = 0x05000011;    // 5.0.0.17
    static constexpr std::uint32_t BYTE_HAS_MAP_VERSION = 0x04010000;   // 4.1.0.0
    static constexpr std::uint32_t MAP_TRANSFORM_VERSION = 0x0A00010A;  // 10.0.1.10
    static constexpr std::uint32_t NO_OLD_MAP_VALUES_VERSION = 0x0A030004;  // 10.3.0.4
    static constexpr std::uint32_t FEWER_OLD_MAP_VALUES_VERSION = 0x04010010;  // 4.1.0.16

    // One texture map: the texture, how it is clamped and filtered, which texture
    // coordinates it uses and an optional transform of them. Owned by its property.
    class Map {
    public:
        Map() = default;
        // Takes a reference to the texture and ownership of the transform.
        Map(NiTexture* pkTexture, std::uint32_t uiTexCoord, ClampMode eClamp = WRAP_S_WRAP_T,
            FilterMode eFilter = FILTER_BILERP, NiUVTransform* pkTransform = nullptr);
        virtual ~Map();
        Map(const Map&) = delete;
        Map& operator=(const Map&) = delete;

        NiTexture* GetTexture() const { return m_spTexture; }
        void SetTexture(NiTexture* pkTexture) { m_spTexture = pkTexture; NoteChange(); }
        void SetTexture(NiPointer<NiTexture>&& spTexture) {
            m_spTexture = std::move(spTexture);
            NoteChange();
        }
        ClampMode GetClampMode() const { return m_eClamp; }
        void SetClampMode(ClampMode eClamp) { m_eClamp = eClamp; NoteChange(); }
        FilterMode GetFilterMode() const { return m_eFilter; }
        void SetFilterMode(FilterMode eFilter) { m_eFilter = eFilter; NoteChange(); }
        std::uint32_t GetTextureIndex() const { return m_uiTexCoord; }
        void SetTextureIndex(std::uint32_t uiTexCoord) { m_uiTexCoord = uiTexCoord; NoteChange(); }
        NiUVTransform* GetTextureTransform() const { return m_pkTransform; }
        // Takes ownership; the transform held before is deleted.
        void SetTextureTransform(NiUVTransform* pkTransform);

        // The texture's link is queued with the stream and set by the property's
        // ResolveLinks.
        virtual void ReadFromStream(NiObjectStream& kStream);
        virtual void WriteToStream(NiObjectStream& kStream) const;
        // Same kind of map, textures both null or equal, equal modes and transforms.
        virtual bool IsEqual(const Map& kOther) const;
        // A new map of the same kind sharing the texture, with a transform of its own.
        virtual Map* Clone() const;
        virtual void DescribeFields(NiDescription& kLines) const;

    protected:
        void CopyMembersTo(Map& kClone) const;

    private:
        NiPointer<NiTexture> m_spTexture;
        ClampMode m_eClamp = WRAP_S_WRAP_T;
        FilterMode m_eFilter = FILTER_BILERP;
        std::uint32_t m_uiTexCoord = 0;
        NiUVTransform* m_pkTransform = nullptr;
    };

    // The map of the bump slot, with its luminance scale and offset and its 2x2 matrix.
    class BumpMap : public Map {
    public:
        using Map::Map;

        float GetLumaScale() const { return m_fLumaScale; }
        void SetLumaScale(float fScale) { m_fLumaScale = fScale; }
        float GetLumaOffset() const { return m_fLumaOffset; }
        void SetLumaOffset(float fOffset) { m_fLumaOffset = fOffset; }
        float GetBumpMat00() const { return m_fBumpMat00; }
        float GetBumpMat01() const { return m_fBumpMat01; }
        float GetBumpMat10() const { return m_fBumpMat10; }
        float GetBumpMat11() const { return m_fBumpMat11; }
        void SetBumpMat(float f00, float f01, float f10, float f11) {
            m_fBumpMat00 = f00;
            m_fBumpMat01 = f01;
            m_fBumpMat10 = f10;
            m_fBumpMat11 = f11;
        }

        void ReadFromStream(NiObjectStream& kStream) override;
        void WriteToStream(NiObjectStream& kStream) const override;
        bool IsEqual(const Map& kOther) const override;
        Map* Clone() const override;
        void DescribeFields(NiDescription& kLines) const override;

    private:
        float m_fLumaScale = 1.0f;
        float m_fLumaOffset = 0.0f;
        float m_fBumpMat00 = 0.5f;
        float m_fBumpMat01 = 0.0f;
        float m_fBumpMat10 = 0.0f;
        float m_fBumpMat11 = 0.5f;
    };

    // A map that a shader finds by its identifier.
    class ShaderMap : public Map {
    public:
        ShaderMap() = default;
        ShaderMap(NiTexture* pkTexture, std::uint32_t uiTexCoord, ClampMode eClamp = WRAP_S_WRAP_T,
                  FilterMode eFilter = FILTER_BILERP, std::uint32_t uiID = 0)
            : Map(pkTexture, uiTexCoord, eClamp, eFilter), m_uiID(uiID) {}

        std::uint32_t GetID() const { return m_uiID; }
        void SetID(std::uint32_t uiID) { m_uiID = uiID; }

        void ReadFromStream(NiObjectStream& kStream) override;
        void WriteToStream(NiObjectStream& kStream) const override;
        bool IsEqual(const Map& kOther) const override;
        Map* Clone() const override;
        void DescribeFields(NiDescription& kLines) const override;

    private:
        std::uint32_t m_uiID = 0;
    };

    NiTexturingProperty() = default;
    // A base map over a new source texture of the image, with the default preferences;
    // the map has no texture when the renderer cannot build one.
    explicit NiTexturingProperty(NiPixelData* pkPixelData);
    ~NiTexturingProperty() override;

    std::uint32_t GetPropertyType() const override { return TEXTURING; }

    ApplyMode GetApplyMode() const { return m_eApplyMode; }
    void SetApplyMode(ApplyMode eMode) { m_eApplyMode = eMode; NoteChange(); }

    // --- The fourteen slots ------------------------------------------------------------
    // Null for an empty slot or one past the last.
    Map* GetMap(std::uint32_t uiSlot) const { return uiSlot < MAP_SLOT_COUNT ? m_apkMaps[uiSlot] : nullptr; }
    // Each setter takes ownership of the map and deletes the one the slot held.
    Map* GetBaseMap() const { return m_apkMaps[BASE_INDEX]; }
    void SetBaseMap(Map* pkMap) { StoreMap(BASE_INDEX, pkMap); }
    Map* GetDarkMap() const { return m_apkMaps[DARK_INDEX]; }
    void SetDarkMap(Map* pkMap) { StoreMap(DARK_INDEX, pkMap); }
    Map* GetDetailMap() const { return m_apkMaps[DETAIL_INDEX]; }
    void SetDetailMap(Map* pkMap) { StoreMap(DETAIL_INDEX, pkMap); }
    Map* GetGlossMap() const { return m_apkMaps[GLOSS_INDEX]; }
    void SetGlossMap(Map* pkMap) { StoreMap(GLOSS_INDEX, pkMap); }
    Map* GetGlowMap() const { return m_apkMaps[GLOW_INDEX]; }
    void SetGlowMap(Map* pkMap) { StoreMap(GLOW_INDEX, pkMap); }
    BumpMap* GetBumpMap() const { return static_cast<BumpMap*>(m_apkMaps[BUMP_INDEX]); }
    void SetBumpMap(BumpMap* pkMap) { StoreMap(BUMP_INDEX, pkMap); }
    // Decal `uiIndex` (0 to 7) lives in slot 6 + index. The decal count follows. An index
    // past the decals is refused, and the map stays the caller's.
    Map* GetDecalMap(std::uint32_t uiIndex) const { return uiIndex < MAX_DECALS ? m_apkMaps[DECAL_BASE + uiIndex] : nullptr; }
    bool SetDecalMap(std::uint32_t uiIndex, Map* pkMap);
    std::uint32_t GetDecalMapCount() const { return m_uiDecalCount; }

    NiTexture* GetBaseTexture() const;
    // Makes a default base map first when there is none.
    void SetBaseTexture(NiTexture* pkTexture);

    // Whether any slot but the base holds a map.
    bool HasMaps() const { return m_bHasMaps; }
    // After `pkStored` went into one of slots 1 to 13: true for a map, else whether
    // those slots still hold one.
    void RefreshHasMaps(const Map* pkStored);

    // --- Shader maps --------------------------------------------------------------------
    // The size of the shader-map array, holes included; 0 without one.
    std::uint32_t GetShaderMapCount() const;
    ShaderMap* GetShaderMap(std::uint32_t uiIndex) const;
    // Takes ownership; the array is made or grown as needed and the map held at the
    // index before is deleted. The last u32 index cannot be held: that map is deleted.
    void SetShaderMap(std::uint32_t uiIndex, ShaderMap* pkMap);
    bool HasShaderMapArray() const { return m_pkShaderMaps != nullptr; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    // A file with more maps than the slots hold is refused as damaged.
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

    static void CreateDefault();
    static void ReleaseDefault();
    static NiTexturingProperty* GetDefault() { return ms_pkDefault; }

protected:
    void FillClone(NiTexturingProperty* pkClone, NiCloneContext& kContext);

private:
    void StoreMap(std::uint32_t uiSlot, Map* pkMap);
    // The load's steps; false when the file is damaged.
    bool ReadSlotMaps(NiObjectStream& kStream);
    bool ReadShaderMaps(NiObjectStream& kStream);
    void DeleteShaderMaps();

    ApplyMode m_eApplyMode = APPLY_MODULATE;
    bool m_bHasMaps = false;
    Map* m_apkMaps[MAP_SLOT_COUNT] = {};
    std::uint32_t m_uiDecalCount = 0;
    // Plain entries the property owns.
    NiTArray<ShaderMap*>* m_pkShaderMaps = nullptr;

    static NiTexturingProperty* ms_pkDefault;
};
