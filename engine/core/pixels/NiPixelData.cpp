/*
 * Holds an image as a chain of mipmap levels, repeated for each face, with an optional palette.
 * Pixels and the width, height and offset tables share one allocation, made by Allocate and
 * released by Free. The sizing constructor computes the tables from the format, while loading
 * takes them from the file and checks them before anything is allocated. Offsets count from the
 * start of a face and have one extra entry, the face size, so a level's size is the difference of
 * two neighbours. The accessors answer null or 0 for a level outside the chain.
 */
#include "engine/core/pixels/NiPixelData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

NI_IMPLEMENT_TYPE(NiPixelData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiPixelData);

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();
// A full chain has at most 32 levels; the level tables come from the pixels' allocation, so
// a shape beyond twice that has no use and would only inflate them.
constexpr std::uint32_t kMaxLevels = 64;
// Bytes of one 4 x 4 block of the block-compressed formats.
constexpr std::uint64_t kDxt1BlockBytes = 8;
constexpr std::uint64_t kDxtBlockBytes = 16;
// A file's level table gives width, height and offset for each level.
constexpr std::uint32_t kLevelFields = 3;

// Halves a side once per level, rounding down but not below 1: a side of 5 gives 5, 2, 1, 1.
// Shifting a 32-bit value by 32 or more is undefined, and kMaxLevels lets levels run to 63, hence
// the early answer.
std::uint32_t LevelSide(std::uint32_t uiSide, std::uint32_t uiLevel) {
    return uiLevel >= 32 ? 1 : std::max(uiSide >> uiLevel, 1u);
}

// Sides near 2^32 give products past 64 bits; such a size stays at the largest value
// rather than wrapping to a small one that the checks would let through.
std::uint64_t SaturatingProduct(std::uint64_t ulA, std::uint64_t ulB) {
    if (ulB != 0 && ulA > std::numeric_limits<std::uint64_t>::max() / ulB) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return ulA * ulB;
}

}  // namespace

// Counts the levels down to 1 x 1 from the longer side: 256 x 64 has a bit width of 9, for 256,
// 128 and so on to 1. An image with a zero side has none.
std::uint32_t NiMipLevelCount(std::uint32_t uiWidth, std::uint32_t uiHeight) {
    if (uiWidth == 0 || uiHeight == 0) return 0;
    return static_cast<std::uint32_t>(std::bit_width(std::max(uiWidth, uiHeight)));
}

NiPixelData::NiPixelData() : m_uiPixelStride(StrideOf(m_kPixelFormat)) {}

NiPixelData::NiPixelData(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                         std::uint32_t uiLevels, std::uint32_t uiFaces)
    : m_kPixelFormat(kFormat), m_uiPixelStride(StrideOf(kFormat)) {
    if (uiLevels == 0) uiLevels = NiMipLevelCount(uiWidth, uiHeight);
    // A shape that does not fit leaves the image without levels or buffer, so callers can tell
    // from the level count.
    if (!SizeFits(uiWidth, uiHeight, kFormat, uiLevels, uiFaces)) return;
    // The size of one face is asked for here. SizeFits has bounded the total for at least one
    // face, so the cast to 32 bits loses nothing.
    Allocate(uiLevels, uiFaces, static_cast<std::uint32_t>(TotalSize(uiWidth, uiHeight, kFormat, uiLevels, 1)));
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        m_puiWidth[i] = LevelSide(uiWidth, i);
        m_puiHeight[i] = LevelSide(uiHeight, i);
        // Builds the offsets as a running sum from the zero that Allocate leaves in entry 0. The
        // last pass writes the face size again over the same value, since both come from
        // HeldLevelSize.
        m_puiOffsetInBytes[i + 1] =
            m_puiOffsetInBytes[i] + static_cast<std::uint32_t>(HeldLevelSize(m_puiWidth[i], m_puiHeight[i], kFormat));
    }
}

