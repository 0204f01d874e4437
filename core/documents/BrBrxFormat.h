#pragma once
// The binary document (.brx) layout, shared by its writer and its reader so the two cannot
// drift apart. All numbers little-endian.
//
// A name table {u32 count, then per name u32 length with the NUL, the bytes}, a string table
// {u32 count, then per string u32 length in units with the NUL, the UTF-16 units}, then the
// body: a flat run of records, each starting with its kind byte.

#include <cstddef>
#include <cstdint>

namespace BrBrxFormat {

inline constexpr std::uint32_t kMaxNames = 5000;      // entries in the name table
inline constexpr std::uint32_t kMaxStrings = 5000;    // entries in the string table
inline constexpr std::uint32_t kMaxNameLength = 127;  // a name's bytes, without its NUL

// Record kinds.
inline constexpr std::uint8_t kElementStart = 0x00;  // u16 name index, then its attribute records
inline constexpr std::uint8_t kText = 0x10;          // u16 string index
inline constexpr std::uint8_t kElementEnd = 0x20;    // nothing follows

// An attribute record is its type byte, a u16 name index and the value. Types 1 to 11 only:
// any other byte ends the element start's attributes.
inline constexpr std::size_t kAttributeHeader = 3;  // type byte and name index
inline constexpr std::uint8_t kStringType = 1;      // u16 string index
inline constexpr std::uint8_t kFloatType = 2;       // f32 (doubles are saved as floats)
inline constexpr std::uint8_t kUInt8Type = 3;       // u8, also a bool as 0 or 1
inline constexpr std::uint8_t kUInt16Type = 4;      // u16
inline constexpr std::uint8_t kUInt32Type = 5;      // u32
inline constexpr std::uint8_t kInt8Type = 6;        // i8
inline constexpr std::uint8_t kInt16Type = 7;       // i16
inline constexpr std::uint8_t kInt32Type = 8;       // i32
inline constexpr std::uint8_t kInt64Type = 9;       // i64
inline constexpr std::uint8_t kUInt64Type = 10;     // u64
inline constexpr std::uint8_t kPointerType = 11;    // u32 saved object identity
inline constexpr std::uint8_t kLastType = kPointerType;

// A value's bytes, by type.
inline constexpr std::uint32_t kValueBytes[kLastType + 1] = {0, 2, 4, 1, 2, 4, 1, 2, 4, 8, 8, 4};

inline constexpr bool IsAttributeType(std::uint8_t ucType) { return ucType >= kStringType && ucType <= kLastType; }

}  // namespace BrBrxFormat
