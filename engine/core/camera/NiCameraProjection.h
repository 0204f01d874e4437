#pragma once
// Small camera functions that place points on screen, shared by the game's interface and
// its picking.

class NiCamera;
class NiVec3;

// p - n (n . p - d): with a unit normal, the foot of p on the plane n . x = d.
void ProjectPointOnPlane(const NiVec3& kNormal, float fDistance, const NiVec3& kPoint, NiVec3& rkOut);

// The unit direction the camera looks along, and the distance from the world origin to
// the centre of its near plane.
void CameraViewDirection(const NiCamera& kCamera, NiVec3& rkDirection, float& rfDistance);

// The point in the camera's viewport units (its edges bound the visible area; points
// outside give values beyond them). Nothing is written for a point behind the camera
// or on its plane.
void ProjectToScreen(const NiVec3& kPoint, float& rfX, float& rfY, const NiCamera& kCamera);
