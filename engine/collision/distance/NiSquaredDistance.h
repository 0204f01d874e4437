#pragma once
// Squared distances between points, segments, triangles and parallelograms, with the
// parameters of a closest pair of points, each within its shape's range (r in [0, 1] on a
// segment; (s, t) in the triangle or in [0, 1] x [0, 1] on a parallelogram).
//
// Plain functions on plain records: no allocation, no state, no iteration, and no square
// root except the two lengths of the segment-against-plane parallel test. Where several
// candidates compete, a later one wins only when strictly smaller, so ties keep the
// earlier in the documented order. Finite input never gives a negative distance or a NaN.

class NiVec3;
class NiLineSegment;
class NiTriangleShape;
class NiParallelogramShape;

float SquaredDistancePointSegment(const NiVec3& kPoint, const NiLineSegment& kSegment, float& fR);

float SquaredDistanceSegmentSegment(const NiLineSegment& kSegment0, const NiLineSegment& kSegment1,
                                    float& fR0, float& fR1);

float SquaredDistancePointTriangle(const NiVec3& kPoint, const NiTriangleShape& kTriangle, float& fS,
                                   float& fT);

// A parallelogram whose edges are (nearly) parallel is measured to its longer edge.
float SquaredDistancePointParallelogram(const NiVec3& kPoint, const NiParallelogramShape& kParallelogram,
                                        float& fS, float& fT);

// Candidates: the edges (origin, edge 0), (origin, edge 1), (origin + edge 0, edge 1 -
// edge 0), then the segment's start and end.
float SquaredDistanceSegmentTriangle(const NiLineSegment& kSegment, const NiTriangleShape& kTriangle,
                                     float& fR, float& fS, float& fT);

// Candidates: the edges giving (u, 0), (0, u), (u, 1), (1, u), then the segment's start
// and end.
float SquaredDistanceSegmentParallelogram(const NiLineSegment& kSegment,
                                          const NiParallelogramShape& kParallelogram, float& fR,
                                          float& fS, float& fT);

// Candidates: the triangle's three edges against the parallelogram, then the
// parallelogram's four edges against the triangle.
float SquaredDistanceTriangleParallelogram(const NiTriangleShape& kTriangle,
                                           const NiParallelogramShape& kParallelogram,
                                           float& fTriangleS, float& fTriangleT,
                                           float& fParallelogramS, float& fParallelogramT);
