// The hero of a level: its creature group, its object and its play record.
//
// CreateHero builds the hero during level loading (step 27) after the level
// file has been read; the record lives until the level's objects are freed
// (FreeLevelObjects deletes CurrentHero). Nothing of the hero carries over
// from one level to the next.
#pragma once

#include <cstdint>

struct WorldObject;
struct CreatureGroup;

// Values of HeroController::state.
namespace HeroState {
enum : int32_t {
    Standing = 0,   // idle, after a landing, on entering the car
    Running = 1,    // a movement key on the ground
    Attacking = 2,  // throwing a snowball
    Pain = 3,       // hurt, health still above 0
    Dying = 4,      // killed while hasGun is 0
    Dead = 5,       // counted as dead; nothing enters it
    Jumping = 6,    // the left mouse button near the ground
    GunDying = 11,  // killed while hasGun is 1
    GunDead = 12,   // counted as dead; nothing enters it
};
}

// The hero's play state, one per loaded level.
struct HeroController {
    WorldObject* object = nullptr;  // mesh: the drawn, animated model; body: the physical body
    int32_t state = HeroState::Standing;
    float heading = 0.0f;   // faces (sin heading, 0, cos heading); never wrapped
    float health = 0.0f;    // dead at 0 or below; starts at Brakka.Health
    float hitTimer = 0.0f;  // time since the last damage; starts at Brakka.HitDelay
    uint8_t hasGun = 1;     // chooses the death animation ("GunDeath" when 1)
    uint32_t bananas = 0;   // bananas collected in this level

    // Health and hit timer from the current level parameters.
    HeroController();

    // Binds the record to its object: body mass (mass, inertia 1, 1, 1), the
    // mesh as a frozen ghost, the fourteen animation ranges and "Stand" at
    // 20 frames per second, looping. False, with nothing done, when the object
    // (or its mesh or body) is missing.
    bool Attach(WorldObject* obj, float mass);
};

// Builds the hero of the loaded level: a creature group of its own (texture
// "Textures/vorlak.jpg", kind 0), one object with "Creatures/brakka.md2",
// the controller and its Attach with mass 2.0, and sets the three pointers.
// False when no creature-group slot is left, the group is full or the model
// did not load; the pointers are then left null and the level cannot be played.
bool CreateHero();

// True when the hero's state counts as dead (4, 5, 11 or 12).
bool HeroStateIsDead(int32_t state);

// The hero's reaction to damage that has just been taken (health already
// lowered): pain ("Pain", 8 fps, state 3, "Sounds/Vorlak2.wav" on
// HeroPainChannel) while health is above 0; otherwise, unless already dying,
// the pain voice stops and the death voice ("Sounds/Vorlak3.wav" on
// HeroDeathChannel) plays with "GunDeath" (state 11) or "Death" (state 4) at
// 3 fps. Both voices start at the hero body's position. Used by the fall
// damage of the on-foot control and by the contact rules.
void HeroDamageReaction();
