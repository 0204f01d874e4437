#pragma once
// Converters that copy per-vertex data of one component type into a vertex element of a
// declaration type, element by element with their own source and destination strides;
// one table row per declaration type (0 FLOAT1 .. 16 FLOAT16_4, 17 UNUSED), one entry per
// source type. Made with the renderer library and freed when it shuts down.
//
// Source types: 0 is no data; 1 to 32 are component kind k (0..7) * 4 + count (1..4):
//   k 0 float (unchanged)           k 1 int32 (v * 2^-31 - 1)     k 2 int32 (v * 2^-32)
//   k 3 int16 (v / 32767 - 1)       k 4 int16 (v / 65535)
//   k 5 uint8 (v / 127 - 1)         k 6 uint8 (v / 255)           k 7 32-bit values, copied
// Filled entries: source 0 everywhere (writes nothing, answers 0); FLOAT1..FLOAT4 from every
// source; D3DCOLOR from 3, 4 and 29..32 (colour from r, g, b and a times 255, alpha 255 for
// three components), 5 and 9 (copied), 21..28 (bytes copied), 16 and 20 (high bytes of the
// four 16-bit components as A R G B: fourth, first, second, third); UBYTE4, SHORT2 and SHORT4
// from kinds 0 to 6 (floats truncated, wider integers keep their low bytes, bytes widened).
// Types 8 to 17 have no converters.
//
// A converter answers the destination element size times the element count. Without
// source data it writes a default per element: zeros, except D3DCOLOR: 0xFFFFFFFF for
// colours and 32-bit copies, 0xFF per component for byte copies, 0xFFFFFFF0 for 16-bit
// packing. Writes stay inside the destination element size; reads inside the source's.

#include <cstdint>

struct NiD3DVertexConversion {
    std::uint16_t m_usDestType = 0;
    std::uint16_t m_usSourceType = 0;
    std::uint16_t m_usElementCount = 0;
    // Element i is read at source + indices[i] * source element size instead of i * stride.
    const std::uint16_t* m_pusIndices = nullptr;
    const void* m_pvSource = nullptr;
    std::uint32_t m_uiSourceElementSize = 0;
    std::uint32_t m_uiSourceStride = 0;
    std::uint32_t m_uiDestElementSize = 0;
    std::uint32_t m_uiDestStride = 0;
    void* m_pvDest = nullptr;
};

using NiD3DVertexConverter = std::uint32_t (*)(const NiD3DVertexConversion& rkConversion);

class NiD3DVertexConversionTable {
public:
    static constexpr std::uint32_t ROW_COUNT = 18;
    static constexpr std::uint32_t ROW_CAPACITY = 38;
    static constexpr std::uint32_t FILLED_ENTRIES = 33;
    static constexpr std::uint32_t SIZED_TYPES = 17;

    // Builds the table unless it is built.
    static void Create();
    static void Destroy();
    static bool IsBuilt();

    // The converter, or null for none or a type outside the table.
    static NiD3DVertexConverter GetConverter(std::uint32_t uiDestType, std::uint32_t uiSourceType);
    // Bytes of a declaration type 0 to 16; 0 otherwise.
    static std::uint32_t GetTypeSize(std::uint32_t uiDestType);
    // Runs the converter of the conversion's types; 0 when there is none.
    static std::uint32_t Convert(const NiD3DVertexConversion& rkConversion);

    NiD3DVertexConversionTable() = delete;
};
