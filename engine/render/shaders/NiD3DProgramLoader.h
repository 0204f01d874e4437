#pragma once
// The one program loader: the list of shader program folders and the search of a program
// file in them, the tables of loaded programs by name, and the remaking of a program's
// device shader after a device loss through the creator that made it. Beside it, the
// process-wide table of program creators by file extension ("vsh", "hlsl", ...).
//
// Folders are kept with '/' turned into '\', newest first; one that differs from a listed
// folder only in letter case or slashes is not added twice. A file is searched as the name
// given first, then in each folder in list order (the folder, a '\' unless it ends in one,
// the file name and extension). Reports go through the shader registry's report.

#include "engine/core/object/NiRefObject.h"
#include "engine/render/shaders/NiD3DProgram.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

class NiD3DProgramCreator;

class NiD3DProgramLoader : public NiRefObject, public NiD3DProgram::Loader {
public:
    using DirectoryIterator = std::list<std::string>::const_iterator;

    // Makes the loader once (and registers it with the programs); the loader made.
    static NiD3DProgramLoader* Create();
    // The loader, or null.
    static NiD3DProgramLoader* Get();
    static void Destroy();

    ~NiD3DProgramLoader() override;

    // The path of the program file into `pcPath` (at most `uiSize` characters with the
    // terminator); false when it is not found, after one report per folder tried. A path
    // that does not fit is never cut: that folder counts as not holding the file. The name may
    // be in the path's own buffer.
    static bool FindProgramFile(const char* pcName, char* pcPath, std::uint32_t uiSize);

    // Null, empty and paths of more than 259 characters are ignored.
    void AddProgramDirectory(const char* pcPath);
    void RemoveProgramDirectory(const char* pcPath);
    void RemoveAllProgramDirectories();
    // The folder at the front and then each next one; null at the end.
    const char* FirstProgramDirectory(DirectoryIterator& rkIterator) const;
    const char* NextProgramDirectory(DirectoryIterator& rkIterator) const;

    // False without a program; true while it still has its device shader; otherwise what
    // its creator's remake answers.
    bool RestoreVertexProgram(NiD3DVertexProgram* pkProgram) override;
    bool RestorePixelProgram(NiD3DPixelProgram* pkProgram) override;
    // Takes the program's name out of the table of its kind.
    void ForgetVertexProgram(NiD3DVertexProgram* pkProgram) override;
    void ForgetPixelProgram(NiD3DPixelProgram* pkProgram) override;

    // Files the creator under the extension lower-cased (making the table when missing),
    // replacing the one filed there; false for none, an extension holding a '.' or one of
    // more than 255 characters.
    static bool RegisterCreator(const char* pcExtension, NiD3DProgramCreator* pkCreator);
    // Removes every entry of the creator.
    static void UnregisterCreator(NiD3DProgramCreator* pkCreator);
    // The creator filed under the extension (any case, no '.'), or null.
    static NiD3DProgramCreator* FindCreator(const char* pcExtension);
    static void CreateCreatorTable();
    static void DestroyCreatorTable();
    static bool HasCreatorTable();

private:
    NiD3DProgramLoader() = default;

    std::list<std::string> m_kDirectories;
    // Programs by name; nothing in this program files one, but a dying program leaves them.
    std::map<std::string, NiD3DVertexProgram*> m_kVertexPrograms;
    std::map<std::string, NiD3DPixelProgram*> m_kPixelPrograms;
};
