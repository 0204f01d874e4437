/*
 * Keeps live textures on a doubly linked list, decides mipmap use from a file name, and builds the
 * checkerboard images shown when a texture cannot be built. Construction appends to the tail and
 * destruction unlinks, both under the lock from GetListLock, so a walk from the head meets the
 * oldest texture first. A fallback request strips the top bit of the identifier to get an index,
 * and the first request for an index paints its image from kLooks in the current fallback format.
 * Later requests get the cached image until a release or a format change empties the cache.
 */
#include "engine/core/texture/NiTexture.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/pixels/NiPixelData.h"

#include <algorithm>
#include <string_view>

NI_IMPLEMENT_TYPE(NiTexture, NiObjectNET);

constinit const NiTexturePrefs NiTexture::DefaultPrefs{};
// Both ends are null before any run-time initialisation starts, so a texture constructed by
// another file's start-up code still links in correctly.
constinit NiTexture* NiTexture::ms_pkHead = nullptr;
constinit NiTexture* NiTexture::ms_pkTail = nullptr;

NiEngineLock& NiTexture::GetListLock() {
    // Built on first use, so the lock exists even for a texture constructed during start-up.
    static NiEngineLock s_kLock;
    return s_kLock;
}

NiTexture::NiTexture() {
    NiEngineLockGuard kGuard(GetListLock());
    // The next pointer is already null from its member initialiser, so only the backward link, the
    // old tail and the list ends need setting.
    m_pkPrev = ms_pkTail;
    if (ms_pkTail) {
        ms_pkTail->m_pkNext = this;
    } else {
        ms_pkHead = this;
    }
    ms_pkTail = this;
}

NiTexture::~NiTexture() {
    // The renderer data goes before the lock is taken, so its destructor runs without this
    // function holding the list lock and while the texture is still linked.
    SetRendererData(nullptr);
    NiEngineLockGuard kGuard(GetListLock());
    (m_pkPrev ? m_pkPrev->m_pkNext : ms_pkHead) = m_pkNext;
    (m_pkNext ? m_pkNext->m_pkPrev : ms_pkTail) = m_pkPrev;
}

void NiTexture::SetRendererData(RendererData* pkData) {
    // Setting the pointer already held must do nothing: going on would delete the data just stored
    // and leave the slot dangling.
    if (pkData == m_pkRendererData) return;
    RendererData* pkOld = m_pkRendererData;
    m_pkRendererData = pkData;
    delete pkOld;
}

// The clone gets the preferences but no renderer data, since two textures owning one block would
// delete it twice. It joined the list through its own constructor.
void NiTexture::FillClone(NiTexture* pkClone, NiCloneContext& kContext) {
    NiObjectNET::FillClone(pkClone, kContext);
    pkClone->m_kPrefs = m_kPrefs;
}

