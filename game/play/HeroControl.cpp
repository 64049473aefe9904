// The hero on foot: one logic tick of keys and mouse.
#include "game/play/HeroControl.h"

#include <cmath>
#include <cstdint>

#include "game/config/LevelParams.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayCalls.h"
#include "game/play/VecHelpers.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "platform/dinput8/dinput.h"

HeroMotionRecord HeroMotion;

namespace {

constexpr int kKeyW = DIK_W;
constexpr int kKeyS = DIK_S;
constexpr int kKeyA = DIK_A;
constexpr int kKeyD = DIK_D;
constexpr int kKeySpace = DIK_SPACE;
constexpr int kKeyLeft = DIK_LEFT;
constexpr int kKeyRight = DIK_RIGHT;
constexpr int kButtonJump = 0;
constexpr int kButtonView = 1;

constexpr float kRayLength = 200.0f;
constexpr double kRayHit = 1.2;
constexpr float kNearGround = 0.1f;
constexpr float kSnapTolerance = 0.01f;
constexpr float kSnapOffset = 0.001f;
constexpr float kSnapRange = 1.0f;
constexpr float kJumpReach = 0.5f;
constexpr float kTurnStep = 0.06283186f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThrowSpeed = 100.0f;
constexpr float kThrowFlightTime = 5.0f;
constexpr float kShakeOnLanding = 0.2f;
constexpr float kJumpEndTime = 0.1f;
constexpr float kJumpLandingMargin = 0.1f;

void Play(Entity* mesh, float fps, bool loop, const char* name) {
    mesh->SetFramesPerSecond(fps);
    mesh->SetLooping(loop);
    mesh->PlayAnimation(name);
}

// The "Jump" range plays faster for a slower jump. A jump speed of 0 or less
// has no such rate; the range then plays at the standing rate.
float JumpAnimationRate() {
    const float jumpVelo = LevelParams.Brakka.JumpVelo;
    if (jumpVelo > 0.0f) return 100.0f / jumpVelo;
    return 20.0f;
}

// Health lost in a hard landing at vertical speed vy: the whole speed in
// tens, times Brakka.FallDamage (a landing at -137.5 costs 130 x FallDamage).
float FallDamage(float vy) {
    double speed = std::fabs(static_cast<double>(vy));
    if (!(speed < 1.0e15)) speed = 1.0e15;  // no overflow for absurd speeds
    const int64_t whole = static_cast<int64_t>(speed);
    return static_cast<float>((whole / 10) * 10) * LevelParams.Brakka.FallDamage;
}

// The first free snowball, launched from the hero's body position P.
void LaunchSnowball(const HeroController& hero, Vec3 P) {
    const float h = hero.heading;
    const Vec3 L{P.x + 5.0f * std::sin(h) + std::sin(h - kHalfPi), P.y + 1.0f,
                 P.z + 5.0f * std::cos(h) + std::cos(h - kHalfPi)};
    Vec3 D{std::sin(h), 0.0f, std::cos(h)};
    if (FirstPersonView && CurrentCamera) D = CurrentCamera->forward;

    Projectile* ball = nullptr;
    for (Projectile& p : SnowballPool) {
        if (!p.active) {
            ball = &p;
            break;
        }
    }
    if (!ball) return;

    Vec3 dir = D;
    dir.Normalize();
    dir.y += 0.001f;
    ball->direction = dir;
    ball->position = L;
    if (Entity* e = ball->entity) {
        const float pitchX = (FirstPersonView && CurrentCamera) ? -CurrentCamera->pitch : 0.0f;
        e->SetFrozen(false);
        e->ResetTransform();
        e->Rotate(pitchX, static_cast<float>(Atan2(D.x, D.z)), 0.0f);
        e->Translate(L.x, L.y, L.z);
        e->AddImpulse(L, Vec3{kThrowSpeed * D.x, kThrowSpeed * D.y, kThrowSpeed * D.z});
        e->SetGroupAmbient("default", 0.0f, 1.0f, 0.0f);
        e->SetGroupEmissive("default", 0.0f, 1.0f, 0.0f);
    }
    ball->active = 1;
    ball->life = kThrowFlightTime;
}

}  // namespace

void ResetHeroMotion() {
    const bool latch = HeroMotion.rightButtonLatch;
    HeroMotion = HeroMotionRecord{};
    HeroMotion.rightButtonLatch = latch;
}

