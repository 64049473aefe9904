// BlueBots and RedBots: attaching, their animation by state, and one tick of
// their behaviour.
#include "game/play/BotAI.h"

#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"

namespace {

struct AnimationRow {
    int first;
    int last;
    const char* name;
};

// The bots' frame ranges (inclusive), added in this order. "DeathEnd" is
// never selected.
constexpr AnimationRow kBotAnimations[] = {
    {0, 1, "Stand"}, {1, 9, "Run"}, {10, 13, "Attack"}, {11, 20, "Pain"}, {21, 28, "Death"}, {28, 29, "DeathEnd"},
};

// A ray that stops short of this fraction of the way to the hero met the
// level or a static body.
constexpr double kClearSight = 1.2;

void Play(Entity* mesh, float fps, bool loop, const char* name) {
    if (!mesh) return;
    mesh->SetFramesPerSecond(fps);
    mesh->SetLooping(loop);
    mesh->PlayAnimation(name);
}

void SetBotState(BotAI& ai, int32_t s, float runVelo) {
    ai.state = s;
    Entity* mesh = ai.object ? ai.object->mesh : nullptr;
    switch (s) {
        case CreatureState::Chasing:
            Play(mesh, runVelo * 0.25f, true, "Run");
            break;
        case CreatureState::Attacking:
            Play(mesh, 40.0f, false, "Attack");
            break;
        case CreatureState::Pain:
            Play(mesh, 8.0f, false, "Pain");
            break;
        case CreatureState::Dying:
            Play(mesh, 10.0f, false, "Death");
            break;
        default:
            Play(mesh, 20.0f, true, "Stand");
            break;
    }
}

}  // namespace

bool BotAI::Attach(WorldObject* obj, float massGiven) {
    object = obj;
    if (!obj || !obj->mesh || !obj->body) return false;
    mass = massGiven;
    // The body keeps the physics mode the model builder gave it; a mass of 0
    // makes it static, so such a bot turns and animates but never moves.
    obj->body->SetMass(mass, 1.0f, 1.0f, 1.0f);
    obj->mesh->SetPhysicsMode(PhysicsGhost);
    obj->mesh->SetFrozen(true);
    for (const AnimationRow& row : kBotAnimations) obj->mesh->AddAnimation(row.first, row.last, row.name);
    obj->mesh->SetFramesPerSecond(20.0f);
    obj->mesh->PlayAnimation("Stand");
    return true;
}

void BotAI::SetBlueBotState(int32_t s) {
    SetBotState(*this, s, LevelParams.BlueBot.MaxVelo);
}

void BotAI::SetRedBotState(int32_t s) {
    SetBotState(*this, s, LevelParams.RedBot.MaxVelo);
}

void BotAI::SetStateOfKind(uint32_t kind, int32_t s) {
    if (kind == CreatureKind::BlueBot) {
        SetBlueBotState(s);
    } else {
        SetRedBotState(s);
    }
}

void UpdateBot(BotAI& ai, uint32_t kind, Vec3 P, float dt) {
    if (!ai.object || !ai.object->body) return;
    Entity* body = ai.object->body;
    Entity* mesh = ai.object->mesh;
    const BotParams& k = kind == CreatureKind::BlueBot ? LevelParams.BlueBot : LevelParams.RedBot;

    // 1. The target velocity keeps the vertical motion to gravity.
    const Vec3 V0 = body->GetVelocity();
    Vec3 T{0.0f, V0.y, 0.0f};
    body->SetForce(0.0f, 0.0f, 0.0f);

    // 2. Sight and decisions while alive.
    if (CreatureAlive(ai.health, k.Health)) {
        if (ai.thinkTimer > kCreatureThinkTime) {
            const Vec3 B = body->Position;
            Vec3 D = P.Subtract(B.x, B.y, B.z);
            bool seen = D.Length() <= k.ViewDist;
            if (seen) {
                Scene* scene = GameScene;
                const double f = scene ? scene->RayCast(nullptr, B, P) : 1.5;
                seen = !(f < kClearSight);
            }
            if (seen) {
                D.Normalize();
                seen = !(SightAngle(ai.heading, D) > k.FOV * 0.5f);
            }
            if (seen) {
                ai.seesHero = 1;
                // "Run" restarts at every think that sees the hero.
                ai.SetStateOfKind(kind, CreatureState::Chasing);
                ChaseDirection(P, B, k.MaxVelo, ai.chaseHeading, ai.chaseVelocity);
            } else {
                ai.seesHero = 0;
                ai.SetStateOfKind(kind, CreatureState::Standing);
            }
            DecideWanderingTurn(ai, ai.turnTimer, ai.turnInterval, ai.turnTarget, ai.thinkTimer, k.MinTurn, k.MaxTurn,
                                k.FOV);
            ai.thinkTimer = 0.0f;
        } else {
            StepWanderingTurn(ai, ai.turnTarget, dt);
            ai.thinkTimer += dt;
        }
        if (ai.seesHero == 1) {
            T = ai.chaseVelocity;
            FaceHero(ai, ai.chaseHeading);
        }
    }

    // 3. Steering: half of the horizontal gap to T closed in one step.
    const float gain = ai.mass * (1.0f / dt) * 0.5f;
    body->AddForce((T.x - V0.x) * gain, 0.0f, (T.z - V0.z) * gain);

    // 4. By state.
    switch (ai.state) {
        case CreatureState::Chasing:
        case CreatureState::Dying:
        case CreatureState::Dead:
            break;
        case CreatureState::Pain:
            if (mesh && mesh->IsAnimationFinished()) ai.SetStateOfKind(kind, CreatureState::Standing);
            break;
        default:
            // A standing bot is held still horizontally (the steering force
            // is dropped), and its "Stand" range restarts every tick.
            body->SetForce(0.0f, 0.0f, 0.0f);
            body->SetVelocity(0.0f, V0.y, 0.0f);
            ai.SetStateOfKind(kind, CreatureState::Standing);
            break;
    }

    // 5. The robots' channels follow the bot.
    PlaceCreatureChannels(RobotChannels, body);
}
