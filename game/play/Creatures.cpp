// The creature pass of a logic tick, and the process-wide chase flag of the
// GrimVorlaks it drives. (The shared rules are in Creatures_rules.cpp, so
// that this pass can be replaced on its own where a test needs to.)
#include "game/play/Creatures.h"

#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/BotAI.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/SpiderAI.h"

void UpdateCreatures() {
    LevelWorld* world = CurrentWorld;
    HeroController* hero = CurrentHero;
    if (!world || !hero || !hero->object || !hero->object->body) return;
    const Vec3 P = hero->object->body->Position;
    const float dt = kCreatureStep;

    for (CreatureGroup* group : world->creatureGroups) {
        if (!group) continue;
        const uint32_t kind = group->kind;
        if (kind < CreatureKind::GrimVorlak || kind > CreatureKind::Spider) continue;
        for (WorldObject* creature : group->objects) {
            if (!creature || !creature->ai || !creature->body) continue;
            switch (kind) {
                case CreatureKind::GrimVorlak: {
                    GrimVorlakAI& ai = *static_cast<GrimVorlakAI*>(creature->ai);
                    if (ai.object) UpdateGrimVorlak(ai, P, dt);
                    break;
                }
                case CreatureKind::BlueBot:
                case CreatureKind::RedBot: {
                    BotAI& ai = *static_cast<BotAI*>(creature->ai);
                    if (ai.object) UpdateBot(ai, kind, P, dt);
                    break;
                }
                case CreatureKind::Spider: {
                    SpiderAI& ai = *static_cast<SpiderAI*>(creature->ai);
                    if (ai.object) UpdateSpider(ai, P, dt);
                    break;
                }
                default:
                    break;
            }
        }
    }
}