bool HiddenComboHeld(InputDevice* input) {
    if (!input) return false;
    for (int32_t key : HiddenComboKeys) {
        if (!input->IsKeyDown(key)) return false;
    }
    return true;
}

int32_t UpdateHeroOnFoot(float dt) {
    HeroController* hero = CurrentHero;
    InputDevice* input = GameInput;
    Scene* scene = GameScene;
    ChaseCamera* camera = CurrentCamera;
    if (!hero || !hero->object || !hero->object->mesh || !hero->object->body || !input || !scene || !camera) {
        return StatePlaying;
    }
    WorldObject* object = hero->object;
    Entity* body = object->body;
    Entity* mesh = object->mesh;
    HeroMotionRecord& m = HeroMotion;
    const BrakkaParams& brakka = LevelParams.Brakka;

    // 1. The tick's moved flag and the body's position.
    bool moved = false;
    Vec3 P = body->Position;

    // 2. Ground probe: three rays straight down; the highest hit counts.
    const Vec3 rayEnd{P.x + 0.0001f, P.y - kRayLength, P.z + 0.0001f};
    const Vec3 rayStarts[3] = {P, Vec3{P.x + 0.001f, P.y, P.z + 0.001f}, Vec3{P.x - 0.002f, P.y, P.z}};
    for (int i = 0; i < 3; ++i) {
        const double r = scene->RayCast(nullptr, rayStarts[i], rayEnd);
        if (r < kRayHit) {
            const float hitHeight = static_cast<float>(P.y - r * kRayLength);
            if (i == 0 || hitHeight > m.groundHeight) m.groundHeight = hitHeight;
        }
    }

    // 3. Velocity, heading and the standing level of the body's centre.
    Vec3 V = body->GetVelocity();
    float h = hero->heading;
    const float level = object->modelCentre.y + m.groundHeight;

    // 4. Ground test, hard landings and the fine snap.
    if (P.y < level + kNearGround) {
        if (V.y <= -brakka.FallDamageSpeed) {
            if (hero->hitTimer >= brakka.HitDelay) {
                hero->health -= FallDamage(V.y);
                hero->hitTimer = 0.0f;
                HeroDamageReaction();
            }
            // The landing stops the fall: the tick's copy of the velocity
            // loses its fall too, so that the idle stop below does not give
            // the body its landing speed back.
            body->SetVelocity(V.x, 0.0f, V.z);
            V.y = 0.0f;
            body->ResetTransform();
            body->Translate(P.x, level, P.z);
            camera->shake = kShakeOnLanding;
        }
        m.onGround = true;
        P = body->Position;
        if ((P.y > level + kSnapTolerance && P.y - level < kSnapRange) || P.y < level - kSnapTolerance) {
            body->SetVelocity(V.x, 0.0f, V.z);
            V.y = 0.0f;
            body->ResetTransform();
            body->Translate(P.x, level + kSnapOffset, P.z);
        }
    } else {
        m.onGround = false;
    }

    // A hero killed in this tick keeps its death animation: none of the
    // steps below starts another one.
    const bool dead = HeroStateIsDead(hero->state);

    // 5. No extra force unless this tick asks for one.
    body->SetForce(0.0f, 0.0f, 0.0f);

    // 6. Target velocity from the movement keys.
    float Tx = 0.0f, Tz = 0.0f;
    const float maxVelo = brakka.MaxVelo;
    const float sh = std::sin(h), ch = std::cos(h);
    const float ss = std::sin(h + kHalfPi), cs = std::cos(h + kHalfPi);
    struct MoveKey {
        int key;
        float x, z;
    };
    const MoveKey moveKeys[4] = {
        {kKeyW, maxVelo * sh, maxVelo * ch},
        {kKeyS, -maxVelo * sh, -maxVelo * ch},
        {kKeyA, -maxVelo * ss, -maxVelo * cs},
        {kKeyD, maxVelo * ss, maxVelo * cs},
    };
    for (const MoveKey& k : moveKeys) {
        if (!input->IsKeyDown(k.key)) continue;
        Tx += k.x;
        Tz += k.z;
        moved = true;
        if (!dead && hero->state != HeroState::Running && !m.attacking && !m.jumping && m.onGround) {
            hero->state = HeroState::Running;
            Play(mesh, maxVelo * 0.25f, true, "Run");
        }
    }

    // 7. Drive force toward the target velocity (scaled down in the air).
    const float k = dt > 0.001f ? 1.0f / dt : 999.99994f;
    Vec3 G{(Tx - V.x) * k, 0.0f, (Tz - V.z) * k};
    if (m.jumping) {
        G = Vec3{brakka.AirMov * (V.x + G.x), brakka.AirMov * V.y, brakka.AirMov * (V.z + G.z)};
    }
    body->AddForce(G.x, G.y, G.z);

    // 8. Jump, or throw a snowball.
    bool jumpStarted = false;
    bool throwHandled = false;
    if (input->IsButtonDown(kButtonJump)) {
        moved = true;
        P = body->Position;
        if (!dead && hero->state != HeroState::Jumping && P.y <= level + kJumpReach) {
            hero->state = HeroState::Jumping;
            Play(mesh, JumpAnimationRate(), false, "Jump");
            body->SetVelocity(brakka.LateralJump * Tx, brakka.JumpVelo, brakka.LateralJump * Tz);
            m.jumping = true;
            m.jumpTimer = 0.0f;
            m.onGround = false;
            jumpStarted = true;
        }
    }
    if (!jumpStarted && !m.jumping && !m.attacking && input->IsKeyDown(kKeySpace) &&
        m.throwTimer >= brakka.SnowDelay) {
        if (hero->state == HeroState::Attacking || dead) {
            m.throwTimer = 0.0f;
        } else {
            hero->state = HeroState::Attacking;
            Play(mesh, 80.0f, false, "Attack");
            m.attacking = true;
            LaunchSnowball(*hero, body->Position);
            m.throwTimer = 0.0f;
        }
        throwHandled = true;
    }
    if (!throwHandled && input->IsKeyUp(kKeySpace)) m.throwTimer = brakka.SnowDelay;

    // 9. The throw clock.
    if (m.throwTimer < brakka.SnowDelay) m.throwTimer += dt;

    // 10. First-person view toggle on the release of a right click.
    if (!m.rightButtonLatch) {
        if (input->IsButtonDown(kButtonView)) m.rightButtonLatch = true;
    } else if (input->IsButtonUp(kButtonView)) {
        m.rightButtonLatch = false;
        camera->ToggleView();
    }

    // 11. Idle: stop and stand.
    if (!moved && !m.attacking && !m.jumping && m.onGround) {
        if (hero->state == HeroState::Pain) {
            if (mesh->IsAnimationFinished()) {
                hero->state = HeroState::Standing;
                Play(mesh, 20.0f, true, "Stand");
            }
        } else if (!dead) {
            body->SetForce(0.0f, 0.0f, 0.0f);
            body->SetVelocity(0.0f, V.y, 0.0f);
            if (hero->state != HeroState::Standing) {
                hero->state = HeroState::Standing;
                Play(mesh, 20.0f, true, "Stand");
            }
        }
    }

    // 12. The hidden combination completes the level at once.
    if (HiddenComboHeld(input)) {
        hero->bananas = BananaTotal;
        return StateResults;
    }

    // 13. Turning with the arrow keys.
    if (input->IsKeyDown(kKeyLeft)) {
        h -= kTurnStep;
        hero->heading = h;
        object->SetRotation(0.0f, h, 0.0f);
        camera->Turn(-kTurnStep);
    }
    if (input->IsKeyDown(kKeyRight)) {
        h += kTurnStep;
        hero->heading = h;
        object->SetRotation(0.0f, h, 0.0f);
        camera->Turn(kTurnStep);
    }

    // 14. Mouse look.
    camera->MouseLookOnFoot(*hero, *input);

    // 15. End of a jump: landed, or its animation is over.
    if (m.jumping) {
        if (m.jumpTimer > kJumpEndTime) {
            const float landing = object->modelCentre.y + m.groundHeight + kJumpLandingMargin;
            if (mesh->IsAnimationFinished()) {
                m.jumping = false;
            } else if (body->Position.y <= landing) {
                m.jumping = false;
                if (!dead) {
                    hero->state = HeroState::Standing;
                    Play(mesh, 20.0f, true, "Stand");
                }
                body->SetVelocity(V.x, 0.0f, V.z);
                m.onGround = true;
            }
        }
        m.jumpTimer += dt;
    }

    // 16. End of a throw.
    if (m.attacking && mesh->IsAnimationFinished()) {
        m.attacking = false;
        m.throwTimer = 0.0f;
    }
    return StatePlaying;
}
