// The level object drawing pass over the fake back end.
#include <cmath>

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "game/level/LevelDrawing.h"
#include "game/level/LevelState.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"

namespace {

// Drives the level's draw call and checks what reached the meshes, the texture binds and the
// renderer log. Each test gets a new fixture, adds its own groups beside the hero's, sets up state
// on the fake meshes and bodies, and then draws. Objects are counted through transparentDraws and
// creatures through draws, because the pass uses a different call for each. The counters keep
// running over repeated draws, so expected counts are totals for the whole test.
struct Drawing : ::testing::Test {
    FakeBackEndScope fakes;
    // Built on the fakes, so it has to be declared after them; members are constructed in this
    // order and destroyed in reverse.
    PlayWorld world{fakes};
    // Views from the origin, so an object's distance is simply the length of its position. No
    // group in these tests has index 99, which turns distance culling off by default.
    bool Draw(uint32_t cullGroup = 99, bool hideHero = false, bool flash = false, float maxDistance = 200.0f) {
        return CurrentWorld->Draw(cullGroup, hideHero, flash, 0.0f, 0.0f, 0.0f, maxDistance);
    }
};

TEST_F(Drawing, BananaGroupIsCulledByDistanceAndLineOfSight) {
    ObjectGroup* bananas = world.AddObjects(5, ObjectKind::Banana, "Textures/banana.jpg");
    // Passing this slot as the cull group is what turns the distance and sight checks on for the
    // bananas.
    const uint32_t slot = bananas->index;
    struct Case {
        Vec3 at;
        bool drawn;
        bool rayCast;
    } cases[] = {
        {{65.0f, 0, 0}, true, false},     // near: no ray
        {{0, 0, 75.0f}, false, true},     // behind the wall below
        {{0, 75.0f, 0}, true, true},      // in the open
        {{-200.0f, 0, 0}, false, false},  // exactly at the far plane
        {{0, 0, -250.0f}, false, false},  // beyond it
    };
    // A hit at 0.9 lies before the banana and hides it; 1.5 lies past the end of the ray and
    // leaves it visible.
    fakes.scene.ray = [](Vec3, Vec3 to) { return to.z > 0.0f ? 0.9 : 1.5; };  // a wall along +z
    for (int i = 0; i < 5; ++i) bananas->objects[i]->mesh->Translate(cases[i].at.x, cases[i].at.y, cases[i].at.z);
    EXPECT_TRUE(Draw(slot));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Fake(bananas->objects[i]->mesh)->transparentDraws, cases[i].drawn ? 1 : 0) << i;
    }
    // Only the bananas at distance 75 need a ray. The one at 65 is near enough to draw unasked,
    // and those at 200 and 250 are dropped by distance first.
    EXPECT_EQ(fakes.scene.rays, 2);
    // Outside the banana group nothing is culled.
    fakes.scene.rays = 0;
    EXPECT_TRUE(Draw(99));
    // Counters still hold the first draw: bananas seen then now stand at 2 and the culled ones at
    // 1, hence at least 1.
    for (int i = 0; i < 5; ++i) EXPECT_GE(Fake(bananas->objects[i]->mesh)->transparentDraws, 1) << i;
    EXPECT_EQ(fakes.scene.rays, 0);
}

TEST_F(Drawing, TakenBananasGoalsAndWallsAreNeverDrawn) {
    ObjectGroup* bananas = world.AddObjects(2, ObjectKind::Banana);
    // The kind is changed after the group is built, so it is the object's own kind that decides
    // and not the group it sits in.
    bananas->objects[1]->kind = ObjectKind::BananaTaken;
    ObjectGroup* mixed = world.AddObjects(4, ObjectKind::Static);
    mixed->objects[0]->kind = ObjectKind::BananaTaken;
    mixed->objects[1]->kind = ObjectKind::Goal;
    mixed->objects[2]->kind = ObjectKind::Wall;
    // One draw with the banana group culled and one without, to show that the kinds are skipped
    // either way. The visible objects therefore end at 2 draws.
    for (uint32_t cull : {bananas->index, 99u}) {
        Draw(cull);
        EXPECT_EQ(Fake(bananas->objects[1]->mesh)->transparentDraws, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Fake(mixed->objects[i]->mesh)->transparentDraws, 0);
    }
    EXPECT_EQ(Fake(bananas->objects[0]->mesh)->transparentDraws, 2);
    EXPECT_EQ(Fake(mixed->objects[3]->mesh)->transparentDraws, 2);
}

