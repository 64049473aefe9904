// One tick of a spider's behaviour.
#include "game/play/SpiderAI.h"

#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"
#include "game/play/PlayState.h"

namespace {

// How far above the hero's body the spider stops sinking.
constexpr float kDropAbove = 3.0f;
// A rest height below this is not known yet.
constexpr float kRestUnknown = -900.0f;

}  // namespace

void UpdateSpider(SpiderAI& ai, Vec3 P, float dt) {
    if (!ai.object || !ai.object->body) return;
    Entity* body = ai.object->body;
    Entity* mesh = ai.object->mesh;
    const SpiderParams& k = LevelParams.Spider;

    // 1. The tick's motion.
    Vec3 M{0.0f, 0.0f, 0.0f};
    body->SetForce(0.0f, 0.0f, 0.0f);

    if (!CreatureAlive(ai.health, k.Health)) {
        // 2. Not alive: the timer runs on, the spider is not placed.
        if (ai.thinkTimer > kCreatureThinkTime) {
            ai.thinkTimer = 0.0f;
        } else {
            ai.thinkTimer += dt;
        }
    } else {
        // 3. Alive.
        if (ai.thinkTimer > kCreatureThinkTime) {
            const Vec3 B = body->Position;
            ai.dropHeight = P.y + kDropAbove;
            // The first think fixes the rest height where the level put it.
            if (ai.restHeight < kRestUnknown) ai.restHeight = B.y;
            const float d = Vec3{P.x - B.x, 0.0f, P.z - B.z}.Length();
            if (d > k.ViewRadius || ai.holdTimer >= k.HoldTime) {
                ai.seesHero = 0;
            } else {
                ai.seesHero = 1;
                ai.state = CreatureState::Chasing;
                ChaseDirection(P, B, k.MaxVelo, ai.chaseHeading, ai.chaseVelocity);
            }
            ai.thinkTimer = 0.0f;
        } else {
            ai.thinkTimer += dt;
        }

        const Vec3 B = body->Position;
        if (ai.seesHero == 1) {
            M = ai.chaseVelocity;
            FaceHero(ai, ai.chaseHeading);
            if (B.y > ai.dropHeight) {
                M.y = -k.DropSpeed;  // sink toward the hero
            } else {
                ai.holdTimer += dt;  // down at the hero: follow it in all three axes
            }
        } else if (ai.restHeight > B.y) {
            M.y = k.RiseSpeed;  // straight back up
        } else {
            ai.holdTimer = 0.0f;  // back at rest
        }
        body->ResetTransform();
        body->Translate(B.x + M.x * dt, B.y + M.y * dt, B.z + M.z * dt);
    }

    // 4. By state.
    switch (ai.state) {
        case CreatureState::Chasing:
        case CreatureState::Dying:
        case CreatureState::Dead:
            break;
        case CreatureState::Pain:
            if (mesh && mesh->IsAnimationFinished()) ai.state = CreatureState::Standing;
            break;
        default:
            body->SetForce(0.0f, 0.0f, 0.0f);
            body->SetVelocity(0.0f, 0.0f, 0.0f);
            ai.state = CreatureState::Standing;
            break;
    }

    // 5. The spiders' channels follow it.
    PlaceCreatureChannels(SpiderChannels, body);
}
