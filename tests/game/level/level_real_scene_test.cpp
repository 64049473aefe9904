// The builders and the level file reader on the real back end: a renderer on
// real GL (SDL's offscreen driver), its scene on real Bullet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "EntityD3D.h"
#include "FifoProbe.h"
#include "LevelFixtures.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "game/assets/LevelMeshBuilder.h"
#include "game/assets/Md2Model.h"
#include "game/assets/ObjectMeshBuilder.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTitle[] = "BrakkaLevelSceneTest";

// A 2 x 2 BMP image, 24 bits.
Bytes SmallBmp() {
    Bytes pixels(16, 0x80);  // two rows of 6 bytes padded to 8
    return U8s({'B', 'M'}) + U32(54 + 16) + U32(0) + U32(54) + U32(40) + U32(2) + U32(2) + U16(1) + U16(24) + U32(0) +
           U32(16) + U32(2835) + U32(2835) + U32(0) + U32(0) + pixels;
}

// One window and one renderer for the whole suite; each test gets a new scene
// and its own working folder with the model files.
class RealScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        suiteDir_ = new fs::path(fs::temp_directory_path() / ("level_scene_" + std::to_string(::getpid())));
        fs::create_directories(*suiteDir_);
        oldDir_ = new fs::path(fs::current_path());
        fs::current_path(*suiteDir_);  // the renderer writes its log file here
        stage_ = new testsupport::RendererWindow(kTitle, 320, 240);
        renderer_ = &stage_->renderer;
        ready_ = stage_->Ready() && renderer_->CreateDrawer() == 1;
    }
    static void TearDownTestSuite() {
        renderer_->DestroyDrawer();
        delete stage_;
        std::error_code ec;
        fs::current_path(*oldDir_, ec);
        fs::remove_all(*suiteDir_, ec);
        delete suiteDir_;
        delete oldDir_;
    }

    void SetUp() override {
        ASSERT_TRUE(ready_) << "no renderer on the offscreen driver";
        dir_ = *suiteDir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_ / "Textures");
        fs::current_path(dir_);
        WriteFile("Textures/ground.bmp", SmallBmp());
        // The level: a 20 x 20 floor in the file's xy plane, its third axis up,
        // its faces counter-clockwise seen from above as exporters write them.
        WriteFile("level.3ds",
                  Main3ds(Material("ground", 128, 128, 128, "ground.bmp") +
                          Object("floor", VertexList({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}) +
                                              FaceList({{0, 1, 2}, {0, 2, 3}}, FaceMaterial("ground", {0, 1})) +
                                              TexCoordList({{0, 0}, {1, 0}, {1, 1}, {0, 1}}))));
        // A crate: a cube of side 2.
        WriteFile("crate.3ds",
                  Main3ds(Material("wood", 200, 100, 0) +
                          Object("crate", VertexList({{-1, -1, -1},
                                                      {1, -1, -1},
                                                      {1, 1, -1},
                                                      {-1, 1, -1},
                                                      {-1, -1, 1},
                                                      {1, -1, 1},
                                                      {1, 1, 1},
                                                      {-1, 1, 1}}) +
                                              FaceList({{0, 2, 1},
                                                        {0, 3, 2},
                                                        {4, 5, 6},
                                                        {4, 6, 7},
                                                        {0, 1, 5},
                                                        {0, 5, 4},
                                                        {1, 2, 6},
                                                        {1, 6, 5},
                                                        {2, 3, 7},
                                                        {2, 7, 6},
                                                        {3, 0, 4},
                                                        {3, 4, 7}},
                                                       FaceMaterial("wood", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})))));
        WriteFile("creature.md2", MakeMd2(TetraSpec()));
        ASSERT_EQ(renderer_->CreateScene(), 1);
        scene_ = renderer_->SceneObject;
        scene_->ResetWorld();
        scene_->SetGravity(0, -200.0f, 0);
    }
    void TearDown() override {
        if (!scene_) return;
        FreeLevelObjects();
        for (Entity* e : entities_) scene_->DestroyEntity(e);
        if (level_) scene_->DestroyLevelMesh(level_);
        renderer_->DestroyScene();
        fs::current_path(*suiteDir_);
    }

    static fs::path* suiteDir_;
    static fs::path* oldDir_;
    static testsupport::RendererWindow* stage_;
    static RendererD3D* renderer_;
    static bool ready_;
    fs::path dir_;
    Scene* scene_ = nullptr;
    LevelMesh* level_ = nullptr;
    std::vector<Entity*> entities_;
};
fs::path* RealScene::suiteDir_ = nullptr;
fs::path* RealScene::oldDir_ = nullptr;
testsupport::RendererWindow* RealScene::stage_ = nullptr;
RendererD3D* RealScene::renderer_ = nullptr;
bool RealScene::ready_ = false;

