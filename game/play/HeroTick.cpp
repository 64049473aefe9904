// The end of the hero's control stage: the tick's state, the physics step,
// the hit timer and the 3D listener with the hero's voices.
#include "game/play/HeroTick.h"

#include <cmath>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelWorld.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"

void EndHeroTick(int32_t nextState, float dt) {
    AppState = nextState;
    if (GameScene) GameScene->Step(dt);

    HeroController* hero = CurrentHero;
    if (!hero || !hero->object || !hero->object->body) return;
    Entity* body = hero->object->body;

    if (hero->hitTimer < LevelParams.Brakka.HitDelay) hero->hitTimer += dt;

    ListenerVelocity = body->GetVelocity();
    ListenerPosition = body->Position;
    const Vec3 forward{std::sin(hero->heading), 0.0f, std::cos(hero->heading)};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    if (SoundSystem* sound = SoundSystem::Instance()) {
        sound->UpdateListener(ListenerPosition, ListenerVelocity, forward, up);
    }

    const Vec3 v = body->GetVelocity();
    const Vec3 slow{v.x * 0.001f, v.y * 0.001f, v.z * 0.001f};
    EffectsPlayer.SetPosition(HeroPainChannel, body->Position, slow);
    EffectsPlayer.SetPosition(HeroDeathChannel, body->Position, slow);
}
