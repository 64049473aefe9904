// Behaviour records for the creatures a level file places.
#include "game/level/LevelCreatures.h"

#include <new>

#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"

#include "game/play/BotAI.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/SpiderAI.h"

// The test relies on the four behaviour kinds having consecutive numbers, GrimVorlak lowest and
// Spider highest. A kind accepted here needs its own case in AttachBehaviour, or ReadCreature
// fails the whole level on the null it gets back.
bool IsBehaviourKind(uint32_t kind) {
    return kind >= CreatureKind::GrimVorlak && kind <= CreatureKind::Spider;
}

// The creature must already have its mesh and body, because the spider case uses both directly.
// The record gets its object, mass and health before SetAI and Attach are called with it.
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
            // A spider has no Attach call, so its body and mesh are set up here: the mass goes to
            // the body, the ghost mode and freezing to the mesh.
            creature.body->SetMass(mass, 1.0f, 1.0f, 1.0f);
            creature.mesh->SetPhysicsMode(PhysicsGhost);
            creature.mesh->SetFrozen(true);
            return ai->object;
        }
        default:
            return nullptr;
    }
}

// The casts trust kind, so it must be the one the record was made with by AttachBehaviour, and
// creature.ai must not be null.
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