TEST_F(RealScene, LevelMeshCollidesAtItsScale) {
    ASSERT_TRUE(BuildLevelMeshFrom3DS(scene_, level_, "level.3ds", "Textures/ground.bmp", "Textures/", 5.0f));
    ASSERT_NE(level_, nullptr);
    EXPECT_EQ(level_->GetGroupCollisionMode("ground"), 0);
    // The floor lies at y = 0 and reaches 10 * 5 = 50 from the centre.
    Entity* hit = nullptr;
    double f = scene_->RayCast(&hit, Vec3{40, 10, 40}, Vec3{40, -10, 40});
    EXPECT_NEAR(f, 0.5, 0.01);
    f = scene_->RayCast(&hit, Vec3{60, 10, 0}, Vec3{60, -10, 0});
    EXPECT_GE(f, 1.2);
    // A missing texture fails the build.
    LevelMesh* other = nullptr;
    EXPECT_FALSE(BuildLevelMeshFrom3DS(scene_, other, "level.3ds", "x.bmp", "Nowhere/", 5.0f));
    scene_->DestroyLevelMesh(other);
}

TEST_F(RealScene, CrateFallsOntoTheLevel) {
    ASSERT_TRUE(BuildLevelMeshFrom3DS(scene_, level_, "level.3ds", "Textures/ground.bmp", "Textures/", 5.0f));
    Entity* crate = nullptr;
    ASSERT_TRUE(BuildEntityFrom3DS(scene_, crate, "crate.3ds", 1.0f));
    entities_.push_back(crate);
    EXPECT_EQ(crate->GetVertexCount(), 8);
    EXPECT_GE(crate->GetIndex(), 0);
    crate->ResetTransform();
    crate->Translate(0, 10, 0);
    crate->SetMass(2.0f, 1, 1, 1);
    for (int i = 0; i < 300; ++i) scene_->Step(0.05f);
    // It came to rest on the floor (its half height is 1). A body rebuilt by
    // Entity::Scale does not refresh Entity::Position; the body matrix tells
    // where it is.
    Vec3 angles;
    EXPECT_NEAR(crate->GetPositionAndRotation(&angles).y, 1.0f, 0.1f);
}

