/*
 * Keeps its own copy of an image's path and extension, and opens the file anew on each call.
 */
#include "engine/core/image/NiImageFile.h"

#include "engine/core/system/NiPath.h"
#include "engine/core/system/NiSystem.h"

NiImageFile::NiImageFile(const char* pcPath) {
    if (!pcPath) return;
    m_bHasPath = true;
    NiCopyText(m_acPath, PATH_SIZE, pcPath);
    NiSplitPathRecord kParts;
    NiSplitPath(m_acPath, kParts);
    NiCopyText(m_acExtension, sizeof(m_acExtension), kParts.m_acExt);
}

std::unique_ptr<NiByteStream> NiImageFile::Open() const {
    if (!m_bHasPath) return nullptr;
    std::unique_ptr<NiByteStream> pkFile(NiCreateFileObject(m_acPath, NI_FILE_READ, BUFFER_SIZE));
    // A stream that is not good is destroyed here by its unique_ptr, so callers test only for
    // null.
    if (!pkFile || !pkFile->IsGood()) return nullptr;
    return pkFile;
}
