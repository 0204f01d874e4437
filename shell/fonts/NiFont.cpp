#include "shell/fonts/NiFont.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/texture/NiSourceTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

NI_IMPLEMENT_ROOT_TYPE(NiFont);

namespace {

constexpr std::uint32_t kFileBufferSize = 32768;
constexpr std::uint32_t kTexelBytes = 4;
// The first version whose glyph codes are 16-bit.
constexpr std::uint32_t kWideCodesVersion = 2;

// Reads from the font file while counting what the file still holds, so that every
// count can be checked against the bytes behind it before anything is allocated.
class FontReader {
public:
    FontReader(NiFileObject& kFile, std::uint64_t uiRemaining) : m_kFile(kFile), m_uiRemaining(uiRemaining) {}

    std::uint64_t Remaining() const { return m_uiRemaining; }

    bool Read(void* pvBuffer, std::uint64_t uiBytes) {
        if (uiBytes > m_uiRemaining) return false;
        const auto uiCount = static_cast<unsigned int>(uiBytes);
        if (m_kFile.Read(pvBuffer, uiCount) != uiCount) return false;
        m_uiRemaining -= uiBytes;
        return true;
    }

    template <class T>
    bool ReadValue(T& rValue) {
        return Read(&rValue, sizeof(T));
    }

private:
    NiFileObject& m_kFile;
    std::uint64_t m_uiRemaining;
};

// Texture width, height and scale; the pixel block's three values.
constexpr std::uint64_t kTextureFieldBytes = 3 * sizeof(std::uint32_t);
constexpr std::uint64_t kPixelBlockFieldBytes = 3 * sizeof(std::uint32_t);

// The glyph codes: 16-bit in version 2, single bytes widened with their sign before. Null for
// a font without glyphs.
bool ReadCodes(FontReader& kReader, std::uint64_t uiCount, bool bWideCodes,
               std::unique_ptr<std::uint16_t[]>& rpusCodes) {
    if (uiCount == 0) return true;
    rpusCodes = std::make_unique<std::uint16_t[]>(uiCount);
    if (bWideCodes) return kReader.Read(rpusCodes.get(), uiCount * sizeof(std::uint16_t));
    std::vector<char> kBytes(uiCount);
    if (!kReader.Read(kBytes.data(), uiCount)) return false;
    std::transform(kBytes.begin(), kBytes.end(), rpusCodes.get(), &NiFont::NarrowCode);
    return true;
}

// One rectangle of four floats per glyph. Null for a font without glyphs.
bool ReadGlyphs(FontReader& kReader, std::uint64_t uiCount, std::unique_ptr<NiFont::Glyph[]>& rpkGlyphs) {
    if (uiCount == 0) return true;
    rpkGlyphs = std::make_unique<NiFont::Glyph[]>(uiCount);
    for (std::uint64_t i = 0; i < uiCount; ++i) {
        NiFont::Glyph& kGlyph = rpkGlyphs[i];
        if (!kReader.ReadValue(kGlyph.m_fLeft) || !kReader.ReadValue(kGlyph.m_fTop) ||
            !kReader.ReadValue(kGlyph.m_fRight) || !kReader.ReadValue(kGlyph.m_fBottom)) {
            return false;
        }
    }
    return true;
}

const NiFont::Glyph kNoGlyph{};

}  // namespace

NiFont::NiFont(NiRenderer* pkRenderer) : m_spRenderer(pkRenderer) {}

NiFont::~NiFont() = default;

NiSourceTexture* NiFont::GetTexture() const {
    return m_spTexture;
}

void NiFont::GetDebugFields(NiDescription& kLines) const {
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiHeight", m_uiHeight));
    kLines.Add(NiDescribeUInt("m_uiCharHeight", m_uiCharHeight));
    kLines.Add(NiDescribeUInt("m_uiFlags", m_uiFlags));
    kLines.Add(NiDescribeInt("m_iGlyphCount", m_iGlyphCount));
    kLines.Add(NiDescribeUInt("m_uiTextureWidth", m_uiTextureWidth));
    kLines.Add(NiDescribeUInt("m_uiTextureHeight", m_uiTextureHeight));
    kLines.Add(NiDescribeFloat("m_fTextureScale", m_fTextureScale));
}

bool NiFont::Fail(std::uint32_t uiError) {
    m_uiLastError = uiError;
    return false;
}