TEST_F(RealScene, AnimatedModelBuildsMeshAndBody) {
    const std::string sydney = "/usr/share/assimp/models/MD2/sydney.md2";
    if (!fs::exists(sydney)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Entity *mesh = nullptr, *body = nullptr;
    Vec3 centre{};
    ASSERT_TRUE(BuildEntityFromMD2(scene_, mesh, body, sydney.c_str(), 0.5f, centre));
    entities_.push_back(mesh);
    entities_.push_back(body);
    EXPECT_EQ(mesh->GetVertexCount(), 342);
    EXPECT_NE(mesh->GetIndex(), body->GetIndex());
    EXPECT_TRUE(mesh->AddAnimation(0, 197, "all"));
    EXPECT_TRUE(mesh->PlayAnimation("all"));
    for (int i = 0; i < 10; ++i) scene_->Step(0.05f);
}

TEST_F(RealScene, LevelFileBuildsAndFreesItsWorld) {
    LevelSpec s;
    s.geometry = "level.3ds";
    s.defaultTexture = "Textures/ground.bmp";
    s.groups = {
        {"Textures/ground.bmp",
         {{"crate.3ds", {1, 1, 1}, {0, 0.5f, 0}, {5, 3, 5}, 1}, {"crate.3ds", {1, 1, 1}, {0, 0, 0}, {-5, 1, -5}, 0}}},
        {"Textures/banana.jpg", {{"crate.3ds", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 2, 0}, 2}}}};
    s.creatures = {{"Textures/ground.bmp", {1, 1, 1}, 0, 7, {{"creature.md2", {1, 1, 1}, {0, 0, 0}, {10, 5, 10}}}}};
    WriteFile("level.bkl", MakeLevel(s));
    ASSERT_TRUE(LoadLevelFileWith("level.bkl", scene_, renderer_)) << LevelFileError();
    EXPECT_EQ(BananaTotal, 1u);
    EXPECT_EQ(BananaGroup, 1u);
    LevelWorld& w = *CurrentWorld;
    ASSERT_NE(w.levelMesh, nullptr);
    WorldObject& movable = *w.objectGroups[0]->objects[0];
    for (int i = 0; i < 200; ++i) scene_->Step(0.05f);
    // The movable crate fell to the floor (its half height 1); the static one stayed.
    Vec3 angles;
    EXPECT_NEAR(movable.mesh->GetPositionAndRotation(&angles).y, 1.0f, 0.3f);
    EXPECT_NEAR(w.objectGroups[0]->objects[1]->mesh->GetPositionAndRotation(&angles).y, 1.0f, 1e-4f);
    FreeLevelObjects();
    EXPECT_EQ(CurrentWorld, nullptr);
}

// Models that span no volume (a sign, a decal, a one-quad marker, a single
// triangle) load, and their bodies hold what falls on them.
TEST_F(RealScene, FlatAndTinyModelsLoadWithBodiesThatHoldWhatFallsOnThem) {
    // In the file's xy plane: flat on the scene's ground plane.
    WriteFile("quad.3ds", Main3ds(Material("sign", 1, 2, 3) + QuadObject("sign", "sign")));
    WriteFile("triangle.3ds",
              Main3ds(Material("m", 1, 2, 3) + Object("t", VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                               FaceList({{0, 1, 2}}, FaceMaterial("m", {0})))));
    WriteFile("marker.3ds", Main3ds(Material("m", 1, 2, 3) + Object("p", VertexList({{0.5f, 0.5f, 0}}))));
    Md2Spec flat;
    flat.frames = {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}};
    flat.texCoords = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
    flat.triangles = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
    WriteFile("flat.md2", MakeMd2(flat));
    Md2Spec dot;
    dot.frames = {{{1, 1, 1}}};
    WriteFile("dot.md2", MakeMd2(dot));

    struct Case {
        const char* file;
        float scale;       // the placed scale
        bool holdsACrate;  // wide enough for a crate of side 2 to rest on
    };
    const Case cases[] = {
        {"quad.3ds", 4.0f, true}, {"triangle.3ds", 6.0f, true}, {"marker.3ds", 1.0f, false},
        {"flat.md2", 1.0f, true}, {"dot.md2", 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Entity* mesh = nullptr;
        Entity* body = nullptr;
        std::string why;
        const bool md2 = std::string(c.file).find(".md2") != std::string::npos;
        if (md2) {
            Vec3 centre{};
            ASSERT_TRUE(BuildEntityFromMD2(scene_, mesh, body, c.file, 1.0f, centre, &why)) << why;
            entities_.push_back(body);
        } else {
            ASSERT_TRUE(BuildEntityFrom3DS(scene_, mesh, c.file, 1.0f, &why)) << why;
        }
        entities_.push_back(mesh);
        EXPECT_GE(mesh->GetIndex(), 0);
        if (!c.holdsACrate) continue;
        // The model placed static at height 5, scaled (its body is rebuilt from
        // the scaled points); a crate dropped onto its middle comes to rest on it.
        mesh->ResetTransform();
        mesh->Scale(c.scale, c.scale, c.scale);
        mesh->Translate(0, 5, 0);
        mesh->SetPhysicsMode(PhysicsStatic);
        mesh->SetMass(0.0f, 1, 1, 1);
        Entity* crate = nullptr;
        ASSERT_TRUE(BuildEntityFrom3DS(scene_, crate, "crate.3ds", 1.0f));
        entities_.push_back(crate);
        crate->ResetTransform();
        const float middle = md2 ? 2.0f : c.scale * 0.3f;
        crate->Translate(middle, 10, md2 ? -2.0f : middle);
        crate->SetMass(2.0f, 1, 1, 1);
        for (int i = 0; i < 200; ++i) scene_->Step(0.05f);
        Vec3 angles;
        EXPECT_NEAR(crate->GetPositionAndRotation(&angles).y, 6.0f, 0.2f);
        scene_->DestroyEntity(crate);
        entities_.pop_back();
        scene_->DestroyEntity(mesh);
        entities_.pop_back();
        if (md2) {
            scene_->DestroyEntity(body);
            entities_.pop_back();
        }
    }
}

