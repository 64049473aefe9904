// The MD2 reader and the animated mesh builder: real third-party files
// against the independent assimp tool and library, conversions on small
// fixtures, malformed files that must fail cleanly, and the builder over a
// recording scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>
#include <string>

#include "AssimpInfo.h"
#include "ModelFixtures.h"
#include "RecordingScene.h"
#include "game/assets/Md2Model.h"

#ifdef BRAKKA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#endif

namespace {

namespace fs = std::filesystem;

// Passes a fixture's bytes straight to LoadFromMemory, so the tests on small files need no disk.
// An empty fixture arrives as size 0 with a pointer that may be null, so the reader has to judge
// the size before it touches the data.
bool Load(ModelMD2& m, const Bytes& b) {
    return m.LoadFromMemory(b.data(), b.size());
}

// Grows a box from the first position, so the frame must hold at least one; the callers use frames
// of a model that has just loaded. Starting from a real point rather than from zero matters for a
// model that lies wholly to one side of the origin, whose box would otherwise be stretched to
// include it.
void Bounds(const MD2Frame& frame, Vec3& lo, Vec3& hi) {
    lo = hi = frame.positions[0];
    for (const Vec3& p : frame.positions) {
        lo.x = std::fmin(lo.x, p.x), lo.y = std::fmin(lo.y, p.y), lo.z = std::fmin(lo.z, p.z);
        hi.x = std::fmax(hi.x, p.x), hi.y = std::fmax(hi.y, p.y), hi.z = std::fmax(hi.z, p.z);
    }
}

// The parameter is a file name inside the MD2 directory of the assimp models. The class holds no
// state, so each test loads its own model and no test depends on another having run.
class RealMd2 : public ::testing::TestWithParam<const char*> {};

// sydney.md2 and faerie.md2 from Debian's assimp-testmodels. assimp imports
// frame 0 with every triangle unrolled to three vertices; its bounding box is
// the one of our frame 0, in the same axes.
TEST_P(RealMd2, AgreesWithAssimpInfo) {
    const std::string path = AssimpModelsDir() + "/MD2/" + GetParam();
    if (!fs::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    ModelMD2 model;
    ASSERT_TRUE(model.LoadFile(path.c_str())) << model.Error();
    // A successful LoadFile must leave no open handle behind in the model's public file member;
    // the positions and triangles are compared after that point, so they have to live in the
    // model's own arrays.
    EXPECT_EQ(model.file, nullptr);
    AssimpFigures a = RunAssimpInfo(path);
    // Stops here if the tool gave no usable figures, since the comparisons that follow would only
    // report misleading differences.
    ASSERT_TRUE(a.ok) << "assimp info failed";
    EXPECT_EQ(static_cast<long>(model.triangles.size()), a.faces);
    EXPECT_EQ(3 * static_cast<long>(model.triangles.size()), a.vertices);
    EXPECT_EQ(a.meshes, 1);
    Vec3 lo, hi;
    Bounds(model.frames[0], lo, hi);
    // The tool's box is compared axis by axis with no swap, unlike the library's box in
    // FrameCountAgreesWithAssimpLibrary, which needs y and z exchanged and one sign turned.
    EXPECT_NEAR(lo.x, a.min[0], 1e-4);
    EXPECT_NEAR(lo.y, a.min[1], 1e-4);
    EXPECT_NEAR(lo.z, a.min[2], 1e-4);
    EXPECT_NEAR(hi.x, a.max[0], 1e-4);
    EXPECT_NEAR(hi.y, a.max[1], 1e-4);
    EXPECT_NEAR(hi.z, a.max[2], 1e-4);
    // The header's counts and the arrays really filled must agree, so code may loop by either one.
    EXPECT_EQ(static_cast<int>(model.frames.size()), model.header.frameCount);
    EXPECT_EQ(static_cast<int>(model.frames[0].positions.size()), model.header.vertexCount);
}

#ifdef BRAKKA_HAVE_ASSIMP
// The frame count through assimp's library: it imports any one frame on
// request and refuses a frame number past the last. Each frame it imports
// has our frame's bounding box (in the file's axes).
TEST_P(RealMd2, FrameCountAgreesWithAssimpLibrary) {
    const std::string path = AssimpModelsDir() + "/MD2/" + GetParam();
    if (!fs::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    ModelMD2 model;
    ASSERT_TRUE(model.LoadFile(path.c_str())) << model.Error();
    const int frames = static_cast<int>(model.frames.size());
    // Frame numbers start at 0, so the value equal to the count is the first one past the end.
    // With 198 frames the loop tries 0, 99, 197 and 198: both ends, the middle and the number that
    // must be refused.
    for (int f : {0, frames / 2, frames - 1, frames}) {
        // The importer owns the scene it returns and frees it when it is destroyed, so a fresh one
        // is made for each frame and no scene pointer outlives its turn of the loop.
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, f);
        // Flags of 0 ask for no post-processing, so assimp neither joins vertices nor drops faces,
        // and the face count can be compared directly with the model's triangles.
        const aiScene* scene = importer.ReadFile(path, 0);
        if (f == frames) {
            EXPECT_EQ(scene, nullptr) << "assimp imported frame " << f << " of " << frames;
            continue;
        }
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh* mesh = scene->mMeshes[0];
        EXPECT_EQ(mesh->mNumFaces, model.triangles.size());
        Vec3 lo, hi;
        Bounds(model.frames[f], lo, hi);
        // Assimp's box is built the same way as in Bounds, from the first vertex outwards, but
        // over the unrolled vertices. Repeated corners do not change a minimum or maximum, so the
        // two boxes are comparable, provided that the triangles use the extreme vertices.
        aiVector3D alo = mesh->mVertices[0], ahi = alo;
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            const aiVector3D& v = mesh->mVertices[i];
            alo.x = std::fmin(alo.x, v.x), alo.y = std::fmin(alo.y, v.y), alo.z = std::fmin(alo.z, v.z);
            ahi.x = std::fmax(ahi.x, v.x), ahi.y = std::fmax(ahi.y, v.y), ahi.z = std::fmax(ahi.z, v.z);
        }
        // The library keeps the file's own axes: its (x, y, z) is our
        // (x, -z, y).
        EXPECT_NEAR(lo.x, alo.x, 1e-4) << "frame " << f;
        // Negating an axis exchanges its ends, so the file's lowest y comes from our highest z. If
        // our z runs from -4 to 2, the file's y runs from -2 to 4: -hi.z is -2 and -lo.z is 4.
        EXPECT_NEAR(-hi.z, alo.y, 1e-4) << "frame " << f;
        EXPECT_NEAR(lo.y, alo.z, 1e-4) << "frame " << f;
        EXPECT_NEAR(hi.x, ahi.x, 1e-4) << "frame " << f;
        EXPECT_NEAR(-lo.z, ahi.y, 1e-4) << "frame " << f;
        EXPECT_NEAR(hi.y, ahi.z, 1e-4) << "frame " << f;
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Md2, RealMd2, ::testing::Values("sydney.md2", "faerie.md2"));

TEST(ModelMD2, RealModelBuildsItsEntities) {
    const std::string path = AssimpModelsDir() + "/MD2/sydney.md2";
    if (!fs::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    RecordingScene scene;
    Entity *mesh = nullptr, *body = nullptr;
    Vec3 centre{};
    // The sizes checked below come from the file: 679 triangles give 2037 indices, and 456
    // coordinate pairs give 912 floats. Vertices (342) and texture coordinates (456) differ in
    // number because triangles index them separately. The value expected in centre.y is half of
    // frame 0's height, 54.957417 / 2 = 27.478709; the midpoint of its span would be about 3.464.
    ASSERT_TRUE(BuildEntityFromMD2(&scene, mesh, body, path.c_str(), 1.0f, centre));
    RecordingEntity* m = scene.Find(mesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertices.size(), 342u);
    ASSERT_EQ(m->groups.size(), 1u);
    EXPECT_EQ(m->groups[0].indices.size(), 3u * 679u);
    EXPECT_EQ(m->frames.size(), 198u);
    EXPECT_EQ(m->texCoords.size(), 2u * 456u);
    EXPECT_EQ(scene.Find(body)->kind, "ellipsoid");
    // Frame 0 spans y from -24.014330 to 30.943087 (assimp's figures).
    EXPECT_NEAR(centre.y, (30.943087f + 24.014330f) / 2, 1e-3);
}

TEST(ModelMD2, ConvertsPositionsAndTextureCoordinates) {
    Md2Spec s;
    // Vertex 0 decodes to 10 * 0.1 + 1 = 2, 20 * 0.1 + 2 = 4 and 30 * 0.1 + 3 = 6 in the file's
    // axes. The scene keeps x, takes the file's z as y and the negated y as z, which gives (2, 6,
    // -4).
    s.frames = {{{10, 20, 30}, {0, 0, 0}}};
    s.scale[0] = s.scale[1] = s.scale[2] = 0.1f;
    s.translate[0] = 1, s.translate[1] = 2, s.translate[2] = 3;
    // Texture coordinates are stored in texels and divided by the skin's size: 128 / 256 = 0.5 and
    // 64 / 256 = 0.25. Unlike the 3DS reader, this one does not flip v.
    s.texCoords = {{128, 64}};
    // The first three numbers index vertices and the last three index texture coordinates. With
    // one coordinate in the file, 0 is the one valid texture index.
    s.triangles = {{0, 1, 0, 0, 0, 0}};
    s.frameName = "run1";
    ModelMD2 m;
    ASSERT_TRUE(Load(m, MakeMd2(s))) << m.Error();
    const Vec3& p = m.frames[0].positions[0];
    EXPECT_NEAR(p.x, 2.0f, 1e-5);
    EXPECT_NEAR(p.y, 6.0f, 1e-5);
    EXPECT_NEAR(p.z, -4.0f, 1e-5);
    EXPECT_FLOAT_EQ(m.texCoords[0].u, 0.5f);
    EXPECT_FLOAT_EQ(m.texCoords[0].v, 0.25f);
    EXPECT_STREQ(m.frames[0].name, "run1");
}

// Frames are converted several vertices at a time; every vertex, the ones
// of the last short group too, must come out as the formula gives it.
TEST(ModelMD2, ConvertsEveryVertexExactly) {
    Md2Spec s;
    std::vector<V3> frame;
    // Eleven is no multiple of 2, 4 or 8, so a short group remains for any of those group sizes.
    // The formulas keep each coordinate within a byte, reach both 0 and 255, and give the three
    // axes different values, so a mixed-up axis or neighbour shows.
    for (int i = 0; i < 11; ++i) frame.push_back({float((i * 37) % 256), float((i * 91 + 255) % 256), float(i * 23)});
    // The second, identical frame checks that the reader starts it at the right place after the
    // first one's short group.
    s.frames = {frame, frame};
    s.scale[0] = 0.37f, s.scale[1] = -1.25f, s.scale[2] = 3.5f;
    s.translate[0] = -7.5f, s.translate[1] = 0.125f, s.translate[2] = 19.0f;
    s.texCoords = {{0, 0}};
    s.triangles = {{0, 1, 10, 0, 0, 0}};
    ModelMD2 m;
    ASSERT_TRUE(Load(m, MakeMd2(s))) << m.Error();
    for (const MD2Frame& f : m.frames) {
        ASSERT_EQ(f.positions.size(), frame.size());
        for (size_t i = 0; i < frame.size(); ++i) {
            const float x = frame[i].x, y = frame[i].y, z = frame[i].z;
            // Exact equality is wanted here, not closeness, so the grouped conversion must round
            // as the plain formula does. Vertex 1 is (37, 90, 23) in the file: y becomes 23 * 3.5
            // + 19 = 99.5 and z becomes -(90 * -1.25 + 0.125) = 112.375.
            EXPECT_EQ(f.positions[i].x, x * s.scale[0] + s.translate[0]) << i;
            EXPECT_EQ(f.positions[i].y, z * s.scale[2] + s.translate[2]) << i;
            EXPECT_EQ(f.positions[i].z, -(y * s.scale[1] + s.translate[1])) << i;
        }
    }
}

TEST(ModelMD2, FrameNameIsReadWithinItsSixteenBytes) {
    Md2Spec s = TetraSpec();
    // The 26 letters leave no room for a terminating zero in the sixteen-byte field. The reader
    // must stop after the letter p and add its own terminator, so the name member needs room for
    // seventeen characters.
    s.frameName = "abcdefghijklmnopqrstuvwxyz";
    ModelMD2 m;
    ASSERT_TRUE(Load(m, MakeMd2(s))) << m.Error();
    EXPECT_STREQ(m.frames[0].name, "abcdefghijklmnop");
}

TEST(ModelMD2, FileThatDoesNotOpenIsNeverRead) {
    ModelMD2 m;
    EXPECT_FALSE(m.LoadFile("/nonexistent/model.md2"));
    EXPECT_FALSE(m.Error().empty());
    EXPECT_TRUE(m.frames.empty());
    EXPECT_EQ(m.file, nullptr);
    // Load works on the model's file member and has to refuse a null one by returning false.
    m.file = nullptr;
    EXPECT_FALSE(m.Load());
    RecordingScene scene;
    // Both slots start at an address that is not null and is never followed, so finding null
    // afterwards proves that the builder itself cleared them on failure.
    Entity *mesh = reinterpret_cast<Entity*>(1), *body = reinterpret_cast<Entity*>(1);
    Vec3 centre{};
    EXPECT_FALSE(BuildEntityFromMD2(&scene, mesh, body, "/nonexistent/model.md2", 1.0f, centre));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(body, nullptr);
    EXPECT_TRUE(scene.entities.empty());
}

TEST(ModelMD2, MalformedFilesFailCleanly) {
    const Md2Spec tetra = TetraSpec();
    const Bytes good = MakeMd2(tetra);
    struct Case {
        const char* what;
        Bytes file;
    };
    // The field number counts 32-bit words from the start of the file, so patched(10, 0)
    // overwrites bytes 40 to 43 and leaves everything else valid. That way a case fails for the
    // one value it names.
    auto patched = [&](int field, int32_t value) {
        Bytes b = good;
        Bytes v = U32(static_cast<uint32_t>(value));
        std::copy(v.begin(), v.end(), b.begin() + 4 * field);
        return b;
    };
    // Replaces the second triangle and not the first, so index checks must cover the whole list.
    // The tetrahedron has vertices 0 to 3 and texture coordinates 0 to 5, which makes 4 and 6 the
    // first numbers out of range.
    auto withTriangle = [&](std::array<int, 6> t) {
        Md2Spec s = tetra;
        s.triangles[1] = t;
        return MakeMd2(s);
    };
    Md2Spec noFrames = tetra;
    noFrames.frames.clear();
    // The header is 68 bytes, so 67 cuts it short. A frame takes 40 bytes plus 4 for each vertex:
    // 56 for four vertices, while 52 holds only three. The huge values catch sums done in 32 bits:
    // 0x40000000 texture coordinates of 4 bytes come to 2^32, which would wrap to 0 and seem to
    // fit.
    const Case cases[] = {
        {"empty file", {}},
        {"header cut off", Bytes(good.begin(), good.begin() + 67)},
        {"file cut inside the last frame", Bytes(good.begin(), good.end() - 1)},
        {"no frames", MakeMd2(noFrames)},
        {"frame count 0", patched(10, 0)},
        {"vertex count 0", patched(6, 0)},
        {"negative frame count", patched(10, -3)},
        {"negative vertex count", patched(6, -1)},
        {"negative texture-coordinate count", patched(7, -1)},
        {"negative triangle count", patched(8, -1)},
        {"negative frame size", patched(4, -56)},
        {"frame size below its vertices", patched(4, 40 + 4 * 3)},
        {"frames past the end", patched(10, 3)},
        {"huge frame count", patched(10, 0x7FFFFFFF)},
        {"huge frame size", patched(4, 0x7FFFFFFF)},
        {"huge triangle count", patched(8, 0x7FFFFFFF)},
        {"huge texture-coordinate count", patched(7, 0x40000000)},
        {"vertex count beyond the frame size", patched(6, 1000)},
        {"negative frame offset", patched(14, -4)},
        {"frame offset past the end", patched(14, static_cast<int32_t>(good.size()))},
        {"triangle offset past the end", patched(13, static_cast<int32_t>(good.size()) - 4)},
        {"texture-coordinate offset negative", patched(12, -100)},
        {"triangle vertex index out of range", withTriangle({0, 1, 4, 0, 1, 2})},
        {"negative triangle vertex index", withTriangle({0, -1, 2, 0, 1, 2})},
        {"texture-coordinate index out of range", withTriangle({0, 1, 2, 0, 6, 2})},
        {"negative texture-coordinate index", withTriangle({0, 1, 2, -5, 1, 2})},
    };
    for (const Case& c : cases) {
        ModelMD2 m;
        EXPECT_FALSE(Load(m, c.file)) << c.what;
        EXPECT_TRUE(m.frames.empty()) << c.what;
        EXPECT_TRUE(m.triangles.empty()) << c.what;
        EXPECT_FALSE(m.Error().empty()) << c.what;
    }
    ModelMD2 m;
    EXPECT_TRUE(Load(m, good)) << m.Error();
    // The same model is used for all cuts, beginning with an empty file right after a good load,
    // so success cannot be carried over from the earlier data. The longest cut lacks just one
    // byte.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(Load(m, cut)) << "cut at " << n;
    }
}

TEST(BuildEntityFromMD2, EntitiesCentreAndBody) {
    // Frame 0 spans x -1..3, y 0..4, z -3..3 in scene axes; with translate
    // (-1, -3, 0) the file's x 0..4 gives -1..3, its z 0..4 gives y 0..4 and
    // its y 0..6 gives z -(y - 3) = 3..-3.
    Md2Spec s;
    s.translate[0] = -1, s.translate[1] = -3, s.translate[2] = 0;
    // Frame 1 reaches further than frame 0, up to x = 8 after the translation, so the expected
    // centre and radii hold only if the builder measures frame 0 alone.
    s.frames = {{{0, 0, 0}, {4, 6, 4}, {2, 3, 2}, {0, 0, 0}}, {{9, 9, 9}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}}};
    s.texCoords = {{0, 0}, {128, 0}, {0, 128}, {128, 128}, {256, 0}, {0, 256}};
    s.triangles = {{0, 1, 2, 3, 4, 5}};
    ModelMD2 model;
    ASSERT_TRUE(Load(model, MakeMd2(s))) << model.Error();

    // The scale must change the body's radii and the mesh's scale but not the reported centre,
    // which stays (1, 2, 0) in both turns. At 0.5 the radii become 1.5, 1 and 1.5.
    for (float scale : {1.0f, 0.5f}) {
        RecordingScene scene;
        Entity *mesh = nullptr, *body = nullptr;
        Vec3 centre{};
        ASSERT_TRUE(BuildEntityFromMD2Model(&scene, mesh, body, model, scale, centre));
        EXPECT_NEAR(centre.x, 1.0f, 1e-5);
        EXPECT_NEAR(centre.y, 2.0f, 1e-5);
        EXPECT_NEAR(centre.z, 0.0f, 1e-5);
        RecordingEntity* b = scene.Find(body);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, "ellipsoid");
        // The x radius is 3, the same as the z radius, though frame 0's half-width along x is only
        // 2. The half-width along z is 3, and the body is as wide one way as the other.
        EXPECT_NEAR(b->radii[0], 3.0f * scale, 1e-5);
        EXPECT_NEAR(b->radii[1], 2.0f * scale, 1e-5);
        EXPECT_NEAR(b->radii[2], 3.0f * scale, 1e-5);
        EXPECT_FALSE(b->frozen);

        RecordingEntity* m = scene.Find(mesh);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->finished);
        ASSERT_EQ(m->groups.size(), 1u);
        EXPECT_EQ(m->groups[0].name, "default");
        // Corners reversed: (0, 1, 2) with (3, 4, 5) becomes (2, 1, 0) with (5, 4, 3).
        EXPECT_EQ(m->groups[0].indices, (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(m->groups[0].texIndices, (std::vector<int>{5, 4, 3}));
        EXPECT_FLOAT_EQ(m->groups[0].diffuse[0], 1.0f);
        EXPECT_FLOAT_EQ(m->groups[0].specular[3], 100.0f);
        // Six coordinates make twelve floats in u, v order, so element 2 is the second pair's u:
        // 128 / 256 = 0.5.
        ASSERT_EQ(m->texCoords.size(), 12u);
        EXPECT_FLOAT_EQ(m->texCoords[2], 0.5f);
        EXPECT_EQ(m->frames.size(), 2u);
        EXPECT_TRUE(m->looping);
        EXPECT_FALSE(m->frozen);
        EXPECT_FLOAT_EQ(m->scale.x, scale);
        EXPECT_EQ(m->calls.front(), "ResetTransform");

        // Unit normals: the direction from the model's origin.
        const SceneVertex& v1 = m->vertices[1];
        EXPECT_NEAR(std::sqrt(v1.nx * v1.nx + v1.ny * v1.ny + v1.nz * v1.nz), 1.0f, 1e-5);
        // For a unit normal, its dot product with the position equals the position's length only
        // if both point the same way. Vertex 1 is (3, 4, -3), so both sides should be the square
        // root of 34, about 5.831.
        EXPECT_NEAR(v1.nx * v1.x + v1.ny * v1.y + v1.nz * v1.z, std::sqrt(v1.x * v1.x + v1.y * v1.y + v1.z * v1.z),
                    1e-4);
    }
}

TEST(BuildEntityFromMD2, VertexAtTheOriginGetsAZeroNormal) {
    Md2Spec s = TetraSpec();  // vertex 0 of frame 0 is at the origin
    ModelMD2 model;
    ASSERT_TRUE(Load(model, MakeMd2(s)));
    RecordingScene scene;
    Entity *mesh = nullptr, *body = nullptr;
    Vec3 centre{};
    ASSERT_TRUE(BuildEntityFromMD2Model(&scene, mesh, body, model, 1.0f, centre));
    const SceneVertex& v = scene.Find(mesh)->vertices[0];
    // The direction from the origin to itself has length 0, and dividing by it would put NaN into
    // the mesh; the builder must give zeros instead.
    EXPECT_EQ(v.nx, 0.0f);
    EXPECT_EQ(v.ny, 0.0f);
    EXPECT_EQ(v.nz, 0.0f);
    EXPECT_EQ(v.colour, 0x00FFFFFFu);
}

// Every frame vertex, wherever it stands in a run of four, gets the bits of
// the unit direction worked one vertex at a time in floats: x*x + y*y, then
// + z*z, its square root, one division and three products; the zero normal
// where that length is zero, infinite or not a number.
TEST(BuildEntityFromMD2, NormalsHaveTheBitsOfTheOneByOneDirection) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The extreme values test the squares, not just the inputs. 1e-30 squared underflows to 0, so
    // a point away from the origin still gets the zero normal; 3e19 squared exceeds the largest
    // float and gives an infinite length, with the same result. The negative zeros show whether
    // signs are kept.
    const Vec3 points[] = {
        {0, 0, 0},          {-0.0f, 0, -0.0f}, {1, 2, 3},           {-3.5f, 0.25f, 7},     {1e-30f, 0, 0},
        {1e-45f, 1e-45f, 0}, {3e19f, 3e19f, 0}, {2e38f, 0, 0},       {inf, 0, 0},           {0, nan, 1},
        {-0.0f, 5, 0},      {0.1f, 0.2f, 0.3f}, {-1e20f, 1e-20f, 4}, {65536, -65536, 0.5f},
        // The sums in the other order give another length here.
        {1.19423461f, 0.0401572473f, -0.522142172f},
    };
    constexpr size_t kCount = sizeof points / sizeof points[0];
    ModelMD2 model;
    model.frames.resize(2);
    for (size_t f = 0; f < 2; ++f)
        for (size_t i = 0; i < kCount; ++i) {
            // Fifteen points make three runs of four and three left over. Shifting them by 3 moves
            // a point to another position within its run: point 3 stands last in the first run of
            // frame 0 and first in frame 1.
            const Vec3& p = points[(i + 3 * f) % kCount];  // each point at another place in frame 1
            model.frames[f].positions.push_back(p);
        }
    // The model is filled by hand because a file's byte coordinates cannot carry infinities or NaN
    // without special scales. One triangle and one texture coordinate complete it for the builder.
    model.triangles.push_back(MD2Triangle{{0, 1, 2}, {0, 0, 0}});
    model.texCoords.push_back(MD2TexCoord{0, 0});
    RecordingScene scene;
    Entity *mesh = nullptr, *body = nullptr;
    Vec3 centre{};
    ASSERT_TRUE(BuildEntityFromMD2Model(&scene, mesh, body, model, 1.0f, centre));
    const RecordingEntity* e = scene.Find(mesh);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f)
        for (size_t i = 0; i < kCount; ++i) {
            SCOPED_TRACE("frame " + std::to_string(f) + ", vertex " + std::to_string(i));
            const Vec3 p = model.frames[f].positions[i];
            // Being volatile, the sum is stored and read back as a float after each addition, so
            // no extra precision passes from one step to the next and the x and y squares are
            // added before z's.
            volatile float squares = p.x * p.x;
            squares = squares + p.y * p.y;
            squares = squares + p.z * p.z;
            const float length = std::sqrt(static_cast<float>(squares));
            float want[3] = {0, 0, 0};
            // A NaN length fails the first comparison and an infinite one fails isfinite, so both
            // keep the zeros set above.
            if (length > 0.0f && std::isfinite(length)) {
                const float inverse = 1.0f / length;
                want[0] = p.x * inverse, want[1] = p.y * inverse, want[2] = p.z * inverse;
            }
            const SceneVertex& v = e->frames[f][i];
            const float got[3] = {v.nx, v.ny, v.nz};
            // Comparing bytes tells -0.0 from 0.0, which EXPECT_EQ would treat as equal. The point
            // (-0.0, 5, 0) must keep a negative zero in its normal, while (-0.0, 0, -0.0) has
            // length 0 and must give positive zeros.
            EXPECT_EQ(std::memcmp(want, got, sizeof want), 0)
                << got[0] << " " << got[1] << " " << got[2] << " against " << want[0] << " " << want[1] << " "
                << want[2];
            const float position[3] = {v.x, v.y, v.z};
            // Positions are compared as bytes too, since a NaN coordinate is unequal to itself.
            // This relies on Vec3 being three floats with no padding.
            EXPECT_EQ(std::memcmp(position, &p, sizeof position), 0);
            EXPECT_EQ(v.colour, 0x00FFFFFFu);
            EXPECT_EQ(v.u, 0.0f);
            EXPECT_EQ(v.v, 0.0f);
        }
}

TEST(BuildEntityFromMD2, SceneRefusalsLeaveNothingBehind) {
    ModelMD2 model;
    ASSERT_TRUE(Load(model, MakeMd2(TetraSpec())));
    // Exactly one step is refused in each turn. The later the refusal, the more there is to undo:
    // when the ellipsoid fails, the mesh already exists and must be destroyed, and both slots must
    // still end up null.
    for (int which = 0; which < 3; ++which) {
        RecordingScene scene;
        scene.failCreateMesh = which == 0;
        scene.failFinish = which == 1;
        scene.failEllipsoid = which == 2;
        Entity *mesh = nullptr, *body = nullptr;
        Vec3 centre{};
        EXPECT_FALSE(BuildEntityFromMD2Model(&scene, mesh, body, model, 1.0f, centre)) << which;
        EXPECT_EQ(mesh, nullptr);
        EXPECT_EQ(body, nullptr);
        EXPECT_EQ(scene.LiveEntities(), 0) << which;
    }
}

}  // namespace