NiPixelData::NiPixelData(const NiPixelData& kOther)
    : NiObject(kOther), m_kPixelFormat(kOther.m_kPixelFormat), m_uiPixelStride(kOther.m_uiPixelStride) {
    // The palette is copied too, so changing the entries of one image's palette does not alter the
    // other image.
    if (kOther.m_spPalette) m_spPalette = new NiPalette(*kOther.m_spPalette);
    // An image without levels still has its face count.
    m_uiFaces = kOther.m_uiFaces;
    if (kOther.m_uiMipmapLevels == 0 || kOther.m_uiFaces == 0) return;
    // The same levels, faces and face size give a buffer of the same layout, so the tables and
    // pixels can be copied across whole.
    Allocate(kOther.m_uiMipmapLevels, kOther.m_uiFaces, kOther.GetFaceSizeInBytes());
    std::copy_n(kOther.m_puiWidth, m_uiMipmapLevels, m_puiWidth);
    std::copy_n(kOther.m_puiHeight, m_uiMipmapLevels, m_puiHeight);
    std::copy_n(kOther.m_puiOffsetInBytes, m_uiMipmapLevels + 1, m_puiOffsetInBytes);
    std::memcpy(m_pucPixels, kOther.m_pucPixels, GetTotalSizeInBytes());
}

NiPixelData::~NiPixelData() {
    m_spPalette.Release();
    Free();
}

// The number of bytes the pixels of one level need, worked out in 64 bits so that rounding up to
// blocks cannot wrap. Partial blocks count as whole ones: 5 x 5 takes 2 x 2 blocks, which is 32
// bytes in DXT1 and 64 in the other compressed formats.
std::uint64_t NiPixelData::LevelSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat) {
    const std::uint64_t ulWidth = uiWidth;
    const std::uint64_t ulHeight = uiHeight;
    if (kFormat.IsCompressed()) {
        const std::uint64_t ulBlocks = ((ulWidth + 3) / 4) * ((ulHeight + 3) / 4);
        return SaturatingProduct(ulBlocks,
                                 kFormat.m_iFormat == NiTexelFormat::FORMAT_DXT1 ? kDxt1BlockBytes : kDxtBlockBytes);
    }
    // Depths below 8 bits are counted as two pixels to a byte, rounded down: 3 x 3 gives 4.
    // ReadLevelTables uses this smaller figure as the least a file's level must hold.
    if (kFormat.m_ucBitsPerPixel < 8) return ulWidth * ulHeight / 2;
    return SaturatingProduct(ulWidth * ulHeight, kFormat.m_ucBitsPerPixel / 8u);
}

// What the constructor gives a level: a sub-byte level of an odd pixel count gets the
// byte its last pixel needs, which the rounded-down size would lose (a 1 x 1 level of a
// 4-bit format would keep no pixel at all).
std::uint64_t NiPixelData::HeldLevelSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat) {
    if (!kFormat.IsCompressed() && kFormat.m_ucBitsPerPixel < 8) {
        // Rounds up instead: 3 x 3 gives (9 + 1) / 2 = 5 bytes.
        return (static_cast<std::uint64_t>(uiWidth) * uiHeight + 1) / 2;
    }
    return LevelSize(uiWidth, uiHeight, kFormat);
}

// Adds up the levels of one face and multiplies by the faces; zero levels means the full chain. A
// 4 x 4 image of 32-bit pixels has levels of 64, 16 and 4 bytes, so 84 a face and 504 for six
// faces.
std::uint64_t NiPixelData::TotalSize(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                                     std::uint32_t uiLevels, std::uint32_t uiFaces) {
    if (uiLevels == 0) uiLevels = NiMipLevelCount(uiWidth, uiHeight);
    std::uint64_t ulFace = 0;
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        const std::uint64_t ulLevel = HeldLevelSize(LevelSide(uiWidth, i), LevelSide(uiHeight, i), kFormat);
        // Past this, any face count overflows what the offsets can hold.
        if (ulLevel > kMaxBytes - ulFace) return kMaxBytes + 1;
        ulFace += ulLevel;
    }
    // The face sum is at most 2^32 - 1 here, so its product with a 32-bit face count fits in 64
    // bits.
    return ulFace * uiFaces;
}

bool NiPixelData::SizeFits(std::uint32_t uiWidth, std::uint32_t uiHeight, const NiTexelFormat& kFormat,
                           std::uint32_t uiLevels, std::uint32_t uiFaces) {
    if (uiLevels == 0) uiLevels = NiMipLevelCount(uiWidth, uiHeight);
    // Testing the level count first also bounds the loop in TotalSize.
    if (uiFaces == 0 || uiLevels > kMaxLevels) return false;
    return TotalSize(uiWidth, uiHeight, kFormat, uiLevels, uiFaces) <= kMaxBytes;
}

