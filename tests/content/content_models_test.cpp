// The generated 3DS and MD2 files read cleanly with the independent assimp
// tool, and their counts and extents are what the generator meant to write;
// the animated models move within every frame range the game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ContentFolder.h"
#include "ContentReaders.h"
#include "content/AnimationRanges.h"
#include "content/CreatureModels.h"
#include "content/LevelDesigns.h"
#include "content/ObjectModels.h"

namespace {

using namespace content_test;

// What `assimp info <file> -r` (a raw import) reports.
struct AssimpReport {
    bool ok = false;
    long vertices = -1, faces = -1;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    std::string text;
};

AssimpReport Assimp(const std::string& path) {
    AssimpReport r;
    FILE* p = popen(("assimp info '" + path + "' -r 2>&1").c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        r.text += s;
        if (s.rfind("Vertices:", 0) == 0) r.vertices = std::strtol(s.c_str() + 9, nullptr, 10);
        if (s.rfind("Faces:", 0) == 0) r.faces = std::strtol(s.c_str() + 6, nullptr, 10);
        if (s.rfind("Minimum point", 0) == 0)
            std::sscanf(s.c_str(), "Minimum point (%f %f %f)", &r.min[0], &r.min[1], &r.min[2]);
        if (s.rfind("Maximum point", 0) == 0)
            std::sscanf(s.c_str(), "Maximum point (%f %f %f)", &r.max[0], &r.max[1], &r.max[2]);
    }
    r.ok = pclose(p) == 0 && r.faces >= 0;
    return r;
}

bool HaveAssimp() {
    return std::system("assimp version > /dev/null 2>&1") == 0;
}

struct Intended3ds {
    std::string path;
    content::Model3dsFile model;
};

std::vector<Intended3ds> Intended3dsModels() {
    std::vector<Intended3ds> out;
    for (auto& o : content::BuildObjectModels()) out.push_back({o.modelPath, o.model});
    auto sizes = content::SizesOf(content::BuildCreatures());
    for (auto& level : content::BuildLevelDesigns(sizes))
        out.push_back({level.geometryFile, level.terrain.BuildModel()});
    return out;
}

float TriangleArea(const P3& a, const P3& b, const P3& c) {
    P3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    P3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

TEST(ContentModels, Every3dsReadsInAssimpWithTheIntendedCountsAndExtents) {
    if (!HaveAssimp()) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    for (const auto& m : Intended3dsModels()) {
        SCOPED_TRACE(m.path);
        const std::string file = GeneratedPath(m.path);
        AssimpReport r = Assimp(file);
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.faces, static_cast<long>(m.model.FaceCount()));
        // A raw import gives every face three vertices of its own.
        EXPECT_EQ(r.vertices, 3 * r.faces);
        // assimp turns the file's z-up axes to y up with z toward the viewer:
        // (x, y, -z) of the scene.
        content::V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const auto& o : m.model.objects) {
            content::V3 a = o.mesh.Min(), b = o.mesh.Max();
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        }
        const float tol = 1e-3f * std::max(1.0f, hi.x - lo.x);
        EXPECT_NEAR(r.min[0], lo.x, tol);
        EXPECT_NEAR(r.max[0], hi.x, tol);
        EXPECT_NEAR(r.min[1], lo.y, tol);
        EXPECT_NEAR(r.max[1], hi.y, tol);
        EXPECT_NEAR(r.min[2], -hi.z, tol);
        EXPECT_NEAR(r.max[2], -lo.z, tol);

        // Our own reading: the same vertex counts per object, every face in a
        // material, no face of zero area (the game normalises face edges) and
        // no material without faces (the level mesh would fail to texture it).
        Model3 read = Parse3ds(ReadBytes(file));
        ASSERT_EQ(read.meshes.size(), m.model.objects.size());
        ASSERT_EQ(read.materials.size(), m.model.materials.size());
        std::vector<int> uses(read.materials.size(), 0);
        for (size_t i = 0; i < read.meshes.size(); ++i) {
            const Mesh3& mesh = read.meshes[i];
            EXPECT_EQ(mesh.vertices.size(), m.model.objects[i].mesh.pos.size());
            EXPECT_EQ(mesh.uv.size(), 2 * mesh.vertices.size());
            for (size_t f = 0; f < mesh.faces.size() / 3; ++f) {
                ASSERT_GE(mesh.faceMaterial[f], 0) << "face " << f << " of " << mesh.name << " has no material";
                ++uses[static_cast<size_t>(mesh.faceMaterial[f])];
                EXPECT_GT(TriangleArea(mesh.vertices[mesh.faces[3 * f]], mesh.vertices[mesh.faces[3 * f + 1]],
                                       mesh.vertices[mesh.faces[3 * f + 2]]),
                          1e-7f)
                    << "face " << f << " of " << mesh.name;
            }
        }
        for (size_t k = 0; k < uses.size(); ++k) EXPECT_GT(uses[k], 0) << "material " << read.materials[k].name;
    }
}

