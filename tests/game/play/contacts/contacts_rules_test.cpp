// The contact rules over the fake back end with scripted contact flags and
// records: their order, creatures hurting the hero, bananas, the car and
// rockets.
#include <cmath>
#include <string>
#include <vector>

#include "CreatureWorld.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"

namespace {

// Checks the rules of UpdateContacts by scripting contacts by hand. A test names two entities with
// scene.Touch, calls Pass for one contact pass, and then reads health, states, kill counts and the
// impulses recorded by the fake bodies. A touch lasts for one Pass only, so lasting contact has to
// be scripted again each time. Table tests call TearDown and SetUp themselves where a row needs a
// fresh world.
class ContactRules : public CreatureWorld {
protected:
    // The base goes first because it makes the hero. The hit timer then starts full, as a
    // creature's touch costs health only once the timer has reached HitDelay; the first touch of a
    // test therefore counts.
    void SetUp() override {
        CreatureWorld::SetUp();
        CurrentHero->hitTimer = LevelParams.Brakka.HitDelay;
    }
    // RocketPool is a global that outlives the fixture, while the entities in it come from this
    // test's scene. The slots are emptied before the base takes the scene down, so no later test
    // meets a stale pointer.
    void TearDown() override {
        for (Projectile& rocket : RocketPool) {
            rocket.entity = nullptr;
            rocket.active = 0;
            rocket.life = -1.0f;
        }
        CreatureWorld::TearDown();
    }
    // One contact pass; the flags are cleared afterwards, as the play frame does.
    void Pass() {
        UpdateContacts();
        scene.ClearTouches();
    }
    // Puts a flying rocket into the given slot. The life of 0.5 is above zero so that the -1 set
    // when a flight ends can be told apart. The scene made the entity; the slot only points to it.
    Projectile& ArmRocket(int slot) {
        Projectile& rocket = RocketPool[slot];
        rocket.entity = scene.Make();
        rocket.active = 1;
        rocket.life = 0.5f;
        return rocket;
    }
};

// ---------------------------------------------------------------------------
// Order
// ---------------------------------------------------------------------------

TEST_F(ContactRules, OrderOfThePass) {
    struct Case {
        const char* name;
        bool hero, riding, pollFails, acquireFails;
        // The contact ids the pass asks the scene about, in order.
        std::vector<int> asked;
    };
    // The car comes first, then the creatures, with BlueBot and RedBot ahead of GrimVorlak and
    // Spider, then bananas, then rockets.
    const std::vector<int> all{966, 2, 3, 1, 4, 983, 777};
    const Case cases[] = {
        {"the whole pass", true, false, false, false, all},
        {"input re-acquired after a failed poll", true, false, true, false, all},
        {"input lost: the pass ends after the car", true, false, true, true, {966}},
        {"riding: no car step", true, true, false, false, {2, 3, 1, 4, 983, 777}},
        {"no hero: rockets only", false, false, false, false, {777}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each flag is set but its record names no entity, so the pass walks through all its
        // stages without hurting anyone or taking anything, and only the order is left to compare.
        for (int id : all) scene.Touch(id, nullptr, nullptr);
        scene.asked.clear();
        // A failed poll alone does no harm as long as the device can be acquired again. If that
        // fails too, the pass returns at once, and creatures, bananas and rockets are not even
        // asked about.
        fakes.input.pollResult = !c.pollFails;
        fakes.input.acquireResult = !c.acquireFails;
        Riding = c.riding;
        // The hero is set aside, not deleted, and put back after the pass, so the later passes and
        // TearDown still have it.
        HeroController* hero = CurrentHero;
        if (!c.hero) CurrentHero = nullptr;
        Pass();
        CurrentHero = hero;
        Riding = false;
        EXPECT_EQ(scene.asked, c.asked);
    }
    // Flags that are clear are asked for all the same, and nothing follows.
    scene.asked.clear();
    fakes.input.pollResult = true;
    Pass();
    EXPECT_EQ(scene.asked, all);
    // One poll each from the first three rows. The riding row and the row without a hero skip the
    // car step, and the last pass finds its flag clear. It also shows that a successful re-acquire
    // is not followed by a second poll.
    EXPECT_EQ(fakes.input.polls, 3);  // the car step polls only for a latched flag
}

// ---------------------------------------------------------------------------
// Creatures hurt the hero
// ---------------------------------------------------------------------------

TEST_F(ContactRules, BlueBotIsHandledBeforeGrimVorlak) {
    // Different powers tell from the health who hit: 100 - 7 = 93 for BlueBot, 89 for GrimVorlak,
    // 82 for both.
    LevelParams.BlueBot.HitPower = 7.0f;
    LevelParams.GrimVorlak.HitPower = 11.0f;
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {5, 0, 0}, 0.0f);
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {-5, 0, 0}, 0.0f);
    // GrimVorlak is touched first, so the result comes from the order of the pass and not from the
    // order of the touches.
    scene.Touch(GameContactId::GrimVorlak, heroBody, grim->body);
    scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
    Pass();
    EXPECT_EQ(CurrentHero->health, 93.0f);
    // The first hit sets the timer to zero, which is what shuts out the second creature within the
    // same pass.
    EXPECT_EQ(CurrentHero->hitTimer, 0.0f);
    // A touch that costs no health doesn't push either.
    EXPECT_EQ(heroBody->impulses.size(), 1u);
}

