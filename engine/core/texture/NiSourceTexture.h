#pragma once
// A texture made from an image file or from pixel data in memory. It loads through the
// global image converter, lets the renderer build its own copy, and inside NIF files is
// shared between files through the stream's texture catalog, so one file loads once.

#include "engine/core/object/NiPointer.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>

class NiPixelData;

class NiSourceTexture : public NiTexture {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint32_t PATH_SIZE = 260;
    // Stream versions at which the form changes.
    static constexpr std::uint32_t LINK_ALWAYS_VERSION = 0x0A000104;      // 10.0.1.4
    static constexpr std::uint32_t DIRECT_LOAD_VERSION = 0x0A010067;      // 10.1.0.103
    static constexpr std::uint32_t OLD_BUMP_LAYOUT_VERSION = 0x0303000C;  // 3.3.0.12
    static constexpr std::uint32_t OLD_PAL4_LAYOUT_VERSION = 0x05000001;  // 5.0.0.1

    // Null when the renderer cannot build the texture.
    static NiPointer<NiSourceTexture> CreateFromFile(const char* pcFileName,
                                                     const NiTexturePrefs& kPrefs = DefaultPrefs,
                                                     bool bDirectLoad = false);
    static NiPointer<NiSourceTexture> CreateFromPixelData(NiPixelData* pkPixelData,
                                                          const NiTexturePrefs& kPrefs = DefaultPrefs);
    static NiObject* CreateForStream();

    ~NiSourceTexture() override;

    // From the renderer's copy when there is one, else from the pixel data, else 0.
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

    // Reads the file through the global converter when there is a file name and no pixel
    // data yet; the pixel data stays null when the read fails.
    virtual void LoadPixelData();
    virtual void DiscardPixelData();
    // The renderer's answer to building its copy; true without a renderer.
    virtual bool PrepareForRenderer();

    const char* GetFileName() const { return m_pcFileName; }
    // The file name, or after a search the path that was found.
    const char* GetPlatformFileName() const { return m_acPlatformFileName; }
    NiPixelData* GetPixelData() const { return m_spPixelData; }
    void SetPixelData(NiPixelData* pkPixelData);
    bool GetStatic() const { return m_bStatic; }
    void SetStatic(bool bStatic) { m_bStatic = bStatic; }
    // Lets the renderer read ".bmp", ".tga" and ".dds" files itself when there is no
    // pixel data.
    bool GetDirectLoad() const { return m_bDirectLoad; }
    void SetDirectLoad(bool bDirectLoad) { m_bDirectLoad = bDirectLoad; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void CompleteLoad(NiObjectStream& kStream) override;

protected:
    NiSourceTexture();

    // Copies the name (null clears it) and makes the platform file name from it.
    void SetFileName(const char* pcFileName);
    void SetPlatformFileName(const char* pcPath);
    // Whether `pcPath` exists, tried through each candidate of the stream's resolver:
    // the first that exists becomes the platform file name.
    bool FindExistingFile(NiObjectStream& kStream, const char* pcFileName);
    // Reads the preferences and flags that end every form.
    void ReadPreferences(NiObjectStream& kStream, bool bWithDirectLoad);
    // Marks the links this object queued as its own, to be resolved by itself.
    void BeginStreamLoad() { m_bOwnLinksPending = m_bOwnCompletePending = true; }
    // True once, for the resolve pass that belongs to this object's own reading; any
    // other call comes from a stream in which this texture took another's place.
    bool TakeOwnResolve();
    // Takes the links a texture read of the stream's version queued, applying none.
    static void DiscardQueuedLinks(NiObjectStream& kStream);

    char* m_pcFileName = nullptr;
    char m_acPlatformFileName[PATH_SIZE] = {};
    NiPointer<NiPixelData> m_spPixelData;
    bool m_bStatic = true;
    bool m_bDirectLoad = false;

private:
    // Searches the catalog and the disk for an external texture just read.
    void FindInCatalog(NiObjectStream& kStream, bool bExternal);

    // Load bookkeeping: a texture found in the catalog takes the place of the one being
    // read, and the stream then runs the later passes on it with the links the replaced
    // object queued; these flags tell those passes from its own.
    bool m_bOwnLinksPending = false;
    bool m_bOwnCompletePending = false;
    bool m_bLinkQueued = false;
    bool m_bRememberPending = false;
};
