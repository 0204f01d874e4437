/*
 * Exercises byte streams over memory and over files: endian swapping, growth, line reading,
 * buffering, seeking and failure states. Most tests write a computed byte pattern, read it back in
 * pieces chosen to cross a buffer or growth limit, and compare with the matching slice of the
 * pattern. The file tests work in a temporary directory. The last one installs a pack archive as
 * the hook behind file opening, and must remove it again because the hook is shared by file
 * objects.
 */
#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using test_support::TempDirectory;

// i * 7 alone repeats its low byte after 256 positions; adding i / 251 shifts the repeats, so byte
// 0 is 0 but byte 256 is 1. Data read from a wrong block offset therefore shows up in a
// comparison.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(ByteSwapping, RepeatsTheElementSizePatternOverTheBytes) {
    unsigned char bytes[12];
    std::iota(bytes, bytes + 12, 0);
    // The sizes 2 and 4 describe 6 bytes, so the 12 bytes take the pattern twice: a pair and a
    // group of four are reversed, then the same again from byte 6.
    const unsigned int sizes[] = {2, 4};
    NiByteStream::SwapElements(bytes, 12, sizes, 2);
    const unsigned char expected[] = {1, 0, 5, 4, 3, 2, 7, 6, 11, 10, 9, 8};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 12), std::vector<unsigned char>(expected, expected + 12));
}

TEST(ByteSwapping, ReversesEightByteElementsAndLeavesSingleBytes) {
    unsigned char bytes[9];
    std::iota(bytes, bytes + 9, 0);
    const unsigned int sizes[] = {8, 1};
    NiByteStream::SwapElements(bytes, 9, sizes, 2);
    const unsigned char expected[] = {7, 6, 5, 4, 3, 2, 1, 0, 8};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 9), std::vector<unsigned char>(expected, expected + 9));
}

TEST(MemoryStream, SwappedWritesLeaveTheCallersDataAndReadBackSwapped) {
    NiMemoryStream stream;
    stream.SetEndianSwap(true);
    const std::uint32_t value = 0x11223344;
    const unsigned int four = 4;
    // The swap must happen on a copy, since the caller's value is checked afterwards. On a
    // little-endian machine 44 33 22 11 in memory becomes 11 22 33 44 in the stream.
    EXPECT_EQ(stream.Write(&value, 4, &four, 1), 4u);
    EXPECT_EQ(value, 0x11223344u);
    ASSERT_EQ(stream.GetSize(), 4u);
    EXPECT_EQ(stream.GetBuffer()[0], 0x11);

    std::uint32_t back = 0;
    // No seek is needed after the write: reading starts at the first byte written.
    EXPECT_EQ(stream.Read(&back, 4, &four, 1), 4u);
    EXPECT_EQ(back, 0x11223344u);
}

TEST(MemoryStream, GrowsPastItsFirstKilobyteAndHandsItsBufferOver) {
    NiMemoryStream stream;
    const std::string data = Pattern(3000);
    EXPECT_EQ(stream.Write(data.data(), 1000), 1000u);
    EXPECT_EQ(stream.Write(data.data() + 1000, 2000), 2000u);
    ASSERT_EQ(stream.GetSize(), 3000u);
    // TakeBuffer passes ownership to the caller, who frees the memory with delete[]; the stream
    // must no longer free it.
    std::unique_ptr<unsigned char[]> taken(stream.TakeBuffer());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(taken.get()), 3000), data);
}

TEST(MemoryStream, RepeatsItsOwnBytesEvenWhenThatMakesItGrow) {
    // A run that fits, then the whole written part, which no longer fits.
    NiMemoryStream stream;
    const std::string data = Pattern(600);
    ASSERT_EQ(stream.Write(data.data(), 600), 600u);
    ASSERT_EQ(stream.Write(stream.GetBuffer() + 100, 300), 300u);
    const std::string firstTwo = data + data.substr(100, 300);
    // The source lies in the stream's own buffer, which has to be enlarged for this write. The 900
    // old bytes must stay readable until they are copied, giving 900 + 900 = 1800.
    ASSERT_EQ(stream.Write(stream.GetBuffer(), 900), 900u);
    ASSERT_EQ(stream.GetSize(), 1800u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer()), 1800), firstTwo + firstTwo);
}