// Two objects that share a material make one group whose faces stay on their
// own objects' vertices, however the scene offsets a group that grows.
TEST_F(RealScene, ObjectsSharingAMaterialKeepTheirOwnVertices) {
    WriteFile("pair.3ds", Main3ds(Material("m", 1, 2, 3) +
                                  Object("a", VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                  FaceList({{0, 1, 2}}, FaceMaterial("m", {0}))) +
                                  Object("b", VertexList({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}}) +
                                                  FaceList({{0, 1, 2}, {1, 3, 2}}, FaceMaterial("m", {0, 1})))));
    Entity* mesh = nullptr;
    std::string why;
    ASSERT_TRUE(BuildEntityFrom3DS(scene_, mesh, "pair.3ds", 1.0f, &why)) << why;
    entities_.push_back(mesh);
    const auto& groups = static_cast<EntityD3D*>(mesh)->groups;
    ASSERT_EQ(groups.size(), 1u);
    // Corners reversed (c, b, a); object b's vertices start at 3.
    EXPECT_EQ(groups[0].indices, (std::vector<int>{2, 1, 0, 5, 4, 3, 5, 6, 4}));
}

// A level whose texture cannot be read fails with the texture's name and the
// reason: a material whose map names no file (its path is the bare folder),
// a missing file, a FIFO.
TEST_F(RealScene, LevelTextureThatCannotBeReadFailsTheLevelWithItsName) {
    WriteFile("nameless.3ds",
              Main3ds(Chunk(0xAFFF, Chunk(0xA000, Str("plain")) + Chunk(0xA200, Chunk(0xA300, Str("")))) +
                      QuadObject("ground", "plain")));
    WriteFile("snowy.3ds", Main3ds(Material("snow", 250, 250, 250, "snow.jpg") + QuadObject("ground", "snow")));
    FifoProbe fifo("Textures/fifo.bmp");
    ASSERT_TRUE(fifo.Made());
    WriteFile("fifo.3ds", Main3ds(Material("pipe", 1, 2, 3, "fifo.bmp") + QuadObject("ground", "pipe")));
    struct Case {
        const char* geometry;
        const char* expected;
    };
    const Case cases[] = {
        {"nameless.3ds", "texture \"Textures/\" of material \"plain\" did not load: \"Textures/\" is a folder"},
        {"snowy.3ds",
         "texture \"Textures/snow.jpg\" of material \"snow\" did not load: cannot open "
         "\"Textures/snow.jpg\": No such file or directory (level geometry \"snowy.3ds\")"},
        {"fifo.3ds",
         "texture \"Textures/fifo.bmp\" of material \"pipe\" did not load: \"Textures/fifo.bmp\" is "
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        LevelSpec s;
        s.geometry = c.geometry;
        s.defaultTexture = "Textures/ground.bmp";
        WriteFile("level.bkl", MakeLevel(s));
        bool ok = true;
        EXPECT_TRUE(fifo.ReturnsWithoutBlocking([&] { ok = LoadLevelFileWith("level.bkl", scene_, renderer_); }))
            << "the texture reader blocked";
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(LevelFileError()).find(c.expected), std::string::npos) << LevelFileError();
        FreeLevelObjects();
    }
}

}  // namespace