TEST_F(ContactRules, OneHitPerProtectionTime) {
    LevelParams.Brakka.HitDelay = 1.5f;
    // Set again because SetUp filled the timer from the HitDelay in force before this test changed
    // it.
    CurrentHero->hitTimer = 1.5f;
    WorldObject* bot = AddCreature(CreatureKind::RedBot, {5, 0, 0}, 0.0f);
    std::vector<float> health;
    // Long enough for the third hit at index 62 and too short for a fourth, which would come at
    // 93.
    for (int tick = 0; tick < 65; ++tick) {
        scene.Touch(GameContactId::RedBot, heroBody, bot->body);
        Pass();
        health.push_back(CurrentHero->health);
        // The hero's bookkeeping lets the timer grow back, as each tick does.
        if (CurrentHero->hitTimer < LevelParams.Brakka.HitDelay) CurrentHero->hitTimer += 0.05f;
    }
    // 100 -> 90 at once, and again each time the timer has grown back to 1.5
    // (31 additions of 0.05 in single precision).
    int hits = 0;
    for (size_t i = 0; i < health.size(); ++i) {
        const float before = i == 0 ? 100.0f : health[i - 1];
        if (health[i] != before) {
            ++hits;
            EXPECT_EQ(before - health[i], LevelParams.RedBot.HitPower);
        }
    }
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(health[0], 90.0f);
    // Index 30 is the last protected pass and 31 the next hit; 61 and 62 are the same pair one
    // round later.
    EXPECT_EQ(health[30], 90.0f);
    EXPECT_EQ(health[31], 80.0f);
    EXPECT_EQ(health[61], 80.0f);
    EXPECT_EQ(health[62], 70.0f);
}

// A creature at or below zero health is harmless unless DeadBodyDamage is set. A kind whose own
// Health parameter is negative is an exception: it still hurts with a health of -20.
TEST_F(ContactRules, DeadCreaturesHurtOnlyByTheRules) {
    struct Case {
        int32_t deadBodyDamage;
        float kindHealth, health;
        bool hurts;
    };
    const Case cases[] = {
        {0, 100.0f, 100.0f, true}, {0, 100.0f, 0.0f, false},  {1, 100.0f, 0.0f, true},
        {0, -1.0f, -20.0f, true},  {0, 100.0f, -5.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.deadBodyDamage << " " << c.kindHealth << " " << c.health);
        // Every row needs a hero with full health and a full hit timer, and one touch uses up
        // both.
        TearDown();
        SetUp();
        LevelParams.World.DeadBodyDamage = c.deadBodyDamage;
        LevelParams.BlueBot.Health = c.kindHealth;
        WorldObject* bot = AddCreature(CreatureKind::BlueBot, {5, 0, 0}, 0.0f);
        // Overwrites the health the creature was made with, so that the kind's parameter and the
        // creature's own health can be varied apart from each other.
        AI<BotAI>(bot).health = c.health;
        scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
        Pass();
        EXPECT_EQ(CurrentHero->health < 100.0f, c.hurts);
    }
}

