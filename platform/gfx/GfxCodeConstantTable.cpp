/*
 * Turns the constant table inside compiled shader code into handles that can be looked up by name
 * and filled with matrices. Create checks the token stream, picks the first comment with the
 * table's tag and has Read build the types and the top-level nodes. Later lookups append nodes for
 * members and elements on demand, and m_kChildren makes a repeated lookup return the same handle.
 * Nodes are only ever appended, so a handle stays good for the table's life, while a pointer into
 * m_kNodes does not survive the next append.
 */
#include "platform/gfx/GfxCodeConstantTable.h"

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxShaderStream.h"
#include "platform/gfx/GfxTypes.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Bounds the count before it is multiplied by the description size: 4096 * 20 is 81920, far from
// wrapping 32 bits.
constexpr std::uint32_t kMaxConstants = 4096;
// Ends the recursion for a structure that contains itself through its member offsets. m_kTypeAt
// cannot do that, because a type is entered there only once it has been read completely.
constexpr std::uint32_t kMaxTypeDepth = 8;
// Keeps register sums within 32 bits: a member adds at most 8192 registers times 65535 elements,
// about 537 million.
constexpr std::uint32_t kMaxRegisters = 8192;
constexpr std::uint32_t kBadType = ~0u;
// The upper half of the version token tells a pixel program from a vertex one.
constexpr std::uint32_t kVersionKindMask = 0xFFFF0000u;

// The byte layout of the table, as the header describes it.
constexpr std::uint32_t kHeaderSize = 28;
constexpr std::uint32_t kHeaderConstantCountAt = 12;
constexpr std::uint32_t kHeaderDescriptionsAt = 16;

constexpr std::uint32_t kDescriptionSize = 20;
constexpr std::uint32_t kDescriptionRegisterSetAt = 4;
constexpr std::uint32_t kDescriptionRegisterIndexAt = 6;
constexpr std::uint32_t kDescriptionRegisterCountAt = 8;
constexpr std::uint32_t kDescriptionTypeAt = 12;

constexpr std::uint32_t kTypeSize = 16;
constexpr std::uint32_t kTypeRowsAt = 4;
constexpr std::uint32_t kTypeColumnsAt = 6;
constexpr std::uint32_t kTypeElementsAt = 8;
constexpr std::uint32_t kTypeMemberCountAt = 10;
constexpr std::uint32_t kTypeMembersAt = 12;

constexpr std::uint32_t kMemberSize = 8;
constexpr std::uint32_t kMemberTypeAt = 4;

// Children are cached by key: a structure's member by its number (below 0x10000, the member
// count being 16-bit), an element by this base plus its index.
constexpr std::uint32_t kElementKeyBase = 0x10000;
// "name[i]" takes at most this many digits: any 16-bit element index fits.
constexpr std::size_t kMaxIndexDigits = 5;