void NiTexture::DescribeFields(NiDescription& kLines) const {
    NiObjectNET::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

// --- Mipmaps by default ---------------------------------------------------------------------

constinit bool NiTexture::ms_bMipmapByDefault = true;

// A null path counts as an ordinary file. "Textures\Grad.Sky.dds" is cut to "Grad.Sky.dds" and
// answers false, while "Textures\GradSky.dds" answers true because its fifth character is not a
// dot. The global default setting is not consulted here.
bool NiTexture::MipmapByDefaultForFile(const char* pcPath) {
    if (!pcPath) return true;
    std::string_view kName(pcPath);
    const std::size_t uiSeparator = kName.find_last_of("/\\:");
    if (uiSeparator != std::string_view::npos) kName.remove_prefix(uiSeparator + 1);

    static constexpr std::string_view kGradient = "grad.";
    // Only the second argument is folded, so the prefix compared against must itself be in lower
    // case.
    const auto SameIgnoringCase = [](char cLower, char c) {
        return cLower == ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    };
    // The length test comes first because std::equal reads five characters from the name whatever
    // its size.
    const bool bGradient = kName.size() >= kGradient.size() &&
                           std::equal(kGradient.begin(), kGradient.end(), kName.begin(), SameIgnoringCase);
    return !bGradient;
}

// --- Fallback images ---------------------------------------------------------------------------

namespace {

// R8G8B8A8 is constant-initialised, so this copy made at start-up finds it ready.
NiTexelFormat s_kFallbackFormat = NiTexelFormat::R8G8B8A8;
constinit NiPixelData* s_apkFallbacks[NiTexture::FALLBACK_COUNT] = {};

struct FallbackLook {
    std::uint32_t uiFaces;
    // Red, green, blue bits of the two colours.
    std::uint8_t ucA;
    std::uint8_t ucB;
};

constexpr std::uint8_t R = 4, G = 2, B = 1;
constexpr std::uint8_t kMagenta = R | B, kCyan = G | B, kYellow = R | G;

// The checkerboard's squares: two by two over the image.
constexpr std::uint32_t kSquareSide = NiTexture::FALLBACK_SIDE / 2;
// Identifiers of fallback images carry this bit; the bits below it give the index.
constexpr std::uint32_t kFallbackBit = 0x80000000u;

// Index 0 and any other spare index below the count show solid magenta.
constexpr FallbackLook kLooks[NiTexture::FALLBACK_COUNT] = {
    {1, kMagenta, kMagenta}, {1, B, kYellow},    {6, G, R},         {1, kCyan, kYellow},   {1, R, kYellow},
    {1, kMagenta, kMagenta}, {1, kCyan, kCyan},  {6, G, kYellow},   {6, G, kMagenta},      {6, G, kCyan},
};

// One colour of channels 0 or 1, each channel all ones where set, with alpha set.
std::uint32_t PackFallbackColour(const NiTexelFormat& kFormat, std::uint8_t ucColour) {
    const auto Channel = [&](std::int32_t iComponent, bool bOn) -> std::uint32_t {
        if (!bOn) return 0;
        const std::uint8_t ucShift = kFormat.GetChannelShift(iComponent);
        // A shift of 32 or more is undefined on a 32-bit value, so such a channel gives 0. The
        // mask trims the eight ones to the channel's width: with shift 11 and mask 0xF800, 0x7F800
        // becomes 0xF800.
        const std::uint32_t uiValue = ucShift < 32 ? 255u << ucShift : 0;
        return uiValue & kFormat.GetChannelMask(iComponent);
    };
    return Channel(NiTexelFormat::COMP_RED, ucColour & R) | Channel(NiTexelFormat::COMP_GREEN, ucColour & G) |
           Channel(NiTexelFormat::COMP_BLUE, ucColour & B) | Channel(NiTexelFormat::COMP_ALPHA, true);
}

NiPixelData* MakeFallback(const FallbackLook& kLook) {
    const NiTexelFormat& kFormat = s_kFallbackFormat;
    auto* pkImage = new NiPixelData(NiTexture::FALLBACK_SIDE, NiTexture::FALLBACK_SIDE, kFormat, 1, kLook.uiFaces);
    const std::uint32_t uiBytes = NiPixelData::StrideOf(kFormat);
    const std::uint32_t auiColours[2] = {PackFallbackColour(kFormat, kLook.ucA), PackFallbackColour(kFormat, kLook.ucB)};
    for (std::uint32_t f = 0; f < pkImage->GetNumFaces(); ++f) {
        for (std::uint32_t y = 0; y < NiTexture::FALLBACK_SIDE; ++y) {
            for (std::uint32_t x = 0; x < NiTexture::FALLBACK_SIDE; ++x) {
                std::uint8_t* pucPixel = pkImage->PixelAddress(x, y, 0, f);
                if (!pucPixel) continue;
                // Colour A on the squares whose row and column agree.
                const std::uint32_t uiColour = auiColours[(x / kSquareSide == y / kSquareSide) ? 0 : 1];
                // Bytes go out lowest first, and the colour holds four of them: a two-byte format
                // gets the low 16 bits, and bytes past the fourth are left as they were.
                for (std::uint32_t b = 0; b < uiBytes && b < 4; ++b) {
                    pucPixel[b] = static_cast<std::uint8_t>(uiColour >> (8 * b));
                }
            }
        }
    }
    return pkImage;
}

}  // namespace

// The texture plays no part in the choice. 0x80000002 gives index 2, the six-faced green and red
// image, while 0x8000000A gives index 10 and null. A caller that keeps an image past a release of
// the cache needs its own reference.
NiPixelData* NiTexture::GetFallbackPixelData(const NiTexture*, std::uint32_t uiIdentifier) {
    if ((uiIdentifier & kFallbackBit) == 0) return nullptr;
    const std::uint32_t uiIndex = uiIdentifier & ~kFallbackBit;
    if (uiIndex >= FALLBACK_COUNT) return nullptr;
    if (!s_apkFallbacks[uiIndex]) NiPointerAssign(s_apkFallbacks[uiIndex], MakeFallback(kLooks[uiIndex]));
    return s_apkFallbacks[uiIndex];
}

void NiTexture::SetFallbackFormat(const NiTexelFormat& kFormat) {
    s_kFallbackFormat = kFormat;
    ReleaseFallbackPixelData();
}

const NiTexelFormat& NiTexture::GetFallbackFormat() {
    return s_kFallbackFormat;
}

void NiTexture::ReleaseFallbackPixelData() {
    // Bound by reference so that the release acts on the cache slot itself and not on a copy of
    // the pointer.
    for (NiPixelData*& rpkImage : s_apkFallbacks) NiPointerRelease(rpkImage);
}