// Whole bytes per pixel. Block-compressed formats have no per-pixel address and give 0, and so do
// depths below 8 bits, through the integer division.
std::uint32_t NiPixelData::StrideOf(const NiTexelFormat& kFormat) {
    if (kFormat.IsCompressed()) return 0;
    return kFormat.m_ucBitsPerPixel / 8u;
}

// Replaces the buffer with a zeroed one laid out as pixels of all faces, widths, heights, then
// offsets. The caller fills the tables, except for the closing offset. Any earlier pixels are gone
// after the call.
void NiPixelData::Allocate(std::uint32_t uiLevels, std::uint32_t uiFaces, std::uint32_t uiFaceSize) {
    Free();
    // Pixel bytes are rounded up to whole words so that the tables behind them are aligned. With
    // one face of 5 bytes and 2 levels, the pixels take 2 words and the block 2 + 6 + 1 = 9.
    const std::uint64_t ulPixelWords = (static_cast<std::uint64_t>(uiFaceSize) * uiFaces + 3) / 4;
    // Widths, heights and offsets, and the offset past the last level.
    const std::uint64_t ulWords = ulPixelWords + 3ull * uiLevels + 1;
    auto* puiBlock = new std::uint32_t[ulWords]();
    m_pucPixels = reinterpret_cast<std::uint8_t*>(puiBlock);
    m_puiWidth = puiBlock + ulPixelWords;
    m_puiHeight = m_puiWidth + uiLevels;
    m_puiOffsetInBytes = m_puiHeight + uiLevels;
    // This closing entry lets GetSizeInBytes work for the last level without a special case.
    m_puiOffsetInBytes[uiLevels] = uiFaceSize;
    m_uiMipmapLevels = uiLevels;
    m_uiFaces = uiFaces;
}

void NiPixelData::Free() {
    // The tables lie in the same block, so this one delete releases them too. It goes through the
    // type the block was allocated with, and deleting null does nothing, so an empty image can be
    // freed again.
    delete[] reinterpret_cast<std::uint32_t*>(m_pucPixels);
    m_pucPixels = nullptr;
    m_puiWidth = m_puiHeight = m_puiOffsetInBytes = nullptr;
    m_uiMipmapLevels = 0;
    m_uiFaces = 0;
}

std::uint8_t* NiPixelData::GetPixels(std::uint32_t uiLevel, std::uint32_t uiFace) {
    if (uiLevel >= m_uiMipmapLevels || uiFace >= m_uiFaces) return nullptr;
    // Skips whole faces, then goes to the level within the face. With 84 bytes a face and level 1
    // at offset 64, face 2 starts that level at 2 * 84 + 64 = 232.
    return m_pucPixels + static_cast<std::size_t>(uiFace) * GetFaceSizeInBytes() + m_puiOffsetInBytes[uiLevel];
}

const std::uint8_t* NiPixelData::GetPixels(std::uint32_t uiLevel, std::uint32_t uiFace) const {
    return const_cast<NiPixelData*>(this)->GetPixels(uiLevel, uiFace);
}

std::uint8_t* NiPixelData::PixelAddress(std::uint32_t uiX, std::uint32_t uiY, std::uint32_t uiLevel,
                                        std::uint32_t uiFace) {
    // Pixels of a compressed block have no address of their own.
    if (m_kPixelFormat.IsCompressed()) return nullptr;
    std::uint8_t* pucLevel = GetPixels(uiLevel, uiFace);
    if (!pucLevel || uiX >= m_puiWidth[uiLevel] || uiY >= m_puiHeight[uiLevel]) return nullptr;
    // Rows follow each other without padding: at 4 bytes a pixel and a width of 16, pixel (3, 2)
    // lies (3 + 2 * 16) * 4 = 140 bytes into the level.
    return pucLevel + (uiX + static_cast<std::size_t>(uiY) * m_puiWidth[uiLevel]) * m_uiPixelStride;
}

std::uint32_t NiPixelData::GetWidth(std::uint32_t uiLevel) const {
    return uiLevel < m_uiMipmapLevels ? m_puiWidth[uiLevel] : 0;
}

std::uint32_t NiPixelData::GetHeight(std::uint32_t uiLevel) const {
    return uiLevel < m_uiMipmapLevels ? m_puiHeight[uiLevel] : 0;
}