// Copies the bytes because an offset from the table need not be aligned. There is no bounds check
// here, so the caller must have passed the range through Fits first.
std::uint32_t U32(std::span<const std::uint8_t> bytes, std::uint32_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint32_t U16(std::span<const std::uint8_t> bytes, std::uint32_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Compares the size with the room left instead of adding the two, since a sum could wrap:
// 0xFFFFFFF0 + 32 is 16 in 32 bits and would look valid.
bool Fits(std::span<const std::uint8_t> bytes, std::uint32_t at, std::uint32_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// A text that ends inside the block.
bool Text(std::span<const std::uint8_t> bytes, std::uint32_t at, std::string& text) {
    if (at >= bytes.size()) return false;
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    // The search stops at the end of the block, so a text without a terminator is refused instead
    // of being read past the end.
    const void* end = std::memchr(start, 0, bytes.size() - at);
    if (!end) return false;
    text.assign(start, static_cast<const char*>(end));
    return true;
}

// Splits "name[i]" into the name and the index; ~0u for a name without one. False for an
// index that is not a plain decimal number.
bool SplitElement(std::string& name, std::uint32_t& element) {
    element = ~0u;
    const std::size_t open = name.find('[');
    // A name with an opening bracket but no closing one at its end is kept whole and looked up as
    // it stands.
    if (open == std::string::npos || name.back() != ']') return true;
    // For "bones[12]" the bracket is at 5 and the size is 9, so two characters from position 6 are
    // taken: "12".
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    // Refuses "m[]" and also "m[1][2]", whose text between the first and last bracket is "1][2".
    // The digit limit also keeps std::stoul from throwing on a number out of range.
    if (digits.empty() || digits.size() > kMaxIndexDigits ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    element = static_cast<std::uint32_t>(std::stoul(digits));
    name.resize(open);
    return true;
}

}  // namespace

GfxCodeConstantTable* GfxCodeConstantTable::Create(std::span<const std::uint32_t> code) {
    GfxShaderStream checked;
    std::string error;
    // The emptiness test must come first, as code[0] does not exist in an empty stream.
    const bool pixel = !code.empty() && (code[0] & kVersionKindMask) == kShaderPixelVersion;
    if (!checked.Read(code, pixel, error)) return nullptr;
    for (const GfxShaderComment& comment : checked.Comments()) {
        // The count includes the tag word, so a comment without any words has no tag to compare.
        if (comment.m_uiCount < 1 || checked.Tokens()[comment.m_uiOffset] != kConstantTableTag) continue;
        // Table offsets count from just after the tag, so the tag is left out: a comment of 10
        // words gives a table of 9 words, or 36 bytes. The span points into `checked`, but Read
        // copies the names and numbers it needs, so the table can outlive it.
        const std::span<const std::uint32_t> data(checked.Tokens().data() + comment.m_uiOffset + 1, comment.m_uiCount - 1);
        const std::span<const std::uint8_t> table(reinterpret_cast<const std::uint8_t*>(data.data()), data.size_bytes());
        auto* made = new GfxCodeConstantTable(pixel);
        // The first tagged comment decides. If it is malformed, the half-read table is released
        // and no later comment is tried.
        if (made->Read(table)) return made;
        made->Release();
        return nullptr;
    }
    return nullptr;
}

std::uint32_t GfxCodeConstantTable::ReadType(std::span<const std::uint8_t> table, std::uint32_t offset,
                                             std::uint32_t depth) {
    // Comes before the depth and bounds checks because a type found here has already passed them.
    if (auto known = m_kTypeAt.find(offset); known != m_kTypeAt.end()) return known->second;
    if (depth > kMaxTypeDepth || !Fits(table, offset, kTypeSize)) return kBadType;
    // Built as a local, since ReadMembers calls back into ReadType and may grow m_kTypes, which
    // would invalidate a reference into it. It also means a structure is stored after its members'
    // types.
    Type type;
    type.m_uiClass = U16(table, offset);
    type.m_uiRows = U16(table, offset + kTypeRowsAt);
    type.m_uiColumns = U16(table, offset + kTypeColumnsAt);
    // An element count of zero is taken as one, so m_uiElements is at least 1 everywhere else.
    type.m_uiElements = std::max(U16(table, offset + kTypeElementsAt), 1u);
    if (type.m_uiClass > kConstantStruct) return kBadType;
    const bool matrix = type.m_uiClass == kConstantMatrixRows || type.m_uiClass == kConstantMatrixColumns;
    // Larger sizes have no counterpart in the four-by-four matrices that SetMatrixArray reads.
    if (matrix && (type.m_uiRows > 4 || type.m_uiColumns > 4)) return kBadType;
    if (type.m_uiClass == kConstantStruct) {
        if (!ReadMembers(table, offset, depth, type)) return kBadType;
    } else if (type.m_uiClass == kConstantMatrixColumns) {
        // One register per stored column, or per stored row below: 4 rows by 3 columns takes 3
        // registers stored by columns and 4 stored by rows. Scalars, vectors and objects keep the
        // default of one.
        type.m_uiRegistersPerElement = std::max(type.m_uiColumns, 1u);
    } else if (type.m_uiClass == kConstantMatrixRows) {
        type.m_uiRegistersPerElement = std::max(type.m_uiRows, 1u);
    }
    m_kTypes.push_back(std::move(type));
    const auto index = static_cast<std::uint32_t>(m_kTypes.size() - 1);
    m_kTypeAt.emplace(offset, index);
    return index;
}

bool GfxCodeConstantTable::ReadMembers(std::span<const std::uint8_t> table, std::uint32_t offset,
                                       std::uint32_t depth, Type& type) {
    const std::uint32_t members = U16(table, offset + kTypeMemberCountAt);
    const std::uint32_t membersAt = U32(table, offset + kTypeMembersAt);
    // The member count is 16-bit, so the product is at most 65535 * 8 = 524280 and cannot wrap.
    if (!Fits(table, membersAt, members * kMemberSize)) return false;
    std::uint32_t registers = 0;
    for (std::uint32_t m = 0; m < members; ++m) {
        const std::uint32_t entry = membersAt + m * kMemberSize;
        std::string name;
        if (!Text(table, U32(table, entry), name)) return false;
        const std::uint32_t member = ReadType(table, U32(table, entry + kMemberTypeAt), depth + 1);
        if (member == kBadType) return false;
        type.m_kMembers.emplace_back(std::move(name), member);
        // Members follow one another without gaps: a matrix of 4 registers and an array of 3
        // vectors make 7. The type is looked up by index again because ReadType may have moved the
        // vector's storage.
        registers += m_kTypes[member].m_uiRegistersPerElement * m_kTypes[member].m_uiElements;
        // Tested after each member rather than once at the end, so that the sum cannot wrap on the
        // way.
        if (registers > kMaxRegisters) return false;
    }
    type.m_uiRegistersPerElement = registers;
    return true;
}

bool GfxCodeConstantTable::Read(std::span<const std::uint8_t> table) {
    if (!Fits(table, 0, kHeaderSize) || U32(table, 0) != kHeaderSize) return false;
    const std::uint32_t count = U32(table, kHeaderConstantCountAt);
    const std::uint32_t at = U32(table, kHeaderDescriptionsAt);
    // The order matters: the count is bounded before the multiplication in the second test uses
    // it.
    if (count > kMaxConstants || !Fits(table, at, count * kDescriptionSize)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = at + i * kDescriptionSize;
        Node node;
        if (!Text(table, U32(table, entry), node.m_kName)) return false;
        node.m_uiSet = U16(table, entry + kDescriptionRegisterSetAt);
        node.m_uiRegister = U16(table, entry + kDescriptionRegisterIndexAt);
        node.m_uiCount = U16(table, entry + kDescriptionRegisterCountAt);
        if (node.m_uiSet > kConstantSetSampler) return false;
        node.m_uiType = ReadType(table, U32(table, entry + kDescriptionTypeAt), 0);
        if (node.m_uiType == kBadType) return false;
        m_kNodes.push_back(std::move(node));
    }
    // Nodes that Child appends later lie beyond this number, which keeps them out of top-level
    // lookups.
    m_uiTopLevel = count;
    return true;
}

const GfxCodeConstantTable::Node* GfxCodeConstantTable::NodeOf(GfxConstantHandle handle) const {
    // Handle 0 means "none", and handle n is index n - 1. The pointer is good only until Child
    // appends a node.
    return handle >= 1 && handle <= m_kNodes.size() ? &m_kNodes[handle - 1] : nullptr;
}

// Offset and size are in registers. For an owner at register 10 with 5 registers, offset 4 and
// size 4 give register 14 with 1 register; offset 8 gives none.
GfxCodeConstantTable::Node GfxCodeConstantTable::Part(const Node& owner, std::uint32_t offset, std::uint32_t size) {
    Node node;
    node.m_kName = owner.m_kName;
    node.m_uiSet = owner.m_uiSet;
    node.m_uiRegister = owner.m_uiRegister + offset;
    // The owner's register count may be shorter than its type: the part gets what is left.
    node.m_uiCount = offset < owner.m_uiCount ? std::min(size, owner.m_uiCount - offset) : 0;
    node.m_uiType = owner.m_uiType;
    return node;
}

GfxConstantHandle GfxCodeConstantTable::Child(GfxConstantHandle parent, std::uint32_t key, Node node) {
    // A node made for this key before is returned and the one passed in is dropped, so repeated
    // lookups do not grow the table.
    if (auto found = m_kChildren.find({parent, key}); found != m_kChildren.end()) return found->second;
    m_kNodes.push_back(std::move(node));
    // Taken after the append, so the size is the new node's index plus one.
    const GfxConstantHandle handle = m_kNodes.size();
    m_kChildren.emplace(std::make_pair(parent, key), handle);
    return handle;
}

GfxConstantHandle GfxCodeConstantTable::FindTopLevel(std::string_view name) const {
    // Drops one leading "$", so "$world" finds "world". FindMember does no such thing for member
    // names.
    if (!name.empty() && name.front() == '$') name.remove_prefix(1);
    for (std::uint32_t i = 0; i < m_uiTopLevel; ++i) {
        if (m_kNodes[i].m_kName == name) return i + 1;
    }
    return 0;
}

GfxConstantHandle GfxCodeConstantTable::FindMember(GfxConstantHandle parent, std::string_view name) {
    const Node* owner = NodeOf(parent);
    if (!owner) return 0;
    const Type& type = m_kTypes[owner->m_uiType];
    // The members of an array of structures are reached through one of its elements.
    if (type.m_uiClass != kConstantStruct || (!owner->m_bElement && type.m_uiElements > 1)) return 0;
    std::uint32_t offset = 0;
    for (std::uint32_t m = 0; m < type.m_kMembers.size(); ++m) {
        const auto& [memberName, memberType] = type.m_kMembers[m];
        const Type& member = m_kTypes[memberType];
        const std::uint32_t size = member.m_uiRegistersPerElement * member.m_uiElements;
        if (memberName == name) {
            // Part copies what it needs from the owner before Child appends to m_kNodes; the owner
            // must not be used after that. The name and type it copied are the structure's own, so
            // both are replaced with the member's.
            Node node = Part(*owner, offset, size);
            node.m_kName = memberName;
            node.m_uiType = memberType;
            return Child(parent, m, std::move(node));
        }
        // Registers of the members passed over: after a 4-register matrix and an array of 3
        // vectors, the next member starts at offset 7.
        offset += size;
    }
    return 0;
}

GfxConstantHandle GfxCodeConstantTable::GetConstantByName(GfxConstantHandle parent, const char* name) {
    if (!name) return 0;
    std::string wanted = name;
    std::uint32_t element = ~0u;
    if (!SplitElement(wanted, element)) return 0;
    const GfxConstantHandle found = parent == 0 ? FindTopLevel(wanted) : FindMember(parent, wanted);
    // An index in the name goes through GetConstantElement, so "bones[2]" gives the same handle as
    // asking for element 2 of "bones". The digit limit keeps a parsed index from ever equalling
    // the "no index" value.
    if (found != 0 && element != ~0u) return GetConstantElement(found, element);
    return found;
}

GfxConstantHandle GfxCodeConstantTable::GetConstantElement(GfxConstantHandle constant, std::uint32_t index) {
    const Node* owner = NodeOf(constant);
    // An element keeps its array's type, so without this test it could be indexed a second time.
    if (!owner || owner->m_bElement) return 0;
    const Type& type = m_kTypes[owner->m_uiType];
    // A constant that is no array has one element, so index 0 works for it and gives a separate
    // handle.
    if (index >= type.m_uiElements) return 0;
    const std::uint32_t per = type.m_uiRegistersPerElement;
    // For 4-register matrices from register 20 on, element 2 starts at register 28.
    Node node = Part(*owner, index * per, per);
    node.m_bElement = true;
    return Child(constant, kElementKeyBase + index, std::move(node));
}

GfxResult GfxCodeConstantTable::GetConstantDesc(GfxConstantHandle constant, GfxConstantDesc* descs,
                                                std::uint32_t& count) {
    const Node* node = NodeOf(constant);
    // On input the count is the room in `descs`. Only one description is written, and the count is
    // set to 1 to say so.
    if (!node || !descs || count == 0) return kResultInvalidCall;
    descs[0].m_uiRegisterIndex = node->m_uiRegister;
    descs[0].m_uiRegisterCount = node->m_uiCount;
    descs[0].m_uiElements = node->m_bElement ? 1 : m_kTypes[node->m_uiType].m_uiElements;
    count = 1;
    return kResultOk;
}

bool GfxCodeConstantTable::GetKind(GfxConstantHandle constant, std::uint32_t& constantClass,
                                   std::uint32_t& registerSet) const {
    const Node* node = NodeOf(constant);
    if (!node) return false;
    constantClass = m_kTypes[node->m_uiType].m_uiClass;
    registerSet = node->m_uiSet;
    return true;
}

GfxResult GfxCodeConstantTable::SetMatrixArray(GfxDevice* device, GfxConstantHandle constant,
                                               const GfxMatrix4* matrices, std::uint32_t count) {
    const Node* node = NodeOf(constant);
    // A null matrix pointer is accepted only with a count of zero.
    if (!device || !node || (!matrices && count > 0) || node->m_uiSet != kConstantSetFloat) return kResultInvalidCall;
    const Type& type = m_kTypes[node->m_uiType];
    const bool columns = type.m_uiClass == kConstantMatrixColumns;
    if (!columns && type.m_uiClass != kConstantMatrixRows) return kResultInvalidCall;
    const std::uint32_t per = type.m_uiRegistersPerElement;
    const std::uint32_t elements = node->m_bElement ? 1 : type.m_uiElements;
    std::vector<float> values;
    std::uint32_t written = 0;
    // The upload ends at whichever is shortest: the matrices given, the elements, or the
    // constant's registers. Three 4-register matrices into a constant with 10 registers write 4, 4
    // and 2.
    for (std::uint32_t e = 0; e < std::min(count, elements); ++e) {
        const GfxMatrix4& m = matrices[e];
        for (std::uint32_t r = 0; r < per && written < node->m_uiCount && r < 4; ++r, ++written) {
            // Each register takes four floats, even for a matrix with fewer: register r gets
            // column r of a column-stored matrix or row r of a row-stored one.
            for (std::uint32_t k = 0; k < 4; ++k) values.push_back(columns ? m.m_aafM[k][r] : m.m_aafM[r][k]);
        }
    }
    // Nothing to write counts as success, and the device is not called.
    if (written == 0) return kResultOk;
    // The last argument counts registers of four floats, not floats.
    return m_bPixel ? device->SetPixelShaderConstantF(node->m_uiRegister, values.data(), written)
                    : device->SetVertexShaderConstantF(node->m_uiRegister, values.data(), written);
}

}  // namespace gfx