TEST_F(ContactRules, KnockBackAwayFromTheCreature) {
    LevelParams.Brakka.PunchVelo = 30.0f;
    heroBody->Position = Vec3{0, 0, 0};
    // At a distance of 5 from the hero (a 3-4-5 triangle), so the direction away from it is (-0.6,
    // 0, -0.8), and with a PunchVelo of 30 the push is (-18, 0, -24).
    WorldObject* spider = AddCreature(CreatureKind::Spider, {3, 0, 4}, 0.0f, 1);
    scene.Touch(GameContactId::Spider, heroBody, spider->body);
    Pass();
    ASSERT_EQ(heroBody->impulses.size(), 1u);
    // The impulse is applied at the creature's place, not at the hero's.
    const Vec3 at = heroBody->impulses[0].first;
    const Vec3 dv = heroBody->impulses[0].second;
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.z, 4.0f);
    EXPECT_NEAR(dv.x, -18.0f, 1e-4f);
    EXPECT_NEAR(dv.z, -24.0f, 1e-4f);
    EXPECT_EQ(dv.y, 0.0f);
}

// With both at the same point the direction has length zero, and normalising it by a plain
// division would give NaN. The push is still applied, but as zero, and the touch costs its health
// as usual.
TEST_F(ContactRules, HeroAtTheCreaturesPlaceGetsNoNaNPush) {
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
    Pass();
    ASSERT_EQ(heroBody->impulses.size(), 1u);
    const Vec3 dv = heroBody->impulses[0].second;
    EXPECT_EQ(dv.x, 0.0f);
    EXPECT_EQ(dv.y, 0.0f);
    EXPECT_EQ(dv.z, 0.0f);
    EXPECT_EQ(CurrentHero->health, 90.0f);
}

TEST_F(ContactRules, HeroOnTopOfACreatureIsTossed) {
    LevelParams.World.TossVelo = 50.0f;
    heroBody->Position = Vec3{0, 10, 0};
    // The model's centre is taken off the hero's height before comparing: 10 - 2 = 8, which is
    // above the creature at 7.9, so the hero counts as standing on it.
    HeroObject->modelCentre = Vec3{0, 2, 0};
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 7.9f, 0}, 0.0f);
    scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
    // Seeded like the game's own generator, so its first number is the one the toss uses. This
    // holds only while the pass draws no other random number before the toss.
    ReferenceRand ref(kSeed);
    Pass();
    ASSERT_EQ(heroBody->impulses.size(), 2u);
    // The toss goes in a random whole degree, turned into radians, and stays level.
    const float a = static_cast<float>(ref.Next() % 360) * 0.017453292f;
    // The first impulse is the ordinary knock back; the toss comes on top of it.
    const auto& toss = heroBody->impulses[1];
    EXPECT_EQ(toss.first.y, 10.0f);  // at the hero
    EXPECT_NEAR(toss.second.x, std::cos(a) * 50.0f, 1e-3f);
    EXPECT_EQ(toss.second.y, 0.0f);
    EXPECT_NEAR(toss.second.z, std::sin(a) * 50.0f, 1e-3f);

    // Level with the creature (10 - 2 is not above 8.1): no toss.
    TearDown();
    SetUp();
    // SetUp built a new hero, so the place and the model centre have to be set again.
    heroBody->Position = Vec3{0, 10, 0};
    HeroObject->modelCentre = Vec3{0, 2, 0};
    WorldObject* level = AddCreature(CreatureKind::BlueBot, {0, 8.1f, 0}, 0.0f);
    scene.Touch(GameContactId::BlueBot, heroBody, level->body);
    Pass();
    EXPECT_EQ(heroBody->impulses.size(), 1u);
}

