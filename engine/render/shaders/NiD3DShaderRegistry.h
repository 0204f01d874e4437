#pragma once
// The one registry of Direct3D shaders: a shader is found by name and implementation
// number, given a default name ("NiD3DShader%d") when it has none, cached under its name
// followed by the implementation in decimal ("Skin2", "Skin-1"), bound to the renderer and
// set up on a geometry. Shader libraries may be filed to make shaders by name. Made by the
// renderer library's start-up, it is also the engine's global shader registry; it is
// unbound (renderer none) until the shader system starts against a renderer.
//
// Rules kept:
// - A name and implementation pair belongs to one shader: attaching a different object
//   under a cached pair is refused, and no failure changes the cache or the geometry.
// - A key is at most 259 characters; a name too long for it is refused, never cut.
// - The cache and the renderer's shader list hold no references; geometry holds its
//   shader, and a dying shader leaves the cache itself.
// - Failures go through NiShaderRegistry::ReportError with code 1 (0x100 for a shader that
//   cannot be found by name), flag 0.

#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"
#include "engine/render/shaders/NiD3DShaderLibrary.h"

#include <cstdint>

class NiDX9Renderer;

class NiD3DShaderRegistry : public NiShaderRegistry {
public:
    static constexpr std::uint32_t KEY_SIZE = 260;
    static constexpr std::uint32_t DEFAULT_NAME_SIZE = 32;
    static constexpr std::uint32_t CACHE_BUCKETS = 59;
    static constexpr std::uint32_t TABLE_BUCKETS = 37;
    // Implementation number under which a default-choice shader is cached.
    static constexpr std::uint32_t DEFAULT_CHOICE = 0xFFFFFFFFu;

    ~NiD3DShaderRegistry() override;

    // --- The registry's operations, in slot order -------------------------------------

    NiD3DShaderInterface* RetrieveShader(const char* pcName, std::uint32_t uiImplementation,
                                         bool bReportMissing) override;
    NiD3DShaderInterface* FindCachedShader(const char* pcName, std::uint32_t uiImplementation) override;
    // False for no geometry, no shader or one not of the Direct3D kind.
    bool AttachShader(NiGeometry* pkGeometry, const NiPointer<NiShader>& spShader) override;
    bool AttachShaderByName(NiGeometry* pkGeometry, const char* pcName, std::uint32_t uiImplementation) override;
    // False only for no geometry; drops the geometry's shader.
    bool DetachShader(NiGeometry* pkGeometry) override;
    // Under the shader's own name and the given implementation, replacing that key's entry.
    void CacheShader(NiShader* pkShader, std::uint32_t uiImplementation) override;
    void UncacheShader(const char* pcName, std::uint32_t uiImplementation) override;
    void ClearCache() override;
    // Every entry holding the shader leaves, whatever its key: a shader a library made for
    // another implementation than its own, cached by a caller under another one, or renamed
    // after caching is held under a key its own name and implementation no longer give.
    // Dying shaders call it, since the cache holds no reference.
    void ForgetShader(const NiD3DShaderInterface* pkShader);
    // Files a Direct3D library under its name, holding a reference; another library filed
    // under that name is let go.
    void AddLibrary(NiShaderLibrary* pkLibrary) override;
    // The caller gets no reference.
    NiD3DShaderLibrary* FindLibrary(const char* pcName) override;
    // Only a library nobody but the table holds leaves it.
    void RemoveLibrary(const char* pcName) override;
    void RemoveAllLibraries() override;
    // One iteration at a time, in no promised order; removing a library ends it.
    NiD3DShaderLibrary* FirstLibrary() override;
    NiD3DShaderLibrary* NextLibrary() override;
    // Shader version tokens: minor in the low byte, major in the next, 0xFFFF (pixel) or
    // 0xFFFE (vertex) above.
    std::uint32_t GetPixelShaderMinorVersion(std::uint32_t uiVersion) const override;
    std::uint32_t GetPixelShaderMajorVersion(std::uint32_t uiVersion) const override;
    std::uint32_t MakePixelShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const override;
    std::uint32_t GetVertexShaderMinorVersion(std::uint32_t uiVersion) const override;
    std::uint32_t GetVertexShaderMajorVersion(std::uint32_t uiVersion) const override;
    std::uint32_t MakeVertexShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const override;
    // "DX9".
    const char* GetRendererSuffix() const override;
    // Forwarded to the program loader; without one, none and nothing.
    const char* FirstProgramDirectory(DirectoryIterator& rkIterator) override;
    const char* NextProgramDirectory(DirectoryIterator& rkIterator) override;
    void AddProgramDirectory(const char* pcPath) override;
    void RemoveProgramDirectory(const char* pcPath) override;
    void RemoveAllProgramDirectories() override;

    // Passes a new renderer (or none) on to every filed library.
    virtual void SetRenderer(NiDX9Renderer* pkRenderer);
    // While bound: every shader listed with the renderer lets go of its device objects.
    virtual void ReleaseShaders();
    // While bound: every cached shader that is not ready is bound again, restores its
    // device objects and is listed with the renderer.
    virtual void RestoreShaders();

    // Binds the shader to the registry's renderer and sets it up on the geometry, which
    // then holds it. A failure leaves the geometry's shader as it was.
    bool SetupShaderOnGeometry(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader);

    NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
    std::uint32_t GetCachedCount() const { return m_kCache.GetCount(); }
    std::uint32_t GetLibraryCount() const { return m_kLibraries.GetCount(); }

    // --- The one registry ------------------------------------------------------------
    // Makes it once and installs it as the global shader registry too, keeping the error
    // callback of the global registry it replaces.
    static void Create();
    // Lets it go; the global shader registry is cleared too when it is this one.
    static void Destroy();
    static NiD3DShaderRegistry* Get() { return ms_pkRegistry; }

    // Shared objects by name. Filing holds one reference; releasing drops one and takes
    // the entry out when it held the last. False without a registry or an entry.
    static bool SetNamedEntry(const char* pcName, NiRefObject* pkObject);
    static bool ReleaseNamedEntry(const char* pcName);
    std::uint32_t GetNamedEntryCount() const { return m_kNamedEntries.GetCount(); }

    // The number the next unnamed shader is named after.
    static std::uint32_t GetDefaultNameCounter() { return ms_uiDefaultNameCounter; }
    // "%s%d" of name and implementation into a KEY_SIZE buffer; false (nothing usable)
    // when there is no name or the key would not fit.
    static bool MakeKey(const char* pcName, std::uint32_t uiImplementation, char (&acKey)[KEY_SIZE]);

private:
    NiD3DShaderRegistry();
    bool ReleaseEntry(const char* pcName);

    NiDX9Renderer* m_pkRenderer = nullptr;
    NiTStringPointerMap<NiD3DShaderInterface*> m_kCache;
    NiTStringPointerMap<NiD3DShaderLibrary*>::Position m_kLibraryPosition = nullptr;
    // Keyed by each library's own name text.
    NiTStringPointerMap<NiD3DShaderLibrary*> m_kLibraries;
    NiTStringPointerMap<NiRefObject*> m_kNamedEntries;

    static NiD3DShaderRegistry* ms_pkRegistry;
    static std::uint32_t ms_uiDefaultNameCounter;
};
