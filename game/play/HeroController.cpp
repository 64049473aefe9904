// The hero: creation, its animation table and its reaction to damage.
#include "game/play/HeroController.h"

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"

namespace {

// Both ends of a range belong to it, so "Stand" from 0 to 39 is 40 frames. Neighbouring ranges may
// share a frame: "Death" ends on 73, where "DeathEnd" begins.
struct AnimationRow {
    int first;
    int last;
    const char* name;
};

// The hero's frame ranges (inclusive), registered in this order.
constexpr AnimationRow kHeroAnimations[] = {
    {0, 39, "Stand"},          {40, 49, "Run"},         {50, 64, "Attack"},    {65, 69, "Pain"},
    {70, 73, "Death"},         {73, 74, "DeathEnd"},    {74, 80, "Jump"},      {100, 138, "GunStand"},
    {139, 148, "GunRun"},      {149, 160, "GunAttack"}, {162, 168, "GunPain"}, {169, 172, "GunDeath"},
    {172, 173, "GunDeathEnd"}, {173, 179, "GunJump"},
};
// A row added to or removed from the table stops the build here until this count is changed with
// it.
static_assert(sizeof(kHeroAnimations) / sizeof(kHeroAnimations[0]) == 14, "fourteen hero ranges");

constexpr const char* kHeroTexture = "Textures/vorlak.jpg";
constexpr const char* kHeroModel = "Creatures/brakka.md2";
constexpr float kHeroMass = 2.0f;

// Entries of the sound-name table for the hero's voices.
constexpr int kPainSound = 2;   // "Sounds/Vorlak2.wav"
constexpr int kDeathSound = 3;  // "Sounds/Vorlak3.wav"

// The name must be one that Attach registered from the table. Rate and looping are set before the
// start, so the new animation does not begin with the settings of the last one.
void PlayAnimation(Entity* mesh, float fps, bool loop, const char* name) {
    mesh->SetFramesPerSecond(fps);
    mesh->SetLooping(loop);
    mesh->PlayAnimation(name);
}

// Moves a voice to the hero's body and starts a sound on it there.
void PlayVoice(FMOD::Channel** channel, int soundIndex, Entity* body) {
    const Vec3 p = body->Position;
    const Vec3 v = body->GetVelocity();
    // The velocity is scaled down for the sound code: 20 units become 0.02. EndHeroTick uses the
    // same factor when it moves the voices each tick, so change both together.
    const Vec3 slow{v.x * 0.001f, v.y * 0.001f, v.z * 0.001f};
    EffectsPlayer.SetPosition(*channel, p, slow);
    const float at[6] = {p.x, p.y, p.z, slow.x, slow.y, slow.z};
    EffectsPlayer.Play3D(channel, SoundNames[soundIndex], true, false, true, 1.0f, at);
}

}  // namespace

// The hit timer starts at its limit, which HeroHitFlash reads as "no recent hit", so a new hero
// does not flash. LevelParams must already hold this level's values when the record is built.
HeroController::HeroController() : health(LevelParams.Brakka.Health), hitTimer(LevelParams.Brakka.HitDelay) {}

bool HeroController::Attach(WorldObject* obj, float mass) {
    object = obj;
    if (!obj || !obj->mesh || !obj->body) return false;
    obj->body->SetMass(mass, 1.0f, 1.0f, 1.0f);
    obj->mesh->SetPhysicsMode(PhysicsGhost);
    obj->mesh->SetFrozen(true);
    for (const AnimationRow& row : kHeroAnimations) obj->mesh->AddAnimation(row.first, row.last, row.name);
    PlayAnimation(obj->mesh, 20.0f, true, "Stand");
    return true;
}

// The three pointers are cleared first and set only after the last step that can fail, so other
// code finds either a complete hero or none.
bool CreateHero() {
    // This frees the play record alone; it has no destructor, so the object it points to is left
    // untouched.
    delete CurrentHero;
    CurrentHero = nullptr;
    HeroGroup = nullptr;
    HeroObject = nullptr;
    if (!CurrentWorld || !GameScene) return false;

    const int32_t groupSlot = CurrentWorld->AddCreatureGroup();
    if (groupSlot < 0) return false;
    CreatureGroup* group = CurrentWorld->creatureGroups[groupSlot];
    group->SetTexture(kHeroTexture);
    group->staticBodies = 0;
    group->groupVector = Vec3{1.0f, 1.0f, 1.0f};
    group->kind = CreatureKind::Hero;

    const int32_t objectSlot = group->AddObject();
    if (objectSlot < 0) return false;
    WorldObject* object = group->objects[objectSlot];
    if (!object->LoadAnimatedModel(GameScene, 1.0f, kHeroModel)) return false;
    object->ResetTransform();
    object->SetScale(1.0f, 1.0f, 1.0f);

    HeroController* hero = new HeroController();
    if (!hero->Attach(object, kHeroMass)) {
        delete hero;
        return false;
    }
    HeroGroup = group;
    HeroObject = object;
    CurrentHero = hero;
    return true;
}

// Goes by the state and not by health: a hero whose health has reached 0 counts as dead only once
// HeroDamageReaction has set a dying state.
bool HeroStateIsDead(int32_t state) {
    return state == HeroState::Dying || state == HeroState::Dead || state == HeroState::GunDying ||
           state == HeroState::GunDead;
}

// Neither lowers health nor touches hitTimer; the caller does that first. Health of 0.5 gives
// pain, exactly 0 gives death.
void HeroDamageReaction() {
    HeroController* hero = CurrentHero;
    if (!hero || !hero->object || !hero->object->mesh || !hero->object->body) return;
    Entity* mesh = hero->object->mesh;
    Entity* body = hero->object->body;
    if (hero->health > 0.0f) {
        PlayVoice(&HeroPainChannel, kPainSound, body);
        hero->state = HeroState::Pain;
        PlayAnimation(mesh, 8.0f, false, "Pain");
        return;
    }
    // Further damage to a dying hero returns here, so the death voice and animation are not
    // started again by each hit.
    if (hero->hasGun) {
        if (hero->state == HeroState::GunDying || hero->state == HeroState::GunDead) return;
    } else {
        if (hero->state == HeroState::Dying || hero->state == HeroState::Dead) return;
    }
    EffectsPlayer.Stop(HeroPainChannel);
    PlayVoice(&HeroDeathChannel, kDeathSound, body);
    if (hero->hasGun) {
        hero->state = HeroState::GunDying;
        PlayAnimation(mesh, 3.0f, false, "GunDeath");
    } else {
        hero->state = HeroState::Dying;
        PlayAnimation(mesh, 3.0f, false, "Death");
    }
}
