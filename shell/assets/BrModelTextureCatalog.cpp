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
    BrTextureHandle* pkHandle = pkManager->CreateTextureHandle(kParts.m_acFileName);
    m_spLastFound = pkHandle->GetTexture();
    BrAssetManager::DeleteTextureHandle(pkHandle);
    if (pkRenderer) pkRenderer->SetSkippedMipLevels(0);
    return m_spLastFound;
}

void BrModelTextureCatalog::Remember(const char*, NiObject*) {}
