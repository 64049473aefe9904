// What the hero, the loading steps and the play frame call of the creature,
// projectile, snow and contact code, declared here under the names of those
// parts until their own headers (game/play/Creatures.h, GrimVorlakAI.h,
// Projectiles.h, SnowEffect.h, Contacts.h) take the declarations over; then
// this header only includes them.
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"

// Creature pass of a logic tick (after the physics step).
void UpdateCreatures();

// Set while a GrimVorlak holds the chase; cleared by level loading.
extern bool GrimVorlakChasing;

// Contact rules of a logic tick (966, 2, 3, 1, 4, 983, then 777).
void UpdateContacts();

// Kills by creature kind (index kind - 1); cleared by level loading.
extern uint32_t KillCounts[4];