// Measures the room between two offsets, which in a loaded image may exceed what the pixels need.
std::uint32_t NiPixelData::GetSizeInBytes(std::uint32_t uiLevel) const {
    if (uiLevel >= m_uiMipmapLevels) return 0;
    return m_puiOffsetInBytes[uiLevel + 1] - m_puiOffsetInBytes[uiLevel];
}

std::uint32_t NiPixelData::GetOffsetInBytes(std::uint32_t uiLevel) const {
    // A level equal to the count is allowed and gives the face size. The pointer test covers an
    // image without a buffer, where level 0 would pass the first test.
    return uiLevel <= m_uiMipmapLevels && m_puiOffsetInBytes ? m_puiOffsetInBytes[uiLevel] : 0;
}

// --- Stream ---------------------------------------------------------------------------------

void NiPixelData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    Free();
    // The format has to come first, as ReadLevelTables checks the stride and level sizes against
    // it. The link id read next is the palette's, which ResolveLinks picks up later.
    m_kPixelFormat.ReadFromStream(kStream);
    kStream.ReadLinkId();
    // Tables or pixels that fail part way leave an empty image rather than a partly filled one.
    if (!ReadLevelTables(kStream)) Free();
}

// The level tables and the pixels. Every table entry is checked against the format and
// the bytes the file still holds, so that each level holds at least the pixels its
// size names and no pixel lies past the buffer.
bool NiPixelData::ReadLevelTables(NiObjectStream& kStream) {
    std::uint32_t uiLevels = 0;
    std::uint32_t uiStride = 0;
    // The count is checked before the vector below is sized from it, so a damaged count cannot ask
    // for a huge table.
    if (!kStream.ReadValue(uiLevels) || !kStream.CheckCount(uiLevels, kLevelFields * sizeof(std::uint32_t)) ||
        !kStream.ReadValue(uiStride)) {
        return false;
    }
    std::vector<std::uint32_t> kTables(static_cast<std::size_t>(uiLevels) * kLevelFields);
    if (!kStream.ReadArray(kTables.data(), uiLevels * kLevelFields)) return false;
    const auto Width = [&kTables](std::uint32_t i) { return kTables[i * kLevelFields]; };
    const auto Height = [&kTables](std::uint32_t i) { return kTables[i * kLevelFields + 1]; };
    const auto Offset = [&kTables](std::uint32_t i) { return kTables[i * kLevelFields + 2]; };
    std::uint32_t uiFaceSize = 0;
    // Files older than FACE_COUNT_VERSION carry no face count and have one face.
    std::uint32_t uiFaces = 1;
    if (!kStream.ReadValue(uiFaceSize)) return false;
    if (kStream.GetFileVersion() >= FACE_COUNT_VERSION && !kStream.ReadValue(uiFaces)) return false;

    if (uiStride != StrideOf(m_kPixelFormat)) {
        kStream.ReportDamage("NiPixelData: bytes per pixel do not match the pixel format.");
        return false;
    }
    // An image without levels may not claim pixel bytes, and one with levels needs at least one
    // face.
    if (uiLevels > kMaxLevels || (uiLevels == 0 && uiFaceSize != 0) || (uiLevels > 0 && uiFaces == 0)) {
        kStream.ReportDamage("NiPixelData: level or face count out of range.");
        return false;
    }
    // An empty image (as a new stream object saves) has no buffer at all, but keeps the
    // face count it was saved with.
    m_uiPixelStride = uiStride;
    if (uiLevels == 0) {
        m_uiFaces = uiFaces;
        return true;
    }
    // Every level has the shape that halving level 0 gives: a level that claims more than
    // the chain allows would make a converter size its output from it.
    const std::uint32_t uiWidth0 = Width(0);
    const std::uint32_t uiHeight0 = Height(0);
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        // An 8 x 2 image has to continue as 4 x 1, 2 x 1 and 1 x 1. A zero side at level 0 is
        // refused.
        if (uiWidth0 == 0 || uiHeight0 == 0 || Width(i) != LevelSide(uiWidth0, i) ||
            Height(i) != LevelSide(uiHeight0, i)) {
            kStream.ReportDamage("NiPixelData: a level's size does not follow from level 0.");
            return false;
        }
    }
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        const std::uint32_t uiOffset = Offset(i);
        // The last level ends at the face size. Offsets must start at 0 and not decrease; gaps
        // after a level's pixels are accepted, and are kept because the file's offsets are stored
        // as they are.
        const std::uint64_t ulNext = i + 1 < uiLevels ? Offset(i + 1) : uiFaceSize;
        const std::uint64_t ulNeeded = LevelSize(Width(i), Height(i), m_kPixelFormat);
        if ((i == 0 && uiOffset != 0) || ulNext < uiOffset || ulNext - uiOffset < ulNeeded) {
            kStream.ReportDamage("NiPixelData: a level's offsets do not hold its pixels.");
            return false;
        }
    }
    // The pixel bytes are checked against the stream before memory for them is allocated.
    if (!kStream.CheckCount(uiFaces, uiFaceSize)) return false;

    Allocate(uiLevels, uiFaces, uiFaceSize);
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        m_puiWidth[i] = Width(i);
        m_puiHeight[i] = Height(i);
        m_puiOffsetInBytes[i] = Offset(i);
    }
    return kStream.ReadArray(m_pucPixels, uiFaceSize * uiFaces);
}