struct IntendedMd2 {
    std::string path;
    const content::FrameRange* ranges;
    size_t rangeCount;
    content::Md2Model model;
};

TEST(ContentModels, EveryMd2ReadsInAssimpAndMovesInEveryFrameRange) {
    auto creatures = content::BuildCreatures();
    ASSERT_EQ(creatures.size(), 5u);
    const IntendedMd2 models[] = {
        {creatures[0].modelPath, content::kHeroRanges, std::size(content::kHeroRanges), creatures[0].model},
        {creatures[1].modelPath, content::kGrimVorlakRanges, std::size(content::kGrimVorlakRanges), creatures[1].model},
        {creatures[2].modelPath, content::kBotRanges, std::size(content::kBotRanges), creatures[2].model},
        {creatures[3].modelPath, content::kBotRanges, std::size(content::kBotRanges), creatures[3].model},
        {creatures[4].modelPath, content::kSpiderRanges, std::size(content::kSpiderRanges), creatures[4].model},
    };
    EXPECT_EQ(models[0].path, "Creatures/brakka.md2");
    const bool assimp = HaveAssimp();
    for (const auto& m : models) {
        SCOPED_TRACE(m.path);
        const std::string file = GeneratedPath(m.path);
        Md2Data d = ParseMd2(ReadBytes(file));
        EXPECT_EQ(d.VertexCount(), static_cast<int>(m.model.uv.size()));
        EXPECT_EQ(d.TriangleCount(), static_cast<int>(m.model.tris.size()));
        EXPECT_EQ(d.FrameCount(), static_cast<int>(m.model.frames.size()));
        if (assimp) {
            AssimpReport r = Assimp(file);
            ASSERT_TRUE(r.ok) << r.text;
            EXPECT_EQ(r.faces, d.TriangleCount());
            EXPECT_EQ(r.vertices, 3 * r.faces);
            // Frame 0 is centred on the origin: its extents are symmetric, and
            // assimp sees the same ones (up to the frame's quantisation).
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (const P3& p : d.frames[0]) {
                const float v[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(hi[k] - lo[k], r.max[k] - r.min[k], 0.02f * (hi[k] - lo[k]) + 0.01f) << "axis " << k;
                EXPECT_NEAR(lo[k] + hi[k], 0.0f, 0.02f * (hi[k] - lo[k]) + 0.01f) << "axis " << k;
            }
        }
        // Every range fits in the frames and shows motion: some vertex moves
        // between two of its frames.
        for (size_t i = 0; i < m.rangeCount; ++i) {
            const auto& range = m.ranges[i];
            ASSERT_LT(range.last, d.FrameCount()) << range.name;
            float moved = 0;
            for (int a = range.first; a <= range.last; ++a)
                for (int b = a + 1; b <= range.last; ++b)
                    for (size_t v = 0; v < d.frames[0].size(); ++v) {
                        const P3 &p = d.frames[static_cast<size_t>(a)][v], &q = d.frames[static_cast<size_t>(b)][v];
                        moved = std::max(moved, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
                    }
            EXPECT_GT(moved, 0.1f) << range.name << " frames " << range.first << "-" << range.last << " do not move";
        }
        // Frame 0's triangles have area: the game builds the hull from it.
        for (int t = 0; t < d.TriangleCount(); ++t) {
            const auto& f0 = d.frames[0];
            EXPECT_GT(TriangleArea(f0[static_cast<size_t>(d.triangles[6 * t])],
                                   f0[static_cast<size_t>(d.triangles[6 * t + 1])],
                                   f0[static_cast<size_t>(d.triangles[6 * t + 2])]),
                      1e-6f)
                << "triangle " << t;
        }
        // Texture coordinates lie on the 256-wide skin (the game divides by 256).
        for (int16_t st : d.texCoords) {
            EXPECT_GE(st, 0);
            EXPECT_LE(st, 256);
        }
    }
}

// Looking at a model from outside, the game keeps the faces whose corners,
// in the order it hands them to the scene (reversed from the file), turn
// clockwise on screen: their (b - a) x (c - a) points at the viewer. So that
// order must face outward: the signed volume it encloses is positive (for a
// model of closed parts it is the model's volume), and on convex shapes
// nearly every face points away from the middle.
TEST(ContentModels, FacesPointOutwardTheWayTheGameCullsThem) {
    auto check = [](const std::string& what, const std::vector<P3>& v, const std::vector<std::array<size_t, 3>>& faces,
                    bool convex) {
        P3 c{0, 0, 0};
        for (const P3& p : v) c = {c.x + p.x, c.y + p.y, c.z + p.z};
        c = {c.x / v.size(), c.y / v.size(), c.z / v.size()};
        size_t outward = 0;
        double volume = 0, unsignedVolume = 0;
        for (const auto& f : faces) {
            // As handed to the scene: third, second, first corner.
            const P3 &a = v[f[2]], &b = v[f[1]], &d = v[f[0]];
            P3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{d.x - a.x, d.y - a.y, d.z - a.z};
            P3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            P3 m{(a.x + b.x + d.x) / 3 - c.x, (a.y + b.y + d.y) / 3 - c.y, (a.z + b.z + d.z) / 3 - c.z};
            if (n.x * m.x + n.y * m.y + n.z * m.z > 0) ++outward;
            // Tetrahedron from the middle to the face.
            P3 ra{a.x - c.x, a.y - c.y, a.z - c.z}, rb{b.x - c.x, b.y - c.y, b.z - c.z},
                rd{d.x - c.x, d.y - c.y, d.z - c.z};
            double t = (ra.x * (rb.y * rd.z - rb.z * rd.y) + ra.y * (rb.z * rd.x - rb.x * rd.z) +
                        ra.z * (rb.x * rd.y - rb.y * rd.x)) /
                       6;
            volume += t;
            unsignedVolume += std::fabs(t);
        }
        EXPECT_GT(volume, 0.2 * unsignedVolume) << what << " is turned inside out";
        if (convex) {
            EXPECT_GT(outward, faces.size() * 9 / 10) << what;
        }
    };
    const std::pair<const char*, bool> models3ds[] = {
        {"Objects/crate.3ds", true},    {"Objects/rock.3ds", true},       {"Objects/boulder.3ds", true},
        {"Objects/goal.3ds", true},     {"Objects/wall.3ds", true},       {"Objects/banana.3ds", false},
        {"Objects/rocket.3ds", false},  {"Objects/igloo.3ds", false},     {"Objects/pine.3ds", false},
        {"Objects/snowman.3ds", false}, {"Objects/snowbuggy.3ds", false}, {"Objects/exitpost.3ds", false},
        {"Objects/exitsign.3ds", true}};
    for (const auto& [path, convex] : models3ds) {
        Model3 m = Parse3ds(ReadBytes(GeneratedPath(path)));
        std::vector<P3> v;
        std::vector<std::array<size_t, 3>> faces;
        for (const auto& mesh : m.meshes) {
            size_t base = v.size();
            v.insert(v.end(), mesh.vertices.begin(), mesh.vertices.end());
            for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3)
                faces.push_back({base + mesh.faces[f], base + mesh.faces[f + 1], base + mesh.faces[f + 2]});
        }
        check(path, v, faces, convex);
    }
    for (const char* path : {"Creatures/brakka.md2", "Creatures/grimvorlak.md2", "Creatures/bluebot.md2",
                             "Creatures/redbot.md2", "Creatures/spider.md2"}) {
        Md2Data d = ParseMd2(ReadBytes(GeneratedPath(path)));
        std::vector<std::array<size_t, 3>> faces;
        for (int t = 0; t < d.TriangleCount(); ++t)
            faces.push_back({static_cast<size_t>(d.triangles[6 * t]), static_cast<size_t>(d.triangles[6 * t + 1]),
                             static_cast<size_t>(d.triangles[6 * t + 2])});
        check(path, d.frames[0], faces, false);
    }
    // The ground faces up.
    Model3 ground = Parse3ds(ReadBytes(GeneratedPath("Levels/Level1.3ds")));
    size_t up = 0, total = 0;
    for (const auto& mesh : ground.meshes)
        for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3, ++total) {
            const P3 &a = mesh.vertices[mesh.faces[f + 2]], &b = mesh.vertices[mesh.faces[f + 1]],
                     &c = mesh.vertices[mesh.faces[f]];
            float ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
            if (ny > 0) ++up;
        }
    EXPECT_EQ(up, total);
}

}  // namespace
