// Behaviour records for the creatures a level file places.
#include "game/level/LevelCreatures.h"

#include <new>

#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"

// What this file takes from the creature code (game/play/Creatures.h,
// GrimVorlakAI.h, BotAI.h, SpiderAI.h), under the names of its parts:
//   GrimVorlakAI, BotAI, SpiderAI: default-constructible records whose
//     default member values are their start values, with the fields
//     object (WorldObject*), mass, health, heading, and (not SpiderAI)
//     turnTarget;
//   void GrimVorlakAI::Attach(WorldObject* object, float mass);
//   void BotAI::Attach(WorldObject* object, float mass);
// The record is stored in WorldObject::ai with WorldObject::SetAI, which
// deletes it as its own type with the object.
#if __has_include("game/play/Creatures.h") && __has_include("game/play/GrimVorlakAI.h") && \
    __has_include("game/play/BotAI.h")
#include "game/play/BotAI.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#if __has_include("game/play/SpiderAI.h")
#include "game/play/SpiderAI.h"
#endif
#define BRAKKA_HAVE_CREATURES 1
#else
// The creature behaviours are not part of this build yet: levels with
// creatures of kinds 1 to 4 cannot be read.
#define BRAKKA_HAVE_CREATURES 0
#endif

bool IsBehaviourKind(uint32_t kind) { return kind >= CreatureKind::GrimVorlak && kind <= CreatureKind::Spider; }

#if BRAKKA_HAVE_CREATURES

WorldObject* AttachBehaviour(WorldObject& creature, uint32_t kind, float mass) {
    switch (kind) {
        case CreatureKind::GrimVorlak: {
            GrimVorlakAI* ai = new (std::nothrow) GrimVorlakAI();
            if (!ai) return nullptr;
            ai->object = &creature;
            ai->mass = mass;
            ai->health = LevelParams.GrimVorlak.Health;
            creature.SetAI(ai);
            ai->Attach(&creature, mass);
            return ai->object;
        }
        case CreatureKind::BlueBot:
        case CreatureKind::RedBot: {
            BotAI* ai = new (std::nothrow) BotAI();
            if (!ai) return nullptr;
            ai->object = &creature;
            ai->mass = mass;
            ai->health = kind == CreatureKind::BlueBot ? LevelParams.BlueBot.Health : LevelParams.RedBot.Health;
            creature.SetAI(ai);
            ai->Attach(&creature, mass);
            return ai->object;
        }
        case CreatureKind::Spider: {
            SpiderAI* ai = new (std::nothrow) SpiderAI();
            if (!ai) return nullptr;
            ai->object = &creature;
            ai->mass = mass;
            ai->health = LevelParams.Spider.Health;
            creature.SetAI(ai);
            creature.body->SetMass(mass, 1.0f, 1.0f, 1.0f);
            creature.mesh->SetPhysicsMode(PhysicsGhost);
            creature.mesh->SetFrozen(true);
            return ai->object;
        }
        default:
            return nullptr;
    }
}

void SetBehaviourHeading(WorldObject& creature, uint32_t kind, float heading) {
    switch (kind) {
        case CreatureKind::GrimVorlak: {
            GrimVorlakAI* ai = static_cast<GrimVorlakAI*>(creature.ai);
            ai->heading = heading;
            ai->turnTarget = heading;
            break;
        }
        case CreatureKind::BlueBot:
        case CreatureKind::RedBot: {
            BotAI* ai = static_cast<BotAI*>(creature.ai);
            ai->heading = heading;
            ai->turnTarget = heading;
            break;
        }
        case CreatureKind::Spider:
            static_cast<SpiderAI*>(creature.ai)->heading = heading;
            break;
        default:
            break;
    }
}

#else

WorldObject* AttachBehaviour(WorldObject&, uint32_t, float) { return nullptr; }
void SetBehaviourHeading(WorldObject&, uint32_t, float) {}

#endif
