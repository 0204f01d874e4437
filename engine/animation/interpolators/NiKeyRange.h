#pragma once
// Operations on a time range of a key array: copying the keys inside it, and making sure
// keys exist at its ends.

#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

// A new array (made with the pair's NewArray) of the keys whose times lie in
// [fStart, fEnd], derived fields copied as they are, each time moved by -fStart so that a
// key on the start lands on 0. An Euler array gives one new Euler key whose axes are the
// range copies of the source axes. No key in range gives null and a count of 0.
NiAnimKey* CopyKeyRange(KeyContent eContent, KeyKind eKind, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                        float fStart, float fEnd, std::uint32_t& ruiNewCount);

// Inserts keys at fStart and then at fEnd where none exist, keeping the curve's values
// (InsertKeyAt). An array of exactly one key at fStart is left as it is, and so is an
// array of kind none or of a pair without insertion. An Euler array works on each axis of
// its key and restarts each axis's remembered index.
void EnsureKeysAt(KeyContent eContent, KeyKind eKind, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount, float fStart,
                  float fEnd);
