// The play code's process-wide values: the hero, the ride, the camera, the
// creatures' and the hero's sound channels, the listener, the snow, the kill
// counts and the play frame's timers and latches. Level loading resets them;
// the play frame and its stages change them; the screens read a few.
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"

namespace FMOD {
class Channel;
}
struct CarRide;
struct ChaseCamera;
struct CreatureGroup;
struct HeroController;
struct SnowEffect;
struct WorldObject;

// The hero of the loaded level, null when there is none.
extern HeroController* CurrentHero;  // owned; freed by FreeLevelObjects
extern CreatureGroup* HeroGroup;     // the hero's own group (kind 0) in CurrentWorld
extern WorldObject* HeroObject;      // the group's one object

// The on-foot values kept between ticks.
struct HeroMotionRecord {
    float groundHeight = 0.0f;      // height of the ground under the hero (ground probe)
    bool onGround = false;          // the hero stands on the ground
    bool jumping = false;           // a jump is under way
    float jumpTimer = 0.0f;         // time since the jump began
    bool attacking = false;         // the throw animation is under way
    float throwTimer = 0.0f;        // time since the last throw
    bool rightButtonLatch = false;  // right button seen down (press half of a click)
};
extern HeroMotionRecord HeroMotion;

// The car ride.
extern CarRide* CurrentRide;  // the ride under way, null when none
extern bool Riding;           // the hero rides the car
extern bool RideLeaveLatch;   // left button seen down while riding
extern bool RideViewLatch;    // right button seen down while riding

// The chase camera.
extern ChaseCamera* CurrentCamera;  // owned; replaced at every level file read
extern bool FirstPersonView;        // cleared at program start and every level load
extern float FootPitch;             // pitch set by the mouse on foot; never reset
extern float RidingPitch;           // pitch set by the mouse while riding; never reset

// The listener and the hero's voices.
extern Vec3 ListenerPosition;            // last listener position handed to the sound system
extern Vec3 ListenerVelocity;            // last listener velocity
extern FMOD::Channel* HeroPainChannel;   // the hero's pain voice; null until used
extern FMOD::Channel* HeroDeathChannel;  // the hero's death voice; null until used

// Four channel handles per kind, played through EffectsPlayer: channel k
// carries the kind's sound k (the contact rules play pain on 2, death on 3).
// The behaviours only move them: after each creature's tick every channel of
// its kind is placed at that creature, so they end a tick at the last one.
extern FMOD::Channel* GrimVorlakChannels[4];
extern FMOD::Channel* RobotChannels[4];  // BlueBot and RedBot
extern FMOD::Channel* SpiderChannels[4];

// Set while a GrimVorlak holds the chase; cleared by level loading.
extern bool GrimVorlakChasing;

// Kills by rockets per creature kind, index kind - 1 (GrimVorlak, BlueBot,
// RedBot, Spider); cleared by level loading.
extern uint32_t KillCounts[4];
// The left mouse button was seen down while the hero touched the car. Kept
// across levels.
extern bool CarJumpLatch;
// The channel the banana sound plays on; null until it first plays.
extern FMOD::Channel* BananaChannel;

// The level's snow; null when it could not be made. Freed with the level.
extern SnowEffect* CurrentSnow;

// The play frame.
extern float PlayTime;                   // seconds played in this level
extern bool Paused;                      // the game is paused
extern float EndTimer;                   // seconds since the hero died or the time ran out
extern bool PauseRequestLatch;           // Escape seen down during play
extern bool PauseEscLatch;               // Escape seen down in the pause menu
extern bool PauseEnterLatch;             // Enter seen down in the pause menu
extern float PauseBlinkTimer;            // blink clock of the "Paused" title
extern bool PauseBlinkVisible;           // the "Paused" title is shown
extern FMOD::Channel* MenuSoundChannel;  // "Sounds/menu.wav", here and in the menus
