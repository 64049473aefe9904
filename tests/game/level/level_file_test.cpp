// The level file reader over a recording renderer and scene, with real model
// files written to a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "FifoProbe.h"
#include "LevelFixtures.h"
#include "RecordingScene.h"
#include "game/assets/Md2Model.h"
#include "game/assets/Model3ds.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/Creatures.h"
#include "game/play/PlayState.h"
#include "platform/crt/crt_rand.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder with one good file of each model type and a renderer that records what
// the loader asks of it. The loader leaves its result in globals such as CurrentWorld, which
// outlive a test, so the fixture also has to free them.
class LevelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders apart when several test processes
        // run at the same time.
        dir_ = fs::temp_directory_path() / ("level_file_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        geometry_ = Path("level.3ds");
        WriteFile(geometry_, Main3ds(Material("ground", 10, 20, 30) + QuadObject("floor", "ground")));
        box_ = Path("box.3ds");
        WriteFile(box_, Main3ds(Material("wood", 200, 100, 0) + QuadObject("crate", "wood")));
        creature_ = Path("creature.md2");
        WriteFile(creature_, MakeMd2(TetraSpec()));
    }
    void TearDown() override {
        // The loaded level points into renderer_, which is destroyed after TearDown, so it has to
        // be freed while that member still exists.
        FreeLevelObjects();
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes over the same level.bkl on each call, so a test can load many levels in a row. The
    // reader frees the level before; the reason for a false result is in LevelFileError().
    bool Load(const Bytes& level) {
        const std::string path = Path("level.bkl");
        WriteFile(path, level);
        return LoadLevelFileWith(path.c_str(), &renderer_.scene, &renderer_);
    }
    // The smallest level that loads: all lists stay empty, so the file holds the two names, zero
    // counts, the start and the heading.
    LevelSpec Minimal() const {
        LevelSpec s;
        s.geometry = geometry_;
        return s;
    }
    // Level code holds plain Entity pointers; this finds the record behind one, where mass,
    // physics mode and transform can be checked. Records stay available after the entity is
    // destroyed.
    RecordingEntity* Rec(const Entity* e) { return renderer_.scene.Find(e); }

    fs::path dir_;
    std::string geometry_, box_, creature_;
    RecordingRenderer renderer_;
};

TEST_F(LevelFileTest, NamesOnlyGiveAWorldWithItsLevelMesh) {
    // A value planted to show that a level without bananas resets BananaTotal but leaves
    // BananaGroup alone.
    BananaGroup = 4;
    ASSERT_TRUE(Load(MakeLevel(Minimal()))) << LevelFileError();
    ASSERT_NE(CurrentWorld, nullptr);
    ASSERT_NE(CurrentCamera, nullptr);
    EXPECT_EQ(CurrentWorld->renderer, &renderer_);
    EXPECT_STREQ(CurrentWorld->geometryFile, geometry_.c_str());
    EXPECT_STREQ(CurrentWorld->defaultTextureFile, "Textures/default.jpg");
    ASSERT_EQ(renderer_.scene.levelMeshes.size(), 1u);
    RecordingLevelMesh* mesh = renderer_.scene.levelMeshes[0].get();
    EXPECT_EQ(CurrentWorld->levelMesh, mesh);
    // The file holds no scale for the level geometry; the factor 5 comes from the loader.
    EXPECT_FLOAT_EQ(mesh->scale.x, 5.0f);
    // The material "ground" names no texture map, so its group falls back to the level's default
    // texture.
    EXPECT_EQ(mesh->groups[0].texture, "Textures/default.jpg");
    EXPECT_EQ(mesh->collisionBuilds, 1);
    for (int i = 0; i < kMaxObjectGroups; ++i) {
        EXPECT_EQ(CurrentWorld->objectGroups[i], nullptr);
        EXPECT_EQ(CurrentWorld->creatureGroups[i], nullptr);
    }
    EXPECT_EQ(BananaTotal, 0u);
    EXPECT_EQ(BananaGroup, 4u);
    EXPECT_STREQ(LevelFileError(), "");
}

