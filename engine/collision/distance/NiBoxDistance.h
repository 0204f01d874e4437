#pragma once
// Squared distances from a point, a segment and a line to an oriented box, with the nearest
// box point in box coordinates (its components along the box's axes, relative to the
// centre, each within its extent). No square roots, divisions only by a positive direction
// component, no allocation.

class NiVec3;
class NiLineSegment;
class NiOrientedBox;

float SquaredDistancePointBox(const NiVec3& kPoint, const NiOrientedBox& kBox, float& fQ0, float& fQ1, float& fQ2);

float SquaredDistanceSegmentBox(const NiLineSegment& kSegment, const NiOrientedBox& kBox, float& fR, float& fQ0,
                                float& fQ1, float& fQ2);

// The whole line through the segment (r unrestricted). Where the line runs parallel to a
// face the nearest point is not unique; the case analysis picks one.
float SquaredDistanceLineBox(const NiLineSegment& kLine, const NiOrientedBox& kBox, float& fR, float& fQ0, float& fQ1,
                             float& fQ2);
