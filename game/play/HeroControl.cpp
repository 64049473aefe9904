// The hero on foot: one logic tick of keys and mouse.
#include "game/play/HeroControl.h"

#include <cmath>
#include <cstdint>

#include "game/config/LevelParams.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/VecHelpers.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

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

void Play(Entity& mesh, float fps, bool loop, const char* name) {
    mesh.SetFramesPerSecond(fps);
    mesh.SetLooping(loop);
    mesh.PlayAnimation(name);
}

// The "Jump" range plays faster for a slower jump. A jump speed of 0 or less
// has no such rate; the range then plays at the standing rate.
float JumpAnimationRate(const BrakkaParams& params) {
    const float jumpVelo = params.JumpVelo;
    if (jumpVelo > 0.0f) return 100.0f / jumpVelo;
    return 20.0f;
}

// Health lost in a hard landing at vertical speed vy: the whole speed in
// tens, times Brakka.FallDamage (a landing at -137.5 costs 130 x FallDamage).
float FallDamage(const BrakkaParams& params, float vy) {
    double speed = std::fabs(static_cast<double>(vy));
    if (!(speed < 1.0e15)) speed = 1.0e15;  // no overflow for absurd speeds
    const int64_t whole = static_cast<int64_t>(speed);
    return static_cast<float>((whole / 10) * 10) * params.FallDamage;
}

// What one tick on foot works over: the hero with its object and entities,
// the polled input, the scene, the camera, the hero's parameters and the
// on-foot record; below them, the values that a step hands on to later ones.
struct MotionContext {
    HeroController& hero;
    WorldObject& object;
    Entity& body;
    Entity& mesh;
    InputDevice& input;
    Scene& scene;
    ChaseCamera& camera;
    const BrakkaParams& params;
    HeroMotionRecord& motion;
    float dt;

    bool moved = false;    // a movement key or the jump button is down this tick
    Vec3 position{};       // the body's position, read again where a step moved it
    Vec3 velocity{};       // the tick's copy of the body's velocity
    float heading = 0.0f;  // the hero's heading
    float level = 0.0f;    // the standing level of the body's centre
    bool dead = false;     // the hero is dead after the ground test
    float targetX = 0.0f;  // target velocity from the movement keys
    float targetZ = 0.0f;
};

void StandStill(MotionContext& c) {
    c.hero.state = HeroState::Standing;
    Play(c.mesh, 20.0f, true, "Stand");
}