TEST_F(Drawing, GroupTexturesAreBoundAroundEachGroup) {
    ObjectGroup* trees = world.AddObjects(1, ObjectKind::Static);
    CreatureGroup* bots = world.AddCreatures(1, CreatureKind::BlueBot);
    // Starts the record here, so only binds made by the draw are compared.
    fakes.drawer.binds.clear();
    Draw();
    // Slot by slot: the object group of a slot, then its creature group.
    const std::vector<int> expected = {10 + static_cast<int>(trees->index),     -1,
                                       20 + static_cast<int>(HeroGroup->index), -1,
                                       20 + static_cast<int>(bots->index),      -1};
    EXPECT_EQ(fakes.drawer.binds, expected);
}

TEST_F(Drawing, CreaturesAreDrawnAtTheirBodiesThenParked) {
    CreatureGroup* bots = world.AddCreatures(3, CreatureKind::RedBot);
    for (int i = 0; i < 3; ++i) {
        // Only the body is placed; the mesh must pick up place, rotation and scale from the body
        // and the object while drawing.
        bots->objects[i]->body->Position = Vec3{float(i), 4.0f, -float(i)};
        bots->objects[i]->modelScale = 2.0f;
        bots->objects[i]->rotation = Vec3{0.1f, 0.5f * i, -0.2f};
    }
    Draw();
    for (int i = 0; i < 3; ++i) {
        WorldObject* o = bots->objects[i];
        FakeEntity* mesh = Fake(o->mesh);
        ASSERT_EQ(mesh->draws, 1);
        // Where the mesh was at the moment of drawing; its Position afterwards is already the
        // parking place at height -3000.
        EXPECT_EQ(mesh->drawnAt[0].x, float(i));
        EXPECT_EQ(mesh->drawnAt[0].y, 4.0f);
        EXPECT_EQ(mesh->drawnAngles[0].x, 0.1f);
        EXPECT_EQ(mesh->drawnAngles[0].y, 0.5f * i);
        EXPECT_EQ(mesh->drawnAngles[0].z, -0.2f);
        EXPECT_EQ(mesh->ScaleFactors.x, 2.0f);
        EXPECT_EQ(mesh->Position.y, -3000.0f);
        EXPECT_EQ(mesh->Position.x, 0.0f);
        // The pass also copies the body's place into the object, which other code can then read
        // without asking the body.
        EXPECT_EQ(o->position.x, o->body->Position.x);
        EXPECT_EQ(o->position.z, o->body->Position.z);
        EXPECT_FALSE(Fake(o->body)->frozen);
    }
}

TEST_F(Drawing, EveryCreatureBodyGetsExactlyOneUprightJoint) {
    CreatureGroup* spiders = world.AddCreatures(2, CreatureKind::Spider);
    // A joint made per frame instead of per body would show as 1000 here.
    for (int frame = 0; frame < 1000; ++frame) Draw();
    EXPECT_EQ(Fake(spiders->objects[0]->body)->upVectors, 1);
    EXPECT_EQ(Fake(spiders->objects[1]->body)->upVectors, 1);
    EXPECT_EQ(world.HeroBody()->upVectors, 1);
}

TEST_F(Drawing, HiddenHeroGroupIsNeitherDrawnNorTouched) {
    // An ordinary draw unfreezes creature bodies, so a body still frozen afterwards shows that the
    // group was skipped entirely.
    world.HeroBody()->frozen = true;
    Draw(99, true);
    EXPECT_EQ(world.HeroMesh()->draws, 0);
    EXPECT_TRUE(world.HeroBody()->frozen);
    EXPECT_EQ(world.HeroBody()->upVectors, 0);
}

