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
        if (!pkData || pkData->GetKind() != NiDX9TextureRendererData::Kind::SOURCE || !pkData->GetD3DTexture() ||
            !static_cast<const NiSourceTexture*>(pkTexture)->GetStatic()) {
            return PrepareMaking(pkTexture, rbCreated, rbMipmapped, rbNonPow2);
        }
        rbNonPow2 = !BothPowersOfTwo(pkData->GetWidth(), pkData->GetHeight());
        rbMipmapped = pkData->GetLevels() > 1;
        return pkData->GetD3DTexture();
    }
    // Makes the data of a source texture that has none; true when the texture can be drawn.
    virtual bool PrecacheTexture(NiTexture* pkTexture);
    // The entry of the renderer's format tables the texture's data uses (0..21).
    virtual std::uint32_t GetFormatIndex(NiTexture* pkTexture);

private:
    // Whether both sides are powers of two, by masks and without a branch per side:
    // std::has_single_bit becomes a library call on targets built without a population-count
    // instruction, and this runs for every texture of every draw.
    static bool BothPowersOfTwo(std::uint32_t uiWidth, std::uint32_t uiHeight) {
        return ((uiWidth != 0) & (uiHeight != 0) & (((uiWidth & (uiWidth - 1)) | (uiHeight & (uiHeight - 1))) == 0)) != 0;
    }
    // The rest of PrepareTexture: data or device texture to make, or pixels to copy again.
    gfx::GfxBaseTexture* PrepareMaking(NiTexture* pkTexture, bool& rbCreated, bool& rbMipmapped, bool& rbNonPow2);
    // Under the texture lock: the data of a source texture is made when missing.
    bool EnsureSourceData(NiTexture* pkTexture, bool& rbCreated);

    NiDX9Renderer* m_pkRenderer;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
};
