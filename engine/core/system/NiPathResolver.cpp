/*
 * Walks through a fixed list of places for a requested file, one per call. Each call splits the
 * stored name and base afresh and recombines their parts, and a counter remembers which place
 * comes next. Nothing here checks whether a file exists; that is left to the caller.
 */
#include "engine/core/system/NiPathResolver.h"

#include "engine/core/system/NiPath.h"

#include <string>

namespace {

// The places proposed, in order.
enum Candidate : unsigned int { AS_GIVEN, FILE_NAME_ALONE, BASE_WITH_OWN_FOLDER, BASE_WITH_FILE_NAME };

// The requested file name and extension under the drive and folder given, with `subDir`
// between the folder and the name.
void MakeCandidate(const NiSplitPathRecord& requested, const char* drive, const char* dir, const char* subDir,
                   char* out, unsigned int size) {
    // The copy brings the name and extension along; the three folder fields are then replaced.
    NiSplitPathRecord candidate = requested;
    NiCopyText(candidate.m_acDrive, sizeof(candidate.m_acDrive), drive);
    NiCopyText(candidate.m_acDir, sizeof(candidate.m_acDir), dir);
    NiCopyText(candidate.m_acSubDir, sizeof(candidate.m_acSubDir), subDir);
    NiMakePath(candidate, out, size);
}

}  // namespace

NiPathResolver::NiPathResolver() {
    m_acFileName[0] = '\0';
    m_acBaseDir[0] = '\0';
}

void NiPathResolver::SetBase(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        m_acBaseDir[0] = '\0';
        return;
    }
    NiSplitPathRecord parts;
    NiSplitPath(path, parts);
    // The base keeps drive and folder in one string, which NextCandidate splits again.
    const std::string base = std::string(parts.m_acDrive) + parts.m_acDir;
    NiCopyText(m_acBaseDir, sizeof(m_acBaseDir), base.c_str());
}

// The counter is not touched here, so Reset must be called before a new name starts from its first
// candidate.
void NiPathResolver::SetFileName(const char* fileName) {
    NiCopyText(m_acFileName, sizeof(m_acFileName), fileName);
}

bool NiPathResolver::NextCandidate(char* out, unsigned int size) {
    NiSplitPathRecord requested;
    NiSplitPath(m_acFileName, requested);
    NiSplitPathRecord base;
    NiSplitPath(m_acBaseDir, base);

    switch (m_uiCandidate) {
        case AS_GIVEN:
            NiCopyText(out, size, m_acFileName);
            break;
        case FILE_NAME_ALONE:
            MakeCandidate(requested, "", "", "", out, size);
            break;
        // With base "data\" and name "tex\a.dds" this gives a.dds in tex below data, and the next
        // case gives it in data itself. A name without a folder makes both the same.
        case BASE_WITH_OWN_FOLDER:
            MakeCandidate(requested, base.m_acDrive, base.m_acDir, requested.m_acDir, out, size);
            break;
        case BASE_WITH_FILE_NAME:
            MakeCandidate(requested, base.m_acDrive, base.m_acDir, "", out, size);
            break;
        default:
            // Neither `out` nor the counter changes, so further calls keep returning false until
            // Reset.
            return false;
    }
    ++m_uiCandidate;
    return true;
}
