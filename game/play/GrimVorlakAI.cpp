// The GrimVorlak: attaching, its animation by state, and one tick of its
// behaviour.
#include "game/play/GrimVorlakAI.h"

#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"
#include "game/play/PlayState.h"

namespace {

void Play(Entity* mesh, float fps, bool loop, const char* name) {
    if (!mesh) return;
    mesh->SetFramesPerSecond(fps);
    mesh->SetLooping(loop);
    mesh->PlayAnimation(name);
}

}  // namespace

bool GrimVorlakAI::Attach(WorldObject* obj, float massGiven) {
    object = obj;
    if (!obj || !obj->mesh || !obj->body) return false;
    mass = massGiven;
    // A massless ghost: never pushed by the physics, only placed by the
    // behaviour; its touches still latch the contact watches.
    obj->body->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
    obj->body->SetPhysicsMode(PhysicsGhost);
    obj->mesh->SetPhysicsMode(PhysicsGhost);
    obj->mesh->SetFrozen(true);
    obj->mesh->AddAnimation(65, 69, "Stand");
    obj->mesh->AddAnimation(65, 69, "Pain");
    obj->mesh->AddAnimation(70, 73, "Death");
    obj->mesh->SetFramesPerSecond(2.0f);
    obj->mesh->PlayAnimation("Stand");
    return true;
}

void GrimVorlakAI::SetState(int32_t s) {
    state = s;
    Entity* mesh = object ? object->mesh : nullptr;
    switch (s) {
        case CreatureState::Pain:
            Play(mesh, 8.0f, false, "Pain");
            break;
        case CreatureState::Dying:
            Play(mesh, 3.0f, false, "Death");
            break;
        default:
            Play(mesh, 2.0f, true, "Stand");
            break;
    }
}

void UpdateGrimVorlak(GrimVorlakAI& ai, Vec3 P, float dt) {
    if (!ai.object || !ai.object->body) return;
    Entity* body = ai.object->body;
    const GrimVorlakParams& k = LevelParams.GrimVorlak;
    const Vec3 B = body->Position;
    Vec3 V{0.0f, 0.0f, 0.0f};

    if (CreatureAlive(ai.health, k.Health)) {
        if (ai.thinkTimer < kCreatureThinkTime) {
            StepWanderingTurn(ai, ai.turnTarget, dt);
            ai.thinkTimer += dt;
        } else {
            if (ai.chaseDuration > ai.chaseTimer || !GrimVorlakChasing) {
                ai.chaseTimer += ai.thinkTimer;
                Vec3 D = P.Subtract(B.x, B.y, B.z);
                bool seen = D.Length() <= k.ViewDist;
                if (seen) {
                    D.Normalize();
                    seen = !(SightAngle(ai.heading, D) > k.FOV * 0.5f);
                }
                if (seen) {
                    ai.seesHero = 1;
                    if (!GrimVorlakChasing) {
                        GrimVorlakChasing = true;
                        ai.chaseTimer = 0.0f;
                        ai.chaseDuration = RandomInterval(k.MinSwitchSec, k.MaxSwitchSec);
                    }
                    ChaseDirection(P, B, k.MaxVelo, ai.chaseHeading, ai.chaseVelocity);
                } else {
                    GrimVorlakChasing = false;
                    ai.chaseTimer = 0.0f;
                    ai.chaseDuration = 0.0f;
                    ai.seesHero = 0;
                }
                // The chase time is used up: the flag goes, so that the next
                // GrimVorlak to see the hero (this one too) takes a new chase.
                if (ai.chaseTimer >= ai.chaseDuration) GrimVorlakChasing = false;
            } else {
                // Another one holds the chase and this one's time is used up.
                ai.seesHero = 0;
            }
            DecideWanderingTurn(ai, ai.turnTimer, ai.turnInterval, ai.turnTarget, ai.thinkTimer, k.MinTurn, k.MaxTurn,
                                k.FOV);
            ai.thinkTimer = 0.0f;
        }
        if (ai.seesHero == 1) {
            V = ai.chaseVelocity;
            FaceHero(ai, ai.chaseHeading);
        }
    }

    // Placed every tick, also when it stands still or is not alive.
    body->ResetTransform();
    body->Translate(B.x + V.x * dt, B.y + V.y * dt, B.z + V.z * dt);
    PlaceCreatureChannels(GrimVorlakChannels, body);
}
