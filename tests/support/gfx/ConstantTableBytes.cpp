/*
 * Builds shader token streams that carry a constant table, without needing a shader compiler.
 * ConstantTableComment lays out header, descriptions, types and text in a Blob, then wraps the
 * bytes as one comment; ProgramWithConstantTable places that between a version token and a closing
 * token. Offsets inside the table count from the start of the Blob, not from the tokens put before
 * it.
 */
#include "tests/support/gfx/ConstantTableBytes.h"

#include <cstring>

namespace test_support {

namespace {

class Blob {
public:
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_kBytes.size()); }
    // Copies the first two bytes in memory, which are the low half on a little-endian machine.
    void U16(std::uint32_t value) { Append(&value, 2); }
    void U32(std::uint32_t value) { Append(&value, 4); }
    // Overwrites only: the four bytes at this offset must have been appended already.
    void Put32(std::uint32_t at, std::uint32_t value) { std::memcpy(m_kBytes.data() + at, &value, 4); }
    std::uint32_t Text(const std::string& text) {
        const std::uint32_t at = Size();
        Append(text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
        return at;
    }
    std::vector<std::uint8_t> m_kBytes;

private:
    void Append(const void* data, std::uint32_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_kBytes.insert(m_kBytes.end(), bytes, bytes + size);
    }
};

}  // namespace

std::vector<std::uint32_t> ConstantTableComment(const std::vector<TableConstant>& constants) {
    Blob blob;
    blob.U32(28);
    blob.U32(0);  // creator, filled below
    blob.U32(0xFFFE0200);
    blob.U32(static_cast<std::uint32_t>(constants.size()));
    blob.U32(28);  // descriptions follow the header
    blob.U32(0);
    blob.U32(0);  // target, filled below
    const std::uint32_t descriptions = blob.Size();
    // Five zero words, 20 bytes, are reserved for each constant up front, so that description i
    // sits at 28 + 20 * i.
    for (std::size_t i = 0; i < constants.size(); ++i) {
        for (int word = 0; word < 5; ++word) blob.U32(0);
    }
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const TableConstant& c = constants[i];
        // Member types first, then the members' records, then the constant's type.
        std::vector<std::uint32_t> memberTypes;
        for (const TableMember& m : c.m_kMembers) {
            memberTypes.push_back(blob.Size());
            blob.U16(m.m_usClass);
            blob.U16(3);  // float
            blob.U16(m.m_usRows);
            blob.U16(m.m_usColumns);
            blob.U16(m.m_usElements);
            blob.U16(0);
            blob.U32(0);
        }
        const std::uint32_t members = blob.Size();
        // The name offsets stay zero until the names are appended below; each record takes 8
        // bytes.
        for (std::size_t m = 0; m < c.m_kMembers.size(); ++m) {
            blob.U32(0);
            blob.U32(memberTypes[m]);
        }
        const std::uint32_t type = blob.Size();
        blob.U16(c.m_usClass);
        blob.U16(3);
        blob.U16(c.m_usRows);
        blob.U16(c.m_usColumns);
        blob.U16(c.m_usElements);
        blob.U16(static_cast<std::uint16_t>(c.m_kMembers.size()));
        blob.U32(members);
        for (std::size_t m = 0; m < c.m_kMembers.size(); ++m) {
            blob.Put32(members + static_cast<std::uint32_t>(m) * 8, blob.Text(c.m_kMembers[m].m_kName));
        }
        const std::uint32_t name = blob.Text(c.m_kName);
        const std::uint32_t at = descriptions + static_cast<std::uint32_t>(i) * 20;
        blob.Put32(at, name);
        // Register set 2 with index 5 gives 0x00050002.
        const std::uint32_t registers = c.m_usRegisterSet | static_cast<std::uint32_t>(c.m_usRegisterIndex) << 16;
        blob.Put32(at + 4, registers);
        blob.Put32(at + 8, c.m_usRegisterCount);
        blob.Put32(at + 12, type);
        blob.Put32(at + 16, 0);
    }
    // Text appends before Put32 runs, so the write goes into the buffer as it is after growing.
    blob.Put32(4, blob.Text("test tables"));
    blob.Put32(24, blob.Text("vs_2_0"));
    while (blob.Size() % 4 != 0) blob.m_kBytes.push_back(0);
    const std::uint32_t words = blob.Size() / 4;
    // The length counts the second token too: 22 table words give 23 in the upper half,
    // 0x0017FFFE.
    std::vector<std::uint32_t> tokens = {0xFFFEu | (words + 1) << 16, 0x42415443};
    const std::size_t start = tokens.size();
    tokens.resize(start + words);
    // The padding made the size a multiple of four, so the bytes fill the new words exactly.
    std::memcpy(tokens.data() + start, blob.m_kBytes.data(), blob.Size());
    return tokens;
}

std::vector<std::uint32_t> ProgramWithConstantTable(std::uint32_t versionToken, const std::vector<TableConstant>& constants) {
    std::vector<std::uint32_t> tokens = {versionToken};
    const std::vector<std::uint32_t> comment = ConstantTableComment(constants);
    tokens.insert(tokens.end(), comment.begin(), comment.end());
    tokens.push_back(0x0000FFFF);
    return tokens;
}

}  // namespace test_support
