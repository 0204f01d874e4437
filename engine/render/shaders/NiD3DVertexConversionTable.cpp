/*
 * Converts arrays of vertex components from one format to another through a table of functions
 * indexed by destination and source type. Create fills the table once; Convert looks up the entry
 * for a conversion and runs it. Converters that write data work out their sizes first, then pass
 * EachElement a lambda that turns one source element into one destination element. A null entry
 * marks a pair with no conversion, and lookups are null before Create and after Destroy.
 */
#include "engine/render/shaders/NiD3DVertexConversionTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Conversion = NiD3DVertexConversion;
using Row = std::vector<NiD3DVertexConverter>;

// Indexed by declaration type, in bytes. Types past kShort4 have a size here but no converter that
// writes data.
constexpr std::array<std::uint32_t, NiD3DVertexConversionTable::SIZED_TYPES> kTypeSizes = {
    4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};

// The declaration types that have converters.
enum DestType : std::uint32_t { kFloat1 = 0, kFloat4 = 3, kColour = 4, kUbyte4 = 5, kShort2 = 6, kShort4 = 7 };

// Source component kinds, as the header lists them: taken as floats, the "biased" kinds are
// scaled and less 1, the "unit" kinds only scaled.
enum SourceKind : std::uint32_t {
    kFloatKind = 0,
    kInt32Biased = 1,
    kInt32Unit = 2,
    kInt16Biased = 3,
    kInt16Unit = 4,
    kByteBiased = 5,
    kByteUnit = 6,
    kWordKind = 7,
};

// Null until Create; lookups test this pointer to learn whether the table exists.
std::unique_ptr<std::vector<Row>> s_upRows;

// Component kind and count of a source type 1 to 32.
constexpr std::uint32_t KindOf(std::uint32_t uiSourceType) { return (uiSourceType - 1) / 4; }
// Source type 15 gives kind 14 / 4 = 3 (kInt16Biased) and count 14 % 4 + 1 = 3. Type 0 must be
// kept away from both functions, since the unsigned subtraction would wrap.
constexpr std::uint32_t CountOf(std::uint32_t uiSourceType) { return (uiSourceType - 1) % 4 + 1; }

constexpr std::uint32_t ComponentSize(std::uint32_t uiKind) {
    switch (uiKind) {
        case kInt16Biased:
        case kInt16Unit: return 2;
        case kByteBiased:
        case kByteUnit: return 1;
        default: return 4;
    }
}

// The components of one source element that lie inside its element size.
std::uint32_t ReadableComponents(const Conversion& rkConversion, std::uint32_t uiKind) {
    const std::uint32_t uiCount = rkConversion.m_usSourceType == 0 ? 0 : CountOf(rkConversion.m_usSourceType);
    // Four 16-bit components in a 6-byte element give min(4, 6 / 2) = 3, so a converter does not
    // read into the data after the element.
    return std::min(uiCount, rkConversion.m_uiSourceElementSize / ComponentSize(uiKind));
}

template <class T>
T Load(const std::uint8_t* pucAt) {
    // Copied bytewise because vertex data need not be aligned for T, and reading it through a cast
    // pointer would be undefined.
    T tValue;
    std::memcpy(&tValue, pucAt, sizeof(T));
    return tValue;
}

template <class T>
void Store(std::uint8_t* pucAt, T tValue) {
    std::memcpy(pucAt, &tValue, sizeof(T));
}