TEST_F(LevelFileTest, GroupsObjectsPointsAndStartLandWhereTheFileSays) {
    // Components differ within most vectors, so a swapped axis or a field read out of order shows
    // up. The three objects share a model and differ in type: 0, 1 and an unknown 9.
    LevelSpec s = Minimal();
    s.groups = {{"Textures/crate.jpg",
                 {{box_, {2, 3, 4}, {0.1f, 0.2f, 0.3f}, {10, 20, 30}, 0},
                  {box_, {1, 1, 1}, {0, 0, 0}, {5, 6, 7}, 1},
                  {box_, {1, 1, 1}, {0, 0, 0}, {8, 9, 10}, 9}}}};
    s.pointsA = {{1, 2, 3}, {4, 5, 6}};
    s.pointsB = {{7, 8, 9}};
    s.start = {11, 12, 13};
    s.heading = 0.75f;
    s.creatures = {{"Textures/thing.jpg", {4, 5, 6}, 1, 7, {{creature_, {2, 3, 4}, {0.5f, 1.5f, 2.5f}, {-1, -2, -3}}}},
                   {"Textures/other.jpg", {1, 1, 1}, 0, 9, {{creature_, {1, 1, 1}, {0, 0, 0}, {3, 3, 3}}}}};
    ASSERT_TRUE(Load(MakeLevel(s))) << LevelFileError();
    LevelWorld& w = *CurrentWorld;

    ObjectGroup& g = *w.objectGroups[0];
    EXPECT_STREQ(g.textureFile, "Textures/crate.jpg");
    // Object groups take texture slots from 10 and creature groups from 20. As 11 object groups
    // are refused, the last one can reach slot 19 at most and the ranges do not meet.
    EXPECT_EQ(renderer_.drawer.textures[10], "Textures/crate.jpg");
    const WorldObject& a = *g.objects[0];
    EXPECT_STREQ(a.modelPath, box_.c_str());
    EXPECT_FLOAT_EQ(a.scale.y, 3.0f);
    EXPECT_FLOAT_EQ(a.rotation.z, 0.3f);
    EXPECT_FLOAT_EQ(a.position.x, 10.0f);
    EXPECT_EQ(a.kind, ObjectKind::Static);
    RecordingEntity* am = Rec(a.mesh);
    // A static object gets mode 0 and mass 0, while the movable one below gets mode 1 and mass 2.
    EXPECT_EQ(am->physicsMode, 0);
    EXPECT_FLOAT_EQ(am->mass[0], 0.0f);
    EXPECT_FLOAT_EQ(am->Position.z, 30.0f);
    EXPECT_FLOAT_EQ(am->scale.z, 4.0f);
    const WorldObject& b = *g.objects[1];
    EXPECT_EQ(b.kind, ObjectKind::Movable);
    EXPECT_EQ(Rec(b.mesh)->physicsMode, 1);
    EXPECT_FLOAT_EQ(Rec(b.mesh)->mass[0], 2.0f);
    const WorldObject& c = *g.objects[2];  // type 9: no physics set-up
    EXPECT_EQ(c.kind, ObjectKind::Static);
    // Mode 1 is what a new mesh has before any set-up, so together with the Static kind it shows
    // that type 9 left the physics untouched. A static object of type 0 would have mode 0.
    EXPECT_EQ(Rec(c.mesh)->physicsMode, 1);
    // The slot after the last object is null, so a walk over the group can stop there.
    EXPECT_EQ(g.objects[3], nullptr);

    ASSERT_NE(w.GetPointA(1), nullptr);
    EXPECT_FLOAT_EQ(w.GetPointA(1)->y, 5.0f);
    // Two points A were written, so index 2 is the first one past the end and gives null.
    EXPECT_EQ(w.GetPointA(2), nullptr);
    EXPECT_FLOAT_EQ(w.GetPointB(0)->z, 9.0f);
    EXPECT_FLOAT_EQ(w.startPosition.y, 12.0f);
    EXPECT_FLOAT_EQ(w.startHeading, 0.75f);

    // A creature group of a kind without behaviour: ghost meshes, bodies with
    // mass by the group's static-bodies value, the file's full transform.
    CreatureGroup& cg = *w.creatureGroups[0];
    EXPECT_EQ(cg.kind, 7u);
    EXPECT_EQ(cg.staticBodies, 1u);
    EXPECT_FLOAT_EQ(cg.groupVector.y, 5.0f);
    EXPECT_EQ(renderer_.drawer.textures[20], "Textures/thing.jpg");
    const WorldObject& cr = *cg.objects[0];
    EXPECT_EQ(cr.ai, nullptr);
    // Without a behaviour the model is built at scale 1 and the file's scale stays on the object.
    // With a behaviour it is the other way round, as the next test shows.
    EXPECT_FLOAT_EQ(cr.modelScale, 1.0f);
    EXPECT_FLOAT_EQ(cr.scale.z, 4.0f);
    EXPECT_FLOAT_EQ(cr.rotation.y, 1.5f);
    RecordingEntity* mesh = Rec(cr.mesh);
    RecordingEntity* body = Rec(cr.body);
    EXPECT_EQ(mesh->physicsMode, 2);
    // Mass 0 follows from the group's staticBodies of 1. The second group has 0 there, and its
    // body gets mass 2 below.
    EXPECT_FLOAT_EQ(body->mass[0], 0.0f);
    EXPECT_TRUE(body->frictionless);
    EXPECT_FLOAT_EQ(body->Position.x, -1.0f);
    EXPECT_FLOAT_EQ(body->Position.z, -3.0f);
    EXPECT_FLOAT_EQ(Rec(w.creatureGroups[1]->objects[0]->body)->mass[0], 2.0f);
}

