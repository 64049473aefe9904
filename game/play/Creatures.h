// The level's creatures: what the four kinds share.
//
// A creature is a WorldObject of a CreatureGroup whose `kind` names the kind
// (1 GrimVorlak, 2 BlueBot, 3 RedBot, 4 Spider). It has an MD2 `mesh` that is
// drawn and animated and a separate `body` that takes part in the physics;
// the level file reader gives it a behaviour record in its `ai` field
// (GrimVorlakAI, BotAI or SpiderAI, each beginning with the fields of
// CreatureRecord). The record belongs to the object and is freed with it.
//
// Once per logic tick of play, after the physics step, UpdateCreatures hands
// every creature to its kind's behaviour (GrimVorlakAI.h, BotAI.h,
// SpiderAI.h). The rules below are shared by those behaviours:
//
// - alive: health > 0, or the kind's Health parameter is below 0;
// - think cadence: a behaviour thinks (sight test, slower decisions) once its
//   thinkTimer has passed 0.7 s and then resets it; otherwise it adds the
//   step. With the 0.05 s step in single precision that is every 15th tick,
//   and all creatures of a level think on the same ticks;
// - RandomInterval, the chase direction, facing the hero, the two halves of
//   the wandering turn and the placing of the kind's sound channels.
//
// Everything random comes from the process-wide generator crt::rand().
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"

namespace FMOD {
class Channel;
}
struct WorldObject;

// The `state` of every behaviour record. The behaviours set 0 and 1 (the
// spider only 1), the contact rules 3, 4 and 5; nothing sets 2.
namespace CreatureState {
enum : int32_t {
    Standing = 0,
    Chasing = 1,
    Attacking = 2,
    Pain = 3,
    Dying = 4,
    Dead = 5,
};
}

// The logic step the creature pass runs with, in seconds.
constexpr float kCreatureStep = 0.05f;
// A behaviour thinks once its think timer has passed this many seconds.
constexpr float kCreatureThinkTime = 0.7f;
// Half a turn, as the behaviours turn by it (dt x pi per tick).
constexpr float kCreaturePi = 3.1415927f;

// The six fields every behaviour record begins with.
struct CreatureRecord {
    WorldObject* object = nullptr;  // the creature; a record without one is skipped
    int32_t state = CreatureState::Standing;
    int32_t seesHero = 0;  // the last sight test found the hero (spider: it is after the hero)
    float heading = 0.0f;  // faces (sin heading, 0, cos heading)
    float mass = 2.0f;     // the body's mass: 2.0, or 0.0 for a group with static bodies
    float health = 0.0f;   // hit points; lowered only by the contact rules
};

// The alive test: health above 0, or a kind whose Health parameter is below
// 0 (then every creature of the kind counts as alive). A kind whose Health
// is 0 starts, and stays, not alive.
bool CreatureAlive(float health, float kindHealth);

// A random interval between min and max in steps of 0.1: with
// n = trunc((max - min) x 10), (crt::rand() mod n) x 0.1 + min. One draw from
// the process-wide generator. A span below 0.1 (n of 0, or a span that is not
// a number) gives min, after the same one draw.
float RandomInterval(float min, float max);

// The angle in radians between the facing of heading, (sin h, 0, cos h), and
// the unit vector direction, height included. The cosine is clamped to
// [-1, 1] first, so a direction straight behind gives pi, never NaN.
float SightAngle(float heading, Vec3 direction);

// The chase direction from the creature's body at B to the hero at P:
// D = normalised P - B; chaseHeading := Atan2(D.x, D.z);
// chaseVelocity := D x maxVelo. A hero exactly at B gives a zero velocity.
void ChaseDirection(Vec3 P, Vec3 B, float maxVelo, float& chaseHeading, Vec3& chaseVelocity);

// Facing the hero: heading := chaseHeading, and the object turned to it
// (WorldObject::SetRotation(0, heading, 0)).
void FaceHero(CreatureRecord& ai, float chaseHeading);

// The turning half of the wandering turn, on a tick without a think: while
// the hero is not seen and the target lies ahead (turnTarget > heading),
// heading += dt x pi and the object turned to it. Turns always go toward
// larger headings and may end up to dt x pi beyond the target.
void StepWanderingTurn(CreatureRecord& ai, float turnTarget, float dt);

// The deciding half, at a think after the sight test: while the hero is not
// seen, turnTimer > turnInterval and turnInterval > 0, a new turn:
// turnTimer := 0, turnInterval := RandomInterval(minTurn, maxTurn),
// turnTarget := heading + fov. Then, at every think, turnTimer += thinkTime
// (the think timer's value that triggered the think).
void DecideWanderingTurn(const CreatureRecord& ai, float& turnTimer, float& turnInterval, float& turnTarget,
                         float thinkTime, float minTurn, float maxTurn, float fov);

// Places the kind's four channels, index 0 to 3, at the body: position its
// Entity::Position, velocity its Entity::GetVelocity x 0.1 x 0.001, both read
// anew for each channel.
void PlaceCreatureChannels(FMOD::Channel* const (&channels)[4], Entity* body);

// The creature pass of a logic tick. Reads the hero body's position once
// (nothing happens while there is no hero or no world), then for creature
// groups 0 to 9 of kinds 1 to 4 runs, object slot by slot, the kind's
// behaviour on every creature that has a record with its object and a body.
void UpdateCreatures();