TEST_F(Drawing, FlashColoursOnlyTheHeroGroupRed) {
    CreatureGroup* bots = world.AddCreatures(1, CreatureKind::BlueBot);
    Draw(99, false, true);
    const GroupColour hero = world.HeroMesh()->diffuse["default"];
    EXPECT_EQ(hero.r, 1.0f);
    EXPECT_EQ(hero.g, 0.0f);
    EXPECT_EQ(hero.b, 0.0f);
    EXPECT_EQ(world.HeroMesh()->ambient["default"].g, 0.0f);
    EXPECT_EQ(Fake(bots->objects[0]->mesh)->diffuse["default"].g, 1.0f);
    // Drawn again without the flash, because the colour stays on the mesh until it is set anew;
    // the pass has to restore white itself.
    Draw(99, false, false);
    EXPECT_EQ(world.HeroMesh()->diffuse["default"].g, 1.0f);
}

TEST_F(Drawing, NoGrimVorlakGroupMeansNoBlendedPass) {
    world.AddCreatures(2, CreatureKind::BlueBot);
    Draw();
    for (const std::string& call : fakes.renderer.log) EXPECT_EQ(call.find("SetBlending"), std::string::npos);
}

TEST_F(Drawing, EveryGrimVorlakGroupIsDrawnLastBlendedAndUnfogged) {
    CreatureGroup* first = world.AddCreatures(2, CreatureKind::GrimVorlak);
    // Placed between the two GrimVorlak groups so that plain slot order would draw it before the
    // second but after the first, and the bind check below would fail.
    CreatureGroup* bots = world.AddCreatures(1, CreatureKind::BlueBot);
    CreatureGroup* second = world.AddCreatures(1, CreatureKind::GrimVorlak);
    fakes.drawer.binds.clear();
    Draw();
    for (CreatureGroup* g : {first, second}) {
        for (WorldObject* o : g->objects) {
            if (o) {
                EXPECT_EQ(Fake(o->mesh)->draws, 1);
            }
        }
    }
    EXPECT_EQ(Fake(bots->objects[0]->mesh)->draws, 1);
    const std::vector<std::string> expected = {"SetBlending(true)", "SetFog(false)", "SetBlending(false)"};
    // Compares the whole log, so each switch happens once for both groups together and not once
    // per group.
    EXPECT_EQ(fakes.renderer.log, expected);
    // Both GrimVorlak textures come after every other group's.
    const size_t n = fakes.drawer.binds.size();
    // Each group leaves a bind and an unbind, so the last four entries are the first texture, -1,
    // the second texture, -1.
    ASSERT_GE(n, 4u);
    EXPECT_EQ(fakes.drawer.binds[n - 4], 20 + static_cast<int>(first->index));
    EXPECT_EQ(fakes.drawer.binds[n - 2], 20 + static_cast<int>(second->index));
}

TEST_F(Drawing, FailuresCountOutsideTheGrimVorlakPassOnly) {
    CreatureGroup* grim = world.AddCreatures(1, CreatureKind::GrimVorlak);
    ObjectGroup* rocks = world.AddObjects(3, ObjectKind::Static);
    // The blended pass ignores a failed draw, so the result stays true until a rock fails as well.
    Fake(grim->objects[0]->mesh)->drawResult = false;
    EXPECT_TRUE(Draw());
    Fake(rocks->objects[0]->mesh)->drawResult = false;
    EXPECT_FALSE(Draw());
    // The third rock comes after the failing first one; 2 means it was drawn in both calls.
    EXPECT_EQ(Fake(rocks->objects[2]->mesh)->transparentDraws, 2);  // drawing went on
    EXPECT_EQ(Fake(grim->objects[0]->mesh)->draws, 2);
}

TEST_F(Drawing, CarsAreUnfrozenBeforeTheyAreDrawn) {
    ObjectGroup* cars = world.AddObjects(1, ObjectKind::Car, "Textures/car.jpg");
    // For a car it is the mesh itself that gets unfrozen, whereas creatures have a separate body
    // for that.
    Fake(cars->objects[0]->mesh)->frozen = true;
    Draw();
    EXPECT_FALSE(Fake(cars->objects[0]->mesh)->frozen);
    EXPECT_EQ(Fake(cars->objects[0]->mesh)->transparentDraws, 1);
}

}  // namespace