// Creatures of the four kinds with a behaviour: the file's scale x builds the
// model (its body's radii scaled, nothing left on the object's own scale), the
// rotation's y is the heading the behaviour and the object turn to, the body
// stands at the file's position; every creature's mesh is frozen.
TEST_F(LevelFileTest, BehaviourCreaturesBuildAtTheirScaleAndFaceTheirHeading) {
    const uint32_t kinds[] = {CreatureKind::GrimVorlak, CreatureKind::BlueBot, CreatureKind::RedBot,
                              CreatureKind::Spider};
    for (uint32_t kind : kinds) {
        SCOPED_TRACE(kind);
        LevelSpec s = Minimal();
        // A group without behaviour first: the model at build scale 1.
        s.creatures = {
            {"Textures/ref.jpg", {1, 1, 1}, 0, 7, {{creature_, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}},
            {"Textures/c.jpg", {1, 1, 1}, 0, kind, {{creature_, {2, 3, 4}, {0.5f, 1.5f, 2.5f}, {-1, -2, -3}}}}};
        ASSERT_TRUE(Load(MakeLevel(s))) << LevelFileError();
        const WorldObject& ref = *CurrentWorld->creatureGroups[0]->objects[0];
        const WorldObject& cr = *CurrentWorld->creatureGroups[1]->objects[0];
        ASSERT_NE(cr.ai, nullptr);
        EXPECT_FLOAT_EQ(cr.modelScale, 2.0f);
        // The reference creature uses the same model at scale 1, so no radius has to be written
        // down here. Scale x is 2, so each of the three radii doubles; the file's 3 and 4 for y
        // and z have no effect.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Rec(cr.body)->radii[i], 2 * Rec(ref.body)->radii[i]) << i;
        EXPECT_FLOAT_EQ(cr.scale.x, 1.0f);
        EXPECT_FLOAT_EQ(cr.scale.y, 1.0f);
        EXPECT_FLOAT_EQ(cr.scale.z, 1.0f);
        // The file gives 0.5 and 2.5 for x and z, and both are dropped: such a creature turns
        // about y alone.
        EXPECT_FLOAT_EQ(cr.rotation.x, 0.0f);
        EXPECT_FLOAT_EQ(cr.rotation.y, 1.5f);
        EXPECT_FLOAT_EQ(cr.rotation.z, 0.0f);
        EXPECT_FLOAT_EQ(static_cast<const CreatureRecord*>(cr.ai)->heading, 1.5f);
        EXPECT_FLOAT_EQ(cr.position.x, -1.0f);
        EXPECT_FLOAT_EQ(Rec(cr.body)->Position.z, -3.0f);
        EXPECT_TRUE(Rec(cr.mesh)->frozen);
        // ref and cr refer into the level freed here, so nothing may use them after this call.
        FreeLevelObjects();
    }
}

TEST_F(LevelFileTest, TextureNamesGiveGroupsTheirKinds) {
    LevelSpec s = Minimal();
    // Type 1 alone would give a Movable object, so any other kind below comes from the group's
    // texture name.
    const LevelObject o{box_, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 1};
    s.groups = {{"Textures/goal.jpg", {o}},
                {"Textures/wall.jpg", {o}},
                {"Textures/scar.jpg", {o}},
                {"Textures/Goal.JPG", {o}},
                {"goal.jpgwall.jpg", {o}}};
    ASSERT_TRUE(Load(MakeLevel(s))) << LevelFileError();
    LevelWorld& w = *CurrentWorld;
    const WorldObject& goal = *w.objectGroups[0]->objects[0];
    EXPECT_EQ(goal.kind, ObjectKind::Goal);
    EXPECT_EQ(Rec(goal.mesh)->physicsMode, 2);
    // A goal gets ghost mode 2 and mass 0, although its type 1 would have given it mass 2.
    EXPECT_FLOAT_EQ(Rec(goal.mesh)->mass[0], 0.0f);
    const WorldObject& wall = *w.objectGroups[1]->objects[0];
    EXPECT_EQ(wall.kind, ObjectKind::Wall);
    EXPECT_EQ(Rec(wall.mesh)->physicsMode, 0);
    const WorldObject& car = *w.objectGroups[2]->objects[0];
    // "scar.jpg" makes a car because it contains "car.jpg"; the name is searched for, not compared
    // as a whole.
    EXPECT_EQ(car.kind, ObjectKind::Car);
    EXPECT_EQ(Rec(car.mesh)->physicsMode, 1);  // no change of mode
    // The car's mass of 5 replaces the 2 that a movable object gets.
    EXPECT_FLOAT_EQ(Rec(car.mesh)->mass[0], 5.0f);
    EXPECT_EQ(w.objectGroups[3]->objects[0]->kind, ObjectKind::Movable);  // the test is case-sensitive
    EXPECT_EQ(w.objectGroups[4]->objects[0]->kind, ObjectKind::Wall);     // both ran; the last kind stays
    EXPECT_EQ(Rec(w.objectGroups[4]->objects[0]->mesh)->physicsMode, 0);
}

TEST_F(LevelFileTest, BananasSpinByTheProcessGenerator) {
    LevelSpec s = Minimal();
    // The rotation of 9 on each axis has to vanish, since a banana's spin is drawn and not read
    // from the file.
    const LevelObject banana{box_, {2, 2, 2}, {9, 9, 9}, {1, 2, 3}, 2};
    // This crate sits between the banana groups to show that other objects draw no random numbers;
    // if it did, the third banana's spin would shift.
    const LevelObject crate{box_, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0};
    s.groups = {
        {"Textures/banana.jpg", {banana, banana}}, {"Textures/crate.jpg", {crate}}, {"Textures/banana2.jpg", {banana}}};
    const Bytes level = MakeLevel(s);

    // The loader draws from the process-wide generator. The test seeds it, makes the same draws
    // itself, then seeds it again so that the load starts from the same state.
    crt::srand(1234);
    float expected[3][3];
    for (auto& spin : expected) {
        // Each banana takes three draws in the order z, y, x, and the declarators run from left to
        // right, so they must stay in this order. y runs from 0 to 6.27, about a full turn in
        // radians; x and z stay below 1.
        float z = (crt::rand() % 100) * 0.01f, y = (crt::rand() % 628) * 0.01f, x = (crt::rand() % 100) * 0.01f;
        spin[0] = x, spin[1] = y, spin[2] = z;
    }
    crt::srand(1234);
    ASSERT_TRUE(Load(level)) << LevelFileError();
    EXPECT_EQ(BananaTotal, 3u);
    EXPECT_EQ(BananaGroup, 2u);  // the last group holding a banana
    const WorldObject* bananas[3] = {CurrentWorld->objectGroups[0]->objects[0],
                                     CurrentWorld->objectGroups[0]->objects[1],
                                     CurrentWorld->objectGroups[2]->objects[0]};
    for (int i = 0; i < 3; ++i) {
        const WorldObject& b = *bananas[i];
        EXPECT_EQ(b.kind, ObjectKind::Banana);
        EXPECT_FLOAT_EQ(b.rotation.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(b.rotation.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(b.rotation.z, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(b.scale.x, 2.0f);
        EXPECT_FLOAT_EQ(b.position.z, 3.0f);
        RecordingEntity* mesh = Rec(b.mesh);
        EXPECT_EQ(mesh->physicsMode, 2);
        EXPECT_FLOAT_EQ(mesh->Angles.y, expected[i][1]);
        EXPECT_FLOAT_EQ(mesh->Position.y, 2.0f);
    }
    // Another load from another generator state gives other spins; the
    // previous level is freed first.
    std::vector<Entity*> firstMeshes;
    // The mesh pointers are copied out before the second load, because that load frees the objects
    // that bananas points to.
    for (const WorldObject* b : bananas) firstMeshes.push_back(b->mesh);
    ASSERT_TRUE(Load(level)) << LevelFileError();
    for (Entity* e : firstMeshes) EXPECT_TRUE(Rec(e)->destroyed);
    // The generator is not seeded again, so this load goes on from where the nine draws of the
    // first one left it.
    EXPECT_NE(CurrentWorld->objectGroups[0]->objects[0]->rotation.y, expected[0][1]);
    // Still 3 and not 6: the count starts again with each load.
    EXPECT_EQ(BananaTotal, 3u);
}

TEST_F(LevelFileTest, StringsShareOneBuffer) {
    // "bigname.3ds" with its zero byte, then "ab" without one: the second is
    // "abgname.3ds". L = 0 repeats the string before.
    Bytes level = LevelString("bigname.3ds") + LevelString("ab", false);
    // The names are already stored in the world when the read fails at the missing group count,
    // and CurrentWorld stays set, so both can be checked after a failed load.
    ASSERT_FALSE(Load(level));  // the file ends after the names (and bigname.3ds does not exist)
    EXPECT_STREQ(CurrentWorld->geometryFile, "bigname.3ds");
    EXPECT_STREQ(CurrentWorld->defaultTextureFile, "abgname.3ds");

    const Bytes full = MakeLevel(Minimal());
    // Size of the two names with their length fields, so that tail begins at the object group
    // count and can follow other names.
    const size_t names = LevelString(geometry_).size() + LevelString("Textures/default.jpg").size();
    const Bytes tail(full.begin() + names, full.end());
    // Length 0 reads no bytes, so the buffer still holds the geometry path and that becomes the
    // default texture's name.
    ASSERT_TRUE(Load(LevelString(geometry_) + U32(0) + tail)) << LevelFileError();
    EXPECT_STREQ(CurrentWorld->defaultTextureFile, geometry_.c_str());
}

TEST_F(LevelFileTest, MissingFileAndEmptyGeometryFail) {
    EXPECT_FALSE(LoadLevelFileWith(Path("none.bkl").c_str(), &renderer_.scene, &renderer_));
    ASSERT_NE(CurrentWorld, nullptr);  // an empty world and a new camera are current
    EXPECT_NE(CurrentCamera, nullptr);
    EXPECT_NE(std::string(LevelFileError()), "");
    LevelSpec s = Minimal();
    // MakeLevel still writes a length of 1 and a zero byte, so the file is well formed and the
    // empty name itself is what fails.
    s.geometry = "";
    EXPECT_FALSE(Load(MakeLevel(s)));
    // Neither failure got as far as creating a level mesh.
    EXPECT_TRUE(renderer_.scene.levelMeshes.empty());
}

// A good level to break: every item of the format once.
LevelSpec FullSpec(const std::string& geometry, const std::string& box, const std::string& creature) {
    LevelSpec s;
    s.geometry = geometry;
    s.groups = {{"Textures/crate.jpg", {{box, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}, 1}}},
                {"Textures/banana.jpg", {{box, {1, 1, 1}, {0, 0, 0}, {4, 5, 6}, 2}}}};
    s.pointsA = {{1, 1, 1}};
    s.pointsB = {{2, 2, 2}};
    s.start = {1, 2, 3};
    s.heading = 1.0f;
    // Kind 8 goes through the reader's path for creatures with a behaviour; a test that wants the
    // other path sets 7.
    s.creatures = {{"Textures/c.jpg", {1, 1, 1}, 0, 8, {{creature, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}}};
    return s;
}

TEST_F(LevelFileTest, TruncatedAtEveryByteFails) {
    const Bytes good = MakeLevel(FullSpec(geometry_, box_, creature_));
    // The whole file has to load first; otherwise the failures below would prove nothing about the
    // cuts.
    ASSERT_TRUE(Load(good)) << LevelFileError();
    // Runs from the empty file to one that lacks a single byte, so cuts fall inside numbers and
    // strings as well as between items, where a count still promises more.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(Load(Bytes(good.begin(), good.begin() + n))) << "cut at " << n;
    }
    // Bytes after the last creature group are ignored.
    EXPECT_TRUE(Load(good + Bytes(17, 0xCD))) << LevelFileError();
}

TEST_F(LevelFileTest, MalformedFilesFailCleanly) {
    // Each case starts from a fresh good level and breaks one thing, so a failure can be put down
    // to that change.
    auto spec = [&] { return FullSpec(geometry_, box_, creature_); };
    const LevelObject o{box_, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0};
    const LevelCreature c{creature_, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
    struct Case {
        std::string what;
        Bytes file;
    };
    std::vector<Case> cases;
    {
        LevelSpec s = spec();
        // The groups are empty, so no model can fail to load and their number is the one thing
        // wrong. The creature group case below works the same way.
        s.groups.assign(11, LevelObjectGroup{"t.jpg", {}});
        cases.push_back({"11 object groups", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        // All 151 objects name a model that loads, which leaves the count as the reason for the
        // failure.
        s.groups[0].objects.assign(151, o);
        cases.push_back({"151 objects in a group", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.pointsA.assign(151, V3{0, 0, 0});
        cases.push_back({"151 points A", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.pointsB.assign(151, V3{0, 0, 0});
        cases.push_back({"151 points B", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.creatures.assign(10, LevelCreatureGroup{"t.jpg", {1, 1, 1}, 0, 7, {}});
        cases.push_back({"10 creature groups", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.creatures[0].creatures.assign(51, c);
        cases.push_back({"51 creatures in a group", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.groups[0].objects[0].model = Path("missing.3ds");
        cases.push_back({"object model missing", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        // The file exists and is a good MD2 model, so it is its content that the 3DS reader has to
        // reject.
        s.groups[0].objects[0].model = creature_;
        cases.push_back({"object model not a 3DS file", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.creatures[0].creatures[0].model = Path("missing.md2");
        cases.push_back({"creature model missing", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.geometry = Path("missing.3ds");
        cases.push_back({"geometry missing", MakeLevel(s)});
    }
    {
        LevelSpec s = spec();
        s.geometry = box_;
        // The material in box_ names no texture, so the mesh depends on the default, which is
        // empty here.
        s.defaultTexture = "";
        cases.push_back({"geometry whose default texture is empty", MakeLevel(s)});
    }
    // A whole good level follows the bad string, so the load cannot fail merely because the file
    // ends early.
    cases.push_back({"string longer than 256 bytes", U32(257) + Bytes(257, 'a') + MakeLevel(spec())});
    // 256 bytes is an accepted length only if a zero is among them; without one the text would
    // have no end inside the buffer. The level at the end of this test shows the accepted form,
    // 255 characters and a zero.
    cases.push_back({"string of 256 bytes without a zero", U32(256) + Bytes(256, 'a') + MakeLevel(spec())});
    // The length has to be checked before it is used: as a signed number it would be -1, and
    // adding 1 to it in 32 bits gives 0.
    cases.push_back({"string length huge", U32(0xFFFFFFFFu) + Bytes(8, 'a')});
    // Read as a signed number this count is -1, which would pass a plain upper limit, so the check
    // has to hold for unsigned values.
    cases.push_back({"object group count huge", LevelString(geometry_) + LevelString("d.jpg") + U32(0xFFFFFFFFu)});

    for (const Case& k : cases) {
        EXPECT_FALSE(Load(k.file)) << k.what;
        EXPECT_NE(std::string(LevelFileError()), "") << k.what;
    }
    // A string of exactly 255 characters and its zero byte is fine.
    LevelSpec s = spec();
    s.groups[0].texture = std::string(255, 't');
    EXPECT_TRUE(Load(MakeLevel(s))) << LevelFileError();
    EXPECT_EQ(std::string(CurrentWorld->objectGroups[0]->textureFile), std::string(255, 't'));
}

// A failed load names the file that failed, with the reason its reader gave.
TEST_F(LevelFileTest, FailuresNameTheFileThatFailedWithTheReadersReason) {
    auto spec = [&] { return FullSpec(geometry_, box_, creature_); };
    // Loads the same bad file directly and returns the reader's own reason, so the expected text
    // follows the reader's wording and is not repeated here.
    auto modelError = [](const std::string& path) {
        Model3DS m;
        EXPECT_FALSE(m.Load(path.c_str()));
        return m.Error();
    };
    auto md2Error = [](const std::string& path) {
        ModelMD2 m;
        EXPECT_FALSE(m.LoadFile(path.c_str()));
        return m.Error();
    };
    fs::create_directories(dir_ / "folder.3ds");
    fs::create_directories(dir_ / "Textures");
    // This file exists but holds no image, whereas snow.jpg is not created at all, so the two
    // textures fail for different reasons.
    WriteFile(Path("Textures/junk.jpg"), Str("not an image"));
    // The material holds the bare name snow.jpg; the loader puts "Textures/" in front, as the
    // expected message shows.
    WriteFile(Path("snowy.3ds"), Main3ds(Material("snow", 250, 250, 250, "snow.jpg") + QuadObject("ground", "snow")));
    WriteFile(Path("junky.3ds"), Main3ds(Material("junk", 1, 2, 3, "junk.jpg") + QuadObject("ground", "junk")));
    // A material whose texture-map chunk names no file: its path is the bare folder.
    WriteFile(Path("nameless.3ds"),
              Main3ds(Chunk(0xAFFF, Chunk(0xA000, Str("plain")) + Chunk(0xA200, Chunk(0xA300, Str("")))) +
                      QuadObject("ground", "plain")));
    struct Case {
        std::string what;
        LevelSpec level;
        std::string expected;  // part of the message
        // The texture path the recording scene is told to refuse, or null where a model or
        // geometry file fails by itself.
        const char* failingTexture;
    };
    std::vector<Case> cases;
    {
        LevelSpec s = spec();
        // The expected text has two layers: the loader names the object model, then the model
        // reader gives its reason. It stops at "No such file", as the test looks for a part of the
        // message.
        s.groups[0].objects[0].model = Path("missing.3ds");
        cases.push_back({"object model missing", s,
                         "object model \"" + Path("missing.3ds") + "\" did not load: cannot open \"" +
                             Path("missing.3ds") + "\": No such file",
                         nullptr});
    }
    {
        LevelSpec s = spec();
        s.groups[0].objects[0].model = creature_;
        cases.push_back({"object model not a 3DS file", s,
                         "object model \"" + creature_ + "\" did not load: " + modelError(creature_), nullptr});
    }
    {
        LevelSpec s = spec();
        s.groups[0].objects[0].model = Path("folder.3ds");
        cases.push_back({"object model a folder", s,
                         "object model \"" + Path("folder.3ds") + "\" did not load: \"" + Path("folder.3ds") +
                             "\" is a folder, not a file",
                         nullptr});
    }
    {
        LevelSpec s = spec();
        s.creatures[0].creatures[0].model = Path("missing.md2");
        cases.push_back({"creature model missing", s,
                         "creature model \"" + Path("missing.md2") + "\" did not load: cannot open \"" +
                             Path("missing.md2") + "\": No such file",
                         nullptr});
    }
    {
        LevelSpec s = spec();
        s.creatures[0].creatures[0].model = box_;
        cases.push_back({"creature model not an MD2 file", s,
                         "creature model \"" + box_ + "\" did not load: " + md2Error(box_), nullptr});
    }
    {
        LevelSpec s = spec();
        s.creatures[0].kind = 7;  // a creature without behaviour takes the other path
        s.creatures[0].creatures[0].model = box_;
        cases.push_back({"plain creature model not an MD2 file", s,
                         "creature model \"" + box_ + "\" did not load: " + md2Error(box_), nullptr});
    }
    {
        LevelSpec s = spec();
        s.geometry = Path("missing.3ds");
        cases.push_back({"geometry missing", s,
                         "level geometry \"" + Path("missing.3ds") + "\" could not be read: cannot open", nullptr});
    }
    {
        LevelSpec s = spec();
        // The message names the texture and its material first and adds the geometry file in
        // brackets, so both files can be traced from it.
        s.geometry = Path("snowy.3ds");
        cases.push_back({"geometry texture missing", s,
                         "texture \"Textures/snow.jpg\" of material \"snow\" did not load: cannot open "
                         "\"Textures/snow.jpg\": No such file or directory (level geometry \"" +
                             Path("snowy.3ds") + "\")",
                         "Textures/snow.jpg"});
    }
    {
        LevelSpec s = spec();
        s.geometry = Path("junky.3ds");
        cases.push_back({"geometry texture not an image", s,
                         "texture \"Textures/junk.jpg\" of material \"junk\" did not load: not an image",
                         "Textures/junk.jpg"});
    }
    {
        LevelSpec s = spec();
        s.geometry = Path("nameless.3ds");
        cases.push_back({"geometry texture map without a name", s,
                         "texture \"Textures/\" of material \"plain\" did not load: \"Textures/\" is a folder",
                         "Textures/"});
    }
    // Texture paths are relative to the working folder, as in the game.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The scene refuses a texture by name, but the reason in the message depends on what is on
    // disk, so the relative Textures/ paths must lead to the folder set up above.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const Case& c : cases) {
        // The renderer lives through the whole loop, so the texture refused in the round before
        // has to be taken out.
        renderer_.scene.failingTextures.clear();
        if (c.failingTexture) renderer_.scene.failingTextures.insert(c.failingTexture);
        EXPECT_FALSE(Load(MakeLevel(c.level))) << c.what;
        const std::string error = LevelFileError();
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << "\n  message: " << error;
        // The general message must not stand in for the reason that the reader gave.
        EXPECT_EQ(error.find("could not be built"), std::string::npos) << c.what << ": " << error;
    }
    // Goes back before TearDown deletes the folder, as later tests share the process's working
    // folder. The loop uses EXPECT and not ASSERT, so a failed case cannot skip this step.
    ASSERT_EQ(chdir(previous), 0);
}

// The level file itself: a folder or a FIFO in its place is refused at once.
TEST_F(LevelFileTest, AFolderOrFifoInPlaceOfTheLevelFileIsRefusedWithoutBlocking) {
    fs::create_directories(dir_ / "folder.bkl");
    EXPECT_FALSE(LoadLevelFileWith(Path("folder.bkl").c_str(), &renderer_.scene, &renderer_));
    EXPECT_NE(std::string(LevelFileError()).find("is a folder, not a file"), std::string::npos) << LevelFileError();
    // /dev/null opens without waiting and reads as empty, so this message can only come from a
    // check of the file's type, not from running out of data.
    EXPECT_FALSE(LoadLevelFileWith("/dev/null", &renderer_.scene, &renderer_));
    EXPECT_NE(std::string(LevelFileError()).find("is not a regular file"), std::string::npos) << LevelFileError();

    FifoProbe fifo(Path("fifo.bkl"));
    ASSERT_TRUE(fifo.Made());
    // Starts as true, so the false expected below has to come from the load itself.
    bool ok = true;
    EXPECT_TRUE(fifo.ReturnsWithoutBlocking([&] {
        ok = LoadLevelFileWith(fifo.Path().c_str(), &renderer_.scene, &renderer_);
    })) << "the level reader blocked on a FIFO";
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(LevelFileError()).find("is not a regular file"), std::string::npos) << LevelFileError();
    // Objects and creatures named by a good level may be FIFOs too.
    FifoProbe model(Path("fifo.3ds"));
    ASSERT_TRUE(model.Made());
    LevelSpec s = FullSpec(geometry_, box_, creature_);
    // The level file and its other models stay good, so the load gets as far as opening this FIFO
    // as an object model.
    s.groups[0].objects[0].model = model.Path();
    EXPECT_TRUE(model.ReturnsWithoutBlocking([&] { ok = Load(MakeLevel(s)); })) << "the model reader blocked";
    EXPECT_FALSE(ok);
}

}  // namespace