// Calls `kWrite(source element or null, destination element)` for every element and answers
// the bytes accounted for.
template <class Write>
std::uint32_t EachElement(const Conversion& rkConversion, Write&& kWrite) {
    auto* pucDest = static_cast<std::uint8_t*>(rkConversion.m_pvDest);
    // Only a null destination stops the work. With a null source the writer still runs for each
    // element and fills in its default value.
    if (!pucDest) return 0;
    const auto* pucSource = static_cast<const std::uint8_t*>(rkConversion.m_pvSource);
    for (std::uint32_t i = 0; i < rkConversion.m_usElementCount; ++i) {
        const std::uint8_t* pucElement = nullptr;
        if (pucSource) {
            // Indexed sources are addressed by element size and the stride is not used: index 5
            // with 12-byte elements reads at offset 60. Without indices the source stride applies.
            // Offsets are widened to size_t before multiplying so that they cannot wrap at 32
            // bits.
            pucElement = pucSource + (rkConversion.m_pusIndices
                                          ? std::size_t(rkConversion.m_pusIndices[i]) * rkConversion.m_uiSourceElementSize
                                          : std::size_t(i) * rkConversion.m_uiSourceStride);
        }
        kWrite(pucElement, pucDest + std::size_t(i) * rkConversion.m_uiDestStride);
    }
    // Counts element sizes, not strides: 100 elements of 12 bytes give 1200 even when the
    // destination stride is 32.
    return rkConversion.m_uiDestElementSize * rkConversion.m_usElementCount;
}

// A byte of 127 becomes 0 in the biased kind, and a byte of 255 becomes 1 in the unit kind.
// ToFloats does not call this for float and word sources, whose bits it copies.
float AsFloat(std::uint32_t uiKind, const std::uint8_t* pucAt) {
    switch (uiKind) {
        case kInt32Biased: return static_cast<float>(Load<std::int32_t>(pucAt)) * 0x1p-31f - 1.0f;
        case kInt32Unit: return static_cast<float>(Load<std::int32_t>(pucAt)) * 0x1p-32f;
        case kInt16Biased: return static_cast<float>(Load<std::int16_t>(pucAt)) / 32767.0f - 1.0f;
        case kInt16Unit: return static_cast<float>(Load<std::int16_t>(pucAt)) / 65535.0f;
        case kByteBiased: return static_cast<float>(*pucAt) / 127.0f - 1.0f;
        case kByteUnit: return static_cast<float>(*pucAt) / 255.0f;
        default: return Load<float>(pucAt);
    }
}

// Floats truncated toward zero; out of range saturates and NaN gives 0 (a plain cast of
// either is undefined).
std::int32_t Truncated(float fValue) {
    // Tested first because NaN fails both comparisons below and would reach the cast.
    if (std::isnan(fValue)) return 0;
    if (fValue <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The bound is 2^31 because the largest 32-bit integer, 2147483647, has no exact float; the
    // largest float below the bound still fits.
    if (fValue >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(fValue);
}

// A component as an integer: floats truncated, the others widened as stored.
std::int32_t AsInteger(std::uint32_t uiKind, const std::uint8_t* pucAt) {
    // No scaling here, unlike AsFloat: 16-bit values keep their sign and bytes stay 0 to 255.
    switch (uiKind) {
        case kFloatKind: return Truncated(Load<float>(pucAt));
        case kInt16Biased:
        case kInt16Unit: return Load<std::int16_t>(pucAt);
        case kByteBiased:
        case kByteUnit: return *pucAt;
        default: return Load<std::int32_t>(pucAt);
    }
}

// Fills the column of source type 0. Convert answers 0 as for a missing entry, but GetConverter
// gives a non-null function.
std::uint32_t WriteNothing(const Conversion&) { return 0; }

template <std::uint32_t Kind>
std::uint32_t ToFloats(const Conversion& rkConversion) {
    // FLOAT1 to FLOAT4 hold one to four floats.
    const std::uint32_t uiDestFloats = std::min<std::uint32_t>(rkConversion.m_usDestType, kFloat4) + 1;
    // A FLOAT3 destination asks for three floats, but an 8-byte destination element leaves room
    // for two, so only two are written.
    const std::uint32_t uiFloats = std::min(uiDestFloats, rkConversion.m_uiDestElementSize / 4);
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, Kind);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        for (std::uint32_t j = 0; j < uiFloats; ++j) {
            // Components the source lacks stay 0.0, the fourth one included, and so does the whole
            // element when the source is null.
            std::uint32_t uiWord = 0;
            if (pucSource && j < uiReadable) {
                const std::uint8_t* pucAt = pucSource + j * ComponentSize(Kind);
                // Float and word sources are moved as raw bits, so a word that is not a valid
                // number passes through unchanged.
                if constexpr (Kind == kFloatKind || Kind == kWordKind) {
                    uiWord = Load<std::uint32_t>(pucAt);
                } else {
                    uiWord = std::bit_cast<std::uint32_t>(AsFloat(Kind, pucAt));
                }
            }
            Store(pucDest + j * 4, uiWord);
        }
    });
}

