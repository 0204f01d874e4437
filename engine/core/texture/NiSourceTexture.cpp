#include "engine/core/texture/NiSourceTexture.h"

#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiPath.h"

#include <cstring>

NI_IMPLEMENT_TYPE(NiSourceTexture, NiTexture);

namespace {

char* CopyName(const char* pcName) {
    if (!pcName) return nullptr;
    const std::size_t uiLength = std::strlen(pcName);
    char* pcCopy = new char[uiLength + 1];
    std::memcpy(pcCopy, pcName, uiLength + 1);
    return pcCopy;
}

// Both null, or the same text.
bool SameName(const char* pcA, const char* pcB) {
    if (!pcA || !pcB) return pcA == pcB;
    return std::strcmp(pcA, pcB) == 0;
}

}  // namespace

NiSourceTexture::NiSourceTexture() = default;

NiSourceTexture::~NiSourceTexture() {
    delete[] m_pcFileName;
}

NiObject* NiSourceTexture::CreateForStream() {
    return new NiSourceTexture();
}

NiPointer<NiSourceTexture> NiSourceTexture::CreateFromFile(const char* pcFileName, const NiTexturePrefs& kPrefs,
                                                           bool bDirectLoad) {
    NiPointer<NiSourceTexture> spTexture = new NiSourceTexture();
    spTexture->SetPrefs(kPrefs);
    spTexture->m_bDirectLoad = bDirectLoad;
    spTexture->SetFileName(pcFileName);
    return spTexture->PrepareForRenderer() ? spTexture : nullptr;
}

NiPointer<NiSourceTexture> NiSourceTexture::CreateFromPixelData(NiPixelData* pkPixelData,
                                                                const NiTexturePrefs& kPrefs) {
    NiPointer<NiSourceTexture> spTexture = new NiSourceTexture();
    spTexture->SetPrefs(kPrefs);
    spTexture->m_spPixelData = pkPixelData;
    return spTexture->PrepareForRenderer() ? spTexture : nullptr;
}

void NiSourceTexture::SetFileName(const char* pcFileName) {
    // Copied before the old name goes, and the platform name made from the copy: the new
    // name may be the old one.
    char* pcCopy = CopyName(pcFileName);
    delete[] m_pcFileName;
    m_pcFileName = pcCopy;
    SetPlatformFileName(m_pcFileName);
}

void NiSourceTexture::SetPlatformFileName(const char* pcPath) {
    NiCopyText(m_acPlatformFileName, PATH_SIZE, pcPath ? pcPath : "");
}

void NiSourceTexture::SetPixelData(NiPixelData* pkPixelData) {
    m_spPixelData = pkPixelData;
}

std::uint32_t NiSourceTexture::GetWidth() const {
    if (m_pkRendererData) return m_pkRendererData->GetWidth();
    return m_spPixelData ? m_spPixelData->GetWidth(0) : 0;
}

std::uint32_t NiSourceTexture::GetHeight() const {
    if (m_pkRendererData) return m_pkRendererData->GetHeight();
    return m_spPixelData ? m_spPixelData->GetHeight(0) : 0;
}

void NiSourceTexture::LoadPixelData() {
    if (!m_pcFileName || m_spPixelData) return;
    if (NiBasicImageConverter* pkConverter = NiBasicImageConverter::GetGlobal()) {
        m_spPixelData = pkConverter->LoadImageFile(m_acPlatformFileName, nullptr);
    }
}

void NiSourceTexture::DiscardPixelData() {
    m_spPixelData.Release();
}

bool NiSourceTexture::PrepareForRenderer() {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return !pkRenderer || pkRenderer->BuildSourceTextureData(this);
}

// --- Stream ---------------------------------------------------------------------------------

bool NiSourceTexture::FindExistingFile(NiObjectStream& kStream, const char* pcFileName) {
    NiPathResolver& kResolver = kStream.GetPathResolver();
    kResolver.SetFileName(pcFileName);
    kResolver.Reset();
    char acCandidate[PATH_SIZE];
    while (kResolver.NextCandidate(acCandidate, PATH_SIZE)) {
        if (NiFileExists(acCandidate, NI_FILE_READ)) {
            SetPlatformFileName(acCandidate);
            return true;
        }
    }
    return false;
}