// The first free snowball, launched from the hero's body position.
void LaunchSnowball(const MotionContext& c) {
    const Vec3 P = c.body.Position;
    const float h = c.hero.heading;
    const Vec3 L{P.x + 5.0f * std::sin(h) + std::sin(h - kHalfPi), P.y + 1.0f,
                 P.z + 5.0f * std::cos(h) + std::cos(h - kHalfPi)};
    Vec3 D{std::sin(h), 0.0f, std::cos(h)};
    if (FirstPersonView) D = c.camera.forward;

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
        const float pitchX = FirstPersonView ? -c.camera.pitch : 0.0f;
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

// Step 1: the tick's moved flag and the body's position.
void StartTick(MotionContext& c) {
    c.moved = false;
    c.position = c.body.Position;
}

// Step 2: ground probe, three rays straight down; the highest hit counts.
void ProbeGround(MotionContext& c) {
    const Vec3 P = c.position;
    const Vec3 rayEnd{P.x + 0.0001f, P.y - kRayLength, P.z + 0.0001f};
    const Vec3 rayStarts[3] = {P, Vec3{P.x + 0.001f, P.y, P.z + 0.001f}, Vec3{P.x - 0.002f, P.y, P.z}};
    for (int i = 0; i < 3; ++i) {
        const double r = c.scene.RayCast(nullptr, rayStarts[i], rayEnd);
        if (r < kRayHit) {
            const float hitHeight = static_cast<float>(P.y - r * kRayLength);
            if (i == 0 || hitHeight > c.motion.groundHeight) c.motion.groundHeight = hitHeight;
        }
    }
}

// Step 3: velocity, heading and the standing level of the body's centre.
void ReadVelocityAndLevel(MotionContext& c) {
    c.velocity = c.body.GetVelocity();
    c.heading = c.hero.heading;
    c.level = c.object.modelCentre.y + c.motion.groundHeight;
}

// Step 4: ground test, hard landings and the fine snap.
void LandOnGround(MotionContext& c) {
    const BrakkaParams& brakka = c.params;
    Vec3& V = c.velocity;
    if (c.position.y < c.level + kNearGround) {
        if (V.y <= -brakka.FallDamageSpeed) {
            if (c.hero.hitTimer >= brakka.HitDelay) {
                c.hero.health -= FallDamage(brakka, V.y);
                c.hero.hitTimer = 0.0f;
                HeroDamageReaction();
            }
            // The landing stops the fall: the tick's copy of the velocity
            // loses its fall too, so that the idle stop below does not give
            // the body its landing speed back.
            c.body.SetVelocity(V.x, 0.0f, V.z);
            V.y = 0.0f;
            c.body.ResetTransform();
            c.body.Translate(c.position.x, c.level, c.position.z);
            c.camera.shake = kShakeOnLanding;
        }
        c.motion.onGround = true;
        c.position = c.body.Position;
        const Vec3 P = c.position;
        if ((P.y > c.level + kSnapTolerance && P.y - c.level < kSnapRange) || P.y < c.level - kSnapTolerance) {
            c.body.SetVelocity(V.x, 0.0f, V.z);
            V.y = 0.0f;
            c.body.ResetTransform();
            c.body.Translate(P.x, c.level + kSnapOffset, P.z);
        }
    } else {
        c.motion.onGround = false;
    }
}

// Step 5: no extra force unless this tick asks for one.
void ClearForce(MotionContext& c) {
    c.body.SetForce(0.0f, 0.0f, 0.0f);
}

// Step 6: target velocity from the movement keys.
void SteerByMoveKeys(MotionContext& c) {
    HeroMotionRecord& m = c.motion;
    const float h = c.heading;
    const float maxVelo = c.params.MaxVelo;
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
    c.targetX = 0.0f;
    c.targetZ = 0.0f;
    for (const MoveKey& k : moveKeys) {
        if (!c.input.IsKeyDown(k.key)) continue;
        c.targetX += k.x;
        c.targetZ += k.z;
        c.moved = true;
        if (!c.dead && c.hero.state != HeroState::Running && !m.attacking && !m.jumping && m.onGround) {
            c.hero.state = HeroState::Running;
            Play(c.mesh, maxVelo * 0.25f, true, "Run");
        }
    }
}

// Step 7: drive force toward the target velocity (scaled down in the air).
void DriveTowardTarget(MotionContext& c) {
    const Vec3 V = c.velocity;
    const float airMov = c.params.AirMov;
    const float k = c.dt > 0.001f ? 1.0f / c.dt : 999.99994f;
    Vec3 G{(c.targetX - V.x) * k, 0.0f, (c.targetZ - V.z) * k};
    if (c.motion.jumping) G = Vec3{airMov * (V.x + G.x), airMov * V.y, airMov * (V.z + G.z)};
    c.body.AddForce(G.x, G.y, G.z);
}

// Step 8: jump, or throw a snowball.
void JumpOrThrow(MotionContext& c) {
    HeroMotionRecord& m = c.motion;
    const BrakkaParams& brakka = c.params;
    bool jumpStarted = false;
    bool throwHandled = false;
    if (c.input.IsButtonDown(kButtonJump)) {
        c.moved = true;
        c.position = c.body.Position;
        if (!c.dead && c.hero.state != HeroState::Jumping && c.position.y <= c.level + kJumpReach) {
            c.hero.state = HeroState::Jumping;
            Play(c.mesh, JumpAnimationRate(brakka), false, "Jump");
            c.body.SetVelocity(brakka.LateralJump * c.targetX, brakka.JumpVelo, brakka.LateralJump * c.targetZ);
            m.jumping = true;
            m.jumpTimer = 0.0f;
            m.onGround = false;
            jumpStarted = true;
        }
    }
    if (!jumpStarted && !m.jumping && !m.attacking && c.input.IsKeyDown(kKeySpace) &&
        m.throwTimer >= brakka.SnowDelay) {
        if (c.hero.state == HeroState::Attacking || c.dead) {
            m.throwTimer = 0.0f;
        } else {
            c.hero.state = HeroState::Attacking;
            Play(c.mesh, 80.0f, false, "Attack");
            m.attacking = true;
            LaunchSnowball(c);
            m.throwTimer = 0.0f;
        }
        throwHandled = true;
    }
    if (!throwHandled && c.input.IsKeyUp(kKeySpace)) m.throwTimer = brakka.SnowDelay;
}

// Step 9: the throw clock.
void RunThrowClock(MotionContext& c) {
    if (c.motion.throwTimer < c.params.SnowDelay) c.motion.throwTimer += c.dt;
}

// Step 10: first-person view toggle on the release of a right click.
void ToggleViewOnRightClick(MotionContext& c) {
    HeroMotionRecord& m = c.motion;
    if (!m.rightButtonLatch) {
        if (c.input.IsButtonDown(kButtonView)) m.rightButtonLatch = true;
    } else if (c.input.IsButtonUp(kButtonView)) {
        m.rightButtonLatch = false;
        c.camera.ToggleView();
    }
}

// Step 11: idle, stop and stand.
void StandWhenIdle(MotionContext& c) {
    const HeroMotionRecord& m = c.motion;
    if (c.moved || m.attacking || m.jumping || !m.onGround) return;
    if (c.hero.state == HeroState::Pain) {
        if (c.mesh.IsAnimationFinished()) StandStill(c);
    } else if (!c.dead) {
        c.body.SetForce(0.0f, 0.0f, 0.0f);
        c.body.SetVelocity(0.0f, c.velocity.y, 0.0f);
        if (c.hero.state != HeroState::Standing) StandStill(c);
    }
}

// Step 12: the hidden combination completes the level at once. True when it
// did.
bool CompleteByHiddenCombo(MotionContext& c) {
    if (!HiddenComboHeld(&c.input)) return false;
    c.hero.bananas = BananaTotal;
    return true;
}

// Step 13: turning with the arrow keys.
void TurnByArrowKeys(MotionContext& c) {
    const struct {
        int key;
        float step;
    } turnKeys[2] = {{kKeyLeft, -kTurnStep}, {kKeyRight, kTurnStep}};
    for (const auto& t : turnKeys) {
        if (!c.input.IsKeyDown(t.key)) continue;
        c.heading += t.step;
        c.hero.heading = c.heading;
        c.object.SetRotation(0.0f, c.heading, 0.0f);
        c.camera.Turn(t.step);
    }
}

// Step 14: mouse look.
void LookByMouse(MotionContext& c) {
    c.camera.MouseLookOnFoot(c.hero, c.input);
}

// Step 15: end of a jump, landed or its animation over.
void EndJump(MotionContext& c) {
    HeroMotionRecord& m = c.motion;
    if (!m.jumping) return;
    if (m.jumpTimer > kJumpEndTime) {
        const float landing = c.object.modelCentre.y + m.groundHeight + kJumpLandingMargin;
        if (c.mesh.IsAnimationFinished()) {
            m.jumping = false;
        } else if (c.body.Position.y <= landing) {
            m.jumping = false;
            if (!c.dead) StandStill(c);
            c.body.SetVelocity(c.velocity.x, 0.0f, c.velocity.z);
            m.onGround = true;
        }
    }
    m.jumpTimer += c.dt;
}

// Step 16: end of a throw.
void EndThrow(MotionContext& c) {
    if (c.motion.attacking && c.mesh.IsAnimationFinished()) {
        c.motion.attacking = false;
        c.motion.throwTimer = 0.0f;
    }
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
    WorldObject& object = *hero->object;
    MotionContext c{*hero,  object,  *object.body,       *object.mesh, *input,
                    *scene, *camera, LevelParams.Brakka, HeroMotion,   dt};

    StartTick(c);             // 1
    ProbeGround(c);           // 2
    ReadVelocityAndLevel(c);  // 3
    LandOnGround(c);          // 4
    // A hero killed in this tick keeps its death animation: none of the
    // steps below starts another one.
    c.dead = HeroStateIsDead(hero->state);
    ClearForce(c);                                      // 5
    SteerByMoveKeys(c);                                 // 6
    DriveTowardTarget(c);                               // 7
    JumpOrThrow(c);                                     // 8
    RunThrowClock(c);                                   // 9
    ToggleViewOnRightClick(c);                          // 10
    StandWhenIdle(c);                                   // 11
    if (CompleteByHiddenCombo(c)) return StateResults;  // 12: the rest of the tick is skipped
    TurnByArrowKeys(c);                                 // 13
    LookByMouse(c);                                     // 14
    EndJump(c);                                         // 15
    EndThrow(c);                                        // 16
    return StatePlaying;
}
