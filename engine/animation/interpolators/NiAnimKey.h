#pragma once
// Animation keys: the codes of what a key holds (its content) and how a segment between
// two keys is interpolated (its kind), and the time every key begins with.
//
// A key array holds keys of one content/kind pair back to back, `stride` bytes apart
// (KeySizeTable); the array's owner keeps its count, kind and stride beside the pointer.
// Arrays are made, copied, read, written and freed only through KeyOperationTable.

#include <cstddef>
#include <cstdint>

// Stored in files beside a key array's keys.
enum KeyContent : std::uint8_t {
    ContentFloat = 0,
    ContentPosition = 1,
    ContentRotation = 2,
    ContentColor = 3,
    // 4 is not used by keys.
    ContentBool = 5,
    // What key queries answer for a channel that has no keys of any content.
    ContentNone = 6,
};

// Stored in files and answered by the interpolators' key queries.
enum KeyKind : std::uint32_t {
    KeyNone = 0,
    KeyLinear = 1,
    KeyBezier = 2,
    KeyTcb = 3,
    // Rotation only: three float arrays of angles about x, y and z.
    KeyEuler = 4,
    KeyStep = 5,
};

inline constexpr std::uint32_t KEY_CONTENT_COUNT = 6;
inline constexpr std::uint32_t KEY_KIND_COUNT = 6;

struct NiAnimKey {
    float m_fTime = 0.0f;

    static NiAnimKey* GetKeyAt(NiAnimKey* pkKeys, std::uint32_t uiIndex, std::uint8_t ucStride) {
        return reinterpret_cast<NiAnimKey*>(reinterpret_cast<char*>(pkKeys) +
                                            static_cast<std::size_t>(uiIndex) * ucStride);
    }
    static const NiAnimKey* GetKeyAt(const NiAnimKey* pkKeys, std::uint32_t uiIndex,
                                     std::uint8_t ucStride) {
        return reinterpret_cast<const NiAnimKey*>(reinterpret_cast<const char*>(pkKeys) +
                                                  static_cast<std::size_t>(uiIndex) * ucStride);
    }
};