void NiSourceTexture::FindInCatalog(NiObjectStream& kStream, bool bExternal) {
    if (!m_pcFileName) return;
    // Only a source texture can stand in for this one: the stream runs the later passes
    // on the object placed here, and only a source texture knows to leave this object's
    // links alone.
    const auto TakePlaceOf = [&](NiObject* pkFound) {
        if (!pkFound || pkFound == this || !NiIsKindOf(NiSourceTexture::ms_kTypeObject, pkFound)) return false;
        kStream.PlaceLoadedObject(pkFound);
        return true;
    };
    if (!bExternal) {
        if (kStream.GetFileVersion() < LINK_ALWAYS_VERSION) return;
        if (!TakePlaceOf(kStream.FindTexture(m_pcFileName, this))) m_bRememberPending = true;
        return;
    }
    NiPathResolver& kResolver = kStream.GetPathResolver();
    kResolver.SetFileName(m_acPlatformFileName);
    kResolver.Reset();
    char acCandidate[PATH_SIZE];
    while (kResolver.NextCandidate(acCandidate, PATH_SIZE)) {
        if (TakePlaceOf(kStream.FindTexture(acCandidate, this))) {
            SetPlatformFileName(acCandidate);
            return;
        }
    }
    // Known to no catalog: the first candidate on disk is where the file lies. When none
    // exists the name stays and the renderer shows the missing-file image.
    char acName[PATH_SIZE];
    NiCopyText(acName, PATH_SIZE, m_acPlatformFileName);
    if (FindExistingFile(kStream, acName)) m_bRememberPending = true;
}

void NiSourceTexture::ReadPreferences(NiObjectStream& kStream, bool bWithDirectLoad) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    std::uint32_t auiPrefs[3] = {};
    kStream.ReadArray(auiPrefs, 3);
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = static_cast<std::int32_t>(auiPrefs[0]);
    kPrefs.m_iMipMapped = static_cast<std::int32_t>(auiPrefs[1]);
    kPrefs.m_iAlphaFormat = static_cast<std::int32_t>(auiPrefs[2]);
    // Old files numbered the layouts differently: their bump-map and 4-bit palette
    // codes mean the default.
    if (uiVersion < OLD_BUMP_LAYOUT_VERSION && kPrefs.m_iPixelLayout == NiTexturePrefs::BUMPMAP) {
        kPrefs.m_iPixelLayout = NiTexturePrefs::PIX_DEFAULT;
    } else if (uiVersion >= OLD_BUMP_LAYOUT_VERSION && uiVersion < OLD_PAL4_LAYOUT_VERSION &&
               kPrefs.m_iPixelLayout == NiTexturePrefs::PALETTIZED_4) {
        kPrefs.m_iPixelLayout = NiTexturePrefs::PIX_DEFAULT;
    }
    SetPrefs(kPrefs);
    kStream.ReadBool(m_bStatic);
    if (bWithDirectLoad) kStream.ReadBool(m_bDirectLoad);
}

void NiSourceTexture::ReadFromStream(NiObjectStream& kStream) {
    NiTexture::ReadFromStream(kStream);
    BeginStreamLoad();
    m_bLinkQueued = false;
    m_bRememberPending = false;
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    bool bExternal = false;
    char* pcName = nullptr;
    kStream.ReadBool(bExternal);
    if (uiVersion >= LINK_ALWAYS_VERSION) {
        kStream.ReadCString(pcName);
        kStream.ReadLinkId();
        m_bLinkQueued = true;
    } else if (bExternal) {
        kStream.ReadCString(pcName);
    } else {
        bool bHasPixelData = false;
        kStream.ReadBool(bHasPixelData);
        if (bHasPixelData) {
            kStream.ReadLinkId();
            m_bLinkQueued = true;
        }
    }
    SetFileName(pcName);
    delete[] pcName;
    if (!kStream.IsDamaged()) FindInCatalog(kStream, bExternal);
    ReadPreferences(kStream, uiVersion >= DIRECT_LOAD_VERSION);
}

