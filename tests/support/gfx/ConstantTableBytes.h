#pragma once
// Writes the constant-table comment block of compiled shader code (the layout is described in
// platform/gfx/GfxCodeConstantTable.h), and whole programs that carry one, for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct TableMember {
    std::string m_kName;
    std::uint16_t m_usClass = 1;  // vector
    std::uint16_t m_usRows = 1;
    std::uint16_t m_usColumns = 4;
    std::uint16_t m_usElements = 1;
};

struct TableConstant {
    std::string m_kName;
    std::uint16_t m_usRegisterSet = 2;  // float
    std::uint16_t m_usRegisterIndex = 0;
    std::uint16_t m_usRegisterCount = 1;
    std::uint16_t m_usClass = 1;  // vector
    std::uint16_t m_usRows = 1;
    std::uint16_t m_usColumns = 4;
    std::uint16_t m_usElements = 1;
    std::vector<TableMember> m_kMembers;  // for a structure (class 5)
};

// The comment's tokens: the comment token, the "CTAB" tag and the table.
std::vector<std::uint32_t> ConstantTableComment(const std::vector<TableConstant>& constants);
// A program of `versionToken` holding only the table: version, comment, end token.
std::vector<std::uint32_t> ProgramWithConstantTable(std::uint32_t versionToken, const std::vector<TableConstant>& constants);

}  // namespace test_support