// The element bytes a fixed-size destination writes.
std::uint32_t ElementBytes(const Conversion& rkConversion, std::uint32_t uiTypeSize) {
    // Keeps a write inside a destination element smaller than its type: a 4-byte type in a 2-byte
    // element writes 2 bytes.
    return std::min(uiTypeSize, rkConversion.m_uiDestElementSize);
}

// Writes the 32-bit word of one colour element, cut to the destination element.
void StoreColour(std::uint8_t* pucDest, std::uint32_t uiWord, std::uint32_t uiBytes) {
    std::memcpy(pucDest, &uiWord, uiBytes);
}

std::uint32_t ColourByte(float fValue) {
    const float fScaled = fValue * 255.0f;
    // Written as a negated test so that NaN also gives 0 and does not reach the rounding. In
    // range, 0.5 scales to 127.5 and rounds to 128.
    if (!(fScaled > 0.0f)) return 0;
    if (fScaled >= 255.0f) return 255;
    return static_cast<std::uint32_t>(std::lround(fScaled));
}

// Three or four floats (or 32-bit values taken as floats) as A8R8G8B8.
std::uint32_t ColourFromFloats(const Conversion& rkConversion) {
    const std::uint32_t uiBytes = ElementBytes(rkConversion, 4);
    // Word sources use this converter too; passing the float kind gives the right limit because
    // both have 4-byte components.
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, kFloatKind);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        // A null source gives opaque white.
        std::uint32_t uiColour = 0xFFFFFFFFu;
        if (pucSource) {
            // Alpha starts at 1, so a three-float source comes out opaque, while missing colour
            // channels are 0.
            std::array<float, 4> afRgba = {0.0f, 0.0f, 0.0f, 1.0f};
            for (std::uint32_t j = 0; j < uiReadable; ++j) {
                afRgba[j] = Load<float>(pucSource + j * 4);
            }
            // Source order is red, green, blue, alpha, but alpha goes in the top byte: (1, 0.5, 0,
            // 1) becomes 0xFFFF8000.
            uiColour = ColourByte(afRgba[3]) << 24 | ColourByte(afRgba[0]) << 16 | ColourByte(afRgba[1]) << 8 |
                       ColourByte(afRgba[2]);
        }
        StoreColour(pucDest, uiColour, uiBytes);
    });
}

// The single 32-bit value is taken as an already packed colour, with no channel reordered. A
// source element under 4 bytes gives 0 and a null source gives opaque white.
std::uint32_t CopyWord(const Conversion& rkConversion) {
    const std::uint32_t uiBytes = ElementBytes(rkConversion, 4);
    const bool bReadable = rkConversion.m_uiSourceElementSize >= 4;
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        std::uint32_t uiWord = 0xFFFFFFFFu;
        if (pucSource) uiWord = bReadable ? Load<std::uint32_t>(pucSource) : 0;
        StoreColour(pucDest, uiWord, uiBytes);
    });
}

std::uint32_t CopyBytes(const Conversion& rkConversion) {
    const std::uint32_t uiBytes = ElementBytes(rkConversion, 4);
    // For a null source this count decides how many bytes become 0xFF: three components give FF FF
    // FF 00.
    const std::uint32_t uiCount = CountOf(rkConversion.m_usSourceType);
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, kByteUnit);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        std::array<std::uint8_t, 4> aucBytes = {0, 0, 0, 0};
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            if (!pucSource) {
                aucBytes[j] = 0xFF;
            } else if (j < uiReadable) {
                // Bytes keep their source order, unlike the float and 16-bit colour converters,
                // which move the fourth component to the top.
                aucBytes[j] = pucSource[j];
            }
        }
        std::memcpy(pucDest, aucBytes.data(), uiBytes);
    });
}