bool NiSourceTexture::TakeOwnResolve() {
    const bool bOwn = m_bOwnLinksPending;
    m_bOwnLinksPending = false;
    return bOwn;
}

void NiSourceTexture::DiscardQueuedLinks(NiObjectStream& kStream) {
    // The queue of a named object: its extra data, its controller; then the pixel-data
    // link that textures of these versions always queue.
    if (kStream.GetFileVersion() >= EXTRA_DATA_LIST_VERSION) {
        const std::uint32_t uiCount = kStream.NextLinkCount();
        for (std::uint32_t i = 0; i < uiCount; ++i) kStream.NextLinkedObject();
    } else {
        kStream.NextLinkedObject();
    }
    kStream.NextLinkedObject();
    if (kStream.GetFileVersion() >= LINK_ALWAYS_VERSION) kStream.NextLinkedObject();
}

void NiSourceTexture::ResolveLinks(NiObjectStream& kStream) {
    if (!TakeOwnResolve()) {
        DiscardQueuedLinks(kStream);
        return;
    }
    NiTexture::ResolveLinks(kStream);
    if (!m_bLinkQueued) return;
    // A link to an object of another kind is left out.
    if (auto spPixelData = NiDynamicCast<NiPixelData>(kStream.NextLinkedReference())) m_spPixelData = std::move(spPixelData);
}

void NiSourceTexture::CompleteLoad(NiObjectStream& kStream) {
    // A texture standing in for another was completed by its own load.
    if (!m_bOwnCompletePending) return;
    m_bOwnCompletePending = false;
    NiTexture::CompleteLoad(kStream);
    // Remembered only once whole: a load that fails leaves nothing half-read in the
    // catalog for later files to share.
    if (m_bRememberPending) {
        m_bRememberPending = false;
        kStream.RememberTexture(m_acPlatformFileName, this);
    }
    NiEngineLockGuard kGuard(NiObjectStream::GetStreamLock());
    PrepareForRenderer();
}

bool NiSourceTexture::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTexture::RegisterForSave(kStream)) return false;
    // Pixel data is written only for a texture without a file, which links to it.
    if (!m_pcFileName && m_spPixelData) m_spPixelData->RegisterForSave(kStream);
    return true;
}

void NiSourceTexture::WriteToStream(NiObjectStream& kStream) {
    NiTexture::WriteToStream(kStream);
    // A texture with a file is written external, naming it. One made from pixel data in
    // memory is written with its pixel data, so that it loads back as it was.
    const bool bInternal = !m_pcFileName && m_spPixelData;
    kStream.WriteBool(!bInternal);
    kStream.WriteCString(m_pcFileName);
    kStream.WriteLink(bInternal ? m_spPixelData.Get() : nullptr);
    kStream.WriteValue(static_cast<std::uint32_t>(m_kPrefs.m_iPixelLayout));
    kStream.WriteValue(static_cast<std::uint32_t>(m_kPrefs.m_iMipMapped));
    kStream.WriteValue(static_cast<std::uint32_t>(m_kPrefs.m_iAlphaFormat));
    kStream.WriteBool(m_bStatic);
    kStream.WriteBool(m_bDirectLoad);
}

bool NiSourceTexture::EqualsObject(const NiObject* pkOther) const {
    if (!NiTexture::EqualsObject(pkOther)) return false;
    const auto* pkTexture = static_cast<const NiSourceTexture*>(pkOther);
    if (!SameName(m_pcFileName, pkTexture->m_pcFileName)) return false;
    if (!m_spPixelData != !pkTexture->m_spPixelData) return false;
    if (m_spPixelData && !m_spPixelData->EqualsObject(pkTexture->m_spPixelData)) return false;
    return m_kPrefs == pkTexture->m_kPrefs && m_bStatic == pkTexture->m_bStatic &&
           m_bDirectLoad == pkTexture->m_bDirectLoad;
}

void NiSourceTexture::DescribeFields(NiDescription& kLines) const {
    NiTexture::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
