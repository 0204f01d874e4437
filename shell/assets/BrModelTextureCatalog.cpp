#include "shell/assets/BrModelTextureCatalog.h"

#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/system/NiPath.h"
#include "shell/assets/BrAssetManager.h"
#include "shell/assets/BrTextureEntry.h"

NiObject* BrModelTextureCatalog::Find(const char* pcFileName, const NiObject*) {
    BrAssetManager* pkManager = BrAssetManager::Get();
    if (!pkManager || !pcFileName) return nullptr;
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (pkRenderer) pkRenderer->SetSkippedMipLevels(m_uiSkippedMipLevels);
    NiSplitPathRecord kParts;
    NiSplitPath(pcFileName, kParts);
    // The entry's own texture: a handle's duplicate of a texture is the texture itself, and
    // the cache keeps it alive for the stream.
    NiSourceTexture* pkTexture = pkManager->GetTexture(kParts.m_acFileName)->GetTexture();
    if (pkRenderer) pkRenderer->SetSkippedMipLevels(0);
    return pkTexture;
}

void BrModelTextureCatalog::Remember(const char*, NiObject*) {}
