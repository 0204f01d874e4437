#pragma once
// The registry through which geometry is bound to a concrete shader by name and
// implementation number. The engine core knows it only abstractly: the renderer's shader
// system makes the one concrete registry and installs it as the global one. Without a
// registry every static operation answers false and geometry keeps the plain shader it
// asked for; the base's own operations answer as if nothing were known.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiGeometry;
class NiShader;
class NiShaderLibrary;

class NiShaderRegistry : public NiRefObject {
public:
    // Receives the text of ReportError with its code and flag.
    using ErrorCallback = int (*)(const char* pcMessage, std::uint32_t uiCode, bool bFlag);
    // A position in the program loader's directory list.
    using DirectoryIterator = void*;

    static constexpr std::uint32_t ERROR_TEXT_SIZE = 2048;

    NiShaderRegistry() = default;
    // While a global registry is set (and is not this one), clears its cache and removes
    // all its libraries; a registry dying as the global one clears the global pointer.
    ~NiShaderRegistry() override;
    NiShaderRegistry(const NiShaderRegistry&) = delete;
    NiShaderRegistry& operator=(const NiShaderRegistry&) = delete;

    // --- Virtual operations, in slot order ---------------------------------------------

    virtual NiShader* RetrieveShader(const char* pcName, std::uint32_t uiImplementation, bool bReportMissing);
    virtual NiShader* FindCachedShader(const char* pcName, std::uint32_t uiImplementation);
    // The shader comes counted: one that nobody else holds goes when its set-up fails.
    virtual bool AttachShader(NiGeometry* pkGeometry, const NiPointer<NiShader>& spShader);
    virtual bool AttachShaderByName(NiGeometry* pkGeometry, const char* pcName, std::uint32_t uiImplementation);
    virtual bool DetachShader(NiGeometry* pkGeometry);
    virtual void CacheShader(NiShader* pkShader, std::uint32_t uiImplementation);
    virtual void UncacheShader(const char* pcName, std::uint32_t uiImplementation);
    virtual void ClearCache();
    virtual void AddLibrary(NiShaderLibrary* pkLibrary);
    virtual NiShaderLibrary* FindLibrary(const char* pcName);
    virtual void RemoveLibrary(const char* pcName);
    virtual void RemoveAllLibraries();
    virtual NiShaderLibrary* FirstLibrary();
    virtual NiShaderLibrary* NextLibrary();
    virtual std::uint32_t GetPixelShaderMinorVersion(std::uint32_t uiVersion) const;
    virtual std::uint32_t GetPixelShaderMajorVersion(std::uint32_t uiVersion) const;
    virtual std::uint32_t MakePixelShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const;
    virtual std::uint32_t GetVertexShaderMinorVersion(std::uint32_t uiVersion) const;
    virtual std::uint32_t GetVertexShaderMajorVersion(std::uint32_t uiVersion) const;
    virtual std::uint32_t MakeVertexShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const;
    // Never null.
    virtual const char* GetRendererSuffix() const;
    virtual const char* FirstProgramDirectory(DirectoryIterator& rkIterator);
    virtual const char* NextProgramDirectory(DirectoryIterator& rkIterator);
    virtual void AddProgramDirectory(const char* pcPath);
    virtual void RemoveProgramDirectory(const char* pcPath);
    virtual void RemoveAllProgramDirectories();

    void SetErrorCallback(ErrorCallback pfnCallback) { m_pfnErrorCallback = pfnCallback; }
    ErrorCallback GetErrorCallback() const { return m_pfnErrorCallback; }

    // --- The global registry ------------------------------------------------------------

    static NiShaderRegistry* GetRegistry() { return ms_pkRegistry; }
    // Holds a reference to the new registry; the old one is let go as it is.
    static void SetRegistry(NiShaderRegistry* pkRegistry);
    // Clears the global registry's cache and libraries while it is still whole, then lets
    // it go.
    static void DestroyRegistry();

    // False for a null geometry or without a registry.
    static bool AttachShaderByNameGlobal(NiGeometry* pkGeometry, const char* pcName,
                                         std::uint32_t uiImplementation);
    static bool DetachShaderGlobal(NiGeometry* pkGeometry);
    static bool ClearCacheGlobal();
    // Formats the message (at most ERROR_TEXT_SIZE characters with the terminator) and
    // answers the global registry's callback for it, or 0 when there is none.
    static int ReportError(std::uint32_t uiCode, bool bFlag, const char* pcFormat, ...)
        __attribute__((format(printf, 3, 4)));

private:
    ErrorCallback m_pfnErrorCallback = nullptr;

    static NiShaderRegistry* ms_pkRegistry;
};