// A hit costs 10, so a hero with 50 lives on and shows pain, while one with 5 drops to -5 and
// dies, with the range and state chosen by whether he carries the gun. A hero already in pain
// starts the Pain range again, but one already dying or dead starts nothing new.
TEST_F(ContactRules, TheHerosReactionTable) {
    struct Case {
        float health;
        uint8_t hasGun;
        int32_t stateBefore;
        int32_t stateAfter;
        const char* range;  // the range started, or null for none
        float fps;
    };
    const Case cases[] = {
        {50.0f, 1, HeroState::Running, HeroState::Pain, "Pain", 8.0f},
        {50.0f, 0, HeroState::Pain, HeroState::Pain, "Pain", 8.0f},
        {5.0f, 1, HeroState::Running, HeroState::GunDying, "GunDeath", 3.0f},
        {5.0f, 0, HeroState::Running, HeroState::Dying, "Death", 3.0f},
        {5.0f, 1, HeroState::GunDying, HeroState::GunDying, nullptr, 0.0f},
        {5.0f, 0, HeroState::Dead, HeroState::Dead, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.health << " gun " << int(c.hasGun) << " state " << c.stateBefore);
        TearDown();
        SetUp();
        CurrentHero->health = c.health;
        CurrentHero->hasGun = c.hasGun;
        CurrentHero->state = c.stateBefore;
        WorldObject* bot = AddCreature(CreatureKind::BlueBot, {5, 0, 0}, 0.0f);
        scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
        Pass();
        // Health drops in every row, also for a hero who is already dying or dead.
        EXPECT_EQ(CurrentHero->health, c.health - 10.0f);
        EXPECT_EQ(CurrentHero->state, c.stateAfter);
        if (c.range) {
            ASSERT_FALSE(heroMesh->played.empty());
            EXPECT_EQ(heroMesh->played.back(), c.range);
            EXPECT_EQ(heroMesh->fps, c.fps);
            // Played once through, so neither pain nor death starts over by itself.
            EXPECT_FALSE(heroMesh->looping);
        } else {
            EXPECT_TRUE(heroMesh->played.empty());
        }
    }
}

TEST_F(ContactRules, RecordsThatNameNoCreatureAreSkipped) {
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {5, 0, 0}, 0.0f);
    // Kind 7 is none of the four creature kinds the contact rules know.
    WorldObject* kindless = AddCreature(7, {5, 0, 0}, 0.0f);
    scene.Touch(GameContactId::BlueBot, heroBody, kindless->body);  // no record
    Pass();
    scene.Touch(GameContactId::BlueBot, heroBody, heroBody);  // the hero's own group
    Pass();
    scene.Touch(GameContactId::BlueBot, heroBody, nullptr);  // no entity at all
    Pass();
    // The three touches are scripted in passes of their own, so each kind of bad record has to be
    // skipped by itself.
    EXPECT_EQ(CurrentHero->health, 100.0f);
    // The mesh names the creature as well as the body.
    scene.Touch(GameContactId::BlueBot, heroBody, bot->mesh);
    Pass();
    // This also shows that the skipped records left the hit timer full; had one of them started
    // the protection time, this touch would cost nothing.
    EXPECT_EQ(CurrentHero->health, 90.0f);
}

// ---------------------------------------------------------------------------
// Bananas
// ---------------------------------------------------------------------------

TEST_F(ContactRules, BananaCountedOnceAndCappedAtFullHealth) {
    WorldObject* banana = AddObject(ObjectKind::Banana, {2, 0, 0});
    CurrentHero->health = 95.0f;
    // The first pass takes the banana: 95 + 10 is cut to 100, the count becomes 1 and the kind
    // changes to BananaTaken. The other two find an object that is no longer a banana, though the
    // same mesh is still being touched.
    for (int i = 0; i < 3; ++i) {
        scene.Touch(GameContactId::Banana, heroBody, banana->mesh);
        Pass();
    }
    EXPECT_EQ(CurrentHero->health, 100.0f);
    EXPECT_EQ(CurrentHero->bananas, 1u);
    EXPECT_EQ(banana->kind, ObjectKind::BananaTaken);

    // Below full it restores Banana.Restore.
    WorldObject* second = AddObject(ObjectKind::Banana, {4, 0, 0});
    // Low enough for the whole restore to show: 50 + 10 = 60.
    CurrentHero->health = 50.0f;
    scene.Touch(GameContactId::Banana, heroBody, second->mesh);
    Pass();
    EXPECT_EQ(CurrentHero->health, 60.0f);
    EXPECT_EQ(CurrentHero->bananas, 2u);

    // A record naming an object that is no banana changes nothing.
    WorldObject* car = AddObject(ObjectKind::Car, {9, 0, 0});
    scene.Touch(GameContactId::Banana, heroBody, car->mesh);
    Pass();
    EXPECT_EQ(CurrentHero->bananas, 2u);
    EXPECT_EQ(car->kind, ObjectKind::Car);
}