TEST(MemoryStream, ReadsAWrappedBufferToItsEndAndNeverWritesIntoIt) {
    const char data[] = "abcdef";
    NiMemoryStream stream(data, 6);
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 4), 4u);
    // Four bytes are asked for but two remain, so the read is short. The zeroed array supplies the
    // terminator for the comparison below.
    EXPECT_EQ(stream.Read(out + 4, 4), 2u);
    EXPECT_EQ(std::string(out), "abcdef");
    // A wrapped buffer takes no writes: the result is 0 bytes, yet the stream stays good.
    EXPECT_EQ(stream.Write("zz", 2), 0u);
    EXPECT_TRUE(stream.IsGood());
}

TEST(ReadLine, DropsCarriageReturnsAndTheLineFeed) {
    const std::string text = "first line\r\nsecond\nthird-is-long";
    NiMemoryStream stream(text.data(), static_cast<unsigned int>(text.size()));
    char line[8];
    // Seven characters and the terminator fill the 8-byte line; the rest of the text line waits
    // for the next call.
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 7u);
    EXPECT_STREQ(line, "first l");
    char rest[32];
    // The result counts the bytes consumed, not those stored: "ine" plus the dropped carriage
    // return and line feed make 5.
    EXPECT_EQ(stream.ReadLine(rest, sizeof(rest)), 5u);
    EXPECT_STREQ(rest, "ine");
    stream.ReadLine(rest, sizeof(rest));
    EXPECT_STREQ(rest, "second");
    stream.ReadLine(rest, sizeof(rest));
    EXPECT_STREQ(rest, "third-is-long");
    // A size of 1 leaves room for the terminator alone.
    EXPECT_EQ(stream.ReadLine(rest, 1), 0u);
    EXPECT_STREQ(rest, "");
}

TEST(WriteText, WritesWithoutTerminator) {
    NiMemoryStream stream;
    EXPECT_EQ(stream.WriteText("NIF"), 3u);
    EXPECT_EQ(stream.GetSize(), 3u);
}

TEST(FileObject, ReadsLargeBlocksStraightFromTheFileAfterTheBufferedBytes) {
    TempDirectory temp;
    const std::string data = Pattern(0x18000);
    temp.WriteFile("big.nif", data);

    // The name is given in other letter case than the file was created with, and the open must
    // still find it.
    NiFileObject file((temp / "BIG.NIF").c_str(), NI_FILE_READ, NiFileObject::kStreamBufferSize);
    ASSERT_TRUE(file.IsGood());
    std::string head(16, '\0');
    ASSERT_EQ(file.Read(head.data(), 16), 16u);
    std::string block(0x10000, '\0');
    // The small read before this one has filled the buffer, so this block must begin with the
    // buffered bytes from offset 16 and carry on from the file without a gap or repeat.
    ASSERT_EQ(file.Read(block.data(), 0x10000), 0x10000u);
    EXPECT_EQ(head + block, data.substr(0, 0x10010));
    std::string tail(0x10000, '\0');
    // Only 0x7FF0 bytes are left after offset 0x10010, so the read returns that count rather than
    // failing.
    EXPECT_EQ(file.Read(tail.data(), 0x10000), 0x18000u - 0x10010u);
    EXPECT_EQ(file.GetSize(), 0x18000u);
}

