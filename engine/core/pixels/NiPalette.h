#pragma once
// The colour table of a palettised image: 16 or 256 entries of red, green, blue and
// alpha bytes. Every palette sits in one global list (for renderers that rebuild their
// copies), guarded by its own lock.

#include "engine/core/object/NiObject.h"

#include <cstdint>
#include <memory>

namespace platform {
class RecursiveLock;
}

class NiPalette : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    struct PaletteEntry {
        std::uint8_t m_ucRed = 0;
        std::uint8_t m_ucGreen = 0;
        std::uint8_t m_ucBlue = 0;
        std::uint8_t m_ucAlpha = 0;

        bool operator==(const PaletteEntry&) const = default;
    };

    // A renderer's own copy of the palette; the palette owns and deletes it.
    class RendererData {
    public:
        virtual ~RendererData() = default;
    };

    // Empty, for the stream: no alpha and no entries.
    NiPalette();
    // Copies `uiEntries` entries; null entries give transparent black ones. This and the
    // copy ask the renderer, when there is one, to build its copy of the palette.
    NiPalette(bool bHasAlpha, std::uint32_t uiEntries, const PaletteEntry* pkEntries);
    NiPalette(const NiPalette& kOther);
    // Takes the other's alpha flag and entries, drops the renderer copy, revision 1.
    NiPalette& operator=(const NiPalette& kOther);
    ~NiPalette() override;

    bool GetHasAlpha() const { return m_bHasAlpha; }
    void SetHasAlpha(bool bHasAlpha) { m_bHasAlpha = bHasAlpha; }
    std::uint32_t GetNumEntries() const { return m_uiEntries; }
    const PaletteEntry* GetEntries() const { return m_pkEntries.get(); }
    PaletteEntry* GetEntries() { return m_pkEntries.get(); }
    std::uint32_t GetRevisionID() const { return m_uiRevID; }
    // Raises the revision so renderer copies know they are stale.
    void MarkAsChanged() { ++m_uiRevID; }

    RendererData* GetRendererData() const { return m_pkRendererData.get(); }
    // Takes ownership; the previous copy is deleted, unless it is the one given again.
    void SetRendererData(RendererData* pkData) {
        if (pkData != m_pkRendererData.get()) m_pkRendererData.reset(pkData);
    }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

    // The global list, oldest palette first; walk it under GetListLock.
    static NiPalette* GetListHead() { return ms_pkHead; }
    NiPalette* GetListNext() const { return m_pkNext; }
    static platform::RecursiveLock& GetListLock();

private:
    void BuildRendererData();
    void SetEntries(std::uint32_t uiEntries, const PaletteEntry* pkEntries);
    void AddToList();
    void RemoveFromList();

    bool m_bHasAlpha = false;
    std::uint32_t m_uiEntries = 0;
    std::uint32_t m_uiRevID = 1;
    std::unique_ptr<PaletteEntry[]> m_pkEntries;
    std::unique_ptr<RendererData> m_pkRendererData;
    NiPalette* m_pkPrev = nullptr;
    NiPalette* m_pkNext = nullptr;

    static NiPalette* ms_pkHead;
    static NiPalette* ms_pkTail;
};
