#pragma once
// The constant table that compiled shader code carries in a comment block, read into a
// GfxConstantTable. The block's data starts with the tag "CTAB" (0x42415443); the table that
// follows is addressed by byte offsets from its own start (just after the tag):
//
//   header        size (28), creator text offset, version, constant count, constant
//                 descriptions offset, flags, target text offset       (7 x u32)
//   description   name offset u32; register set, register index, register count, reserved
//                 (u16 each); type offset u32; default value offset u32             (20 bytes)
//   type          class, type, rows, columns, elements, member count (u16 each); members
//                 offset u32                                                       (16 bytes)
//   member        name offset u32, type offset u32                                 (8 bytes)
//
// Register sets: 0 boolean, 1 integer, 2 float, 3 sampler. Classes: 0 scalar, 1 vector,
// 2 matrix stored by rows, 3 matrix stored by columns, 4 object, 5 structure. Every offset,
// count and text is checked against the block; a table that fails is not made.
//
// Names: "name" or "$name" at the top level, "name[i]" for an element, and a member's name
// under its structure's handle.

#include "platform/gfx/GfxConstantTable.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfx {

inline constexpr std::uint32_t kConstantTableTag = 0x42415443;  // "CTAB"

enum GfxConstantClass : std::uint32_t {
    kConstantScalar = 0,
    kConstantVector = 1,
    kConstantMatrixRows = 2,
    kConstantMatrixColumns = 3,
    kConstantObject = 4,
    kConstantStruct = 5,
};

enum GfxConstantRegisterSet : std::uint32_t {
    kConstantSetBool = 0,
    kConstantSetInt = 1,
    kConstantSetFloat = 2,
    kConstantSetSampler = 3,
};

class GfxCodeConstantTable final : public GfxConstantTable {
public:
    // The table of `code` (a whole token stream), with a reference for the caller; null when
    // the code carries none or it is malformed.
    static GfxCodeConstantTable* Create(std::span<const std::uint32_t> code);

    GfxConstantHandle GetConstantByName(GfxConstantHandle parent, const char* name) override;
    GfxConstantHandle GetConstantElement(GfxConstantHandle constant, std::uint32_t index) override;
    GfxResult GetConstantDesc(GfxConstantHandle constant, GfxConstantDesc* descs, std::uint32_t& count) override;
    // Matrices go to the vertex or pixel float registers, as the code is of either kind; a
    // column-stored matrix gives its columns to the registers, a row-stored one its rows.
    GfxResult SetMatrixArray(GfxDevice* device, GfxConstantHandle constant, const GfxMatrix4* matrices,
                             std::uint32_t count) override;

    std::uint32_t GetConstantCount() const { return m_uiTopLevel; }
    // Class, register set of a variable (for tests and tools); false for a bad handle.
    bool GetKind(GfxConstantHandle constant, std::uint32_t& constantClass, std::uint32_t& registerSet) const;

private:
    struct Type {
        std::uint32_t m_uiClass = 0;
        std::uint32_t m_uiRows = 0;
        std::uint32_t m_uiColumns = 0;
        std::uint32_t m_uiElements = 1;
        std::uint32_t m_uiRegistersPerElement = 1;
        // Members: name and type index.
        std::vector<std::pair<std::string, std::uint32_t>> m_kMembers;
    };
    struct Node {
        std::string m_kName;
        std::uint32_t m_uiSet = 0;
        std::uint32_t m_uiRegister = 0;
        std::uint32_t m_uiCount = 0;
        std::uint32_t m_uiType = 0;
        bool m_bElement = false;  // one element of an array: its type's elements do not apply
    };

    explicit GfxCodeConstantTable(bool pixel) : m_bPixel(pixel) {}
    bool Read(std::span<const std::uint8_t> table);
    // Reads the type at `offset` (depth bounds nested structures); returns its index or ~0u.
    std::uint32_t ReadType(std::span<const std::uint8_t> table, std::uint32_t offset, std::uint32_t depth);
    // The members of the structure type at `offset`, and its registers per element.
    bool ReadMembers(std::span<const std::uint8_t> table, std::uint32_t offset, std::uint32_t depth, Type& type);
    const Node* NodeOf(GfxConstantHandle handle) const;
    // The `size` registers of `owner` from `offset` on, of the owner's name, set and type.
    static Node Part(const Node& owner, std::uint32_t offset, std::uint32_t size);
    // The node made once for `key` under `parent` (a member number or an element key).
    GfxConstantHandle Child(GfxConstantHandle parent, std::uint32_t key, Node node);
    GfxConstantHandle FindTopLevel(std::string_view name) const;
    GfxConstantHandle FindMember(GfxConstantHandle parent, std::string_view name);

    bool m_bPixel;
    std::uint32_t m_uiTopLevel = 0;
    std::vector<Type> m_kTypes;
    std::vector<Node> m_kNodes;  // handle = index + 1; the top-level constants come first
    std::map<std::pair<GfxConstantHandle, std::uint32_t>, GfxConstantHandle> m_kChildren;
    // Types already read, by offset: tables share them, and a shared one is read once.
    std::map<std::uint32_t, std::uint32_t> m_kTypeAt;
};

}  // namespace gfx
