// The contact pass: the car, creatures hurting the hero, bananas and rockets.
#include "game/play/Contacts.h"

#include <cmath>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/BotAI.h"
#include "game/play/CarRide.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SpiderAI.h"
#include "game/play/VecHelpers.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_rand.h"

namespace {

constexpr int kCarButton = 0;  // the left mouse button
constexpr float kDegree = 0.017453292f;
constexpr float kParkY = -3000.0f;
constexpr float kUpsideDown = 3.1415927f;
constexpr float kFallSpeed = -10.0f;
constexpr float kFallenMass = 2.0f;

// What the creature search found: the creature, its group's kind and its
// record (null when it has none).
struct CreatureMatch {
    WorldObject* object = nullptr;
    uint32_t kind = CreatureKind::Hero;
    CreatureRecord* record = nullptr;
};

// The record of a creature as the shared fields, by its group's kind; null
// for a kind without behaviour or a creature without a record.
CreatureRecord* RecordOf(WorldObject* object, uint32_t kind) {
    if (!object || !object->ai) return nullptr;
    switch (kind) {
        case CreatureKind::GrimVorlak:
            return static_cast<GrimVorlakAI*>(object->ai);
        case CreatureKind::BlueBot:
        case CreatureKind::RedBot:
            return static_cast<BotAI*>(object->ai);
        case CreatureKind::Spider:
            return static_cast<SpiderAI*>(object->ai);
        default:
            return nullptr;
    }
}

// The first object of the given kind, in group and slot order, whose mesh
// has the table index given.
WorldObject* FindObject(int32_t index, int32_t kind) {
    LevelWorld* world = CurrentWorld;
    if (!world) return nullptr;
    for (ObjectGroup* group : world->objectGroups) {
        if (!group) continue;
        for (WorldObject* object : group->objects) {
            if (object && object->kind == kind && object->mesh && object->mesh->GetIndex() == index) return object;
        }
    }
    return nullptr;
}

// The first creature, in group and slot order, whose body (or else mesh) has
// the table index given.
CreatureMatch FindCreature(int32_t index) {
    CreatureMatch match;
    LevelWorld* world = CurrentWorld;
    if (!world) return match;
    for (CreatureGroup* group : world->creatureGroups) {
        if (!group) continue;
        for (WorldObject* object : group->objects) {
            if (!object) continue;
            const bool byBody = object->body && object->body->GetIndex() == index;
            const bool byMesh = object->mesh && object->mesh->GetIndex() == index;
            if (!byBody && !byMesh) continue;
            match.object = object;
            match.kind = group->kind;
            match.record = RecordOf(object, group->kind);
            return match;
        }
    }
    return match;
}

// The entity whose position stands for the creature: its body, or its mesh
// when it has none.
Entity* PlaceOf(WorldObject* object) {
    return object->body ? object->body : object->mesh;
}

// The Health and HitPower parameters of the kind's section.
struct KindValues {
    float health;
    float hitPower;
};
KindValues ValuesOf(uint32_t kind) {
    const LevelParamValues& p = LevelParams;
    switch (kind) {
        case CreatureKind::GrimVorlak:
            return {p.GrimVorlak.Health, p.GrimVorlak.HitPower};
        case CreatureKind::BlueBot:
            return {p.BlueBot.Health, p.BlueBot.HitPower};
        case CreatureKind::RedBot:
            return {p.RedBot.Health, p.RedBot.HitPower};
        case CreatureKind::Spider:
            return {p.Spider.Health, p.Spider.HitPower};
        default:
            return {0.0f, 0.0f};
    }
}

// The kind's pain and death sounds (entries of SoundNames) and the channels
// they play on: the third and fourth of the kind's four.
struct KindVoices {
    int painSound;
    int deathSound;
    FMOD::Channel** painChannel;
    FMOD::Channel** deathChannel;
};
KindVoices VoicesOf(uint32_t kind) {
    switch (kind) {
        case CreatureKind::GrimVorlak:
            return {SoundGR0 + 2, SoundGR0 + 3, &GrimVorlakChannels[2], &GrimVorlakChannels[3]};
        case CreatureKind::BlueBot:
        case CreatureKind::RedBot:
            return {SoundRobot0 + 2, SoundRobot0 + 3, &RobotChannels[2], &RobotChannels[3]};
        default:
            return {SoundSpider0 + 2, SoundSpider0 + 3, &SpiderChannels[2], &SpiderChannels[3]};
    }
}

// Starts a creature's sound on its channel at the creature's place. (The
// channel is moved there first; the sound starts there too, not at the
// world's origin, so it is heard from the creature from its first sample.)
void PlayCreatureVoice(FMOD::Channel** channel, int sound, Entity* at) {
    const Vec3 p = at->Position;
    Vec3 v = at->GetVelocity();
    v.Scale(0.001f);
    EffectsPlayer.SetPosition(*channel, p, v);
    const float where[6] = {p.x, p.y, p.z, v.x, v.y, v.z};
    EffectsPlayer.Play3D(channel, SoundNames[sound], true, false, true, 1.0f, where);
}

// The state function of the kind with s (the spider has none).
void SetCreatureState(CreatureRecord* record, uint32_t kind, int32_t s) {
    switch (kind) {
        case CreatureKind::GrimVorlak:
            static_cast<GrimVorlakAI*>(record)->SetState(s);
            break;
        case CreatureKind::BlueBot:
        case CreatureKind::RedBot:
            static_cast<BotAI*>(record)->SetStateOfKind(kind, s);
            break;
        default:
            break;
    }
}

// 966: false when the input can be neither polled nor acquired again (the
// pass ends then).
bool CarStep(Scene* scene) {
    if (Riding || !scene->HasContact(GameContactId::Car)) return true;
    const ContactRecord record = scene->GetContact(GameContactId::Car);
    InputDevice* input = GameInput;
    if (!input) return true;
    if (!input->Poll() && !input->Acquire()) return false;
    if (input->IsButtonDown(kCarButton)) {
        CarJumpLatch = true;
        return true;
    }
    if (!CarJumpLatch) return true;
    CarJumpLatch = false;
    // A record that names no car leaves the hero on foot (EnterCarRide does
    // nothing without a car).
    EnterCarRide(FindObject(record.indexB, ObjectKind::Car));
    return true;
}

// Ids 1 to 4: a creature of kind `kind` touched the hero.
void CreatureHurtsHero(Scene* scene, HeroController& hero, uint32_t kind) {
    const int id = static_cast<int>(kind);
    if (!scene->HasContact(id)) return;
    const ContactRecord record = scene->GetContact(id);
    const CreatureMatch match = FindCreature(record.indexB);
    if (!match.object || !match.record || !PlaceOf(match.object)) return;

    const KindValues k = ValuesOf(kind);
    const LevelParamValues& p = LevelParams;
    if (match.record->health <= 0.0f && p.World.DeadBodyDamage == 0 && !(k.health < 0.0f)) return;
    if (hero.hitTimer < p.Brakka.HitDelay) return;

    hero.health -= k.hitPower;

    Entity* heroBody = hero.object->body;
    const Vec3 H = heroBody->Position;
    const Vec3 C = PlaceOf(match.object)->Position;
    // Knock-back away from the creature; a hero exactly at the creature gets
    // no push (the direction of a zero vector is zero).
    Vec3 away = H.Subtract(C.x, C.y, C.z);
    away.Normalize();
    heroBody->AddImpulse(C, away.Scale(p.Brakka.PunchVelo));

    // A hero standing on the creature is tossed off in a random direction.
    if (H.y - hero.object->modelCentre.y > C.y) {
        const float a = static_cast<float>(crt::rand() % 360) * kDegree;
        heroBody->AddImpulse(H, Vec3{std::cos(a) * p.World.TossVelo, 0.0f, std::sin(a) * p.World.TossVelo});
    }

    hero.hitTimer = 0.0f;
    HeroDamageReaction();
}

// 983: a banana taken.
void BananaStep(Scene* scene, HeroController& hero) {
    if (!scene->HasContact(GameContactId::Banana)) return;
    const ContactRecord record = scene->GetContact(GameContactId::Banana);
    WorldObject* banana = FindObject(record.indexB, ObjectKind::Banana);
    if (!banana) return;
    banana->kind = ObjectKind::BananaTaken;
    const LevelParamValues& p = LevelParams;
    hero.health += p.Banana.Restore;
    if (hero.health > p.Brakka.Health) hero.health = p.Brakka.Health;
    hero.bananas += 1;
    const Vec3 at = ListenerPosition;
    const Vec3 v = ListenerVelocity;
    const float where[6] = {at.x, at.y, at.z, v.x, v.y, v.z};
    EffectsPlayer.Play3D(&BananaChannel, SoundNames[SoundBanana], false, false, true, 1.0f, where);
}

// 777: a rocket touched a creature.
void RocketStep(Scene* scene, HeroController* hero) {
    if (!scene->HasContact(GameContactId::Rocket)) return;
    const ContactRecord record = scene->GetContact(GameContactId::Rocket);
    const CreatureMatch match = FindCreature(record.indexB);
    const uint32_t kind = match.record ? match.kind : CreatureKind::Hero;

    // The rocket's flight ends, whatever it hit.
    for (Projectile& rocket : RocketPool) {
        if (!rocket.entity || rocket.entity->GetIndex() != record.indexA) continue;
        rocket.life = -1.0f;
        rocket.active = 0;
        rocket.entity->ResetTransform();
        rocket.entity->Translate(0.0f, kParkY, 0.0f);
        rocket.entity->SetFrozen(true);
        break;
    }

    if (kind < CreatureKind::GrimVorlak || kind > CreatureKind::Spider) return;
    if (ValuesOf(kind).health <= 0.0f) return;  // a kind without positive health is not hurt
    Entity* place = PlaceOf(match.object);
    if (!place) return;
    CreatureRecord* ai = match.record;
    const LevelParamValues& p = LevelParams;

    const bool wasAlive = ai->health > 0.0f;
    ai->health -= p.Brakka.GunPower;
    if (wasAlive && ai->health <= 0.0f) KillCounts[kind - 1] += 1;

    // Without a hero there is nothing to face and nothing to be pushed from.
    Entity* heroBody = (hero && hero->object) ? hero->object->body : nullptr;
    if (heroBody) {
        const Vec3 H = heroBody->Position;
        const Vec3 C = place->Position;
        if (kind == CreatureKind::BlueBot || kind == CreatureKind::RedBot) {
            BotAI* bot = static_cast<BotAI*>(ai);
            Vec3 d = H.Subtract(C.x, C.y, C.z);
            d.Normalize();
            bot->chaseVelocity = d;
            bot->chaseHeading = static_cast<float>(Atan2(d.x, d.z));
            bot->heading = bot->chaseHeading;
            match.object->SetRotation(0.0f, bot->heading, 0.0f);
        }
        Vec3 away = C.Subtract(H.x, H.y, H.z);
        away.Normalize();
        place->AddImpulse(H, away.Scale(p.Brakka.GunVelo));
    }

    const KindVoices voices = VoicesOf(kind);
    if (ai->health > 0.0f) {
        PlayCreatureVoice(voices.painChannel, voices.painSound, place);
        SetCreatureState(ai, kind, CreatureState::Pain);  // the spider only cries
        return;
    }
    if (ai->state == CreatureState::Dying || ai->state == CreatureState::Dead) return;
    if (kind == CreatureKind::Spider) ai->state = CreatureState::Dead;
    EffectsPlayer.Stop(*voices.painChannel);
    PlayCreatureVoice(voices.deathChannel, voices.deathSound, place);
    if (kind != CreatureKind::Spider) {
        SetCreatureState(ai, kind, CreatureState::Dying);
        return;
    }
    // A spider falls, upside down, from where its body was.
    const Vec3 P = place->Position;
    match.object->ResetTransform();
    match.object->SetRotation(0.0f, 0.0f, kUpsideDown);
    match.object->SetPosition(P.x, P.y, P.z);
    if (Entity* body = match.object->body) {
        body->SetMass(kFallenMass, 1.0f, 1.0f, 1.0f);
        body->SetVelocity(0.0f, kFallSpeed, 0.0f);
    }
}

}  // namespace

void UpdateContacts() {
    Scene* scene = GameScene;
    if (!scene) return;
    HeroController* hero = CurrentHero;
    const bool heroPresent = hero && hero->object && hero->object->body;
    if (heroPresent) {
        if (!CarStep(scene)) return;
        static constexpr uint32_t kCreatureOrder[4] = {CreatureKind::BlueBot, CreatureKind::RedBot,
                                                       CreatureKind::GrimVorlak, CreatureKind::Spider};
        for (uint32_t kind : kCreatureOrder) CreatureHurtsHero(scene, *hero, kind);
        BananaStep(scene, *hero);
    }
    RocketStep(scene, heroPresent ? hero : nullptr);
}