bool NiFont::Load(const char* pcPath) {
    if (!pcPath || std::strlen(pcPath) > MAX_PATH_LENGTH) return Fail(ERROR_BAD_FILE);

    // The file closes when it goes out of scope, whichever way the load ends.
    NiFileObject kFile(pcPath, NI_FILE_READ, kFileBufferSize);
    if (!kFile.IsGood()) return Fail(ERROR_BAD_FILE);
    kFile.SetEndianSwap(false);

    std::uint64_t uiRemaining = kFile.GetSize();
    if (!ReadHeader(kFile, uiRemaining)) return false;
    return ReadPixels(kFile, uiRemaining);
}

bool NiFont::ReadHeader(NiFileObject& kFile, std::uint64_t& ruiRemaining) {
    FontReader kReader(kFile, ruiRemaining);

    std::uint32_t uiMagic = 0;
    if (!kReader.ReadValue(uiMagic) || uiMagic != MAGIC) return Fail(ERROR_BAD_FILE);
    std::uint32_t uiVersion = 0;
    if (!kReader.ReadValue(uiVersion)) return Fail(ERROR_BAD_FILE);
    if (uiVersion > NEWEST_VERSION) return Fail(ERROR_VERSION_TOO_NEW);
    if (uiVersion == 0) {
        std::uint8_t aucIgnored[VERSION0_BLOCK_SIZE];
        if (!kReader.Read(aucIgnored, sizeof(aucIgnored))) return Fail(ERROR_BAD_FILE);
    }

    std::int32_t iGlyphCount = 0;
    if (!kReader.ReadValue(m_uiHeight) || !kReader.ReadValue(m_uiCharHeight) || !kReader.ReadValue(m_uiFlags) ||
        !kReader.ReadValue(iGlyphCount)) {
        return Fail(ERROR_BAD_FILE);
    }
    if (iGlyphCount < 0 || iGlyphCount > MAX_GLYPH_COUNT) return Fail(ERROR_BAD_FILE);

    // Everything up to the pixel block must be in the file before the tables are made.
    const auto uiCount = static_cast<std::uint64_t>(iGlyphCount);
    const bool bWideCodes = uiVersion >= kWideCodesVersion;
    const std::uint64_t uiCodeBytes = bWideCodes ? sizeof(std::uint16_t) : sizeof(std::uint8_t);
    const std::uint64_t uiTableBytes = uiCount * uiCodeBytes + kTextureFieldBytes + uiCount * sizeof(Glyph) +
                                       sizeof(m_auiFurtherValues) + kPixelBlockFieldBytes;
    if (uiTableBytes > kReader.Remaining()) return Fail(ERROR_BAD_FILE);

    std::unique_ptr<std::uint16_t[]> pusCodes;
    if (!ReadCodes(kReader, uiCount, bWideCodes, pusCodes)) return Fail(ERROR_BAD_FILE);

    std::uint32_t uiTextureWidth = 0;
    std::uint32_t uiTextureHeight = 0;
    float fTextureScale = 0.0f;
    if (!kReader.ReadValue(uiTextureWidth) || !kReader.ReadValue(uiTextureHeight) ||
        !kReader.ReadValue(fTextureScale)) {
        return Fail(ERROR_BAD_FILE);
    }
    // The image of W x H 32-bit pixels must be one an image can hold.
    if (!NiPixelData::SizeFits(uiTextureWidth, uiTextureHeight, NiTexelFormat::R8G8B8A8, 1, 1)) {
        return Fail(ERROR_BAD_FILE);
    }

    std::unique_ptr<Glyph[]> pkGlyphs;
    if (!ReadGlyphs(kReader, uiCount, pkGlyphs)) return Fail(ERROR_BAD_FILE);
    if (!kReader.Read(m_auiFurtherValues, sizeof(m_auiFurtherValues))) return Fail(ERROR_BAD_FILE);

    m_iGlyphCount = iGlyphCount;
    m_pusGlyphCodes = std::move(pusCodes);
    m_pkGlyphs = std::move(pkGlyphs);
    m_uiTextureWidth = uiTextureWidth;
    m_uiTextureHeight = uiTextureHeight;
    m_fTextureScale = fTextureScale;
    // A code listed twice ends up with its later glyph.
    m_kGlyphMap.RemoveAll();
    for (std::int32_t i = 0; i < m_iGlyphCount; ++i) {
        m_kGlyphMap.SetAt(m_pusGlyphCodes[i], static_cast<std::uint16_t>(i));
    }

    ruiRemaining = kReader.Remaining();
    return true;
}

