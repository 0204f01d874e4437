#pragma once
// One of the renderer's four texture-format tables (ordinary textures, render-target
// textures, cube maps, render-target cube maps): for each of the 22 texture layouts the texel
// format, present only when the device accepts it, with its device format as renderer hint
// and its entry index as table index. Entries 6 and 7 are never filled. The default entry is
// what a texture without a usable wish gets; its 4x4 image is all bytes 0xFF.

#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/render/NiDX9PixelFormats.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct NiTexturePrefs;

class NiDX9TextureFormatTable {
public:
    static constexpr std::uint32_t kEntryCount = NiDX9PixelFormats::kTextureLayoutCount;
    // The index the renderer reports while no default is chosen.
    static constexpr std::uint32_t kNoDefault = kEntryCount;

    // Answers whether the device takes a device format for this table's resource kind.
    using FormatCheck = std::function<bool(std::uint32_t d3dFormat)>;

    // Refills every entry but 6 and 7 (left as they are) from the check, then chooses the
    // default: the first present of 1, 0, 2, 4, 3, 5, with its image.
    void Fill(const FormatCheck& kAccepts);
    void Clear();

    // Null for an absent entry or an index past the table.
    const NiTexelFormat* GetEntry(std::uint32_t uiIndex) const;
    const NiTexelFormat* GetDefault() const { return GetEntry(m_uiDefault); }
    std::uint32_t GetDefaultIndex() const { return m_uiDefault; }
    NiPixelData* GetDefaultImage() const { return m_spDefaultImage; }

    // The entry for a texture's layout and alpha wishes (layout 6 counts as 2, alpha 3 as 0),
    // or null: the orders are fixed per layout and fall back from layout to layout.
    const NiTexelFormat* ChooseFormatForPrefs(const NiTexturePrefs& kPrefs) const;

private:
    std::array<std::optional<NiTexelFormat>, kEntryCount> m_akEntries;
    std::uint32_t m_uiDefault = kNoDefault;
    NiPointer<NiPixelData> m_spDefaultImage;
};
