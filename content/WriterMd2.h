#pragma once
// Writes MD2 model files: header, one skin name, texture coordinates for a
// 256 x 256 skin, triangles and the frames, each frame quantised to bytes
// with its own scale and translation. Positions go from the scene's axes
// (x, y up, z) to the file's (x, -z, y), which the game's reader maps back.

#include <cstdint>
#include <string>
#include <vector>

#include "content/Mesh.h"

namespace content {

struct Md2Model {
    std::string skin;                           // skin file name (the texture meant for it)
    std::vector<V2> uv;                         // one per vertex, picture coordinates 0..1
    std::vector<std::array<uint32_t, 3>> tris;  // outward in the scene's axes
    std::vector<std::string> frameNames;
    std::vector<std::vector<V3>> frames;  // vertex positions of each frame, scene axes
};

// Throws std::invalid_argument for what the format cannot hold.
std::vector<uint8_t> EncodeMd2(const Md2Model& model);

// The position a reader gets back for vertex i of frame f, after the
// quantisation (what the game will see).
V3 DecodedMd2Vertex(const Md2Model& model, size_t frame, size_t vertex);

}  // namespace content
