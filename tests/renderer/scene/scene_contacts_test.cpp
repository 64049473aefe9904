// The contact-watching rules on real Bullet, as one table of scenarios.
#include <cmath>
#include <functional>

#include "SceneFixture.h"

namespace {

// Opens the fixture's scene and step helpers to the scenarios, which are plain lambdas handed a
// reference to the running test.
class SceneContacts : public SceneFixture {
public:
    // Compares whole records byte for byte, so a single index, speed or coordinate left over makes
    // it false.
    static bool Zero(const ContactRecord& r) {
        const ContactRecord z{};
        return std::memcmp(&r, &z, sizeof r) == 0;
    }
};

// The scene comes as an argument instead of a capture, because the table is built once while the
// scene is renewed before each scenario.
struct ContactCase {
    const char* name;
    std::function<void(SceneContacts&, SceneD3D*)> run;
};

// Each scenario builds its own bodies in a fresh scene and checks itself.
TEST_F(SceneContacts, RulesTable) {
    // Many scenarios share one layout: a box 1 high about y 0 has its top at 0.5, and a ball of
    // radius 0.5 centred at y 1.0 has its lowest point at 1.0 - 0.5 = 0.5, so the two touch from
    // the start. An ASSERT that fails leaves only its own lambda, and the remaining scenarios
    // still run.
    const ContactCase cases[] = {
        {"reversed order keeps the watch's order",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             ball->SetVelocity(0, -2, 0);
             // Watched as (ball, ground) and as (ground, ball).
             ASSERT_TRUE(s->WatchContact(ball, ground, 1));
             ASSERT_TRUE(s->WatchContact(ground, ball, 2));
             f.Steps(3);
             ASSERT_TRUE(s->HasContact(1));
             ASSERT_TRUE(s->HasContact(2));
             // Both watches see one and the same Bullet contact, so A and B must come from the
             // order given to WatchContact and not from the order in which Bullet reports the
             // bodies.
             EXPECT_EQ(s->GetContact(1).indexA, ball->GetIndex());
             EXPECT_EQ(s->GetContact(1).indexB, ground->GetIndex());
             EXPECT_EQ(s->GetContact(2).indexA, ground->GetIndex());
             EXPECT_EQ(s->GetContact(2).indexB, ball->GetIndex());
             // The impact: normal speed about 2, normal vertical, point under the ball.
             ContactRecord r = s->GetContact(2);
             // Read from id 2 because, of two watches on one pair, the later id receives the
             // contact point. The tolerance leaves room for the speed gravity adds before the
             // impact.
             EXPECT_NEAR(r.normalSpeed, 2.0f, 0.2f);
             // Only the axis is checked, since the sign depends on which body the normal points
             // away from.
             EXPECT_NEAR(std::fabs(r.normal.y), 1.0f, 1e-3f);
             EXPECT_NEAR(r.position.y, 0.5f, 0.05f);
         }},
        {"the same pair under two ids: both latch, the last id gets the point",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             ball->SetVelocity(0, -2, 0);
             // The higher id is registered first, so a rule based on registration order would give
             // the point to 2 and fail below.
             s->WatchContact(ball, ground, 5);
             s->WatchContact(ball, ground, 2);
             f.Steps(1);
             EXPECT_TRUE(s->HasContact(2));
             EXPECT_TRUE(s->HasContact(5));
             EXPECT_EQ(s->GetContact(2).indexA, ball->GetIndex());
             // Id 2 is visited before 5. It has its flag and its indices, but its speed stays zero
             // because the point went to the last match.
             EXPECT_EQ(s->GetContact(2).normalSpeed, 0.0f);
             EXPECT_GT(s->GetContact(5).normalSpeed, 1.0f);
         }},
        {"a ghost latches and passes through a static box",
         [](SceneContacts& f, SceneD3D* s) {
             // The wall fills x from -0.5 to 0.5, so a ghost of radius 0.5 touches it between x -1
             // and 1.
             EntityD3D* wall = f.StaticBox(1, 10, 10, 0, 0, 0);
             EntityD3D* ghost = f.Sphere(0.5f, -2, 0, 0);
             ghost->SetPhysicsMode(PhysicsGhost);
             ghost->SetForce(0, 10, 0);  // cancel gravity
             ghost->SetVelocity(10, 0, 0);
             s->WatchContact(ghost, wall, 7);
             f.Steps(40);
             EXPECT_TRUE(s->HasContact(7));
             EXPECT_EQ(s->GetContact(7).indexA, ghost->GetIndex());
             // Beyond x 1 the ghost is clear of the wall, so 2 proves it went through and did not
             // stop at the face. The 4 units from -2 take 0.4 s at speed 10.
             EXPECT_GT(ghost->Position.x, 2.0f);
         }},
        {"a ghost falls through a level mesh that nothing watches it against",
         [](SceneContacts& f, SceneD3D*) {
             f.Floor(1, -10, 20, 0);
             // Neither body gets a watch; the mode alone must make the difference between them.
             // They stand 5 apart in x so that they cannot meet.
             EntityD3D* ghost = f.Sphere(0.5f, 0, 1.0f, 0);
             ghost->SetPhysicsMode(PhysicsGhost);
             EntityD3D* ball = f.Sphere(0.5f, 5, 1.0f, 0);  // the same floor holds a body
             f.Steps(60);
             EXPECT_LT(ghost->Position.y, -1.0f);
             EXPECT_NEAR(ball->Position.y, 0.5f, 0.05f);
         }},
        {"a near miss latches on the boxes alone with zero speeds",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* a = f.StaticBox(1, 1, 1, 0, 0, 0);
             // The box's edge is at (0.5, 0.5) and the centre at (1.4, 1.4), which is 0.9 *
             // sqrt(2) = 1.27 away, more than the radius of 1, so the shapes do not touch. The
             // sphere's bounding box starts at 1.4 - 1 = 0.4, though, and overlaps the cube's by
             // 0.1 on both axes.
             EntityD3D* b = f.Sphere(1, 1.4f, 1.4f, 0);
             b->SetForce(0, 10, 0);
             b->SetVelocity(0.001f, 0, 0);
             s->WatchContact(a, b, 9);
             f.Steps(1);
             EXPECT_TRUE(s->HasContact(9));
             ContactRecord r = s->GetContact(9);
             // Without a contact point there is nothing to measure, so speed and position stay
             // zero while the indices are still filled in. A set flag therefore does not prove a
             // real touch.
             EXPECT_EQ(r.normalSpeed, 0.0f);
             EXPECT_EQ(r.position.x, 0.0f);
             EXPECT_EQ(r.indexB, b->GetIndex());
         }},
        {"a latched level list is skipped until it is reset",
         [](SceneContacts& f, SceneD3D* s) {
             LevelMeshD3D* floor = f.Floor(1, -10, 20, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             ball->SetVelocity(0, -3, 0);
             ASSERT_TRUE(s->WatchLevelContact(floor, "g0", ball, 3));
             // The ball starts with its lowest point 0.5 above the floor and needs less than 0.17
             // s at speed 3, so the landing falls within these steps.
             f.Steps(15);
             ASSERT_TRUE(s->HasLevelContact(3));
             ContactRecord first = s->GetLevelContact(3);
             EXPECT_GT(first.normalSpeed, 1.0f);
             EXPECT_EQ(first.indexA, 0);
             // Resting now: a refresh after the reset records the small speed.
             f.Steps(30);
             // The ball has been lying on the floor for 30 steps, yet the record still holds the
             // landing: while the flag is set, new contacts do not overwrite it.
             EXPECT_EQ(s->GetLevelContact(3).normalSpeed, first.normalSpeed);
             s->ResetLevelContact(3);
             // One step is enough, because a contact that merely continues latches again just as a
             // new one does.
             f.Steps(1);
             EXPECT_TRUE(s->HasLevelContact(3));
             EXPECT_LT(s->GetLevelContact(3).normalSpeed, first.normalSpeed);
         }},
        {"a pass-through group lets a watched entity through while its flag is reset",
         [](SceneContacts& f, SceneD3D* s) {
             LevelMeshD3D* floor = f.Floor(1, -10, 20, 0);
             // The mode belongs to the group but frees only entities watched against it; for
             // others the group stays solid.
             floor->SetGroupCollisionMode("g0", GroupCollisionPassThrough);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             s->WatchLevelContact(floor, "g0", ball, 4);
             for (int i = 0; i < 60; ++i) {
                 // Must come before each step. The entity passes only while its flag is clear, and
                 // the contact made during a step sets the flag again.
                 s->ResetLevelContact(4);
                 s->Step(1.0f / 60);
             }
             // With the floor at 0 and a radius of 0.5, a centre below -0.5 means the whole ball
             // is underneath.
             EXPECT_LT(ball->Position.y, -0.5f);
             // An unwatched entity stands on the same group.
             EntityD3D* other = f.Sphere(0.5f, 5, 1.0f, 0);
             f.Steps(60);
             EXPECT_NEAR(other->Position.y, 0.5f, 0.05f);
         }},
        {"a frictionless entity slides on level faces without any watch",
         [](SceneContacts& f, SceneD3D*) {
             f.Floor(1, -50, 100, 0);
             EntityD3D* sled = f.Box(1, 1, 1, 0, 0.5f, 0);
             // The control: same size, same floor and same push, but with its friction kept, so
             // the sled's result cannot come from a floor that is slippery for everyone.
             EntityD3D* brick = f.Box(1, 1, 1, 0, 0.5f, 5);
             sled->MakeFrictionless();
             // Lets both boxes settle first, so that the speed is given to bodies already resting
             // on the faces.
             f.Steps(10);
             sled->SetVelocity(5, 0, 0);
             brick->SetVelocity(5, 0, 0);
             f.Steps(60);
             EXPECT_GT(sled->GetVelocity().x, 4.5f);
             EXPECT_LT(brick->GetVelocity().x, 1.0f);
         }},
        {"records stay after a reset and go with the watches",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             ball->SetVelocity(0, -2, 0);
             s->WatchContact(ball, ground, 11);
             f.Steps(2);
             ASSERT_TRUE(s->HasContact(11));
             // Clears the flag alone; a caller can still read the last impact afterwards.
             s->ResetContact(11);
             EXPECT_FALSE(s->HasContact(11));
             EXPECT_FALSE(Zero(s->GetContact(11)));
             // Unlike a reset, this removes the record together with the watch.
             s->ClearContactWatches();
             EXPECT_TRUE(Zero(s->GetContact(11)));
             // The ball still lies on the ground, so only the missing watch can keep the flag
             // down.
             f.Steps(2);
             EXPECT_FALSE(s->HasContact(11));
         }},
        {"destroying a watched entity or mesh drops its watches",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             LevelMeshD3D* floor = f.Floor(1, -10, 20, -3);
             // Rests on the floor at -3 (-2.5 - 0.5) and stays below the ground box, whose
             // underside is at -0.5, so the two watched pairs do not disturb each other.
             EntityD3D* other = f.Sphere(0.5f, 0, -2.5f, 0);
             s->WatchContact(ball, ground, 12);
             s->WatchLevelContact(floor, "g0", other, 13);
             f.Steps(3);
             ASSERT_TRUE(s->HasContact(12));
             ASSERT_TRUE(s->HasLevelContact(13));
             // Taken out of the fixture's list before it is destroyed, so that the list keeps no
             // pointer to a dead entity.
             f.entities.erase(std::find(f.entities.begin(), f.entities.end(), ball));
             s->DestroyEntity(ball);
             f.meshes.erase(std::find(f.meshes.begin(), f.meshes.end(), floor));
             s->DestroyLevelMesh(floor);
             // Both flags were latched before the destruction. Only after clearing them does a
             // false flag below show that no watch matched again.
             s->ResetContact(12);
             s->ResetLevelContact(13);
             f.Steps(3);  // nothing reads the destroyed objects
             EXPECT_FALSE(s->HasContact(12));
             EXPECT_FALSE(s->HasLevelContact(13));
             EXPECT_EQ(s->GetContact(12).indexB, ground->GetIndex());  // the record stays
         }},
        {"only the touching pair's watches latch, and the last id of the lists wins",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             EntityD3D* far = f.Sphere(0.5f, 0, 50.0f, 40.0f);
             ball->SetVelocity(0, -2, 0);
             // Registered with the higher id first: the lists are visited by id.
             s->WatchContact(ball, ground, 20);
             s->WatchContact(far, ground, 21);
             s->WatchContact(ball, far, 22);
             // The lists are visited as 17, 20, 21, 22. Ids 17 and 20 match the touching pair, so
             // 20 gets the point; the higher 21 and 22 do not count, as their pairs are apart.
             s->WatchContact(ground, ball, 17);
             f.Steps(1);
             EXPECT_TRUE(s->HasContact(17));
             EXPECT_TRUE(s->HasContact(20));
             EXPECT_FALSE(s->HasContact(21));
             EXPECT_FALSE(s->HasContact(22));
             EXPECT_EQ(s->GetContact(17).normalSpeed, 0.0f);
             EXPECT_GT(s->GetContact(20).normalSpeed, 1.0f);
             EXPECT_EQ(s->GetContact(17).indexA, ground->GetIndex());
         }},
        {"a watch added or dropped between steps counts at the next step",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             EntityD3D* other = f.Sphere(0.5f, 3, 1.0f, 0);
             s->WatchContact(ball, ground, 30);
             f.Steps(2);
             ASSERT_TRUE(s->HasContact(30));
             EXPECT_FALSE(s->HasContact(31));
             // The other ball has been on the ground since the start, so a new watch must also
             // pick up a contact that is older than itself.
             s->WatchContact(other, ground, 31);
             f.Steps(1);
             EXPECT_TRUE(s->HasContact(31));
             s->ClearContactWatches();
             f.Steps(1);
             // Clearing the watches lowers the flags too; id 30 was set and never reset by hand.
             EXPECT_FALSE(s->HasContact(30));
             EXPECT_FALSE(s->HasContact(31));
             s->WatchContact(other, ground, 32);
             f.Steps(1);
             EXPECT_FALSE(s->HasContact(30));
             EXPECT_TRUE(s->HasContact(32));
         }},
        {"a mesh watched before it has a body is matched once it has one",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             EntityD3D* ball = f.Sphere(0.5f, 3, 1.0f, 0);
             // Gives the step a watched contact to look up while the rock has no body; with no
             // contact at all, the early watch would not be put to the test.
             s->WatchContact(ball, ground, 40);
             SceneVertex v[4] = {};
             const float corners[4][3] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 0.8f, 0}};
             for (int i = 0; i < 4; ++i) v[i].x = corners[i][0], v[i].y = corners[i][1], v[i].z = corners[i][2];
             EntityD3D* rock = f.Keep(s->CreateMesh(4, v));
             ASSERT_NE(rock, nullptr);
             const int tris[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
             ASSERT_TRUE(s->AddMeshTriangles(rock, "g", 4, tris));
             // An entity has no index until its body is finished, so the watch below cannot rely
             // on the index it finds when it is registered.
             ASSERT_EQ(rock->GetIndex(), -1);
             ASSERT_TRUE(s->WatchContact(rock, ground, 41));
             f.Steps(2);  // the ball touches: the lookup is made with the rock not in the table
             ASSERT_TRUE(s->HasContact(40));
             EXPECT_FALSE(s->HasContact(41));
             ASSERT_TRUE(s->FinishMeshAsConvexHull(rock));
             rock->ResetTransform();
             // Puts the rock's base 0.02 above the ground's top at 0.5, so it lands within the
             // next few steps. The ball at x 3 is out of its way.
             rock->Translate(0, 0.52f, 0);
             f.Steps(10);
             EXPECT_TRUE(s->HasContact(41));
             // The record carries the index the rock received on finishing, not the -1 it had when
             // it was watched.
             EXPECT_EQ(s->GetContact(41).indexA, rock->GetIndex());
         }},
        {"a destroyed entity's watch is not matched by the entity that reuses its index",
         [](SceneContacts& f, SceneD3D* s) {
             // Made before the ground, so that it holds the first index, the one handed out again
             // after ResetWorld.
             EntityD3D* ball = f.Sphere(0.5f, 0, 1.0f, 0);
             EntityD3D* ground = f.StaticBox(10, 1, 10, 0, 0, 0);
             const int ballIndex = ball->GetIndex();
             s->WatchContact(ball, ground, 50);
             f.Steps(2);
             ASSERT_TRUE(s->HasContact(50));
             f.entities.erase(std::find(f.entities.begin(), f.entities.end(), ball));
             s->DestroyEntity(ball);
             s->ResetContact(50);
             s->ResetWorld();  // the table starts again at index 0
             EntityD3D* heir = f.Sphere(0.5f, 0, 1.0f, 0);
             // Without the same index the scenario would prove nothing: a watch matched by index
             // alone could not mistake the heir for the ball.
             ASSERT_EQ(heir->GetIndex(), ballIndex);
             f.Steps(2);
             EXPECT_FALSE(s->HasContact(50));
         }},
        {"bad ids and missing arguments are refused",
         [](SceneContacts& f, SceneD3D* s) {
             EntityD3D* a = f.Sphere(0.5f, 0, 0, 0);
             LevelMeshD3D* floor = f.Floor(1, -10, 20, -5);
             EXPECT_FALSE(s->WatchContact(a, a, -1));
             EXPECT_FALSE(s->WatchContact(a, a, 1000));
             EXPECT_FALSE(s->WatchContact(nullptr, a, 1));
             EXPECT_FALSE(s->WatchContact(a, nullptr, 1));
             EXPECT_FALSE(s->WatchLevelContact(nullptr, "g0", a, 1));
             EXPECT_FALSE(s->WatchLevelContact(floor, nullptr, a, 1));
             EXPECT_FALSE(s->WatchLevelContact(floor, "g0", nullptr, 1));
             // The group is looked up by name at once, so a mesh needs its groups before they can
             // be watched.
             EXPECT_FALSE(s->WatchLevelContact(floor, "no such group", a, 1));
             EXPECT_FALSE(s->HasContact(1000));
             // Queries with an unusable id answer with false or a zeroed record, so callers need
             // no check of their own before reading.
             EXPECT_TRUE(Zero(s->GetContact(-3)));
             EXPECT_TRUE(Zero(s->GetLevelContact(999)));
             s->ResetContact(5000);
             f.Steps(5);  // nothing refused reached the step
         }},
    };
    // The test framework has already set up one scene before the body and tears one down after it.
    // Each round therefore tears down first and then sets up, and the last scenario's scene is
    // left for the framework.
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The lists still hold pointers into the scene just destroyed; left in place, they would
        // be carried into the next scenario.
        entities.clear();
        meshes.clear();
        SetUp();
        // The scene pointer is read here, after SetUp, so the scenario gets the new scene and not
        // the one torn down above.
        c.run(*this, scene);
    }
}

}  // namespace
