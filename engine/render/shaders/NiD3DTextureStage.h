#pragma once
// One texture stage of a shader pass: the stage-state set it records, the engine texture it
// binds (none for a stage that only combines colours) and its texture-coordinate transform.
// Stages are counted: the last reference gives a pooled stage back to its pool (keeping its
// set, emptied) and deletes any other.

#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiTexture.h"
#include "engine/render/shaders/NiD3DObjectPool.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>

namespace gfx {
class GfxBaseTexture;
}

class NiD3DStateCache;
class NiD3DTextureStageStates;
class NiDX9Renderer;
struct NiD3DModuleBinding;

class NiD3DTextureStage {
public:
    static constexpr std::uint32_t kBlockSize = 8;
    // Texture transforms are numbered from this one, stage by stage.
    static constexpr std::uint32_t kTextureTransformBase = 16;

    static void CreatePool();
    // Frees the pool unless some of its stages are still taken.
    static void DestroyPool();
    static NiD3DObjectPool<NiD3DTextureStage>* GetPool();
    // A pooled stage holding one reference, which the caller owns (storing the stage in a
    // pass adds the pass's own). The pools are made when missing.
    static NiD3DTextureStage* CreateStage();

    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();

    // Takes its stage-state set from the set pool.
    NiD3DTextureStage();
    NiD3DTextureStage(const NiD3DTextureStage&) = delete;
    NiD3DTextureStage& operator=(const NiD3DTextureStage&) = delete;
    ~NiD3DTextureStage();

    void AddReference() { ++m_uiRefCount; }
    // Releases the stage when the count reaches 0; returns the new count. Inline: passes
    // and stages are taken and given back at every draw.
    std::uint32_t DropReference() {
        const std::uint32_t uiCount = --m_uiRefCount;
        if (uiCount == 0) Release();
        return uiCount;
    }
    std::uint32_t GetReferenceCount() const { return m_uiRefCount; }
    void Release();

    std::uint32_t GetStage() const { return m_uiStage; }
    void SetStage(std::uint32_t uiStage) { m_uiStage = uiStage; }
    // For a lent texture, valid only while its lender holds it.
    NiTexture* GetTexture() const { return m_pkTexture; }
    // The stage holds a reference to the texture.
    void SetTexture(NiTexture* pkTexture) {
        if (m_bHoldsTexture) {
            NiPointerAssign(m_pkTexture, pkTexture);
        } else {
            m_pkTexture = pkTexture;
            if (pkTexture) pkTexture->AddReference();
            m_bHoldsTexture = true;
        }
    }
    // The stage shows a texture without a reference of its own: the caller holds one for as
    // long as the stage may apply it, and gives the stage another texture (or lends it
    // again) before applying it after that. Swapping textures at every draw then costs no
    // locked count changes; the stage never reads a lent texture that may be gone, it only
    // compares its address.
    void LendTexture(NiTexture* pkTexture) {
        if (m_bHoldsTexture) {
            NiPointerRelease(m_pkTexture);
            m_bHoldsTexture = false;
        }
        m_pkTexture = pkTexture;
    }
    bool HoldsTexture() const { return m_bHoldsTexture; }
    NiD3DTextureStageStates* GetStageStates() const { return m_pkStates; }

    // Address U and V (unsaved) from the renderer's clamp table; modes past it are ignored.
    void SetClampMode(std::uint32_t uiClampMode);
    // Minification, magnification and mip filters (unsaved) from the renderer's filter table.
    void SetFilterMode(std::uint32_t uiFilterMode);

    // Row-major 4 x 4; the transform-flags state is recorded by whoever enables it.
    const gfx::GfxMatrix4& GetTextureTransform() const { return m_kTransform; }
    void SetTextureTransform(const gfx::GfxMatrix4& kMatrix) { m_kTransform = kMatrix; }
    bool IsTransformEnabled() const { return m_bTransformEnabled; }
    void SetTransformEnabled(bool bEnabled) { m_bTransformEnabled = bEnabled; }
    bool IsPooled() const { return m_bPooled; }

    // The recorded states, the texture-coordinate index, the texture with the sampler and
    // wrap states its kind needs, then its transform. Always true.
    bool Apply();
    void ApplyTextureTransform();
    // Apply after the recorded states: the coordinate index, texture, sampler and wrap states
    // and transform, through `kCache` (the binding's). Answers the device texture bound, with
    // whether it is mipmapped and whether a side is not a power of two. Defined in
    // NiD3DTextureStageApply.h, so that a caller applying many stages makes no call per stage.
    inline gfx::GfxBaseTexture* ApplyAfterStates(NiD3DStateCache& kCache, const NiD3DModuleBinding& kBinding,
                                                 bool& rbMipmapped, bool& rbNonPow2);
    // Its parts, in that order: the coordinate index; the device texture, with its kind;
    // after binding it, the sampler and wrap states its kind needs and the transform (or its
    // flags off). A draw that knows the first and the states to be in place sends only the
    // texture and the transform.
    inline void ApplyCoordinates(NiD3DStateCache& kCache) const;
    inline gfx::GfxBaseTexture* PrepareDeviceTexture(const NiD3DModuleBinding& kBinding, bool& rbMipmapped,
                                                     bool& rbNonPow2) const;
    inline void ApplyTextureStates(NiD3DStateCache& kCache, const NiD3DModuleBinding& kBinding, bool bMipmapped,
                                   bool bNonPow2) const;
    inline void SendTextureTransform(const NiD3DModuleBinding& kBinding) const;

private:
    void DropTexture() {
        if (m_bHoldsTexture) NiPointerRelease(m_pkTexture);
        m_pkTexture = nullptr;
        m_bHoldsTexture = false;
    }

    std::uint32_t m_uiStage = 0;
    // Counted when m_bHoldsTexture; lent otherwise.
    NiTexture* m_pkTexture = nullptr;
    bool m_bHoldsTexture = false;
    NiD3DTextureStageStates* m_pkStates = nullptr;
    gfx::GfxMatrix4 m_kTransform;
    bool m_bTransformEnabled = false;
    bool m_bPooled = false;
    std::uint32_t m_uiRefCount = 0;
};
