/*
 * Gives the play code's shared values their storage and their program-start values, with no logic
 * of its own. Pointers and channels begin null, timers at zero. These initialisers run once per
 * program, so whatever must start afresh with a level has to be assigned again when one loads.
 */
#include "game/play/PlayState.h"

HeroController* CurrentHero = nullptr;
CreatureGroup* HeroGroup = nullptr;
WorldObject* HeroObject = nullptr;
HeroMotionRecord HeroMotion;

CarRide* CurrentRide = nullptr;
bool Riding = false;
bool RideLeaveLatch = false;
bool RideViewLatch = false;

ChaseCamera* CurrentCamera = nullptr;
bool FirstPersonView = false;
float FootPitch = 0.0f;
float RidingPitch = 0.0f;

Vec3 ListenerPosition{0.0f, 0.0f, 0.0f};
Vec3 ListenerVelocity{0.0f, 0.0f, 0.0f};
FMOD::Channel* HeroPainChannel = nullptr;
FMOD::Channel* HeroDeathChannel = nullptr;

FMOD::Channel* GrimVorlakChannels[4] = {};
FMOD::Channel* RobotChannels[4] = {};
FMOD::Channel* SpiderChannels[4] = {};
bool GrimVorlakChasing = false;

uint32_t KillCounts[4] = {};
bool CarJumpLatch = false;
FMOD::Channel* BananaChannel = nullptr;

SnowEffect* CurrentSnow = nullptr;

float PlayTime = 0.0f;
bool Paused = false;
float EndTimer = 0.0f;
bool PauseRequestLatch = false;
bool PauseEscLatch = false;
bool PauseEnterLatch = false;
float PauseBlinkTimer = 0.0f;
// Unlike the other flags here this starts true, so the title counts as shown before the blink
// clock has run.
bool PauseBlinkVisible = true;
FMOD::Channel* MenuSoundChannel = nullptr;
