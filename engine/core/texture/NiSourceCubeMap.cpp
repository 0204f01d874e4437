/*
 * Loads cube maps from streams in two forms. From SINGLE_FILE_VERSION on, reading and link
 * resolving are left to NiSourceTexture; older data gives six names and a link array, and
 * AssembleFaces joins the six images into one. m_bFaceLinksQueued carries the form from
 * ReadFromStream to ResolveLinks, which must follow it.
 */
#include "engine/core/texture/NiSourceCubeMap.h"

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>

NI_IMPLEMENT_TYPE(NiSourceCubeMap, NiSourceTexture);

NiObject* NiSourceCubeMap::CreateForStream() {
    return new NiSourceCubeMap();
}

void NiSourceCubeMap::LoadPixelData() {
    // Tests the platform name, not m_pcFileName as the base class does: the old form never sets
    // m_pcFileName.
    if (m_acPlatformFileName[0] == '\0' || m_spPixelData) return;
    if (NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal()) {
        m_spPixelData = pkConverter->LoadImageFile(m_acPlatformFileName, nullptr);
    }
}

bool NiSourceCubeMap::PrepareForRenderer() {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return !pkRenderer || pkRenderer->BuildSourceCubeMapData(this);
}

NiPointer<NiPixelData> NiSourceCubeMap::AssembleFaces(NiPixelData* const (&apkFaces)[FACE_COUNT]) {
    const NiPixelData* pkFirst = apkFaces[0];
    if (!pkFirst || pkFirst->GetNumMipmapLevels() == 0) return nullptr;
    for (const NiPixelData* pkFace : apkFaces) {
        if (!pkFace || pkFace->GetNumFaces() == 0 || pkFace->GetWidth(0) != pkFirst->GetWidth(0) ||
            pkFace->GetHeight(0) != pkFirst->GetHeight(0) || pkFace->GetPixelFormat().Differs(pkFirst->GetPixelFormat()) ||
            pkFace->GetNumMipmapLevels() != pkFirst->GetNumMipmapLevels()) {
            return nullptr;
        }
    }
    const std::uint32_t uiLevels = pkFirst->GetNumMipmapLevels();
    // Checked before the allocation, for all levels of all six faces together.
    if (!NiPixelData::SizeFits(pkFirst->GetWidth(0), pkFirst->GetHeight(0), pkFirst->GetPixelFormat(), uiLevels,
                               FACE_COUNT)) {
        return nullptr;
    }
    NiPointer<NiPixelData> spCube =
        new NiPixelData(pkFirst->GetWidth(0), pkFirst->GetHeight(0), pkFirst->GetPixelFormat(), uiLevels, FACE_COUNT);
    for (std::uint32_t f = 0; f < FACE_COUNT; ++f) {
        for (std::uint32_t i = 0; i < uiLevels; ++i) {
            // The smaller size bounds the copy, keeping it within both levels.
            const std::uint32_t uiBytes = std::min(spCube->GetSizeInBytes(i), apkFaces[f]->GetSizeInBytes(i));
            std::memcpy(spCube->GetPixels(i, f), apkFaces[f]->GetPixels(i, 0), uiBytes);
        }
    }
    // A copy, so the cube and the first face do not share one palette object.
    if (NiPalette* pkPalette = pkFirst->GetPalette()) spCube->SetPalette(new NiPalette(*pkPalette));
    return spCube;
}

void NiSourceCubeMap::ReadFromStream(NiObjectStream& kStream) {
    m_bFaceLinksQueued = false;
    if (kStream.GetFileVersion() >= SINGLE_FILE_VERSION) {
        NiSourceTexture::ReadFromStream(kStream);
        return;
    }
    NiTexture::ReadFromStream(kStream);
    // Without this mark CompleteLoad would return early and never offer the cube map to the
    // renderer.
    BeginStreamLoad();
    bool bExternal = false;
    kStream.ReadBool(bExternal);
    char* apcNames[FACE_COUNT] = {};
    for (char*& rpcName : apcNames) kStream.ReadCString(rpcName);
    // Read for external cube maps too, so ResolveLinks must take these links even when files
    // supplied the pixels.
    kStream.ReadLinkIdArray();
    m_bFaceLinksQueued = true;
    if (bExternal && !kStream.IsDamaged()) {
        NiPointer<NiPixelData> aspFaces[FACE_COUNT];
        NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal();
        for (std::uint32_t f = 0; f < FACE_COUNT; ++f) {
            // A face not found stays null, and one null face makes AssembleFaces return null for
            // the whole cube.
            if (!apcNames[f] || !pkConverter || !FindExistingFile(kStream, apcNames[f])) continue;
            // FindExistingFile has just put this face's path in m_acPlatformFileName, overwriting
            // the previous face's.
            aspFaces[f] = pkConverter->LoadImageFile(m_acPlatformFileName, nullptr);
        }
        NiPixelData* apkFaces[FACE_COUNT];
        for (std::uint32_t f = 0; f < FACE_COUNT; ++f) apkFaces[f] = aspFaces[f];
        m_spPixelData = AssembleFaces(apkFaces);
        // The faces were found one by one; the cube map itself has no single file.
        SetPlatformFileName(nullptr);
    }
    for (char* pcName : apcNames) delete[] pcName;
    ReadPreferences(kStream, false);
}

void NiSourceCubeMap::ResolveLinks(NiObjectStream& kStream) {
    if (!m_bFaceLinksQueued) {
        NiSourceTexture::ResolveLinks(kStream);
        return;
    }
    // Old cube maps never stand in for another texture: these links are their own.
    m_bFaceLinksQueued = false;
    // Called to clear the mark: left set, it would make a later call, which goes to the base
    // class, take the links as its own.
    TakeOwnResolve();
    NiTexture::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    NiPixelData* apkFaces[FACE_COUNT] = {};
    // Takes every queued link, even past the sixth, to keep the queue in step: of 8 links, the
    // last two are taken and dropped.
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPixelData* pkFace = NiDynamicCast<NiPixelData>(kStream.NextLinkedObject());
        if (i < FACE_COUNT) apkFaces[i] = pkFace;
    }
    // Pixels already loaded from files win over linked ones.
    if (uiCount == FACE_COUNT && !m_spPixelData) m_spPixelData = AssembleFaces(apkFaces);
}
