#include "content/Terrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace content {

namespace {

float BaseField(const TerrainSpec& s, const Noise2& noise, float x, float z) {
    float h = s.hillAmplitude * noise.Fbm(x / s.hillScale + 17.3f, z / s.hillScale - 4.1f, 4, 0.45f);
    if (s.moundRadius > 0) {
        float dx = x - s.moundX, dz = z - s.moundZ;
        float d2 = (dx * dx + dz * dz) / (s.moundRadius * s.moundRadius);
        h += s.moundHeight * std::exp(-d2);
    }
    if (s.valleyWidth > 0) {
        float dx = (x - s.valleyX) / s.valleyWidth;
        h -= s.valleyDepth * std::exp(-dx * dx);
    }
    float d = std::max(std::fabs(x), std::fabs(z));
    float rim = Clamp((d - (s.half - 25)) / 25, 0.0f, 1.0f);
    h += s.rimHeight * rim * rim;
    float e = d - s.half;
    if (e > 0) {
        float k = e / s.margin;
        h += e * 1.6f + k * k * 45 + 10 * k * noise.Fbm(x / 40, z / 40, 3);
    }
    return h;
}

}  // namespace

Terrain::Terrain(TerrainSpec spec) : spec_(std::move(spec)), noise_(spec_.seed) {
    float extent = spec_.half + spec_.margin;
    n_ = static_cast<int>(std::ceil(2 * extent / spec_.cell));
    origin_ = -n_ * spec_.cell / 2;
    // Flat spots and lakes take the height of the field at their centres.
    std::vector<float> flatTarget, lakeTarget;
    for (const auto& f : spec_.flats) flatTarget.push_back(BaseField(spec_, noise_, f.x, f.z));
    for (const auto& l : spec_.lakes) lakeTarget.push_back(BaseField(spec_, noise_, l.x, l.z) - l.depth);
    heights_.resize(static_cast<size_t>(n_ + 1) * (n_ + 1));
    for (int j = 0; j <= n_; ++j)
        for (int i = 0; i <= n_; ++i) {
            float x = origin_ + i * spec_.cell, z = origin_ + j * spec_.cell;
            float h = BaseField(spec_, noise_, x, z);
            for (size_t k = 0; k < spec_.flats.size(); ++k) {
                const auto& f = spec_.flats[k];
                float d = std::hypot(x - f.x, z - f.z);
                float w = 1.0f - Smooth((d - f.radius) / f.radius);
                h = Lerp(h, flatTarget[k], w);
            }
            for (size_t k = 0; k < spec_.lakes.size(); ++k) {
                const auto& l = spec_.lakes[k];
                float d = std::hypot(x - l.x, z - l.z);
                // Flat ice inside the radius (one cell more, so that every face
                // that counts as ice is level), a shore blending out beyond.
                float w = 1.0f - Smooth((d - l.radius - spec_.cell) / (0.6f * l.radius));
                h = Lerp(h, lakeTarget[k], w);
            }
            heights_[static_cast<size_t>(j) * (n_ + 1) + i] = h;
        }
}

V3 Terrain::VertexPos(int i, int j) const {
    return {origin_ + i * spec_.cell, VertexHeight(i, j), origin_ + j * spec_.cell};
}

