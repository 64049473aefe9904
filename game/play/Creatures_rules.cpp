// The rules the creature behaviours share, and the kinds' sound channels.
#include <algorithm>
#include <climits>
#include <cmath>

#include "game/audio/SoundLayer.h"
#include "game/level/LevelWorld.h"
#include "game/play/Creatures.h"
#include "game/play/VecHelpers.h"
#include "platform/crt/crt_rand.h"

bool CreatureAlive(float health, float kindHealth) {
    return health > 0.0f || kindHealth < 0.0f;
}

float RandomInterval(float min, float max) {
    const int r = crt::rand();
    // n = trunc(span x 10), at least 1: a span below 0.1 (or one that is not
    // a number) has no remainder to take and gives min. A span beyond the
    // generator's range gives every draw as it is.
    const float tenths = (max - min) * 10.0f;
    int n = 1;
    if (tenths >= 1.0f) n = tenths >= static_cast<float>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int>(tenths);
    return static_cast<float>(r % n) * 0.1f + min;
}

float SightAngle(float heading, Vec3 direction) {
    float c = std::sin(heading) * direction.x + std::cos(heading) * direction.z;
    // Rounding can carry the cosine of a unit vector just past +-1, and a
    // direction that is not a number gives no angle at all: clamp, so that a
    // hero straight behind is at pi instead of NaN (which no test rejects).
    if (!(c >= -1.0f)) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    return std::acos(c);
}

void ChaseDirection(Vec3 P, Vec3 B, float maxVelo, float& chaseHeading, Vec3& chaseVelocity) {
    Vec3 D = P.Subtract(B.x, B.y, B.z);
    D.Normalize();
    chaseHeading = static_cast<float>(Atan2(D.x, D.z));
    chaseVelocity = D.Scale(maxVelo);
}

void FaceHero(CreatureRecord& ai, float chaseHeading) {
    ai.heading = chaseHeading;
    if (ai.object) ai.object->SetRotation(0.0f, ai.heading, 0.0f);
}

void StepWanderingTurn(CreatureRecord& ai, float turnTarget, float dt) {
    if (ai.seesHero != 0 || !(turnTarget > ai.heading)) return;
    ai.heading += dt * kCreaturePi;
    if (ai.object) ai.object->SetRotation(0.0f, ai.heading, 0.0f);
}

void DecideWanderingTurn(const CreatureRecord& ai, float& turnTimer, float& turnInterval, float& turnTarget,
                         float thinkTime, float minTurn, float maxTurn, float fov) {
    if (ai.seesHero == 0 && turnTimer > turnInterval && turnInterval > 0.0f) {
        turnTimer = 0.0f;
        turnInterval = RandomInterval(minTurn, maxTurn);
        turnTarget = ai.heading + fov;
    }
    turnTimer += thinkTime;
}

void PlaceCreatureChannels(FMOD::Channel* const (&channels)[4], Entity* body) {
    if (!body) return;
    for (FMOD::Channel* channel : channels) {
        Vec3 v = body->GetVelocity();
        v.Scale(0.1f * 0.001f);
        EffectsPlayer.SetPosition(channel, body->Position, v);
    }
}