// Reading buffers a quarter mebibyte whatever size was asked; a file larger than that is
// read in refills, with reads and seeks that straddle them and a read longer than the buffer.
TEST(FileObject, ReadsAndSeeksAcrossRefillsOfAFileLargerThanItsReadBuffer) {
    TempDirectory temp;
    const std::string data = Pattern(0xA0000);
    temp.WriteFile("large.nif", data);
    NiFileObject file((temp / "large.nif").c_str(), NI_FILE_READ, 0x100);
    ASSERT_TRUE(file.IsGood());

    // Stops 0x10 bytes short of 0x40000, the quarter mebibyte, so that the next read of 0x20 bytes
    // takes half from either side of it.
    std::string head(0x3FFF0, '\0');
    ASSERT_EQ(file.Read(head.data(), 0x3FFF0), 0x3FFF0u);
    std::string straddling(0x20, '\0');
    ASSERT_EQ(file.Read(straddling.data(), 0x20), 0x20u);
    EXPECT_EQ(head + straddling, data.substr(0, 0x40010));

    file.Seek(-0x30, 1);  // back across the refill, to 0x3FFE0
    std::string longer(0x50000, '\0');
    ASSERT_EQ(file.Read(longer.data(), 0x50000), 0x50000u);
    EXPECT_EQ(longer, data.substr(0x3FFE0, 0x50000));

    // The long read ended at 0x3FFE0 + 0x50000 = 0x8FFE0, so this moves to 0x8FFF0. After one more
    // byte, 0xA0000 - 0x8FFF1 = 0x1000F bytes remain for the tail.
    file.Seek(0x10, 1);
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, data[0x8FFF0]);
    std::string tail(0x20000, '\0');
    EXPECT_EQ(file.Read(tail.data(), 0x20000), 0xA0000u - 0x8FFF1u);
    EXPECT_EQ(tail.substr(0, 0xA0000 - 0x8FFF1), data.substr(0x8FFF1));
    EXPECT_EQ(file.GetSize(), 0xA0000u);
}

// Seek's second argument picks the origin: 0 the start, 1 the current position, 2 the end. A read
// advances the position too, so the byte at 11 leaves it at 12, and 12 + 0x1000 gives 0x100C; from
// 0x100D, five back is 0x1008.
TEST(FileObject, SeeksRelativeInsideAndOutsideTheBuffer) {
    TempDirectory temp;
    const std::string data = Pattern(0x20000);
    temp.WriteFile("seek.bin", data);
    NiFileObject file((temp / "seek.bin").c_str(), NI_FILE_READ, 0x100);

    char c = 0;
    file.Read(&c, 1);
    file.Seek(10, 1);  // inside the buffer
    file.Read(&c, 1);
    EXPECT_EQ(c, data[11]);
    file.Seek(0x1000, 1);  // past it
    file.Read(&c, 1);
    EXPECT_EQ(c, data[0x100C]);
    file.Seek(-5, 1);
    file.Read(&c, 1);
    EXPECT_EQ(c, data[0x1008]);
    file.Seek(-1, 2);
    file.Read(&c, 1);
    EXPECT_EQ(c, data.back());
    file.Seek(3, 0);
    file.Read(&c, 1);
    EXPECT_EQ(c, data[3]);
}

TEST(FileObject, WritesThroughItsBufferAndAppends) {
    TempDirectory temp;
    const std::string data = Pattern(5000);
    {
        NiFileObject file((temp / "out.bin").c_str(), NI_FILE_WRITE, 1024);
        ASSERT_TRUE(file.IsGood());
        EXPECT_EQ(file.Write(data.data(), 100), 100u);
        EXPECT_EQ(file.Write(data.data() + 100, 3000), 3000u);  // larger than the buffer
        EXPECT_EQ(file.Write(data.data() + 3100, 900), 900u);
        // The size covers what has been written so far, 100 + 3000 + 900, while the file is still
        // open.
        EXPECT_EQ(file.GetSize(), 4000u);
    }
    {
        NiFileObject file((temp / "out.bin").c_str(), NI_FILE_APPEND, 0);
        EXPECT_EQ(file.Write(data.data() + 4000, 1000), 1000u);
    }
    EXPECT_EQ(temp.ReadFile("out.bin"), data);
}

// Reading in place is for reading: a writing file shows nothing, and taking bytes from it
// must not move where its next write lands.
TEST(FileObject, AWritingFileShowsNoBufferedBytesAndTakesNone) {
    TempDirectory temp;
    // The write pass leaves "abcd" and the append pass adds four more, which is why the size is 4
    // and then 8: appending counts the bytes already there.
    for (const NiFileMode mode : {NI_FILE_WRITE, NI_FILE_APPEND}) {
        {
            NiFileObject file((temp / "out.bin").c_str(), mode, 16);
            ASSERT_TRUE(file.IsGood());
            EXPECT_EQ(file.Write("abc", 3), 3u);
            const unsigned char* bytes = nullptr;
            EXPECT_EQ(file.ShowBuffered(bytes), 0u);
            file.TakeBuffered(5);
            EXPECT_EQ(file.Write("d", 1), 1u);
            EXPECT_EQ(file.GetSize(), mode == NI_FILE_WRITE ? 4u : 8u);
        }
    }
    EXPECT_EQ(temp.ReadFile("out.bin"), "abcdabcd");
}