std::uint32_t PackShorts(const Conversion& rkConversion) {
    const std::uint32_t uiBytes = ElementBytes(rkConversion, 4);
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, kInt16Unit);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        std::uint32_t uiColour = 0xFFFFFFF0u;
        if (pucSource) {
            std::array<std::uint32_t, 4> auiHigh = {0, 0, 0, 0};
            // Keeps the high byte of each component, so 0x8040 becomes 0x80. Loading as unsigned
            // keeps the shift from spreading a sign bit.
            for (std::uint32_t j = 0; j < uiReadable; ++j) auiHigh[j] = Load<std::uint16_t>(pucSource + j * 2) >> 8;
            uiColour = auiHigh[3] << 24 | auiHigh[0] << 16 | auiHigh[1] << 8 | auiHigh[2];
        }
        StoreColour(pucDest, uiColour, uiBytes);
    });
}

template <std::uint32_t Kind>
std::uint32_t ToUbyte4(const Conversion& rkConversion) {
    const std::uint32_t uiBytes = ElementBytes(rkConversion, 4);
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, Kind);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        std::array<std::uint8_t, 4> aucBytes = {0, 0, 0, 0};
        for (std::uint32_t j = 0; pucSource && j < uiReadable; ++j) {
            // The cast keeps the low 8 bits and does not clamp: 300.0 truncates to 300 and is
            // stored as 44.
            aucBytes[j] = static_cast<std::uint8_t>(AsInteger(Kind, pucSource + j * ComponentSize(Kind)));
        }
        std::memcpy(pucDest, aucBytes.data(), uiBytes);
    });
}

template <std::uint32_t Kind>
std::uint32_t ToShorts(const Conversion& rkConversion) {
    // Only kShort2 and kShort4 are routed here by EntryFor, so anything but kShort2 means four
    // components.
    const std::uint32_t uiComponents = rkConversion.m_usDestType == kShort2 ? 2 : 4;
    const std::uint32_t uiBytes = ElementBytes(rkConversion, uiComponents * 2);
    const std::uint32_t uiReadable = ReadableComponents(rkConversion, Kind);
    return EachElement(rkConversion, [&](const std::uint8_t* pucSource, std::uint8_t* pucDest) {
        std::array<std::int16_t, 4> asShorts = {0, 0, 0, 0};
        // The smaller count wins: a four-component source loses its last two for kShort2, and a
        // two-component source leaves zeros in the last two of kShort4.
        for (std::uint32_t j = 0; pucSource && j < std::min(uiReadable, uiComponents); ++j) {
            // Only the low 16 bits are kept, so 70000 is stored as 4464.
            asShorts[j] = static_cast<std::int16_t>(AsInteger(Kind, pucSource + j * ComponentSize(Kind)));
        }
        std::memcpy(pucDest, asShorts.data(), uiBytes);
    });
}

constexpr std::array<NiD3DVertexConverter, 8> kToFloats = {&ToFloats<0>, &ToFloats<1>, &ToFloats<2>, &ToFloats<3>,
                                                           &ToFloats<4>, &ToFloats<5>, &ToFloats<6>, &ToFloats<7>};
// Seven entries, one fewer than kToFloats: the word kind has no integer converters, and EntryFor
// must refuse it before indexing here or in kToShorts.
constexpr std::array<NiD3DVertexConverter, 7> kToUbyte4 = {&ToUbyte4<0>, &ToUbyte4<1>, &ToUbyte4<2>, &ToUbyte4<3>,
                                                           &ToUbyte4<4>, &ToUbyte4<5>, &ToUbyte4<6>};
