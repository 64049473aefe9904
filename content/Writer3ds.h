#pragma once
// Writes 3DS model files: the editor chunk with materials (name, ambient,
// diffuse and specular colours as 24-bit colour sub-chunks, texture map file
// name) and triangle-mesh objects (vertex list, texture coordinates, local
// axes, face list with face material lists). Vertices go from the scene's
// axes (y up) to the file's (z up), and the corners are ordered so that faces
// are counter-clockwise seen from outside, as 3DS files have them.

#include <cstdint>
#include <string>
#include <vector>

#include "content/Mesh.h"

namespace content {

struct Colour24 {
    uint8_t r = 255, g = 255, b = 255;
};

struct Material3ds {
    std::string name;
    Colour24 ambient, diffuse, specular;
    std::string mapName;  // texture map file name without folder; empty for none
};

struct Object3ds {
    std::string name;
    Mesh mesh;
    std::vector<uint16_t> faceMaterial;  // one material index per triangle
};

struct Model3dsFile {
    std::vector<Material3ds> materials;
    std::vector<Object3ds> objects;

    // Adds a mesh as one object whose faces all use the material.
    void AddObject(const std::string& name, const Mesh& mesh, uint16_t material);
    uint16_t AddMaterial(const Material3ds& material);
    size_t VertexCount() const;
    size_t FaceCount() const;
};

// Throws std::invalid_argument for anything the format cannot hold (counts
// above 65535, names of 100 characters or more, a material index out of range,
// a material that no face uses).
std::vector<uint8_t> Encode3ds(const Model3dsFile& model);

}  // namespace content
