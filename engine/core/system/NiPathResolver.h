#pragma once
// Proposes, one after another, where a file named inside a model file may lie.

class NiPathResolver {
public:
    NiPathResolver();
    virtual ~NiPathResolver() = default;

    virtual void Reset() { m_uiCandidate = 0; }
    // The next place to look, joined into `out`; false once every candidate was given:
    // the name as given, its file name alone, the base folder with the name's own
    // folder, and the base folder with the file name.
    virtual bool NextCandidate(char* out, unsigned int size);

    // Keeps the drive and folder of `path` as the base folder.
    void SetBase(const char* path);
    void SetFileName(const char* fileName);

    const char* GetBase() const { return m_acBaseDir; }
    const char* GetFileName() const { return m_acFileName; }

private:
    unsigned int m_uiCandidate = 0;
    char m_acFileName[260];
    char m_acBaseDir[260];
};
