#pragma once
// The registry through which geometry is bound to a concrete shader by name. The engine
// core knows it only abstractly; the renderer's shader system makes the one concrete
// registry and installs it as the global one. Without a registry every static operation
// answers false or 0 and geometry keeps the plain shader it asked for.

#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiGeometry;
class NiShader;

class NiShaderRegistry : public NiRefObject {
public:
    // Receives the text of ReportError with its code and flag.
    using ErrorCallback = int (*)(const char* pcMessage, std::uint32_t uiCode, bool bFlag);

    static constexpr std::uint32_t ERROR_TEXT_SIZE = 2048;

    NiShaderRegistry() = default;
    // When another registry is the global one, asks it to clear its registered shaders
    // and then its loaded ones; when this one is, the global pointer is cleared.
    ~NiShaderRegistry() override;
    NiShaderRegistry(const NiShaderRegistry&) = delete;
    NiShaderRegistry& operator=(const NiShaderRegistry&) = delete;

    // --- Virtual operations, in slot order; the base answers as if nothing were known ---

    virtual NiShader* RetrieveShader(const char* pcName, std::uint32_t uiImplementation, bool bReportMissing);
    virtual NiShader* FindRegisteredShader(const char* pcName, std::uint32_t uiImplementation);
    virtual bool ResolveGeometryShader(NiGeometry* pkGeometry, NiShader* pkShader);
    virtual bool AttachShaderByName(NiGeometry* pkGeometry, const char* pcName, std::uint32_t uiImplementation);
    virtual bool ReleaseGeometryShader(NiGeometry* pkGeometry);
    virtual void AddRegisteredShader(NiShader* pkShader, std::uint32_t uiImplementation);
    virtual void DropRegisteredShader(const char* pcName, std::uint32_t uiImplementation);
    virtual void ClearRegisteredShaders();
    virtual void AddLoadedShader(NiShader* pkShader);
    virtual NiShader* FindLoadedShader(const char* pcName);
    virtual void ReleaseLoadedShader(NiShader* pkShader);
    virtual void ReleaseAllLoadedShaders();
    virtual NiShader* FirstLoadedShader();
    virtual NiShader* NextLoadedShader();

    void SetErrorCallback(ErrorCallback pfnCallback) { m_pfnErrorCallback = pfnCallback; }
    ErrorCallback GetErrorCallback() const { return m_pfnErrorCallback; }

    // --- The global registry ------------------------------------------------------------

    static NiShaderRegistry* GetRegistry() { return ms_pkRegistry; }
    // Holds a reference to the new registry; the old one is let go as it is.
    static void SetRegistry(NiShaderRegistry* pkRegistry);
    // Clears the global registry's registered and loaded shaders while it is still whole,
    // then lets it go.
    static void DestroyRegistry();

    // False for a null geometry or without a registry.
    static bool AttachShaderByNameGlobal(NiGeometry* pkGeometry, const char* pcName,
                                         std::uint32_t uiImplementation);
    static bool ReleaseGeometryShaderGlobal(NiGeometry* pkGeometry);
    static bool ClearRegisteredShadersGlobal();
    // Formats the message (at most ERROR_TEXT_SIZE characters with the terminator) and
    // answers the global registry's callback for it, or 0 when there is none.
    static int ReportError(std::uint32_t uiCode, bool bFlag, const char* pcFormat, ...)
        __attribute__((format(printf, 3, 4)));

private:
    // Kept for the concrete registry; nothing in the engine core reads them.
    std::uint32_t m_uiReserved0 = 0;
    std::uint32_t m_uiReserved1 = 0;
    ErrorCallback m_pfnErrorCallback = nullptr;

    static NiShaderRegistry* ms_pkRegistry;
};
