// BlueBots (creature kind 2) and RedBots (kind 3): walking robots with
// dynamic bodies. A bot stands and looks around; when it sees the hero
// (within its view distance, inside its view cone and with no static
// obstacle between) it faces the hero and runs at it, steered by a force on
// its body; when it loses the hero it stops. The two kinds differ only in
// their parameter sections and in the speed of their "Run" animation.
#pragma once

#include <cstdint>

#include "game/play/Creatures.h"

struct BotAI : CreatureRecord {
    float chaseHeading = 0.0f;             // heading toward the hero
    Vec3 chaseVelocity{0.0f, 0.0f, 0.0f};  // velocity toward the hero
    float turnTimer = 0.0f;                // seconds since the last wandering turn
    float turnInterval = 1.0f;             // seconds between wandering turns
    float turnTarget = 0.0f;               // heading the wandering turn aims at
    float thinkTimer = 0.0f;               // seconds since the last think

    // object := obj; false when it is null (nothing more), or when it lacks
    // its mesh or body. Otherwise mass := the mass given, the body gets that
    // mass (0 makes it static), the mesh becomes a frozen ghost with the
    // ranges "Stand" 0-1, "Run" 1-9, "Attack" 10-13, "Pain" 11-20, "Death"
    // 21-28, "DeathEnd" 28-29, playing "Stand" at 20 frames per second; true.
    bool Attach(WorldObject* obj, float massGiven);

    // state := s, then on the mesh: 1 "Run" at MaxVelo x 0.25 fps looping,
    // 2 "Attack" at 40 fps, 3 "Pain" at 8 fps, 4 "Death" at 10 fps (those
    // three not looping), any other state "Stand" at 20 fps looping. MaxVelo
    // is BlueBot.MaxVelo or RedBot.MaxVelo. Every call restarts the range.
    void SetBlueBotState(int32_t s);
    void SetRedBotState(int32_t s);
    // The state function of the kind (2 BlueBot, otherwise RedBot).
    void SetStateOfKind(uint32_t kind, int32_t s);
};

// One tick of one bot of the kind given (2 BlueBot, 3 RedBot: its parameter
// section and state function); P is the hero's position, dt the logic step.
void UpdateBot(BotAI& ai, uint32_t kind, Vec3 P, float dt);