constexpr std::array<NiD3DVertexConverter, 7> kToShorts = {&ToShorts<0>, &ToShorts<1>, &ToShorts<2>, &ToShorts<3>,
                                                           &ToShorts<4>, &ToShorts<5>, &ToShorts<6>};

// The component count matters as well as the kind: floats need at least three, a 32-bit integer
// must stand alone as a packed colour, and 16-bit sources need all four. Bytes and words are
// accepted with one to four components.
NiD3DVertexConverter ColourConverter(std::uint32_t uiKind, std::uint32_t uiCount) {
    switch (uiKind) {
        case kFloatKind: return uiCount >= 3 ? &ColourFromFloats : nullptr;
        case kWordKind: return &ColourFromFloats;
        case kInt32Biased:
        case kInt32Unit: return uiCount == 1 ? &CopyWord : nullptr;
        case kInt16Biased:
        case kInt16Unit: return uiCount == 4 ? &PackShorts : nullptr;
        case kByteBiased:
        case kByteUnit: return &CopyBytes;
        default: return nullptr;
    }
}

NiD3DVertexConverter EntryFor(std::uint32_t uiDestType, std::uint32_t uiSourceType) {
    // Must precede KindOf, which would wrap for 0 and index far outside the converter arrays.
    if (uiSourceType == 0) return &WriteNothing;
    const std::uint32_t uiKind = KindOf(uiSourceType);
    if (uiDestType <= kFloat4) return kToFloats[uiKind];
    if (uiDestType == kColour) return ColourConverter(uiKind, CountOf(uiSourceType));
    if (uiKind == kWordKind) return nullptr;
    if (uiDestType == kUbyte4) return kToUbyte4[uiKind];
    if (uiDestType == kShort2 || uiDestType == kShort4) return kToShorts[uiKind];
    return nullptr;
}

}  // namespace

void NiD3DVertexConversionTable::Create() {
    // A second call keeps the existing table.
    if (s_upRows) return;
    auto upRows = std::make_unique<std::vector<Row>>();
    upRows->reserve(ROW_COUNT);
    for (std::uint32_t uiDest = 0; uiDest < ROW_COUNT; ++uiDest) {
        // Entries start null, so the columns from FILLED_ENTRIES up to the capacity read as having
        // no converter. FILLED_ENTRIES must stay at or below 33, because source type 33 would give
        // kind 8, past the end of the converter arrays.
        Row kRow(ROW_CAPACITY, nullptr);
        for (std::uint32_t uiSource = 0; uiSource < FILLED_ENTRIES; ++uiSource) {
            kRow[uiSource] = EntryFor(uiDest, uiSource);
        }
        upRows->push_back(std::move(kRow));
    }
    // Published only when complete: if an allocation throws earlier, the table stays absent and is
    // not left half filled.
    s_upRows = std::move(upRows);
}

void NiD3DVertexConversionTable::Destroy() { s_upRows.reset(); }

bool NiD3DVertexConversionTable::IsBuilt() { return s_upRows != nullptr; }

NiD3DVertexConverter NiD3DVertexConversionTable::GetConverter(std::uint32_t uiDestType, std::uint32_t uiSourceType) {
    // Checking against the row capacity is enough, since the unfilled columns within it hold null.
    if (!s_upRows || uiDestType >= ROW_COUNT || uiSourceType >= ROW_CAPACITY) return nullptr;
    return (*s_upRows)[uiDestType][uiSourceType];
}

std::uint32_t NiD3DVertexConversionTable::GetTypeSize(std::uint32_t uiDestType) {
    return uiDestType < kTypeSizes.size() ? kTypeSizes[uiDestType] : 0;
}

std::uint32_t NiD3DVertexConversionTable::Convert(const NiD3DVertexConversion& rkConversion) {
    const NiD3DVertexConverter pfnConverter = GetConverter(rkConversion.m_usDestType, rkConversion.m_usSourceType);
    // A result of 0 has several causes: no table, an unsupported pair, source type 0, a null
    // destination, or no elements.
    return pfnConverter ? pfnConverter(rkConversion) : 0;
}
