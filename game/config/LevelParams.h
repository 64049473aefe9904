#pragma once
// The level parameter file: one INI file per level ("Levels/Level1.ini" ..
// "Levels/Level7.ini") that tunes the hero, the four creature kinds, the
// bananas, the world, the camera with its fog and the snow.
//
// `ReadLevelParams` reads the chosen level's file into the one process-wide
// record `LevelParams`; every other part of the game takes its values from
// there (for example `LevelParams.World.TimeLimit`,
// `LevelParams.Brakka.MaxVelo`, `LevelParams.GrimVorlak.FOV`).
//
// The record is never reset. Each read overwrites what the file (or a key's
// text default) supplies; a key that is missing and has no text default keeps
// the value it had: its built-in value before the first read, afterwards the
// value of the file read before.
//
// Units as stored: FOV fields in radians (the file gives degrees), the five
// time fields of World in seconds (the file gives minutes). The two colours
// are packed 0xAARRGGBB with alpha 0xFF.
//
// Values are made safe for their users while they are read:
// - every Min/Max pair is kept at least 0.1 apart, `Snow.lifeMax` at least 1,
//   `Snow.sizeMax` at least 0.001 above `Snow.sizeMin` and `Snow.speedMax` at
//   least 0.001, so that the random draws made from them (a remainder by
//   trunc(span * 10) or trunc(bound * 1000)) never divide by zero;
// - integers taken from huge texts are clamped to the 32-bit range, and
//   floats beyond the float range to the largest finite float;
// - colour components are clamped to 0..255;
// - the five World times are held within +-2147483520 seconds (the largest
//   float below 2^31), so that a time shown as minutes and seconds converts;
// - a Camera FOV, Near or Far that gives no perspective projection (an FOV
//   not between 0 and 180 degrees, a Near of 0 or less, a Far not beyond
//   Near, or terms that leave the float range) gets its built-in value: the
//   FOV alone, Near and Far together.

#include <cstddef>
#include <cstdint>

struct BrakkaParams {
    float Health = 100.0f;
    float HitDelay = 1.5f;
    float MaxVelo = 60.0f;
    float JumpVelo = 50.0f;
    float PunchVelo = 30.0f;
    float PunchDelay = 0.3f;
    float GunVelo = 20.0f;
    float GunDelay = 0.9f;
    float PunchPower = 10.0f;
    float GunPower = 15.0f;
    float LateralJump = 0.5f;
    float AirMov = 0.25f;
    float FallDamageSpeed = 100.0f;
    float FallDamage = 0.1f;
    float SnowDelay = 0.9f;
};

// BlueBot and RedBot share their keys; their built-in values differ in Health.
struct BotParams {
    float Health = 100.0f;
    float MaxVelo = 50.0f;
    float ViewDist = 30.0f;
    float FOV = 0.7853982f;  // radians (45 degrees)
    float HitPower = 10.0f;
    float GunPower = 15.0f;
    float MinTurn = 3.0f;
    float MaxTurn = 7.0f;
};

struct GrimVorlakParams {
    float Health = 50.0f;
    float MaxVelo = 10.0f;
    float ViewDist = 50.0f;
    float FOV = 0.7853982f;  // radians (45 degrees)
    float HitPower = 10.0f;
    float MinSwitchSec = 5.0f;
    float MaxSwitchSec = 15.0f;
    float MinTurn = 3.0f;
    float MaxTurn = 7.0f;
};

struct SpiderParams {
    float Health = 10.0f;
    float MaxVelo = 30.0f;
    float HitPower = 10.0f;
    float ViewRadius = 15.0f;
    float DropSpeed = 20.0f;
    float RiseSpeed = 10.0f;
    float HoldTime = 2.0f;
    float MinTurn = 3.0f;
    float MaxTurn = 7.0f;
};

struct BananaParams {
    float Restore = 10.0f;
};

struct WorldParams {
    float Gravity = -200.0f;
    float TossVelo = 50.0f;
    float BulletMass = 1.0f;
    float BulletVelo = 400.0f;
    float BulletLife = 1.0f;
    int32_t DeadBodyDamage = 0;
    float TimeLimit = 900.0f;   // seconds
    float TimeBarely = 0.0f;    // seconds
    float TimeSilver = 0.0f;    // seconds
    float TimeGold = 0.0f;      // seconds
    float TimePlatinum = 0.0f;  // seconds
    uint32_t BackColor = 0;     // 0xAARRGGBB
    float AmbientR = 0.5f;
    float AmbientG = 0.5f;
    float AmbientB = 0.5f;
};

struct CameraParams {
    float FOV = 1.5707964f;  // radians (90 degrees)
    float Near = 2.0f;
    float Far = 200.0f;
    int32_t Fog = 1;  // fog on when not 0
    float FogNear = 50.0f;
    float FogFar = 100.0f;
    float FogDensity = 0.1f;
    uint32_t FogColor = 0xFF7F7F7Fu;  // 0xAARRGGBB
};

struct SnowParams {
    float sizeMin = 1.0f;
    float sizeMax = 2.0f;
    float speedMax = 70.0f;
    float lifeMax = 10.0f;  // a whole number (read as an integer)
    float heightAbove = 50.0f;
    float addInterval = 0.001f;
    int32_t numAdd = 10;
};

// The whole record, one member per section of the file.
struct LevelParamValues {
    BrakkaParams Brakka;
    BotParams BlueBot;
    BotParams RedBot{500.0f};
    GrimVorlakParams GrimVorlak;
    SpiderParams Spider;
    BananaParams Banana;
    WorldParams World;
    CameraParams Camera;
    SnowParams Snow;
};

// The process-wide record; holds the built-in values from program start.
extern LevelParamValues LevelParams;

// Reads the parameter file at path into `LevelParams`. A file that does not
// exist or does not open, and a path that is not a regular file (a folder, a
// FIFO), count as an empty file: every key is missing.
void ReadLevelParams(const char* path);

// The same over a file's bytes already in memory (used by the reader's
// checks and the fuzzing target).
void ReadLevelParamsFromMemory(const char* data, size_t size);