// The creature comes first: 5 - 10 = -5 starts the dying state, then the banana brings health back
// to 5 without reviving the hero. In the other order health would also end at 5, but it would
// never have gone below zero, so it is the state that proves the order.
TEST_F(ContactRules, HitAndBananaInOneTick) {
    LevelParams.BlueBot.HitPower = 10.0f;
    CurrentHero->health = 5.0f;
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {5, 0, 0}, 0.0f);
    WorldObject* banana = AddObject(ObjectKind::Banana, {2, 0, 0});
    scene.Touch(GameContactId::BlueBot, heroBody, bot->body);
    scene.Touch(GameContactId::Banana, heroBody, banana->mesh);
    Pass();
    EXPECT_EQ(CurrentHero->health, 5.0f);
    EXPECT_EQ(CurrentHero->state, HeroState::GunDying);
    EXPECT_EQ(CurrentHero->bananas, 1u);
}

// ---------------------------------------------------------------------------
// The car
// ---------------------------------------------------------------------------

TEST_F(ContactRules, CarIsEnteredWhenTheButtonIsLetGo) {
    WorldObject* car = AddObject(ObjectKind::Car, {10, 0, 0});
    struct Tick {
        bool touching, button;
        bool latch, riding;
    };
    // The rows are one continuous story: the latch carries over from each tick to the next, so
    // they can't be reordered or run alone. Entering takes a press while touching the car and then
    // a touch with the button up.
    const Tick ticks[] = {
        {true, false, false, false},  // touching, button up, no latch: nothing
        {true, true, true, false},    // pressed while touching
        {false, true, true, false},   // walked away, still held
        {false, false, true, false},  // let go away from the car: the latch stays
        {true, false, false, true},   // back at the car, button up: in
    };
    for (size_t i = 0; i < sizeof ticks / sizeof ticks[0]; ++i) {
        SCOPED_TRACE(::testing::Message() << "tick " << i);
        const Tick& t = ticks[i];
        if (t.touching) scene.Touch(GameContactId::Car, heroBody, car->mesh);
        // The fake input keeps its buttons until told otherwise, so each tick states them anew.
        fakes.input.buttons.clear();
        if (t.button) fakes.input.buttons.insert(0);
        Pass();
        EXPECT_EQ(CarJumpLatch, t.latch);
        EXPECT_EQ(Riding, t.riding);
    }
    ASSERT_NE(CurrentRide, nullptr);
    EXPECT_EQ(CurrentRide->car, car);
    // While riding, the hero's body is parked far below the level and frozen, so it takes no part
    // in play.
    EXPECT_EQ(heroBody->Position.y, -3000.0f);
    EXPECT_TRUE(heroBody->frozen);
    EXPECT_EQ(CurrentHero->state, HeroState::Standing);
    EXPECT_EQ(heroMesh->played.back(), "Stand");

    // Riding: the car contact is not looked at.
    scene.Touch(GameContactId::Car, heroBody, car->mesh);
    // On foot, touching with the button down would set the latch, as in the second row above.
    fakes.input.buttons.insert(0);
    Pass();
    EXPECT_FALSE(CarJumpLatch);
}

TEST_F(ContactRules, CarRecordWithoutACarLeavesTheHeroOnFoot) {
    WorldObject* banana = AddObject(ObjectKind::Banana, {10, 0, 0});
    // The latch is set beforehand and the button is up, so this pass does try to enter a car. The
    // record names a banana instead.
    CarJumpLatch = true;
    scene.Touch(GameContactId::Car, heroBody, banana->mesh);
    Pass();
    // The latch is used up even though there was nothing to enter.
    EXPECT_FALSE(CarJumpLatch);
    EXPECT_FALSE(Riding);
    EXPECT_EQ(CurrentRide, nullptr);
    // The hero is not put away before a car has been found.
    EXPECT_FALSE(heroBody->frozen);
}

// ---------------------------------------------------------------------------
// Rockets
// ---------------------------------------------------------------------------

