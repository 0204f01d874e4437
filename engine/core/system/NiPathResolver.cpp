#include "engine/core/system/NiPathResolver.h"

#include "engine/core/system/NiPath.h"

#include <string>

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
    const std::string base = std::string(parts.m_acDrive) + parts.m_acDir;
    NiCopyText(m_acBaseDir, sizeof(m_acBaseDir), base.c_str());
}

void NiPathResolver::SetFileName(const char* fileName) {
    NiCopyText(m_acFileName, sizeof(m_acFileName), fileName);
}

bool NiPathResolver::NextCandidate(char* out, unsigned int size) {
    NiSplitPathRecord requested;
    NiSplitPath(m_acFileName, requested);
    NiSplitPathRecord candidate = requested;

    switch (m_uiCandidate) {
        case 0:
            NiCopyText(out, size, m_acFileName);
            break;
        case 1:
        case 3: {
            NiSplitPathRecord base;
            NiSplitPath(m_acBaseDir, base);
            NiCopyText(candidate.m_acDrive, sizeof(candidate.m_acDrive), m_uiCandidate == 3 ? base.m_acDrive : "");
            NiCopyText(candidate.m_acDir, sizeof(candidate.m_acDir), m_uiCandidate == 3 ? base.m_acDir : "");
            NiMakePath(candidate, out, size);
            break;
        }
        case 2: {
            NiSplitPathRecord base;
            NiSplitPath(m_acBaseDir, base);
            NiCopyText(candidate.m_acDrive, sizeof(candidate.m_acDrive), base.m_acDrive);
            NiCopyText(candidate.m_acDir, sizeof(candidate.m_acDir), base.m_acDir);
            NiCopyText(candidate.m_acSubDir, sizeof(candidate.m_acSubDir), requested.m_acDir);
            NiMakePath(candidate, out, size);
            break;
        }
        default:
            return false;
    }
    ++m_uiCandidate;
    return true;
}
