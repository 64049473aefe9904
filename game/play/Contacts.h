// The rules of play that follow from touching things, in one pass per logic
// tick after the physics step, the creatures, the projectiles and the snow.
//
// The loading steps watch pairs of entities under fixed contact ids; the
// scene latches a flag and keeps one ContactRecord per id for a watched pair
// that touched (indexA the first entity of the watch, indexB the second). The
// pass asks for each id's flag, reads its record, finds the game object
// behind indexB and applies the id's rule; the play frame clears the flags
// after it. Several touching pairs of one id leave one record, so at most one
// object per id is handled per tick.
//
// Order: while a hero exists, the car (966), the creatures in the order of
// ids 2, 3, 1, 4, then bananas (983); then, hero or not, rockets (777).
#pragma once

#include <cstdint>

// The game's contact ids.
namespace GameContactId {
enum : int {
    GrimVorlak = 1,  // the hero's body against each creature body of kind 1
    BlueBot = 2,     // ... of kind 2
    RedBot = 3,      // ... of kind 3
    Spider = 4,      // ... of kind 4
    Rocket = 777,    // each rocket against each creature body
    Exit = 956,      // the hero's body against the exit's mesh (tested by the play frame)
    Car = 966,       // the hero's body against the car's mesh
    Banana = 983,    // the hero's body against each banana's mesh
};
}

// The contact pass of a logic tick:
// - car: while not riding, the input is polled (when neither polling nor
//   acquiring again works, the whole pass ends for this tick); the left
//   button down sets CarJumpLatch; the button up with the latch set clears it
//   and enters the car (EnterCarRide);
// - a creature of kind K hurts the hero: K.HitPower once per Brakka.HitDelay
//   (the hero's hitTimer), a knock-back of Brakka.PunchVelo away from the
//   creature, a toss of World.TossVelo in a random direction when the hero
//   stands on it, and the hero's reaction (HeroDamageReaction). A creature
//   that is not alive hurts only when World.DeadBodyDamage is set or its
//   kind's Health is below 0;
// - a banana is taken once (kind 2 -> 3): health += Banana.Restore, capped
//   at Brakka.Health, bananas + 1, the banana sound;
// - a rocket ends its flight and, on a kind with Health above 0, costs the
//   creature Brakka.GunPower with a knock-back of Brakka.GunVelo, pain or
//   death sounds and states, and a kill counted in KillCounts.
void UpdateContacts();