bool NiFont::ReadPixels(NiFileObject& kFile, std::uint64_t uiRemaining) {
    FontReader kReader(kFile, uiRemaining);

    std::uint32_t auiBlock[3] = {};
    if (!kReader.Read(auiBlock, sizeof(auiBlock))) return Fail(ERROR_BAD_FILE);
    // a x b x c bits: a product no file can hold means the block is not there.
    std::uint64_t uiBits = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(auiBlock[0]) * auiBlock[1],
                               static_cast<std::uint64_t>(auiBlock[2]), &uiBits)) {
        return Fail(ERROR_BAD_FILE);
    }
    const std::uint64_t uiBlockBytes = uiBits / 8;
    if (uiBlockBytes > kReader.Remaining()) return Fail(ERROR_BAD_FILE);
    // The image is only made for pixels the file carries: a side of 0 or a block shorter
    // than W x H x 4 would have a tiny file allocate and clear gigabytes.
    const std::uint64_t uiImageBytes =
        static_cast<std::uint64_t>(m_uiTextureWidth) * m_uiTextureHeight * kTexelBytes;
    if (uiImageBytes == 0 || uiImageBytes > uiBlockBytes) return Fail(ERROR_BAD_FILE);

    NiPointer<NiPixelData> spImage =
        new NiPixelData(m_uiTextureWidth, m_uiTextureHeight, NiTexelFormat::R8G8B8A8, 1, 1);
    // The bytes of a longer block past the image are skipped.
    std::uint8_t* pucPixels = spImage->GetPixels();
    if (!pucPixels || spImage->GetSizeInBytes() < uiImageBytes) return Fail(ERROR_BAD_FILE);
    if (!kReader.Read(pucPixels, uiImageBytes)) return Fail(ERROR_BAD_FILE);

    m_spTexture = NiSourceTexture::CreateFromPixelData(spImage, NiTexture::DefaultPrefs);
    m_uiLastError = ERROR_NONE;
    return true;
}

const NiFont::Glyph& NiFont::GetGlyph(std::uint16_t usCode) const {
    if (m_iGlyphCount <= 0) return kNoGlyph;
    std::uint16_t usIndex = 0;
    if (m_kGlyphMap.GetAt(usCode, usIndex) || m_kGlyphMap.GetAt(SPACE, usIndex)) return m_pkGlyphs[usIndex];
    return m_pkGlyphs[0];
}

float NiFont::GetLineHeight() const {
    if (m_iGlyphCount <= 0) return 0.0f;
    return (m_pkGlyphs[0].m_fBottom - m_pkGlyphs[0].m_fTop) * static_cast<float>(m_uiTextureHeight);
}

void NiFont::GetWideCharExtent(std::uint16_t usCode, float& rfWidth, float& rfHeight) const {
    const Glyph& kGlyph = GetGlyph(usCode);
    rfWidth = (kGlyph.m_fRight - kGlyph.m_fLeft) * static_cast<float>(m_uiTextureWidth);
    rfHeight = GetLineHeight();
}

void NiFont::GetCharExtent(char cCharacter, float& rfWidth, float& rfHeight) const {
    GetWideCharExtent(NarrowCode(cCharacter), rfWidth, rfHeight);
}

void NiFont::GetWideTextExtent(const char16_t* pText, float& rfWidth, float& rfHeight) const {
    const float fLineHeight = GetLineHeight();
    const float fTextureWidth = static_cast<float>(m_uiTextureWidth);
    float fWidth = 0.0f;
    float fHeight = fLineHeight;
    float fLineWidth = 0.0f;
    for (const char16_t* pc = pText; pc && *pc; ++pc) {
        const auto usCode = static_cast<std::uint16_t>(*pc);
        if (usCode == LINE_FEED) {
            fHeight += fLineHeight;
            fLineWidth = 0.0f;
        } else if (usCode >= SPACE) {
            const Glyph& kGlyph = GetGlyph(usCode);
            fLineWidth += (kGlyph.m_fRight - kGlyph.m_fLeft) * fTextureWidth;
            fWidth = std::max(fWidth, fLineWidth);
        }
    }
    rfWidth = fWidth;
    rfHeight = fHeight;
}

NiPointer<NiFont> CreateNiFont(NiRenderer* pkRenderer, const char* pcPath) {
    NiPointer<NiFont> spFont = new NiFont(pkRenderer);
    if (!spFont->Load(pcPath)) return nullptr;
    return spFont;
}
