// The two 3DS builders over a recording scene: the object mesh entity and the
// level mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ModelFixtures.h"
#include "RecordingScene.h"
#include "game/assets/LevelMeshBuilder.h"
#include "game/assets/Model3ds.h"
#include "game/assets/ObjectMeshBuilder.h"

namespace {

namespace fs = std::filesystem;

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a model. A failed load is recorded as a test failure and the model is
// still handed on.
Model3DS Loaded(const Bytes& b) {
    Model3DS m;
    EXPECT_TRUE(m.LoadFromMemory(b.data(), b.size())) << m.Error();
    return m;
}

// Two quads (4 vertices each) of material "shared", one triangle of "other".
Bytes TwoObjectsOneMaterial() {
    // The third argument of QuadObject leaves out the texture coordinates of object b. The number
    // in a FaceMaterial list is a face index within its object, so {0} gives object c's only face
    // to "other".
    return Main3ds(
        Material("shared", 255, 0, 0) + Material("other", 0, 255, 0) + Material("unused", 1, 2, 3) +
        QuadObject("a", "shared") + QuadObject("b", "shared", false) +
        Object("c", VertexList({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}) + FaceList({{0, 1, 2}}, FaceMaterial("other", {0}))));
}

TEST(BuildEntityFrom3DS, OneGroupPerMaterialWithOffsetsAndReversedCorners) {
    RecordingScene scene;
    Entity* slot = nullptr;
    ASSERT_TRUE(BuildEntityFromModel(&scene, slot, Loaded(TwoObjectsOneMaterial()), 3.0f));
    RecordingEntity* e = scene.Find(slot);
    ASSERT_NE(e, nullptr);
    // The vertices of all objects go into one list in file order: a takes 0 to 3, b takes 4 to 7
    // and c takes 8 to 10.
    ASSERT_EQ(e->vertices.size(), 11u);
    // Three materials are defined but only two are used by a face, so "unused" must not produce an
    // empty group.
    ASSERT_EQ(e->groups.size(), 2u);
    // Both quads land in the one group. A quad's faces (0, 1, 2) and (0, 2, 3) become 2, 1, 0 and
    // 3, 2, 0 when reversed; object b's are the same with 4 added.
    EXPECT_EQ(e->groups[0].name, "shared");
    // Object b's first vertex is index 4: the vertex count of object a.
    EXPECT_EQ(e->groups[0].indices, (std::vector<int>{2, 1, 0, 3, 2, 0, 6, 5, 4, 7, 6, 4}));
    EXPECT_EQ(e->groups[1].name, "other");
    EXPECT_EQ(e->groups[1].indices, (std::vector<int>{10, 9, 8}));
    EXPECT_NEAR(e->groups[0].diffuse[0], 1.0f, 1e-6);
    // Colour bytes are divided by 255, so an ambient byte of 127 becomes about 0.498.
    EXPECT_NEAR(e->groups[0].ambient[0], 127 / 255.0f, 1e-6);
    EXPECT_NEAR(e->groups[0].specular[1], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(e->groups[0].specular[3], 100.0f);
    EXPECT_TRUE(e->finished);
    // The normal is the position itself; objects without coordinates get 0, 0.
    const SceneVertex& v = e->vertices[2];
    // No normalising takes place in this builder, unlike the MD2 one: vertex 2 is at (1, 0, 1), so
    // its normal has length 1.414.
    EXPECT_FLOAT_EQ(v.nx, v.x);
    EXPECT_FLOAT_EQ(v.ny, v.y);
    EXPECT_FLOAT_EQ(v.nz, v.z);
    // The reader has already turned v into 1 - v, so the quad's corner with v = 1 in the file
    // arrives here as 0.
    EXPECT_FLOAT_EQ(e->vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(e->vertices[2].v, 0.0f);
    EXPECT_FLOAT_EQ(e->vertices[6].u, 0.0f);
    EXPECT_FLOAT_EQ(e->vertices[6].v, 0.0f);
    // Reset and then the build scale, as the last calls.
    ASSERT_GE(e->calls.size(), 2u);
    // The order matters: a reset that came after the scale would undo it.
    EXPECT_EQ(e->calls[e->calls.size() - 2], "ResetTransform");
    EXPECT_EQ(e->calls.back(), "Scale 3 3 3 0");
}

TEST(BuildEntityFrom3DS, FacesOfNoMaterialAreInNoGroupButInTheHull) {
    // The file defines no material at all, so the name "none" matches nothing. The faces are then
    // in no group, yet the vertices must be kept and the mesh must still be finished.
    Bytes file = Main3ds(QuadObject("a", "none"));
    RecordingScene scene;
    Entity* slot = nullptr;
    ASSERT_TRUE(BuildEntityFromModel(&scene, slot, Loaded(file), 1.0f));
    RecordingEntity* e = scene.Find(slot);
    EXPECT_TRUE(e->groups.empty());
    EXPECT_EQ(e->vertices.size(), 4u);
    EXPECT_TRUE(e->finished);
}

TEST(BuildEntityFrom3DS, MissingEmptyOrRefusedModelsBuildNothing) {
    // The process id in the directory name keeps test runs that happen at the same time from
    // overwriting each other's files.
    const fs::path dir = fs::temp_directory_path() / ("builders_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string empty = (dir / "empty.3ds").string(), noVerts = (dir / "novertices.3ds").string(),
                      broken = (dir / "broken.3ds").string(), good = (dir / "good.3ds").string();
    WriteFile(empty, {});
    WriteFile(noVerts, Main3ds(Material("m", 1, 1, 1)));
    Bytes cut = TwoObjectsOneMaterial();
    cut.resize(cut.size() / 2);
    WriteFile(broken, cut);
    WriteFile(good, TwoObjectsOneMaterial());
    struct Case {
        const char* what;
        std::string path;
        bool failMesh, failFinish;
    };
    // The first four cases fail before or while the model is read, or for want of vertices. The
    // last two use a good file, so there the failure can come only from the scene.
    const Case cases[] = {
        {"missing file", (dir / "missing.3ds").string(), false, false},
        {"empty file", empty, false, false},
        {"model without vertices", noVerts, false, false},
        {"truncated file", broken, false, false},
        {"scene refuses the mesh", good, true, false},
        {"scene refuses the hull", good, false, true},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        scene.failCreateMesh = c.failMesh;
        scene.failFinish = c.failFinish;
        // The slot begins with a non-null address that nobody follows, so the null found
        // afterwards must have been written by the builder.
        Entity* slot = reinterpret_cast<Entity*>(1);
        EXPECT_FALSE(BuildEntityFrom3DS(&scene, slot, c.path.c_str(), 1.0f)) << c.what;
        EXPECT_EQ(slot, nullptr) << c.what;
        // When the hull is refused the mesh has already been created, so the builder has to
        // destroy it before returning false.
        EXPECT_EQ(scene.LiveEntities(), 0) << c.what;
    }
    RecordingScene scene;
    Entity* slot = nullptr;
    // The same good file builds once the scene refuses nothing, which shows that the two scene
    // cases above did not fail because of the file. The checks in this test are all EXPECTs, so
    // the directory is removed even after a failure.
    EXPECT_TRUE(BuildEntityFrom3DS(&scene, slot, good.c_str(), 1.0f));
    fs::remove_all(dir);
}

TEST(BuildLevelMeshFrom3DS, GroupsColoursTexturesAndCollision) {
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    // Three kinds of material are covered: one with its own map, one without a map that falls back
    // to the default texture, and one that no face uses although it names a map.
    Bytes file = Main3ds(Material("mapped", 255, 255, 255, "wall.jpg") + Material("plain", 0, 0, 255) +
                         Material("unused", 9, 9, 9, "missing.jpg") + QuadObject("a", "mapped") +
                         QuadObject("b", "plain", false));
    // The default texture is passed as a complete path and used unchanged, while the prefix is
    // joined only to map names from the file.
    ASSERT_TRUE(BuildLevelMeshFromModel(&scene, slot, Loaded(file), "Textures/default.jpg", "Textures/", 5.0f));
    ASSERT_EQ(scene.levelMeshes.size(), 1u);
    RecordingLevelMesh* m = scene.levelMeshes[0].get();
    EXPECT_EQ(slot, m);
    EXPECT_FLOAT_EQ(m->scale.x, 5.0f);
    EXPECT_FLOAT_EQ(m->scale.z, 5.0f);
    EXPECT_FLOAT_EQ(m->position.x, 0.0f);
    ASSERT_EQ(m->groups.size(), 2u);
    EXPECT_EQ(m->groups[0].name, "mapped");
    EXPECT_EQ(m->groups[0].texture, "Textures/wall.jpg");  // prefix and map name, no separator added
    EXPECT_EQ(m->groups[1].name, "plain");
    EXPECT_EQ(m->groups[1].texture, "Textures/default.jpg");
    EXPECT_EQ(m->groups[1].indices, (std::vector<int>{6, 5, 4, 7, 6, 4}));
    EXPECT_NEAR(m->groups[1].diffuse[2], 1.0f, 1e-6);
    // The unused material has no group and is skipped: no texture call.
    EXPECT_EQ(m->textureCalls, (std::vector<std::string>{"mapped", "plain"}));
    // Collision data is built exactly once for the whole mesh, not once for each group.
    EXPECT_EQ(m->collisionBuilds, 1);
    // Object b has no texture coordinates: u = v = 0.
    EXPECT_FLOAT_EQ(m->vertices[6].u, 0.0f);
    EXPECT_FLOAT_EQ(m->vertices[6].v, 0.0f);
}

TEST(BuildLevelMeshFrom3DS, FaceNormalsLastFaceWinsAndDegenerateGivesZero) {
    // Quad faces (0,1,2) and (0,2,3) in the file's xy plane: the scene's xz
    // plane. Then one degenerate face whose corners coincide.
    Bytes file = Main3ds(Material("m", 1, 1, 1) + QuadObject("q", "m") +
                         Object("d", VertexList({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {7, 7, 7}}) +
                                         FaceList({{0, 1, 2}}, FaceMaterial("m", {0}))));
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    ASSERT_TRUE(BuildLevelMeshFromModel(&scene, slot, Loaded(file), "d.jpg", "T/", 1.0f));
    RecordingLevelMesh* m = scene.levelMeshes[0].get();
    // n = normalize(Pa - Pb) x normalize(Pc - Pb), not normalised again:
    // vertex 1 only belongs to face (0, 1, 2), whose edges at b meet at a
    // right angle (|n| = 1); vertices 0, 2 and 3 end with face (0, 2, 3),
    // whose edges at b meet at 45 degrees (|n| = sin 45).
    const float expected[4] = {0.70710677f, 1.0f, 0.70710677f, 0.70710677f};
    // Only the size of y is compared, because its sign depends on the winding of the face. The x
    // and z parts must vanish since the quad lies flat in the scene's xz plane.
    for (int i = 0; i < 4; ++i) {
        const SceneVertex& v = m->vertices[i];
        EXPECT_NEAR(v.nx, 0.0f, 1e-6) << i;
        EXPECT_NEAR(std::fabs(v.ny), expected[i], 1e-6) << i;
        EXPECT_NEAR(v.nz, 0.0f, 1e-6) << i;
    }
    // Vertices 4 to 6 are the three coinciding corners of object d. Their edges have length 0, and
    // normalising those without a check would give 0 / 0, a NaN, where a zero normal is expected.
    for (int i = 4; i < 7; ++i) {
        const SceneVertex& v = m->vertices[i];
        EXPECT_FALSE(std::isnan(v.nx) || std::isnan(v.ny) || std::isnan(v.nz)) << i;
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 0.0f);
    }
    // A vertex of no face keeps the default normal.
    EXPECT_EQ(m->vertices[7].nz, -1.0f);
}

TEST(BuildLevelMeshFrom3DS, NoMaterialsGivesVerticesOnly) {
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    // The quad's material "x" is not defined, so its faces belong to no group and their normals
    // are not worked out. Even vertex 0, which both faces share, keeps the default normal z of -1.
    ASSERT_TRUE(BuildLevelMeshFromModel(&scene, slot, Loaded(Main3ds(QuadObject("q", "x"))), "d.jpg", "T/", 1.0f));
    RecordingLevelMesh* m = scene.levelMeshes[0].get();
    EXPECT_TRUE(m->groups.empty());
    EXPECT_EQ(m->vertices.size(), 4u);
    EXPECT_EQ(m->vertices[0].nz, -1.0f);
}

TEST(BuildLevelMeshFrom3DS, FailuresAndTheOldMesh) {
    // The length is chosen between two limits: 250 characters pass the reader's limit of 255 for a
    // name, but with the nine of "Textures/" the path comes to 259, so the failure comes from the
    // builder and not from the file.
    const std::string longMap(250, 'm');
    // The failing member names the texture path that the scene should refuse, or is null if the
    // case fails for another reason. An empty default texture fails because the material has no
    // map of its own to use instead.
    struct Case {
        const char* what;
        Bytes file;
        const char* defaultTexture;
        const char* failing;
        bool failLevelMesh;
    };
    const Case cases[] = {
        {"texture does not load", Main3ds(Material("m", 1, 1, 1, "bad.jpg") + QuadObject("q", "m")), "d.jpg",
         "Textures/bad.jpg", false},
        {"empty default texture", Main3ds(Material("m", 1, 1, 1) + QuadObject("q", "m")), "", nullptr, false},
        {"texture path over 255 characters", Main3ds(Material("m", 1, 1, 1, longMap) + QuadObject("q", "m")), "d.jpg",
         nullptr, false},
        {"no vertices", Main3ds(Material("m", 1, 1, 1)), "d.jpg", nullptr, false},
        {"scene gives no level mesh", Main3ds(Material("m", 1, 1, 1) + QuadObject("q", "m")), "d.jpg", nullptr, true},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        // The null check is needed because a string cannot be made from a null pointer.
        if (c.failing) scene.failingTextures.insert(c.failing);
        // The slot holds an old mesh; it is destroyed in every case.
        LevelMesh* old = scene.CreateLevelMesh(0, nullptr, {}, {}, {});
        LevelMesh* slot = old;
        // Set only now, after the old mesh has been made; earlier, the scene would have refused
        // that one as well.
        scene.failLevelMesh = c.failLevelMesh;
        EXPECT_FALSE(BuildLevelMeshFromModel(&scene, slot, Loaded(c.file), c.defaultTexture, "Textures/", 5.0f))
            << c.what;
        EXPECT_TRUE(scene.levelMeshes[0]->destroyed) << c.what;
        // The old mesh is gone by now, so the slot must not go on pointing at it, whatever else
        // the failure leaves there.
        EXPECT_NE(slot, old) << c.what;
        // A build that fails must stop before the collision step, so no recorded mesh, old or new,
        // has any collision data.
        for (auto& m : scene.levelMeshes) EXPECT_EQ(m->collisionBuilds, 0) << c.what;
    }
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    EXPECT_FALSE(BuildLevelMeshFrom3DS(&scene, slot, "/nonexistent/level.3ds", "d.jpg", "Textures/", 5.0f));
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(scene.levelMeshes.empty());
}

TEST(BuildLevelMeshFrom3DS, SecondBuildReplacesTheFirst) {
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    // One constant model serves both builds, so the second result cannot depend on changes made by
    // the first.
    const Model3DS model = Loaded(Main3ds(Material("m", 1, 1, 1) + QuadObject("q", "m")));
    ASSERT_TRUE(BuildLevelMeshFromModel(&scene, slot, model, "d.jpg", "T/", 1.0f));
    LevelMesh* first = slot;
    ASSERT_TRUE(BuildLevelMeshFromModel(&scene, slot, model, "d.jpg", "T/", 1.0f));
    EXPECT_NE(slot, first);
    // The recording scene keeps a destroyed mesh's record, so the flag can still be read and the
    // second mesh cannot reuse the first one's address.
    EXPECT_TRUE(scene.levelMeshes[0]->destroyed);
    EXPECT_FALSE(scene.levelMeshes[1]->destroyed);
}

TEST(BuildLevelMeshFrom3DS, RealLevelGeometry) {
    const std::string path = "/usr/share/assimp/models/3DS/test1.3ds";
    if (!fs::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    RecordingScene scene;
    LevelMesh* slot = nullptr;
    ASSERT_TRUE(BuildLevelMeshFrom3DS(&scene, slot, path.c_str(), "d.jpg", "Textures/", 5.0f));
    RecordingLevelMesh* m = scene.levelMeshes[0].get();
    EXPECT_EQ(m->vertices.size(), 288u);
    size_t triangles = 0;
    // Three indices make one triangle. The sum over all groups equals the file's face count only
    // if no face is dropped and none is put into two groups.
    for (const RecordedGroup& g : m->groups) triangles += g.indices.size() / 3;
    EXPECT_EQ(triangles, 108u);  // every face of the file: assimp counts 108
    EXPECT_EQ(m->groups.size(), 3u);
    EXPECT_EQ(FindGroup(*m, "2 - Default")->texture, "Textures/IMAGE1.JPG");
}

}  // namespace
