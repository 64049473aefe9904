// What the hero, the loading steps and the play frame call of the creature,
// projectile, snow and contact code: the creature pass and the GrimVorlak
// chase flag, the two projectile pools, the level's snow, the contact rules
// and the kill counts.
#pragma once

#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
