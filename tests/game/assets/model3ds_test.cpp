// The 3DS reader: real third-party files against the independent assimp
// tool, the format's details on small fixtures, and malformed files that
// must each fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "AssimpInfo.h"
#include "ModelFixtures.h"
#include "game/assets/Model3ds.h"

namespace {

namespace fs = std::filesystem;

// Lets the fixtures below be read from memory, through the same walk over the chunks whichever way
// the bytes were made.
bool Load(Model3DS& m, const Bytes& b) {
    return m.LoadFromMemory(b.data(), b.size());
}

// Debian's assimp-testmodels ships these 3DS files; our reader must load each,
// and its faces must be the faces assimp imports (assimp unrolls them, three
// vertices a face, and splits objects by material).
TEST(Model3DS, RealFilesAgreeWithAssimp) {
    const fs::path dir = fs::path(AssimpModelsDir()) / "3DS";
    if (!fs::exists(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        // Extensions are compared in lower case so that files ending in ".3DS" are tested as well.
        for (char& c : ext) c = static_cast<char>(std::tolower(c));
        if (ext != ".3ds") continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++files;
        Model3DS model;
        ASSERT_TRUE(model.Load(path.c_str())) << model.Error();
        // The model keeps its counts beside the vectors; both must agree, since code may loop by
        // either one.
        EXPECT_EQ(model.meshCount, static_cast<int>(model.meshes.size()));
        EXPECT_EQ(model.materialCount, static_cast<int>(model.materials.size()));

        long faces = 0;
        // Collects each pairing of a mesh with a material that at least one of its faces uses. An
        // object with faces of materials 0 and 1 adds two pairs, matching the two meshes assimp
        // makes of it; repeated pairs are stored once, and an object without faces adds none.
        std::set<std::pair<size_t, uint32_t>> meshMaterialPairs;
        for (size_t i = 0; i < model.meshes.size(); ++i) {
            const Mesh3DS& mesh = model.meshes[i];
            EXPECT_EQ(mesh.faceCount, static_cast<int>(mesh.faces.size()));
            EXPECT_EQ(mesh.vertexCount, static_cast<int>(mesh.vertices.size()));
            faces += mesh.faceCount;
            for (const Face3DS& f : mesh.faces) meshMaterialPairs.insert({i, f.material});
        }
        AssimpFigures a = RunAssimpInfo(path);
        ASSERT_TRUE(a.ok) << "assimp info failed";
        EXPECT_EQ(faces, a.faces);
        EXPECT_EQ(3 * faces, a.vertices);
        EXPECT_EQ(static_cast<long>(meshMaterialPairs.size()), a.meshes);
        // assimp adds one default material to a file that has none.
        EXPECT_EQ(model.materialCount > 0 ? model.materialCount : 1, a.materials);
    }
    // Without this lower limit the test would pass on a directory where the loop found nothing to
    // load.
    EXPECT_GE(files, 9);
}

TEST(Model3DS, RealFileDetails) {
    // These are details that the comparison with assimp's figures does not reach: names, the
    // texture flag, the number of keyframe nodes and the last frame.
    const std::string path = AssimpModelsDir() + "/3DS/test1.3ds";
    if (!fs::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Model3DS model;
    ASSERT_TRUE(model.Load(path.c_str())) << model.Error();
    ASSERT_EQ(model.materialCount, 3);
    EXPECT_STREQ(model.materials[0].mapName, "IMAGE1.JPG");
    EXPECT_EQ(model.materials[0].hasTexture, 1);
    EXPECT_STREQ(model.meshes[0].name, "Box01");
    EXPECT_EQ(model.nodeCount, 9);
    EXPECT_EQ(model.lastFrame, 100);
}

TEST(Model3DS, GeometryMaterialsAndCoordinates) {
    // The quad uses "blue", the second material, so a correct lookup by name gives 1 and cannot be
    // mistaken for the default of 0.
    Bytes file = Main3ds(
        Material("red", 255, 0, 0, "RED.JPG") + Material("blue", 0, 0, 255) + QuadObject("quad", "blue") +
        Object("tri", VertexList({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) + FaceList({{0, 1, 2}}, FaceMaterial("none", {0})) +
                          TexCoordList({{0.25f, 0.75f}, {0, 0}, {1, 1}})));
    Model3DS m;
    ASSERT_TRUE(Load(m, file)) << m.Error();
    ASSERT_EQ(m.meshCount, 2);
    ASSERT_EQ(m.materialCount, 2);
    EXPECT_STREQ(m.materials[0].name, "red");
    EXPECT_EQ(m.materials[0].diffuse.r, 255);
    EXPECT_EQ(m.materials[0].ambient.r, 127);
    EXPECT_EQ(m.materials[0].specular.g, 255);
    EXPECT_STREQ(m.materials[0].mapName, "RED.JPG");
    EXPECT_EQ(m.materials[1].hasTexture, 0);

    const Mesh3DS& quad = m.meshes[0];
    EXPECT_STREQ(quad.name, "quad");
    // A face stores the position of its material in the model's list, not the name found in the
    // file.
    EXPECT_EQ(quad.faces[0].material, 1u);
    EXPECT_EQ(quad.faces[1].material, 1u);
    // The file's third axis becomes y: (1, 1, 0) in the file is (1, 0, 1).
    EXPECT_FLOAT_EQ(quad.vertices[2].x, 1.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].y, 0.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].z, 1.0f);

    const Mesh3DS& tri = m.meshes[1];
    // The file's (1, 2, 3) becomes (1, 3, 2): y and z change places with no change of sign,
    // whereas the MD2 reader negates its new z.
    EXPECT_FLOAT_EQ(tri.vertices[0].y, 3.0f);
    EXPECT_FLOAT_EQ(tri.vertices[0].z, 2.0f);
    // Index 0 is also the index of the first material, so a face with an unknown name cannot be
    // told from one that uses "red".
    EXPECT_EQ(tri.faces[0].material, 0u);  // an unknown material name gives 0
    EXPECT_EQ(tri.hasTexCoords, 1);
    EXPECT_FLOAT_EQ(tri.texCoords[0].u, 0.25f);
    EXPECT_FLOAT_EQ(tri.texCoords[0].v, 0.25f);  // v := 1 - v
}

TEST(Model3DS, FaceMaterialNamesAndColours) {
    // Two materials of one name: the later wins. A colour with a gamma copy
    // gives the first colour.
    Bytes twin = Chunk(0xAFFF, Chunk(0xA000, Str("twin")) + Colour(0xA020, 10, 20, 30, true));
    // The two materials named "twin" take indices 0 and 1, and the list names face 1 alone. That
    // separates the result of the lookup, 1, from the 0 of a face that no list mentions.
    Bytes file = Main3ds(Material("twin", 1, 1, 1) + twin +
                         Object("o", VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                         FaceList({{0, 1, 2}, {0, 2, 1}}, FaceMaterial("twin", {1}))));
    Model3DS m;
    ASSERT_TRUE(Load(m, file)) << m.Error();
    EXPECT_EQ(m.meshes[0].faces[0].material, 0u);  // named by no list
    EXPECT_EQ(m.meshes[0].faces[1].material, 1u);
    // The red value 10 comes from the first of the two colours in the chunk; the gamma copy after
    // it must not replace it.
    EXPECT_EQ(m.materials[1].diffuse.r, 10);
    EXPECT_EQ(m.materials[1].diffuse.b, 30);
    EXPECT_EQ(m.meshes[0].hasTexCoords, 0);
    EXPECT_TRUE(m.meshes[0].texCoords.empty());
}

TEST(Model3DS, MaterialsWithoutObjectsAndKeyframes) {
    // Builds a track chunk: a 14-byte header with the key count at byte 10, then for each key a
    // 16-bit frame number, 4 more bytes and its floats. A position key thus takes 18 bytes and a
    // rotation key, with an angle and an axis, 22.
    auto track = [](uint16_t id, const std::vector<std::pair<int, std::vector<float>>>& keys) {
        Bytes b = U16(0) + Bytes(8, 0) + U16(static_cast<uint32_t>(keys.size())) + U16(0);
        for (auto& k : keys) {
            b = b + U16(k.first) + Bytes(4, 0);
            for (float f : k.second) b = b + F32(f);
        }
        return Chunk(id, b);
    };
    Bytes node = Chunk(0xB010, Str("node") + U16(0) + U16(0) + U16(0xFFFF)) + Chunk(0xB013, Floats({1, 2, 3})) +
                 track(0xB020, {{0, {1, 2, 3}}}) + track(0xB021, {{0, {0.5f, 0, 0, -1}}, {10, {0.25f, 0, 0, -1}}}) +
                 track(0xB022, {});
    // The second argument adds the keyframe part next to the materials. The file has no objects,
    // which is valid: it must load with zero meshes.
    Bytes file = Main3ds(Material("m", 1, 2, 3), Chunk(0xB008, U32(0) + U32(77)) + Chunk(0xB002, node));
    Model3DS m;
    ASSERT_TRUE(Load(m, file)) << m.Error();
    EXPECT_EQ(m.meshCount, 0);
    EXPECT_EQ(m.materialCount, 1);
    EXPECT_EQ(m.lastFrame, 77);
    ASSERT_EQ(m.nodeCount, 1);
    const KeyframeNode3DS& n = m.nodes[0];
    EXPECT_STREQ(n.name, "node");
    ASSERT_EQ(n.positionKeyCount, 1);
    // Position keys get the same exchange of y and z as vertices, so (1, 2, 3) is read as (1, 3,
    // 2).
    EXPECT_FLOAT_EQ(n.positionKeys[0].y, 3.0f);
    EXPECT_FLOAT_EQ(n.positionKeys[0].z, 2.0f);
    ASSERT_EQ(n.rotationKeyCount, 2);
    EXPECT_FLOAT_EQ(n.rotationKeys[0].angle, 0.5f - 1.57f);
    // Angles add up from key to key, with the file's sign turned: the first is 0.5 - 1.57 = -1.07,
    // and the second takes off 0.25 more to reach -1.32. A key's angle therefore depends on all
    // keys before it.
    EXPECT_FLOAT_EQ(n.rotationKeys[1].angle, (0.5f - 1.57f) - 0.25f);
    EXPECT_FLOAT_EQ(n.rotationKeys[1].x, 0.0f);
    // The axis (0, 0, -1) in the file has y and z exchanged and is then negated, which gives (0,
    // 1, 0).
    EXPECT_FLOAT_EQ(n.rotationKeys[1].y, 1.0f);
    EXPECT_FLOAT_EQ(n.rotationKeys[1].z, 0.0f);
    EXPECT_EQ(n.rotationKeys[1].frame, 10);
    // A track with no keys is valid and must not make the load fail.
    EXPECT_EQ(n.scaleKeyCount, 0);
}

TEST(Model3DS, UnknownChunksAndSlackAreSkipped) {
    // An unknown chunk anywhere, and a vertex list carrying bytes after its
    // data, leave the rest of the walk in step.
    Bytes vertices = Chunk(0x4110, U16(1) + Floats({1, 2, 3}) + Bytes(10, 0xEE));
    // The vertex chunk's length covers its ten extra bytes, so the reader must go on from the
    // chunk's stated end and not from where the data stopped. Otherwise it would take those bytes
    // for the next chunk's header and miss the face list.
    Bytes file = Main3ds(Chunk(0x1234, Bytes(40, 0xAB)) +
                         Object("o", Chunk(0x9999, Bytes(3, 1)) + vertices + FaceList({{0, 0, 0}})));
    Model3DS m;
    ASSERT_TRUE(Load(m, file)) << m.Error();
    ASSERT_EQ(m.meshCount, 1);
    EXPECT_EQ(m.meshes[0].vertexCount, 1);
    EXPECT_EQ(m.meshes[0].faceCount, 1);
}

TEST(Model3DS, MissingFileLeavesTheModelEmpty) {
    Model3DS m;
    EXPECT_FALSE(m.Load("/nonexistent/model.3ds"));
    EXPECT_FALSE(m.Error().empty());
    EXPECT_EQ(m.meshCount, 0);
    // A null path must be refused like a missing file.
    EXPECT_FALSE(m.Load(nullptr));
}

// A well-formed file to break: one material, one object with everything.
Bytes GoodFile() {
    return Main3ds(Material("mat", 10, 20, 30, "MAP.JPG") + QuadObject("quad", "mat"));
}

// Every prefix of a good file is a truncated file; each must fail.
TEST(Model3DS, TruncatedAtEveryByteFails) {
    const Bytes good = GoodFile();
    // One model is used throughout, and it holds a mesh when the first cut is tried. The checks in
    // the loop therefore show that a failed load also clears what an earlier one left.
    Model3DS m;
    ASSERT_TRUE(Load(m, good));
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(Load(m, cut)) << "cut at " << n;
        EXPECT_EQ(m.meshCount, 0);
        EXPECT_TRUE(m.meshes.empty());
        EXPECT_FALSE(m.Error().empty());
    }
}

TEST(Model3DS, MalformedFilesFailCleanly) {
    // Wraps chunks in an otherwise valid object, so that a case fails because of the chunk under
    // test and not its surroundings.
    auto obj = [](const Bytes& meshChildren) { return Main3ds(Object("o", meshChildren)); };
    const Bytes tri = VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Bytes nested = Chunk(0x3D3D, {});
    // Ends with 41 chunks inside each other, all with correct lengths, so only a limit on depth
    // can refuse them. A reader that calls itself for each level needs such a limit to keep a file
    // from exhausting the stack.
    for (int i = 0; i < 40; ++i) nested = Chunk(0x3D3D, nested);
    const std::string longName(300, 'x');

    struct Case {
        const char* what;
        Bytes file;
    };
    // A chunk's length includes its own 6-byte header, so 0 and 5 are impossible and a reader that
    // trusted 0 would not move forward. The optional last argument of Chunk overrides the stated
    // length. Counts are checked against the bytes present: three rotation keys need 66 bytes
    // where 22 are given. As a signed 16-bit number, 0x8000 is -32768.
    const Case cases[] = {
        {"empty file", {}},
        {"five bytes", U8s({0x4D, 0x4D, 11, 0, 0})},
        {"main chunk length 0", Chunk(0x4D4D, Bytes(20, 0), 0)},
        {"main chunk length 5", Chunk(0x4D4D, Bytes(20, 0), 5)},
        {"main chunk length huge", Chunk(0x4D4D, Bytes(20, 0), 0xFFFFFFFFll)},
        {"main chunk longer than the file", Chunk(0x4D4D, Chunk(0x0002, U32(3)), 100)},
        {"child length 0", Chunk(0x4D4D, Chunk(0x3D3D, Bytes(6, 0), 0))},
        {"child length 5", Chunk(0x4D4D, Chunk(0x3D3D, Bytes(6, 0), 5))},
        {"child length huge", Chunk(0x4D4D, Chunk(0x3D3D, Bytes(6, 0), 0xFFFFFFF0ll))},
        {"child past its parent", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Str("a") + Bytes(20, 0), 40)))},
        {"slack too small for a header", Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Bytes(3, 0))},
        {"vertex count past the chunk", obj(Chunk(0x4110, U16(1000) + Floats({1, 2, 3})))},
        {"face count past the chunk", obj(tri + Chunk(0x4120, U16(500) + Bytes(8, 0)))},
        {"texture coordinate count past the chunk", obj(tri + Chunk(0x4140, U16(99) + Floats({0, 0})))},
        {"face material count past the chunk",
         obj(tri + FaceList({{0, 1, 2}}, Chunk(0x4130, Str("m") + U16(40) + U16(0))))},
        {"face index beyond the vertices", obj(tri + FaceList({{0, 1, 3}}))},
        {"faces without vertices", obj(FaceList({{0, 0, 0}}))},
        {"face material list naming a missing face", obj(tri + FaceList({{0, 1, 2}}, FaceMaterial("m", {1})))},
        {"fewer texture coordinates than vertices", obj(tri + TexCoordList({{0, 0}, {1, 1}}))},
        {"unterminated object name", Main3ds(Chunk(0x4000, Bytes{'a', 'b', 'c'}))},
        {"unterminated material name", Main3ds(Chunk(0xAFFF, Chunk(0xA000, Bytes(8, 'n'))))},
        {"unterminated map name", Main3ds(Chunk(0xAFFF, Chunk(0xA200, Chunk(0xA300, Bytes(4, 'm')))))},
        {"name longer than 255", Main3ds(Chunk(0xAFFF, Chunk(0xA000, Str(longName))))},
        {"colour cut off", Main3ds(Chunk(0xAFFF, Chunk(0xA020, Chunk(0x0011, U8s({1, 2})))))},
        {"vertex list outside an object", Main3ds(tri)},
        {"colour outside a material", Main3ds(Colour(0xA020, 1, 2, 3))},
        {"node header outside a node", Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB010, Str("n") + Bytes(6, 0))))},
        {"negative track key count",
         Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB002, Chunk(0xB020, U16(0) + Bytes(8, 0) + U16(0x8000) + U16(0) +
                                                                     Bytes(64, 0)))))},
        {"track keys past the chunk",
         Chunk(0x4D4D,
               Chunk(0xB000, Chunk(0xB002, Chunk(0xB021, U16(0) + Bytes(8, 0) + U16(3) + U16(0) + Bytes(22, 0)))))},
        {"frame range cut off", Chunk(0x4D4D, Chunk(0xB000, Chunk(0xB008, U32(1))))},
        {"nesting too deep", Chunk(0x4D4D, nested)},
    };
    for (const Case& c : cases) {
        Model3DS m;
        EXPECT_FALSE(Load(m, c.file)) << c.what;
        // All three counts must be 0, even in cases where some chunks were read correctly before
        // the bad one was met.
        EXPECT_EQ(m.meshCount, 0) << c.what;
        EXPECT_EQ(m.materialCount, 0) << c.what;
        EXPECT_EQ(m.nodeCount, 0) << c.what;
        EXPECT_FALSE(m.Error().empty()) << c.what;
    }
}

TEST(Model3DS, FailedLoadFromAFileEmptiesAModelThatHeldOne) {
    const fs::path dir = fs::temp_directory_path() / ("model3ds_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string good = (dir / "good.3ds").string(), bad = (dir / "bad.3ds").string();
    WriteFile(good, GoodFile());
    Bytes broken = GoodFile();
    // Removing three bytes leaves the outer chunk's stated length pointing past the end of the
    // file, so the load fails although nearly all of the content is there.
    broken.resize(broken.size() - 3);
    WriteFile(bad, broken);
    Model3DS m;
    EXPECT_TRUE(m.Load(good.c_str()));
    EXPECT_EQ(m.meshCount, 1);
    // The model still holds the good file's mesh and material at this point; the failed load must
    // leave it empty, not with the old contents or a mixture of the two.
    EXPECT_FALSE(m.Load(bad.c_str()));
    EXPECT_EQ(m.meshCount, 0);
    EXPECT_TRUE(m.materials.empty());
    fs::remove_all(dir);
}

}  // namespace
