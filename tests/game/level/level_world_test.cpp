// The level object store over a recording renderer and scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/assets/ModelFixtures.h"
#include "RecordingScene.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"

namespace {

namespace fs = std::filesystem;

// Add calls return the slot they filled, or -1 once the store is full. The loops follow the limit
// constants, but the literals 149 and 150 further down hold only while kMaxListPoints is 150.
TEST(LevelWorld, SlotsFillInOrderAndRefuseWhenFull) {
    RecordingRenderer renderer;
    LevelWorld world(&renderer);
    for (int i = 0; i < kMaxObjectGroups; ++i) EXPECT_EQ(world.AddObjectGroup(), i);
    EXPECT_EQ(world.AddObjectGroup(), -1);
    for (int i = 0; i < kMaxCreatureGroups; ++i) EXPECT_EQ(world.AddCreatureGroup(), i);
    EXPECT_EQ(world.AddCreatureGroup(), -1);
    for (int i = 0; i < kMaxListPoints; ++i) EXPECT_EQ(world.AddPointA(), i);
    EXPECT_EQ(world.AddPointA(), -1);
    // List B counts apart from list A: its first point lands in slot 0 although A has just refused
    // one.
    EXPECT_EQ(world.AddPointB(), 0);

    ObjectGroup& group = *world.objectGroups[3];
    EXPECT_EQ(group.index, 3u);
    EXPECT_EQ(group.drawer, &renderer.drawer);
    for (int i = 0; i < kMaxGroupObjects; ++i) EXPECT_EQ(group.AddObject(), i);
    EXPECT_EQ(group.AddObject(), -1);
    CreatureGroup& creatures = *world.creatureGroups[2];
    EXPECT_EQ(creatures.kind, 0u);
    EXPECT_FLOAT_EQ(creatures.groupVector.x, 1.0f);
    for (int i = 0; i < kMaxCreatureObjects; ++i) EXPECT_EQ(creatures.AddObject(), i);
    EXPECT_EQ(creatures.AddObject(), -1);

    // A holds points 0 to 149, so 150 is one past its end, while B holds only point 0. Both
    // lookups answer with null, so a caller has to check before reading the point.
    EXPECT_EQ(world.GetPointA(150), nullptr);
    EXPECT_EQ(world.GetPointB(1), nullptr);
    ASSERT_NE(world.GetPointA(149), nullptr);
    EXPECT_FLOAT_EQ(world.GetPointA(149)->y, 0.0f);

    // A fresh object has unit scale, so it can be placed before a scale is set. Its path is an
    // empty string, not a null pointer.
    const WorldObject& o = *group.objects[0];
    EXPECT_EQ(o.kind, 0);
    EXPECT_FLOAT_EQ(o.modelScale, 1.0f);
    EXPECT_FLOAT_EQ(o.scale.z, 1.0f);
    EXPECT_EQ(o.mesh, nullptr);
    EXPECT_STREQ(o.modelPath, "");
}

// Object group i draws with texture slot 10 + i and creature group i with 20 + i, so the two
// groups at index 3 use slots 13 and 23.
TEST(LevelWorld, GroupTexturesUseTheirSlotsAndNamesAreBounded) {
    RecordingRenderer renderer;
    {
        // The inner block ends the world's life before the last check, while the renderer, whose
        // drawer records the releases, is still alive.
        LevelWorld world(&renderer);
        // Groups 0 to 2 never get a texture, yet their slots appear in the final release list: a
        // group gives up its slot whether or not it was set.
        for (int i = 0; i < 4; ++i) world.AddObjectGroup(), world.AddCreatureGroup();
        const std::string longName(400, 'x');
        EXPECT_TRUE(world.objectGroups[3]->SetTexture("Textures/goal.jpg"));
        // The 400 characters are cut to 255, and the drawer receives the cut name, not the one
        // passed in.
        EXPECT_TRUE(world.creatureGroups[3]->SetTexture(longName.c_str()));
        EXPECT_EQ(renderer.drawer.textures[13], "Textures/goal.jpg");
        EXPECT_EQ(renderer.drawer.textures[23], std::string(255, 'x'));
        EXPECT_EQ(std::string(world.creatureGroups[3]->textureFile), std::string(255, 'x'));
        // Emptying the record here means the lists below hold only releases caused by deleting
        // groups.
        renderer.drawer.released.clear();
        delete world.creatureGroups[3];
        // The world's destructor deletes the groups it still points to, so a group deleted by hand
        // must be cleared from its slot or it would be freed twice.
        world.creatureGroups[3] = nullptr;
        EXPECT_EQ(renderer.drawer.released, (std::vector<int>{23}));
        delete world.objectGroups[3];
        world.objectGroups[3] = nullptr;
        EXPECT_EQ(renderer.drawer.released, (std::vector<int>{23, 13}));
    }
    // The world released the rest in slot order, object group before creature group.
    EXPECT_EQ(renderer.drawer.released, (std::vector<int>{23, 13, 10, 20, 11, 21, 12, 22}));
}

// Puts one static and one animated model on disk for each test. The process id in the folder name
// keeps test processes running side by side apart, and TearDown removes the folder so the next
// test starts afresh.
class LevelWorldModels : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("level_world_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        box_ = (dir_ / "box.3ds").string();
        WriteFile(box_, Main3ds(Material("m", 1, 2, 3) + QuadObject("q", "m")));
        md2_ = (dir_ / "c.md2").string();
        WriteFile(md2_, MakeMd2(TetraSpec()));
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string box_, md2_;
};

// A setter stores its value and then sends the whole transform again from the stored values. That
// is why SetScale repeats the translation 1 2 3 set earlier: the reset at the start would
// otherwise lose it.
TEST_F(LevelWorldModels, TransformIsReappliedWholeInFixedOrder) {
    RecordingRenderer renderer;
    LevelWorld world(&renderer);
    world.AddObjectGroup();
    ObjectGroup& group = *world.objectGroups[0];
    WorldObject& o = *group.objects[group.AddObject()];
    ASSERT_TRUE(o.LoadStaticModel(&renderer.scene, box_.c_str()));
    EXPECT_STREQ(o.modelPath, box_.c_str());
    EXPECT_EQ(o.scene, &renderer.scene);
    EXPECT_EQ(o.body, nullptr);
    RecordingEntity* mesh = renderer.scene.Find(o.mesh);
    ASSERT_NE(mesh, nullptr);
    // Loading may already have called the mesh, so the record is emptied to compare only what the
    // two setters send.
    mesh->calls.clear();
    o.SetPosition(1, 2, 3);
    o.SetScale(2, 2, 2);
    EXPECT_EQ(mesh->calls,
              (std::vector<std::string>{"ResetTransform", "Scale 1 1 1 0", "Rotate 0 0 0 0", "Translate 1 2 3 0",
                                        "ResetTransform", "Scale 2 2 2 0", "Rotate 0 0 0 0", "Translate 1 2 3 0"}));
    Vec3 p = o.GetPosition();
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    mesh->calls.clear();
    // Resetting also returns the stored scale to 1 and the position to 0. Otherwise the next
    // setter would bring the old placement back.
    o.ResetTransform();
    EXPECT_EQ(mesh->calls, (std::vector<std::string>{"ResetTransform"}));
    EXPECT_FLOAT_EQ(o.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(o.position.x, 0.0f);
    o.PlaceBody();  // no body: nothing
}

TEST_F(LevelWorldModels, AnimatedObjectsReportTheirBodysPosition) {
    RecordingRenderer renderer;
    LevelWorld world(&renderer);
    world.AddCreatureGroup();
    CreatureGroup& group = *world.creatureGroups[0];
    WorldObject& o = *group.objects[group.AddObject()];
    ASSERT_TRUE(o.LoadAnimatedModel(&renderer.scene, 2.5f, md2_.c_str()));
    EXPECT_FLOAT_EQ(o.modelScale, 2.5f);
    ASSERT_NE(o.body, nullptr);
    o.SetPosition(5, 6, 7);
    // PlaceBody carries the stored position over to the body; the last two calls checked below are
    // a reset followed directly by the translation.
    o.PlaceBody();
    // Moving the mesh alone by 100 shows where GetPosition reads from: the answer stays at 5 and
    // 7, the place of the body.
    o.mesh->Translate(100, 100, 100);
    Vec3 p = o.GetPosition();
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    RecordingEntity* body = renderer.scene.Find(o.body);
    EXPECT_EQ(body->calls.back(), "Translate 5 6 7 0");
    EXPECT_EQ(body->calls[body->calls.size() - 2], "ResetTransform");
}

TEST_F(LevelWorldModels, ModelsThatDoNotLoadLeaveNoEntity) {
    RecordingRenderer renderer;
    LevelWorld world(&renderer);
    world.AddObjectGroup();
    ObjectGroup& group = *world.objectGroups[0];
    WorldObject& o = *group.objects[group.AddObject()];
    EXPECT_FALSE(o.LoadStaticModel(&renderer.scene, (dir_ / "none.3ds").string().c_str()));
    EXPECT_EQ(o.mesh, nullptr);
    // This file exists and can be read, so the refusal comes from its format, unlike the missing
    // file above.
    EXPECT_FALSE(o.LoadAnimatedModel(&renderer.scene, 1.0f, box_.c_str()));  // not an MD2 file
    EXPECT_EQ(o.mesh, nullptr);
    EXPECT_EQ(o.body, nullptr);
    EXPECT_EQ(renderer.scene.LiveEntities(), 0);
}

// Counts live instances, so a record that is leaked leaves the count at 1 and one destroyed once
// brings it back to 0.
struct CountedRecord {
    static int alive;
    CountedRecord() { ++alive; }
    ~CountedRecord() { --alive; }
};
int CountedRecord::alive = 0;

TEST_F(LevelWorldModels, DestroyingTheWorldFreesEverythingOnce) {
    RecordingRenderer renderer;
    // The world is on the heap so the test chooses when it dies and can inspect the renderer
    // afterwards.
    auto* world = new LevelWorld(&renderer);
    world->AddObjectGroup();
    world->AddCreatureGroup();
    world->AddPointA();
    world->AddPointB();
    WorldObject& box = *world->objectGroups[0]->objects[world->objectGroups[0]->AddObject()];
    ASSERT_TRUE(box.LoadStaticModel(&renderer.scene, box_.c_str()));
    WorldObject& creature = *world->creatureGroups[0]->objects[world->creatureGroups[0]->AddObject()];
    ASSERT_TRUE(creature.LoadAnimatedModel(&renderer.scene, 1.0f, md2_.c_str()));
    // SetAI hands the record over: the test never deletes it, and it goes when the world does.
    creature.SetAI(new CountedRecord());
    EXPECT_EQ(CountedRecord::alive, 1);
    world->levelMesh = renderer.scene.CreateLevelMesh(0, nullptr, {}, {}, {});
    // One mesh for the box plus a mesh and a body for the creature make 3. The level mesh is not
    // counted among the entities, so it needs its own check below.
    EXPECT_EQ(renderer.scene.LiveEntities(), 3);
    delete world;
    EXPECT_EQ(renderer.scene.LiveEntities(), 0);
    EXPECT_TRUE(renderer.scene.levelMeshes[0]->destroyed);
    EXPECT_EQ(CountedRecord::alive, 0);
}

TEST(FreeLevelObjects, FreesOnceAndClears) {
    RecordingRenderer renderer;
    FreeLevelObjects();  // nothing loaded: nothing happens
    // FreeLevelObjects deletes the world this global points to, so it must come from new.
    CurrentWorld = new LevelWorld(&renderer);
    CurrentWorld->AddObjectGroup();
    FreeLevelObjects();
    EXPECT_EQ(CurrentWorld, nullptr);
    EXPECT_EQ(renderer.drawer.released, (std::vector<int>{10}));
    // The pointer is null by now, so a second call releases nothing and the list still holds a
    // single 10.
    FreeLevelObjects();
    EXPECT_EQ(renderer.drawer.released, (std::vector<int>{10}));
}

}  // namespace
