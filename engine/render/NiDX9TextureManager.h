#pragma once
// Makes sure a texture's device texture exists and is current before a stage binds it:
// creates the renderer data of source textures on first use (under the renderer's texture
// lock), re-copies source textures whose pixels changed unless they are marked static, and
// answers facts the stage needs. Owned by the renderer; keeps no per-texture state.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9TextureRendererData.h"
#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

class NiDX9Renderer;

class NiDX9TextureManager : public NiRefObject {
public:
    // What GetFormatIndex answers for a texture without data of the renderer's tables.
    static constexpr std::uint32_t kNoFormatIndex = 22;

    explicit NiDX9TextureManager(NiDX9Renderer* pkRenderer);
    ~NiDX9TextureManager() override;

    // The device texture, or null. The outputs start false: `rbCreated` when its data or
    // device texture was made now, `rbMipmapped` for more than one level, `rbNonPow2` when
    // a side is 0 or not a power of two.
    virtual gfx::GfxBaseTexture* PrepareTexture(NiTexture* pkTexture, bool& rbCreated, bool& rbMipmapped,
                                                bool& rbNonPow2);
    // This class's PrepareTexture without the virtual call, inline for the usual case of a
    // static source texture whose device texture is made: nothing to make or copy then.
    [[gnu::always_inline]] gfx::GfxBaseTexture* PrepareOwnTexture(NiTexture* pkTexture, bool& rbCreated,
                                                                   bool& rbMipmapped, bool& rbNonPow2) {
        rbCreated = rbMipmapped = rbNonPow2 = false;
        const auto* pkData =
            pkTexture ? static_cast<const NiDX9TextureRendererData*>(pkTexture->GetRendererData()) : nullptr;
        using Data = NiDX9TextureRendererData;
        const std::uint32_t uiFacts = pkData ? pkData->GetFacts() : 0;
        if (!(uiFacts & Data::MADE_SOURCE) || !static_cast<const NiSourceTexture*>(pkTexture)->GetStatic()) {
            return PrepareMaking(pkTexture, rbCreated, rbMipmapped, rbNonPow2);
        }
        rbNonPow2 = (uiFacts & Data::NON_POW2) != 0;
        rbMipmapped = (uiFacts & Data::MIPMAPPED) != 0;
        return pkData->GetD3DTexture();
    }
    // Makes the data of a source texture that has none; true when the texture can be drawn.
    virtual bool PrecacheTexture(NiTexture* pkTexture);
    // The entry of the renderer's format tables the texture's data uses (0..21).
    virtual std::uint32_t GetFormatIndex(NiTexture* pkTexture);

private:
    // The rest of PrepareTexture: data or device texture to make, or pixels to copy again.
    gfx::GfxBaseTexture* PrepareMaking(NiTexture* pkTexture, bool& rbCreated, bool& rbMipmapped, bool& rbNonPow2);
    // Under the texture lock: the data of a source texture is made when missing.
    bool EnsureSourceData(NiTexture* pkTexture, bool& rbCreated);

    NiDX9Renderer* m_pkRenderer;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
};