void NiPixelData::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    // Noted before the move below empties the pointer. It tells a link to the wrong class, which
    // is reported as damage, from no link at all, which is valid.
    const bool bLinked = spLinked;
    m_spPalette = NiDynamicCast<NiPalette>(std::move(spLinked));
    if (bLinked && !m_spPalette) kStream.ReportDamage("NiPixelData: the palette link names another kind of object.");
}

bool NiPixelData::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    // The palette is registered along with its owner so that it is saved too and the link written
    // by WriteToStream has an object to name.
    if (m_spPalette) m_spPalette->RegisterForSave(kStream);
    return true;
}

// The fields go out in the order ReadFromStream and ReadLevelTables take them, so a change to one
// side needs the same change to the other.
void NiPixelData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    m_kPixelFormat.WriteToStream(kStream);
    kStream.WriteLink(m_spPalette);
    kStream.WriteValue(m_uiMipmapLevels);
    kStream.WriteValue(m_uiPixelStride);
    for (std::uint32_t i = 0; i < m_uiMipmapLevels; ++i) {
        kStream.WriteValue(m_puiWidth[i]);
        kStream.WriteValue(m_puiHeight[i]);
        kStream.WriteValue(m_puiOffsetInBytes[i]);
    }
    kStream.WriteValue(GetFaceSizeInBytes());
    kStream.WriteValue(m_uiFaces);
    kStream.WriteArray(m_pucPixels, GetTotalSizeInBytes());
}

bool NiPixelData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiPixelData*>(pkOther);
    if (m_kPixelFormat.Differs(pkData->m_kPixelFormat)) return false;
    if (m_spPalette && (!pkData->m_spPalette || !m_spPalette->EqualsObject(pkData->m_spPalette))) return false;
    if (m_uiMipmapLevels != pkData->m_uiMipmapLevels || m_uiPixelStride != pkData->m_uiPixelStride) return false;
    const std::uint32_t uiLevels = m_uiMipmapLevels;
    // The tables are compared only once the level counts are known to match, as the other image's
    // tables are read to this image's length.
    if (!std::equal(m_puiWidth, m_puiWidth + uiLevels, pkData->m_puiWidth) ||
        !std::equal(m_puiHeight, m_puiHeight + uiLevels, pkData->m_puiHeight) ||
        !std::equal(m_puiOffsetInBytes, m_puiOffsetInBytes + uiLevels, pkData->m_puiOffsetInBytes)) {
        return false;
    }
    if (GetFaceSizeInBytes() != pkData->GetFaceSizeInBytes() || m_uiFaces != pkData->m_uiFaces) return false;
    // An image without bytes may have a null buffer, which must not reach memcmp.
    return GetTotalSizeInBytes() == 0 || std::memcmp(m_pucPixels, pkData->m_pucPixels, GetTotalSizeInBytes()) == 0;
}

void NiPixelData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    // An image without levels is described as 0 by 0, since GetWidth and GetHeight answer 0 for a
    // missing level.
    kLines.Add(NiDescribeUInt("Width", GetWidth(0)));
    kLines.Add(NiDescribeUInt("Height", GetHeight(0)));
    kLines.Add(NiDescribeUInt("m_uiMipmapLevels", m_uiMipmapLevels));
    kLines.Add(NiDescribeUInt("m_uiFaces", m_uiFaces));
    kLines.Add(NiDescribeUInt("TotalSizeInBytes", GetTotalSizeInBytes()));
    kLines.Add(NiDescribeUInt("FaceSizeInBytes", GetFaceSizeInBytes()));
}
