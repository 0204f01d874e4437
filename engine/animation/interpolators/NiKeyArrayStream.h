#pragma once
// The file form of one key array, as the key-data objects store it:
//   u32 count; when the count is non-zero, u32 kind, then count keys in the pair's layout.
// Layouts (f32 unless said otherwise):
//   float linear, step     time, value
//   float Bezier           time, value, in-tangent, out-tangent
//   float TCB              time, value, tension, continuity, bias
//   position linear, step  time, x, y, z
//   position Bezier        time, value x y z, in-tangent x y z, out-tangent x y z
//   position TCB           time, x, y, z, tension, continuity, bias
//   rotation linear, step, Bezier   time, w, x, y, z
//   rotation TCB           time, w, x, y, z, tension, continuity, bias
//   rotation Euler         (files before 10.1.0.104: one ignored u32), then for x, y, z:
//                          u32 count; when non-zero, u32 kind and the float keys
//   colour linear, step    time, r, g, b, a
//   bool step              time, value as one byte (non-zero is true)
// Kind none stores no keys. Derived fields are never stored.

#include "engine/animation/interpolators/NiAnimKey.h"

#include <cstdint>

class NiObjectStream;

// Reads one array of the content and fills its derived fields. A kind the content does
// not have (above 5, colour Bezier, bool linear, Euler outside rotation) and a count the
// file cannot back are load errors: false, the stream marked damaged, nothing allocated.
// On success the outputs hold the array, or are empty (null, 0, kind none, stride 0) for a
// count of 0 or kind none.
bool NiReadKeyArray(NiObjectStream& kStream, KeyContent eContent, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount,
                    KeyKind& reKind, std::uint8_t& rucStride);

// The keys alone, when the caller has read the count and the kind (older objects store the
// kind even for an empty array, where it is not checked). Otherwise the same checks and
// outputs as NiReadKeyArray.
bool NiReadKeysOfKind(NiObjectStream& kStream, KeyContent eContent, std::uint32_t uiCount, std::uint32_t uiKind,
                      NiAnimKey*& rpkKeys, std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride);

void NiWriteKeyArray(NiObjectStream& kStream, KeyContent eContent, const NiAnimKey* pkKeys, std::uint32_t uiCount,
                     KeyKind eKind);
