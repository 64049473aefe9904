#pragma once
// The level file reader: "Levels/Level1.bkl" .. "Levels/Level4.bkl".
//
// A little-endian file read strictly in sequence:
//   string geometry file (3DS), string default texture file,
//   uint32 G, G object groups:
//     string texture file, uint32 N, N objects:
//       string model file (3DS), 3 float scale, 3 float rotation (radians),
//       3 float position, uint32 type (0 static, 1 movable, 2 banana)
//   uint32 A, A x 3 float points; uint32 B, B x 3 float points,
//   3 float start position, float start heading (radians),
//   uint32 K, K creature groups:
//     string texture file, 3 float group vector, uint32 static bodies,
//     uint32 kind, uint32 M, M creatures:
//       string model file (MD2), 3 float scale, 3 float rotation, 3 float position
// Anything after the last creature group is ignored.
//
// A string is a uint32 byte count L, then L bytes read over the start of one
// 256-byte name buffer that is zeroed once when the read begins; the string
// is the buffer up to its first zero byte. So a string stored without its
// zero byte that is shorter than the one before keeps that one's tail, and
// L = 0 repeats the string before.
//
// Limits, checked: G at most 10, N at most 150, A and B at most 150, K at
// most 9 (the hero's group takes one more slot), M at most 50, L at most 256
// (255 characters and the zero byte). A file that ends early, breaks a limit,
// names a geometry, object or creature model that does not load, or whose
// world refuses a group, object or point fails the read.

#include <cstdint>

#include "QuorvelRenderer.h"

// Limits of the format.
constexpr uint32_t kLevelMaxObjectGroups = 10;
constexpr uint32_t kLevelMaxGroupObjects = 150;
constexpr uint32_t kLevelMaxPoints = 150;
constexpr uint32_t kLevelMaxCreatureGroups = 9;
constexpr uint32_t kLevelMaxGroupCreatures = 50;
constexpr uint32_t kLevelMaxStringBytes = 256;

// Frees the previous level (FreeLevelObjects), makes a new current world and
// chase camera on the process-wide renderer and reads the level file at path
// into the world, making every entity in scene. True when the whole file was
// read; false when it does not open, when the geometry name is empty, when the
// level mesh cannot be built, or when the file is malformed as above. After a
// failure the new, partly filled world stays current, and a line telling what
// was wrong goes to standard error.
bool LoadLevelFile(const char* path, Scene* scene);

// The same with the renderer given (the world and camera are made on it),
// without the line on standard error.
bool LoadLevelFileWith(const char* path, Scene* scene, Renderer* renderer);

// Why the last read failed (empty after a successful one).
const char* LevelFileError();
