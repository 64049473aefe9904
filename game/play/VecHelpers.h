#pragma once
// The game's vector helpers: the members of `Vec3` (declared with the type in
// QuorvelRenderer.h, defined in VecHelpers.cpp) and two scalar wrappers of the
// runtime's mathematics. They keep no state and allocate nothing.
//
//   Length()            square root of x*x + y*y + z*z
//   Normalize()         each component times 1 / length (float reciprocal),
//                       written back and returned; a zero vector (or one with
//                       an infinite or NaN component) becomes and returns
//                       (0, 0, 0) instead of NaN
//   Scale(s)            each component times s, written back and returned
//   Dot(bx, by, bz)     x*bx + y*by + z*bz
//   Cross(bx, by, bz)   (y*bz - z*by, z*bx - x*bz, x*by - y*bx)
//   Set(x, y, z)        components replaced, returned
//   Subtract(bx, by, bz) (x - bx, y - by, z - bz); this vector unchanged
//
// A heading h in radians faces (sin h, 0, cos h).

#include "QuorvelRenderer.h"

// The two-argument arc tangent of a over b (a in the numerator; the quadrant
// follows both signs), in radians.
double Atan2(float a, float b);
// The runtime's floor of v.
double Floor(float v);
