/*
 * Each build call ends in Build, which records the call and the texture, then either refuses or
 * attaches a SizedData. Tests steer the outcome through the public fields, which must be set
 * before the texture is created or prepared.
 */
#pragma once
// A renderer for texture tests: builds (or refuses) texture copies of a given size and
// answers dynamic-texture locks from a buffer of its own.

#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/support/engine/RecordingRenderer.h"

#include <cstdint>
#include <vector>

namespace texture_test {

// Renderer data that carries a size and no pixels. It copies the numbers, so changing the
// renderer's fields later does not resize textures already built.
class SizedData : public NiTexture::RendererData {
public:
    SizedData(std::uint32_t uiWidth, std::uint32_t uiHeight) : m_uiWidth(uiWidth), m_uiHeight(uiHeight) {}
    std::uint32_t GetWidth() const override { return m_uiWidth; }
    std::uint32_t GetHeight() const override { return m_uiHeight; }

private:
    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
};

class TextureRenderer : public test_support::RecordingRenderer {
public:
    std::uint32_t GetCapabilityBits() const override { return m_uiCaps; }
    bool BuildSourceTextureData(NiSourceTexture* pkTexture) override { return Build("BuildSourceTextureData", pkTexture); }
    bool BuildSourceCubeMapData(NiSourceCubeMap* pkTexture) override { return Build("BuildSourceCubeMapData", pkTexture); }
    bool BuildDynamicTextureData(NiDynamicTexture* pkTexture) override {
        return Build("BuildDynamicTextureData", pkTexture);
    }
    // Every lock returns the same buffer, so its contents last from one lock to the next. At 64
    // bytes a row, the 256 bytes hold 4 rows, and a test must not write beyond them.
    void* LockDynamicTexture(NiTexture::RendererData*, std::uint32_t& ruiPitch) override {
        Record("LockDynamicTexture");
        ruiPitch = 64;
        return m_aucTexels;
    }
    bool UnLockDynamicTexture(NiTexture::RendererData*) override {
        Record("UnLockDynamicTexture");
        return true;
    }

    bool m_bBuild = true;
    std::uint32_t m_uiCaps = 0;
    std::uint32_t m_uiWidth = 64;
    std::uint32_t m_uiHeight = 32;
    // Plain pointers that keep no texture alive. An entry for a refused texture may outlive it, so
    // compare entries but do not follow them.
    std::vector<NiTexture*> m_kBuilt;
    std::uint8_t m_aucTexels[256] = {};

private:
    bool Build(const char* pcCall, NiTexture* pkTexture) {
        Record(pcCall);
        // Recorded before the refusal check, so refused textures are listed too.
        m_kBuilt.push_back(pkTexture);
        if (!m_bBuild) return false;
        pkTexture->SetRendererData(new SizedData(m_uiWidth, m_uiHeight));
        return true;
    }
};

}  // namespace texture_test