TEST(FileObject, AFailedFlushStaysFailedThroughLaterSeeks) {
    // This Linux device opens normally but fails writes as if the disk were full. Ten bytes exceed
    // the 4-byte buffer, so the failure appears during Write itself.
    NiFileObject file("/dev/full", NI_FILE_WRITE, 4);
    ASSERT_TRUE(file.IsGood());
    EXPECT_EQ(file.Write("0123456789", 10), 0u);
    EXPECT_FALSE(file.IsGood());
    file.Seek(0, 0);
    file.Seek(2, 1);
    EXPECT_FALSE(file.IsGood());
}

TEST(FileObject, AMissingFileIsNotGoodAndDoesNothing) {
    TempDirectory temp;
    NiFileObject file((temp / "missing.nif").c_str(), NI_FILE_READ, NiFileObject::kStreamBufferSize);
    EXPECT_FALSE(file.IsGood());
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    file.Seek(10, 0);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(NiFileObject::ExistsDefault((temp / "missing.nif").c_str(), NI_FILE_READ));
}

}  // namespace

#include "core/pack/BrPackArchive.h"

#include <filesystem>

namespace {

TEST(FileObjectHook, ReadsPackedFilesThroughTheInstalledArchiveAndWritesToDisk) {
    test_support::TempDirectory temp;
    const auto previous = std::filesystem::current_path();
    // The names below are relative, so the working directory has to be the temporary one. It
    // belongs to the whole process and is put back at the end.
    std::filesystem::current_path(temp.Path());
    temp.WriteFile("Textures/wall.dds", "packed texture bytes");
    {
        BrPackArchive writer;
        ASSERT_TRUE(writer.OpenArchive("Textures.pak", true));
        // The archive gets a name and no data, so the file must still be on disk at this point.
        // Removing it afterwards proves that the later read comes from the archive.
        writer.AddFile("Textures\\wall.dds");
    }
    std::filesystem::remove(temp.Path() / "Textures/wall.dds");
    temp.WriteFile("loose.bin", "loose");

    BrPackArchive archive;
    ASSERT_TRUE(archive.OpenArchive("Textures.pak", false));
    NiFileObject::SetHook(&archive);
    {
        // The slash direction and the letter case both differ from the name on disk, and the
        // lookup must still match.
        NiFileObject packed("textures\\WALL.dds", NI_FILE_READ, 4);
        ASSERT_TRUE(packed.IsGood());
        EXPECT_EQ(packed.GetSize(), 20u);
        char bytes[32] = {};
        EXPECT_EQ(packed.Read(bytes, 6), 6u);
        packed.Seek(1, 1);
        // Six bytes were read and one skipped, so 20 - 7 = 13 remain of the 32 asked for.
        EXPECT_EQ(packed.Read(bytes + 6, 32), 13u);
        EXPECT_STREQ(bytes, "packedtexture bytes");

        // A name the archive does not hold is still found on disk.
        NiFileObject loose("loose.bin", NI_FILE_READ, 0);
        EXPECT_TRUE(loose.IsGood());
        EXPECT_FALSE(NiFileObject::ExistsDefault("missing.bin", NI_FILE_READ));

        NiFileObject written("Textures/wall.dds", NI_FILE_WRITE, 0);
        ASSERT_TRUE(written.IsGood());
        written.Write("disk", 4);
    }
    // The hook is a plain pointer to a local archive, so it is cleared before that archive is
    // destroyed.
    NiFileObject::SetHook(nullptr);
    EXPECT_EQ(temp.ReadFile("Textures/wall.dds"), "disk");
    std::filesystem::current_path(previous);
}

}  // namespace