float Terrain::Height(float x, float z) const {
    float gx = (x - origin_) / spec_.cell, gz = (z - origin_) / spec_.cell;
    int i = std::clamp(static_cast<int>(std::floor(gx)), 0, n_ - 1);
    int j = std::clamp(static_cast<int>(std::floor(gz)), 0, n_ - 1);
    float fx = Clamp(gx - i, 0, 1), fz = Clamp(gz - j, 0, 1);
    float h00 = VertexHeight(i, j), h10 = VertexHeight(i + 1, j), h01 = VertexHeight(i, j + 1);
    float h11 = VertexHeight(i + 1, j + 1);
    if ((i + j) % 2 == 0) {
        // Diagonal from (0, 0) to (1, 1).
        if (fx >= fz) return h00 + fx * (h10 - h00) + fz * (h11 - h10);
        return h00 + fz * (h01 - h00) + fx * (h11 - h01);
    }
    // Diagonal from (1, 0) to (0, 1).
    if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

V3 Terrain::Normal(float x, float z) const {
    const float e = 0.05f;
    // The face is flat, so differences taken within it give its slope;
    // step toward the middle of the face to stay inside it.
    float gx = (x - origin_) / spec_.cell, gz = (z - origin_) / spec_.cell;
    float fx = gx - std::floor(gx), fz = gz - std::floor(gz);
    float sx = fx < 0.5f ? e : -e, sz = fz < 0.5f ? e : -e;
    float h = Height(x, z);
    float dhx = (Height(x + sx, z) - h) / sx, dhz = (Height(x, z + sz) - h) / sz;
    return Normalized(V3{-dhx, 1, -dhz});
}

float Terrain::MinHeightAround(float x, float z, float r) const {
    float m = Height(x, z);
    for (int k = 0; k < 16; ++k) {
        float a = 2 * kPi * k / 16;
        for (float f : {0.5f, 1.0f}) m = std::min(m, Height(x + r * f * std::sin(a), z + r * f * std::cos(a)));
    }
    return m;
}

float Terrain::MaxHeightAround(float x, float z, float r) const {
    float m = Height(x, z);
    for (int k = 0; k < 16; ++k) {
        float a = 2 * kPi * k / 16;
        for (float f : {0.5f, 1.0f}) m = std::max(m, Height(x + r * f * std::sin(a), z + r * f * std::cos(a)));
    }
    return m;
}

bool Terrain::OnIce(float x, float z) const {
    for (const auto& l : spec_.lakes)
        if (std::hypot(x - l.x, z - l.z) < l.radius) return true;
    return false;
}

bool Terrain::CrossesShore(int i, int j) const {
    const float x0 = origin_ + i * spec_.cell, z0 = origin_ + j * spec_.cell;
    const float x1 = x0 + spec_.cell, z1 = z0 + spec_.cell;
    for (const auto& l : spec_.lakes) {
        // Nearest and farthest points of the cell from the lake's centre.
        const float nx = std::clamp(l.x, x0, x1) - l.x, nz = std::clamp(l.z, z0, z1) - l.z;
        const float fx = std::max(std::fabs(x0 - l.x), std::fabs(x1 - l.x));
        const float fz = std::max(std::fabs(z0 - l.z), std::fabs(z1 - l.z));
        if (std::hypot(nx, nz) < l.radius && std::hypot(fx, fz) >= l.radius) return true;
    }
    return false;
}

GroundMaterial Terrain::FaceMaterial(const V3& a, const V3& b, const V3& c) const {
    V3 centre = (a + b + c) * (1.0f / 3.0f);
    if (OnIce(a.x, a.z) && OnIce(b.x, b.z) && OnIce(c.x, c.z)) return GroundMaterial::Ice;
    V3 n = Normalized(Cross(b - a, c - a));
    if (std::fabs(n.y) < 0.8f) return GroundMaterial::Cliff;
    (void)centre;
    return GroundMaterial::Snow;
}

Model3dsFile Terrain::BuildModel() const {
    struct Face {
        V3 p[3];
    };
    std::vector<Face> byMaterial[3];
    // A point of cell (i, j) at fractions (fx, fz), on the cell's own two faces.
    auto cellPoint = [&](int i, int j, float fx, float fz) {
        float h00 = VertexHeight(i, j), h10 = VertexHeight(i + 1, j), h01 = VertexHeight(i, j + 1);
        float h11 = VertexHeight(i + 1, j + 1), h;
        if ((i + j) % 2 == 0)
            h = fx >= fz ? h00 + fx * (h10 - h00) + fz * (h11 - h10) : h00 + fz * (h01 - h00) + fx * (h11 - h01);
        else
            h = fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                             : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
        return V3{origin_ + (i + fx) * spec_.cell, h, origin_ + (j + fz) * spec_.cell};
    };
    for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i) {
            // A cell the shore of a lake crosses is cut into kShoreSplit x
            // kShoreSplit smaller cells with the same diagonal, each lying on
            // the cell's own faces: the ice then ends along a fine edge
            // instead of whole cells' steps, over the same surface.
            const int split = CrossesShore(i, j) ? kShoreSplit : 1;
            const float step = 1.0f / split;
            for (int b = 0; b < split; ++b)
                for (int a = 0; a < split; ++a) {
                    V3 v00 = cellPoint(i, j, a * step, b * step), v10 = cellPoint(i, j, (a + 1) * step, b * step);
                    V3 v01 = cellPoint(i, j, a * step, (b + 1) * step),
                       v11 = cellPoint(i, j, (a + 1) * step, (b + 1) * step);
                    Face f1, f2;
                    if ((i + j) % 2 == 0) {
                        f1 = {{v00, v11, v10}};
                        f2 = {{v00, v01, v11}};
                    } else {
                        f1 = {{v00, v01, v10}};
                        f2 = {{v10, v01, v11}};
                    }
                    for (Face f : {f1, f2}) {
                        // Faces look up.
                        if (Cross(f.p[1] - f.p[0], f.p[2] - f.p[0]).y < 0) std::swap(f.p[1], f.p[2]);
                        // The game lights a face by the cross product of its two unit
                        // edges at the file's middle corner, without normalising it
                        // again: with the right angle there, every face gets a normal
                        // of the same length and neighbours shade alike. The writer
                        // puts corner 2 in the middle; turning the corners keeps the
                        // face's side.
                        for (int turn = 0; turn < 3; ++turn) {
                            V3 e1 = f.p[0] - f.p[2], e2 = f.p[1] - f.p[2];
                            if (std::fabs(e1.x * e2.x + e1.z * e2.z) < 1e-3f) break;
                            V3 first = f.p[0];
                            f.p[0] = f.p[1];
                            f.p[1] = f.p[2];
                            f.p[2] = first;
                        }
                        byMaterial[static_cast<int>(FaceMaterial(f.p[0], f.p[1], f.p[2]))].push_back(f);
                    }
                }
        }

    Model3dsFile model;
    const char* names[3] = {"snow", "cliff", "ice"};
    const char* maps[3] = {"snow.jpg", "cliff.jpg", "ice.jpg"};
    const Colour24 diffuse[3] = {{255, 255, 255}, {235, 235, 240}, {230, 240, 255}};
    const float tile = 24.0f;  // world units per texture repeat
    for (int m = 0; m < 3; ++m) {
        if (byMaterial[m].empty()) continue;
        Material3ds mat;
        mat.name = names[m];
        mat.ambient = diffuse[m];
        mat.diffuse = diffuse[m];
        mat.specular = {30, 30, 30};
        mat.mapName = maps[m];
        uint16_t id = model.AddMaterial(mat);
        // Objects of at most 20000 faces (60000 vertices: faces keep their own
        // vertices, so that each face is lit by its own normal).
        const size_t chunk = 20000;
        for (size_t first = 0, part = 0; first < byMaterial[m].size(); first += chunk, ++part) {
            Mesh mesh;
            for (size_t k = first; k < std::min(byMaterial[m].size(), first + chunk); ++k) {
                const Face& f = byMaterial[m][k];
                V3 n = Normalized(Cross(f.p[1] - f.p[0], f.p[2] - f.p[0]));
                uint32_t ids[3];
                for (int c = 0; c < 3; ++c) {
                    const V3& p = f.p[c];
                    V2 uv;
                    if (m == 1 && std::fabs(n.y) < 0.8f) {
                        // Steep rock: mapped from the side it faces.
                        float across = std::fabs(n.x) > std::fabs(n.z) ? p.z : p.x;
                        uv = {across / tile, -p.y / tile};
                    } else {
                        uv = {p.x / tile, p.z / tile};
                    }
                    ids[c] = mesh.AddVertex(p * (1.0f / kLevelMeshScale), uv);
                }
                mesh.AddTri(ids[0], ids[1], ids[2]);
            }
            model.AddObject(std::string(names[m]) + std::to_string(part), mesh, id);
        }
    }
    if (model.materials.empty() || model.materials[0].name != "snow")
        throw std::logic_error("level ground must start with its snow material");
    return model;
}

}  // namespace content
