#pragma once
// Splitting and joining file paths of the data (drive, folders, name, extension).

struct NiSplitPathRecord {
    char m_acDir[256];
    char m_acDrive[3];
    char m_acExt[256];
    char m_acFileName[256];
    // Inserted after m_acDir by NiMakePath when not empty.
    char m_acSubDir[256];
};

// Each part is cut to its field; the second directory starts empty.
void NiSplitPath(const char* path, NiSplitPathRecord& record);
// Joins the parts into `out` (at most size - 1 characters and a terminator).
void NiMakePath(const NiSplitPathRecord& record, char* out, unsigned int size);

// Copies `text` into a fixed buffer of `size` characters, cutting what does not fit.
void NiCopyText(char* out, unsigned int size, const char* text);