TEST_F(ContactRules, RocketEndsItsFlightWhateverItHits) {
    WorldObject* kindless = AddCreature(7, {5, 0, 0}, 0.0f);
    // A second rocket in flight, there to show that a hit ends only the rocket named by the
    // record.
    ArmRocket(0);
    Projectile& rocket = ArmRocket(3);
    scene.Touch(GameContactId::Rocket, rocket.entity, kindless->body);
    Pass();
    // The rocket is retired before or regardless of any damage: its target here has no creature
    // record, yet the slot becomes free and the entity is parked below the level and frozen.
    EXPECT_EQ(rocket.life, -1.0f);
    EXPECT_EQ(rocket.active, 0);
    EXPECT_EQ(rocket.entity->Position.y, -3000.0f);
    EXPECT_TRUE(Fake(rocket.entity)->frozen);
    EXPECT_EQ(RocketPool[0].active, 1);  // only the one named
}

TEST_F(ContactRules, RocketHitsByKind) {
    struct Case {
        const char* name;
        uint32_t kind;
        // The kind's Health parameter, which is separate from the creature's own health: at zero
        // or below, rockets cost creatures of that kind nothing.
        float kindHealth;
        float health;  // before
        int32_t stateBefore;
        float healthAfter;
        int32_t stateAfter;
        uint32_t kills;
        const char* range;  // the creature's last range, null when none is started
    };
    // Brakka.GunPower is 15.
    const Case cases[] = {
        {"GrimVorlak hurt", 1, 50.0f, 50.0f, 0, 35.0f, CreatureState::Pain, 0, "Pain"},
        {"GrimVorlak killed", 1, 50.0f, 10.0f, 0, -5.0f, CreatureState::Dying, 1, "Death"},
        {"BlueBot hurt", 2, 100.0f, 100.0f, 1, 85.0f, CreatureState::Pain, 0, "Pain"},
        {"RedBot killed", 3, 500.0f, 15.0f, 1, 0.0f, CreatureState::Dying, 1, "Death"},
        {"BlueBot already dying", 2, 100.0f, -5.0f, 4, -20.0f, CreatureState::Dying, 0, nullptr},
        {"Spider hurt: no state change", 4, 10.0f, 20.0f, 1, 5.0f, CreatureState::Chasing, 0, nullptr},
        {"Spider killed", 4, 10.0f, 10.0f, 1, -5.0f, CreatureState::Dead, 1, nullptr},
        {"a kind of no health is not hurt", 2, 0.0f, 30.0f, 0, 30.0f, 0, 0, nullptr},
        {"nor one of negative health", 1, -1.0f, 30.0f, 0, 30.0f, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Sets the parameter of the row's own kind; the others keep what SetUp gave them.
        switch (c.kind) {
            case 1:
                LevelParams.GrimVorlak.Health = c.kindHealth;
                break;
            case 2:
                LevelParams.BlueBot.Health = c.kindHealth;
                break;
            case 3:
                LevelParams.RedBot.Health = c.kindHealth;
                break;
            default:
                LevelParams.Spider.Health = c.kindHealth;
                break;
        }
        WorldObject* creature = AddCreature(c.kind, {4, 2, 3}, 1.0f, c.kind == 4 ? 1 : 0);
        // Each kind has its own record type, and the type asked for has to match the kind. The
        // cast to the shared CreatureRecord lets the checks below serve all of them.
        CreatureRecord& ai = c.kind == 1   ? static_cast<CreatureRecord&>(AI<GrimVorlakAI>(creature))
                             : c.kind == 4 ? static_cast<CreatureRecord&>(AI<SpiderAI>(creature))
                                           : static_cast<CreatureRecord&>(AI<BotAI>(creature));
        ai.health = c.health;
        ai.state = c.stateBefore;
        FakeEntity* mesh = Fake(creature->mesh);
        // Forgets any range started while the creature was made, so the rows that expect none can
        // ask for an empty list.
        mesh->played.clear();
        Projectile& rocket = ArmRocket(7);
        scene.Touch(GameContactId::Rocket, rocket.entity, creature->body);
        Pass();

        EXPECT_EQ(rocket.active, 0);
        // A hit costs 15. RedBot goes from 15 to exactly 0, which already counts as killed; the
        // dying BlueBot still falls from -5 to -20, but without a new kill or range.
        EXPECT_EQ(ai.health, c.healthAfter);
        EXPECT_EQ(ai.state, c.stateAfter);
        // Kinds count from 1 and the array from 0.
        EXPECT_EQ(KillCounts[c.kind - 1], c.kills);
        if (c.range) {
            ASSERT_FALSE(mesh->played.empty());
            EXPECT_EQ(mesh->played.back(), c.range);
        } else {
            EXPECT_TRUE(mesh->played.empty());
        }
        FakeEntity* body = Fake(creature->body);
        // Taken from the expected values: a creature that loses no health must not be pushed or
        // turned either.
        const bool hurt = c.healthAfter != c.health;
        // Pushed away from the hero (at the origin) by Brakka.GunVelo.
        ASSERT_EQ(body->impulses.size(), hurt ? 1u : 0u);
        if (hurt) {
            const Vec3 dv = body->impulses[0].second;
            // The creature stands at (4, 2, 3), so its distance from the hero is the root of 16 +
            // 4 + 9 = 29. With a GunVelo of 20 the push is about (14.9, 7.4, 11.1), height
            // included.
            EXPECT_NEAR(dv.x, 4.0f / std::sqrt(29.0f) * 20.0f, 1e-3f);
            EXPECT_NEAR(dv.y, 2.0f / std::sqrt(29.0f) * 20.0f, 1e-3f);
            EXPECT_NEAR(dv.z, 3.0f / std::sqrt(29.0f) * 20.0f, 1e-3f);
        }
        // Bots turn to face the hero; the others keep their facing.
        const bool bot = c.kind == 2 || c.kind == 3;
        if (bot && hurt) {
            // The direction from the creature to the hero is (-4, -3) in x and z. x goes first, so
            // a heading of 0 looks along +z; here the angle is about -2.214.
            const float h = std::atan2(-4.0f, -3.0f);
            EXPECT_NEAR(ai.heading, h, 1e-5f);
            EXPECT_NEAR(creature->rotation.y, h, 1e-5f);
            EXPECT_NEAR(AI<BotAI>(creature).chaseVelocity.Length(), 1.0f, 1e-5f);
        } else {
            // The heading given to AddCreature above.
            EXPECT_EQ(ai.heading, 1.0f);
        }
        if (c.kind == 4 && c.stateAfter == CreatureState::Dead) {
            // Falls upside down from where its body was.
            EXPECT_NEAR(creature->rotation.z, 3.1415927f, 1e-6f);
            // The object takes over the body's place, so the fall starts where the spider was hit.
            EXPECT_EQ(creature->position.x, 4.0f);
            EXPECT_EQ(creature->position.y, 2.0f);
            EXPECT_EQ(body->mass, 2.0f);
            EXPECT_EQ(body->velocity.y, -10.0f);
        }
    }
}

// Four hits of 15 take the health from 20 to 5, -10, -25 and -40. The second one kills; the last
// two still cost health but find the creature dying and add nothing to the count.
TEST_F(ContactRules, KillsAreCountedOnce) {
    WorldObject* bot = AddCreature(CreatureKind::RedBot, {4, 0, 0}, 0.0f);
    AI<BotAI>(bot).health = 20.0f;
    for (int i = 0; i < 4; ++i) {
        // A new slot each time, because a rocket's flight is over after one hit.
        Projectile& rocket = ArmRocket(i);
        scene.Touch(GameContactId::Rocket, rocket.entity, bot->body);
        Pass();
    }
    EXPECT_EQ(AI<BotAI>(bot).health, -40.0f);
    EXPECT_EQ(KillCounts[CreatureKind::RedBot - 1], 1u);
    EXPECT_EQ(AI<BotAI>(bot).state, CreatureState::Dying);
}

TEST_F(ContactRules, RocketWithoutAHeroStillHurts) {
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {4, 0, 0}, 0.5f);
    Projectile& rocket = ArmRocket(0);
    scene.Touch(GameContactId::Rocket, rocket.entity, grim->body);
    delete CurrentHero;
    // Set to null as well, so the pass sees that there is no hero instead of following a freed
    // pointer.
    CurrentHero = nullptr;
    Pass();
    EXPECT_EQ(AI<GrimVorlakAI>(grim).health, 35.0f);
    // The push is directed away from the hero, so without one the damage is done (50 - 15 = 35)
    // but no impulse is given.
    EXPECT_TRUE(Fake(grim->body)->impulses.empty());
    EXPECT_EQ(rocket.active, 0);
}

}  // namespace
