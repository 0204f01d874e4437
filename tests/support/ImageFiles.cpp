/*
 * Builds TGA, SGI, DDS and BMP files in memory by appending header fields, tables and stored data
 * in file order to a NifBytes buffer. Sizes and offsets are derived from the data unless the spec
 * overrides them. SgiFile compresses its rows itself through SgiRunLength, whereas TgaFile expects
 * pixels that already went through TgaRunLength.
 */
#include "tests/support/ImageFiles.h"

#include "tests/support/NifBytes.h"

#include <algorithm>

namespace test_support {

std::string TgaFile(const TgaSpec& spec) {
    // Rounds up to whole bytes: 15 bits take 2 and 24 bits take 3. With 0 bits the entry size is
    // 0, and the length falls back to 0 instead of dividing by it.
    const unsigned entryBytes = (spec.mapEntryBits + 7u) / 8u;
    const auto length = spec.mapLength.value_or(
        static_cast<std::uint16_t>(entryBytes ? spec.colourMap.size() / entryBytes : 0));
    NifBytes bytes;
    bytes.U8(static_cast<std::uint8_t>(spec.id.size())).U8(spec.colourMapType).U8(spec.imageType);
    bytes.U16(spec.mapFirst).U16(length).U8(spec.mapEntryBits);
    bytes.U16(0).U16(0).U16(spec.width).U16(spec.height).U8(spec.depth).U8(spec.descriptor);
    bytes.Text(spec.id).Text(spec.colourMap).Text(spec.pixels);
    return bytes.Bytes();
}

std::string TgaRunLength(std::string_view pixels, unsigned unitBytes) {
    std::string out;
    const std::size_t units = pixels.size() / unitBytes;
    const auto unit = [&](std::size_t i) { return pixels.substr(i * unitBytes, unitBytes); };
    std::size_t i = 0;
    while (i < units) {
        std::size_t run = 1;
        while (i + run < units && run < 128 && unit(i + run) == unit(i)) ++run;
        if (run > 1) {
            // A repeat header is 127 plus the run, so 2 gives 129 and 128 gives 255; a raw header
            // is the count less one, 0 to 127. With one-byte units, AAABCC becomes 130 A, 0 B, 129
            // C.
            out.push_back(static_cast<char>(127 + run));
            out.append(unit(i));
            i += run;
            continue;
        }
        // Looks one unit ahead and stops before a unit that equals its successor, leaving that
        // pair to a repeat packet.
        std::size_t raw = 1;
        while (i + raw < units && raw < 128 && (i + raw + 1 >= units || unit(i + raw + 1) != unit(i + raw))) ++raw;
        out.push_back(static_cast<char>(raw - 1));
        out.append(pixels.substr(i * unitBytes, raw * unitBytes));
        i += raw;
    }
    return out;
}

std::string SgiRunLength(std::string_view values, unsigned bytesPerChannel) {
    std::string out;
    const auto count = [&](std::size_t value) {
        // Counts are as wide as the values, so two-byte rows get a zero high byte first.
        if (bytesPerChannel == 2) out.push_back('\0');
        out.push_back(static_cast<char>(value));
    };
    const std::size_t total = values.size() / bytesPerChannel;
    const auto value = [&](std::size_t i) { return values.substr(i * bytesPerChannel, bytesPerChannel); };
    const auto runAt = [&](std::size_t i) {
        std::size_t run = 1;
        while (i + run < total && run < 127 && value(i + run) == value(i)) ++run;
        return run;
    };
    std::size_t i = 0;
    while (i < total) {
        const std::size_t run = runAt(i);
        // Pairs stay in literal stretches, since only runs of three or more are stored as repeats.
        // AAAABC becomes 4 A, 0x82 B C, 0.
        if (run >= 3) {
            count(run);
            out.append(value(i));
            i += run;
            continue;
        }
        // The run at i is shorter than three here, so the loop takes at least one value and the
        // outer loop always advances.
        std::size_t end = i;
        while (end < total && end - i < 127 && runAt(end) < 3) ++end;
        count(0x80 | (end - i));
        out.append(values.substr(i * bytesPerChannel, (end - i) * bytesPerChannel));
        i = end;
    }
    count(0);
    return out;
}

std::string SgiFile(const SgiSpec& spec) {
    NifBytes bytes;
    bytes.BigEndian();
    bytes.U16(spec.magic).U8(spec.storage).U8(spec.bytesPerChannel).U16(3);
    bytes.U16(spec.width).U16(spec.height).U16(spec.channels).U32(0).U32(255);
    bytes.Text(std::string(84, '\0')).U32(0).Text(std::string(404, '\0'));
    if (spec.storage == 0) {
        for (const std::string& row : spec.rows) bytes.Text(row);
        return bytes.Bytes();
    }
    std::vector<std::string> encoded;
    for (const std::string& row : spec.rows) encoded.push_back(SgiRunLength(row, spec.bytesPerChannel));
    // Data starts after the 512-byte header and two tables of four bytes per row. Two rows start
    // at 528; if the first takes 10 bytes, the second is at 538.
    std::uint32_t offset = 512 + 8 * static_cast<std::uint32_t>(encoded.size());
    for (const std::string& row : encoded) {
        bytes.U32(offset);
        offset += static_cast<std::uint32_t>(row.size());
    }
    for (const std::string& row : encoded) bytes.U32(static_cast<std::uint32_t>(row.size()));
    for (const std::string& row : encoded) bytes.Text(row);
    return bytes.Bytes();
}

std::string DdsFile(const DdsSpec& spec) {
    NifBytes bytes;
    bytes.U32(spec.magic);
    // Set after the magic, so that stays little-endian even in a swapped file.
    bytes.BigEndian(spec.swapped);
    bytes.U32(spec.headerSize).U32(spec.flags).U32(spec.height).U32(spec.width).U32(0).U32(spec.depth);
    bytes.U32(spec.mipCount).Text(std::string(44, '\0'));
    bytes.U32(32).U32(spec.formatFlags).U32(spec.fourCC).U32(spec.bitCount);
    for (std::uint32_t mask : spec.masks) bytes.U32(mask);
    bytes.U32(spec.caps1).U32(spec.caps2).U32(0).U32(0).U32(0);
    bytes.Text(spec.data);
    return bytes.Bytes();
}

std::string BmpFile(const BmpSpec& spec) {
    // With a 40-byte info header, an 8-byte colour table and no gap this is 14 + 40 + 8 = 62. A
    // given dataOffset changes only the number in the header, not where the pixels go.
    const std::uint32_t pixelStart = 14 + spec.infoSize + static_cast<std::uint32_t>(spec.colourTable.size()) + spec.gap;
    const std::uint32_t offset = spec.dataOffset.value_or(pixelStart);
    NifBytes bytes;
    bytes.U16(0x4D42).U32(pixelStart + static_cast<std::uint32_t>(spec.pixels.size())).U16(0).U16(0).U32(offset);
    bytes.U32(spec.infoSize).I32(spec.width).I32(spec.height).U16(1).U16(spec.bitCount).U32(spec.compression);
    bytes.U32(static_cast<std::uint32_t>(spec.pixels.size())).I32(2835).I32(2835).U32(spec.coloursUsed).U32(0);
    // The fields above fill 40 bytes; longer info headers are padded with zeros.
    if (spec.infoSize > 40) bytes.Text(std::string(spec.infoSize - 40, '\0'));
    bytes.Text(spec.colourTable).Text(std::string(spec.gap, '\0')).Text(spec.pixels);
    return bytes.Bytes();
}

}  // namespace test_support
