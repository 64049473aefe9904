// The GrimVorlak (creature kind 1): a floating creature that hangs where the
// level placed it, turns in steps to look around and, when it sees the hero
// within its view distance and view cone, flies straight at it, height
// included. Its body is a massless ghost: the physics never moves it, the
// behaviour places it every tick, and its touches still reach the contact
// watches. At most one GrimVorlak at a time takes the chase
// (GrimVorlakChasing); a chase is given up after a random time.
#pragma once

#include <cstdint>

#include "game/play/Creatures.h"

struct GrimVorlakAI : CreatureRecord {
    float chaseTimer = 0.0f;               // seconds the current chase has lasted
    float chaseDuration = 0.0f;            // length of the current chase
    float chaseHeading = 0.0f;             // heading toward the hero at the last sighting
    Vec3 chaseVelocity{0.0f, 0.0f, 0.0f};  // velocity toward the hero at the last sighting
    float turnTimer = 0.0f;                // seconds since the last wandering turn
    float turnInterval = 1.0f;             // seconds between wandering turns
    float turnTarget = 0.0f;               // heading the wandering turn aims at
    float thinkTimer = 0.0f;               // seconds since the last think

    // object := obj; false when it is null (nothing more), or when it lacks
    // its mesh or body. Otherwise mass := the mass given (the body is
    // massless whatever it holds): the body a ghost of mass 0, the mesh a
    // frozen ghost with the ranges "Stand" 65-69, "Pain" 65-69, "Death"
    // 70-73, playing "Stand" at 2 frames per second; true.
    bool Attach(WorldObject* obj, float massGiven);

    // state := s, then on the mesh: 3 "Pain" at 8 fps, 4 "Death" at 3 fps,
    // neither looping; any other state "Stand" at 2 fps, looping. Every call
    // restarts the range from its first frame.
    void SetState(int32_t s);
};

// One tick of one GrimVorlak; P is the hero's position, dt the logic step.
void UpdateGrimVorlak(GrimVorlakAI& ai, Vec3 P, float dt);
